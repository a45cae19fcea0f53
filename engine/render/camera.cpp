/*
 * Finds the enabled cameras and converts points between world, viewport and screen space. Viewport
 * coordinates are the middle step: screen conversions go through them, using pixelRect for scale
 * and offset. World conversions work in the camera's own axes, with the half height and half width
 * of the view at the point's depth.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace reef {

// Searches in depth order, so of several tagged cameras the one with the lowest depth wins.
Camera* Camera::main() {
    for (Camera* c : allCameras())
        if (c->gameObject()->tag == "MainCamera") return c;
    return nullptr;
}

// Walks the world's roots on each call. The stable sort keeps cameras of equal depth in the order
// the walk found them.
std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> cameras;
    for (GameObject* root : World::Get().roots())
        for (Camera* c : root->GetComponentsInChildren<Camera>())
            if (c->enabled()) cameras.push_back(c);
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return cameras;
}

// On a 1920 by 1080 screen, a rect of {0.5, 0, 0.5, 1} gives x 960, width 960 and height 1080.
Rect Camera::pixelRect() const {
    const float w = targetTexture ? float(targetTexture->width()) : float(Screen::width);
    const float h = targetTexture ? float(targetTexture->height()) : float(Screen::height);
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

// A view without height counts as square, which avoids dividing by zero.
float Camera::aspect() const {
    const Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1;
}

// Orthographic example: size 5 and aspect 2 give half extents 10 and 5, so the local point (5,
// 2.5) lands at (0.75, 0.75).
Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Transform* t = transform();
    const Vector3 local = t->InverseTransformDirection(world - t->position());
    const float z = local.z;
    float halfH = orthographicSize;
    if (!orthographic) {
        const float tanHalf = std::tan(fieldOfView * 0.5f * 3.14159265f / 180);
        // The absolute depth keeps the half height positive behind the camera, and the tiny value
        // stands in for depth 0, which would otherwise divide by zero.
        halfH = (z != 0 ? std::fabs(z) : 1e-6f) * tanHalf;
    }
    const float halfW = halfH * aspect();
    if (halfH == 0) return {0.5f, 0.5f, z};
    return {0.5f + local.x / (2 * halfW), 0.5f + local.y / (2 * halfH), z};
}

// In perspective the half height grows with z, so z decides how far from the centre the point
// lands; in orthographic it sets just the depth.
Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    const Transform* t = transform();
    const float z = viewport.z;
    float halfH = orthographicSize;
    if (!orthographic) halfH = z * std::tan(fieldOfView * 0.5f * 3.14159265f / 180);
    const float halfW = halfH * aspect();
    const Vector3 local{(viewport.x - 0.5f) * 2 * halfW, (viewport.y - 0.5f) * 2 * halfH, z};
    return t->position() + t->TransformDirection(local);
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
    const Rect r = pixelRect();
    return {r.width > 0 ? (screen.x - r.x) / r.width : 0,
            r.height > 0 ? (screen.y - r.y) / r.height : 0, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
    const Rect r = pixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

// Orthographic rays run parallel to the camera's forward; perspective rays fan out from its
// position through the near plane point.
Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    const Vector3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    if (orthographic) return Ray(onNear, transform()->forward());
    return Ray(onNear, onNear - transform()->position());
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

}  // namespace reef
