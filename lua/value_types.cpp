// The math value types as Lua tables with the base scripts' metatables.
#include "engine/base/math.h"
#include "engine/base/ui_color.h"
#include "lua/convert.h"
#include "lua/runtime.h"

namespace reef::lua {

namespace {

// Reads t[name] as a number; nil gives `absent`, other types an ArgError at idx.
float Field(lua_State* L, int idx, const char* name, float absent, const char* type) {
    // Idx must be absolute, because this push would shift a relative one. The raw lookup skips the
    // metatable, so a field missing from the table itself gives `absent`.
    lua_pushstring(L, name);
    lua_rawget(L, idx);
    const int t = lua_type(L, -1);
    float v = absent;
    // Testing the type rather than converting refuses numeric strings: x = "1" is an error, not 1.
    if (t == LUA_TNUMBER) {
        v = float(lua_tonumber(L, -1));
    } else if (t != LUA_TNIL) {
        const std::string got = lua_typename(L, t);
        // Popping before the throw leaves the stack as the caller had it.
        lua_pop(L, 1);
        throw ArgError(
            idx, std::string(type) + " expected, got a table whose '" + name + "' is a " + got);
    }
    lua_pop(L, 1);
    return v;
}

int Table(lua_State* L, int idx, const char* type) {
    // With three values on the stack, -1 becomes 3 and still means the table once Field pushes a
    // name; left at -1, it would mean that name.
    idx = AbsIndex(L, idx);
    if (lua_type(L, idx) != LUA_TTABLE) ThrowTypeError(L, idx, type);
    EnsureStack(L, 2);
    return idx;
}

void NewValue(lua_State* L, ValueType type, int fields) {
    // Three slots also cover Set, which holds the table, a name and a number at once.
    EnsureStack(L, 3);
    lua_createtable(L, 0, fields);
    const int mt = Runtime::From(L)->valueMeta[int(type)];
    // Without a registered metatable the value is a plain table, which Get still reads, as it
    // looks only at fields.
    if (mt != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, mt);
        lua_setmetatable(L, -2);
    }
}

void Set(lua_State* L, const char* name, float v) {
    lua_pushstring(L, name);
    lua_pushnumber(L, v);
    // The raw store runs no __newindex, and it pops name and number, so the table is on top again
    // for the next Set or as the result.
    lua_rawset(L, -3);
}

}  // namespace

bool Convert<Vector2>::Check(lua_State* L, int idx) {
    // Any table passes, whatever its fields, so this cannot tell the value types apart, and Get
    // can still throw on a field of the wrong type.
    return lua_type(L, idx) == LUA_TTABLE;
}
Vector2 Convert<Vector2>::Get(lua_State* L, int idx) {
    idx = Table(L, idx, "Vector2");
    // Other fields are ignored: {x = 1, y = 2, z = 3} reads as (1, 2), and the list {1, 2} as (0,
    // 0).
    return {Field(L, idx, "x", 0, "Vector2"), Field(L, idx, "y", 0, "Vector2")};
}
int Convert<Vector2>::Push(lua_State* L, const Vector2& v) {
    NewValue(L, ValueType::Vector2, 2);
    Set(L, "x", v.x);
    Set(L, "y", v.y);
    return 1;
}

bool Convert<Vector3>::Check(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TTABLE;
}
Vector3 Convert<Vector3>::Get(lua_State* L, int idx) {
    idx = Table(L, idx, "Vector3");
    // A Vector2 table is accepted too and gets z = 0.
    return {Field(L, idx, "x", 0, "Vector3"), Field(L, idx, "y", 0, "Vector3"),
            Field(L, idx, "z", 0, "Vector3")};
}
int Convert<Vector3>::Push(lua_State* L, const Vector3& v) {
    NewValue(L, ValueType::Vector3, 3);
    Set(L, "x", v.x);
    Set(L, "y", v.y);
    Set(L, "z", v.z);
    return 1;
}

bool Convert<Vector4>::Check(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TTABLE;
}
Vector4 Convert<Vector4>::Get(lua_State* L, int idx) {
    idx = Table(L, idx, "Vector4");
    return {Field(L, idx, "x", 0, "Vector4"), Field(L, idx, "y", 0, "Vector4"),
            Field(L, idx, "z", 0, "Vector4"), Field(L, idx, "w", 0, "Vector4")};
}
int Convert<Vector4>::Push(lua_State* L, const Vector4& v) {
    NewValue(L, ValueType::Vector4, 4);
    Set(L, "x", v.x);
    Set(L, "y", v.y);
    Set(L, "z", v.z);
    Set(L, "w", v.w);
    return 1;
}

bool Convert<Quaternion>::Check(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TTABLE;
}
Quaternion Convert<Quaternion>::Get(lua_State* L, int idx) {
    idx = Table(L, idx, "Quaternion");
    // A missing w is 1, unlike in Vector4, so an empty table reads as the identity rotation (0, 0,
    // 0, 1). Nothing is normalized here: {x = 1} gives (1, 0, 0, 1).
    return {Field(L, idx, "x", 0, "Quaternion"), Field(L, idx, "y", 0, "Quaternion"),
            Field(L, idx, "z", 0, "Quaternion"), Field(L, idx, "w", 1, "Quaternion")};
}
int Convert<Quaternion>::Push(lua_State* L, const Quaternion& v) {
    NewValue(L, ValueType::Quaternion, 4);
    Set(L, "x", v.x);
    Set(L, "y", v.y);
    Set(L, "z", v.z);
    Set(L, "w", v.w);
    return 1;
}

bool Convert<Color>::Check(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TTABLE;
}
Color Convert<Color>::Get(lua_State* L, int idx) {
    idx = Table(L, idx, "Color");
    // A missing alpha is 1, so {r = 1} is opaque red. The keys differ from the vectors', so a
    // Vector3 table reads as opaque black.
    return {Field(L, idx, "r", 0, "Color"), Field(L, idx, "g", 0, "Color"),
            Field(L, idx, "b", 0, "Color"), Field(L, idx, "a", 1, "Color")};
}
int Convert<Color>::Push(lua_State* L, const Color& v) {
    // The script gets a table of its own: changing its fields does not reach the host's color.
    NewValue(L, ValueType::Color, 4);
    Set(L, "r", v.r);
    Set(L, "g", v.g);
    Set(L, "b", v.b);
    Set(L, "a", v.a);
    return 1;
}

}  // namespace reef::lua
