/*
 * Holds small, mostly independent components: greying a graphic, button feedback, letter spacing,
 * a flowing-light material, screen fitting and slider events. They look up their neighbours on the
 * same object and generally do without a missing one, some logging an error. Gray instances share
 * a pool of materials, and the screen components share static ratios and design sizes, so a change
 * to those reaches more than one object.
 */
#include "widgets/small_components.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/animation/animator.h"
#include "engine/controls/ui_slider.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"

namespace reef {

// ---- Gray ----

std::deque<std::shared_ptr<Material>> Gray::materials;

// Takes a material from the pool, or makes one, and puts it on the graphic. It runs once until
// Clear, and a missing graphic does not stop it, so EnableGray and DisableGray have a material to
// work on afterwards.
void Gray::Init() {
    if (isInit) return;
    if (!materials.empty()) {
        material = materials.front();
        materials.pop_front();
    } else {
        material = std::make_shared<Material>(kShader, "UIGray");
    }
    graphic = gameObject()->GetComponent<Graphic>();
    if (graphic)
        graphic->material = material;
    else
        Debug::LogError("Gray: no graphic to grey on " + gameObject()->Path());
    // Follows the current isGray, so a value loaded with the component takes effect here.
    if (isGray)
        material->EnableKeyword(kKeyword);
    else
        material->DisableKeyword(kKeyword);
    isInit = true;
}

void Gray::EnableGray() {
    Init();
    isGray = true;
    material->EnableKeyword(kKeyword);
}

void Gray::DisableGray() {
    Init();
    isGray = false;
    material->DisableKeyword(kKeyword);
}

// Gives the material back for another Gray to use; a later EnableGray or DisableGray takes one
// again through Init.
void Gray::Clear() {
    if (!isInit) return;
    if (material) {
        // Materials wait in the pool with the keyword off.
        material->DisableKeyword(kKeyword);
        materials.push_back(material);
    }
    // The graphic must let go of the pooled material, or it would turn grey along with the next
    // owner. A material that someone else has put on it since is left alone.
    if (graphic && graphic->material == material) graphic->material = nullptr;
    material = nullptr;
    isInit = false;
}

// ---- ButtonAnimation, ButtonPointDown ----

void ButtonAnimation::Awake() {
    animator = gameObject()->GetComponent<Animator>();
}

void ButtonAnimation::Play(const char* state) {
    // Without an Animator the button simply shows no animation.
    if (Animator* a = animator.get()) a->Play(state, 0, 0);
}

void ButtonAnimation::SetIsJump(bool b) {
    IsJump = b;
    PlayRest();
}

void ButtonAnimation::OnPointerDown(PointerEventData&) {
    Play("Down");
}

void ButtonAnimation::OnPointerUp(PointerEventData&) {
    Play(IsJump ? "Jump" : "Up");
}

void ButtonAnimation::OnPointerClick(PointerEventData&) {
    Fire("ButtonAnimation.Click", Click, gameObject());
}

void ButtonPointDown::OnPointerDown(PointerEventData&) {
    // Set before the callback, so a handler that reads pointDown sees the new state.
    pointDown = true;
    m_startTime = Time::realtimeSinceStartup();
    Fire("ButtonPointDown.onPressDown", onPressDown);
}

void ButtonPointDown::OnPointerUp(PointerEventData&) {
    pointDown = false;
    // Reports how long the press lasted: down at 10.0 s and up at 10.4 s gives 0.4.
    Fire("ButtonPointDown.onPressUp", onPressUp, float(Time::realtimeSinceStartup() - m_startTime));
}

// ---- TextSpacing ----

void TextSpacing::ModifyMesh(std::vector<Vector3>& triangles, std::vector<Vector3>& quads) {
    if (!isActiveAndEnabled() || triangles.empty()) return;
    auto* text = gameObject()->GetComponent<Text>();
    if (!text) {
        Debug::LogError("Missing Text component");
        return;
    }
    Apply(text->text, _textSpacing, triangles, quads);
}

void TextSpacing::LateUpdate() {
    auto* text = gameObject()->GetComponent<Text>();
    if (!text) {
        // This runs each frame, so the flag keeps a missing Text from filling the log.
        if (!missingReported_) Debug::LogError("Missing Text component");
        missingReported_ = true;
        return;
    }
    // A spacing that is not finite counts as none, so it cannot spoil the layout.
    text->letterSpacing = std::isfinite(_textSpacing) ? _textSpacing : 0;
}

void TextSpacing::OnDisable() {
    // Undoes what LateUpdate set, since a disabled component should leave the text at its normal
    // spacing.
    if (auto* text = gameObject()->GetComponent<Text>()) text->letterSpacing = 0;
}

// Line 0 starts at vertex 0 and covers its length + 1 characters (its line feed has
// vertices too); each later line starts after the previous one's last vertex, the last line
// covering only its length. A line of start s and n characters ends at s + 6n − 1.
void TextSpacing::Apply(const std::string& text, float spacing, std::vector<Vector3>& triangles,
                        std::vector<Vector3>& quads) {
    if (!std::isfinite(spacing)) return;
    std::vector<size_t> lengths{0};
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            lengths.push_back(0);
            ++i;
            continue;
        }
        ++lengths.back();
        // The lead byte tells how many bytes the UTF-8 character takes, so a three-byte character
        // counts once, as it has one set of vertices.
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;  // one character
    }
    const size_t count = triangles.size();
    size_t start = 0;
    for (size_t line = 0; line < lengths.size() && start < count; ++line) {
        const size_t n = lengths[line] + (line + 1 < lengths.size() ? 1 : 0);
        const size_t end = std::min(count, start + 6 * n);  // one past the line's last vertex
        // Starts at the second character, as the first of each line stays put. For "ab\ncd" with
        // spacing 2, b moves by 2 and the line feed by 4; the next line starts at vertex 18, where
        // c stays and d moves by 2.
        for (size_t v = start + 6; v < end; ++v) {
            triangles[v].x += spacing * float((v - start) / 6);
            const size_t k = v / 6, r = v % 6;
            // Six triangle vertices share four quad corners: 0, 1, 2 and 4 map to corners 0 to 3,
            // while 3 and 5 repeat corners and are skipped. Vertex 10, for example, is character
            // 1, vertex 4, and so quad vertex 7.
            const size_t q = r <= 2 ? 4 * k + r : r == 4 ? 4 * k + 3 : SIZE_MAX;
            if (q < quads.size()) quads[q] = triangles[v];
        }
        start += 6 * n;
    }
}

