/*
 * Checks 2D trigger contacts, point and ray queries and rigidbody motion by placing boxes,
 * stepping the loop and comparing what came out. Box builds an object at a given place, ContactLog
 * gathers the trigger events that object hears, and Frame moves time on by one fixed step.
 * Contacts are looked for in the log after a Frame, whereas point and ray queries often follow a
 * change directly and must see it without a step. A box at its default size is 1 x 1, so it
 * reaches 0.5 to each side of its centre.
 */
#include "engine/physics/physics2d.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/assets/templates.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/physics_registry.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"

namespace reef {
namespace {

// Records the trigger events its object hears, as "enter:other" / "exit:other".
struct ContactLog : Component {
    std::string TypeName() const override { return "ContactLog"; }
    std::vector<std::string> events;
    // The other object's name is copied into the log, so the entry can still be read once that
    // object is gone.
    void OnTriggerEnter2D(Collider2D* other) override {
        events.push_back("enter:" + other->gameObject()->name);
    }
    void OnTriggerExit2D(Collider2D* other) override {
        events.push_back("exit:" + other->gameObject()->name);
    }
};

class Physics2DTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // This matches the time Frame passes, so one Frame stands for one physics step. With
        // another value the step-by-step expectations below would no longer line up.
        Time::setFixedDeltaTime(0.02f);
    }

    // A box at (x, y); with a kinematic rigidbody when `body` is set.
    static BoxCollider2D* Box(const std::string& name, float x, float y, bool trigger, bool body,
                              GameObject* parent = nullptr) {
        auto* go = GameObject::Create(name);
        // The parent goes in first, so the position is applied to an object that already has its
        // place in the hierarchy.
        if (parent) go->SetParent(parent);
        go->transform()->set_position({x, y, 0});
        // A kinematic body is not pulled by gravity, so the box stays where the test puts it
        // between frames.
        if (body) go->AddComponent<Rigidbody2D>()->bodyType = RigidbodyType2D::Kinematic;
        auto* box = go->AddComponent<BoxCollider2D>();
        box->isTrigger = trigger;
        return box;
    }
    static void Frame() { Loop::Step(0.02); }
};

TEST_F(Physics2DTest, TriggerReportsOncePerContactStartAndEnd) {
    // The bullet covers x from -5.5 to -4.5 and the fish -0.5 to 0.5, so the first frame has no
    // contact to report.
    auto* bullet = Box("bullet", -5, 0, true, true);
    auto* log = bullet->gameObject()->AddComponent<ContactLog>();
    auto* fish = Box("fish", 0, 0, false, false);
    auto* fishLog = fish->gameObject()->AddComponent<ContactLog>();

    Frame();
    EXPECT_TRUE(log->events.empty());
    // The bullet now covers x from 0 to 1 and overlaps the right half of the fish.
    bullet->transform()->set_position({0.5f, 0, 0});
    Frame();  // reported in the first step after the move
    EXPECT_EQ(log->events, std::vector<std::string>{"enter:fish"});
    Frame();  // staying inside reports nothing more
    EXPECT_EQ(log->events, std::vector<std::string>{"enter:fish"});
    // Both sides hear the contact, although the fish is neither a trigger nor has a rigidbody.
    EXPECT_EQ(fishLog->events, std::vector<std::string>{"enter:bullet"});

    // At x = 5 the boxes are apart, which ends the contact. Moving back afterwards starts a new
    // one, so a second enter is due.
    bullet->transform()->set_position({5, 0, 0});
    Frame();
    bullet->transform()->set_position({-0.2f, 0.1f, 0});
    Frame();
    EXPECT_EQ(log->events, (std::vector<std::string>{"enter:fish", "exit:fish", "enter:fish"}));
}

