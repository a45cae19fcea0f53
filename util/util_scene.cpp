/*
 * Gives scene code its helpers for object trees, draw order, pointer and camera positions,
 * textures, screen orientation and video. The draw-order functions gather canvases and renderers
 * through Collect into one shared list of pointers and then rewrite orders or layers through it.
 * The pointer functions start from PointerPosition, which hides the difference between touch and
 * mouse. Missing objects mostly give a neutral result such as null, zero or "0", so callers cannot
 * always tell that from a real answer.
 */
#include "util/util_scene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <system_error>

#include "engine/assets/texture.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/io/atomic_file.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sorting_layer.h"
#include "engine/render/video_player.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"

namespace reef {

namespace {

// One draw-order carrier: a canvas or a renderer.
struct Carrier {
    // Points into the component itself, so writing through it changes the component and it is
    // valid only while that component lives.
    int* order;
    int* layer;
};

// The canvases, then the renderers, below root (root included).
std::vector<Carrier>& Collect(GameObject* root, bool includeInactive) {
    // There is one list for all callers: a second Collect call overwrites what the first returned.
    // Finish with a result before calling again, and stay on one thread.
    static std::vector<Carrier> sortingOrderList;  // reused: no allocation per call
    sortingOrderList.clear();
    if (!root) return sortingOrderList;
    for (Canvas* c : root->GetComponentsInChildren<Canvas>(includeInactive))
        sortingOrderList.push_back({&c->sortingOrder, &c->sortingLayerID});
    for (Renderer* r : root->GetComponentsInChildren<Renderer>(includeInactive))
        sortingOrderList.push_back({&r->sortingOrder, &r->sortingLayerID});
    return sortingOrderList;
}

std::string Where(const GameObject* go) {
    return go ? "'" + go->Path() + "'" : "(none)";
}

}  // namespace

int SceneUtil::DefaultRandomInt(int n) {
    static std::mt19937 gen{std::random_device{}()};
    // Gives 0 to n - 1. The test keeps an n of 0 or less from reaching the distribution, which
    // needs a range that is not reversed.
    return n > 0 ? std::uniform_int_distribution<int>(0, n - 1)(gen) : 0;
}

// Can be replaced, for example by a fixed sequence; PointToOutScreen draws its random height
// through it.
std::function<int(int)> SceneUtil::randomInt = &SceneUtil::DefaultRandomInt;

GameObject* SceneUtil::Child(GameObject* go, std::string_view subnode) {
    return go ? go->FindChild(subnode) : nullptr;
}

GameObject* SceneUtil::Peer(GameObject* go, std::string_view subnode) {
    return go && go->parent() ? go->parent()->FindChild(subnode) : nullptr;
}

void SceneUtil::ClearChild(GameObject* go) {
    if (!go) return;
    // Works on a copy, so the loop does not depend on how Destroy treats the real child list. The
    // last child goes first.
    const std::vector<GameObject*> children = go->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) GameObject::Destroy(*it);
}

void SceneUtil::SetLayer(GameObject* go, int layer) {
    if (!go) return;
    // Walks the whole tree with its own stack instead of recursion, so depth costs no call stack.
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->layer = layer;
        stack.insert(stack.end(), o->children().begin(), o->children().end());
    }
}

void SceneUtil::SetRectHeight(GameObject* go, float hight) {
    std::ostringstream text;
    text << "hight" << hight;
    // Logged before the null check, so the message appears even when there is no object.
    Debug::Log(text.str());
    if (!go) return;
    if (auto* rt = go->GetComponent<RectTransform>()) rt->sizeDelta.y = hight;
}

void SceneUtil::SetRenderOrder(GameObject* root, int orderInLayer, bool includeInactive) {
    for (Carrier& c : Collect(root, includeInactive)) *c.order = orderInLayer;
}

void SceneUtil::SetRenderLayer(GameObject* root, const std::string& sortingLayerName,
                               bool includeInactive) {
    const int id = SortingLayer::NameToID(sortingLayerName);
    for (Carrier& c : Collect(root, includeInactive)) *c.layer = id;
}

int SceneUtil::AdjustRenderOrder(GameObject* root, int orderInLayer, bool includeInactive) {
    auto& list = Collect(root, includeInactive);
    // Starts at 0, so orders are only ever raised. The 64-bit type keeps the subtraction from
    // overflowing for orders far apart.
    std::int64_t shift = 0;
    for (const Carrier& c : list)
        shift = std::max<std::int64_t>(shift, std::int64_t(orderInLayer) - *c.order);
    // All carriers move by the same amount and keep their distances. Orders 3, 5 and 8 with
    // orderInLayer 10 shift by 7 to 10, 12 and 15.
    for (Carrier& c : list) *c.order = int(*c.order + shift);
    list.clear();
    // This is the requested order plus the shift, 17 in that example, and not the highest order in
    // the tree.
    return int(orderInLayer + shift);
}

