/*
 * Shows the frame rate on a canvas of its own, which outlives scene loads. Step is the only entry:
 * while a render target is open it has Make build the canvas when the label is missing, then
 * rewrites the label if DebugTools::m_fps differs from shown_.
 */
#include "app/fps_line.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/templates.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/draw/render_pass.h"
#include "engine/ui/ui_graphic.h"
#include "log/debug_tools.h"

namespace reef {

void FpsLine::Step() {
    if (!RenderPass::isOpen()) return;
    if (!text_.get()) Make();
    Text* text = text_.get();
    // Still null when Make could not build the label; the frame then goes on without a counter.
    if (!text || shown_ == DebugTools::m_fps) return;
    shown_ = DebugTools::m_fps;
    text->text = DebugTools::FpsText(shown_);
    // Green from 30 up, red below: 30 is green, 29 is red.
    text->color = shown_ >= 30 ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1};
}

void FpsLine::Make() {
    const nlohmann::json tmpl = {
        {"name", "FpsLine"},
        {"components",
         {{{"type", "RectTransform"}},
          {{"type", "Canvas"}, {"fields", {{"sortingOrder", 32001}}}},
          {{"type", "DebugTools"}}}},
        {"children",
         {{{"name", "Text"},
           {"components",
            {{{"type", "RectTransform"},
              {"fields",
               {{"anchoredPosition", {-Screen::width / 2 + 110, Screen::height / 2 - 24}},
                {"sizeDelta", {200, 40}}}}},
             {{"type", "Text"},
              {"fields",
               {{"text", "FPS: 0"},
                {"fontSize", 28},
                {"alignment", 3},
                {"raycastTarget", false}}}}}}}}}};
    try {
        GameObject* go = Templates::Instantiate(tmpl);
        if (!go) return;
        GameObject::DontDestroyOnLoad(go);
        if (Transform* t = go->transform()->Find("Text"))
            text_ = Ref<Text>(t->gameObject()->GetComponent<Text>());
        DebugTools::isShowTools = true;
        // No frame rate equals -1, so the Step call that built the canvas also replaces the
        // template's "FPS: 0".
        shown_ = -1;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("--fps: the counter cannot be shown: ") + e.what());
    }
}

}  // namespace reef
