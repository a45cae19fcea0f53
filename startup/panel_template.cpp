/*
 * Builds start-up panels from templates and supplies the built-in canvas they are placed on.
 * Instantiate asks the installed loader first and falls back to Resources, then normalises parent,
 * position and scale whichever source delivered the object. Failures are logged and come back as
 * null.
 */
#include "startup/panel_template.h"

#include <exception>

#include "engine/assets/templates.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace reef {

namespace {
// A screen-space canvas scaled from 1280 x 720, with the notice layer filling it.
constexpr const char* kStartupCanvas = R"json({
  "name": "UIRoot",
  "children": [
    { "name": "Canvas",
      "components": [
        { "type": "RectTransform" },
        { "type": "Canvas", "fields": { "sortingOrder": 100 } },
        { "type": "CanvasScaler",
          "fields": { "uiScaleMode": 1, "referenceResolution": [1280, 720],
                      "matchWidthOrHeight": 1 } },
        { "type": "GraphicRaycaster" }
      ],
      "children": [
        { "name": "FX_NOTICE",
          "components": [
            { "type": "RectTransform",
              "fields": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] } }
          ] }
      ] }
  ]
})json";
}  // namespace

// The nested names UIRoot, Canvas and FX_NOTICE must stay in step with kNoticeLayerPath, which
// spells the same chain under AppMain.
void RegisterStartupCanvas() {
    Resources::AddBuiltin("Prefabs/UIRoot", kStartupCanvas);
}

GameObject* PanelTemplate::Instantiate(const std::string& path, const std::string& name,
                                       GameObject* parent) {
    GameObject* go = nullptr;
    // One try covers both sources, so a loader that throws ends the call without trying the
    // fallback; only a null result leads there.
    try {
        if (loader) go = loader(path, name, parent);
        if (!go) {
            // "Prefabs/Loading" and "LoadingPanel" give "Prefabs/Loading/LoadingPanel".
            const std::string builtin = path + "/" + name;
            if (auto tmpl = Resources::Load(builtin))
                go = Templates::Instantiate(*tmpl, parent, builtin);
        }
    } catch (const std::exception& e) {
        Debug::LogError("panel template " + path + "/" + name + ": " + e.what());
        return nullptr;
    }
    if (!go) {
        Debug::LogError("panel template " + path + "/" + name + " not found");
        return nullptr;
    }
    if (go->parent() != parent) go->SetParent(parent);
    go->transform()->localPosition = Vector3::zero();
    go->transform()->localScale = Vector3::one();
    return go;
}

}  // namespace reef
