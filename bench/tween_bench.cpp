// Tweens: one frame of 10,000 running float tweens against the same eases computed in a plain
// loop ("vs_plain": tween time / plain time; the goal is at most 1.5; "plain_us": the plain
// loop's frame), once over every ease in turn, once with the cheapest common one (OutQuad), and
// once with OutQuad tweens that each have a live target (as the game's effects do).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/animation/ease.h"
#include "engine/animation/tween.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace reef {
namespace {

constexpr int kTweens = 10000;
constexpr float kDt = 1.0f / 60;
constexpr float kDuration = 1e6f;  // none ends while the benchmark runs

void RunTweens(benchmark::State& st, bool everyEase, bool targeted = false) {
    Tweens::Reset();
    World::Get().Clear();
    GameObject* target = targeted ? GameObject::Create("TweenTarget") : nullptr;
    std::vector<float> out(kTweens), plain(kTweens), elapsed(kTweens, 0);
    std::vector<Ease> eases(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        eases[i] = everyEase ? Ease(1 + i % (kEaseCount - 1)) : Ease::OutQuad;
        Tweens::Float(target, 0, 100, kDuration, [&out, i](float v) {
            out[i] = v;
        })->SetEase(eases[i]);
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration tweenTime{}, plainTime{};
    for (auto _ : st) {
        const auto t0 = Clock::now();
        Tweens::Update(kDt);
        const auto t1 = Clock::now();
        st.PauseTiming();
        const auto t2 = Clock::now();
        for (int i = 0; i < kTweens; ++i) {
            elapsed[i] += kDt;
            plain[i] = 100 * Evaluate(eases[i], elapsed[i] / kDuration);
        }
        benchmark::DoNotOptimize(plain.data());
        plainTime += Clock::now() - t2;
        tweenTime += t1 - t0;
        st.ResumeTiming();
    }
    benchmark::DoNotOptimize(out.data());
    st.SetItemsProcessed(std::int64_t(st.iterations()) * kTweens);
    st.counters["vs_plain"] = double(tweenTime.count()) / double(plainTime.count());
    st.counters["plain_us"] =
        std::chrono::duration<double, std::micro>(plainTime).count() / double(st.iterations());
    Tweens::Reset();
    World::Get().Clear();
}

void BM_TweenFrameEveryEase(benchmark::State& st) {
    RunTweens(st, true);
}
void BM_TweenFrameOutQuad(benchmark::State& st) {
    RunTweens(st, false);
}
void BM_TweenFrameTargeted(benchmark::State& st) {
    RunTweens(st, false, true);
}
BENCHMARK(BM_TweenFrameEveryEase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenFrameOutQuad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenFrameTargeted)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace reef
