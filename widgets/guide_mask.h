#pragma once
#include <array>
#include <memory>
#include <string>

#include "engine/assets/material.h"
#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"

namespace reef {

// Drives a tutorial mask: the full-screen image on this object darkens everything but a hole
// (a circle, optionally a second one, or a rectangle) around a target image. The hole starts as
// large as the canvas and shrinks smoothly to the requested size. The hole is described by the
// image's material: "_Center", "_Center2", "_IsSetCenter2", "_Silder" (the circle's radius),
// "_Width", "_Height" (the rectangle), all in the canvas's local units, and the keyword
// GUIDE_SQUARE in rectangle mode. The material is the image's own copy.
class GuideHighlightMask : public Component {
public:
    std::string TypeName() const override { return "GuideHighlightMask"; }
    static constexpr const char* kShader = "UI/GuideMask";
    static constexpr const char* kSquareKeyword = "GUIDE_SQUARE";

    float speed = 0.3f;
    Ref<Image> target;
    Ref<Canvas> canvas;
    Vector2 centerV2;
    Vector2 center2V2;
    std::shared_ptr<Material> material;
    float diameter = 0;
    float current = 0;
    bool isSquare = false;
    float widthValue = 0, heightValue = 0;
    float curWidth = 0, curHeight = 0;
    std::array<Vector3, 4> corners{};
    float yVelocity = 0;

    void Execute(Image* tar, Canvas* canv, Vector2 cen, Vector2 cen2, float silder);
    void SquareExecute(GameObject* mask, GameObject* area, GameObject* canv);
    void Update() override;

    // Critically damped smoothing of `x` toward `y`; see the .cpp.
    static float SmoothDamp(float x, float y, float& v, float T, float t);

private:
    bool Show();
    Material* Mat();

    bool missingImageReported_ = false;
};

}  // namespace reef