TEST_F(Physics2DTest, PairsNeedATriggerAndARigidbodyAndAllowedLayers) {
    struct Case {
        const char* what;
        bool triggerA, bodyA, triggerB, bodyB;
        bool ignoreLayers;
        bool reported;
    };
    // Box b sits 0.5 from box a, so the two overlap in each case and the flags and layers alone
    // decide whether a report comes.
    const Case cases[] = {
        {"trigger with body, plain box", true, true, false, false, false, true},
        {"trigger without body, box with body", true, false, false, true, false, true},
        {"no rigidbody on either", true, false, true, false, false, false},
        {"no trigger on either", false, true, false, true, false, false},
        {"layers ignore each other", true, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* a = Box("a", 0, 0, c.triggerA, c.bodyA);
        auto* b = Box("b", 0.5f, 0, c.triggerB, c.bodyB);
        a->gameObject()->layer = 8;
        b->gameObject()->layer = 9;
        // The layer pair is set in each round, also when the value is false, so no case depends on
        // what an earlier one left behind.
        Physics2D::IgnoreLayerCollision(8, 9, c.ignoreLayers);
        auto* log = a->gameObject()->AddComponent<ContactLog>();
        Frame();
        EXPECT_EQ(!log->events.empty(), c.reported);
        // Both objects must be gone before the next round, or its boxes, placed at the same spots,
        // would also touch these.
        GameObject::DestroyImmediate(a->gameObject());
        GameObject::DestroyImmediate(b->gameObject());
    }
}

TEST_F(Physics2DTest, CollidersFollowParentsScaleRotationAndLayerChanges) {
    // The hit box sits two levels below the moved root, scaled up by the middle object.
    auto* root = GameObject::Create("fish");
    auto* mid = GameObject::Create("body");
    mid->SetParent(root);
    // The hit box is 1 wide in its own space, so this scale makes it reach from x = -2 to 2.
    // Without the parent's scale it would end at 0.5 and miss the bullet, which starts at x = 1.
    mid->transform()->localScale = {4, 1, 1};
    auto* hit = Box("hitbox", 0, 0, false, false, mid);
    auto* bullet = Box("bullet", 1.5f, 0, true, true);
    auto* log = bullet->gameObject()->AddComponent<ContactLog>();

    Frame();  // the 4-wide box reaches x = 2
    EXPECT_EQ(log->events, std::vector<std::string>{"enter:hitbox"});
    root->transform()->set_position({10, 0, 0});
    Frame();
    EXPECT_EQ(log->events.back(), "exit:hitbox");
    // With the root at x = 10 the box covers 8 to 12, so 11.9 is inside and 12.1 is outside.
    EXPECT_EQ(Physics2D::OverlapPoint({11.9f, 0}), hit);
    EXPECT_EQ(Physics2D::OverlapPoint({12.1f, 0}), nullptr);

    // The turned box covers x from 9.5 to 10.5 and y from -2 to 2. No frame runs before the
    // queries, so they have to pick up the new rotation by themselves.
    root->transform()->localRotation = Quaternion::Euler(0, 0, 90);  // now 4 tall at x = 10
    EXPECT_EQ(Physics2D::OverlapPoint({10, 1.9f}), hit);
    EXPECT_EQ(Physics2D::OverlapPoint({11.9f, 0}), nullptr);

    // The default query mask leaves layer 2 out, so the same point finds the box again only when
    // AllLayers is passed.
    hit->gameObject()->layer = 2;  // "Ignore Raycast"
    EXPECT_EQ(Physics2D::OverlapPoint({10, 1.9f}), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint({10, 1.9f}, Physics2D::AllLayers), hit);
}

TEST_F(Physics2DTest, RaycastFindsTheNearestColliderOnTheMask) {
    auto* near = Box("near", 3, 0, false, false);
    auto* far = Box("far", 6, 0, false, false);
    Box("ignored", 1.5f, 0, false, false)->gameObject()->layer = 2;

    // The near box starts at 3 - 0.5 = 2.5. Distance is in world units: counted in multiples of
    // the given direction {2, 0} it would be 1.25.
    RaycastHit2D hit = Physics2D::Raycast({0, 0}, {2, 0});  // direction need not be unit length
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, near);
    EXPECT_EQ(hit.transform(), near->transform());
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
    EXPECT_NEAR(hit.point.x, 2.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-4f);

    // The box face is at 2.5, so a ray of 2.4 ends 0.1 before it.
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 2.4f));  // too short
    // The mask picks layer 2 alone, so the ray finds the box at x = 1.5 that the default mask
    // passed over above.
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 100, 1 << 2).collider->gameObject()->name,
              "ignored");
    near->gameObject()->SetActive(false);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}).collider, far);
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 1}));
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 0}));  // no direction

    // The ray starts inside the far box, which covers 5.5 to 6.5. A 2D ray reports such a box, at
    // distance 0.
    RaycastHit2D inside = Physics2D::Raycast({6.2f, 0}, {1, 0});
    EXPECT_EQ(inside.collider, far);
    EXPECT_EQ(inside.distance, 0);
}

