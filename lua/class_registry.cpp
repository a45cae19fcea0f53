// Class tables, instance metatables and their index functions; conversion error wording.
#include <cxxabi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lua/class.h"
#include "lua/convert.h"
#include "lua/invoke.h"
#include "lua/object_box.h"

namespace reef::lua {

// ---- conversion errors ----

void ThrowTypeError(lua_State* L, int idx, std::string_view expected) {
    throw ArgError(idx, std::string(expected) + " expected, got " + TypeNameAt(L, idx));
}

void ThrowNotInteger(lua_State*, int idx, double d, double, double) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    const bool integral = std::isfinite(d) && std::floor(d) == d;
    throw ArgError(idx, std::string("integer expected, got ") +
                            (integral ? "number out of range " : "non-integral number ") + buf);
}

std::string CppTypeName(const std::type_info& t) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> s(
        abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && s ? std::string(s.get()) : std::string(t.name());
}

void ThrowStackOverflow() {
    throw Error("Lua stack overflow");
}

namespace detail {

void RethrowElement(const ArgError& e, int idx, const std::string& where) {
    throw ArgError(idx, std::string("element ") + where + ": " + e.what());
}

std::string KeyText(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING || lua_type(L, idx) == LUA_TNUMBER) {
        std::size_t n = 0;
        lua_pushvalue(L, idx);
        const char* s = lua_tolstring(L, -1, &n);
        std::string out(s, n);
        lua_pop(L, 1);
        return out;
    }
    return lua_typename(L, lua_type(L, idx));
}

void PushArgError(lua_State* L, const ThunkBase* t, const ArgError& e) {
    int n = e.index();
    const char* name = t ? t->name.c_str() : "?";
    if (t && t->kind == ThunkBase::Kind::Method) --n;
    if (t && t->kind == ThunkBase::Kind::Property) {
        if (n == 1)
            lua_pushfstring(L, "bad self to '%s' (%s)", name, e.what());
        else
            lua_pushfstring(L, "bad value for '%s' (%s)", name, e.what());
    } else if (n == 0) {
        lua_pushfstring(L, "bad self to '%s' (%s)", name, e.what());
    } else {
        lua_pushfstring(L, "bad argument #%d to '%s' (%s)", n, name, e.what());
    }
}

void ThrowNoOverload(lua_State* L, const ThunkBase* t, int first) {
    std::string types;
    for (int i = first; i <= lua_gettop(L); ++i) {
        if (!types.empty()) types += ", ";
        types += TypeNameAt(L, i);
    }
    throw Error("no overload of '" + t->name + "' takes (" + types + ")");
}

void ThrowSelfError(lua_State* L, const ClassInfo* cls) {
    throw ArgError(1, cls->name + " expected, got " + TypeNameAt(L, 1));
}

void ThrowDestroyed(const ClassInfo* cls) {
    throw Error("attempt to use a destroyed " + cls->name);
}

ThunkBase* ThunkAt(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
    return *static_cast<ThunkBase**>(lua_touserdata(L, idx));
}

namespace {

int ThunkGc(lua_State* L) {
    auto** slot = static_cast<ThunkBase**>(lua_touserdata(L, 1));
    if (slot && *slot) {
        delete *slot;
        *slot = nullptr;
    }
    return 0;
}

// Raises the Lua error (no C++ object is alive in the callers at this point).
int RaiseDestroyed(lua_State* L, const ClassInfo* cls) {
    lua_pushfstring(L, "attempt to use a destroyed %s", cls->name.c_str());
    return lua_error(L);
}

const char* KeyName(lua_State* L, int idx) {
    const char* s = lua_type(L, idx) == LUA_TSTRING ? lua_tostring(L, idx) : nullptr;
    return s ? s : "?";
}

// Instance __index: upvalues members, props.
int InstanceIndex(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    if (ThunkBase* t = ThunkAt(L, -1)) {
        lua_pop(L, 1);
        auto* p = static_cast<PropertyBase*>(t);
        const int n = Protect(L, p, [p, L] { return p->Get(L); });
        return n >= 0 ? n : lua_error(L);
    }
    Box* b = ToBox(L, 1);
    if (b && b->cls->handle && !b->ref.get()) return RaiseDestroyed(L, b->cls);
    lua_pushnil(L);
    return 1;
}

// Instance __newindex: upvalues props, class.
int InstanceNewIndex(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    auto* p = static_cast<PropertyBase*>(ThunkAt(L, -1));
    lua_pop(L, 1);
    const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    if (!p) {
        Box* b = ToBox(L, 1);
        if (b && b->cls->handle && !b->ref.get()) return RaiseDestroyed(L, b->cls);
        return luaL_error(L, "%s has no property '%s'", cls->name.c_str(), KeyName(L, 2));
    }
    if (!p->writable) return luaL_error(L, "property '%s' is read-only", p->name.c_str());
    const int n = Protect(L, p, [p, L] {
        p->Set(L, 3);
        return 0;
    });
    return n >= 0 ? 0 : lua_error(L);
}

// Class table __index: upvalues statics, members, class.
int ClassIndex(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (ThunkBase* t = ThunkAt(L, -1)) {
        lua_pop(L, 1);
        auto* p = static_cast<StaticPropertyBase*>(t);
        const int n = Protect(L, p, [p, L] { return p->Get(L); });
        return n >= 0 ? n : lua_error(L);
    }
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(3)));
    for (const ClassInfo* c = cls->parent; c; c = c->parent) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, c->table);
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 2);
    }
    lua_pushnil(L);
    return 1;
}

