/*
 * Builds object trees, from one object to 100,000 levels deep, and checks life events, hierarchy
 * edits, lookups, destruction, scene changes, the frame clock and log listeners. Recorder
 * components append their id and the event's name to the global g_events as the world calls them.
 * A test usually clears that list after its setup, runs the action and compares the whole list, so
 * a missing, extra or misplaced event shows alike. Activation and DestroyImmediate fire their
 * events inside the call, while Destroy waits for the end of the next Loop::Step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"

namespace reef {
namespace {

// Shared by the tests of this file and written by components that hold no pointer to the fixture;
// SetUp empties it so that no test sees another's events.
std::vector<std::string> g_events;

// Logs life events under the id held at that moment. On an active object AddComponent runs Awake
// and OnEnable before it returns, so an id set on the returned pointer shows only in later events;
// on an inactive object both are deferred and already carry the new id.
struct Recorder : Component {
    std::string id = "r";
    std::string TypeName() const override { return "Recorder"; }
    void Awake() override { g_events.push_back(id + ".Awake"); }
    void OnEnable() override { g_events.push_back(id + ".OnEnable"); }
    void Start() override { g_events.push_back(id + ".Start"); }
    void FixedUpdate() override { g_events.push_back(id + ".FixedUpdate"); }
    void Update() override { g_events.push_back(id + ".Update"); }
    void LateUpdate() override { g_events.push_back(id + ".LateUpdate"); }
    void OnGUI() override { g_events.push_back(id + ".OnGUI"); }
    void OnDisable() override { g_events.push_back(id + ".OnDisable"); }
    void OnDestroy() override { g_events.push_back(id + ".OnDestroy"); }
    void OnApplicationPause(bool p) override {
        g_events.push_back(id + (p ? ".Pause" : ".Resume"));
    }
};

class WorldTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Fixes the step length that the expected FixedUpdate counts are worked out from.
        Time::setFixedDeltaTime(0.02f);
        g_events.clear();
    }
    void TearDown() override { EngineTest::TearDown(); }
};

TEST_F(WorldTest, LifeEventsRunInEngineOrder) {
    auto* go = GameObject::Create("a");
    go->AddComponent<Recorder>();
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    g_events.clear();

    // A frame of 0.02 s holds one fixed step, so each frame event appears once; Start comes first,
    // ahead of FixedUpdate.
    Loop::Step(0.02);
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update",
                                                  "r.LateUpdate", "r.OnGUI"}));
    g_events.clear();

    Loop::SetPaused(true);
    Loop::SetPaused(true);  // no second event for the same state
    Loop::SetPaused(false);
    GameObject::Destroy(go);
    EXPECT_TRUE(Ref<GameObject>(go));  // destroy waits for the end of the frame
    // A frame of no length adds no fixed step, so FixedUpdate is absent. The object queued for
    // destruction still gets its Update, LateUpdate and OnGUI before OnDisable and OnDestroy.
    Loop::Step(0.0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.Pause", "r.Resume", "r.Update", "r.LateUpdate",
                                                  "r.OnGUI", "r.OnDisable", "r.OnDestroy"}));
}

TEST_F(WorldTest, ShutdownGoesNewestFirst) {
    // An object's components go in the reverse order they were added; the scene's roots too.
    auto* first = GameObject::Create("first");
    first->AddComponent<Recorder>()->id = "f";
    auto* managers = GameObject::Create("managers");
    for (const char* id : {"m1", "m2", "m3"}) managers->AddComponent<Recorder>()->id = id;
    g_events.clear();
    // The newest root, "managers", goes first. Within one object all components are disabled
    // before any is destroyed, so m3's OnDestroy still comes after m1's OnDisable.
    World::Get().Clear();
    EXPECT_EQ(g_events, (std::vector<std::string>{"m3.OnDisable", "m2.OnDisable", "m1.OnDisable",
                                                  "m3.OnDestroy", "m2.OnDestroy", "m1.OnDestroy",
                                                  "f.OnDisable", "f.OnDestroy"}));
}

TEST_F(WorldTest, SetAsLastSiblingMovesAChildToTheFrontAndARootNowhere) {
    GameObject* parent = GameObject::Create("parent");
    std::vector<GameObject*> kids;
    for (const char* name : {"a", "b", "c"}) {
        kids.push_back(GameObject::Create(name));
        kids.back()->SetParent(parent);
    }
    kids[0]->transform()->SetAsLastSibling();
    std::vector<std::string> order;
    for (auto* c : parent->children()) order.push_back(c->name);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(kids[0]->GetSiblingIndex(), 2);
    kids[0]->SetAsLastSibling();  // already last
    EXPECT_EQ(kids[0]->GetSiblingIndex(), 2);

    GameObject* other = GameObject::Create("other");
    // Roots are compared by relative index, so the test does not depend on where the first root
    // starts.
    const int index = parent->GetSiblingIndex();
    parent->SetAsLastSibling();  // the roots keep their (shutdown) order
    EXPECT_EQ(parent->GetSiblingIndex(), index);
    EXPECT_EQ(other->GetSiblingIndex(), index + 1);
}

TEST_F(WorldTest, InactiveObjectsDeferAwakeAndSkipFrames) {
    auto* parent = GameObject::Create("p");
    auto* child = GameObject::Create("c");
    child->SetParent(parent);
    parent->SetActive(false);
    // Added under an inactive parent: even Awake waits until the object is first active in the
    // hierarchy.
    child->AddComponent<Recorder>();
    Loop::Step(0.01);
    EXPECT_TRUE(g_events.empty());

    parent->SetActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    g_events.clear();
    // This call gives the one OnDisable expected below. The child's own flag then stays off, so
    // switching the parent off and on does not wake it.
    child->SetActive(false);
    parent->SetActive(false);
    parent->SetActive(true);  // child stays inactive: nothing runs
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.OnDisable"}));
}

TEST_F(WorldTest, DestroyedObjectsReadAsNull) {
    auto* root = GameObject::Create("root");
    auto* child = GameObject::Create("child");
    child->SetParent(root);
    auto* rec = child->AddComponent<Recorder>();
    // Both refs are taken while the objects live; the raw pointers must not be used once the root
    // is destroyed.
    Ref<GameObject> childRef(child);
    Ref<Recorder> recRef(rec);

    GameObject::DestroyImmediate(root);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(recRef);
    // stale() tells a ref whose object has gone from one that never pointed at anything, though
    // both test false.
    EXPECT_TRUE(childRef.stale());
    EXPECT_FALSE(Ref<GameObject>().stale());
    EXPECT_EQ(GameObject::Find("root"), nullptr);
    Loop::Step(0.01);  // frees the memory; refs stay null
    EXPECT_EQ(childRef.get(), nullptr);
}

TEST_F(WorldTest, DestroyingManyInOneFrameKeepsEveryListInOrder) {
    // Roots and the children of one parent, every third one destroyed, plus a parent with its
    // own child queued too; the rest keep their order, and a listener destroyed meanwhile sees
    // the hierarchy consistent. 60,000 objects: removing each from its list by search took
    // seconds here.
    struct Lookout : Component {
        std::string TypeName() const override { return "Lookout"; }
        void OnDestroy() override {
            g_events.push_back(GameObject::Find("keep") ? "found" : "lost");
        }
    };
    constexpr int kEach = 30000;
    auto* parent = GameObject::Create("parent");
    std::vector<GameObject*> roots, children;
    for (int i = 0; i < kEach; ++i) {
        roots.push_back(GameObject::Create("r" + std::to_string(i)));
        children.push_back(GameObject::Create("c" + std::to_string(i)));
        children.back()->SetParent(parent);
    }
    auto* keep = GameObject::Create("keep");
    auto* doomedParent = GameObject::Create("doomedParent");
    GameObject::Create("kid")->SetParent(doomedParent);
    // Index 1 is among those destroyed (1 % 3 == 1), so the listener fires during the mass
    // removal.
    roots[1]->AddComponent<Lookout>();
    Loop::Step(0.02);
    // The expected order is the order of creation: "parent" was made before the numbered roots and
    // "keep" after them.
    std::vector<std::string> wantRoots{"parent"}, wantChildren;
    for (int i = 0; i < kEach; ++i) {
        // Takes 1, 4, 7 and so on up to 29998: 10,000 roots and 10,000 children go, and 20,000 of
        // each stay.
        if (i % 3 == 1) {
            GameObject::Destroy(roots[i]);
            GameObject::Destroy(children[i]);
        } else {
            wantRoots.push_back(roots[i]->name);
            wantChildren.push_back(children[i]->name);
        }
    }
    wantRoots.push_back("keep");
    // The child is queued before its parent, so it is reached twice, by its own entry and through
    // the parent; it must still go only once.
    GameObject::Destroy(doomedParent->children().front());
    GameObject::Destroy(doomedParent);
    g_events.clear();
    Loop::Step(0.02);
    auto names = [](const std::vector<GameObject*>& list) {
        std::vector<std::string> out;
        for (auto* go : list) out.push_back(go->name);
        return out;
    };
    EXPECT_EQ(names(World::Get().roots()), wantRoots);
    EXPECT_EQ(names(parent->children()), wantChildren);
    EXPECT_EQ(g_events, std::vector<std::string>{"found"});
    EXPECT_EQ(keep->GetSiblingIndex(), int(wantRoots.size()) - 1);
    // 20,002 roots ("parent", "keep" and 20,000 numbered ones) and 20,000 children make 40,002, so
    // neither doomedParent nor its kid is still counted.
    EXPECT_EQ(World::Get().objectCount(), wantRoots.size() + wantChildren.size());
}

TEST_F(WorldTest, FindByNameAndPath) {
    auto* a = GameObject::Create("Canvas");
    auto* b = GameObject::Create("HallPanel");
    auto* c = GameObject::Create("GM");
    b->SetParent(a);
    c->SetParent(b);
    EXPECT_EQ(GameObject::Find("GM"), c);
    EXPECT_EQ(GameObject::Find("Canvas/HallPanel/GM"), c);
    // A path without a leading slash may start at any depth, while a leading slash ties its first
    // name to a root. "/HallPanel" therefore finds nothing, since HallPanel sits under Canvas.
    EXPECT_EQ(GameObject::Find("HallPanel/GM"), c);
    EXPECT_EQ(GameObject::Find("/Canvas/HallPanel"), b);
    EXPECT_EQ(GameObject::Find("/HallPanel"), nullptr);
    EXPECT_EQ(a->transform()->Find("HallPanel/GM"), c->transform());
    EXPECT_EQ(c->Path(), "Canvas/HallPanel/GM");

    c->SetActive(false);
    EXPECT_EQ(GameObject::Find("GM"), nullptr);  // scene search: active only
    EXPECT_EQ(a->FindChild("HallPanel/GM"), c);  // child lookup: inactive too
    // c is a grandchild of a, so the move would close a loop; it is refused with an Error.
    EXPECT_THROW(a->SetParent(c), Error);
}

// A chain of 100,000 objects makes a walk that recurses once per level likely to run out of stack,
// so activation, search, transforms, paths and destruction are all tried on it.
TEST_F(WorldTest, DeepChainsKeepHierarchyOrderForEveryWalk) {
    // root -> n0 -> n1 -> ... -> leaf, and a branch "side" after the chain; probes on a few.
    constexpr int kDepth = 100000;
    // The first two, the middle and the last link stand for the chain; a Recorder on every link
    // would only make the lists longer.
    const std::vector<int> probes = {0, 1, kDepth / 2, kDepth - 1};
    auto* root = GameObject::Create("root");
    // Switched off before building, so that the Recorders sleep until their ids are set and the
    // whole tree wakes in one walk.
    root->SetActive(false);
    GameObject* last = root;
    for (int d = 0; d < kDepth; ++d) {
        auto* go = GameObject::Create(d == kDepth - 1 ? "leaf" : "n");
        go->SetParent(last);
        // One unit per link puts the leaf at x = 100000, which a float holds exactly, so the
        // position can be compared without a tolerance.
        go->transform()->localPosition = Vector3(1, 0, 0);
        if (std::find(probes.begin(), probes.end(), d) != probes.end())
            go->AddComponent<Recorder>()->id = "d" + std::to_string(d);
        last = go;
    }
    GameObject* leaf = last;
    auto* side = GameObject::Create("side");
    side->SetParent(root);
    side->AddComponent<Recorder>()->id = "side";
    const std::size_t objects = World::Get().objectCount();
    EXPECT_TRUE(g_events.empty());  // asleep under the inactive root

    // Expects one event for all probes and then "side", before the next event begins. With
    // OnDisable and OnDestroy, the entire tree is thus disabled before anything in it is
    // destroyed.
    auto expect = [&](std::vector<std::string> events) {
        std::vector<std::string> want;
        for (const auto& e : events) {
            for (int d : probes) want.push_back("d" + std::to_string(d) + "." + e);
            want.push_back("side." + e);
        }
        EXPECT_EQ(g_events, want);
        g_events.clear();
    };
    root->SetActive(true);
    std::vector<std::string> woken;
    // Waking is paired per object instead: d0.Awake, d0.OnEnable, d1.Awake and so on down the
    // chain, with the "side" branch last.
    for (int d : probes)
        for (const char* e : {".Awake", ".OnEnable"}) woken.push_back("d" + std::to_string(d) + e);
    woken.insert(woken.end(), {"side.Awake", "side.OnEnable"});
    EXPECT_EQ(g_events, woken);
    g_events.clear();

    EXPECT_EQ(GameObject::Find("leaf"), leaf);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>()->id, "d0");
    EXPECT_EQ(leaf->transform()->position().x, float(kDepth));
    EXPECT_EQ(leaf->transform()->InverseTransformPoint(Vector3(kDepth, 0, 0)).x, 0.0f);
    // "root/" gives 5 characters, the 99,999 links named "n" give 2 each with their slash, and
    // "leaf" gives 4: 200,007 in all.
    EXPECT_EQ(leaf->Path().size(), std::string("root/").size() + 2 * (kDepth - 1) + 4);
    EXPECT_THROW(root->SetParent(leaf), Error);

    root->SetActive(false);
    expect({"OnDisable"});
    EXPECT_EQ(GameObject::Find("leaf"), nullptr);
    root->SetActive(true);
    // Awake runs once in a component's life, so the second activation gives OnEnable alone.
    expect({"OnEnable"});

    GameObject::DestroyImmediate(root);
    expect({"OnDisable", "OnDestroy"});
    // The 100,000 links, the root and "side" leave the count at once, before the next frame.
    EXPECT_EQ(World::Get().objectCount(), objects - kDepth - 2);
    Loop::Step(0.01);
}

// A walk whose events start other walks: each keeps its own children and components.
TEST_F(WorldTest, AnEnableThatSwitchesOtherObjectsKeepsEveryWalkInOrder) {
    // Records its own OnEnable first and only then switches the other objects, so their events
    // land in the list after its own.
    struct Switcher : Recorder {
        GameObject* on = nullptr;
        GameObject* off = nullptr;
        void OnEnable() override {
            Recorder::OnEnable();
            if (on) on->SetActive(true);
            if (off) off->SetActive(false);
        }
    };
    auto make = [](const char* name, GameObject* parent, bool active = true) {
        auto* go = GameObject::Create(name);
        if (parent) go->SetParent(parent);
        // The parent is set before the Recorder is added, so under an inactive parent nothing
        // wakes yet. "other" is a root and active at this point, so it has its Awake here and
        // later gives only OnEnable.
        go->AddComponent<Recorder>()->id = name;
        go->SetActive(active);
        return go;
    };
    auto* root = GameObject::Create("root");
    root->SetActive(false);
    auto* first = GameObject::Create("first");
    first->SetParent(root);
    auto* sw = first->AddComponent<Switcher>();
    sw->id = "first";
    make("first.kid", first);
    auto* later = make("later", root);
    make("later.kid", later);
    auto* other = make("other", nullptr, false);
    make("other.kid", other);
    sw->on = other;
    sw->off = later;
    g_events.clear();
    root->SetActive(true);
    // The nested walk over "other" finishes before the outer walk goes on to first.kid. "later"
    // was switched off before the outer walk reached it, so neither it nor its child appears.
    EXPECT_EQ(g_events, (std::vector<std::string>{"first.Awake", "first.OnEnable", "other.OnEnable",
                                                  "other.kid.Awake", "other.kid.OnEnable",
                                                  "first.kid.Awake", "first.kid.OnEnable"}));
    EXPECT_FALSE(later->activeInHierarchy());
    EXPECT_TRUE(other->transform()->Find("other.kid")->gameObject()->activeInHierarchy());
}

TEST_F(WorldTest, SceneChangeKeepsSurvivors) {
    auto* keep = GameObject::Create("keep");
    auto* kid = GameObject::Create("kid");
    kid->SetParent(keep);
    // Marking a child protects its whole tree: "keep" has to survive too, or the path looked up
    // below would not exist.
    GameObject::DontDestroyOnLoad(kid);  // marks the root
    GameObject::Create("drop");
    World::Get().UnloadScene();
    EXPECT_NE(GameObject::Find("keep/kid"), nullptr);
    EXPECT_EQ(GameObject::Find("drop"), nullptr);
}

TEST_F(WorldTest, SceneLoadsReachEveryListenerInOrder) {
    std::vector<std::string> heard;
    test::LogRecorder logged;
    World& w = World::Get();
    // Declared before the first listener, which captures it by reference; the real id is filled in
    // once the second listener is added.
    int second = 0;
    const int first = w.AddSceneLoadedListener([&](int level) {
        heard.push_back("first " + std::to_string(level));
        w.RemoveSceneLoadedListener(second);  // removed before its turn: not called
    });
    second = w.AddSceneLoadedListener(
        [&](int level) { heard.push_back("second " + std::to_string(level)); });
    // Its exception is logged under "World.SceneLoaded" and does not stop the round, so "last"
    // still hears the level.
    const int thrower = w.AddSceneLoadedListener([](int) -> void { throw Error("bad scene"); });
    const int last = w.AddSceneLoadedListener(
        [&](int level) { heard.push_back("last " + std::to_string(level)); });

    Loop::Step(0.5);
    EXPECT_FLOAT_EQ(Time::timeSinceLevelLoad(), 0.5f);
    w.SceneLoaded(2);
    EXPECT_FLOAT_EQ(Time::timeSinceLevelLoad(), 0.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 2", "last 2"}));
    EXPECT_EQ(logged.Of(LogType::Exception),
              (std::vector<std::string>{"World.SceneLoaded: bad scene"}));

    // The second listener has already been removed by the first; these are the three that remain.
    for (int id : {first, thrower, last}) w.RemoveSceneLoadedListener(id);
    heard.clear();
    w.SceneLoaded(3);
    EXPECT_TRUE(heard.empty());
}

TEST_F(WorldTest, ThrowingEventIsLoggedAndFrameGoesOn) {
    struct Thrower : Component {
        std::string TypeName() const override { return "Thrower"; }
        void Update() override { throw Error("boom"); }
    };
    test::LogRecorder logged;
    GameObject::Create("t")->AddComponent<Thrower>();
    // Made after the throwing object, so its Update in the list shows that the frame went on past
    // the exception.
    GameObject::Create("r")->AddComponent<Recorder>();
    Loop::Step(0.01);
    EXPECT_EQ(logged.Of(LogType::Exception), (std::vector<std::string>{"Thrower.Update: boom"}));
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "r.Update"), g_events.end());
}

TEST_F(WorldTest, FixedStepsFollowScaledTime) {
    GameObject::Create("f")->AddComponent<Recorder>();
    g_events.clear();
    // 0.05 holds two steps of 0.02 and leaves 0.01; the next frame's 0.01 completes a third step.
    Loop::Step(0.05);  // 2 fixed steps, 0.01 carried
    Loop::Step(0.01);  // 1 more
    Time::setTimeScale(0);
    Loop::Step(0.5);  // paused game time: none
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "r.FixedUpdate"), 3);
    // A frame with time scale 0 still counts as a frame and adds to unscaled time (0.05 + 0.01 +
    // 0.5 = 0.56), while game time stays at 0.06.
    EXPECT_EQ(Time::frameCount(), 3);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.56f);
    EXPECT_FLOAT_EQ(Time::time(), 0.06f);
}

TEST_F(WorldTest, EngineLogSubscriptionsSplitByThread) {
    std::vector<std::string> mainHeard, anyHeard;
    std::mutex mu;
    int a = Debug::AddMainThreadListener(
        [&](const std::string& m, const std::string&, LogType) { mainHeard.push_back(m); });
    int b = Debug::AddAnyThreadListener([&](const std::string& m, const std::string&, LogType) {
        // This listener runs on whichever thread logs, so the list needs a lock; the main-thread
        // list is written without one.
        std::lock_guard l(mu);
        anyHeard.push_back(m);
    });
    Debug::Log("main");
    // Joining before going on fixes the order of the two messages and lets the lists be read
    // without the lock.
    std::thread([] { Debug::LogWarning("worker"); }).join();
    // Both listeners capture locals of this test by reference, so they are removed before those go
    // out of scope.
    Debug::RemoveListener(a);
    Debug::RemoveListener(b);
    EXPECT_EQ(mainHeard, (std::vector<std::string>{"main"}));
    EXPECT_EQ(anyHeard, (std::vector<std::string>{"main", "worker"}));
}

}  // namespace
}  // namespace reef
