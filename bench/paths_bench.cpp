// Path followers: one frame of 10,000 followers on 20-waypoint paths, for each curve family,
// and the cost of the curve lookups alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "paths/path_comp.h"
#include "paths/path_mgr.h"

namespace reef {
namespace {

constexpr int kFollowers = 10000;
constexpr int kPaths = 50;
constexpr int kWaypoints = 20;
// Long enough that no follower finishes while the benchmark runs (about 1/60 s per frame).
constexpr float kPathTime = 900;

// kPaths wavy paths across a 1280x720 screen, ids 1..kPaths.
void MakePaths() {
    PathMgr::ResetForTests();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-250, 250);
    for (int id = 1; id <= kPaths; ++id) {
        std::vector<Vector3> w;
        for (int i = 0; i < kWaypoints; ++i)
            w.push_back({-760 + 1520.0f * float(i) / (kWaypoints - 1), jitter(rng), 0});
        PathMgr::Instance().AddPath(id, kPathTime, std::move(w),
                                    std::vector<std::optional<std::string>>(kWaypoints),
                                    std::vector<float>(kWaypoints, 1.0f), id % 10 == 0);
    }
}

CurveType Strategy(const benchmark::State& state) {
    return state.range(0) == 0 ? CurveType::CatmullRom : CurveType::BSpine;
}

// kFollowers followers spread along their paths.
std::vector<PathComp*> MakeFollowers(CurveType type) {
    MainThread::Claim();
    Time::Reset(std::make_shared<ManualClock>());
    MakePaths();
    PathComp::curveType = type;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> start(0, kPathTime * 0.8f);
    std::vector<PathComp*> out;
    for (int i = 0; i < kFollowers; ++i) {
        auto* comp = GameObject::Create("fish")->AddComponent<PathComp>();
        comp->onWaypointChange = [](int, float, const std::optional<std::string>&,
                                    const std::vector<Vector3>&) {};
        comp->InitPathData(1 + i % kPaths, PathMode::TopDown2D);
        comp->UpdateRunTime(start(rng));
        out.push_back(comp);
    }
    Loop::Step(1.0 / 60);  // Start, and the first waypoint events
    return out;
}

void SetCounters(benchmark::State& state, int perIteration) {
    state.SetItemsProcessed(state.iterations() * perIteration);
    state.counters["per_item"] = benchmark::Counter(
        perIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A whole frame through the loop: dispatch of Update plus the followers' work.
void BM_FrameOfFollowers(benchmark::State& state) {
    auto followers = MakeFollowers(Strategy(state));
    for (auto _ : state) Loop::Step(1.0 / 60);
    SetCounters(state, kFollowers);
    World::Get().Clear();
}
BENCHMARK(BM_FrameOfFollowers)->ArgName("bspine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The followers' Update alone, one frame's clock step between rounds.
void BM_FollowerUpdates(benchmark::State& state) {
    auto followers = MakeFollowers(Strategy(state));
    for (auto _ : state) {
        Time::clock().Advance(1.0 / 60);
        for (auto* f : followers) f->Update();
    }
    SetCounters(state, kFollowers);
    World::Get().Clear();
}
BENCHMARK(BM_FollowerUpdates)->ArgName("bspine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same frame with an empty component in place of each follower: the loop's own share.
class Idle : public Component {
public:
    std::string TypeName() const override { return "Idle"; }
    void Update() override { benchmark::ClobberMemory(); }
};
void BM_FrameOfIdleComponents(benchmark::State& state) {
    MainThread::Claim();
    Time::Reset(std::make_shared<ManualClock>());
    for (int i = 0; i < kFollowers; ++i) GameObject::Create("idle")->AddComponent<Idle>();
    Loop::Step(1.0 / 60);
    for (auto _ : state) Loop::Step(1.0 / 60);
    SetCounters(state, kFollowers);
    World::Get().Clear();
}
BENCHMARK(BM_FrameOfIdleComponents)->Unit(benchmark::kMillisecond);

// One lookup per follower and frame: run time to position and waypoint, on curves shared by
// followers that sit on different segments (the spline curve's segment cache misses).
void BM_CurveLookups(benchmark::State& state) {
    MakePaths();
    PathComp::curveType = Strategy(state);
    std::vector<std::unique_ptr<PathCurve>> curves;
    for (int id = 1; id <= kPaths; ++id) {
        std::unique_ptr<PathCurve> c;
        if (Strategy(state) == CurveType::CatmullRom)
            c = std::make_unique<PathCatmullRomCurve>();
        else
            c = std::make_unique<PathSplineCurve>();
        c->Init(PathMgr::Instance().GetPathData(id));
        curves.push_back(std::move(c));
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> at(0, kPathTime);
    std::vector<float> times(kFollowers);
    for (auto& t : times) t = at(rng);
    for (auto _ : state) {
        for (int i = 0; i < kFollowers; ++i) {
            Vector3 p = curves[std::size_t(i % kPaths)]->UpateRunTime(times[std::size_t(i)], 3);
            benchmark::DoNotOptimize(p);
        }
    }
    SetCounters(state, kFollowers);
}
BENCHMARK(BM_CurveLookups)->ArgName("bspine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace reef
