// Per-frame overhead of the engine: one frame over many components that do nothing.
#include <benchmark/benchmark.h>

#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace {

// Overrides no per-frame method, so its frame shows what merely having components costs; the
// difference to Busy is the price of calling Update.
struct Idle : reef::Component {
    std::string TypeName() const override { return "Idle"; }
};

struct Busy : reef::Component {
    int n = 0;
    std::string TypeName() const override { return "Busy"; }
    // Keeps the compiler from dropping the increment.
    void Update() override { benchmark::DoNotOptimize(++n); }
};

template <class C>
void EmptyFrame(benchmark::State& state) {
    reef::Time::Reset(std::make_shared<reef::ManualClock>());
    const int count = int(state.range(0));
    // An argument of 10000 makes 1000 objects; it should be a multiple of ten, or the division
    // loses the rest.
    for (int i = 0; i < count / 10; ++i) {
        auto* go = reef::GameObject::Create("obj");
        for (int j = 0; j < 9; ++j) go->AddComponent<C>();  // plus its Transform: 10 each
    }
    reef::Loop::Step(1.0 / 30);  // Start them
    for (auto _ : state) reef::Loop::Step(1.0 / 30);
    state.counters["components"] = double(reef::World::Get().componentCount());
    // The rate is components times iterations per second, and inverting it gives time per
    // component: a frame of 50 microseconds over 10000 components shows as 5 ns.
    state.counters["ns/component"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    reef::World::Get().Clear();
}

BENCHMARK(EmptyFrame<Idle>)->Name("EmptyFrame/idle")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(EmptyFrame<Busy>)->Name("EmptyFrame/update")->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
