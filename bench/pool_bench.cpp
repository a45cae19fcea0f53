// Pools: 10,000 copies handed out and taken back each frame once the pool is warm, with the
// heap allocations counted per frame ("allocs_per_frame"). "activation_allocs_per_frame" is
// what switching the same 10,000 objects on and off costs in allocations without the pool (the
// engine's activation walk), so the pool's own share is the difference.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/alloc_count.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/pool/template_pool.h"

namespace reef {
namespace {

constexpr int kCopies = 10000;

void BM_PoolSpawnDespawn(benchmark::State& st) {
    World::Get().Clear();
    TemplatePools::Reset();
    GameObject* bullet = GameObject::Create("Bullet");
    auto pool = TemplatePools::Create("bullets", nullptr);
    PoolTemplateOptions o;
    o.cullDespawned = true;
    o.cullAbove = kCopies;
    pool->AddTemplate(bullet, o);
    std::vector<GameObject*> out(kCopies);
    auto frame = [&] {
        for (int i = 0; i < kCopies; ++i) out[i] = pool->Spawn();
        for (int i = 0; i < kCopies; ++i) pool->Despawn(out[i]);
    };
    frame();  // warm-up: the copies are made
    const auto before = bench::AllocationCount();
    for (auto _ : st) frame();
    const auto poolAllocs = bench::AllocationCount() - before;

    const auto before2 = bench::AllocationCount();
    for (GameObject* go : out) {
        go->SetActive(true);
        go->SetActive(false);
    }
    const auto activationAllocs = bench::AllocationCount() - before2;

    st.SetItemsProcessed(std::int64_t(st.iterations()) * kCopies);
    st.counters["allocs_per_frame"] = double(poolAllocs) / double(st.iterations());
    st.counters["activation_allocs_per_frame"] = double(activationAllocs);
    TemplatePools::Reset();
    World::Get().Clear();
}
BENCHMARK(BM_PoolSpawnDespawn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace reef
