/*
 * Builds small scenes in code, steps the engine loop by hand and checks how hits are reported and
 * how the effects around them are shown, shaken, masked, reordered or delayed. Contact tests place
 * a fish and a moving trigger, write a position and run one frame, after which the listener's
 * collected names are compared. Effect tests fill a component's lists while its object is inactive
 * where start-up behaviour matters, then activate it and compare activeSelf flags as strings of
 * ones and zeros. Listeners capture local vectors by reference, so those must outlive the objects
 * that report into them.
 */
#include "fish/hit_effects.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/material.h"
#include "engine/assets/templates.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_rect_transform.h"
#include "fish/fish_controller.h"
#include "fish/hit_registry.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"

namespace reef {
namespace {

class HitsTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Equal to Frame's default step, so a default frame advances time by one physics step.
        Time::setFixedDeltaTime(0.02f);
        // Needed by the tests that build components from JSON, where a component is found by its
        // type name.
        RegisterHitComponents();
    }
    static void Frame(double dt = 0.02) { Loop::Step(dt); }

    // A fish root with a controller and a hit box `depth` levels below it, at (x, 0).
    static GameObject* Fish(const std::string& name, float x, int depth = 1) {
        auto* root = GameObject::Create(name);
        root->AddComponent<FishController>();
        root->transform()->set_position({x, 0, 0});
        GameObject* at = root;
        // Depth 2 gives root, name_box0, name_box1, and only the deepest object gets the tag and
        // the collider. The boxes are never positioned themselves, so the tests rely on them
        // sitting at the root's x.
        for (int i = 0; i < depth; ++i) {
            auto* child = GameObject::Create(name + "_box" + std::to_string(i));
            child->SetParent(at);
            at = child;
        }
        at->tag = "Fish";
        at->AddComponent<BoxCollider2D>();
        return root;
    }
    static GameObject* Bullet(float x) {
        auto* go = GameObject::Create("bullet");
        go->transform()->set_position({x, 0, 0});
        // The fish boxes have no Rigidbody2D, so the bullet brings the body for the pair. Being
        // kinematic, it is moved by the tests' position writes and not by forces.
        go->AddComponent<Rigidbody2D>()->bodyType = RigidbodyType2D::Kinematic;
        go->AddComponent<BoxCollider2D>()->isTrigger = true;
        return go;
    }
};

TEST_F(HitsTest, BulletReportsItsFirstFishOrEveryContactWhenItStays) {
    for (bool stay : {false, true}) {
        SCOPED_TRACE(stay ? "stay" : "one-shot");
        Fish("fish_a", 0);
        Fish("fish_b", 3);
        GameObject* bullet = Bullet(-5);
        auto* bc = bullet->AddComponent<BulletCollider>();
        std::vector<std::string> reports;
        bc->AttachColliderListener([&](const std::string& n) { reports.push_back(n); }, stay);

        // Fish stand at 0 and 3, so 1.5 is midway and must touch neither; without that gap the
        // bullet would not be seen to leave fish_a before it meets fish_b.
        for (float x : {0.f, 1.5f, 3.f, 5.f, 3.f}) {  // a, leave a, b, leave b, b again
            bullet->transform()->set_position({x, 0, 0});
            Frame();
        }
        // The staying bullet enters contact three times, at 0, at 3 and at 3 again after leaving,
        // and each entry gives one report. The one-shot bullet stops after the first.
        EXPECT_EQ(reports, stay ? (std::vector<std::string>{"fish_a", "fish_b", "fish_b"})
                                : std::vector<std::string>{"fish_a"});
        EXPECT_EQ(bool(bc->luaFunc), stay);  // a one-shot bullet released its listener
        // The next pass creates fish with the same names at the same places, so this pass's
        // objects have to go first. It also removes the staying listener while the vector it
        // writes to still exists.
        World::Get().Clear();
    }
}

TEST_F(HitsTest, BulletNamesTheRootAboveADeepHitBoxAndIgnoresOthers) {
    // With two levels the collider sits on deep_fish_box1, so the report has to climb past
    // deep_fish_box0 to reach the name of the root.
    Fish("deep_fish", 0, 2);
    auto* untagged = Fish("untagged", 10);
    untagged->children()[0]->tag = "Untagged";
    auto* orphan = GameObject::Create("no_controller");  // tagged, but no controller above
    orphan->tag = "Fish";
    orphan->transform()->set_position({20, 0, 0});
    orphan->AddComponent<BoxCollider2D>();

    GameObject* bullet = Bullet(0);
    std::vector<std::string> reports;
    // The listener has to stay for this check to mean something: a one-shot listener would be gone
    // after deep_fish, and the two later positions would pass whatever the filter did.
    bullet->AddComponent<BulletCollider>()->AttachColliderListener(
        [&](const std::string& n) { reports.push_back(n); }, true);
    for (float x : {0.f, 10.f, 20.f}) {
        bullet->transform()->set_position({x, 0, 0});
        Frame();
    }
    EXPECT_EQ(reports, std::vector<std::string>{"deep_fish"});

    // Without a listener nothing is reported and nothing fails.
    GameObject* quiet = Bullet(0);
    quiet->AddComponent<BulletCollider>();
    // The quiet bullet is created on top of deep_fish at 0, so this frame holds a real contact to
    // handle with no listener set.
    Frame();
}

