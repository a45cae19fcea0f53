// Frames drawn by the render pass against raw SDL calls drawing the same picture with the same
// textures into the same kind of target (an offscreen software renderer), in the same run:
// - FrameVsRaw: 2,000 canvas sprites and 200 texts (the canvas walk, picture and text caches,
//   clipping state) against copies of the same pictures and of the same texts rasterised once
//   with SDL_ttf; the goal is vs_raw <= 1.25.
// - TurnedFishVsRaw: 300 turned 128 x 80 fish sprite renderers under a camera against
//   SDL_RenderCopyExF of the same sprites; the goal is vs_raw <= 1.3.
// Before timing, each compares its two frames: every channel within 8 (the golden images'
// tolerance) or the benchmark fails with the count of differing pixels. Counters: "vs_raw"
// (pass / raw) and "raw_ns" per raw frame.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/versus_raw.h"
#include "engine/assets/sprite.h"
#include "engine/assets/texture.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/draw/render_pass.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"

namespace {

using namespace reef;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kTolerance = 8;  // what the golden images allow per channel

// The raw side: a software renderer on its own RGBA surface, as the pass's offscreen target.
struct RawTarget {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::vector<SDL_Texture*> textures;
    ~RawTarget() {
        for (auto* t : textures) SDL_DestroyTexture(t);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // A picture uploaded as a plain program would: rows top to bottom, blended, smoothed.
    SDL_Texture* Upload(const Texture2D& tex) {
        const int w = tex.width(), h = tex.height();
        std::vector<std::uint8_t> topDown(std::size_t(w) * h * 4);
        FlipRows(tex.pixels().data(), topDown.data(), h, std::size_t(w) * 4);
        SDL_Texture* t =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        SDL_UpdateTexture(t, nullptr, topDown.data(), w * 4);
        return Keep(t);
    }
    SDL_Texture* Keep(SDL_Texture* t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        textures.push_back(t);
        return t;
    }
};

// Empty when the pass's frame and the raw one agree within the tolerance.
std::string CompareFrames(const RawTarget& raw) {
    std::string error;
    auto frame = RenderPass::Capture(&error);
    if (!frame) return error;
    const auto* px = static_cast<const std::uint8_t*>(raw.surface->pixels);
    int differing = 0, largest = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Color32 a = frame->GetPixel(x, kHeight - 1 - y);
            const std::uint8_t* b = px + std::size_t(y) * raw.surface->pitch + std::size_t(x) * 4;
            const int d = std::max({std::abs(a.r - b[0]), std::abs(a.g - b[1]),
                                    std::abs(a.b - b[2]), std::abs(a.a - b[3])});
            largest = std::max(largest, d);
            differing += d > kTolerance;
        }
    if (differing == 0) return {};
    return "the raw side draws another picture: " + std::to_string(differing) + " of " +
           std::to_string(kWidth * kHeight) + " pixels differ by more than " +
           std::to_string(kTolerance) + " (largest difference " + std::to_string(largest) + ")";
}

// Times the pass's frame against `raw` once both frames are the same picture.
template <class Raw>
void TimeAgainstRaw(benchmark::State& st, const char* name, RawTarget& target, Raw&& raw) {
    RenderPass::Draw();
    raw(0);
    if (const std::string why = CompareFrames(target); !why.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, why.c_str());
        st.SkipWithError(why.c_str());
        return;
    }
    bench::VersusRaw(
        st, 1, [](int) { RenderPass::Draw(); }, raw);
    st.counters["quads"] = RenderPass::lastFrameStats().quads;
    st.counters["uploads"] = RenderPass::lastFrameStats().uploads;
}

bool OpenPass(benchmark::State& st) {
    std::string error;
    if (!RenderPass::Open(RenderPass::Target::Offscreen, kWidth, kHeight, &error)) {
        st.SkipWithError(error.c_str());
        return false;
    }
    Debug::SetEcho(Debug::Echo::Errors);
    return true;
}

