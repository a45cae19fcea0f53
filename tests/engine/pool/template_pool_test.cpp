/*
 * Exercises named pools that hand out copies of a template object and take them back. A pool is
 * created by name, given a template with its options, then asked to Spawn and Despawn, while its
 * counts and the children of its holder show where the copies are. Culling runs on loop time, so
 * that test steps the loop.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/pool/template_pool.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"

namespace reef {
namespace {

using ::testing::HasSubstr;

class TemplatePoolTest : public test::EngineTest {
protected:
    // Pools are kept by name outside the tests, and more than one test creates "fx". Without the
    // reset the later Create would be refused as a duplicate.
    void TearDown() override {
        TemplatePools::Reset();
        EngineTest::TearDown();
    }
};

TEST_F(TemplatePoolTest, CopiesComeBackAndSparesAboveTheAmountAreCulledAfterTheDelay) {
    GameObject* bullet = GameObject::Create("Bullet");
    auto pool = TemplatePools::Create("bullets", nullptr);
    ASSERT_TRUE(pool);
    EXPECT_FALSE(TemplatePools::Create("bullets", nullptr)) << "one pool per name";
    PoolTemplateOptions o;
    o.cullDespawned = true;
    o.cullAbove = 2;
    o.cullDelay = 1;
    ASSERT_TRUE(pool->AddTemplate(bullet, o));

    GameObject* a = pool->Spawn();
    GameObject* b = pool->Spawn("Bullet");
    GameObject* c = pool->Spawn();
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(a->parent(), pool->holder());
    EXPECT_EQ(pool->spawnedCount(), 3);
    EXPECT_TRUE(pool->Despawn(b));
    EXPECT_FALSE(b->activeSelf());
    // Copy b is the one spare, so it comes out again instead of a fourth copy, and the count stays
    // at three.
    EXPECT_EQ(pool->Spawn(), b) << "a copy back in the pool is handed out again";
    for (GameObject* go : {a, b, c}) pool->Despawn(go);
    EXPECT_EQ(pool->despawnedCount(), 3);

    // Half a second is short of the 1 s delay, and the next step brings the total to 1.1 s. Of
    // three spares, two may stay, so one goes.
    Loop::Step(0.5);
    EXPECT_EQ(pool->despawnedCount(), 3);
    Loop::Step(0.6);
    Loop::Step(0.1);
    EXPECT_EQ(pool->despawnedCount(), 2) << "one copy above the amount is culled";
    // The holder has lost a child as well, so the culled copy is really destroyed and not just
    // left out of the count.
    EXPECT_EQ(pool->holder()->children().size(), 2u);
}

TEST_F(TemplatePoolTest, BadRequestsAreLoggedByNameAndChangeNothing) {
    test::LogRecorder log;
    GameObject* fx = GameObject::Create("Spark");
    auto pool = TemplatePools::Create("fx", nullptr);
    PoolTemplateOptions o;
    o.limitAmount = 1;
    pool->AddTemplate(fx, o);
    GameObject* only = pool->Spawn();
    ASSERT_TRUE(only);
    // The single allowed copy is still out, so the pool gives null rather than going over its
    // limit.
    EXPECT_EQ(pool->Spawn(), nullptr);
    EXPECT_EQ(pool->Spawn("Smoke"), nullptr);
    GameObject* stranger = GameObject::Create("Stranger");
    EXPECT_FALSE(pool->Despawn(stranger));
    EXPECT_TRUE(pool->Despawn(only));
    EXPECT_FALSE(pool->Despawn(only)) << "twice back would hand it out twice";
    // Four requests fail: over the limit, an unknown template, a foreign object and a second
    // Despawn. The valid calls between them add no error.
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_THAT(errors[0], HasSubstr("\"Spark\" is in use (limit 1)"));
    EXPECT_THAT(errors[1], HasSubstr("no template \"Smoke\""));
    EXPECT_THAT(errors[2], HasSubstr("\"Stranger\" is not a spawned copy"));
    EXPECT_EQ(pool->despawnedCount(), 1);
}

TEST_F(TemplatePoolTest, CopiesDestroyedOutsideThePoolAreDroppedAndPoolsGoWithTheirHolder) {
    GameObject* fx = GameObject::Create("Spark");
    auto pool = TemplatePools::Create("fx", nullptr);
    pool->AddTemplate(fx, {});
    GameObject* a = pool->Spawn();
    GameObject* b = pool->Spawn();
    // The pool isn't told about this, yet its spawned count must drop from 2 to 1.
    GameObject::DestroyImmediate(a);
    EXPECT_EQ(pool->spawnedCount(), 1);
    EXPECT_TRUE(pool->Despawn(b));
    EXPECT_EQ(pool->Spawn(), b);
    // The Refs show that destroying the pool takes its holder and the spawned copy along. The raw
    // pointer b would dangle by then.
    Ref<GameObject> holder(pool->holder()), copy(b);
    EXPECT_TRUE(TemplatePools::Destroy("fx"));
    EXPECT_EQ(TemplatePools::Get("fx"), nullptr);
    Loop::Step(0.1);
    EXPECT_FALSE(holder);
    EXPECT_FALSE(copy);
    EXPECT_EQ(pool->Spawn(), nullptr) << "a pool kept by a caller after it was cleared";
}

}  // namespace
}  // namespace reef
