#include "lua/bindings.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/base/error.h"
#include "lua/runtime.h"

namespace reef::lua {

namespace {

// Every script module in binding order: a module may use the classes of the modules before it
// (as bases, or as the types of its members).
constexpr std::string_view kModules[] = {
    // binding (the kernel's classes)
    "engine", "application",
    // engine rooms
    "prefs", "input", "assets", "physics", "ui", "controls", "audio", "animator", "tween", "pool",
    "render", "video",
    // log, core, crypto, startup
    "log", "core", "crypto", "startup", "loading",
    // util, script, ui_binding, resources
    "util", "script_host", "script_components", "ui_binding", "variable_binder", "resources",
    "sound",
    // platform, widgets
    "platform", "bridge", "social", "web_view", "widgets",
    // install, download, update (their modules interleave, in binding order), net, paths
    "update", "update_manager", "web_download", "downloader", "unpack", "version", "net", "paths",
    // modules
    "modules",
    // fish
    "fish", "gpu_animation", "hits",
    // boot
    "boot"};
constexpr std::size_t kCount = std::size(kModules);

std::size_t IndexOf(std::string_view module) {
    const auto* it = std::find(std::begin(kModules), std::end(kModules), module);
    if (it == std::end(kModules))
        throw Error("no script module \"" + std::string(module) + "\" in the module table");
    return std::size_t(it - std::begin(kModules));
}

struct Added {
    std::array<Bindings::Bind, kCount> table{};
    std::vector<std::pair<std::string, Bindings::Bind>> tests;
};

Added& List() {
    static Added added;
    return added;
}

// Binds one module with its name set on the runtime, which records it as the owner of the
// classes the module opens.
void BindModule(lua_State* L, std::string_view module, Bindings::Bind bind) {
    Runtime* rt = Runtime::From(L);
    rt->bindingModule = module;
    try {
        bind(L);
    } catch (...) {
        rt->bindingModule = {};
        throw;
    }
    rt->bindingModule = {};
}

}  // namespace

void Bindings::Add(std::string_view module, Bind bind) {
    List().table[IndexOf(module)] = bind;
}

void Bindings::AddForTests(const std::string& module, Bind bind) {
    List().tests.emplace_back(module, bind);
}

void Bindings::BindAll(lua_State* L) {
    const Added& added = List();
    for (std::size_t i = 0; i < kCount; ++i)
        if (added.table[i]) BindModule(L, kModules[i], added.table[i]);
    for (const auto& [module, bind] : added.tests) BindModule(L, module, bind);
}

void Bindings::BindModules(lua_State* L, std::initializer_list<Entry> modules) {
    std::vector<std::pair<std::size_t, Entry>> ordered;
    for (const Entry& e : modules) ordered.emplace_back(IndexOf(e.module), e);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, e] : ordered) BindModule(L, kModules[index], e.bind);
}

std::span<const std::string_view> Bindings::Modules() {
    return kModules;
}

void Bindings::Clear() {
    List() = Added{};
}

}  // namespace reef::lua
