// The cameras' sprite renderers: gathered by sorting layer, order, render queue and hierarchy
// order, then drawn through each enabled camera into its viewport.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/draw/draw_context.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace reef::draw {

namespace {

constexpr float kPixelsPerUnit = 100;  // sprite pixels per world unit

// The sort keys are read once per frame while gathering; `sequence` is the visit order and breaks
// ties when the other keys are equal.
struct SpriteItem {
    SpriteRenderer* renderer;
    int layerValue, order, queue, sequence;
};

// Needs a sprite with a texture, which DrawCameras checks before it queues the renderer.
void DrawSprite(State& s, const Camera& cam, SpriteRenderer& sr, const Clip& clip) {
    const auto& sprite = sr.sprite;
    const auto& tex = sprite->texture();
    SDL_Texture* t = Upload(s, tex);
    const Rect r = sprite->rect();
    const float w = r.width / kPixelsPerUnit, h = r.height / kPixelsPerUnit;
    // The pivot is a fraction of the sprite's size and lands on the object's origin: a 200 x 100
    // pixel sprite with pivot (0.5, 0.5) is 2 x 1 units and starts at (-1, -0.5).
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
    // The placeholder has its own size, so it keeps the full 0..1 range instead of the sprite's
    // part.
    if (t != s.placeholder && tex->width() > 0 && tex->height() > 0) {
        const float tw = float(tex->width()), th = float(tex->height());
        u0 = r.x / tw;
        u1 = (r.x + r.width) / tw;
        // Uploaded rows run top down, so v is reversed: in a 256 pixel high texture, a rect with y
        // 0 and height 64 gives vb 1 and vt 0.75.
        vb = 1 - r.y / th;
        vt = 1 - (r.y + r.height) / th;
    }
    // A flip swaps only the texture coordinates; the corners stay, so the sprite mirrors within
    // its own outline.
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

}  // namespace

void DrawCameras(State& s) {
    std::vector<SpriteItem> items;
    int sequence = 0;
    // Pushed in reverse so that the first root is popped first; children go on the same way below,
    // which gives parents before children and siblings in order.
    std::vector<GameObject*> stack(World::Get().roots().rbegin(), World::Get().roots().rend());
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        // Skipping here also drops the whole subtree, since its children are never pushed.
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
        // The viewport counts y from the bottom, the clip from the top: on a 720 pixel high
        // target, y 0 with height 360 gives a clip top of 360.
        Clip clip{true,
                  {int(std::lround(pr.x)), int(std::lround(s.height - pr.y - pr.height)),
                   int(std::lround(pr.width)), int(std::lround(pr.height))}};
        clip = Intersect(clip, Clip{true, {0, 0, s.width, s.height}});
        if (cam->clearFlags == CameraClearFlags::SolidColor ||
            cam->clearFlags == CameraClearFlags::Skybox) {
            // The fill goes straight to the renderer, so collected quads must go out first, and an
            // earlier camera's clip must not cut it.
            Flush(s);
            ApplyClip(s, Clip{});
            const SDL_Color bg = ToSdl(cam->backgroundColor);
            SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(s.renderer, bg.r, bg.g, bg.b, bg.a);
            SDL_RenderFillRect(s.renderer, &clip.rect);
        }
        for (const SpriteItem& item : items) {
            GameObject* go = item.renderer->gameObject();
            // The mask keeps the shift within 0..31; layer 5 tests bit value 32.
            if ((cam->cullingMask & (1 << (go->layer & 31))) == 0) continue;
            DrawSprite(s, *cam, *item.renderer, clip);
        }
        // Quads still in the batch must land before the next camera fills its background.
        Flush(s);
    }
}

}  // namespace reef::draw