int SceneUtil::AdjustRenderOrderAndLayer(GameObject* root, int layerID, int orderInLayer,
                                         bool includeInactive) {
    // The layers must be done before the next call, which fills the shared list anew.
    for (Carrier& c : Collect(root, includeInactive)) *c.layer = layerID;
    return AdjustRenderOrder(root, orderInLayer, includeInactive);
}

int SceneUtil::UpdateRenderOrder(GameObject* root, int minOrder, bool includeInactive) {
    auto& list = Collect(root, includeInactive);
    if (list.empty()) return minOrder;
    // Sorting brings equal orders together, so that one pass can number them.
    std::stable_sort(list.begin(), list.end(),
                     [](const Carrier& a, const Carrier& b) { return *a.order < *b.order; });
    // Packs the orders into consecutive ranks from minOrder + 1, with equal ones staying equal.
    // With minOrder 100, the orders 2, 5, 5 and 9 become 101, 102, 102 and 103, and 103 is
    // returned.
    int rank = 1;
    int highest = *list.front().order;
    int last = minOrder;
    for (Carrier& c : list) {
        // The old order is read before it is overwritten, because `highest` is compared in old
        // values, not new ones.
        const int previous = *c.order;
        if (previous > highest) {
            ++rank;
            highest = previous;
        }
        last = *c.order = minOrder + rank;
    }
    list.clear();
    return last;
}

int SceneUtil::UpdateRenderOrderAndLayer(GameObject* root, int layerID, int minOrder,
                                         bool includeInactive) {
    for (Carrier& c : Collect(root, includeInactive)) *c.layer = layerID;
    return UpdateRenderOrder(root, minOrder, includeInactive);
}

int SceneUtil::GetRenderOrder(Component* c) {
    if (auto* canvas = dynamic_cast<Canvas*>(c)) return canvas->sortingOrder;
    if (auto* r = dynamic_cast<Renderer*>(c)) return r->sortingOrder;
    // Null ends up here too, since dynamic_cast of a null pointer gives null.
    return 0;
}

void SceneUtil::SetRenderOrder(Component* c, int order) {
    if (auto* canvas = dynamic_cast<Canvas*>(c)) canvas->sortingOrder = order;
    if (auto* r = dynamic_cast<Renderer*>(c)) r->sortingOrder = order;
}

bool SceneUtil::PointerPosition(Vector2& out) {
    if (Application::isMobilePlatform()) {
        // Without a finger on the screen there is no pointer, and `out` is left as it was.
        if (Input::touchCount() == 0) return false;
        out = Input::GetTouch(0).position;
        return true;
    }
    const Vector3 m = Input::mousePosition();
    out = {m.x, m.y};
    return true;
}

Vector3 SceneUtil::PointerToWorldInRect(RectTransform* canvasRect, Camera* camera) {
    Vector2 p;
    if (!canvasRect || !PointerPosition(p)) return {};
    Canvas* canvas = Canvas::Enclosing(canvasRect->gameObject());
    // The canvas around the rectangle may be nested; the render mode is read from the root one.
    if (canvas) canvas = canvas->rootCanvas();
    // An overlay canvas is in screen pixels whatever camera is named.
    if (!camera || !canvas || canvas->renderMode == RenderMode::ScreenSpaceOverlay) {
        Vector3 world;
        RectTransformUtility::ScreenPointToWorldPointInRectangle(canvasRect, p, &world);
        return world;
    }
    // Where the camera's ray through the pointer meets the rectangle's plane.
    const Transform* t = canvasRect->transform();
    const Vector3 normal = t->forward();
    const Ray ray = camera->ScreenPointToRay({p.x, p.y, 0});
    const float denom = Vector3::Dot(ray.direction, normal);
    // The ray runs almost parallel to the plane, so the division below would give a huge or
    // infinite distance. The rectangle's own position stands in.
    if (std::fabs(denom) < 1e-6f) return t->position();
    // Solves for the distance along the ray: from (0, 0, -10) along (0, 0, 1) to a plane through
    // the origin facing z, it is 10 / 1 = 10.
    const float dist = Vector3::Dot(t->position() - ray.origin, normal) / denom;
    return ray.GetPoint(dist);
}

Vector3 SceneUtil::Pos2DTo3D(Camera* camera2D, Camera* camera3D, Vector3 pos2D) {
    if (!camera2D || !camera3D) return {};
    // The z of the screen point is carried over as well, so the depth seen by the 2D camera is the
    // depth used for the 3D one.
    return camera3D->ScreenToWorldPoint(camera2D->WorldToScreenPoint(pos2D));
}

