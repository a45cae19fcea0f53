// Effects that the art's shaders give user-interface images, drawn from the same material
// properties: grey (keyword UI_GRAYSCALE), the guide mask's hole ("_Center", "_Center2",
// "_IsSetCenter2", "_Silder" as the circle's radius, or "_Width" x "_Height" with keyword
// GUIDE_SQUARE) and the flowing light ("_FlowlightColor", "_MoveSpeed", "_Width").
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/time.h"
#include "engine/draw/draw_context.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"

namespace reef::draw {

namespace {

constexpr const char* kGreyKeyword = "UI_GRAYSCALE";
constexpr const char* kSquareKeyword = "GUIDE_SQUARE";

float Luma(float r, float g, float b) {
    return 0.299f * r + 0.587f * g + 0.114f * b;
}

// Copies of a picture drawn by an effect: grey, or white with the picture's alpha (what the
// light band lights).
enum class CopyKind { Grey, Alpha };

struct DerivedCopy {
    std::weak_ptr<Texture2D> source;
    std::uint64_t version = 0;
    std::shared_ptr<Texture2D> copy;
};

// Made once per picture, kind and version; copies of freed pictures go.
std::shared_ptr<Texture2D> Derived(const std::shared_ptr<Texture2D>& tex, CopyKind kind) {
    static std::map<std::pair<const Texture2D*, CopyKind>, DerivedCopy> copies;
    if (copies.size() > 64)
        std::erase_if(copies, [](const auto& e) { return e.second.source.expired(); });
    DerivedCopy& c = copies[{tex.get(), kind}];
    if (c.source.lock() == tex && c.copy && c.version == tex->version()) return c.copy;
    c.source = tex;
    c.version = tex->version();
    if (!c.copy || c.copy->width() != tex->width() || c.copy->height() != tex->height())
        c.copy = std::make_shared<Texture2D>(
            tex->width(), tex->height(),
            tex->name() + (kind == CopyKind::Grey ? " grey" : " alpha"));
    c.copy->filterMode = tex->filterMode;
    const auto& from = std::as_const(*tex).pixels();
    auto& to = c.copy->pixels();
    for (std::size_t i = 0; i + 3 < from.size() && i + 3 < to.size(); i += 4) {
        const auto l = kind == CopyKind::Grey
                           ? std::uint8_t(std::lround(Luma(from[i], from[i + 1], from[i + 2])))
                           : std::uint8_t(255);
        to[i] = to[i + 1] = to[i + 2] = l;
        to[i + 3] = from[i + 3];
    }
    return c.copy;
}

// A white pixel: the light over an image without a picture.
const std::shared_ptr<Texture2D>& WhitePixel() {
    static const std::shared_ptr<Texture2D> white = [] {
        auto t = std::make_shared<Texture2D>(1, 1, "flowlight white");
        t->SetPixel(0, 0, {255, 255, 255, 255});
        return t;
    }();
    return white;
}

bool Finite(float v) {
    return std::isfinite(v);
}

// Where a point of the canvas's local space lies on the screen, and screen units per local one.
struct CanvasSpace {
    RectTransform* rect = nullptr;
    Vector2 ToScreen(float x, float y) const {
        const Vector3 p = rect->TransformPoint({x, y, 0});
        return {p.x, p.y};
    }
    float Scale() const {
        const Vector3 o = rect->TransformPoint({0, 0, 0}), one = rect->TransformPoint({1, 0, 0});
        return std::hypot(one.x - o.x, one.y - o.y);
    }
};

// An interval [a, b) of target pixel columns.
struct Span {
    int a, b;
    friend bool operator==(const Span& x, const Span& y) { return x.a == y.a && x.b == y.b; }
};

// Draws the part [x0, x1) x [y0, y1) (screen pixels, lower-left origin) of the image placed
// at `r`, with the matching part of its picture.
void DrawPart(State& s, SDL_Texture* tex, const Rect& uv, const ScreenRect& r, float x0, float y0,
              float x1, float y1, SDL_Color color, const Clip& clip) {
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    if (!(w > 0) || !(h > 0) || x1 <= x0 || y1 <= y0) return;
    const float fu0 = (x0 - r.x0) / w, fu1 = (x1 - r.x0) / w;
    const float fv0 = (y0 - r.y0) / h, fv1 = (y1 - r.y0) / h;
    const float u0 = uv.x + uv.width * fu0, u1 = uv.x + uv.width * fu1;
    const float vb = uv.y + uv.height * fv0, vt = uv.y + uv.height * fv1;
    AddQuad(s, tex, clip, ScreenQuad(s, x0, y0, x1, y1, u0, vb, u1, vt), color);
}

}  // namespace

ImageEffect EffectOf(const Material* m) {
    if (!m) return ImageEffect::None;
    if (m->HasProperty("_Silder") || m->IsKeywordEnabled(kSquareKeyword))
        return ImageEffect::GuideHole;
    if (m->IsKeywordEnabled(kGreyKeyword)) return ImageEffect::Grey;
    if (m->HasProperty("_FlowlightColor")) return ImageEffect::FlowLight;
    return ImageEffect::None;
}

Color GreyColor(Color c) {
    const float l = Luma(c.r, c.g, c.b);
    return {l, l, l, c.a};
}

std::shared_ptr<Texture2D> GreyTexture(const std::shared_ptr<Texture2D>& tex) {
    return Derived(tex, CopyKind::Grey);
}

// The image everywhere on its rectangle except the hole(s), row span by row span: rows with
// the same spans become one quad each.
void DrawGuideHole(State& s, Image& img, SDL_Texture* tex, const Rect& uv, const ScreenRect& r,
                   SDL_Color color, const Clip& clip) {
    const Material& m = *img.material;
    Canvas* canvas = img.canvas();
    if (canvas) canvas = canvas->rootCanvas();
    CanvasSpace space{canvas ? canvas->gameObject()->GetComponent<RectTransform>() : nullptr};
    const int top = int(std::ceil(r.y1)), bottom = int(std::floor(r.y0));
    const int left = int(std::floor(r.x0 + 0.5f)), right = int(std::floor(r.x1 + 0.5f));
    if (!space.rect || top <= bottom || right <= left) {
        DrawPart(s, tex, uv, r, r.x0, r.y0, r.x1, r.y1, color, clip);
        return;
    }
    const float k = space.Scale();
    const bool square = m.IsKeywordEnabled(kSquareKeyword);
    struct Hole {
        Vector2 c;
        float rx, ry;  // half sizes (circle: rx = ry = radius), screen pixels
    };
    std::vector<Hole> holes;
    auto hole = [&](const char* centre, float rx, float ry) {
        const Vector4 v = m.GetVector(centre);
        if (!Finite(v.x) || !Finite(v.y) || !Finite(rx) || !Finite(ry)) return;
        if (rx > 0 && ry > 0) holes.push_back({space.ToScreen(v.x, v.y), rx * k, ry * k});
    };
    if (square) {
        hole("_Center", m.GetFloat("_Width") / 2, m.GetFloat("_Height") / 2);
    } else {
        const float radius = m.GetFloat("_Silder");
        hole("_Center", radius, radius);
        if (m.GetFloat("_IsSetCenter2") != 0) hole("_Center2", radius, radius);
    }
    // The spans of a pixel row (its lower edge at `row`) left of, between and right of the holes.
    auto spansAt = [&](int row) {
        const float yc = row + 0.5f;
        std::vector<Span> cut, spans;
        for (const Hole& h : holes) {
            const float dy = std::abs(yc - h.c.y);
            if (dy >= h.ry) continue;
            const float dx = square ? h.rx : h.rx * std::sqrt(1 - (dy / h.ry) * (dy / h.ry));
            const float a = std::clamp(h.c.x - dx, float(left), float(right));
            const float b = std::clamp(h.c.x + dx, float(left), float(right));
            cut.push_back({int(std::lround(a)), int(std::lround(b))});
        }
        std::sort(cut.begin(), cut.end(), [](const Span& x, const Span& y) { return x.a < y.a; });
        int x = left;
        for (const Span& c : cut) {
            if (c.a > x) spans.push_back({x, c.a});
            x = std::max(x, c.b);
        }
        if (x < right) spans.push_back({x, right});
        return spans;
    };
    auto draw = [&](const std::vector<Span>& spans, int rowTop, int rowBottom) {
        const float y1 = std::min(float(rowTop), r.y1), y0 = std::max(float(rowBottom), r.y0);
        for (const Span& sp : spans)
            DrawPart(s, tex, uv, r, std::max(float(sp.a), r.x0), y0, std::min(float(sp.b), r.x1),
                     y1, color, clip);
    };
    std::vector<Span> run = spansAt(top - 1);
    int runTop = top;
    for (int row = top - 2; row >= bottom; --row) {
        std::vector<Span> spans = spansAt(row);
        if (spans == run) continue;
        draw(run, runTop, row + 1);
        runTop = row + 1;
        run = std::move(spans);
    }
    draw(run, runTop, bottom);
}

// A slanted band of light crossing the image, added where its picture is opaque: in horizontal
// strips (the slant as steps), each of three nested widths for a soft edge.
void DrawFlowLight(State& s, Image& img, const ScreenRect& r, const UiState& st) {
    const Material& m = *img.material;
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    if (!(w > 0) || !(h > 0)) return;
    const MaterialColor tint = m.GetColor("_FlowlightColor");
    float speed = m.GetFloat("_MoveSpeed"), width = m.GetFloat("_Width");
    if (!Finite(speed)) speed = 0;
    if (!Finite(width) || width <= 0) width = 1;
    const float band = std::clamp(0.25f * width, 0.02f, 1.f) * w;  // band width, pixels
    const float slant = 0.25f * h;                                 // the top leans right
    // One pass every 4 / speed seconds, from fully left of the image to fully right.
    float phase = std::fmod(float(Time::timeAsDouble()) * speed * 0.25f, 1.f);
    if (phase < 0) phase += 1;
    const float cx = r.x0 - band - slant + phase * (w + 2 * (band + slant));

    std::shared_ptr<Texture2D> lit = WhitePixel();
    Rect uv{0, 1, 1, -1};
    if (img.sprite && img.sprite->texture()) {
        const auto& tex = img.sprite->texture();
        const Rect sr = img.sprite->rect();
        const float tw = float(tex->width()), th = float(tex->height());
        if (tw > 0 && th > 0) {
            lit = Derived(tex, CopyKind::Alpha);
            uv = {sr.x / tw, 1 - sr.y / th, sr.width / tw, -sr.height / th};
        }
    }
    SDL_Texture* t = Upload(s, lit);
    if (!t || t == s.placeholder) return;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_ADD);
    const Color c{tint[0], tint[1], tint[2], tint[3] * img.color.a * st.alpha / 3};
    const int strips = std::clamp(int(h / 4), 1, 16);
    for (int k = 0; k < strips; ++k) {
        const float y0 = r.y0 + h * float(k) / float(strips);
        const float y1 = r.y0 + h * float(k + 1) / float(strips);
        const float centre = cx + slant * (float(k) + 0.5f) / float(strips);
        for (float part : {1.f, 2.f / 3, 1.f / 3}) {
            const float x0 = std::max(r.x0, centre - band * part / 2);
            const float x1 = std::min(r.x1, centre + band * part / 2);
            DrawPart(s, t, uv, r, x0, y0, x1, y1, ToSdl(c), st.clip);
        }
    }
}

}  // namespace reef::draw
