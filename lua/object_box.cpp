/*
 * Wraps host objects in Lua userdata and reads them back. A push first looks in a registry table,
 * by instance id for scene objects and by address for owned values, so that a live box is reused;
 * a miss builds a box, gives it the class metatable and stores it there. Type names, null tests,
 * equality and text all start from ToBox, and BoxGc ends the C++ members when Lua collects the
 * box.
 */
#include "lua/object_box.h"

#include <new>

#include "engine/base/error.h"

namespace reef::lua {

Box* ToBox(lua_State* L, int idx) {
    // Our boxes are recognised by size and magic. (A forged box needs code that can already
    // write arbitrary memory: the debug library or LuaJIT's ffi.)
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_objlen(L, idx) != sizeof(Box)) return nullptr;
    auto* b = static_cast<Box*>(lua_touserdata(L, idx));
    return b->magic == Box::kMagic ? b : nullptr;
}

namespace {

Box* NewBox(lua_State* L, const ClassInfo* cls) {
    void* mem = lua_newuserdata(L, sizeof(Box));
    // The box is constructed before it gets its metatable, so __gc cannot meet raw memory.
    Box* b = new (mem) Box();
    b->cls = cls;
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
    lua_setmetatable(L, -2);
    return b;
}

}  // namespace

void PushHandle(lua_State* L, Object* obj) {
    if (!obj || !obj->alive()) {
        lua_pushnil(L);
        return;
    }
    Runtime* rt = Runtime::From(L);
    const int id = obj->GetInstanceID();
    lua_checkstack(L, 4);
    lua_rawgeti(L, LUA_REGISTRYINDEX, rt->handleCache);
    lua_rawgeti(L, -1, id);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    const ClassInfo* cls = rt->ClassOf(obj);
    if (!cls) {
        lua_pop(L, 1);
        throw Error("no bound class for " + obj->TypeName());
    }
    Box* b = NewBox(L, cls);
    b->ref = Ref<Object>(obj);
    b->id = id;
    // The stack is now cache, box, box: the store takes the copy, and removing the cache leaves
    // just the box.
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, id);
    lua_remove(L, -2);
}

void PushOwned(lua_State* L, std::shared_ptr<void> owner, void* ptr, const ClassInfo* cls) {
    Runtime* rt = Runtime::From(L);
    lua_checkstack(L, 4);
    lua_rawgeti(L, LUA_REGISTRYINDEX, rt->valueCache);
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);
    // One address can belong to two types, such as a struct and its first member, so a hit must
    // match the class too; otherwise a new box replaces the entry.
    if (Box* cached = ToBox(L, -1); cached && cached->ptr == ptr && cached->cls == cls) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    Box* b = NewBox(L, cls);
    b->owner = std::move(owner);
    b->ptr = ptr;
    lua_pushlightuserdata(L, ptr);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

// Applies one toParent per level, as a base may sit at another address. With C deriving from B and
// B from A, going from C to A runs C's step, then B's. The target must be on that chain.
void* Upcast(void* ptr, const ClassInfo* from, const ClassInfo* target) {
    for (const ClassInfo* c = from; c && c != target; c = c->parent) ptr = c->toParent(ptr);
    return ptr;
}

std::string TypeNameAt(lua_State* L, int idx) {
    if (Box* b = ToBox(L, idx)) return b->cls->name;
    return lua_typename(L, lua_type(L, idx));
}

bool IsNull(lua_State* L, int idx) {
    if (!lua_toboolean(L, idx)) return true;
    Box* b = ToBox(L, idx);
    return b && b->cls->handle && !b->ref.get();
}

namespace detail {

int BoxGc(lua_State* L) {
    if (lua_objlen(L, 1) == sizeof(Box)) {
        auto* b = static_cast<Box*>(lua_touserdata(L, 1));
        if (b->magic == Box::kMagic) {
            // Clearing the magic first makes ToBox reject the box from here on, and a second call
            // does nothing.
            b->magic = 0;
            b->~Box();
        }
    }
    return 0;
}

int BoxEq(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    bool same = false;
    if (a && b) {
        // Ids are compared without reading the weak handles, so boxes of a destroyed object still
        // equal each other.
        if (a->cls->handle && b->cls->handle)
            same = a->id == b->id;
        else if (!a->cls->handle && !b->cls->handle)
            same = a->ptr == b->ptr;
    }
    lua_pushboolean(L, same);
    return 1;
}

int BoxToString(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (!b) {
        lua_pushliteral(L, "?");
    } else if (b->cls->handle) {
        if (b->ref.get())
            lua_pushfstring(L, "%s: %d", b->cls->name.c_str(), b->id);
        else
            lua_pushliteral(L, "null");
    } else {
        lua_pushfstring(L, "%s: %p", b->cls->name.c_str(), b->ptr);
    }
    return 1;
}

}  // namespace detail

}  // namespace reef::lua
