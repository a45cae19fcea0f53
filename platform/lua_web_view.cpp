// Scripts' view of the web view and the screenshot for sharing.
#include "platform/lua_web_view.h"

#include "binding/component_fields.h"
#include "binding/script_ref.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "platform/screen_capture.h"
#include "platform/web_view.h"

namespace reef {

namespace {

void BindWebView(lua_State* L) {
    lua::Class<WebView>(L, "WebView")
        .Base<Component>()
        .Method("Show", &WebView::Show)
        .Method("Hide", &WebView::Hide)
        .Method("Load", &WebView::Load)
        .Method("Close", &WebView::Close)
        .Property("url", [](const WebView& w) { return w.url; })
        .Property("visible", [](const WebView& w) { return w.visible; });
    lua::Class<EmbeddedBrowser>(L, "EmbeddedBrowser").Base<Component>();
    lua::Class<BrowserHelper>(L, "BrowserHelper")
        .Base<Component>()
        .Property("webView", [](const BrowserHelper& b) { return b.webView.get(); })
        .Property(
            "embeddedBrowser", [](const BrowserHelper& b) { return b.embeddedBrowser.get(); },
            [](BrowserHelper& b, EmbeddedBrowser* e) {
                b.embeddedBrowser = Ref<EmbeddedBrowser>(e);
            })
        .Property("browserObj", [](const BrowserHelper& b) { return b.browserObj.get(); })
        .Method("LoadPage", &BrowserHelper::LoadPage)
        .Method("GetWebView", &BrowserHelper::GetWebView)
        .Method("GetEmbeddedBrowser", &BrowserHelper::GetEmbeddedBrowser);
    lua::Class<CaptrueScreenShot>(L, "CaptrueScreenShot")
        .Base<Component>()
        .Property(
            "function",
            [](const CaptrueScreenShot& c) { return c.function.value_or(ScriptFunction{}); },
            [](CaptrueScreenShot& c, std::optional<ScriptFunction> fn) {
                c.function = std::move(fn);
            })
        .Property(
            "rect", [](const CaptrueScreenShot& c) { return c.rect; },
            [](CaptrueScreenShot& c, const Rect& r) { c.rect = r; })
        .Method("CaptureShot", &CaptrueScreenShot::CaptureShot);
}

}  // namespace

void RegisterWebViewBindings() {
    lua::Bindings::Add("web_view", &BindWebView);
}

}  // namespace reef
