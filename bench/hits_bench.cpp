// The 2D contact pass of a busy fish scene (300 fish hit boxes, 200 bullets in flight) against
// raw Box2D putting the same bodies in place and stepping them, in the same run. The scene
// moves outside the timed part; ours is Physics2D::Simulate (sync of moved colliders, the
// Box2D step, delivery to BulletCollider), raw is SetTransform of every body and the step.
// Counters: ours_us and raw_us per frame, vs_raw (ours / raw), contacts per frame.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/physics2d.h"
#include "fish/fish_controller.h"
#include "fish/hit_effects.h"

namespace reef {
namespace {

constexpr int kFish = 300;
constexpr int kBullets = 200;
constexpr float kStep = 1.0f / 60;

// Where object i is in frame f: fish drift slowly on a 30 x 10 grid, bullets cross fast.
b2Vec2 Place(int i, int f) {
    const float t = f * kStep;
    if (i < kFish) {
        const float x = -45 + (i % 30) * 3.0f + std::sin(t + i) * 1.5f;
        const float y = -15 + (i / 30) * 3.0f + std::cos(t * 0.7f + i) * 1.0f;
        return {x, y};
    }
    const int b = i - kFish;
    const float x = std::fmod(b * 7.3f + t * 25, 100.0f) - 50;
    const float y = -16 + std::fmod(b * 1.7f, 32.0f) + std::sin(t * 3 + b) * 0.5f;
    return {x, y};
}

struct RawCounter : b2ContactListener {
    long begins = 0;
    void BeginContact(b2Contact*) override { ++begins; }
};

void BM_ContactPass(benchmark::State& st) {
    MainThread::Claim();
    World::Get().Clear();
    Physics2D::Reset();
    Time::Reset(std::make_shared<ManualClock>());

    // Ours: fish roots with a controller and a tagged hit box, bullets with a kinematic body,
    // a trigger and a reporter that stays.
    std::vector<Transform*> moved;
    long reports = 0;
    for (int i = 0; i < kFish; ++i) {
        auto* root = GameObject::Create("fish");
        root->AddComponent<FishController>();
        auto* box = GameObject::Create("box");
        box->SetParent(root);
        box->tag = "Fish";
        box->AddComponent<BoxCollider2D>()->size = {1.5f, 0.8f};
        moved.push_back(root->transform());
    }
    for (int i = 0; i < kBullets; ++i) {
        auto* go = GameObject::Create("bullet");
        go->AddComponent<Rigidbody2D>()->bodyType = RigidbodyType2D::Kinematic;
        auto* c = go->AddComponent<BoxCollider2D>();
        c->isTrigger = true;
        c->size = {0.3f, 0.3f};
        go->AddComponent<BulletCollider>()->AttachColliderListener(
            [&](const std::string&) { ++reports; }, true);
        moved.push_back(go->transform());
    }

    // Raw: the same bodies in a world of their own.
    b2World raw(b2Vec2(0, 0));
    raw.SetAllowSleeping(false);
    RawCounter counter;
    raw.SetContactListener(&counter);
    std::vector<b2Body*> bodies;
    for (int i = 0; i < kFish + kBullets; ++i) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.gravityScale = 0;
        bd.fixedRotation = true;
        bd.position = Place(i, 0);
        b2Body* b = raw.CreateBody(&bd);
        b2PolygonShape box;
        const bool bullet = i >= kFish;
        box.SetAsBox(bullet ? 0.15f : 0.75f, bullet ? 0.15f : 0.4f);
        b2FixtureDef fd;
        fd.shape = &box;
        fd.isSensor = bullet;
        fd.density = 0;
        b->CreateFixture(&fd);
        bodies.push_back(b);
    }
    struct BulletsOnly : b2ContactFilter {
        bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
            return a->IsSensor() != b->IsSensor();  // bullet against fish
        }
    } filter;
    raw.SetContactFilter(&filter);

    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, rawTime{};
    int frame = 0;
    for (auto _ : st) {
        ++frame;
        st.PauseTiming();
        for (int i = 0; i < kFish + kBullets; ++i) {
            const b2Vec2 p = Place(i, frame);
            moved[i]->set_position({p.x, p.y, 0});
        }
        st.ResumeTiming();
        const auto t0 = Clock::now();
        Physics2D::Simulate(kStep);
        const auto t1 = Clock::now();
        st.PauseTiming();
        const auto t2 = Clock::now();
        for (int i = 0; i < kFish + kBullets; ++i) bodies[i]->SetTransform(Place(i, frame), 0);
        raw.Step(kStep, 1, 1);
        rawTime += Clock::now() - t2;
        ours += t1 - t0;
        st.ResumeTiming();
    }
    const double frames = double(st.iterations());
    st.counters["ours_us"] = std::chrono::duration<double, std::micro>(ours).count() / frames;
    st.counters["raw_us"] = std::chrono::duration<double, std::micro>(rawTime).count() / frames;
    st.counters["vs_raw"] = double(ours.count()) / double(rawTime.count());
    st.counters["contacts"] = double(reports) / frames;
    st.counters["raw_contacts"] = double(counter.begins) / frames;
    World::Get().Clear();
    Physics2D::Reset();
}
BENCHMARK(BM_ContactPass)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
}  // namespace reef
