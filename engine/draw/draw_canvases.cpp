// The canvases: each root canvas (and nested one with its own sorting) by order, its graphics
// in hierarchy order, parents first, clipped by the masks above them and faded by their groups.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/draw/draw_context.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"

namespace reef::draw {

namespace {

// Takes corners 0 and 2 as the ends of a diagonal. Min and max keep x0 <= x1 and y0 <= y1 when a
// negative scale swaps them.
ScreenRect RectOf(RectTransform* rt) {
    const auto c = rt->GetWorldCorners();
    return {std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y), std::max(c[0].x, c[2].x),
            std::max(c[0].y, c[2].y)};
}

// Screen rectangles have y growing upwards, the clip has it growing downwards from the top edge.
// With height 600, y from 100 to 250 gives top 350 and bottom 500, so 150 rows. The edges are
// rounded rather than the size, so two rectangles that share an edge also meet in whole pixels.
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
    // Types of no interest are cached as Other too, so they cost one lookup from the second time
    // on. For a type that fits several classes, the first match in the chain below decides.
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

// The defaults describe an object without any of these components: full alpha, no clip and nothing
// to draw.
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
            // Taken before the enabled test below, so a rectangle counts whatever its enabled flag
            // says, while canvases, groups, masks and graphics count only when enabled.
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
                // Several groups on one object multiply: 0.5 and 0.5 give 0.25.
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
                // Graphics keep their component order; those beyond the fourth are not drawn.
                if (p.graphicCount < 4) p.graphics[p.graphicCount++] = c;
                break;
        }
    }
    return p;
}

// The canvas-group alpha of an object and its subtree.
UiState Enter(const Parts& p, UiState st) {
    // Example: with 0.5 inherited and a group alpha of 0.5 the result is 0.25; if the group
    // ignores its parents it is 0.5.
    if (p.hasGroup) st.alpha = (p.ignoreParentGroups ? 1 : st.alpha) * p.groupAlpha;
    return st;
}

// The mask clip an object adds for its children.
UiState ChildState(const State& s, const Parts& p, UiState st) {
    // Applies to children only: an object's own graphic is drawn with the clip it inherited. Clips
    // intersect, so a nested mask can only narrow the area.
    if (p.clips && p.rect) st.clip = Intersect(st.clip, ClipOf(s, RectOf(p.rect)));
    return st;
}

void DrawImage(State& s, Image& img, const ScreenRect& r, const UiState& st) {
    Color c = img.color;
    c.a *= st.alpha;
    const ImageEffect fx = EffectOf(img.material.get());
    if (fx == ImageEffect::Grey) c = GreyColor(c);
    // Without a texture the image is a plain rectangle in its colour, over the full area; aspect
    // and fill are not applied.
    if (!img.sprite || !img.sprite->texture()) {
        if (fx == ImageEffect::GuideHole)
            DrawGuideHole(s, img, nullptr, {}, r, ToSdl(c), st.clip);
        else
            AddQuad(s, nullptr, st.clip, ScreenQuad(s, r.x0, r.y0, r.x1, r.y1), ToSdl(c));
        if (fx == ImageEffect::FlowLight) DrawFlowLight(s, img, r, st);
        return;
    }
    const auto& tex = img.sprite->texture();
    SDL_Texture* t = Upload(s, fx == ImageEffect::Grey ? GreyTexture(tex) : tex);
    const Rect sr = img.sprite->rect();
    // The defaults cover the whole texture and stay in force for the placeholder, whose size has
    // nothing to do with the sprite's rectangle.
    float u0 = 0, u1 = 1, vb = 1, vt = 0;
    if (t != s.placeholder) {
        const float tw = float(tex->width()), th = float(tex->height());
        u0 = sr.x / tw;
        u1 = (sr.x + sr.width) / tw;
        // Sprite rectangles are measured from the bottom of the texture, v from its top. In a
        // texture 256 high, a sprite at y 64 with height 128 gets vb 0.75 and vt 0.25.
        vb = 1 - sr.y / th;
        vt = 1 - (sr.y + sr.height) / th;
    }
    ScreenRect d = r;
    if (img.preserveAspect && sr.width > 0 && sr.height > 0) {
        const float w = d.x1 - d.x0, h = d.y1 - d.y0;
        const float aspect = sr.width / sr.height;
        // Shrinks the longer side and centres the result: a square sprite in a 200 by 100 area
        // becomes 100 wide and moves in by 50. The lower bound on h avoids dividing by a height of
        // zero.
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
        // The quad and its u range shrink by the same share, so the picture is cut off rather than
        // squeezed: a fill of 0.25 on a width of 200 draws 50 units showing the left quarter of
        // the sprite.
        const float f = std::clamp(img.fillAmount, 0.f, 1.f);
        d.x1 = d.x0 + (d.x1 - d.x0) * f;
        u1 = u0 + (u1 - u0) * f;
    }
    if (fx == ImageEffect::GuideHole) {
        // The texture area is passed as a start and a size; its height is negative because v falls
        // from the bottom edge to the top. This call takes the place of the normal quad, while the
        // flow light below is drawn in addition to it.
        DrawGuideHole(s, img, t, {u0, vb, u1 - u0, vt - vb}, d, ToSdl(c), st.clip);
        return;
    }
    AddQuad(s, t, st.clip, ScreenQuad(s, d.x0, d.y0, d.x1, d.y1, u0, vb, u1, vt), ToSdl(c));
    if (fx == ImageEffect::FlowLight) DrawFlowLight(s, img, d, st);
}

