/*
 * Keeps one process-wide list of binding functions, filled by Add and run in order by BindAll on
 * the state it is given.
 */
#include "binding/bindings.h"

#include <algorithm>
#include <utility>

namespace reef::lua {

namespace {
std::vector<std::pair<std::string, Bindings::Bind>>& List() {
    static std::vector<std::pair<std::string, Bindings::Bind>> list;
    return list;
}
}  // namespace

void Bindings::Add(const std::string& module, Bind bind) {
    auto& list = List();
    // Only the function pointer is compared, so the same function under a second module name is
    // ignored.
    if (std::none_of(list.begin(), list.end(), [&](auto& e) { return e.second == bind; }))
        list.emplace_back(module, bind);
}

void Bindings::BindAll(lua_State* L) {
    for (auto& [module, bind] : List()) bind(L);
}

std::vector<std::string> Bindings::Modules() {
    std::vector<std::string> names;
    for (auto& e : List()) names.push_back(e.first);
    return names;
}

void Bindings::Clear() { List().clear(); }

}  // namespace reef::lua