RaycastHit SceneUtil::Check2DHit3D(Vector3 pos2d, Camera* camera2d, Camera* camera3d) {
    if (!camera2d || !camera3d) return {};
    const Vector3 screen = camera2d->WorldToScreenPoint(pos2d);
    const Ray ray = camera3d->ScreenPointToRay(screen);
    // Only colliders on the "3D" layer count, at any distance.
    return Physics::Raycast(ray, INFINITY, LayerMask::GetMask({"3D"}));
}

GameObject* SceneUtil::FindAncestorWith(GameObject* go, std::string_view typeName) {
    // Starts with `go` itself and moves up, so the nearest match wins.
    for (; go; go = go->parent())
        for (Component* c : go->GetComponents<Component>())
            if (c->TypeName() == typeName) return go;
    return nullptr;
}

std::string SceneUtil::GetColliderName() {
    Vector2 p;
    Camera* cam = Camera::main();
    if (!PointerPosition(p) || !cam) return "0";
    const Vector3 world = cam->ScreenToWorldPoint({p.x, p.y, 0});
    Collider2D* hit = Physics2D::OverlapPoint({world.x, world.y});
    if (!hit) return "0";
    // The collider may sit on a child, so the search goes up to the object with the
    // FishController, and it is that object's name which is returned.
    GameObject* fish = FindAncestorWith(hit->gameObject(), "FishController");
    return fish ? fish->name : "0";
}

bool SceneUtil::IsPointerOverUIObject() {
    EventSystem* es = EventSystem::current();
    // With no event system the pointer counts as being over the UI, while a mobile screen with no
    // touch counts as not over it.
    if (!es) return true;
    if (Application::isMobilePlatform()) {
        if (Input::touchCount() == 0) return false;
        return es->IsPointerOverGameObject(Input::GetTouch(0).fingerId);
    }
    return es->IsPointerOverGameObject();
}

float SceneUtil::Angle2D(Vector3 from, Vector3 to) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    float theta = std::atan2(dy, dx) * 180.0f / 3.14159265358979f;
    if (theta < 0) theta += 360;
    // A tiny negative angle plus 360 can round to exactly 360 in float; this brings it back to 0.
    if (theta >= 360) theta -= 360;
    // The result lies above -360 and up to 0: a target straight up is 90 degrees and gives -270,
    // straight down gives -90, and to the right gives 0.
    return theta > 0 ? theta - 360 : 0;
}

Vector3 SceneUtil::PointToOutScreen(Camera* cameraMain, Transform* myTrans, int bodyWidth,
                                    bool toDir, float isRandomY) {
    if (!cameraMain || !myTrans) return {};
    const Vector3 s = cameraMain->WorldToScreenPoint(myTrans->position());
    const int W = Screen::width, H = Screen::height;
    const int half = W / 2;
    float x;
    // Here `bodyWidth` picks the side: 2 is right, 1 is left, and other values take the half of
    // the screen the object is in. `isRandomY` is the margin beyond the edge in pixels.
    if (bodyWidth == 2) {
        x = W + isRandomY;
    } else if (bodyWidth == 1) {
        x = -isRandomY;
    } else if (s.x >= half) {
        // With W = 1000 and a margin of 100, an object at 800 goes to 1100. One at 1200 is already
        // past that and goes on to 1300 instead of coming back. The left side below mirrors this.
        x = s.x > W + isRandomY ? s.x + isRandomY : W + isRandomY;
    } else {
        x = s.x < -isRandomY ? s.x - isRandomY : -isRandomY;
    }
    // randomInt excludes its bound, so H + 1 lets the top edge H come up too.
    const float y = toDir ? float(randomInt(H + 1)) : s.y;
    // Keeping s.z puts the new point at the same depth from the camera.
    return cameraMain->ScreenToWorldPoint({x, y, s.z});
}

std::shared_ptr<Texture2D> SceneUtil::Url2QRCode(const std::string& url, int width, int height) {
    if (url.empty()) return nullptr;
    std::string error;
    auto tex = EncodeQrCode(url, width, height, &error);
    if (!tex) Debug::LogError("Util.Url2QRCode: " + error);
    return tex;
}

std::shared_ptr<Texture2D> SceneUtil::RotateTexture(const Texture2D& tex) {
    const int w = tex.width(), h = tex.height();
    // A quarter turn swaps the sides, so the new texture is h wide and w high.
    auto out = std::make_shared<Texture2D>(h, w, tex.name());
    out->filterMode = tex.filterMode;
    const auto& src = tex.pixels();
    auto& dst = out->pixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t from = (std::size_t(y) * w + x) * 4;
            // For w = 3 and h = 2, pixel (0, 0) lands at (0, 2), which is pixel 4 of the new
            // buffer and byte 16. Rows there are h pixels long, hence the factor h.
            const std::size_t to = (std::size_t(w - 1 - x) * h + y) * 4;  // at (y, w - 1 - x)
            std::copy_n(&src[from], 4, &dst[to]);
        }
    return out;
}