void DrawRawImage(State& s, RawImage& img, const ScreenRect& r, const UiState& st) {
    Color c = img.color;
    c.a *= st.alpha;
    const bool grey = EffectOf(img.material.get()) == ImageEffect::Grey;
    if (grey) c = GreyColor(c);
    if (!img.texture) {
        AddQuad(s, nullptr, st.clip, ScreenQuad(s, r.x0, r.y0, r.x1, r.y1), ToSdl(c));
        return;
    }
    SDL_Texture* t = Upload(s, grey ? GreyTexture(img.texture) : img.texture);
    const Rect uv = img.uvRect;
    // The uv rectangle counts v from the bottom, hence the flip: 0, 0, 1, 1 runs from v 1 at the
    // lower edge to v 0 at the upper one.
    AddQuad(s, t, st.clip,
            ScreenQuad(s, r.x0, r.y0, r.x1, r.y1, uv.x, 1 - uv.y, uv.x + uv.width,
                       1 - (uv.y + uv.height)),
            ToSdl(c));
}

void DrawGraphics(State& s, const Parts& p, const ScreenRect& r, const UiState& st) {
    // A mask that hides its graphic still clips its children, since that is handled apart from the
    // drawing.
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
    // Must agree with the choice made in DrawCanvases: a canvas skipped here but not listed there
    // would not be drawn, and one listed there but not skipped here would be drawn twice.
    return p.canvas && p.canvas->overrideSorting && !p.canvas->isRootCanvas();
}

// The alpha and clip a canvas inherits from the objects above it.
UiState Inherited(const State& s, GameObject* go) {
    // Collected from the parent upwards but applied from the root down, because a group that
    // ignores its parents discards only the alpha gathered above it.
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
    // Holds no rotation, so every rectangle placed through it is aligned with the screen axes.
    Vector3 offset;
    Vector3 scale{1, 1, 1};
};