TEST_F(HitsTest, AttackColliderReportsOtherFishNeverItsOwnHitBoxes) {
    test::LogRecorder logs;
    GameObject* shark = Fish("shark", 0);
    auto* mouth = GameObject::Create("mouth");
    mouth->SetParent(shark);
    // The mouth is a child of the shark and overlaps the shark's own box from the start, which
    // makes self-contact the first case to be filtered out.
    mouth->AddComponent<Rigidbody2D>()->bodyType = RigidbodyType2D::Kinematic;
    mouth->AddComponent<BoxCollider2D>()->isTrigger = true;
    auto* attack = mouth->AddComponent<FishAttackCollider>();
    // No frame has run yet, so the component finds its collider while it is being added. The box
    // must therefore already be on the object at that point.
    ASSERT_EQ(attack->attacCollider.get(), mouth->GetComponent<BoxCollider2D>());
    std::vector<std::string> reports;
    attack->AddAttackListener([&](const std::string& n) { reports.push_back(n); });

    Frame();  // touching its own hit box only
    EXPECT_TRUE(reports.empty());
    Fish("prey", 0.5f);
    Frame();
    EXPECT_EQ(reports, std::vector<std::string>{"prey"});

    // Prey is still overlapping when the attack goes off, and late arrives while it is off;
    // neither may be reported in the frame that follows.
    attack->EnableAttack(false);
    Fish("late", 0.2f);
    Frame();
    EXPECT_EQ(reports, std::vector<std::string>{"prey"});
    attack->EnableAttack(true);
    attack->AddAttackListener(nullptr);
    Frame();  // contacts start again; without a listener it only logs
    EXPECT_EQ(reports, std::vector<std::string>{"prey"});
    int success = 0;
    // The line starts with the shark's name although the component sits on the mouth. Contacts
    // with the shark's own box, and those made while the attack is off, must not log it either, or
    // the count would pass 3.
    for (const auto& m : logs.Of(LogType::Log))
        if (m.rfind("collider success shark, collider ", 0) == 0) ++success;
    EXPECT_EQ(success, 3);  // prey, then prey and late again
}

TEST_F(HitsTest, FishRaycastDeactivatesFishCrossingItsRay) {
    auto* gun = GameObject::Create("gun");
    gun->transform()->localRotation = Quaternion::Euler(0, 90, 0);  // forward along +x
    auto* ray = gun->AddComponent<FishRaycast>();
    // A reach of 5 from the origin covers near at 3 and stops short of far at 8. That also leaves
    // the second frame with nothing to hit, once near is inactive.
    ray->distance = 5;
    GameObject* near = Fish("near", 3);
    GameObject* far = Fish("far", 8);
    Frame();
    EXPECT_FALSE(near->activeSelf());
    EXPECT_TRUE(far->activeSelf());
    EXPECT_NEAR(ray->direction.x, 1, 1e-5f);
    Frame();
    EXPECT_FALSE(ray->hit);  // the way is clear now
}

// Effect objects named e0.. below a holder, all active.
std::vector<GameObject*> Effects(GameObject* holder, int n, const std::string& prefix) {
    std::vector<GameObject*> out;
    for (int i = 0; i < n; ++i) {
        auto* go = GameObject::Create(prefix + std::to_string(i));
        go->SetParent(holder);
        out.push_back(go);
    }
    return out;
}

// Gives one digit per object in list order, so a failed comparison shows which object differs. It
// reads each object's own flag, so an inactive parent does not change the result.
std::string Shown(const std::vector<GameObject*>& objs) {
    std::string s;
    for (GameObject* go : objs) s += go->activeSelf() ? '1' : '0';
    return s;
}

