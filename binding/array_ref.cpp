// Shared array views: the userdata, its metatable, the cache that keeps one view per vector,
// and the ipairs and pairs that walk views.
#include "binding/array_ref.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace reef::lua {

namespace {

// The userdata's payload. One layout serves every element type: vec is untyped and only ops knows
// how to read, write and count its elements. The address in vec is also the view's identity, for
// the cache and for equality.
struct ArrayBox {
    static constexpr std::uint64_t kMagic = 0x3152524146454552ull;  // "REEFARR1"
    std::uint64_t magic = kMagic;
    const detail::ArrayOps* ops = nullptr;
    // Shares ownership of whatever holds the vector, so a script can keep a view after the host
    // has dropped its own reference.
    std::shared_ptr<void> owner;
    void* vec = nullptr;
};

// Registry keys (their addresses).
char g_metaKey;
char g_cacheKey;
char g_walkersKey;

// Accepts any value at idx and answers null for what is not a view. The size is compared before
// magic is read, so the read stays inside the block even for a smaller foreign userdata.
ArrayBox* ToArrayBox(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_objlen(L, idx) != sizeof(ArrayBox)) return nullptr;
    auto* b = static_cast<ArrayBox*>(lua_touserdata(L, idx));
    return b->magic == ArrayBox::kMagic ? b : nullptr;
}

// The box at 1 (metamethods are only reached through views).
ArrayBox* Self(lua_State* L) {
    ArrayBox* b = ToArrayBox(L, 1);
    if (!b) luaL_error(L, "array view expected");
    return b;
}

// "a Vector3 array", "an integer array".
std::string AnArray(const std::string& element) {
    const bool vowel =
        !element.empty() && std::string("aeiouAEIOU").find(element[0]) != std::string::npos;
    return (vowel ? "an " : "a ") + element + " array";
}

// The 0-based element index for the key at 2, or pushes the error message and returns false.
bool ElementIndex(lua_State* L, ArrayBox* b, std::size_t& index) {
    const std::size_t n = b->ops->size(b->vec);
    const std::string name = b->ops->elementName(L);
    std::string message;
    // Tests the exact type because lua_isnumber would also accept the string "1". For the same
    // reason lua_tostring runs on real strings only: on a number it would convert the key in
    // place.
    if (lua_type(L, 2) != LUA_TNUMBER) {
        const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
        message = AnArray(name) + " is indexed by integers, not by " +
                  (key ? "'" + std::string(key) + "'" : std::string(luaL_typename(L, 2)));
    } else {
        const double d = lua_tonumber(L, 2);
        // The range is checked before the cast, so the conversion is always defined; NaN fails the
        // first comparison. With 3 elements, key 3 gives index 2, while 0, 2.5 and 4 fall through
        // to the message.
        if (d >= 1 && d <= double(n) && std::floor(d) == d) {
            index = std::size_t(d) - 1;
            return true;
        }
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", d);
        message = std::string("index ") + buf + " out of range for " +
                  (n == 0 ? "an empty " + name + " array"
                          : AnArray(name) + " of " + std::to_string(n) + " (1.." +
                                std::to_string(n) + ")");
    }
    lua_pushlstring(L, message.data(), message.size());
    return false;
}

// lua_error may leave by a long jump that skips C++ destructors. The message is therefore left on
// the Lua stack, and the error is raised only after the try block has ended and its strings are
// gone.
int ArrayIndex(lua_State* L) {
    ArrayBox* b = Self(L);
    bool ok = false;
    try {
        std::size_t i = 0;
        if (ElementIndex(L, b, i)) {
            b->ops->get(L, b->vec, i);
            ok = true;
        }
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    }
    return ok ? 1 : lua_error(L);
}