void ClosePass() {
    World::Get().Clear();
    RenderPass::Close();
}

// --- 2,000 sprites and 200 texts on a canvas ------------------------------------------------

constexpr int kSprites = 2000, kTexts = 200, kTextures = 8;
constexpr int kTextSize = 16;

// Alpha is 128 where x + y is a multiple of 7 and 255 elsewhere, so blending has translucent
// pixels to work on. Red tells the pictures apart: at i = 7 the value 280 wraps to 24, which no
// other picture has.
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

// Depends on the index alone, so both sides get the same layout. The modulo leaves room for the
// quad: i = 40 at 32 x 32 gives x = 1480 % 1248 = 232 and y = 2120 % 688 = 56.
Placed Place(int i, float w, float h) {
    return {float((i * 37) % (kWidth - int(w))), float((i * 53) % (kHeight - int(h))), w, h};
}

std::string TextOf(int i) {
    return "Score " + std::to_string(i * 100);
}

void FrameVsRaw(benchmark::State& st) {
    if (!OpenPass(st)) return;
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
    Color textColor;
    for (int i = 0; i < kTexts; ++i) {
        auto* t = box("T", Place(i * 7 + 3, 160, 24))->AddComponent<Text>();
        t->text = TextOf(i);
        t->fontSize = kTextSize;
        textColor = t->color;
    }
    RenderPass::Draw();  // uploads and lays out once

    // The raw side: the same pictures, and each text rasterised once with SDL_ttf in the same
    // font, word by word on one line (a line of the font's line skip), as the pass lays it out.
    RawTarget target;
    SDL_Renderer* r = target.renderer;
    std::vector<SDL_Texture*> textures;
    for (auto& s : sprites) textures.push_back(target.Upload(*s->texture()));
    const std::string fontPath = RenderFont::Resolve();
    if (TTF_Init() != 0) {
        st.SkipWithError(TTF_GetError());
        return ClosePass();
    }
    TTF_Font* font = fontPath.empty() ? nullptr : TTF_OpenFont(fontPath.c_str(), kTextSize);
    if (!font) {
        st.SkipWithError(("no font for the texts: " + fontPath).c_str());
        TTF_Quit();
        return ClosePass();
    }
    const auto channel = [](float v) { return Uint8(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    const SDL_Color ink{channel(textColor.r), channel(textColor.g), channel(textColor.b),
                        channel(textColor.a)};
    struct RawText {
        SDL_Texture* texture;
        int w, h;
    };
    std::vector<RawText> texts;
    int space = 0;
    TTF_SizeUTF8(font, " ", &space, nullptr);
    for (int i = 0; i < kTexts; ++i) {
        std::vector<std::string> words;
        const std::string line = TextOf(i);
        for (std::size_t at = 0; at <= line.size();) {
            const std::size_t end = std::min(line.find(' ', at), line.size());
            words.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        std::vector<int> widths;
        int width = 0;
        for (const auto& word : words) {
            int w = 0;
            TTF_SizeUTF8(font, word.c_str(), &w, nullptr);
            widths.push_back(w);
            width += w + (widths.size() > 1 ? space : 0);
        }
        SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, width, TTF_FontLineSkip(font), 32,
                                                            SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(block, nullptr, 0);
        for (std::size_t k = 0, x = 0; k < words.size(); x += widths[k] + space, ++k) {
            SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, words[k].c_str(), ink);
            SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_NONE);
            SDL_Rect dst{int(x), 0, glyphs->w, glyphs->h};
            SDL_BlitSurface(glyphs, nullptr, block, &dst);
            SDL_FreeSurface(glyphs);
        }
        texts.push_back({target.Keep(SDL_CreateTextureFromSurface(r, block)), block->w, block->h});
        SDL_FreeSurface(block);
    }
    TTF_CloseFont(font);
    TTF_Quit();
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
            const RawText& t = texts[std::size_t(i)];
            const SDL_FRect dst{p.x, kHeight - p.y - p.h, float(t.w), float(t.h)};
            SDL_RenderCopyF(r, t.texture, nullptr, &dst);
        }
        SDL_RenderFlush(r);
    };
    TimeAgainstRaw(st, "FrameVsRaw", target, raw);
    ClosePass();
}
BENCHMARK(FrameVsRaw)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// --- 300 turned fish under a camera ---------------------------------------------------------

