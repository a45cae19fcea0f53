// The pass itself: a frame in its order, the quad batch and the caches of uploaded pictures.
#include "engine/draw/render_pass.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "engine/core/debug.h"
#include "engine/draw/draw_context.h"
#include "engine/render/image_source.h"

namespace reef {

namespace draw {

State* g_state = nullptr;

namespace {

// Taken while the program's statics are set up: the reference for the first frame's time.
const auto kProgramStart = std::chrono::steady_clock::now();

constexpr int kSweepEvery = 120;      // frames between cache sweeps
constexpr int kTextKeepFrames = 120;  // a text texture unused this long is dropped

void ReportOnce(State& s, const std::string& key, const std::string& message) {
    if (s.reported.insert(key).second) Debug::LogError(message);
}

// Point textures are drawn with nearest-pixel sampling, others smoothed.
SDL_Texture* WithFilter(CachedTexture& entry, const Texture2D& tex) {
    if (entry.filter != tex.filterMode) {
        SDL_SetTextureScaleMode(entry.texture, tex.filterMode == FilterMode::Point
                                                   ? SDL_ScaleModeNearest
                                                   : SDL_ScaleModeLinear);
        entry.filter = tex.filterMode;
    }
    return entry.texture;
}

bool AxisAligned(const Quad& q) {
    return q.p[0].x == q.p[1].x && q.p[2].x == q.p[3].x && q.p[1].y == q.p[2].y &&
           q.p[0].y == q.p[3].y && q.p[0].x < q.p[3].x && q.p[1].y < q.p[0].y &&
           q.uv[0].x == q.uv[1].x && q.uv[2].x == q.uv[3].x && q.uv[1].y == q.uv[2].y &&
           q.uv[0].y == q.uv[3].y;
}

void Fill(State& s, const SDL_FRect& dst, SDL_Color color) {
    SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(s.renderer, color.r, color.g, color.b, color.a);
    SDL_RenderFillRectF(s.renderer, &dst);
}

void Copy(State& s, SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, int flip) {
    if (flip == SDL_FLIP_NONE)  // the plain copy: the software renderer's flipped one is slower
        SDL_RenderCopyF(s.renderer, tex, &src, &dst);
    else
        SDL_RenderCopyExF(s.renderer, tex, &src, &dst, 0, nullptr, SDL_RendererFlip(flip));
}

// Whether an upright quad reaches far beyond the target (drawn clipped, not copied whole).
// Quads up to this size are copied as they are, so ordinary pictures keep their exact pixels.
constexpr float kOversize = 2;
bool Oversized(const State& s, const Quad& q) {
    return q.p[3].x - q.p[1].x > kOversize * float(s.width) ||
           q.p[0].y - q.p[1].y > kOversize * float(s.height);
}

// A piece of one axis of an oversized quad: texels [t, t + count) of the texture drawn over
// [lo, hi) of the target.
struct Piece {
    int t, count;
    float lo, hi;
};

// One axis of an oversized quad spanning [lo, hi) with texture coordinates cLo..cHi (fractions
// of `texels`), cut to [v0, v1): whole texels only (copies take whole-texel sources), so the
// kept part is at most the visible span plus a texel on each side. Where a texel is itself
// larger than the visible span, each texel is a piece cut to it (a one-texel source is one
// colour). Empty when nothing shows.
std::vector<Piece> CutAxis(float lo, float hi, float cLo, float cHi, float v0, float v1,
                           int texels) {
    const float n = float(texels);
    const float a = std::min(cLo, cHi) * n, b = std::max(cLo, cHi) * n;
    if (!(b > a) || !(hi > lo)) return {};
    const bool flipped = cLo > cHi;
    const float perTexel = (hi - lo) / (b - a);
    // Texel coordinate (rising) at a target position, and back.
    auto texel = [&](float p) {
        return flipped ? b - (p - lo) / perTexel : a + (p - lo) / perTexel;
    };
    auto at = [&](float t) { return flipped ? lo + (b - t) * perTexel : lo + (t - a) * perTexel; };
    int t0 = int(std::floor(std::min(texel(v0), texel(v1))));
    int t1 = int(std::ceil(std::max(texel(v0), texel(v1))));
    t0 = std::max(t0, int(std::floor(a)));
    t1 = std::min(t1, int(std::ceil(b)));
    if (t1 <= t0) return {};
    auto span = [&](int from, int to) {
        const float p = at(float(from)), q = at(float(to));
        return std::pair{std::min(p, q), std::max(p, q)};
    };
    std::vector<Piece> out;
    if (perTexel <= v1 - v0) {
        auto [p, q] = span(t0, t1);
        out.push_back({t0, t1 - t0, p, q});
        return out;
    }
    for (int t = t0; t < t1; ++t) {
        auto [p, q] = span(t, t + 1);
        p = std::max(p, v0), q = std::min(q, v1);
        if (q > p) out.push_back({t, 1, p, q});
    }
    return out;
}

// Draws an upright quad far larger than the target as copies of only the part that shows.
void CopyOversized(State& s, SDL_Texture* tex, const Clip& clip, const Quad& q, SDL_Color color) {
    float x0 = 0, y0 = 0, x1 = float(s.width), y1 = float(s.height);
    if (clip.on) {
        x0 = std::max(x0, float(clip.rect.x));
        y0 = std::max(y0, float(clip.rect.y));
        x1 = std::min(x1, float(clip.rect.x + clip.rect.w));
        y1 = std::min(y1, float(clip.rect.y + clip.rect.h));
    }
    const float left = q.p[1].x, top = q.p[1].y, right = q.p[3].x, bottom = q.p[3].y;
    x0 = std::max(x0, left), y0 = std::max(y0, top);
    x1 = std::min(x1, right), y1 = std::min(y1, bottom);
    if (x0 >= x1 || y0 >= y1) return;
    Flush(s);
    ApplyClip(s, clip);
    ++s.stats.clippedQuads;
    if (!tex) {
        ++s.stats.drawCalls;
        Fill(s, {x0, y0, x1 - x0, y1 - y0}, color);
        return;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    const float uL = q.uv[1].x, uR = q.uv[2].x, vT = q.uv[1].y, vB = q.uv[0].y;
    int flip = SDL_FLIP_NONE;
    if (uL > uR) flip |= SDL_FLIP_HORIZONTAL;
    if (vT > vB) flip |= SDL_FLIP_VERTICAL;
    SDL_SetTextureColorMod(tex, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(tex, color.a);
    for (const Piece& h : CutAxis(left, right, uL, uR, x0, x1, tw))
        for (const Piece& v : CutAxis(top, bottom, vT, vB, y0, y1, th)) {
            const SDL_Rect src{h.t, v.t, h.count, v.count};
            const SDL_FRect dst{h.lo, v.lo, h.hi - h.lo, v.hi - v.lo};
            ++s.stats.drawCalls;
            Copy(s, tex, src, dst, flip);
        }
}

// A textured quad as one copy of its source rectangle: upright when `angle` is 0 (exact texel
// mapping on every renderer; SDL batches copies itself), else turned by `angle` degrees
// (clockwise on the target) about the middle of `dst`. The texture coordinates of corners 1
// (top left), 2 (top right) and 0 (bottom left) give the source rectangle and its flips.
void CopyTexture(State& s, SDL_Texture* tex, const Clip& clip, const Quad& q, const SDL_FRect& dst,
                 double angle, SDL_Color color) {
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    float u0 = q.uv[1].x, u1 = q.uv[2].x, v0 = q.uv[1].y, v1 = q.uv[0].y;
    int flip = SDL_FLIP_NONE;
    if (u0 > u1) std::swap(u0, u1), flip |= SDL_FLIP_HORIZONTAL;
    if (v0 > v1) std::swap(v0, v1), flip |= SDL_FLIP_VERTICAL;
    const int x0 = int(std::lround(u0 * float(tw))), x1 = int(std::lround(u1 * float(tw)));
    const int y0 = int(std::lround(v0 * float(th))), y1 = int(std::lround(v1 * float(th)));
    const SDL_Rect src{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    Flush(s);
    ApplyClip(s, clip);
    ++s.stats.drawCalls;
    SDL_SetTextureColorMod(tex, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(tex, color.a);
    if (flip == SDL_FLIP_NONE && angle == 0)  // the software renderer's turned copy is slower
        SDL_RenderCopyF(s.renderer, tex, &src, &dst);
    else if (!s.software || angle == 0)
        SDL_RenderCopyExF(s.renderer, tex, &src, &dst, angle, nullptr, SDL_RendererFlip(flip));
    else {
        // The software renderer's smoothed turn drops the outer half texel all round; sampled
        // at pixel centres it covers what the turned rectangle covers (as its geometry did).
        SDL_ScaleMode mode = SDL_ScaleModeNearest;
        SDL_GetTextureScaleMode(tex, &mode);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
        SDL_RenderCopyExF(s.renderer, tex, &src, &dst, angle, nullptr, SDL_RendererFlip(flip));
        SDL_RenderFlush(s.renderer);  // a batching renderer reads the mode when it draws
        SDL_SetTextureScaleMode(tex, mode);
    }
}

// An upright quad: a copy, or a filled rectangle without a texture.
void CopyQuad(State& s, SDL_Texture* tex, const Clip& clip, const Quad& q, SDL_Color color) {
    const SDL_FRect dst{q.p[1].x, q.p[1].y, q.p[3].x - q.p[1].x, q.p[3].y - q.p[1].y};
    if (tex) return CopyTexture(s, tex, clip, q, dst, 0, color);
    Flush(s);
    ApplyClip(s, clip);
    ++s.stats.drawCalls;
    SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(s.renderer, color.r, color.g, color.b, color.a);
    SDL_RenderFillRectF(s.renderer, &dst);
}

SDL_Texture* Placeholder(State& s) {
    if (!s.placeholder) {
        auto tex = ImageSource::Placeholder()->texture();
        s.placeholder = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGBA32,
                                          SDL_TEXTUREACCESS_STATIC, tex->width(), tex->height());
        if (s.placeholder) {
            const std::size_t row = std::size_t(tex->width()) * 4;
            const auto& px = std::as_const(*tex).pixels();
            std::vector<std::uint8_t> topDown(px.size());
            FlipRows(px.data(), topDown.data(), tex->height(), row);
            SDL_UpdateTexture(s.placeholder, nullptr, topDown.data(), int(row));
            SDL_SetTextureScaleMode(s.placeholder, SDL_ScaleModeNearest);
        }
    }
    return s.placeholder;
}

void Sweep(State& s) {
    for (auto it = s.textures.begin(); it != s.textures.end();) {
        if (it->second.owner.expired()) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = s.textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = s.texts.begin(); it != s.texts.end();) {
        if (s.frames - it->second.lastUsed > kTextKeepFrames) {
            s.textBytes -= it->second.bytes();
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = s.texts.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

void TrimTexts(State& s, const CachedText* keep) {
    // Down to three quarters of the budget, so that a full cache is not scanned at every text.
    // Rasters drawn earlier in this frame may go too: the renderer has taken what it drew.
    const long long goal = RenderFont::kTextCacheBytes / 4 * 3;
    std::vector<std::pair<long long, const std::string*>> old;
    for (auto& [key, e] : s.texts)
        if (&e != keep) old.emplace_back(e.lastUsed, &key);
    std::sort(old.begin(), old.end());
    for (auto& [used, key] : old) {
        if (s.textBytes <= goal) break;
        auto it = s.texts.find(*key);
        s.textBytes -= it->second.bytes();
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        s.texts.erase(it);
    }
}

bool AsTurnedRectangle(const Quad& q, int targetWidth, int targetHeight, TurnedCopy* out) {
    if (!(q.uv[0].x == q.uv[1].x && q.uv[2].x == q.uv[3].x && q.uv[1].y == q.uv[2].y &&
          q.uv[0].y == q.uv[3].y))
        return false;  // not an upright source rectangle
    Quad n = q;
    const auto cross = [](SDL_FPoint a, SDL_FPoint b) { return a.x * b.y - a.y * b.x; };
    const auto minus = [](SDL_FPoint a, SDL_FPoint b) { return SDL_FPoint{a.x - b.x, a.y - b.y}; };
    // Mirrored (the bottom edge turns the other way from the left edge): the same rectangle
    // seen from its other side, its corners swapped left for right, so the copy flips.
    if (cross(minus(n.p[2], n.p[1]), minus(n.p[0], n.p[1])) < 0) {
        std::swap(n.p[0], n.p[3]);
        std::swap(n.p[1], n.p[2]);
        std::swap(n.uv[0], n.uv[3]);
        std::swap(n.uv[1], n.uv[2]);
    }
    const SDL_FPoint top = minus(n.p[2], n.p[1]), left = minus(n.p[0], n.p[1]);
    const float w = std::hypot(top.x, top.y), h = std::hypot(left.x, left.y);
    // Below a pixel the copy's whole-pixel size would change what is drawn; a copy larger
    // than the target would need scratch surfaces of its whole size on the software renderer.
    if (!(w >= 1 && h >= 1) || double(w) * h > double(targetWidth) * targetHeight) return false;
    const SDL_FPoint c{(n.p[0].x + n.p[1].x + n.p[2].x + n.p[3].x) / 4,
                       (n.p[0].y + n.p[1].y + n.p[2].y + n.p[3].y) / 4};
    const SDL_FPoint across{top.x / w, top.y / w}, down{-across.y, across.x};
    // A rectangle: every corner within a twentieth of a pixel of the turned rectangle's.
    const float sx[4] = {-1, -1, 1, 1}, sy[4] = {1, -1, -1, 1};
    for (int i = 0; i < 4; ++i) {
        const float x = c.x + sx[i] * w / 2 * across.x + sy[i] * h / 2 * down.x;
        const float y = c.y + sx[i] * w / 2 * across.y + sy[i] * h / 2 * down.y;
        if (std::hypot(x - n.p[i].x, y - n.p[i].y) > 0.05f) return false;
    }
    // Whole pixels, as the software renderer takes them, about the same middle.
    const float dw = std::round(w), dh = std::round(h);
    out->dst = {std::round(c.x - dw / 2), std::round(c.y - dh / 2), dw, dh};
    // Float corners give the turn to about 1e-4 degrees: rounded to a thousandth, a turn set in
    // degrees samples the texels an exact turn would.
    out->angle =
        std::round(std::atan2(double(across.y), double(across.x)) * 180 / std::numbers::pi * 1000) /
        1000;
    out->quad = n;
    return true;
}

void ApplyClip(State& s, const Clip& clip) {
    if (s.appliedClip == clip) return;
    s.appliedClip = clip;
    SDL_RenderSetClipRect(s.renderer, clip.on ? &clip.rect : nullptr);
}

void Flush(State& s) {
    if (s.indices.empty()) return;
    ApplyClip(s, s.batchClip);
    SDL_RenderGeometry(s.renderer, s.batchTexture, s.vertices.data(), int(s.vertices.size()),
                       s.indices.data(), int(s.indices.size()));
    ++s.stats.drawCalls;
    s.vertices.clear();
    s.indices.clear();
}

void AddQuad(State& s, SDL_Texture* tex, const Clip& clip, const Quad& q, SDL_Color color) {
    if (color.a == 0 || clip.empty()) return;
    ++s.stats.quads;
    if (AxisAligned(q)) {
        if (!Oversized(s, q)) {
            CopyQuad(s, tex, clip, q, color);
            return;
        }
        // Far larger than the target (a zoomed camera, a huge Image): the scaled copy would
        // cost the whole destination, so only the part on the target is drawn.
        CopyOversized(s, tex, clip, q, color);
        return;
    }
    if (TurnedCopy turned; tex && AsTurnedRectangle(q, s.width, s.height, &turned)) {
        CopyTexture(s, tex, clip, turned.quad, turned.dst, turned.angle, color);
        return;
    }
    if (tex != s.batchTexture || !(clip == s.batchClip)) {
        Flush(s);
        s.batchTexture = tex;
        s.batchClip = clip;
    }
    const int base = int(s.vertices.size());
    for (int i = 0; i < 4; ++i) s.vertices.push_back({q.p[i], color, q.uv[i]});
    for (int i : {0, 1, 2, 0, 2, 3}) s.indices.push_back(base + i);
}

// The uploaded texture of a picture; the placeholder for one that cannot be drawn.
SDL_Texture* Upload(State& s, const std::shared_ptr<Texture2D>& tex) {
    const Texture2D* key = tex.get();
    auto& entry = s.textures[key];
    if (entry.owner.lock() != tex) {  // new, or an old entry for a freed texture at this address
        if (entry.texture) SDL_DestroyTexture(entry.texture);
        entry = CachedTexture{};
        entry.owner = tex;
        entry.version = tex->version() + 1;  // force the upload
    }
    if (entry.refused && entry.version == tex->version()) return Placeholder(s);
    if (entry.texture && entry.version == tex->version()) return WithFilter(entry, *tex);

    entry.version = tex->version();
    entry.refused = false;
    const int w = tex->width(), h = tex->height();
    const std::string name = tex->name().empty() ? "(unnamed)" : tex->name();
    if (w <= 0 || h <= 0 || w > s.maxTexture || h > s.maxTexture) {
        if (entry.texture) SDL_DestroyTexture(entry.texture);
        entry.texture = nullptr;
        entry.refused = true;
        ReportOnce(s, "texture:" + name + ":" + std::to_string(w) + "x" + std::to_string(h),
                   "Render: the texture \"" + name + "\" of " + std::to_string(w) + "x" +
                       std::to_string(h) + " pixels cannot be drawn (" +
                       (w <= 0 || h <= 0 ? std::string("it is empty")
                                         : "the renderer's limit is " +
                                               std::to_string(s.maxTexture) + " per side") +
                       "); a placeholder is drawn instead");
        return Placeholder(s);
    }
    int tw = 0, th = 0;
    if (entry.texture) SDL_QueryTexture(entry.texture, nullptr, nullptr, &tw, &th);
    if (!entry.texture || tw != w || th != h) {
        if (entry.texture) SDL_DestroyTexture(entry.texture);
        entry.texture =
            SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!entry.texture) {
            entry.refused = true;
            ReportOnce(s, "texture:" + name,
                       "Render: the texture \"" + name + "\" cannot be uploaded (" +
                           SDL_GetError() + "); a placeholder is drawn instead");
            return Placeholder(s);
        }
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        entry.filter.reset();
    }
    // The texture's rows run bottom to top; the renderer's top to bottom.
    const std::size_t row = std::size_t(w) * 4;
    std::vector<std::uint8_t> topDown(row * std::size_t(h));
    const auto& px = std::as_const(*tex).pixels();
    FlipRows(px.data(), topDown.data(), h, row);
    SDL_UpdateTexture(entry.texture, nullptr, topDown.data(), int(row));
    ++s.stats.uploads;
    return WithFilter(entry, *tex);
}

void DropCaches(State& s) {
    for (auto& [k, e] : s.textures)
        if (e.texture) SDL_DestroyTexture(e.texture);
    for (auto& [k, e] : s.texts)
        if (e.texture) SDL_DestroyTexture(e.texture);
    s.textures.clear();
    s.texts.clear();
    s.textBytes = 0;
}

}  // namespace draw

using namespace draw;

void RenderPass::Draw() {
    State* s = g_state;
    if (!s) return;
    if (s->window) {
        FitWindow(*s);
        SDL_SetRenderTarget(s->renderer, s->frame);
    }
    ++s->frames;
    s->stats = {};
    s->appliedClip = Clip{};
    SDL_RenderSetClipRect(s->renderer, nullptr);
    SDL_SetRenderDrawBlendMode(s->renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(s->renderer, 0, 0, 0, 255);
    SDL_RenderClear(s->renderer);
    DrawCameras(*s);
    DrawCanvases(*s);
    ApplyClip(*s, Clip{});
    if (s->window) {
        SDL_SetRenderTarget(s->renderer, nullptr);
        SDL_RenderCopy(s->renderer, s->frame, nullptr, nullptr);
        SDL_RenderPresent(s->renderer);
    }
    s->stats.textCacheBytes = s->textBytes;
    s->lastStats = s->stats;
    // The first frame, and the first with something in it (frames before the scene is made
    // are only cleared).
    const bool firstPicture = !s->pictureDrawn && s->stats.quads > 0;
    if (s->frames == 1 || firstPicture) {
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - kProgramStart)
                              .count();
        char text[128];
        if (s->frames == 1) {
            std::snprintf(text, sizeof text,
                          "Render: first frame drawn %.1f ms after the program started", ms);
            Debug::Log(text);
        }
        if (firstPicture) {
            s->pictureDrawn = true;
            std::snprintf(text, sizeof text,
                          "Render: first frame with a picture (frame %lld) drawn %.1f ms after "
                          "the program started",
                          s->frames, ms);
            Debug::Log(text);
        }
    }
    if (s->frames % kSweepEvery == 0) Sweep(*s);
}

long long RenderPass::framesDrawn() {
    return g_state ? g_state->frames : 0;
}

RenderStats RenderPass::lastFrameStats() {
    return g_state ? g_state->lastStats : RenderStats{};
}

void RenderPass::ClearCaches() {
    if (g_state) DropCaches(*g_state);
}

}  // namespace reef
