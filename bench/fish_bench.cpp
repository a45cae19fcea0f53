// Fish animators: one frame of 300 fish, for the state-machine animator (sprite fish) and the
// baked-map animator (mesh fish). "Idle" frames only advance the fish; "Busy" frames also have
// every fish play a clip and change its colour (far more than a game does in one frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "fish/fish_animator.h"
#include "fish/fish_controller.h"
#include "fish/gpu_map_animator.h"

namespace reef {
namespace {

constexpr int kFish = 300;
constexpr double kFrame = 1.0 / 60;

// The names and the lengths 1.2, 0.4 and 1 agree with the states in SpriteController and the maps
// in MakeFish, so both animators play the same clips.
std::vector<PropertyData> Clips(const std::shared_ptr<Material>& mat) {
    return {{"Idle", true, true, 1, 1.2f, mat},
            {"Hit", true, false, 1.5f, 0.4f, mat},
            {"Die", false, false, 1, 1, mat}};
}

// Idle loops with an event halfway, at 0.6 of 1.2 seconds. Hit has its event at its very end and
// goes on to Idle, and Die names no next state.
std::shared_ptr<AnimatorController> SpriteController() {
    std::string error;
    return AnimatorController::FromJson("fish", nlohmann::json::parse(R"({"states": [
        {"name": "Idle", "length": 1.2, "loop": true,
         "events": [{"time": 0.6, "functionName": "Half"}]},
        {"name": "Hit", "length": 0.4, "next": "Idle",
         "events": [{"time": 0.4, "functionName": "OnAnimationEnd", "stringParameter": "Hit"}]},
        {"name": "Die", "length": 1}]})"),
                                        &error);
}

std::shared_ptr<AnimationMapData> Map(std::string name, float len, bool loop, float uv) {
    // The name is copied here and moved from on the next line, so these two must stay in this
    // order.
    auto d = std::make_shared<AnimationMapData>(name);
    d->animName = std::move(name);
    d->animLen = len;
    d->startUv = uv;
    // Each map takes a quarter of the range: with starts of 0, 0.25 and 0.5 the three lie side by
    // side without overlap.
    d->lenUv = 0.25f;
    d->wrapMode = loop ? WrapMode::Loop : WrapMode::Once;
    return d;
}

std::vector<FishController*> MakeFish(bool gpu) {
    // Objects left in the world would be stepped and timed too, so each run starts with an empty
    // world and a fresh clock.
    World::Get().Clear();
    Time::Reset(std::make_shared<ManualClock>());
    auto mat = std::make_shared<Material>("Fish/Standard", "Fish");
    auto ctl = SpriteController();
    auto transitions = std::make_shared<GpuMapAnimatorController>();
    // The counterpart of "next" in the sprite controller: Hit is followed by Idle.
    transitions->transitions = {{"Hit", "Idle"}};
    std::vector<std::shared_ptr<AnimationMapData>> maps = {
        Map("Idle", 1.2f, true, 0), Map("Hit", 0.4f, false, 0.25f), Map("Die", 1, false, 0.5f)};
    std::vector<FishController*> out;
    for (int i = 0; i < kFish; ++i) {
        auto* go = GameObject::Create("fish" + std::to_string(i));
        // Kept inactive until its components are added and their fields set, so that the fish
        // starts up complete.
        go->SetActive(false);
        go->AddComponent<FishPropertyData>()->properties = Clips(mat);
        if (gpu) {
            go->AddComponent<MeshRenderer>()->sharedMaterials = {mat};
            auto* a = go->AddComponent<GpuMapAnimator>();
            a->animations = maps;
            a->currentAnimation = maps[0];
            a->animController = transitions;
            a->playAutomatically = true;
        } else {
            go->AddComponent<SpriteRenderer>()->sharedMaterials = {mat};
            go->AddComponent<Animator>()->runtimeAnimatorController = ctl;
            go->AddComponent<FishAnimator>();
        }
        out.push_back(go->AddComponent<FishController>());
        go->SetActive(true);
    }
    // One untimed frame, so the first step after activation is not part of the measurement.
    Loop::Step(kFrame);
    return out;
}

void Frames(benchmark::State& state, bool gpu, bool busy) {
    auto fish = MakeFish(gpu);
    int frame = 0;
    for (auto _ : state) {
        if (busy) {
            for (std::size_t i = 0; i < fish.size(); ++i) {
                // Neighbours get different clips and each fish switches every frame: fish 0 plays
                // Idle in frame 0 and Hit in frame 1, fish 1 the reverse. No call asks for the
                // clip requested the frame before.
                fish[i]->Play((frame + int(i)) % 2 ? "Hit" : "Idle");
                // 0.2 seconds are 12 frames, so a new fade is requested long before the last could
                // end.
                fish[i]->controller->FadeToColor({1, 0, 0, 1}, {1, 1, 1, 1}, 0.2f);
            }
        }
        Loop::Step(kFrame);
        ++frame;
    }
    state.counters["fish"] = kFish;
    // Invalidates the pointers in fish, so it has to come after the last frame.
    World::Get().Clear();
}

// The two flags are gpu and then busy.
void BM_FishAnimatorIdleFrame(benchmark::State& s) {
    Frames(s, false, false);
}
void BM_FishAnimatorBusyFrame(benchmark::State& s) {
    Frames(s, false, true);
}
void BM_GpuMapAnimatorIdleFrame(benchmark::State& s) {
    Frames(s, true, false);
}
void BM_GpuMapAnimatorBusyFrame(benchmark::State& s) {
    Frames(s, true, true);
}
// Times are for a whole frame; divide by 300 for the cost per fish.
BENCHMARK(BM_FishAnimatorIdleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FishAnimatorBusyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GpuMapAnimatorIdleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GpuMapAnimatorBusyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace reef
