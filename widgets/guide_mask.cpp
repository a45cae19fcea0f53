/*
 * Steers attention to a target by shrinking a hole in a mask image's material, round or
 * rectangular. Execute and SquareExecute store the target and final size, then call Show, which
 * places the hole, starts it large enough to reach the farthest canvas corner and activates the
 * object. Update then eases the current size towards the final one each frame through SmoothDamp.
 * Both shapes share the material from Mat, and isSquare selects which shader values and keyword
 * apply.
 */
#include "widgets/guide_mask.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"

namespace reef {

namespace {

bool Approximately(float a, float b) {
    // The tolerance is a millionth of the larger magnitude: at 1000, changes under 0.001 count as
    // none.
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1e-37f);
}

float Sane(float v) {
    return std::isfinite(v) ? v : 0;
}

Vector2 Sane(Vector2 v) {
    return {Sane(v.x), Sane(v.y)};
}

}  // namespace

// ω = 2 / T; k = ωt; e = 1 / (1 + k + 0.48k² + 0.235k³); c = x − y; u = (v + ωc)t;
// v ← (v − ωu)e; result y + (c + u)e, held at the target once it passes it.
float GuideHighlightMask::SmoothDamp(float x, float y, float& v, float T, float t) {
    // The floor keeps 2 / T finite for a zero or negative time. Example: x = 100, y = 0, v = 0, T
    // = 0.1, t = 0.02 give w = 20, k = 0.4, e = 0.67, u = 40, so r is about 93.8 and v about -536.
    // With t = 0 the value and velocity stay put.
    T = std::max(0.0001f, T);
    const float w = 2 / T, k = w * t;
    const float e = 1 / (1 + k + 0.48f * k * k + 0.235f * k * k * k);
    const float c = x - y;
    const float u = (v + w * c) * t;
    v = (v - w * u) * e;
    float r = y + (c + u) * e;
    // True when r has passed the target from either side, or when x already equals y and r does
    // not exceed it; clearing v prevents a swing back.
    if ((y - x > 0) == (r > y)) {
        r = y;
        v = 0;
    }
    return r;
}

Material* GuideHighlightMask::Mat() {
    auto* img = gameObject()->GetComponent<Image>();
    if (!material) {
        // The image's own copy: setting the hole never changes a material shared with others.
        material = img && img->material ? std::make_shared<Material>(*img->material)
                                        : std::make_shared<Material>(kShader);
    }
    // Assigned on each call, so an image that was added or given another material later gets the
    // mask's copy again.
    if (img)
        img->material = material;
    else if (!missingImageReported_)
        Debug::LogError("GuideHighlightMask: no mask image on " + gameObject()->Path());
    // Logs once per loss: finding an image again rearms the message.
    missingImageReported_ = !img;
    return material.get();
}

void GuideHighlightMask::Execute(Image* tar, Canvas* canv, Vector2 cen, Vector2 cen2,
                                 float silder) {
    isSquare = false;
    target = tar;
    canvas = canv;
    centerV2 = Sane(cen);
    center2V2 = Sane(cen2);
    // Negative and non-finite sizes become 0, which Show replaces with its default.
    diameter = std::max(0.f, Sane(silder));
    Show();
}

void GuideHighlightMask::SquareExecute(GameObject*, GameObject* area, GameObject* canv) {
    isSquare = true;
    // The area needs an Image as well as a RectTransform; without one the target is null and Show
    // logs and returns false.
    target = area ? area->GetComponent<Image>() : nullptr;
    canvas = canv ? canv->GetComponent<Canvas>() : nullptr;
    auto* rt = area ? area->GetComponent<RectTransform>() : nullptr;
    const Vector2 size = rt ? Sane(rt->size()) : Vector2{};
    widthValue = size.x;
    heightValue = size.y;
    Show();
}

bool GuideHighlightMask::Show() {
    if (!canvas) {
        if (GameObject* go = GameObject::Find("Canvas")) canvas = go->GetComponent<Canvas>();
    }
    RectTransform* canvasRect =
        canvas ? canvas->gameObject()->GetComponent<RectTransform>() : nullptr;
    RectTransform* targetRect =
        target ? target->gameObject()->GetComponent<RectTransform>() : nullptr;
    // Leaves before the material or the object's active state is touched.
    if (!canvasRect || !targetRect) {
        Debug::LogError("GuideHighlightMask: no target or canvas to show the hole on");
        return false;
    }
    corners = targetRect->GetWorldCorners();
    if (isSquare) {
        if (widthValue == 0) widthValue = 1500;
        if (heightValue == 0) heightValue = 200;
    } else if (diameter == 0) {
        diameter = 115;
    }
    const float left = corners[0].x, bottom = corners[0].y;
    // Corner 0 is the bottom left and corner 2 the top right. Corners (100, 200) and (300, 260)
    // with an offset of (0, 10) give the centre (200, 240).
    const float w = corners[2].x - corners[0].x, h = corners[2].y - corners[0].y;
    const Vector2 screen{left + w / 2 + centerV2.x, bottom + h / 2 + centerV2.y};
    Vector2 centre;
    RectTransformUtility::ScreenPointToLocalPointInRectangle(canvasRect, screen, &centre);
    Material* m = Mat();
    m->SetVector("_Center", {centre.x, centre.y, 0, 0});
    // A second centre of (0, 0) means there is none. It is taken as a screen point, not as an
    // offset from the target like the first.
    if (center2V2.x != 0 || center2V2.y != 0) {
        Vector2 second;
        RectTransformUtility::ScreenPointToLocalPointInRectangle(canvasRect, center2V2, &second);
        m->SetVector("_Center2", {second.x, second.y, 0, 0});
        m->SetFloat("_IsSetCenter2", 1);
    } else {
        m->SetFloat("_IsSetCenter2", 0);
    }
    float far = 0;
    for (const Vector3& c : canvasRect->GetWorldCorners()) {
        Vector2 local;
        RectTransformUtility::ScreenPointToLocalPointInRectangle(canvasRect, {c.x, c.y}, &local);
        far = std::max(far, std::hypot(local.x - centre.x, local.y - centre.y));
    }
    if (isSquare) {
        // A hole still wider than the canvas keeps its size. Sane matters here because std::max
        // would return a NaN given as its first argument.
        curWidth = std::max(Sane(curWidth), far);
        curHeight = std::max(Sane(curHeight), far);
        m->SetFloat("_Width", curWidth);
        m->SetFloat("_Height", curHeight);
        m->EnableKeyword(kSquareKeyword);
    } else {
        current = std::max(Sane(current), far);
        m->SetFloat("_Silder", current);
        m->DisableKeyword(kSquareKeyword);
    }
    gameObject()->SetActive(true);
    return true;
}

void GuideHighlightMask::Update() {
    // No material exists until Show has succeeded once.
    if (!material) return;
    const float dt = Time::deltaTime();
    if (isSquare) {
        const float w = SmoothDamp(curWidth, widthValue, yVelocity, 0.1f, dt);
        const float h = SmoothDamp(curHeight, heightValue, yVelocity, 0.1f, dt);
        if (!Approximately(w, curWidth)) material->SetFloat("_Width", curWidth = w);
        if (!Approximately(h, curHeight)) material->SetFloat("_Height", curHeight = h);
        return;
    }
    // speed serves as the smoothing time, so a larger value closes the hole more slowly.
    const float c = SmoothDamp(current, diameter, yVelocity, Sane(speed), dt);
    // A change too small to matter leaves both the shader value and current as they were.
    if (!Approximately(c, current)) material->SetFloat("_Silder", current = c);
}

}  // namespace reef