// The stack holds the view, the key and the value at 1 to 3. Assigning to length + 1 is an index
// error, so scripts cannot grow a vector this way.
int ArrayNewIndex(lua_State* L) {
    ArrayBox* b = Self(L);
    bool ok = false;
    try {
        std::size_t i = 0;
        if (ElementIndex(L, b, i)) {
            // Only a rejected value gets the element's position added to its message. The outer
            // handler still covers other exceptions, including one thrown while this message is
            // built.
            try {
                b->ops->set(L, b->vec, i, 3);
                ok = true;
            } catch (const ArgError& e) {
                const std::string message = "bad value for element " + std::to_string(i + 1) +
                                            " of " + AnArray(b->ops->elementName(L)) + " (" +
                                            e.what() + ")";
                lua_pushlstring(L, message.data(), message.size());
            }
        }
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    }
    return ok ? 0 : lua_error(L);
}

// The size is asked for on each call, not stored in the view. The walkers use it at every step, so
// a vector that shrinks during a walk just ends it early.
int ArrayLen(lua_State* L) {
    ArrayBox* b = Self(L);
    lua_pushnumber(L, lua_Number(b->ops->size(b->vec)));
    return 1;
}

int ArrayToString(lua_State* L) {
    ArrayBox* b = Self(L);
    bool ok = false;
    try {
        const std::string text =
            b->ops->elementName(L) + "[" + std::to_string(b->ops->size(b->vec)) + "]";
        lua_pushfstring(L, "%s: %p", text.c_str(), b->vec);
        ok = true;
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    }
    return ok ? 1 : lua_error(L);
}

// Two views of one vector can exist at once when they were pushed with different ops, so equality
// goes by the vector's address.
int ArrayEq(lua_State* L) {
    ArrayBox* a = ToArrayBox(L, 1);
    ArrayBox* b = ToArrayBox(L, 2);
    lua_pushboolean(L, a && b && a->vec == b->vec);
    return 1;
}

int ArrayGc(lua_State* L) {
    if (ArrayBox* b = ToArrayBox(L, 1)) {
        b->magic = 0;
        // Lua frees the block but runs no C++ destructor, so it is called by hand; this gives up
        // the view's share in owner.
        b->~ArrayBox();
    }
    return 0;
}

int IsArray(lua_State* L) {
    lua_pushboolean(L, ToArrayBox(L, 1) != nullptr);
    return 1;
}

// ipairs and pairs: views are walked from 1 to their length; everything else goes to the
// functions they replace (so tables keep LuaJIT's compiled iteration).
constexpr const char* kWalkers = R"(
local isArray, ipairs, pairs = ...
local function walk(a, i)
    i = i + 1
    if i <= #a then return i, a[i] end
end
local function arrayIpairs(t)
    if type(t) == "userdata" and isArray(t) then return walk, t, 0 end
    local f, s, i = ipairs(t)
    return f, s, i
end
local function arrayPairs(t)
    if type(t) == "userdata" and isArray(t) then return walk, t, 0 end
    local f, s, k = pairs(t)
    return f, s, k
end
return arrayIpairs, arrayPairs
)";

bool RegistryFlag(lua_State* L, char* key) {
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool set = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return set;
}

