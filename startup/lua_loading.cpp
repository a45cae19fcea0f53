/*
 * Exposes the loading panel and the notice dialog to Lua as the classes LoadingStage and
 * Abonormal. RegisterLoadingBindings hands BindLoading to the binding list. BindLoading maps most
 * host functions directly, exposes scene nodes through getters that consult the static Ref on each
 * read, and routes the dialog's Show through a wrapper that turns script functions into host
 * callbacks.
 */
#include "startup/lua_loading.h"

#include <optional>
#include <string>
#include <utility>

#include "binding/script_ref.h"
#include "engine/controls/ui_selectable.h"
#include "engine/controls/ui_slider.h"
#include "engine/ui/ui_graphic.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "startup/abonormal.h"
#include "startup/loading_stage.h"

namespace reef {

namespace {

// The lambda captures the Ref by reference, which suits the static members passed here; a local or
// temporary Ref would leave it dangling. Since the Ref is read at access time, scripts see a
// rebuilt panel without binding again.
template <class T>
auto Read(const Ref<T>& ref) {
    return [&ref]() -> T* { return ref.get(); };
}

// An absent or empty function becomes an empty Callback, so the dialog receives no handler rather
// than one that fails when called. Otherwise the closure takes over the ScriptFunction and holds
// it for as long as the callback exists.
Abonormal::Callback Wrap(std::optional<ScriptFunction> fn) {
    if (!fn || !*fn) return {};
    return [fn = std::move(*fn)] { fn.Call(); };
}

// Trailing arguments may be left out by the script; stay then counts as false.
void Show(const std::string& text, std::optional<ScriptFunction> onConfirm,
          std::optional<ScriptFunction> onCancel, std::optional<bool> stay) {
    Abonormal::Show(text, Wrap(std::move(onConfirm)), Wrap(std::move(onCancel)),
                    stay.value_or(false));
}

}  // namespace

void BindLoading(lua_State* L) {
    using LS = LoadingStage;
    lua::Class<LS>(L, "LoadingStage")
        .Static("DisplayLoading", &LS::DisplayLoading)
        .Static("UpdateProgress", &LS::UpdateProgress)
        .Static("UpdateDecompress", &LS::UpdateDecompress)
        .Static("UpdateInstall", &LS::UpdateInstall)
        .Static("CloseProgress", &LS::CloseProgress)
        .StaticProperty("panel", Read(LS::panel))
        .StaticProperty("check", Read(LS::check))
        .StaticProperty("checkText", Read(LS::checkText))
        .StaticProperty("update", Read(LS::update))
        .StaticProperty("decompress", Read(LS::decompress))
        .StaticProperty("decompressText", Read(LS::decompressText))
        .StaticProperty("install", Read(LS::install))
        .StaticProperty("version", Read(LS::version))
        .StaticProperty("slider", Read(LS::slider))
        .StaticProperty("progress", Read(LS::progress))
        .StaticProperty("size", Read(LS::size))
        .StaticProperty("updating", Read(LS::updating));

    using AB = Abonormal;
    lua::Class<AB>(L, "Abonormal")
        .Static("SetTitle", &AB::SetTitle)
        .Static("SetButtonName", &AB::SetButtonName)
        .Static("SetTextAnchor", &AB::SetTextAnchor)
        .Static("Show", &Show)
        .StaticProperty("panel", Read(AB::panel))
        .StaticProperty("confirm", Read(AB::confirm))
        .StaticProperty("confirm2", Read(AB::confirm2))
        .StaticProperty("cancel", Read(AB::cancel))
        .StaticProperty("confirmLable", Read(AB::confirmLable))
        .StaticProperty("confirm2Lable", Read(AB::confirm2Lable))
        .StaticProperty("cancelLable", Read(AB::cancelLable))
        .StaticProperty("content", Read(AB::content))
        .StaticProperty("titleLable", Read(AB::titleLable))
        .StaticField("anchor", &AB::anchor)
        .StaticField("isSetTitle", &AB::isSetTitle)
        .StaticField("isSetButton", &AB::isSetButton)
        .StaticField("titleStr", &AB::titleStr)
        .StaticField("cancelStr", &AB::cancelStr)
        .StaticField("confirmStr", &AB::confirmStr);
}

void RegisterLoadingBindings() {
    lua::Bindings::Add("loading", &BindLoading);
}

}  // namespace reef