TEST_F(Physics2DTest, UnusableBoxIsLoggedOnceAndTakesNoPart) {
    test::LogRecorder logs;
    auto* bullet = Box("bullet", 0, 0, true, true);
    auto* log = bullet->gameObject()->AddComponent<ContactLog>();
    // Neither a zero width nor a NaN size gives a usable shape. Both boxes lie right on the
    // bullet, so they would be reported if they took part.
    auto* flat = Box("flat", 0, 0, false, false);
    flat->size = {0, 1};
    auto* nan = Box("nan", 0, 0, false, false);
    nan->size = {std::numeric_limits<float>::quiet_NaN(), 1};

    // Two steps run, so an error logged per step rather than per box would give four entries
    // instead of two.
    Frame();
    Frame();
    EXPECT_TRUE(log->events.empty());
    EXPECT_FALSE(flat->inWorld());
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}, Physics2D::AllLayers), bullet);
    const auto errors = logs.Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("BoxCollider2D on 'flat'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("'nan'"), std::string::npos) << errors[1];

    flat->size = {1, 1};  // usable again: takes part from the next step
    Frame();
    EXPECT_EQ(log->events, std::vector<std::string>{"enter:flat"});
}

TEST_F(Physics2DTest, DisablingEndsContactsAndListenersMayDestroyObjects) {
    // A listener that destroys the other object at once, inside the report.
    struct Destroyer : Component {
        std::string TypeName() const override { return "Destroyer"; }
        void OnTriggerEnter2D(Collider2D* other) override {
            GameObject::DestroyImmediate(other->gameObject());
        }
    };
    auto* bullet = Box("bullet", 0, 0, true, true);
    auto* log = bullet->gameObject()->AddComponent<ContactLog>();
    auto* fish = Box("fish", 0.5f, 0, false, false);
    Frame();
    // Disabling the collider counts as the end of the contact, and the exit is delivered in the
    // next step.
    fish->set_enabled(false);
    Frame();
    EXPECT_EQ(log->events, (std::vector<std::string>{"enter:fish", "exit:fish"}));

    // The listener is added while the collider is off. Enabling it starts a new contact, and the
    // fish then destroys the bullet while that contact is being reported.
    fish->gameObject()->AddComponent<Destroyer>();
    fish->set_enabled(true);
    // A Ref tests false once its object is destroyed, which a raw pointer can't tell. The log
    // belongs to the bullet too, so it must not be read after the next frame.
    const Ref<GameObject> bulletObject(bullet->gameObject());
    Frame();
    EXPECT_FALSE(bulletObject);
    Frame();
    EXPECT_EQ(Physics2D::bodyCount(), 1);
}