// ---- SetFlowTexMaterial ----

void SetFlowTexMaterial::Awake() {
    maskableGraphic = gameObject()->GetComponent<Graphic>();
    auto* img = dynamic_cast<Image*>(maskableGraphic.get());
    if (img && img->sprite && img->sprite->texture()) {
        const Rect r = img->sprite->rect();
        const float tw = float(img->sprite->texture()->width());
        const float th = float(img->sprite->texture()->height());
        if (tw > 0 && th > 0) {
            widthRate = r.width / tw;
            heightRate = r.height / th;
            xOffsetRate = r.x / tw;
            yOffsetRate = r.y / th;
        }
    }
    char line[160];
    std::snprintf(line, sizeof line, " widthRate%g, heightRate%g， xOffsetRate%g， yOffsetRate%g",
                  widthRate, heightRate, xOffsetRate, yOffsetRate);
    Debug::Log(line);
}

void SetFlowTexMaterial::Start() {
    Graphic* g = maskableGraphic.get();
    if (!g) {
        Debug::LogError("SetFlowTexMaterial: no graphic on " + gameObject()->Path());
        return;
    }
    // The graphic's own copy, so that images sharing a material keep theirs.
    auto m = g->material ? std::make_shared<Material>(*g->material)
                         : std::make_shared<Material>(kShader);
    // An empty name leaves the texture of the copied material in place.
    if (!flowTex.empty()) m->SetTextureName("_FlowTex", flowTex);
    m->SetColor("_FlowlightColor", {tintCol.r, tintCol.g, tintCol.b, tintCol.a});
    m->SetFloat("_MoveSpeed", speed);
    m->SetVector("_Tiling", {tiling.x, tiling.y, 0, 0});
    m->SetFloat("_AmScale", amScale);
    m->SetFloat("_WidthRate", widthRate);
    m->SetFloat("_HeightRate", heightRate);
    m->SetFloat("_XOffset", xOffsetRate);
    m->SetFloat("_YOffset", yOffsetRate);
    m->SetFloat("_ClipSoftX", 10);
    m->SetFloat("_ClipSoftY", 10);
    m->SetFloat("_Width", width);
    g->material = m;
}

// ---- Screen adaptation ----

Vector2 UIStretchAdaptater::screenRatio{1, 1};
bool UIStretchAdaptater::bInit = false;

// Gives the stretch needed against a 16:9 design, on one axis at most: 2400 by 1080 gives {1.25,
// 1} and 1024 by 768 gives {1, 1.33}.
Vector2 UIStretchAdaptater::RatioFor(float w, float h) {
    constexpr float kDesign = 1.7777778f;
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(w > 0) || !(h > 0)) return {1, 1};
    const float a = w / h;
    if (a > kDesign) return {a / kDesign, 1};
    if (a < kDesign) return {1, (h / w) / 0.5625f};
    return {1, 1};
}

