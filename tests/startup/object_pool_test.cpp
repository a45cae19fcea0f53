/*
 * Checks the two kinds of pool that ObjectPoolManager keeps by name: scene pools, which hold
 * inactive copies of a template object under a common root, and typed pools for arbitrary C++
 * values. Tests take and return elements through the manager or the pool and compare identity,
 * active state, parent and the exact log lines. Destroyed objects are followed with Ref, which
 * turns false once the object is gone, and this is read after a loop step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/transform.h"
#include "startup/object_pool.h"
#include "startup/object_pool_manager.h"
#include "tests/startup/startup_fixture.h"

namespace reef::test {
namespace {

using Lines = std::vector<std::string>;

class ObjectPoolTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        host = GameObject::Create("GameManager");
        pools = host->AddComponent<ObjectPoolManager>();
        tmpl = GameObject::Create("Fish");
        // A child on the template, so the tests can tell that copies include the whole subtree.
        GameObject::Create("Fin")->SetParent(tmpl);
    }
    GameObject* host = nullptr;
    ObjectPoolManager* pools = nullptr;
    GameObject* tmpl = nullptr;
};

TEST_F(ObjectPoolTest, PoolsHoldInactiveCopiesUnderTheRoot) {
    SceneObjectPool* pool = pools->CreatePool("fish", 2, 10, tmpl);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pools->GetPool("fish"), pool);
    GameObject* root = pools->PoolRootObject();
    EXPECT_EQ(root->name, "ObjectPool");
    EXPECT_EQ(root->parent(), host);
    EXPECT_EQ(root->transform()->localScale, Vector3::one());
    EXPECT_EQ(root->transform()->localPosition, Vector3::zero());
    ASSERT_EQ(root->children().size(), 2u);
    for (GameObject* copy : root->children()) {
        EXPECT_FALSE(copy->activeSelf());
        EXPECT_NE(copy, tmpl);
        EXPECT_NE(copy->FindChild("Fin"), nullptr);
    }

    GameObject* first = pools->Get("fish");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->activeSelf());
    // Moved out of the root, so the check after Release shows that the pool puts the object back
    // under it.
    first->SetParent(nullptr);
    pools->Release("fish", first);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(first->parent(), root);
    EXPECT_EQ(pools->Get("fish"), first);  // last in, first out
    EXPECT_TRUE(logged.entries().empty());
}

TEST_F(ObjectPoolTest, PoolsNeverGrow) {
    // Starts once with an empty pool and once with two copies. The maximum of 100 makes no
    // difference: after initSize objects, Get returns null.
    for (int initSize : {0, 2}) {
        logged.Clear();
        std::string name = "pool" + std::to_string(initSize);
        pools->CreatePool(name, initSize, 100, tmpl);
        for (int i = 0; i < initSize; ++i) EXPECT_NE(pools->Get(name), nullptr);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(pools->Get(name), nullptr) << name;
        // One failed Get logs both warnings, in this order, so the two failed calls give four
        // lines.
        Lines once{"No object available & cannot grow pool: " + name,
                   "No object available in pool. Consider setting fixedSize to false.: " + name};
        EXPECT_EQ(logged.Of(LogType::Warning), (Lines{once[0], once[1], once[0], once[1]})) << name;
    }
}

TEST_F(ObjectPoolTest, UnknownWrongAndRepeatedReleases) {
    SceneObjectPool* pool = pools->CreatePool("fish", 1, 1, tmpl);
    GameObject* go = pools->Get("fish");
    ASSERT_NE(go, nullptr);

    // Three separate refusals: Get with an unknown name warns, Release with an unknown name is an
    // error, and returning an object under a name other than the pool's own is an error as well.
    EXPECT_EQ(pools->Get("nope"), nullptr);
    pools->Release("nope", go);
    pool->ReturnObjectToPool("shark", go);
    EXPECT_TRUE(go->activeSelf());  // not taken
    EXPECT_EQ(Errors(), (Lines{"Invalid pool name specified: nope",
                               "Trying to add object to incorrect pool fish "}));
    EXPECT_EQ(logged.Of(LogType::Warning), (Lines{"No pool available with name: nope"}));

    // Releasing twice would hand the instance out twice; the second release is refused.
    pools->Release("fish", go);
    pools->Release("fish", go);
    EXPECT_EQ(Errors().size(), 3u);
    // The pool has one copy, so a null from the second Get proves that the repeated release did
    // not add it again.
    EXPECT_EQ(pools->Get("fish"), go);
    EXPECT_EQ(pools->Get("fish"), nullptr);
}

TEST_F(ObjectPoolTest, ClearingAndReplacingDestroyOnlyInactiveInstances) {
    pools->CreatePool("fish", 3, 3, tmpl);
    Ref<GameObject> out(pools->Get("fish"));
    // Taken out of the root so that the loop below collects only the two copies still in the pool.
    out->SetParent(nullptr);
    std::vector<Ref<GameObject>> pooled;
    for (GameObject* c : pools->PoolRootObject()->children()) pooled.emplace_back(c);
    ASSERT_EQ(pooled.size(), 2u);

    SceneObjectPool* fresh = pools->CreatePool("fish", 1, 1, tmpl);  // replaces the old pool
    EXPECT_EQ(pools->GetPool("fish"), fresh);
    // Destruction is complete only after a loop step. The object that was handed out and the
    // template both survive the replacement.
    Loop::Step(0.1);
    for (auto& p : pooled) EXPECT_FALSE(p);
    EXPECT_TRUE(out);
    EXPECT_TRUE(tmpl->alive());

    // The step above has removed the old pool's copies, so the first child now belongs to the new
    // pool.
    Ref<GameObject> last(pools->PoolRootObject()->children().at(0));
    fresh->Clear();
    Loop::Step(0.1);
    EXPECT_FALSE(last);
    EXPECT_EQ(pools->Get("fish"), nullptr);
}

TEST_F(ObjectPoolTest, TypedPoolGetReleaseAndCounts) {
    std::vector<std::string> calls;
    int a = 1, b = 2;
    // Both callbacks write to the same list, so its final content also shows which calls were
    // refused: the Get on the empty pool and the repeated Release of a leave no line.
    ObjectPool<int*> pool([&](int*& p) { calls.push_back("get " + std::to_string(*p)); },
                          [&](int*& p) { calls.push_back("release " + std::to_string(*p)); });

    EXPECT_EQ(pool.Get(), nullptr);  // empty: an error and a null element
    EXPECT_EQ(Errors().size(), 1u);

    pool.Release(&a);
    pool.Release(&b);
    // Elements first seen through Release count toward the total. With a and b both returned that
    // is 2 in all; taking b leaves 1 inactive and 2 - 1 = 1 active.
    EXPECT_EQ(pool.countAll(), 2);
    EXPECT_EQ(pool.countInactive(), 2);
    EXPECT_EQ(pool.Get(), &b);
    EXPECT_EQ(pool.countActive(), 1);

    pool.Release(&a);  // already on top: refused
    EXPECT_EQ(Errors().back(),
              "Internal error. Trying to destroy object that is already released to pool.");
    EXPECT_EQ(pool.countInactive(), 1);
    pool.Release(&b);
    // Returning b raises the inactive count to 2 but not the total, since it was already counted.
    EXPECT_EQ(pool.countAll(), 2);
    EXPECT_EQ(pool.countActive(), 0);
    EXPECT_EQ(calls, (Lines{"release 1", "release 2", "get 2", "release 2"}));
}

TEST_F(ObjectPoolTest, TypedPoolsThroughTheManager) {
    // A typed pool is found by name and element type together, so the same name with another type
    // gives null.
    ObjectPool<std::shared_ptr<int>>* pool = pools->CreatePool<std::shared_ptr<int>>("ints");
    EXPECT_EQ(pools->GetPool<std::shared_ptr<int>>("ints"), pool);
    EXPECT_EQ(pools->GetPool<int*>("ints"), nullptr);  // another element type
    EXPECT_EQ(pools->GetPool("ints"), nullptr);        // scene pools are a separate set

    auto v = std::make_shared<int>(7);
    pools->Release("ints", v);
    // The type must be written out here because a return type cannot be deduced, whereas Release
    // above takes it from its argument.
    EXPECT_EQ(pools->Get<std::shared_ptr<int>>("ints"), v);
    EXPECT_EQ(pools->Get<std::shared_ptr<int>>("nope"), nullptr);
    pools->Release<std::shared_ptr<int>>("nope", v);
    EXPECT_EQ(Errors(), (Lines{"Invalid pool name specified: nope"}));
    EXPECT_EQ(logged.Of(LogType::Warning), (Lines{"No pool available with name: nope"}));
}

}  // namespace
}  // namespace reef::test