TEST_F(HitsTest, TurretEffectShowsOneListAndIdleForUnknownIndexes) {
    auto* turret = GameObject::Create("turret");
    // Kept inactive until the lists are filled, because the component hides its listed effects
    // when the object becomes active. Activated earlier, it would find the lists empty and leave
    // the effects showing.
    turret->SetActive(false);
    auto* te = turret->AddComponent<TurretEffect>();
    auto all = Effects(turret, 6, "fx");
    te->enterEffects.Set({all[0]});
    te->idleEffects.Set({all[1]});
    te->attackEffects.Set({all[2]});
    te->rampageAttackEffects.Set({all[3]});
    te->rampageIdleEffects.Set({all[4]});
    te->switchEffects.Set({all[5]});
    turret->SetActive(true);
    EXPECT_EQ(Shown(all), "000000");  // hidden when created
    // Indexes 0 to 5 pick enter, idle, attack, rampage attack, rampage idle and switch, in that
    // order, and anything else falls back to idle. The cases run on one turret, so each also
    // proves that the previous list was hidden.
    const std::pair<int, const char*> cases[] = {{0, "100000"}, {1, "010000"}, {2, "001000"},
                                                 {3, "000100"}, {4, "000010"}, {5, "000001"},
                                                 {9, "010000"}, {-1, "010000"}};
    for (auto [index, shown] : cases) {
        te->UpdateEffect(index);
        EXPECT_EQ(Shown(all), shown) << index;
    }
}

TEST_F(HitsTest, EffectGroupsFromATemplateShowOnlyInRange) {
    // The effect entries are names of the template's children, which become object references when
    // it is instantiated.
    GameObject* root = Templates::Instantiate(nlohmann::json::parse(R"({
        "name": "groups",
        "components": [{"type": "EffectShowOrHide", "fields": {"_Effect": [
            {"effects": ["a", "b"]}, {"effects": ["c"]}]}}],
        "children": [{"name": "a"}, {"name": "b"}, {"name": "c"}]})"));
    auto* e = root->GetComponent<EffectShowOrHide>();
    const std::vector<GameObject*> objs = root->children();
    // The number counts groups from one: 1 shows a and b, 2 shows only c. Both 0 and 3 lie outside
    // the two groups and hide everything, instead of keeping the last group.
    const std::pair<int, const char*> cases[] = {{1, "110"}, {2, "001"}, {0, "000"}, {3, "000"}};
    for (auto [num, shown] : cases) {
        e->UpdateEffect(num);
        EXPECT_EQ(Shown(objs), shown) << num;
    }
    // A malformed list is refused with a short message, the value never printed whole.
    const std::string nested = std::string(400, '[') + std::string(400, ']');
    try {
        Templates::Instantiate(nlohmann::json::parse(
            R"({"name": "bad", "components": [{"type": "EffectLod", "fields": {"highList": [)" +
            nested + "]}}]}"));
        ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(),
                    ::testing::HasSubstr("expects an array of object paths, got an array"));
        // The refused value alone is 800 brackets long, so a message under 300 characters cannot
        // contain it whole.
        EXPECT_LT(std::string(e.what()).size(), 300u);
    }
    // One empty group by default: nothing to show, nothing fails.
    auto* plain = GameObject::Create("plain")->AddComponent<EffectShowOrHide>();
    EXPECT_EQ(plain->_Effect.size(), 1u);
    // Number 1 is in range here and picks the empty group, so this walks an empty list and is not
    // the out-of-range case.
    plain->UpdateEffect(1);
}

TEST_F(HitsTest, EffectLodSwitchesListsByLevel) {
    struct Case {
        int level;
        const char* shown;  // high, middle, highShow, middleShow (hidden show lists start off)
    };
    // Level 3 and above leaves the normal lists on and turns on both show lists. Level 2 hides the
    // high list and turns on only middleShow, giving 0101. Level 1 and below hides both normal
    // lists and leaves the show lists off.
    const Case cases[] = {{3, "1111"}, {2, "0101"}, {1, "0000"}, {0, "0000"}, {4, "1111"}};
    for (const Case& c : cases) {
        // The level is static and must be set before the holder goes active: the flags are
        // compared straight after activation, with no frame in between.
        EffectLod::LodLevel = c.level;
        auto* holder = GameObject::Create("lod");
        holder->SetActive(false);
        auto objs = Effects(holder, 4, "l");
        objs[2]->SetActive(false);
        objs[3]->SetActive(false);
        auto* lod = holder->AddComponent<EffectLod>();
        lod->highList.Set({objs[0]});
        lod->middleList.Set({objs[1]});
        lod->highShowList.Set({objs[2]});
        lod->middleShowList.Set({objs[3]});
        holder->SetActive(true);
        EXPECT_EQ(Shown(objs), std::string(c.shown)) << "level " << c.level;
        GameObject::DestroyImmediate(holder);
    }
    auto* empty = GameObject::Create("empty")->AddComponent<EffectLod>();  // lists may be empty
    EXPECT_NE(empty, nullptr);
}

