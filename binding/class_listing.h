// What a state has bound, read back for listings (the script API reference).
#pragma once
#include <string>
#include <vector>

#include "lua/lua_api.h"
#include "lua/runtime.h"

namespace reef::lua {

struct BoundMember {
    enum class Kind {
        Method,                  // obj:name(...)
        Property,                // obj.name, read and written
        ReadOnlyProperty,        // obj.name, read only
        StaticMethod,            // Class.name(...), or a function in a plain table
        StaticProperty,          // Class.name, read and written
        ReadOnlyStaticProperty,  // Class.name, read only
        Constant,                // a plain value in a class table; a text or boolean in a table
        EnumValue,               // a number in a plain table
        Table,                   // a plain table, listed on its own under path.name
    };
    std::string name;
    Kind kind;
    std::string value;  // Constant and EnumValue: the value as Lua's tostring gives it
    bool text = false;  // the value is a string
};

// A registered class (`cls` set) or a plain table of bound values (an enumeration, a table of
// names, a namespace holding one of these).
struct BoundTable {
    std::string path;  // where scripts find it: "Tormik.Downloader", "RectTransform.Axis"
    const ClassInfo* cls = nullptr;
    std::vector<BoundMember> members;  // its own, not those inherited; sorted by name
};

// Every class registered with L and every plain table reachable from the globals whose names
// are not in `skipGlobals` (the names a state has before anything is bound) or from a class
// table, sorted by path. Classes are not listed again where a table holds them; plain tables
// with nothing but classes in them are left out. Reads only (no metamethod runs).
std::vector<BoundTable> ListBound(lua_State* L, const std::vector<std::string>& skipGlobals);
// The names of the global table's string keys.
std::vector<std::string> GlobalNames(lua_State* L);

}  // namespace reef::lua