constexpr int kFish = 300, kFishWidth = 128, kFishHeight = 80;

// A fish-like picture: an opaque body with a soft edge in transparent corners.
std::shared_ptr<Texture2D> FishPicture() {
    auto tex = std::make_shared<Texture2D>(kFishWidth, kFishHeight, "fish");
    for (int y = 0; y < kFishHeight; ++y)
        for (int x = 0; x < kFishWidth; ++x) {
            const float dx = (x + 0.5f) / (kFishWidth / 2.f) - 1;
            const float dy = (y + 0.5f) / (kFishHeight / 2.f) - 1;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = std::clamp((1 - d) * 8, 0.f, 1.f);
            tex->SetPixel(x, y,
                          {std::uint8_t(200 - x), std::uint8_t(60 + y * 2), std::uint8_t(x + y),
                           std::uint8_t(std::lround(a * 255))});
        }
    return tex;
}

struct FishPlace {
    int x, y;       // the middle in target pixels (top-left origin)
    float degrees;  // turned counter-clockwise, as the scene turns it
};

FishPlace PlaceFish(int i) {
    return {64 + (i * 97) % (kWidth - 128), 48 + (i * 61) % (kHeight - 96),
            float((i * 37) % 360) + 0.5f};
}

void TurnedFishVsRaw(benchmark::State& st) {
    if (!OpenPass(st)) return;
    auto* camGo = GameObject::Create("Camera");
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographicSize = kHeight / 200.f;  // a sprite pixel to a target pixel
    cam->backgroundColor = {0.1f, 0.3f, 0.5f, 1};
    camGo->transform()->set_position({0, 0, -10});
    auto sprite = Sprite::FromTexture(FishPicture());
    for (int i = 0; i < kFish; ++i) {
        const FishPlace p = PlaceFish(i);
        auto* go = GameObject::Create("Fish");
        go->transform()->set_position({(p.x - kWidth / 2.f) / 100, (kHeight / 2.f - p.y) / 100, 0});
        go->transform()->set_rotation(Quaternion::Euler(0, 0, p.degrees));
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->sprite = sprite;
        sr->flipX = i % 3 == 0;
        sr->color = {1, i % 4 ? 1.f : 0.7f, 1, i % 5 ? 1.f : 0.6f};
    }
    RenderPass::Draw();  // uploads once

    RawTarget target;
    SDL_Renderer* r = target.renderer;
    SDL_Texture* fish = target.Upload(*sprite->texture());
    // Turned copies on the software renderer sample at pixel centres (see AddQuad).
    SDL_SetTextureScaleMode(fish, SDL_ScaleModeNearest);
    const SDL_Color bg{26, 77, 128, 255};
    auto raw = [&](int) {
        SDL_SetRenderDrawColor(r, bg.r, bg.g, bg.b, bg.a);
        SDL_RenderClear(r);
        for (int i = 0; i < kFish; ++i) {
            const FishPlace p = PlaceFish(i);
            SDL_SetTextureColorMod(fish, 255, i % 4 ? 255 : 179, 255);
            SDL_SetTextureAlphaMod(fish, i % 5 ? 255 : 153);
            const SDL_FRect dst{float(p.x - kFishWidth / 2), float(p.y - kFishHeight / 2),
                                float(kFishWidth), float(kFishHeight)};
            SDL_RenderCopyExF(r, fish, nullptr, &dst, -p.degrees, nullptr,
                              i % 3 == 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        }
        SDL_RenderFlush(r);
    };
    TimeAgainstRaw(st, "TurnedFishVsRaw", target, raw);
    ClosePass();
}
BENCHMARK(TurnedFishVsRaw)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