void UIStretchAdaptater::Awake() {
    // The first instance measures the screen for the others, so a later change of size is not
    // noticed while bInit stays true.
    if (!bInit) {
        screenRatio = RatioFor(float(Screen::width), float(Screen::height));
        bInit = true;
    }
    // The larger factor goes on both axes, which covers the screen without distorting the object.
    const float m = std::max(screenRatio.x, screenRatio.y);
    gameObject()->transform()->localScale = {m, m, 1};
}

float FixScreenRatio::windowRate = 1;
float FixScreenRatio::screenRate = 1;
float FixScreenRatio::width = 1920;
float FixScreenRatio::height = 1080;

namespace {

// rateW and rateH of the screen against the design size; 1, 1 for a degenerate size.
std::pair<float, float> Rates(float width, float height) {
    const float rw = float(Screen::width) / width, rh = float(Screen::height) / height;
    // A design size of zero makes the division infinite or NaN and ends here.
    if (!std::isfinite(rw) || !std::isfinite(rh) || !(rw > 0) || !(rh > 0)) return {1, 1};
    return {rw, rh};
}

}  // namespace

void FixScreenRatio::Awake() {
    scaler = gameObject()->GetComponent<CanvasScaler>();
    camera = gameObject()->GetComponent<Camera>();
    screenRate = height != 0 ? width / height : 1;
    const auto [rw, rh] = Rates(width, height);
    windowRate = std::min(rw, rh);
    // On a 2400 by 1080 screen with a 1920 by 1080 design, rw is 1.25 and rh is 1, so the match is
    // 1 and windowRate is 1.
    if (scaler) scaler->matchWidthOrHeight = rw > rh ? 1.f : 0.f;
}

float FixScreenRatioShare::windowRate = 1;
float FixScreenRatioShare::screenRate = 1;
float FixScreenRatioShare::width = 1920;
float FixScreenRatioShare::height = 1080;

// Only gathers references and the design ratio; the viewports change when Fit runs.
void FixScreenRatioShare::Awake() {
    scaler = gameObject()->GetComponent<CanvasScaler>();
    camera = gameObject()->GetComponent<Camera>();
    canvas = gameObject()->GetComponent<Canvas>();
    if (!canvasCamera && !canvasCameraPath.empty()) {
        GameObject* root = gameObject();
        while (root->parent()) root = root->parent();
        // The root is compared by name first because the path search looks below it.
        GameObject* go = root->name == canvasCameraPath ? root : root->FindChild(canvasCameraPath);
        if (go) canvasCamera = go->GetComponent<Camera>();
    }
    screenRate = height != 0 ? width / height : 1;
}

// Shrinks the viewport to the design's proportions and centres it. A 2400 by 1080 screen with a
// 1920 by 1080 design gives width 1 / 1.25 = 0.8 and a margin of 0.1 on each side; 1920 by 1440
// gives height 0.75 and margins of 0.125. Equal rates give the full view.
void FixScreenRatioShare::Fit() {
    const auto [rw, rh] = Rates(width, height);
    Rect viewport;
    float match;
    if (rw > rh) {
        windowRate = rh;
        match = 1;
        const float w = rh / rw;
        viewport = {(1 - w) / 2, 0, w, 1};
    } else {
        windowRate = rw;
        match = 0;
        const float h = rw / rh;
        viewport = {0, (1 - h) / 2, 1, h};
    }
    if (CanvasScaler* s = scaler.get()) {
        s->matchWidthOrHeight = match;
        // The canvas camera is adjusted only together with a scaler, while the object's own camera
        // below does not depend on one.
        if (Camera* c = canvasCamera.get()) c->rect = viewport;
    }
    if (Camera* c = camera.get()) c->rect = viewport;
}

Ref<GetCanvasSize> GetCanvasSize::Ins;

void GetCanvasSize::Awake() {
    // The first instance keeps the place; later ones do not replace it.
    if (!Ins) Ins = this;
}

void GetCanvasSize::Start() {
    if (auto* rt = gameObject()->GetComponent<RectTransform>()) {
        const Vector2 s = rt->size();
        canvasSizeX = s.x;
        canvasSizeY = s.y;
    }
}

// ---- onSlider, staraward ----

void onSlider::Start() {
    controlSlider = gameObject()->GetComponent<Slider>();
    Debug::Log("Util.Onslider");
}

void onSlider::OnPointerDown(PointerEventData&) {
    Fire("onSlider.onSliderDown", onSliderDown);
    Debug::Log("Util.Onslider Down  ");
}

void onSlider::OnPointerUp(PointerEventData&) {
    Fire("onSlider.onSliderUp", onSliderUp);
    Debug::Log("Util.Onslider Up  ");
}

void staraward::Update() {
    auto* a = gameObject()->GetComponent<Animator>();
    // A normalized time above 1 means the state has played through once, so the object hides
    // itself when its animation ends.
    if (a && a->GetCurrentAnimatorStateInfo(0).normalizedTime > 1) gameObject()->SetActive(false);
}

}  // namespace reef