// Class table __newindex: upvalue statics. Unknown names are stored in the table.
int ClassNewIndex(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    auto* p = static_cast<StaticPropertyBase*>(ThunkAt(L, -1));
    lua_pop(L, 1);
    if (!p) {
        lua_rawset(L, 1);
        return 0;
    }
    if (!p->writable) return luaL_error(L, "property '%s' is read-only", p->name.c_str());
    const int n = Protect(L, p, [p, L] {
        p->Set(L, 3);
        return 0;
    });
    return n >= 0 ? 0 : lua_error(L);
}

int ClassToString(lua_State* L) {
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, "__name");
    return 1;
}

int NewRef(lua_State* L) {
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void ChainTo(lua_State* L, int ref, int baseRef) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_createtable(L, 0, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, baseRef);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

void SetIn(lua_State* L, int tableRef, std::string_view name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

}  // namespace

void PushThunk(lua_State* L, ThunkBase* t) {
    auto** slot = static_cast<ThunkBase**>(lua_newuserdata(L, sizeof(ThunkBase*)));
    *slot = t;
    Runtime* rt = Runtime::From(L);
    if (rt->thunkMeta == LUA_NOREF) {
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, ThunkGc);
        lua_setfield(L, -2, "__gc");
        rt->thunkMeta = NewRef(L);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, rt->thunkMeta);
    lua_setmetatable(L, -2);
}

void OpenPath(lua_State* L, std::string_view path) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    while (!path.empty()) {
        const std::size_t dot = path.find('.');
        const std::string_view part = path.substr(0, dot);
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_remove(L, -2);
        if (dot == std::string_view::npos) break;
        path.remove_prefix(dot + 1);
    }
}

