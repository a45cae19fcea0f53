/*
 * Polls the script folders once per frame and reloads the scripts when a file in them changes. The
 * first Step that finds a Lua manager with a loader registers the folders through Begin. That Step
 * and the later ones then ask the watch for a changed file and stop if it names none. A reload
 * that succeeds removes the error line from the window, while one that fails replaces it with the
 * new error.
 */
#include "app/watch_reload.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/templates.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/draw/render_pass.h"
#include "script/script_manager.h"
#include "startup/app_facade.h"
#include "startup/manager_name.h"

namespace reef {

void WatchReload::Step() {
    auto* mgr = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
    // Leaves before watching_ is set, so Begin is still to come on a later frame.
    if (!mgr || !mgr->loader) return;
    if (!watching_) Begin(*mgr);
    std::vector<std::string> notes;
    const std::string file = watch_.Poll(ScriptWatch::Clock::now(), &notes);
    // Logged before the check for a changed file, so notes appear even when nothing is reloaded.
    for (const auto& n : notes) Debug::LogWarning("--watch: " + n);
    if (file.empty()) return;
    Debug::LogWarning("--watch: " + file + " changed, reloading the scripts");
    if (mgr->ReloadKeepingOnError()) {
        ShowError("");
        Debug::LogWarning("--watch: reloaded");
        return;
    }
    const std::string why = mgr->startError();
    Debug::LogError("--watch: the old scripts keep running: " + why);
    ShowError(why);
}

void WatchReload::Begin(LuaManager& mgr) {
    // Set before the folders are added, so one that cannot be watched is reported once and not
    // tried again every frame.
    watching_ = true;
    for (const std::string& pattern : mgr.loader->searchPaths) {
        // "lua/?.lua" gives "lua/" and then "lua", "/?.lua" stays "/", and "lua/?/init.lua" is
        // skipped.
        const std::size_t mark = pattern.rfind("?.lua");
        if (mark == std::string::npos) continue;
        std::string folder = pattern.substr(0, mark);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        std::string error;
        if (watch_.Add(folder, &error))
            Debug::LogDebug("--watch: watching " + folder);
        else
            Debug::LogWarning("--watch: " + error);
    }
    if (mgr.loader->beZip)
        Debug::LogWarning(
            "--watch: the scripts come from bundles; only loose script folders "
            "are watched");
}

void WatchReload::ShowError(const std::string& why) {
    // The old line goes first, so there is at most one, and an empty text ends here with none.
    if (GameObject* old = line_.get()) GameObject::Destroy(old);
    line_ = nullptr;
    if (why.empty() || !RenderPass::isOpen()) return;
    // Only the first line goes into the strip; Step has already logged the whole text.
    std::string text = why.substr(0, why.find('\n'));
    const nlohmann::json tmpl = {{"name", "WatchError"},
                                 {"components",
                                  {{{"type", "RectTransform"}},
                                   {{"type", "Canvas"}, {"fields", {{"sortingOrder", 32000}}}}}},
                                 {"children",
                                  {{{"name", "Text"},
                                    {"components",
                                     {{{"type", "RectTransform"},
                                       {"fields",
                                        {{"anchoredPosition", {0, Screen::height / 2 - 20}},
                                         {"sizeDelta", {Screen::width - 20, 36}}}}},
                                      {{"type", "Text"},
                                       {"fields",
                                        {{"text", text},
                                         {"fontSize", 20},
                                         {"alignment", 3},
                                         {"supportRichText", false},
                                         {"color", {1, 0.3, 0.3, 1}},
                                         {"raycastTarget", false}}}}}}}}}};
    try {
        if (GameObject* go = Templates::Instantiate(tmpl)) {
            // The line has to outlive a change of scene; line_ is how the next call finds it to
            // remove it.
            GameObject::DontDestroyOnLoad(go);
            line_ = Ref<GameObject>(go);
        }
    } catch (const std::exception& e) {
        // Failing to draw the error must not end the run, so it is only logged and line_ stays
        // null.
        Debug::LogError(std::string("--watch: the error line cannot be shown: ") + e.what());
    }
}

}  // namespace reef
