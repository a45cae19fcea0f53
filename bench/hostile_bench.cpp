// Costs that hostile scenes used to make superlinear: mass destruction, deep hierarchies,
// pictures far larger than the screen, many distinct texts.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/assets/texture.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/draw/render_pass.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_rect_transform.h"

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

namespace {

using namespace reef;

// Resident memory now, in MiB.
double RssMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

bool OpenTarget(benchmark::State& state, int w, int h) {
    std::string error;
    if (RenderPass::Open(RenderPass::Target::Offscreen, w, h, &error)) return true;
    state.SkipWithError(error.c_str());
    return false;
}

GameObject* Box(GameObject* parent, float x, float y, float w, float h) {
    auto* go = GameObject::Create("box");
    if (parent) go->SetParent(parent);
    auto* rt = RectTransform::Ensure(go);
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = {x, y};
    rt->sizeDelta = {w, h};
    return go;
}

// One frame of a chain of 2,000 canvases, each nested in the one before, each with an image.
void NestedCanvasesFrame(benchmark::State& state) {
    Debug::SetEcho(Debug::Echo::Errors);
    if (!OpenTarget(state, 640, 360)) return;
    GameObject* parent = nullptr;
    for (int i = 0; i < int(state.range(0)); ++i) {
        parent = Box(parent, 0.1f, 0.1f, 4, 4);  // small: the walk, not the pixels, is measured
        parent->AddComponent<Canvas>();
        parent->AddComponent<Image>()->color = {0.1f, 0.2f, 0.3f, 1};
    }
    Loop::Step(1.0 / 30);
    for (auto _ : state) Loop::Step(1.0 / 30);
    World::Get().Clear();
    RenderPass::Close();
}
BENCHMARK(NestedCanvasesFrame)->Arg(2000)->Unit(benchmark::kMillisecond);

// One frame of a chain of nested layout groups (each places the next). With range(1), every
// group also fits its size to its child and the innermost object changes size each frame, so
// every size in the chain changes.
void NestedLayoutsFrame(benchmark::State& state) {
    Debug::SetEcho(Debug::Echo::Errors);
    auto* root = Box(nullptr, 0, 0, 640, 360);
    root->AddComponent<Canvas>();
    const bool resized = state.range(1) != 0;
    GameObject* parent = root;
    for (int i = 0; i < int(state.range(0)); ++i) {
        parent = Box(parent, 0, 0, 4, 4);
        parent->AddComponent<VerticalLayoutGroup>();
        if (resized)
            parent->AddComponent<ContentSizeFitter>()->verticalFit =
                ContentSizeFitter::FitMode::PreferredSize;
    }
    auto* leaf = Box(parent, 0, 0, 4, 4)->GetComponent<RectTransform>();
    Loop::Step(1.0 / 30);
    float h = 4;
    for (auto _ : state) {
        if (resized) leaf->sizeDelta = {4, h = h == 4 ? 5 : 4};
        Loop::Step(1.0 / 30);
    }
    World::Get().Clear();
}
BENCHMARK(NestedLayoutsFrame)
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({5000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond);

// World placements of a chain of objects, each the child of the one before: the root moves,
// then every object's world position is read (deepest first), as a frame of sprites would.
void DeepChainWorldTransforms(benchmark::State& state) {
    std::vector<Transform*> chain;
    for (int i = 0; i < int(state.range(0)); ++i) {
        auto* t = GameObject::Create("link")->transform();
        if (!chain.empty()) t->SetParent(chain.back());
        t->localPosition = {0.01f, 0, 0};
        t->localRotation = Quaternion::Euler(0, 0, 0.1f);
        chain.push_back(t);
    }
    // With range(1), each object is turned just before its position is read (a write between
    // any two reads: every read then compares the local values up to the root).
    const bool interleaved = state.range(1) != 0;
    float x = 0, sum = 0;
    for (auto _ : state) {
        chain.front()->localPosition = {x += 0.001f, 0, 0};
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (interleaved) (*it)->localRotation = Quaternion::Euler(0, 0, x);
            sum += (*it)->position().x;
        }
    }
    benchmark::DoNotOptimize(sum);
    World::Get().Clear();
}
BENCHMARK(DeepChainWorldTransforms)
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Unit(benchmark::kMillisecond);

// An image of the full screen, and one zoomed to `range(0)` times the screen per side (drawn
// headless): the zoomed one should cost at most twice the full-screen one. Counter "rss_mib".
void ZoomedPictureFrame(benchmark::State& state) {
    Debug::SetEcho(Debug::Echo::Errors);
    constexpr int kW = 1280, kH = 720;
    if (!OpenTarget(state, kW, kH)) return;
    auto tex = std::make_shared<Texture2D>(64, 64, "fish");
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            tex->SetPixel(x, y, {std::uint8_t(x * 4), std::uint8_t(y * 4), 128, 255});
    auto* canvas = Box(nullptr, 0, 0, kW, kH);
    canvas->AddComponent<Canvas>();
    const float zoom = float(state.range(0));
    auto* image = Box(canvas, kW / 2.f * (1 - zoom), kH / 2.f * (1 - zoom), kW * zoom, kH * zoom)
                      ->AddComponent<Image>();
    image->sprite = Sprite::FromTexture(tex);
    Loop::Step(1.0 / 30);
    for (auto _ : state) Loop::Step(1.0 / 30);
    state.counters["rss_mib"] = RssMiB();
    World::Get().Clear();
    RenderPass::Close();
}
BENCHMARK(ZoomedPictureFrame)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

// 20,000 texts of distinct strings and sizes (1 to 500 pixels), 200 a frame: the peak growth of
// resident memory and the text cache's largest size (within RenderFont::kTextCacheBytes).
void ManyDistinctTexts(benchmark::State& state) {
    Debug::SetEcho(Debug::Echo::Errors);
    if (!OpenTarget(state, 1280, 720)) return;
    auto* canvas = Box(nullptr, 0, 0, 1280, 720);
    canvas->AddComponent<Canvas>();
    std::vector<Text*> texts;
    for (int i = 0; i < 200; ++i)
        texts.push_back(Box(canvas, 0, 0, 1280, 720)->AddComponent<Text>());
    for (auto _ : state) {
        const double before = RssMiB();
        double peak = before;
        long long cachePeak = 0;
        for (int frame = 0; frame < 100; ++frame) {
            for (int i = 0; i < 200; ++i) {
                const int n = frame * 200 + i;
                texts[std::size_t(i)]->text = "Text " + std::to_string(n);
                texts[std::size_t(i)]->fontSize = 1 + n % 500;
            }
            Loop::Step(1.0 / 30);
            peak = std::max(peak, RssMiB());
            cachePeak = std::max(cachePeak, RenderPass::lastFrameStats().textCacheBytes);
        }
        state.counters["rss_growth_mib"] = peak - before;
        state.counters["cache_peak_mib"] = double(cachePeak) / (1 << 20);
        state.counters["cache_budget_mib"] = double(RenderFont::kTextCacheBytes) / (1 << 20);
    }
    World::Get().Clear();
    RenderPass::Close();
}
BENCHMARK(ManyDistinctTexts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
