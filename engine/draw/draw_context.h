// The render pass's shared insides: the open target's state, the quad batch and the picture
// cache that its sections (sprites, canvases, texts, the target) draw through. Main thread.
#pragma once
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/base/rect.h"
#include "engine/base/ui_color.h"
#include "engine/draw/render_pass.h"

namespace reef {
class Image;
class Material;
class RectTransform;
class Text;
}  // namespace reef

namespace reef::draw {

inline Uint8 Channel(float v) {
    return Uint8(std::lround(std::clamp(v, 0.f, 1.f) * 255));
}

inline SDL_Color ToSdl(const Color& c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

inline Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// A clip rectangle in target pixels (top-left origin); `on` false: no clip.
struct Clip {
    bool on = false;
    SDL_Rect rect{0, 0, 0, 0};
    bool empty() const { return on && (rect.w <= 0 || rect.h <= 0); }
    friend bool operator==(const Clip& a, const Clip& b) {
        return a.on == b.on && (!a.on || (a.rect.x == b.rect.x && a.rect.y == b.rect.y &&
                                          a.rect.w == b.rect.w && a.rect.h == b.rect.h));
    }
};

inline Clip Intersect(const Clip& a, const Clip& b) {
    if (!a.on) return b;
    if (!b.on) return a;
    Clip c{true};
    const int x0 = std::max(a.rect.x, b.rect.x), y0 = std::max(a.rect.y, b.rect.y);
    const int x1 = std::min(a.rect.x + a.rect.w, b.rect.x + b.rect.w);
    const int y1 = std::min(a.rect.y + a.rect.h, b.rect.y + b.rect.h);
    c.rect = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    return c;
}

struct CachedTexture {
    std::weak_ptr<Texture2D> owner;
    SDL_Texture* texture = nullptr;
    std::uint64_t version = 0;
    bool refused = false;
    std::optional<FilterMode> filter;  // the scale mode set on `texture`
};

struct CachedText {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    long long lastUsed = 0;
    long long bytes() const { return texture ? 4ll * width * height : 0; }
};

struct State {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // offscreen target
    SDL_Texture* frame = nullptr;    // window: the frame is drawn here, then shown
    int width = 0, height = 0;
    int screenWidth = 0, screenHeight = 0;  // Screen's size before Open, given back at Close
    int maxTexture = kMaxRenderSize;
    bool software = false;  // SDL's software renderer
    long long frames = 0;
    bool pictureDrawn = false;  // a frame with a quad in it was drawn
    RenderStats stats, lastStats;
    std::unordered_map<const Texture2D*, CachedTexture> textures;
    std::unordered_map<std::string, CachedText> texts;
    long long textBytes = 0;         // pixel memory of `texts`
    std::set<std::string> reported;  // assets already reported as undrawable
    SDL_Texture* placeholder = nullptr;
    int pumpId = 0;

    // The batch being collected.
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    SDL_Texture* batchTexture = nullptr;
    Clip batchClip;
    Clip appliedClip;  // the renderer's clip rectangle
};

// The open target; null while none is.
extern State* g_state;

// Drops cached text rasters other than `keep`, least recently drawn first, until they fit
// RenderFont::kTextCacheBytes.
void TrimTexts(State& s, const CachedText* keep);

// A quad in target pixels (top-left origin): corners p0 bottom-left, p1 top-left, p2 top-right,
// p3 bottom-right, with their texture coordinates.
struct Quad {
    SDL_FPoint p[4];
    SDL_FPoint uv[4];
};

// An axis-aligned quad from engine screen coordinates (lower-left origin) and texture
// coordinates (u0, v0 lower-left .. u1, v1 upper-right of the uploaded, top-down texture).
inline Quad ScreenQuad(const State& s, float x0, float y0, float x1, float y1, float u0 = 0,
                       float vb = 1, float u1 = 1, float vt = 0) {
    const float h = float(s.height);
    Quad q;
    q.p[0] = {x0, h - y0};
    q.p[1] = {x0, h - y1};
    q.p[2] = {x1, h - y1};
    q.p[3] = {x1, h - y0};
    q.uv[0] = {u0, vb};
    q.uv[1] = {u0, vt};
    q.uv[2] = {u1, vt};
    q.uv[3] = {u1, vb};
    return q;
}

// What a user-interface object hands down to its subtree: the mask clip and the group alpha.
struct UiState {
    Clip clip;
    float alpha = 1;
};

// The screen rectangle of a user-interface object (x0, y0 lower left; x1, y1 upper right).
struct ScreenRect {
    float x0, y0, x1, y1;
};

// A quad that is a rectangle turned on the target, as one turned copy takes it: `dst` the
// rectangle before the turn (whole pixels, about the quad's middle), `angle` in degrees
// clockwise, `quad` the corners with left and right swapped when the quad is mirrored.
struct TurnedCopy {
    SDL_FRect dst;
    double angle;
    Quad quad;
};
// Whether `q` can be drawn as a turned copy: an upright source rectangle on a rectangle of
// at least a pixel a side and at most the target's area.
bool AsTurnedRectangle(const Quad& q, int targetWidth, int targetHeight, TurnedCopy* out);

// Sets the renderer's clip rectangle (when it differs from the applied one).
void ApplyClip(State& s, const Clip& clip);
// Submits the collected batch.
void Flush(State& s);
// Draws a quad: an upright one as a copy at once, a turned rectangle as a turned copy (the
// software renderer maps texels exactly only for copies), others into the batch. A null texture
// fills it with the colour; a transparent or clipped-away quad draws nothing.
void AddQuad(State& s, SDL_Texture* tex, const Clip& clip, const Quad& q, SDL_Color color);
// The uploaded texture of a picture; the placeholder for one that cannot be drawn.
SDL_Texture* Upload(State& s, const std::shared_ptr<Texture2D>& tex);
void DropCaches(State& s);

// The frame's sections, in the pass's order: the cameras' sprites, then the canvases.
void DrawCameras(State& s);
void DrawCanvases(State& s);
// A canvas text, laid out and rasterised once per look (cached), placed in `r`.
void DrawText(State& s, Text& text, RectTransform* rt, const ScreenRect& r, const UiState& st);

// What the art's shader of an image's material does (draw_effects.cpp).
enum class ImageEffect { None, Grey, GuideHole, FlowLight };
ImageEffect EffectOf(const Material* material);
Color GreyColor(Color c);
// A grey copy of a picture (made once per picture and version).
std::shared_ptr<Texture2D> GreyTexture(const std::shared_ptr<Texture2D>& tex);
// The image on `r` but for the hole its material describes; `uv`: the picture's part
// (x, y at the lower left, height negative for top-down pictures).
void DrawGuideHole(State& s, Image& img, SDL_Texture* tex, const Rect& uv, const ScreenRect& r,
                   SDL_Color color, const Clip& clip);
// The band of light flowing over an image drawn at `r`.
void DrawFlowLight(State& s, Image& img, const ScreenRect& r, const UiState& st);

// The window's drawable size; the frame texture follows it.
void FitWindow(State& s);

}  // namespace reef::draw