// Pushes the table stored under `key`, creating it with `make` (which pushes it) first.
template <class Make>
void RegistryTable(lua_State* L, char* key, Make make) {
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // Both paths leave exactly one table on the stack; below, rawset consumes the key and the
    // copy, and the first reference remains.
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    make();
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void PushMetatable(lua_State* L) {
    RegistryTable(L, &g_metaKey, [L] {
        lua_createtable(L, 0, 7);
        const luaL_Reg fns[] = {{"__index", ArrayIndex}, {"__newindex", ArrayNewIndex},
                                {"__len", ArrayLen},     {"__tostring", ArrayToString},
                                {"__eq", ArrayEq},       {"__gc", ArrayGc},
                                {nullptr, nullptr}};
        for (const luaL_Reg* f = fns; f->name; ++f) {
            lua_pushcfunction(L, f->func);
            lua_setfield(L, -2, f->name);
        }
        // getmetatable on a view returns this string instead of the table, which keeps scripts
        // from picking out the metamethods that way.
        lua_pushliteral(L, "array");
        lua_setfield(L, -2, "__metatable");
    });
}

void PushCache(lua_State* L) {
    RegistryTable(L, &g_cacheKey, [L] {
        lua_newtable(L);
        lua_createtable(L, 0, 1);
        // Weak values let a view be collected once scripts drop it. Strong ones would keep each
        // view, and its owner, alive as long as the Lua state.
        lua_pushliteral(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    });
}

void InstallWalkers(lua_State* L) {
    // A second run would wrap the wrappers, so this happens once per Lua state.
    if (RegistryFlag(L, &g_walkersKey)) return;
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, kWalkers, std::char_traits<char>::length(kWalkers), "=array") != 0)
        lua_error(L);
    lua_pushcfunction(L, IsArray);
    lua_getglobal(L, "ipairs");
    lua_getglobal(L, "pairs");
    lua_call(L, 3, 2);
    // The chunk returns arrayIpairs, then arrayPairs, so the one for pairs is on top and is stored
    // first.
    lua_setglobal(L, "pairs");
    lua_setglobal(L, "ipairs");
    // Set last: if loading or running the chunk raises an error, the flag stays unset and a later
    // call tries again.
    lua_pushlightuserdata(L, &g_walkersKey);
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_settop(L, top);
}

}  // namespace

// Best called before scripts run: one that has already saved ipairs or pairs in a local keeps the
// function without view support.
void OpenArrayRefs(lua_State* L) {
    lua_checkstack(L, 6);
    PushMetatable(L);
    lua_pop(L, 1);
    InstallWalkers(L);
}

namespace detail {

void PushArrayRef(lua_State* L, std::shared_ptr<void> owner, void* vec, const ArrayOps* ops) {
    lua_checkstack(L, 6);
    if (!RegistryFlag(L, &g_walkersKey)) InstallWalkers(L);
    PushCache(L);
    lua_pushlightuserdata(L, vec);
    lua_rawget(L, -2);
    // On a miss the value is nil and ToArrayBox returns null. On a hit the existing view is reused
    // with the owner it already holds, and the one passed in is dropped.
    if (ArrayBox* cached = ToArrayBox(L, -1); cached && cached->vec == vec && cached->ops == ops) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    auto* b = new (lua_newuserdata(L, sizeof(ArrayBox))) ArrayBox();
    b->ops = ops;
    b->owner = std::move(owner);
    b->vec = vec;
    PushMetatable(L);
    // Attached only after the fields are filled, since from here on the collector may call ArrayGc
    // on the box.
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, vec);
    lua_pushvalue(L, -2);
    // Replaces an entry whose ops differed; that older view keeps working but is no longer handed
    // out. The cache is then removed from under the new view.
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

// Null ops accepts a view of any element type. On failure *owner is left untouched; on success it
// can keep the vector alive beyond the view.
void* ToArrayRef(lua_State* L, int idx, const ArrayOps* ops, std::shared_ptr<void>* owner) {
    ArrayBox* b = ToArrayBox(L, idx);
    if (!b || (ops && b->ops != ops)) return nullptr;
    if (owner) *owner = b->owner;
    return b->vec;
}

bool IsArrayRef(lua_State* L, int idx) {
    return ToArrayBox(L, idx) != nullptr;
}

void PushArrayTable(lua_State* L, int idx) {
    // Made absolute first, because pushing the new table would shift what a negative index refers
    // to.
    idx = AbsIndex(L, idx);
    ArrayBox* b = ToArrayBox(L, idx);
    // Anything that is not a view yields an empty table, and the loop below never touches the null
    // box.
    const std::size_t n = b ? b->ops->size(b->vec) : 0;
    EnsureStack(L, 3);
    lua_createtable(L, int(n), 0);
    for (std::size_t i = 0; i < n; ++i) {
        b->ops->get(L, b->vec, i);
        lua_rawseti(L, -2, int(i) + 1);
    }
}

}  // namespace detail

}  // namespace reef::lua