TEST_F(HitsTest, CamShakeJittersAtItsRateAndRestoresTheViewport) {
    auto* camGo = GameObject::Create("cam");
    auto* cam = camGo->AddComponent<Camera>();
    auto* shake = camGo->AddComponent<CamShake>();
    int draws = 0;
    // Draws alternate 1, 0, 1, 0. Each jitter takes two, x first, so x always gets 1 and y always
    // gets 0, and the draw count is twice the number of jitters.
    CamShake::random01 = [&] { return (draws++ % 2) ? 0.0f : 1.0f; };
    Frame(0.03);  // Start
    shake->shake();

    Frame(0.03);  // the first jitter comes in the first frame
    EXPECT_EQ(draws, 2);
    EXPECT_NEAR(cam->rect.x, 0.01f, 1e-6f);    // 0.005 * (3 * 1 - 1)
    EXPECT_NEAR(cam->rect.y, -0.005f, 1e-6f);  // 0.005 * (3 * 0 - 1)
    // Only the lower left corner moves. The size makes up for it, so with x at 0.01 the width is
    // 0.99 and the right edge stays at 1.
    EXPECT_NEAR(cam->rect.xMax(), 1, 1e-6f);
    EXPECT_NEAR(cam->rect.yMax(), 1, 1e-6f);
    shake->shake();  // while running: changes nothing
    // Together with the frame above this makes six frames, or 0.18 s, still inside the 0.2 s
    // shake. Had the second shake() call restarted the timer, the frame after these would not end
    // it.
    for (int i = 0; i < 5; ++i) Frame(0.03);
    EXPECT_TRUE(shake->isshakeCamera);
    EXPECT_EQ(draws, 12);  // every 0.03 s frame is past 1/45 s
    Frame(0.03);           // 0.21 s: over
    EXPECT_FALSE(shake->isshakeCamera);
    EXPECT_EQ(cam->rect, (Rect{0, 0, 1, 1}));
    // Both timers are back at the values a shake starts from, so the next shake() runs its full
    // length again.
    EXPECT_NEAR(shake->shakeTime, 0.2f, 1e-6f);
    EXPECT_NEAR(shake->frameTime, 0.03f, 1e-6f);

    // At 10 a second only one jitter fits in the first 0.18 s.
    draws = 0;
    shake->shakeFps = 10;
    shake->fps = 10;
    shake->shake();
    // Six frames are 0.18 s, which holds one interval of 0.1 s but not two, so there is one jitter
    // and two draws.
    for (int i = 0; i < 6; ++i) Frame(0.03);
    EXPECT_EQ(draws, 2);
    // The source is static and the lambda refers to the local draws, so leaving it in place would
    // let a later shake write to a dead variable.
    CamShake::random01 = &CamShake::DefaultRandom01;
}

TEST_F(HitsTest, SetRenderQueueChangesOnlyTheRenderersOwnCopies) {
    auto shared = std::make_shared<Material>("Fx", "glow");
    auto* root = GameObject::Create("fx");
    auto* a = root->AddComponent<SpriteRenderer>();
    // The empty slot checks that a null material is passed over when the copies are made.
    a->sharedMaterials = {shared, nullptr};
    auto* child = GameObject::Create("child");
    child->SetParent(root);
    auto* b = child->AddComponent<SpriteRenderer>();
    b->sharedMaterials = {shared};
    b->sortingOrder = 4;
    auto* other = GameObject::Create("other")->AddComponent<SpriteRenderer>();
    other->sharedMaterials = {shared};

    auto* q = root->AddComponent<SetRenderQueue>();
    q->m_queue = 3100;
    Frame();  // Start
    EXPECT_EQ(a->sharedMaterials[0]->renderQueue(), 3100);
    EXPECT_EQ(b->sharedMaterials[0]->renderQueue(), 3100);
    EXPECT_NE(a->sharedMaterials[0], shared);
    EXPECT_EQ(shared->renderQueue(), 2000);  // the shared material and its other users keep theirs
    EXPECT_EQ(other->sharedMaterials[0], shared);

    // Adds 10 to each renderer's order, taking 0 to 10 and 4 to 14, so the renderers keep their
    // order among themselves.
    q->AdjustOrderInLayer();
    EXPECT_EQ(a->sortingOrder, 10);
    EXPECT_EQ(b->sortingOrder, 14);
    // Each call moves the object by 10 in x and y from where it stands, so two calls add up to 20
    // and the call is not idempotent.
    q->UpdateWorldPosition();
    q->UpdateWorldPosition();
    EXPECT_EQ(root->transform()->position(), (Vector3{20, 20, 0}));
}

