#pragma once
#include <string>
#include <vector>

struct lua_State;

namespace reef::lua {

// The list of binding functions, one per module (its lua_<module>.cpp). Each layer adds its
// own at program start (its Register...() function, called by the app); the script host calls
// them all, in the order added, whenever it creates a state. Main thread only.
class Bindings {
public:
    using Bind = void (*)(lua_State* L);
    // Adds `bind` unless it is already listed.
    static void Add(const std::string& module, Bind bind);
    static void BindAll(lua_State* L);
    static std::vector<std::string> Modules();
    static void Clear();  // tests
};

}  // namespace reef::lua