ScreenRect PlacedRect(const Placement& w, const Rect& r) {
    // A negative scale swaps the two edges: offset 100, scale -1, x -20 and width 50 give 120 and
    // 70, which min and max turn into 70 to 120.
    const float xa = w.offset.x + w.scale.x * r.x, xb = w.offset.x + w.scale.x * (r.x + r.width);
    const float ya = w.offset.y + w.scale.y * r.y, yb = w.offset.y + w.scale.y * (r.y + r.height);
    return {std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
}

// Draws a canvas's subtree. Rectangles are placed from the top down as the walk goes (one
// placement per object, as Resolve would do them), so a frame costs one pass over the tree.
void DrawCanvas(State& s, reef::Canvas& canvas) {
    // Each entry carries what its parent handed down, so an object is placed without looking back
    // up the tree.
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
        // Two points are enough to recover offset and scale: if the origin lands on x 400 and the
        // point 1 on x 402, the offset is 400 and the scale 2.
        const Vector3 o = rt->TransformPoint({0, 0, 0}), one = rt->TransformPoint({1, 1, 1});
        startPlacement = {o, {one.x - o.x, one.y - o.y, one.z - o.z}};
    }
    // A nested canvas is drawn outside its parents' walk, so their fading and clipping have to be
    // gathered separately.
    std::vector<Item> stack{
        {start, canvas.isRootCanvas() ? UiState{} : Inherited(s, start), {}, {}}};
    while (!stack.empty()) {
        // Copied, as the pop destroys the entry and the pushes further down may reallocate the
        // stack.
        Item item = stack.back();
        stack.pop_back();
        GameObject* go = item.go;
        if (!go->activeInHierarchy()) continue;
        Parts parts = PartsOf(go);
        if (go != start && HasOwnSorting(parts)) continue;  // drawn with its own order
        Placement here = startPlacement;
        if (go != start) {
            // Runs before the position and the placed rectangle are read below, since it places
            // the rectangle within that of the parent.
            if (parts.rect) parts.rect->PlaceIn(item.parentRect);
            const Transform* t = go->transform();
            const Vector3& p = t->localPosition;
            const Vector3& k = t->localScale;
            const Placement& up = item.parent;
            // Example: under a parent with offset 100 and scale 2, a local position of 30 lands on
            // 160, and a local scale of 0.5 gives a combined scale of 1.
            here.offset = {up.offset.x + up.scale.x * p.x, up.offset.y + up.scale.y * p.y,
                           up.offset.z + up.scale.z * p.z};
            here.scale = {up.scale.x * k.x, up.scale.y * k.y, up.scale.z * k.z};
        }
        // An object without a rectangle hands an empty one to its children, but its position and
        // scale still apply to them.
        const Rect local = parts.rect ? parts.rect->placedRect() : Rect{};
        const UiState st = Enter(parts, item.st);
        // Leaves out the whole subtree, not just this object's graphics.
        if (st.alpha <= 0) continue;
        const ScreenRect r = PlacedRect(here, local);
        DrawGraphics(s, parts, r, st);
        UiState child = st;
        if (parts.clips && parts.rect) child.clip = Intersect(child.clip, ClipOf(s, r));
        // With nothing left of the clip, no descendant in this walk could show, so the subtree is
        // not visited.
        if (child.clip.empty()) continue;
        // Pushed in reverse so that the first child is popped first; later siblings are then drawn
        // over earlier ones.
        for (auto it = go->children().rbegin(); it != go->children().rend(); ++it)
            stack.push_back({*it, child, here, local});
    }
}

}  // namespace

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
        // Inactive objects hide their whole subtree, including nested canvases with their own
        // order.
        if (!go->activeInHierarchy()) continue;
        for (const auto& comp : go->components()) {
            if (Classify(comp.get()) != Kind::Canvas || !comp->enabled()) continue;
            auto* c = static_cast<reef::Canvas*>(comp.get());
            // Any other nested canvas is drawn as part of the canvas above it.
            if (c->overrideSorting || c->isRootCanvas())
                canvases.push_back({c, c->sortingOrder, int(canvases.size())});
            // Only the first enabled canvas of an object counts, the same one that PartsOf picks.
            break;
        }
        stack.insert(stack.end(), go->children().rbegin(), go->children().rend());
    }
    // The sort has to be stable: canvases found with orders 5, 0, 5 are drawn as 0, then the two
    // with 5 in the order the walk met them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (const Entry& e : canvases) DrawCanvas(s, *e.canvas);
    Flush(s);
}

}  // namespace reef::draw