TEST_F(HitsTest, ParticleMaskClipsToTheMaskAndAgainOnScroll) {
    auto* view = GameObject::Create("view");
    auto* maskRt = RectTransform::Ensure(view);
    // With anchors and pivot at zero the rectangle grows right and up from the object's position,
    // so its size alone sets the far corner.
    maskRt->anchorMin = maskRt->anchorMax = maskRt->pivot = {0, 0};
    maskRt->sizeDelta = {100, 50};
    auto* scroll = view->AddComponent<ScrollRect>();
    auto* fx = GameObject::Create("fx");
    auto* pr = fx->AddComponent<ParticleSystemRenderer>();
    auto shared = std::make_shared<Material>("Particles", "spark");
    pr->sharedMaterials = {shared};
    auto* pm = fx->AddComponent<ParticleMask>();
    pm->mask = maskRt;
    pm->scrollRect = scroll;
    Frame();
    ASSERT_NE(pm->mt, nullptr);
    EXPECT_NE(pm->mt, shared);  // its own copy
    const auto corners = maskRt->GetWorldCorners();
    const Vector4 clip = pm->mt->GetVector("_ClipRect");
    // Corner 0 is the lower left and corner 2 the upper right, so the vector holds min x, min y,
    // max x, max y in world space.
    EXPECT_EQ(clip, (Vector4{corners[0].x, corners[0].y, corners[2].x, corners[2].y}));
    EXPECT_EQ(pm->mt->GetFloat("_UseClipRect"), 1);
    EXPECT_FALSE(shared->HasProperty("_ClipRect"));

    view->transform()->set_position({7, 0, 0});
    // No frame is stepped after the move, so the new clip rectangle can come only from the scroll
    // listener.
    scroll->onValueChanged.Invoke({0, 0});
    const auto moved = maskRt->GetWorldCorners();
    EXPECT_EQ(pm->mt->GetVector("_ClipRect").x, moved[0].x);
    GameObject::DestroyImmediate(fx);
    scroll->onValueChanged.Invoke({0, 0});  // the listener went with the component
    EXPECT_EQ(scroll->onValueChanged.listenerCount(), 0);
}

TEST_F(HitsTest, DelayPlayRestartsItsEffectCountTimesThenHidesItself) {
    auto* holder = GameObject::Create("delay");
    holder->SetActive(false);
    auto* effect = GameObject::Create("effect");
    effect->SetParent(holder);
    // Counts OnEnable calls, which shows a restart that activeSelf cannot: an effect switched off
    // and on within one step looks unchanged afterwards.
    struct Restarts : Component {
        int enables = 0;
        std::string TypeName() const override { return "Restarts"; }
        void OnEnable() override { ++enables; }
    };
    auto* restarts = effect->AddComponent<Restarts>();
    auto* d = holder->AddComponent<DelayPlay>();
    d->effect.Set({effect});
    d->delay = 0.5f;
    d->interval = 1;
    d->count = 3;
    holder->SetActive(true);
    EXPECT_FALSE(effect->activeSelf());  // hidden when created
    // Activating the holder may already have enabled the effect before it was hidden, so restarts
    // are counted from here.
    const int before = restarts->enables;

    // With a delay of 0.5 and an interval of 1, steps fall at 0.5, 1.5, 2.5 and 3.5 s. The checks
    // are made at 0.4, 0.6, 2.6 and 3.6 s, clear of those times, so rounding in the summed 0.1 s
    // frames cannot tip them.
    for (int i = 0; i < 4; ++i) Frame(0.1);  // 0.4 s: still waiting
    EXPECT_EQ(d->index, 0);
    for (int i = 0; i < 2; ++i) Frame(0.1);
    EXPECT_EQ(d->index, 1);
    EXPECT_TRUE(effect->activeSelf());
    for (int i = 0; i < 20; ++i) Frame(0.1);  // 2.6 s: steps at 1.5 and 2.5
    EXPECT_EQ(d->index, 3);
    // The effect stays active between steps, so three enables mean that the second and third steps
    // switched it off first.
    EXPECT_EQ(restarts->enables - before, 3);
    EXPECT_TRUE(holder->activeSelf());
    // At 3.5 s the index already equals the count of 3, so this step hides the holder, plays
    // nothing and leaves the index alone.
    for (int i = 0; i < 10; ++i) Frame(0.1);  // the fourth step
    EXPECT_FALSE(holder->activeSelf());
    EXPECT_EQ(d->index, 3);
}

}  // namespace
}  // namespace reef
