#include "engine/draw/render_pass.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "engine/core/application.h"
#include "engine/io/atomic_file.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/render/image_source.h"
#include "engine/input/input.h"
#include "engine/core/loop.h"
#include "engine/draw/render_text.h"
#include "engine/render/renderer.h"
#include "engine/draw/rich_text.h"
#include "engine/render/sorting_layer.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"
#include "engine/core/world.h"

namespace reef {

namespace {

// Taken while the program's statics are set up: the reference for the first frame's time.
const auto kProgramStart = std::chrono::steady_clock::now();

constexpr int kSweepEvery = 120;       // frames between cache sweeps
constexpr int kTextKeepFrames = 120;   // a text texture unused this long is dropped
constexpr float kPixelsPerUnit = 100;  // sprite pixels per world unit

Uint8 Channel(float v) {
    return Uint8(std::lround(std::clamp(v, 0.f, 1.f) * 255));
}

SDL_Color ToSdl(const Color& c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

Color Multiply(Color a, Color b) {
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

Clip Intersect(const Clip& a, const Clip& b) {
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

struct CachedText {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    long long lastUsed = 0;
};

struct State {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // offscreen target
    SDL_Texture* frame = nullptr;    // window: the frame is drawn here, then shown
    int width = 0, height = 0;
    int screenWidth = 0, screenHeight = 0;  // Screen's size before Open, given back at Close
    int maxTexture = kMaxRenderSize;
    long long frames = 0;
    RenderStats stats, lastStats;
    std::unordered_map<const Texture2D*, CachedTexture> textures;
    std::unordered_map<std::string, CachedText> texts;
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

State* g_state = nullptr;

void ReportOnce(State& s, const std::string& key, const std::string& message) {
    if (s.reported.insert(key).second) Debug::LogError(message);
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

// A quad in target pixels (top-left origin): corners p0 bottom-left, p1 top-left, p2 top-right,
// p3 bottom-right, with their texture coordinates.
struct Quad {
    SDL_FPoint p[4];
    SDL_FPoint uv[4];
};

bool AxisAligned(const Quad& q) {
    return q.p[0].x == q.p[1].x && q.p[2].x == q.p[3].x && q.p[1].y == q.p[2].y &&
           q.p[0].y == q.p[3].y && q.p[0].x < q.p[3].x && q.p[1].y < q.p[0].y &&
           q.uv[0].x == q.uv[1].x && q.uv[2].x == q.uv[3].x && q.uv[1].y == q.uv[2].y &&
           q.uv[0].y == q.uv[3].y;
}

// An upright quad as one copy (exact texel mapping on every renderer; SDL batches copies
// itself). Rotated quads go through the geometry batch.
void CopyQuad(State& s, SDL_Texture* tex, const Clip& clip, const Quad& q, SDL_Color color) {
    Flush(s);
    ApplyClip(s, clip);
    const SDL_FRect dst{q.p[1].x, q.p[1].y, q.p[3].x - q.p[1].x, q.p[3].y - q.p[1].y};
    ++s.stats.drawCalls;
    if (!tex) {
        SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(s.renderer, color.r, color.g, color.b, color.a);
        SDL_RenderFillRectF(s.renderer, &dst);
        return;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    float u0 = q.uv[1].x, u1 = q.uv[2].x, v0 = q.uv[1].y, v1 = q.uv[0].y;
    int flip = SDL_FLIP_NONE;
    if (u0 > u1) std::swap(u0, u1), flip |= SDL_FLIP_HORIZONTAL;
    if (v0 > v1) std::swap(v0, v1), flip |= SDL_FLIP_VERTICAL;
    const int x0 = int(std::lround(u0 * float(tw))), x1 = int(std::lround(u1 * float(tw)));
    const int y0 = int(std::lround(v0 * float(th))), y1 = int(std::lround(v1 * float(th)));
    const SDL_Rect src{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    SDL_SetTextureColorMod(tex, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(tex, color.a);
    if (flip == SDL_FLIP_NONE)  // the plain copy: the software renderer's flipped one is slower
        SDL_RenderCopyF(s.renderer, tex, &src, &dst);
    else
        SDL_RenderCopyExF(s.renderer, tex, &src, &dst, 0, nullptr, SDL_RendererFlip(flip));
}

void AddQuad(State& s, SDL_Texture* tex, const Clip& clip, const Quad& q, SDL_Color color) {
    if (color.a == 0 || clip.empty()) return;
    ++s.stats.quads;
    if (AxisAligned(q)) {
        CopyQuad(s, tex, clip, q, color);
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

// An axis-aligned quad from engine screen coordinates (lower-left origin) and texture
// coordinates (u0, v0 lower-left .. u1, v1 upper-right of the uploaded, top-down texture).
Quad ScreenQuad(const State& s, float x0, float y0, float x1, float y1, float u0 = 0, float vb = 1,
                float u1 = 1, float vt = 0) {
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
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = s.texts.erase(it);
        } else {
            ++it;
        }
    }
}

void DropCaches(State& s) {
    for (auto& [k, e] : s.textures)
        if (e.texture) SDL_DestroyTexture(e.texture);
    for (auto& [k, e] : s.texts)
        if (e.texture) SDL_DestroyTexture(e.texture);
    s.textures.clear();
    s.texts.clear();
}

// --- Sprite renderers ---------------------------------------------------------------------

struct SpriteItem {
    SpriteRenderer* renderer;
    int layerValue, order, queue, sequence;
};

void DrawSprite(State& s, const Camera& cam, SpriteRenderer& sr, const Clip& clip) {
    const auto& sprite = sr.sprite;
    const auto& tex = sprite->texture();
    SDL_Texture* t = Upload(s, tex);
    const Rect r = sprite->rect();
    const float w = r.width / kPixelsPerUnit, h = r.height / kPixelsPerUnit;
    const float lx = -sprite->pivot().x * w, ly = -sprite->pivot().y * h;
    const Vector3 local[4] = {{lx, ly, 0}, {lx, ly + h, 0}, {lx + w, ly + h, 0}, {lx + w, ly, 0}};
    Quad q;
    const float H = float(s.height);
    for (int i = 0; i < 4; ++i) {
        const Vector3 world = sr.transform()->TransformPoint(local[i]);
        const Vector3 screen = cam.WorldToScreenPoint(world);
        q.p[i] = {screen.x, H - screen.y};
    }
    float u0 = 0, u1 = 1, vb = 1, vt = 0;
    if (t != s.placeholder && tex->width() > 0 && tex->height() > 0) {
        const float tw = float(tex->width()), th = float(tex->height());
        u0 = r.x / tw;
        u1 = (r.x + r.width) / tw;
        vb = 1 - r.y / th;
        vt = 1 - (r.y + r.height) / th;
    }
    if (sr.flipX) std::swap(u0, u1);
    if (sr.flipY) std::swap(vb, vt);
    q.uv[0] = {u0, vb};
    q.uv[1] = {u0, vt};
    q.uv[2] = {u1, vt};
    q.uv[3] = {u1, vb};
    Color c = sr.color;
    if (auto m = sr.sharedMaterial(); m && m->HasProperty("_Color")) {
        const auto mc = m->GetColor("_Color");
        c = Multiply(c, {mc[0], mc[1], mc[2], mc[3]});
    }
    AddQuad(s, t, clip, q, ToSdl(c));
}

void DrawCameras(State& s) {
    std::vector<SpriteItem> items;
    int sequence = 0;
    std::vector<GameObject*> stack(World::Get().roots().rbegin(), World::Get().roots().rend());
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        if (!go->activeInHierarchy()) continue;
        for (auto* sr : go->GetComponents<SpriteRenderer>())
            if (sr->enabled() && sr->sprite && sr->sprite->texture()) {
                auto m = sr->sharedMaterial();
                items.push_back({sr, sr->sortingLayerValue(), sr->sortingOrder,
                                 m ? m->renderQueue() : 3000, sequence++});
            }
        stack.insert(stack.end(), go->children().rbegin(), go->children().rend());
    }
    std::stable_sort(items.begin(), items.end(), [](const SpriteItem& a, const SpriteItem& b) {
        if (a.layerValue != b.layerValue) return a.layerValue < b.layerValue;
        if (a.order != b.order) return a.order < b.order;
        if (a.queue != b.queue) return a.queue < b.queue;
        return a.sequence < b.sequence;
    });
    for (Camera* cam : Camera::allCameras()) {
        if (cam->targetTexture) continue;  // drawing into textures is not supported
        const Rect pr = cam->pixelRect();
        Clip clip{true,
                  {int(std::lround(pr.x)), int(std::lround(s.height - pr.y - pr.height)),
                   int(std::lround(pr.width)), int(std::lround(pr.height))}};
        clip = Intersect(clip, Clip{true, {0, 0, s.width, s.height}});
        if (cam->clearFlags == CameraClearFlags::SolidColor ||
            cam->clearFlags == CameraClearFlags::Skybox) {
            Flush(s);
            ApplyClip(s, Clip{});
            const SDL_Color bg = ToSdl(cam->backgroundColor);
            SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(s.renderer, bg.r, bg.g, bg.b, bg.a);
            SDL_RenderFillRect(s.renderer, &clip.rect);
        }
        for (const SpriteItem& item : items) {
            GameObject* go = item.renderer->gameObject();
            if ((cam->cullingMask & (1 << (go->layer & 31))) == 0) continue;
            DrawSprite(s, *cam, *item.renderer, clip);
        }
        Flush(s);
    }
}

// --- Canvases -------------------------------------------------------------------------------

struct UiState {
    Clip clip;
    float alpha = 1;
};

// The screen rectangle of a user-interface object (x0, y0 lower left; x1, y1 upper right).
struct ScreenRect {
    float x0, y0, x1, y1;
};
ScreenRect RectOf(RectTransform* rt) {
    const auto c = rt->GetWorldCorners();
    return {std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y), std::max(c[0].x, c[2].x),
            std::max(c[0].y, c[2].y)};
}

Clip ClipOf(const State& s, const ScreenRect& r) {
    const int x0 = int(std::floor(r.x0 + 0.5f)), x1 = int(std::floor(r.x1 + 0.5f));
    const int top = int(std::floor(s.height - r.y1 + 0.5f));
    const int bottom = int(std::floor(s.height - r.y0 + 0.5f));
    return {true, {x0, top, std::max(0, x1 - x0), std::max(0, bottom - top)}};
}

// What the pass needs of an object's components, found in one walk over them. Component
// types are classified once per type (a dynamic_cast per component and frame is the
// largest cost of a walk otherwise).
enum class Kind { Other, Rect, Canvas, Group, Mask, RectMask, Image, RawImage, Text };

Kind Classify(Component* c) {
    static std::unordered_map<const std::type_info*, Kind> kinds;
    const std::type_info* type = &typeid(*c);
    if (auto it = kinds.find(type); it != kinds.end()) return it->second;
    Kind k = Kind::Other;
    if (dynamic_cast<RectTransform*>(c))
        k = Kind::Rect;
    else if (dynamic_cast<reef::Canvas*>(c))
        k = Kind::Canvas;
    else if (dynamic_cast<CanvasGroup*>(c))
        k = Kind::Group;
    else if (dynamic_cast<reef::Mask*>(c))
        k = Kind::Mask;
    else if (dynamic_cast<RectMask2D*>(c))
        k = Kind::RectMask;
    else if (dynamic_cast<reef::Image*>(c))
        k = Kind::Image;
    else if (dynamic_cast<reef::RawImage*>(c))
        k = Kind::RawImage;
    else if (dynamic_cast<reef::Text*>(c))
        k = Kind::Text;
    kinds.emplace(type, k);
    return k;
}

struct Parts {
    RectTransform* rect = nullptr;
    reef::Canvas* canvas = nullptr;  // the first enabled one
    bool clips = false;              // an enabled Mask or RectMask2D
    bool hidesOwnGraphic = false;    // a Mask with showMaskGraphic off
    float groupAlpha = 1;
    bool ignoreParentGroups = false;
    bool hasGroup = false;
    Component* graphics[4] = {};
    int graphicCount = 0;
};

Parts PartsOf(GameObject* go) {
    Parts p;
    for (const auto& comp : go->components()) {
        Component* c = comp.get();
        const Kind k = Classify(c);
        if (k == Kind::Other) continue;
        if (k == Kind::Rect) {
            if (!p.rect) p.rect = static_cast<RectTransform*>(c);
            continue;
        }
        if (!c->enabled()) continue;
        switch (k) {
            case Kind::Canvas:
                if (!p.canvas) p.canvas = static_cast<reef::Canvas*>(c);
                break;
            case Kind::Group: {
                auto* g = static_cast<CanvasGroup*>(c);
                p.hasGroup = true;
                p.ignoreParentGroups = p.ignoreParentGroups || g->ignoreParentGroups;
                p.groupAlpha *= g->alpha;
                break;
            }
            case Kind::Mask:
                p.clips = true;
                p.hidesOwnGraphic =
                    p.hidesOwnGraphic || !static_cast<reef::Mask*>(c)->showMaskGraphic;
                break;
            case Kind::RectMask: p.clips = true; break;
            default:
                if (p.graphicCount < 4) p.graphics[p.graphicCount++] = c;
                break;
        }
    }
    return p;
}

// The canvas-group alpha of an object and its subtree.
UiState Enter(const Parts& p, UiState st) {
    if (p.hasGroup) st.alpha = (p.ignoreParentGroups ? 1 : st.alpha) * p.groupAlpha;
    return st;
}

// The mask clip an object adds for its children.
UiState ChildState(const State& s, const Parts& p, UiState st) {
    if (p.clips && p.rect) st.clip = Intersect(st.clip, ClipOf(s, RectOf(p.rect)));
    return st;
}

void DrawImage(State& s, Image& img, const ScreenRect& r, const UiState& st) {
    Color c = img.color;
    c.a *= st.alpha;
    if (!img.sprite || !img.sprite->texture()) {
        AddQuad(s, nullptr, st.clip, ScreenQuad(s, r.x0, r.y0, r.x1, r.y1), ToSdl(c));
        return;
    }
    const auto& tex = img.sprite->texture();
    SDL_Texture* t = Upload(s, tex);
    const Rect sr = img.sprite->rect();
    float u0 = 0, u1 = 1, vb = 1, vt = 0;
    if (t != s.placeholder) {
        const float tw = float(tex->width()), th = float(tex->height());
        u0 = sr.x / tw;
        u1 = (sr.x + sr.width) / tw;
        vb = 1 - sr.y / th;
        vt = 1 - (sr.y + sr.height) / th;
    }
    ScreenRect d = r;
    if (img.preserveAspect && sr.width > 0 && sr.height > 0) {
        const float w = d.x1 - d.x0, h = d.y1 - d.y0;
        const float aspect = sr.width / sr.height;
        if (w / std::max(h, 1e-6f) > aspect) {
            const float nw = h * aspect;
            d.x0 += (w - nw) / 2;
            d.x1 = d.x0 + nw;
        } else {
            const float nh = w / aspect;
            d.y0 += (h - nh) / 2;
            d.y1 = d.y0 + nh;
        }
    }
    if (img.type == Image::Type::Filled) {  // filled from the left
        const float f = std::clamp(img.fillAmount, 0.f, 1.f);
        d.x1 = d.x0 + (d.x1 - d.x0) * f;
        u1 = u0 + (u1 - u0) * f;
    }
    AddQuad(s, t, st.clip, ScreenQuad(s, d.x0, d.y0, d.x1, d.y1, u0, vb, u1, vt), ToSdl(c));
}

void DrawRawImage(State& s, RawImage& img, const ScreenRect& r, const UiState& st) {
    Color c = img.color;
    c.a *= st.alpha;
    if (!img.texture) {
        AddQuad(s, nullptr, st.clip, ScreenQuad(s, r.x0, r.y0, r.x1, r.y1), ToSdl(c));
        return;
    }
    SDL_Texture* t = Upload(s, img.texture);
    const Rect uv = img.uvRect;
    AddQuad(s, t, st.clip,
            ScreenQuad(s, r.x0, r.y0, r.x1, r.y1, uv.x, 1 - uv.y, uv.x + uv.width,
                       1 - (uv.y + uv.height)),
            ToSdl(c));
}

void DrawText(State& s, Text& text, RectTransform* rt, const ScreenRect& r, const UiState& st) {
    if (text.text.empty()) return;
    // Pixels per layout unit (the canvas's scale and the rectangle's own).
    const float localWidth = rt->placedRect().width;
    float scale = localWidth > 0 ? (r.x1 - r.x0) / localWidth : 1;
    if (!(scale > 0)) scale = 1;
    const int size = std::clamp(int(std::lround(text.fontSize * scale)), 1, 500);
    const int wrap = text.horizontalOverflow == Text::HorizontalWrapMode::Wrap
                         ? std::max(1, int(std::lround(r.x1 - r.x0)))
                         : 0;
    const std::string valid = ValidUtf8(text.text);
    const SDL_Color c = ToSdl(text.color);
    std::string key = valid;
    key += '\0';
    for (int v : {size, int(std::lround(scale * 1000)), wrap, int(text.alignment),
                  int(text.supportRichText), int(std::lround(text.lineSpacing * 100)), int(c.r),
                  int(c.g), int(c.b), int(c.a)})
        key += std::to_string(v) + ",";
    auto it = s.texts.find(key);
    if (it == s.texts.end()) {
        render::TextLayoutRequest rq;
        Color base = text.color;
        if (text.supportRichText) {
            rq.runs = ParseRichText(valid, text.fontSize, base);
            for (auto& run : rq.runs)
                run.size = std::clamp(int(std::lround(run.size * scale)), 1, 500);
        } else {
            rq.runs = {TextRun{valid, size, base}};
        }
        rq.wrapWidth = wrap;
        rq.alignment = text.alignment;
        rq.lineSpacing = text.lineSpacing;
        render::TextBlock block = render::RasteriseText(rq);
        CachedText entry;
        if (block.surface) {
            entry.texture = SDL_CreateTextureFromSurface(s.renderer, block.surface);
            if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
            entry.width = block.width;
            entry.height = block.height;
            SDL_FreeSurface(block.surface);
            ++s.stats.uploads;
        }
        it = s.texts.emplace(std::move(key), entry).first;
    }
    CachedText& entry = it->second;
    entry.lastUsed = s.frames;
    if (!entry.texture) return;
    // Place the block in the rectangle by the alignment, on whole pixels.
    const int column = int(text.alignment) % 3, row = int(text.alignment) / 3;
    const float w = float(entry.width), h = float(entry.height);
    float x0 = column == 0 ? r.x0 : column == 1 ? (r.x0 + r.x1 - w) / 2 : r.x1 - w;
    float top = row == 0 ? r.y1 : row == 1 ? (r.y0 + r.y1 + h) / 2 : r.y0 + h;
    x0 = std::round(x0);
    top = std::round(top);
    SDL_Color tint{255, 255, 255, Channel(st.alpha)};
    AddQuad(s, entry.texture, st.clip, ScreenQuad(s, x0, top - h, x0 + w, top), tint);
    ++s.stats.texts;
}

void DrawGraphics(State& s, const Parts& p, const ScreenRect& r, const UiState& st) {
    if (!p.rect || p.hidesOwnGraphic || p.graphicCount == 0) return;
    for (int i = 0; i < p.graphicCount; ++i) {
        Component* g = p.graphics[i];
        switch (Classify(g)) {
            case Kind::Image: DrawImage(s, *static_cast<reef::Image*>(g), r, st); break;
            case Kind::RawImage: DrawRawImage(s, *static_cast<reef::RawImage*>(g), r, st); break;
            case Kind::Text: DrawText(s, *static_cast<reef::Text*>(g), p.rect, r, st); break;
            default: break;
        }
    }
}

// A nested canvas that draws with its own order.
bool HasOwnSorting(const Parts& p) {
    return p.canvas && p.canvas->overrideSorting && !p.canvas->isRootCanvas();
}

// The alpha and clip a canvas inherits from the objects above it.
UiState Inherited(const State& s, GameObject* go) {
    std::vector<GameObject*> chain;
    for (GameObject* p = go->parent(); p; p = p->parent()) chain.push_back(p);
    UiState st;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Parts parts = PartsOf(*it);
        st = ChildState(s, parts, Enter(parts, st));
    }
    return st;
}

// Where an object's local space lies on the screen: screen = offset + scale * local.
struct Placement {
    Vector3 offset;
    Vector3 scale{1, 1, 1};
};

ScreenRect PlacedRect(const Placement& w, const Rect& r) {
    const float xa = w.offset.x + w.scale.x * r.x, xb = w.offset.x + w.scale.x * (r.x + r.width);
    const float ya = w.offset.y + w.scale.y * r.y, yb = w.offset.y + w.scale.y * (r.y + r.height);
    return {std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
}

// Draws a canvas's subtree. Rectangles are placed from the top down as the walk goes (one
// placement per object, as Resolve would do them), so a frame costs one pass over the tree.
void DrawCanvas(State& s, reef::Canvas& canvas) {
    struct Item {
        GameObject* go;
        UiState st;
        Placement parent;
        Rect parentRect;
    };
    GameObject* start = canvas.gameObject();
    Placement startPlacement;
    if (auto* rt = start->GetComponent<RectTransform>()) {
        rt->Resolve();
        const Vector3 o = rt->TransformPoint({0, 0, 0}), one = rt->TransformPoint({1, 1, 1});
        startPlacement = {o, {one.x - o.x, one.y - o.y, one.z - o.z}};
    }
    std::vector<Item> stack{
        {start, canvas.isRootCanvas() ? UiState{} : Inherited(s, start), {}, {}}};
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        GameObject* go = item.go;
        if (!go->activeInHierarchy()) continue;
        Parts parts = PartsOf(go);
        if (go != start && HasOwnSorting(parts)) continue;  // drawn with its own order
        Placement here = startPlacement;
        if (go != start) {
            if (parts.rect) parts.rect->PlaceIn(item.parentRect);
            const Transform* t = go->transform();
            const Vector3& p = t->localPosition;
            const Vector3& k = t->localScale;
            const Placement& up = item.parent;
            here.offset = {up.offset.x + up.scale.x * p.x, up.offset.y + up.scale.y * p.y,
                           up.offset.z + up.scale.z * p.z};
            here.scale = {up.scale.x * k.x, up.scale.y * k.y, up.scale.z * k.z};
        }
        const Rect local = parts.rect ? parts.rect->placedRect() : Rect{};
        const UiState st = Enter(parts, item.st);
        if (st.alpha <= 0) continue;
        const ScreenRect r = PlacedRect(here, local);
        DrawGraphics(s, parts, r, st);
        UiState child = st;
        if (parts.clips && parts.rect) child.clip = Intersect(child.clip, ClipOf(s, r));
        if (child.clip.empty()) continue;
        for (auto it = go->children().rbegin(); it != go->children().rend(); ++it)
            stack.push_back({*it, child, here, local});
    }
}

// Root canvases and nested ones with their own order, each drawn with its subtree, by order
// (hierarchy order among equals).
void DrawCanvases(State& s) {
    struct Entry {
        reef::Canvas* canvas;
        int order, sequence;
    };
    std::vector<Entry> canvases;
    std::vector<GameObject*> stack(World::Get().roots().rbegin(), World::Get().roots().rend());
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        if (!go->activeInHierarchy()) continue;
        for (const auto& comp : go->components()) {
            if (Classify(comp.get()) != Kind::Canvas || !comp->enabled()) continue;
            auto* c = static_cast<reef::Canvas*>(comp.get());
            if (c->overrideSorting || c->isRootCanvas())
                canvases.push_back({c, c->sortingOrder, int(canvases.size())});
            break;
        }
        stack.insert(stack.end(), go->children().rbegin(), go->children().rend());
    }
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (const Entry& e : canvases) DrawCanvas(s, *e.canvas);
    Flush(s);
}

// --- Targets --------------------------------------------------------------------------------

void Destroy(State* s) {
    if (!s) return;
    DropCaches(*s);
    if (s->placeholder) SDL_DestroyTexture(s->placeholder);
    if (s->frame) SDL_DestroyTexture(s->frame);
    if (s->renderer) SDL_DestroyRenderer(s->renderer);
    if (s->surface) SDL_FreeSurface(s->surface);
    if (s->window) SDL_DestroyWindow(s->window);
    delete s;
}

// The window's drawable size; the frame texture follows it.
void FitWindow(State& s) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(s.renderer, &w, &h);
    if (w <= 0 || h <= 0) return;  // minimised
    if (s.frame && w == s.width && h == s.height) return;
    if (s.frame) SDL_DestroyTexture(s.frame);
    s.frame = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    s.width = w;
    s.height = h;
    Screen::width = w;
    Screen::height = h;
}

Vector2 WindowToScreen(const State& s, float x, float y) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(s.window, &ww, &wh);
    const float sx = ww > 0 ? float(s.width) / float(ww) : 1;
    const float sy = wh > 0 ? float(s.height) / float(wh) : 1;
    return {x * sx, float(s.height) - y * sy};
}

// Window events into the input driver (the path recorded input takes too).
void PumpWindowEvents() {
    State* s = g_state;
    if (!s || !s->window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: Application::Quit(); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    InputDriver::PointerDown(
                        0, WindowToScreen(*s, float(e.button.x), float(e.button.y)));
                else
                    InputDriver::PointerUp(
                        0, WindowToScreen(*s, float(e.button.x), float(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                InputDriver::PointerMove(0,
                                         WindowToScreen(*s, float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                const int id = 1 + int(e.tfinger.fingerId & 0xffff);
                const Vector2 p{e.tfinger.x * float(s->width),
                                float(s->height) * (1 - e.tfinger.y)};
                if (e.type == SDL_FINGERDOWN)
                    InputDriver::PointerDown(id, p);
                else if (e.type == SDL_FINGERUP)
                    InputDriver::PointerUp(id, p);
                else
                    InputDriver::PointerMove(id, p);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (e.key.repeat || e.key.keysym.sym != SDLK_ESCAPE) break;
                if (e.type == SDL_KEYDOWN)
                    InputDriver::KeyDown(KeyCode::Escape);
                else
                    InputDriver::KeyUp(KeyCode::Escape);
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED: InputDriver::SetFocused(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: InputDriver::SetFocused(false); break;
                    case SDL_WINDOWEVENT_MINIMIZED: InputDriver::SetPaused(true); break;
                    case SDL_WINDOWEVENT_RESTORED: InputDriver::SetPaused(false); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: FitWindow(*s); break;
                    default: break;
                }
                break;
            default: break;
        }
    }
}

bool OpenWindow(State& s, int width, int height, std::string* error) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if ((!display || !*display) && (!wayland || !*wayland) && (!driver || !*driver)) {
        *error =
            "no display: --window needs an X11 or Wayland display ($DISPLAY or "
            "$WAYLAND_DISPLAY); use --headless or --screenshot to draw offscreen";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        *error = std::string("no display: the window system cannot be reached (") + SDL_GetError() +
                 "); use --headless or --screenshot to draw offscreen";
        return false;
    }
    s.window = SDL_CreateWindow("Reef", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s.window) {
        *error = std::string("the window cannot be opened: ") + SDL_GetError();
        return false;
    }
    s.renderer =
        SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (!s.renderer) {
        *error = std::string("no renderer for the window: ") + SDL_GetError();
        return false;
    }
    FitWindow(s);
    if (!s.frame) {
        *error = std::string("no frame texture for the window: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool OpenOffscreen(State& s, int width, int height, std::string* error) {
    s.surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s.surface) {
        *error = std::string("no offscreen surface: ") + SDL_GetError();
        return false;
    }
    s.renderer = SDL_CreateSoftwareRenderer(s.surface);
    if (!s.renderer) {
        *error = std::string("no software renderer: ") + SDL_GetError();
        return false;
    }
    s.width = width;
    s.height = height;
    Screen::width = width;
    Screen::height = height;
    return true;
}

}  // namespace

bool RenderPass::Open(Target target, int width, int height, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    Close();
    if (width <= 0 || height <= 0 || width > kMaxRenderSize || height > kMaxRenderSize) {
        *error = "the screen size " + std::to_string(width) + "x" + std::to_string(height) +
                 " is outside 1x1..16384x16384";
        return false;
    }
    auto* s = new State;
    s->screenWidth = Screen::width;
    s->screenHeight = Screen::height;
    const bool ok = target == Target::Window ? OpenWindow(*s, width, height, error)
                                             : OpenOffscreen(*s, width, height, error);
    if (!ok) {
        Screen::width = s->screenWidth;
        Screen::height = s->screenHeight;
        Destroy(s);
        if (target == Target::Window) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(s->renderer, &info) == 0) {
        if (info.max_texture_width > 0)
            s->maxTexture = std::min(s->maxTexture, info.max_texture_width);
        if (info.max_texture_height > 0)
            s->maxTexture = std::min(s->maxTexture, info.max_texture_height);
    }
    g_state = s;
    if (s->window) s->pumpId = Loop::AddFramePump(PumpWindowEvents);
    Loop::SetRenderPass(&RenderPass::Draw);
    return true;
}

void RenderPass::Close() {
    if (!g_state) return;
    Loop::SetRenderPass({});
    if (g_state->pumpId) Loop::RemoveFramePump(g_state->pumpId);
    const bool window = g_state->window != nullptr;
    Screen::width = g_state->screenWidth;
    Screen::height = g_state->screenHeight;
    Destroy(g_state);
    g_state = nullptr;
    render::CloseFonts();
    if (window) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool RenderPass::isOpen() {
    return g_state != nullptr;
}

bool RenderPass::hasWindow() {
    return g_state && g_state->window;
}

std::string RenderPass::rendererName() {
    SDL_RendererInfo info;
    if (!g_state || SDL_GetRendererInfo(g_state->renderer, &info) != 0) return {};
    return info.name;
}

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
    s->lastStats = s->stats;
    if (s->frames == 1) {
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - kProgramStart)
                              .count();
        char text[96];
        std::snprintf(text, sizeof text,
                      "Render: first frame drawn %.1f ms after the program started", ms);
        Debug::Log(text);
    }
    if (s->frames % kSweepEvery == 0) Sweep(*s);
}

std::shared_ptr<Texture2D> RenderPass::Capture(std::string* error) {
    State* s = g_state;
    if (!s) {
        if (error) *error = "nothing is being drawn (no render target is open)";
        return nullptr;
    }
    auto tex = std::make_shared<Texture2D>(s->width, s->height, "frame");
    std::vector<std::uint8_t> topDown(std::size_t(s->width) * s->height * 4);
    if (s->window) SDL_SetRenderTarget(s->renderer, s->frame);
    const int rc = SDL_RenderReadPixels(s->renderer, nullptr, SDL_PIXELFORMAT_RGBA32,
                                        topDown.data(), s->width * 4);
    if (s->window) SDL_SetRenderTarget(s->renderer, nullptr);
    if (rc != 0) {
        if (error) *error = std::string("the frame cannot be read: ") + SDL_GetError();
        return nullptr;
    }
    auto& px = tex->pixels();
    const std::size_t row = std::size_t(s->width) * 4;
    FlipRows(topDown.data(), px.data(), s->height, row);
    return tex;
}

bool RenderPass::SaveScreenshot(const std::string& path, std::string* error) {
    auto frame = Capture(error);
    if (!frame) return false;
    const auto png = frame->EncodeToPNG();
    try {
        WriteFileAtomically(path, std::string(png.begin(), png.end()));
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    return true;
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