TEST_F(Physics2DTest, ReportsCausedByListenersAreAllDelivered) {
    // Each box, on hearing its own exit, disables the next one: one wave of reports per box.
    struct Chain : Component {
        std::string TypeName() const override { return "Chain"; }
        Collider2D* next = nullptr;
        void OnTriggerExit2D(Collider2D*) override {
            if (next) next->set_enabled(false);
        }
    };
    auto* bullet = Box("bullet", 0, 0, true, true);
    auto* log = bullet->gameObject()->AddComponent<ContactLog>();
    constexpr int kBoxes = 20;
    std::vector<BoxCollider2D*> boxes;
    std::vector<std::string> want;
    for (int i = 0; i < kBoxes; ++i) {
        // The boxes lie at x = 0 to 0.4, five places used in turn, so box 7 is at 0.2. They all
        // overlap the bullet, which reaches 0.5.
        boxes.push_back(Box("f" + std::to_string(i), 0.1f * float(i % 5), 0, false, false));
        want.push_back("exit:f" + std::to_string(i));
    }
    // The loop stops one short, so the last box keeps a null next and the chain ends there.
    for (int i = 0; i + 1 < kBoxes; ++i)
        boxes[i]->gameObject()->AddComponent<Chain>()->next = boxes[i + 1];
    Frame();
    ASSERT_EQ(log->events.size(), std::size_t(kBoxes));
    log->events.clear();
    // Only box 0 is disabled here. Its exit disables box 1, whose exit disables box 2, and so on,
    // so one frame has to deliver all 20 exits in chain order.
    boxes[0]->set_enabled(false);
    Frame();
    EXPECT_EQ(log->events, want);
}

TEST_F(Physics2DTest, RigidbodiesMoveByVelocityAndGravity) {
    auto* falling = GameObject::Create("falling");
    falling->AddComponent<Rigidbody2D>();
    auto* sliding = GameObject::Create("sliding");
    auto* rb = sliding->AddComponent<Rigidbody2D>();
    rb->bodyType = RigidbodyType2D::Kinematic;
    rb->velocity = {1, 0};
    for (int i = 0; i < 50; ++i) Frame();  // one second of fixed steps
    EXPECT_NEAR(sliding->transform()->position().x, 1, 1e-3f);
    EXPECT_NEAR(sliding->transform()->position().y, 0, 1e-6f);
    // Starting from rest, a fall of more than 4.5 in one second takes a pull of about 9 units per
    // second squared or more.
    EXPECT_LT(falling->transform()->position().y, -4.5f);

    // If coming back registered the body a second time, the next second would carry it to x = 3
    // instead of 2.
    sliding->SetActive(false);  // a body that comes back moves once per step, not twice
    sliding->SetActive(true);
    for (int i = 0; i < 50; ++i) Frame();
    EXPECT_NEAR(sliding->transform()->position().x, 2, 2e-3f);

    // One more step would add 0.02 to x, ten times the tolerance, so any movement with simulation
    // switched off would show.
    Physics2D::autoSimulation = false;
    Frame();
    EXPECT_NEAR(sliding->transform()->position().x, 2, 2e-3f);
}

TEST_F(Physics2DTest, TemplatesAuthorCollidersAndRigidbodies) {
    // The template names its components by type string, so the types have to be registered before
    // it is instantiated.
    RegisterPhysicsComponents();
    GameObject* bullet = Templates::Instantiate(nlohmann::json::parse(R"({
        "name": "bullet", "layer": 8,
        "components": [
            {"type": "Rigidbody2D", "fields": {"bodyType": 1, "gravityScale": 0}},
            {"type": "BoxCollider2D",
             "fields": {"size": [0.5, 2], "offset": [1, 0], "isTrigger": true}}]})"));
    auto* box = bullet->GetComponent<BoxCollider2D>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(bullet->GetComponent<Rigidbody2D>()->bodyType, RigidbodyType2D::Kinematic);
    // Size {0.5, 2} at offset {1, 0} covers x from 0.75 to 1.25 and y from -1 to 1, so the first
    // point is inside and x = 0.7 is just outside. The mask matches the template's layer 8.
    EXPECT_EQ(Physics2D::OverlapPoint({1.2f, 0.9f}, 1 << 8), box);
    EXPECT_EQ(Physics2D::OverlapPoint({0.7f, 0}, 1 << 8), nullptr);
}

}  // namespace
}  // namespace reef