bool SceneUtil::EncodeTextureToPNG(const Texture2D& tex, const std::string& path,
                                   const std::string& name) {
    // The parts are joined without a separator, so with a name given `path` must end in one:
    // "pic/" and "a.png". Without a name, `path` is the whole file name and no folder is created.
    const std::string target = name.empty() ? path : path + name;
    const auto png = tex.EncodeToPNG();
    if (png.empty()) {
        Debug::LogError("Util.EncodeTextureToPNG: the texture '" + tex.name() +
                        "' has no pixels; nothing written to " + target);
        return false;
    }
    try {
        if (!name.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(path, ec);
            if (ec)
                throw std::runtime_error("cannot create the folder " + path + ": " + ec.message());
        }
        WriteFileAtomically(target, {reinterpret_cast<const char*>(png.data()), png.size()});
        return true;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Util.EncodeTextureToPNG: ") + e.what());
        return false;
    }
}

std::shared_ptr<Texture2D> SceneUtil::GeTexByData(std::string_view data) {
    std::string error;
    auto tex = Texture2D::Decode(
        "", {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}, &error);
    if (!tex) Debug::LogError("Util.GeTexByData: " + error);
    return tex;
}

void SceneUtil::SetRawImageByData(RawImage* rawImg, std::string_view data) {
    if (!rawImg) return;
    std::string error;
    auto tex = Texture2D::Decode(
        "", {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}, &error);
    if (!tex)
        Debug::LogError("Util.SetRawImageByData " + Where(rawImg->gameObject()) + ": " + error);
    // After a failed decode this assigns null, so the previous picture is removed and not left
    // showing.
    rawImg->texture = std::move(tex);
    // Undoes a crop set for an earlier texture, so the whole new one is shown.
    rawImg->uvRect = {0, 0, 1, 1};
}

void SceneUtil::SetTextureFormate(Texture2D& texture) {
    texture.filterMode = FilterMode::Point;
}

void SceneUtil::ChangeScreen(bool state) {
    if (state) {
        Screen::orientation = ScreenOrientation::Portrait;
        return;
    }
    // A landscape side is set first; auto-rotation then follows, with both portrait positions
    // turned off so that turning the device only swaps the landscape sides.
    Screen::orientation = ScreenOrientation::LandscapeLeft;
    Screen::orientation = ScreenOrientation::AutoRotation;
    Screen::autorotateToPortrait = false;
    Screen::autorotateToPortraitUpsideDown = false;
    Screen::autorotateToLandscapeLeft = true;
    Screen::autorotateToLandscapeRight = true;
}

std::shared_ptr<RenderTexture> SceneUtil::CreatRender() {
    const int w = Screen::width, h = Screen::height;
    // Landscape below 2:1 (whole-number ratio 1) is 1920 x 1080 whatever its exact shape; wider
    // screens keep their shape at a height of 1080, and so do portrait ones on their short side.
    if (w <= 0 || h <= 0 || (w >= h && w / h == 1))
        return std::make_shared<RenderTexture>(1920, 1080, 0);
    // 1080.0 makes the division a floating-point one, so the shape is not lost: 2400 x 1000 gives
    // 2592 x 1080. A portrait screen of 720 x 1280 gives 1080 x 1920 below.
    if (w >= h) return std::make_shared<RenderTexture>(int(std::lround(1080.0 * w / h)), 1080, 0);
    return std::make_shared<RenderTexture>(1080, int(std::lround(1080.0 * h / w)), 0);
}

void SceneUtil::VedioPlay(GameObject* target, int fileLocation, const std::string& path) {
    if (!target) return;
    auto* player = target->GetComponent<VideoPlayer>();
    if (!player) {
        Debug::LogWarning("Util.VedioPlay: " + Where(target) + " has no VideoPlayer");
        return;
    }
    // `fileLocation` is converted without a range check, so it must be a valid
    // VideoPlayer::FileLocation number.
    player->OpenVideoFromFile(VideoPlayer::FileLocation(fileLocation), path, true);
}

void SceneUtil::VedioStop(GameObject* target) {
    if (!target) return;
    if (auto* player = target->GetComponent<VideoPlayer>()) player->Stop();
}

void SceneUtil::VideoLoopPointReached(VideoPlayer* player, std::function<void()> callback) {
    if (!player) return;
    // Each call adds one more listener and none is removed here, so registering the same callback
    // twice makes it run twice per loop.
    player->loopPointReached.AddListener([callback = std::move(callback)](VideoPlayer*) {
        if (callback) callback();
    });
}

}  // namespace reef
