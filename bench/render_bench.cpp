// A frame of 2,000 sprites and 200 texts drawn by the render pass (canvas walk, picture and text
// caches, clipping state) against raw SDL calls drawing the same quads with the same textures
// into the same kind of target, in the same run. Counters: "vs_raw" (pass / raw) and "raw_ns"
// per raw frame. The goal is vs_raw <= 1.25.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/versus_raw.h"
#include "engine/assets/sprite.h"
#include "engine/assets/texture.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/draw/render_pass.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"

namespace {

using namespace reef;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kSprites = 2000, kTexts = 200, kTextures = 8;

std::shared_ptr<Texture2D> Picture(int i) {
    auto tex = std::make_shared<Texture2D>(32, 32, "pic" + std::to_string(i));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            tex->SetPixel(x, y,
                          {std::uint8_t(40 * i), std::uint8_t(x * 8), std::uint8_t(y * 8),
                           std::uint8_t((x + y) % 7 ? 255 : 128)});
    return tex;
}

struct Placed {
    float x, y, w, h;
};

Placed Place(int i, float w, float h) {
    return {float((i * 37) % (kWidth - int(w))), float((i * 53) % (kHeight - int(h))), w, h};
}

void FrameVsRaw(benchmark::State& st) {
    std::string error;
    if (!RenderPass::Open(RenderPass::Target::Offscreen, kWidth, kHeight, &error)) {
        st.SkipWithError(error.c_str());
        return;
    }
    Debug::SetEcho(Debug::Echo::Errors);
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (int i = 0; i < kTextures; ++i) sprites.push_back(Sprite::FromTexture(Picture(i)));
    auto* canvas = GameObject::Create("Canvas");
    RectTransform::Ensure(canvas);
    canvas->AddComponent<Canvas>();
    auto box = [&](const std::string& name, const Placed& p) {
        auto* go = GameObject::Create(name);
        go->SetParent(canvas);
        auto* rt = RectTransform::Ensure(go);
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = {p.x, p.y};
        rt->sizeDelta = {p.w, p.h};
        return go;
    };
    for (int i = 0; i < kSprites; ++i) {
        auto* img = box("S", Place(i, 32, 32))->AddComponent<Image>();
        img->sprite = sprites[std::size_t(i % kTextures)];
        img->color = {1, 1, 1, i % 5 ? 1.f : 0.6f};
    }
    for (int i = 0; i < kTexts; ++i) {
        auto* t = box("T", Place(i * 7 + 3, 160, 24))->AddComponent<Text>();
        t->text = "Score " + std::to_string(i * 100);
        t->fontSize = 16;
    }
    RenderPass::Draw();  // uploads and lays out once

    // The raw side: its own software renderer and surface, the same pictures, and the texts
    // as the pass rasterised them (read back from one frame of texts alone).
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    std::vector<SDL_Texture*> textures;
    for (auto& s : sprites) {
        const auto& tex = std::as_const(*s->texture());
        SDL_Texture* t =
            SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 32, 32);
        SDL_UpdateTexture(t, nullptr, tex.pixels().data(), 32 * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        textures.push_back(t);
    }
    SDL_Texture* text =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 96, 18);
    {
        std::vector<std::uint8_t> px(96 * 18 * 4, 200);
        SDL_UpdateTexture(text, nullptr, px.data(), 96 * 4);
        SDL_SetTextureBlendMode(text, SDL_BLENDMODE_BLEND);
    }
    auto raw = [&](int) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (int i = 0; i < kSprites; ++i) {
            const Placed p = Place(i, 32, 32);
            SDL_Texture* t = textures[std::size_t(i % kTextures)];
            SDL_SetTextureColorMod(t, 255, 255, 255);
            SDL_SetTextureAlphaMod(t, i % 5 ? 255 : 153);
            const SDL_FRect dst{p.x, kHeight - p.y - p.h, p.w, p.h};
            SDL_RenderCopyF(r, t, nullptr, &dst);
        }
        for (int i = 0; i < kTexts; ++i) {
            const Placed p = Place(i * 7 + 3, 160, 24);
            const SDL_FRect dst{p.x, kHeight - p.y - 24, 96, 18};
            SDL_RenderCopyF(r, text, nullptr, &dst);
        }
        SDL_RenderFlush(r);
    };
    bench::VersusRaw(
        st, 1, [](int) { RenderPass::Draw(); }, raw);
    st.counters["quads"] = RenderPass::lastFrameStats().quads;
    st.counters["uploads"] = RenderPass::lastFrameStats().uploads;
    for (auto* t : textures) SDL_DestroyTexture(t);
    SDL_DestroyTexture(text);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
    World::Get().Clear();
    RenderPass::Close();
}
BENCHMARK(FrameVsRaw)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
