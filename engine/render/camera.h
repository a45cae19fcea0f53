// A view of the world: what it draws (culling mask), in what order (depth), onto which part
// of the screen (viewport rectangle) or into which texture.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/base/math.h"
#include "engine/base/ray.h"
#include "engine/base/rect.h"
#include "engine/base/ui_color.h"
#include "engine/core/component.h"

namespace reef {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Component {
public:
    std::string TypeName() const override { return "Camera"; }

    float depth = 0;  // cameras draw from the lowest depth up
    bool orthographic = true;
    float orthographicSize = 5;  // half the view's height in world units
    float fieldOfView = 60;      // vertical, degrees (perspective)
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    int cullingMask = -1;   // the object layers drawn
    Rect rect{0, 0, 1, 1};  // the viewport, normalised
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    std::shared_ptr<Texture2D> targetTexture;  // null: the screen

    // The first enabled camera tagged "MainCamera", or null.
    static Camera* main();
    // The enabled cameras, by depth (lowest first).
    static std::vector<Camera*> allCameras();

    // The view in pixels: the screen (or target texture) times `rect`.
    Rect pixelRect() const;
    float aspect() const;

    // Screen points are in pixels from the lower-left corner, z the distance from the camera.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // The ray from the near plane through the screen (viewport) point; z is ignored.
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;
};

}  // namespace reef