ClassInfo& OpenClass(lua_State* L, std::type_index type, std::string_view path, bool handle,
                     bool (*isInstance)(const Object*)) {
    Runtime* rt = Runtime::From(L);
    if (ClassInfo* existing = rt->FindClass(type)) {
        // A class is one module's: others use it, only its own module adds to it.
        if (!rt->bindingModule.empty()) {
            if (existing->module.empty())
                existing->module = rt->bindingModule;
            else if (existing->module != rt->bindingModule)
                throw Error("the class " + existing->path + " of the script module \"" +
                            existing->module + "\" is opened again by the module \"" +
                            rt->bindingModule + "\"");
        }
        return *existing;
    }
    const int top = lua_gettop(L);
    ClassInfo& c = rt->AddClass(type);
    c.path = std::string(path);
    c.module = rt->bindingModule;
    const std::size_t dot = path.rfind('.');
    c.name = std::string(dot == std::string_view::npos ? path : path.substr(dot + 1));
    c.handle = handle;
    c.isInstance = isInstance;

    lua_newtable(L);
    c.members = NewRef(L);
    lua_newtable(L);
    c.props = NewRef(L);
    lua_newtable(L);
    c.statics = NewRef(L);

    // Instance metatable.
    lua_newtable(L);
    lua_pushstring(L, c.name.c_str());
    lua_setfield(L, -2, "__name");
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.members);
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.props);
    lua_pushcclosure(L, InstanceIndex, 2);
    if (rt->indexFactory != LUA_NOREF) {
        // The Lua fast path finds methods without a C call (LuaJIT compiles it).
        const int slow = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, rt->indexFactory);
        lua_rawgeti(L, LUA_REGISTRYINDEX, c.members);
        lua_pushvalue(L, slow);
        lua_call(L, 2, 1);
        lua_remove(L, slow);
    }
    lua_setfield(L, -2, "__index");
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.props);
    lua_pushlightuserdata(L, &c);
    lua_pushcclosure(L, InstanceNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, BoxEq);
    lua_setfield(L, -2, "__eq");
    lua_pushcfunction(L, BoxToString);
    lua_setfield(L, -2, "__tostring");
    c.metatable = NewRef(L);

    // Class table.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, c.name.c_str());
    lua_setfield(L, -2, "__name");
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.statics);
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.members);
    lua_pushlightuserdata(L, &c);
    lua_pushcclosure(L, ClassIndex, 3);
    lua_setfield(L, -2, "__index");
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.statics);
    lua_pushcclosure(L, ClassNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, ClassToString);
    lua_setfield(L, -2, "__tostring");
    lua_setmetatable(L, -2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, rt->classTypes);
    lua_pushvalue(L, -2);
    lua_pushlightuserdata(L, &c);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    c.table = NewRef(L);

    // Placed at its path.
    if (dot == std::string_view::npos) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    } else {
        OpenPath(L, path.substr(0, dot));
    }
    lua_pushstring(L, c.name.c_str());
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_settop(L, top);
    rt->NameClass(c);
    return c;
}

void SetBase(lua_State* L, ClassInfo& cls, const ClassInfo& base, void* (*toParent)(void*)) {
    if (cls.parent == &base) return;
    if (cls.parent) throw Error(cls.name + " already has a base class");
    if (base.IsA(&cls)) throw Error(cls.name + " cannot derive from itself");
    cls.parent = &base;
    cls.toParent = toParent;
    cls.depth = base.depth + 1;
    ChainTo(L, cls.members, base.members);
    ChainTo(L, cls.props, base.props);
    ChainTo(L, cls.statics, base.statics);
    Runtime::From(L)->ClassesChanged();
}

void SetMember(lua_State* L, const ClassInfo& cls, std::string_view name) {
    SetIn(L, cls.members, name);
}
void SetStatic(lua_State* L, const ClassInfo& cls, std::string_view name) {
    SetIn(L, cls.table, name);
}
void SetProperty(lua_State* L, const ClassInfo& cls, std::string_view name) {
    SetIn(L, cls.props, name);
}
void SetStaticProperty(lua_State* L, const ClassInfo& cls, std::string_view name) {
    SetIn(L, cls.statics, name);
}

}  // namespace detail

void Enum(lua_State* L, std::string_view path,
          std::initializer_list<std::pair<std::string_view, std::int64_t>> values) {
    detail::OpenPath(L, path);
    for (const auto& [name, v] : values) {
        lua_pushlstring(L, name.data(), name.size());
        lua_pushnumber(L, lua_Number(v));
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// ---- class arguments ----

bool Convert<Type>::Check(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING)
        return Runtime::From(L)->FindClass(lua_tostring(L, idx)) != nullptr;
    if (lua_type(L, idx) != LUA_TTABLE) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, Runtime::From(L)->classTypes);
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    const bool ok = lua_touserdata(L, -1) != nullptr;
    lua_pop(L, 2);
    return ok;
}

Type Convert<Type>::Get(lua_State* L, int idx) {
    idx = AbsIndex(L, idx);
    Runtime* rt = Runtime::From(L);
    const ClassInfo* c = nullptr;
    if (lua_type(L, idx) == LUA_TSTRING) {
        c = rt->FindClass(lua_tostring(L, idx));
    } else if (lua_type(L, idx) == LUA_TTABLE) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, rt->classTypes);
        lua_pushvalue(L, idx);
        lua_rawget(L, -2);
        c = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
        lua_pop(L, 2);
    }
    if (!c) ThrowTypeError(L, idx, "class");
    return Type{c};
}

int Convert<Type>::Push(lua_State* L, const Type& v) {
    if (v.info)
        lua_rawgeti(L, LUA_REGISTRYINDEX, v.info->table);
    else
        lua_pushnil(L);
    return 1;
}

}  // namespace reef::lua
