#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/assets/material.h"
#include "engine/base/math.h"
#include "engine/base/ui_color.h"
#include "engine/controls/ui_slider.h"
#include "engine/core/component.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_handlers.h"
#include "widgets/widget_call.h"

namespace reef {

// Greys out the graphic on its object with a material of its own, taken from a pool that all
// instances share; two graphics never hold the same grey material at once.
class Gray : public Component {
public:
    std::string TypeName() const override { return "Gray"; }
    static constexpr const char* kShader = "UI/UIGray";
    static constexpr const char* kKeyword = "UI_GRAYSCALE";

    static std::deque<std::shared_ptr<Material>> materials;
    bool isGray = false;
    std::shared_ptr<Material> material;
    Ref<Graphic> graphic;
    bool isInit = false;

    void Init();
    void EnableGray();
    void DisableGray();
    void Clear();
    void OnEnable() override { Init(); }
    void OnDisable() override { Clear(); }
    void OnDestroy() override { Clear(); }
};

// A press animation through the animator on its object: states "Normal", "Jump", "Down", "Up".
class ButtonAnimation : public Component,
                        public IPointerDownHandler,
                        public IPointerUpHandler,
                        public IPointerClickHandler {
public:
    std::string TypeName() const override { return "ButtonAnimation"; }
    Callback<GameObject*> Click;  // DClick
    bool IsJump = false;
    Ref<Animator> animator;

    void Awake() override;
    void Start() override { PlayRest(); }
    void SetIsJump(bool b);
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;

private:
    void Play(const char* state);
    void PlayRest() { Play(IsJump ? "Jump" : "Normal"); }
};

// Press timing for scripts: onPressUp gets the seconds the press lasted.
class ButtonPointDown : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    std::string TypeName() const override { return "ButtonPointDown"; }
    bool pointDown = false;
    double m_startTime = 0;
    Callback<> onPressDown;
    Callback<float> onPressUp;

    bool IsPointerDown() const { return pointDown; }
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
};

// Extra space between the characters of the text on its object, applied to the text's mesh:
// six vertices per character in the triangle list, four in the quad list.
class TextSpacing : public Component {
public:
    std::string TypeName() const override { return "TextSpacing"; }
    float _textSpacing = 1;

    // The drawn text follows the spacing (Text::letterSpacing) while the component is enabled;
    // without a text, one error.
    void LateUpdate() override;
    void OnDisable() override;

    // Moves the vertices of each line's characters right by the spacing times their place in
    // the line (the first stays). `quads` may be empty.
    void ModifyMesh(std::vector<Vector3>& triangles, std::vector<Vector3>& quads);
    // The same for a given text (no component needed).
    static void Apply(const std::string& text, float spacing, std::vector<Vector3>& triangles,
                      std::vector<Vector3>& quads);

private:
    bool missingReported_ = false;
};

// A band of light flowing over the image on its object, described to its material.
class SetFlowTexMaterial : public Component {
public:
    std::string TypeName() const override { return "SetFlowTexMaterial"; }
    static constexpr const char* kShader = "UI/Flowlight";

    float widthRate = 1, heightRate = 1;
    float xOffsetRate = 0, yOffsetRate = 0;
    Ref<Graphic> maskableGraphic;
    std::string flowTex;  // the flow texture's name
    Color tintCol{1, 1, 1, 1};
    float speed = 2;
    Vector2 tiling{1, 1};
    float amScale = 0.05f;
    float width = 1;

    void Awake() override;
    void Start() override;
};

// Scales its object uniformly for screens wider or taller than 16:9.
class UIStretchAdaptater : public Component {
public:
    std::string TypeName() const override { return "UIStretchAdaptater"; }
    static Vector2 screenRatio;
    static bool bInit;
    void Awake() override;
    // The ratio for a screen (1, 1 at 16:9; a non-positive size gives 1, 1).
    static Vector2 RatioFor(float w, float h);
};

// The canvas scaler's match for the design size (width x height).
class FixScreenRatio : public Component {
public:
    std::string TypeName() const override { return "FixScreenRatio"; }
    static float windowRate, screenRate, width, height;
    Ref<CanvasScaler> scaler;
    Ref<Camera> camera;
    void Awake() override;
};

// The same, plus bars: the canvas camera (and the 3D camera on this object) get a viewport of
// the design's aspect, centred. Redone every frame.
class FixScreenRatioShare : public Component {
public:
    std::string TypeName() const override { return "FixScreenRatioShare"; }
    static float windowRate, screenRate, width, height;
    Ref<CanvasScaler> scaler;
    Ref<Camera> camera;
    Ref<Canvas> canvas;
    Ref<Camera> canvasCamera;
    std::string canvasCameraPath;  // the canvas camera's object, from the root of this tree

    void Awake() override;
    void Start() override { Fit(); }
    void Update() override { Fit(); }
    void Fit();
};

// Records its rectangle's size when first started; Ins is the first instance.
class GetCanvasSize : public Component {
public:
    std::string TypeName() const override { return "GetCanvasSize"; }
    static Ref<GetCanvasSize> Ins;
    float canvasSizeX = 0, canvasSizeY = 0;
    void Awake() override;
    void Start() override;
};

// Press notifications of the slider on its object.
class onSlider : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    std::string TypeName() const override { return "onSlider"; }
    Ref<Slider> controlSlider;
    Callback<> onSliderDown;
    Callback<> onSliderUp;
    void Start() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
};

// Hides its object once the animator's current state (layer 0) has played through once.
class staraward : public Component {
public:
    std::string TypeName() const override { return "staraward"; }
    void Update() override;
};

}  // namespace reef
