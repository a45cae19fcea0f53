/*
 * Exercises the effect helpers, some straight from C++ and most through a script: number rolls,
 * fades, colour flashes, paths, a chain between two points, image shades and object pools. Timed
 * effects are started, advanced by whole frames at 30 a second, and then checked by their visible
 * result or their recorded callbacks. Tweens, pools and effect state are process-wide, so the
 * fixture resets all three after a test. Values a later check needs are left in script globals.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/tween.h"
#include "engine/animation/tween_path.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/pool/template_pool.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"
#include "tests/ui_binding/behaviour_fixture.h"
#include "util/util_effects.h"

namespace reef {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class UtilEffectsTest : public test::RecordingBehaviourTest {
protected:
    // The resets come before the base fixture's own teardown, because running tweens can still
    // refer to script callbacks and objects set up for the test.
    void TearDown() override {
        Tweens::Reset();
        TemplatePools::Reset();
        EffectUtil::Reset();
        RecordingBehaviourTest::TearDown();
    }
    // The prelude runs once and the facts are separate chunks evaluated afterwards, so the prelude
    // must leave its results in globals; its locals are gone by then.
    void ExpectFacts(const std::string& prelude, std::initializer_list<const char*> facts) {
        Run(prelude);
        for (const char* fact : facts)
            EXPECT_TRUE(Eval<bool>(std::string("return ") + fact)) << fact;
    }
    static void Seconds(float s) {
        // Rounds to the nearest frame, since truncation would drop one whenever the float product
        // fell just short of a whole number: 0.3 becomes 9 frames, 0.5 becomes 15.
        for (int i = 0; i < int(std::lround(s * 30)); ++i) Frame();
    }
};

// Fractions are cut and not rounded, so 1233.99 shows 1233. Nine digits is a minimum width: the
// ten-digit value passes through whole.
TEST(ScoreTextTest, RoundsDownAndPadsToNineOnlyWhenAsked) {
    struct Case {
        double value;
        bool pad;
        const char* want;
    } cases[] = {{1234, true, "000001234"},
                 {1234, false, "1234"},
                 {1233.99, false, "1233"},
                 {0, true, "000000000"},
                 {1234567890, true, "1234567890"}};
    for (const auto& c : cases) EXPECT_EQ(EffectUtil::ScoreText(c.value, c.pad), c.want);
}

// A number roll and a fade, started from a script, run to their ends.
TEST_F(UtilEffectsTest, ARollAndAFadeFromAScriptRunToTheirEnds) {
    GameObject* score = Box(nullptr, "Score", 0, 0, 100, 20);
    score->AddComponent<Text>();
    GameObject* plain = Box(nullptr, "Plain", 0, 30, 100, 20);
    plain->AddComponent<Text>();
    GameObject* icon = Box(nullptr, "Icon", 0, 60, 20, 20);
    icon->AddComponent<Image>();
    SetGlobal("score", score);
    SetGlobal("plain", plain);
    SetGlobal("icon", icon);
    Run(R"lua(
        roll = Util.RollText(0, 1234, 1, score:GetComponent(Text), true)
        Util.RollText(0, 1234, 1, plain:GetComponent(Text), false)
        fade = Util.SetFade(icon:GetComponent(Image), 0.5, 0.25):OnComplete(recorder('faded'))
        values = {}
        Util.SlotTo(0, 10, 0.5, function(v) values[#values + 1] = v end)
    )lua");
    Seconds(0.5f);
    EXPECT_THAT(Calls(), ElementsAre("faded"));
    // In SetFade the duration precedes the target alpha: 0.5 was the time and 0.25 is where it
    // ends.
    EXPECT_FLOAT_EQ(icon->GetComponent<Image>()->color.a, 0.25f);
    // The last callback delivers the exact end value, so a script may rely on it without
    // correcting for frame steps.
    EXPECT_EQ(Eval<double>("return values[#values]"), 10);
    EXPECT_LT(Eval<double>("return values[1]"), 10);
    // That makes 33 frames in total, three more than the one-second rolls need.
    Seconds(0.6f);
    EXPECT_EQ(score->GetComponent<Text>()->text, "000001234");
    EXPECT_EQ(plain->GetComponent<Text>()->text, "1234");
    EXPECT_TRUE(Eval<bool>("return roll:IsComplete() and roll:IsActive()"))
        << "the roll's sequence is kept after it ends";
    // Possible just because the finished sequence was kept. The start value is written at once,
    // before a frame passes, and still padded as the roll was asked to.
    Run("roll:Restart()");
    EXPECT_EQ(score->GetComponent<Text>()->text, "000000000");
}

// The sprite turns red immediately and fades back to white over the given time. A second flash on
// the same sprite replaces the first.
TEST_F(UtilEffectsTest, AFlashTurnsRedAndBackAndAHitRestartsIt) {
    GameObject* fish = GameObject::Create("Fish");
    auto* sprite = fish->AddComponent<SpriteRenderer>();
    SetGlobal("fish", fish);
    Run("flash = Util.SetSpriteColor(fish:GetComponent(SpriteRenderer), 0.5)");
    EXPECT_EQ(sprite->color, Color(1, 0, 0, 1));
    // Nine of the flash's fifteen frames, so the green channel is well on its way back.
    Seconds(0.3f);
    EXPECT_GT(sprite->color.g, 0.3f);
    Run("again = Util.SetSpriteColor(fish:GetComponent(SpriteRenderer), 0.5)");
    EXPECT_EQ(sprite->color, Color(1, 0, 0, 1));
    // The first flash has to be dead, or two tweens would write the same colour.
    EXPECT_FALSE(Eval<bool>("return flash:IsActive()"));
    Seconds(0.3f);
    // By now 0.6 s have passed since the first flash began but 0.3 s since the second. A flash
    // that kept the old clock would already be white.
    EXPECT_LT(sprite->color.g, 1);
    Seconds(0.3f);
    EXPECT_EQ(sprite->color, Color::white());
    // The target destroyed mid-flash: the flash ends without a word.
    Run("Util.SetSpriteColor(fish:GetComponent(SpriteRenderer), 0.5)");
    GameObject::DestroyImmediate(fish);
    Seconds(0.6f);
    EXPECT_TRUE(logged.Errors().empty());
}

TEST_F(UtilEffectsTest, PathsReverseAndOffset) {
    GameObject* go = GameObject::Create("Path");
    auto* path = go->AddComponent<TweenPath>();
    path->wps = {{1, 2, 3}, {4, 5, 6}};
    SetGlobal("path", path);
    // ReversePath negates x and y and keeps z, with the points in their old order: (1, 2, 3)
    // becomes (-1, -2, 3). OffsetPath adds x and y but ignores the z of the offset: 4 + 10 = 14,
    // while 6 stays 6.
    ExpectFacts(R"lua(
        local pts = Util.ReversePath({Vector3.New(1, 2, 3), Vector3.New(-4, 0, 6)})
        r1, r2, n = pts[1], pts[2], #pts
        copy = Util.OffsetPath(path, Vector3.New(10, 20, 30))
    )lua",
                {"n == 2", "r1.x == -1 and r1.y == -2 and r1.z == 3",
                 "r2.x == 4 and r2.y == 0 and r2.z == 6", "copy[2].x == 14 and copy[2].z == 6"});
    // OffsetPath moves the component's own points as well as returning them, so callers must not
    // expect the path to be left unchanged.
    EXPECT_EQ(path->wps[0], Vector3(11, 22, 3));
}

TEST_F(UtilEffectsTest, WaypointCallbacksComeFromScripts) {
    GameObject* go = GameObject::Create("Fish");
    SetGlobal("fish", go);
    Run(R"lua(
        local t = Tweens.Path(fish.transform, {Vector3.New(1, 0, 0), Vector3.New(1, 1, 0)}, 0.5)
        Util.TweenOnWaypointChange(t, recorder('wp'))
    )lua");
    Seconds(0.6f);
    // Two waypoints give three calls, because index 0 stands for the starting position.
    EXPECT_THAT(Calls(), ElementsAre("wp 0", "wp 1", "wp 2"));
}

// The chain is stretched, turned and centred to span two points. Its angle is taken from the lower
// end to the upper one, here (-1, 1), which is 135 degrees.
TEST_F(UtilEffectsTest, TheChainLiesBetweenItsEndsAndTheHoleRotates) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    GameObject* chain = GameObject::Create("Chain");
    a->transform()->set_position({0, 1, 0});
    b->transform()->set_position({1, 0, 0});
    EffectUtil::ShandianLian(a->transform(), b->transform(), chain->transform());
    EXPECT_NEAR(chain->transform()->localRotation->eulerAngles().z, 135, 1e-3);
    const Vector2 size = RectTransform::Ensure(chain)->sizeDelta;
    // Length grows with distance at 540 per unit, here 1.414 * 540 = 763.7, while the thickness
    // below is constant.
    EXPECT_NEAR(size.x, std::sqrt(2.0f) * 540, 1e-2);
    EXPECT_EQ(size.y, 216);
    const Vector3 mid = chain->transform()->position();
    EXPECT_NEAR(mid.x, 0.5f, 1e-5);
    EXPECT_NEAR(mid.y, 0.5f, 1e-5);
    // The lower one named first: the same chain direction.
    GameObject* chain2 = GameObject::Create("Chain2");
    // Taking the ends in argument order would turn the chain by 180 degrees here.
    EffectUtil::ShandianLian(b->transform(), a->transform(), chain2->transform());
    EXPECT_NEAR(chain2->transform()->localRotation->eulerAngles().z, 135, 1e-3);

    // The result lies one unit from the origin and not one unit from either argument.
    const Vector3 p = EffectUtil::GetHeiDongPoin({1, 0, 0}, {2, 0, 0}, 90);
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, -1, 1e-5);
}

TEST_F(UtilEffectsTest, AShadeIsMadeOnceUnderItsParent) {
    GameObject* parent = Box(nullptr, "Slot", 0, 0, 200, 200);
    GameObject* other = Box(parent, "Label", 0, 0, 10, 10);
    GameObject* fish = Box(parent, "Fish", 0, 0, 80, 40);
    // A nonzero place, so that a shade which failed to copy the fish's position would be noticed.
    RectTransform::Ensure(fish)->anchoredPosition = {5, 6};
    fish->AddComponent<Image>()->color = Color(1, 1, 1, 1);
    SetGlobal("parent", parent);
    SetGlobal("fish", fish);
    Run(R"lua(
        shade = Util.AddFinshShade(fish:GetComponent(Image), parent.transform, 4, 0.5)
        again = Util.AddFinshShade(fish:GetComponent(Image), parent.transform, 4, 0.5)
    )lua");
    EXPECT_TRUE(Eval<bool>("return shade == again and shade.name == 'shade'"));
    // Label, Fish and a single shade: the second call found the first shade and returned it.
    ASSERT_EQ(parent->children().size(), 3u);
    // The shade goes in front of the existing children in the list, not at the end.
    GameObject* shade = parent->children()[0];
    EXPECT_EQ(shade->name, "shade");
    EXPECT_EQ(parent->children()[1], other) << "the others keep their order";
    const Vector3 at = fish->transform()->localPosition;
    EXPECT_NE(at, Vector3(0, 0, 0));
    // The offset is the fish's width divided by the third argument, 80 / 4 = 20 upwards. Its
    // height of 40 plays no part.
    EXPECT_EQ(shade->transform()->localPosition, at + Vector3(0, 80.0f / 4, 0));
    EXPECT_EQ(shade->transform()->localScale, Vector3(0.8f, 0.8f, 0.8f));
    EXPECT_EQ(shade->GetComponent<Image>()->color, Color(0, 0, 0, 0.5f));
}

TEST_F(UtilEffectsTest, PoolsAreMadeOnceAndHandOutCopies) {
    GameObject* parent = GameObject::Create("Pools");
    GameObject* bullet = GameObject::Create("BulletTemplate");
    SetGlobal("parent", parent);
    SetGlobal("bullet", bullet);
    // A pool is identified by its name. The second call returns false and ignores its template and
    // count, and the template given first is renamed to the pool's name, which its copies carry
    // too.
    ExpectFacts(R"lua(
        first = Util.CreatePool("bullet", parent.transform, bullet, 2)
        second = Util.CreatePool("bullet", parent.transform, GameObject.New("Other"), 9)
        pool = Util.GetPool("bullet")
        copy = pool:Spawn()
        missing = Util.GetPool("none")
    )lua",
                {"first == true", "second == false", "bullet.name == 'bullet'",
                 "copy ~= nil and copy.name == 'bullet'", "missing == nil",
                 "pool.holder.transform.localPosition.x == 10000",
                 "pool.holder.transform.parent == parent.transform"});
    EXPECT_EQ(TemplatePools::count(), 1);
    EXPECT_TRUE(TemplatePools::Get("bullet")->HasTemplate("bullet"));
    // Confirms that the rejected template did not slip into the existing pool.
    EXPECT_FALSE(TemplatePools::Get("bullet")->HasTemplate("Other"));
    Run("Util.ClearPool(''); Util.ClearPool('none')");
    // Clearing a name without a pool changes nothing and raises no script error.
    EXPECT_EQ(TemplatePools::count(), 1);
    Run("Util.ClearPool('bullet')");
    EXPECT_EQ(TemplatePools::count(), 0);
    // Two pools without a parent, so ClearPoolAll has more than one to remove.
    Run("Util.CreatePool('a', nil, GameObject.New('x'), 1); Util.CreatePool('b', nil, "
        "GameObject.New('y'), 1)");
    Run("Util.ClearPoolAll()");
    EXPECT_EQ(TemplatePools::count(), 0);
}

}  // namespace
}  // namespace reef
