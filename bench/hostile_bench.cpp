// Costs that hostile scenes used to make superlinear: mass destruction, deep hierarchies,
// pictures far larger than the screen, many distinct texts.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace {

// Destroys `count` objects in one frame: half of them roots, half the children of one parent
// (the deferred destroys, the path scripts take).
void DestroyManyInOneFrame(benchmark::State& state) {
    reef::Time::Reset(std::make_shared<reef::ManualClock>());
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* parent = reef::GameObject::Create("parent");
        std::vector<reef::GameObject*> doomed;
        for (int i = 0; i < count; ++i) {
            auto* go = reef::GameObject::Create("o");
            if (i % 2) go->SetParent(parent);
            doomed.push_back(go);
        }
        reef::Loop::Step(1.0 / 30);
        state.ResumeTiming();
        for (auto* go : doomed) reef::GameObject::Destroy(go);
        reef::Loop::Step(1.0 / 30);
        state.PauseTiming();
        reef::World::Get().Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(DestroyManyInOneFrame)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
