#pragma once
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace reef::lua {

// The script modules, one bind function each (its <layer>/lua_<module>.cpp). The module table
// (bindings.cpp) names every module in binding order: the kernel's, the engine rooms', then the
// layers' in the order of layers.txt. Each layer adds its own at program start (its
// Register...() function, called by the app); the script host binds them, in table order,
// whenever it creates a state. A class belongs to the module that opens it first: another
// module opening it raises reef::Error. Main thread only.
class Bindings {
public:
    using Bind = void (*)(lua_State* L);
    // Sets the bind function of `module`, a name of the table (another name throws reef::Error).
    // Adding the module again replaces its function.
    static void Add(std::string_view module, Bind bind);
    // Tests: a module outside the table, bound after the table's, in the order added.
    static void AddForTests(const std::string& module, Bind bind);
    // The added modules, in table order.
    static void BindAll(lua_State* L);
    // Tests: the listed modules (added or not, each named in the table) with the given bind
    // functions, in table order whatever the order listed.
    struct Entry {
        std::string_view module;
        Bind bind;
    };
    static void BindModules(lua_State* L, std::initializer_list<Entry> modules);
    // The module table.
    static std::span<const std::string_view> Modules();
    static void Clear();  // tests
};

}  // namespace reef::lua
