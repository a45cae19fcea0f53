#pragma once
// The userdata that carries a host object into Lua. Scene objects (anything deriving from
// reef::Object) are held by a weak handle: a destroyed object reads as nil when pushed and a
// stale box raises "attempt to use a destroyed X". Other bound classes are held by shared_ptr
// and destroyed by the Lua collector.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "lua/lua_api.h"
#include "lua/runtime.h"

namespace reef::lua {

struct Box {
    static constexpr std::uint64_t kMagic = 0x31584f4246454552ull;  // "REEFBOX1"
    std::uint64_t magic = kMagic;
    const ClassInfo* cls = nullptr;  // most-derived registered class
    Ref<Object> ref;                 // handle classes
    int id = 0;                      // handle classes: instance id
    std::shared_ptr<void> owner;     // value classes
    void* ptr = nullptr;             // value classes: the object, as cls's type
};

// The box at idx, or null when the value is not one of ours (told by size and magic).
Box* ToBox(lua_State* L, int idx);

// Pushes a scene object bound as its most-derived registered class (the same userdata for the
// same live object); nil for null or destroyed objects. Throws reef::Error when no registered
// class fits.
void PushHandle(lua_State* L, Object* obj);

// Pushes a value-owned object of class `cls` (`ptr` points to it as that class's type).
void PushOwned(lua_State* L, std::shared_ptr<void> owner, void* ptr, const ClassInfo* cls);

// The pointer of a value-owned box adjusted to the type of `target` (an ancestor of its class).
void* Upcast(void* ptr, const ClassInfo* from, const ClassInfo* target);

// "GameObject" for our boxes, the Lua type name otherwise.
std::string TypeNameAt(lua_State* L, int idx);

// True for nil, false, and boxes of destroyed scene objects.
bool IsNull(lua_State* L, int idx);

namespace detail {
// Instance metatable functions shared by every class.
int BoxGc(lua_State* L);
int BoxEq(lua_State* L);
int BoxToString(lua_State* L);
}  // namespace detail

}  // namespace reef::lua
