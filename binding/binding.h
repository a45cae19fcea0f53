#pragma once
// The script binding: the embedded Lua engine (LuaJIT, or PUC Lua 5.1 with -DREEF_LUA=puc) and
// our own layer that makes host classes callable from scripts.
//
// State (state.h)
//   lua::State opens the standard libraries and the native modules (pb, sproto.core and
//   protobuf.c are stand-ins, see stub_modules.h; lpeg, bit, socket.core; cjson and cjson.safe
//   in package.loaded). Modules are read only through the host's file source: "a.b" is asked
//   for as "a/b"; package.path and package.cpath are empty; dofile reads through it too.
//   Start() runs the base scripts of lua/ (Mathf, Vector2/3/4, Quaternion, Color, Coroutine).
//   Frame hooks call the global script functions Update(dt, unscaledDt), LateUpdate() and
//   FixedUpdate(step) when defined, then resume coroutine waits.
//
// Registering host classes (class.h) -- one lua_<module>.cpp per module does it:
//   lua::Class<T>(L, "Name" or "Namespace.Name")
//       .Base<B>()                              // B registered first; inherits members/statics
//       .Static("New", f, ...)                  // Class.New(...); several callables = overloads
//       .Method("Foo", &T::Foo, overload2, ...) // obj:Foo(...) and Class.Foo(obj, ...)
//       .Property("name", getter[, setter])     // obj.name, obj.name = v
//       .Field("tag", &T::tag)                  // data member (read-only if const)
//       .StaticField("UpdateMode", &X::Mode)    // Class.UpdateMode, Class.UpdateMode = v
//       .StaticProperty("Instance", getter[, setter])
//       .Constant("Max", 10);
//   lua::Enum(L, "DownloadType", {{"NewDownload", 1}, ...}) makes a table of integers.
//   Callables are member functions, function pointers or non-generic lambdas; a method's
//   callable that is not a member function takes the object first (T* or T&). A parameter
//   of type lua_State* receives the state and takes no argument. Overloads are tried in
//   order; the first whose parameter count and Lua types fit is called.
//
// Host objects (object_box.h)
//   Anything deriving from reef::Object is held by a weak handle: a null or destroyed object
//   pushes nil, the same live object always pushes the same userdata (== and table keys work),
//   and using a stale one raises "attempt to use a destroyed <Class>". It is bound as its
//   most-derived registered class (typeid, then the deepest registered base). IsNull(v) in
//   Lua is true for nil, false and stale handles; a stale handle passed as an argument is a
//   null pointer. Other classes are value-owned: pushed as std::shared_ptr<T> (a T returned
//   by value is copied), freed by the collector; build them with
//   Static("New", lua::Ctor<T, Args...>{}). A raw T* of such a class is pushed as a borrowed
//   reference, for singletons (Class.Instance) that outlive the state. A class argument
//   (lua::Type) accepts a class table or a class name: go:GetComponent(Transform).
//
// Values (convert.h)
//   bool, integers (integral numbers only, range-checked), float/double (numeric strings are
//   read as numbers, as the Lua libraries do, but overloads match numbers only), enums, strings
//   byte-exact, byte arrays as strings, optional (nil), vector (sequence from 1), map and
//   unordered_map (tables), tuple (several results), Vector2/3/4, Quaternion, Color (tables
//   with the base scripts' metatables; missing components read as 0, w and a as 1),
//   ScriptFunction, ScriptTable, lua::Value (any value). Shared arrays (array_ref.h):
//   lua::ArrayRef<T> is a userdata view of the host's own vector (same object on every read,
//   writes kept, indexes checked, walked by ipairs/pairs); views are accepted wherever a
//   vector is.
//
// References (script_ref.h)
//   ScriptFunction / ScriptTable are counted handles on one registry reference each; the last
//   copy releases it (off the main thread: queued until RunDeferredReleases, which OnFrame
//   runs). Once the state is closed they are inert. fn.Call(args...), fn.Call<R>(args...),
//   fn.LazyCall(values), or lua::PendingCall in steps. ScriptTable sets and gets are raw.
//
// Errors
//   A C++ exception in a bound function becomes a Lua error with the same text (raised after
//   every C++ object of the call is destroyed, so PUC Lua's longjmp is safe); argument errors
//   read "bad argument #1 to 'GameObject:SetActive' (boolean expected, got string)". A Lua
//   error in a host call throws reef::ScriptError with message() and traceback().
//
// Engine classes: lua::BindEngine (lua_engine.h) binds Object, GameObject, Component and
// Transform; bind them before classes deriving from them. The script host binds every script
// module in the order of the module table (bindings.h).
//
// Threads: everything is main-thread only except dropping ScriptFunction/ScriptTable handles.
#include "binding/array_ref.h"
#include "binding/script_ref.h"
#include "binding/state.h"
#include "binding/stub_modules.h"
#include "binding/value.h"
#include "lua/class.h"
#include "lua/convert.h"
#include "lua/invoke.h"
#include "lua/lua_api.h"
#include "lua/object_box.h"
#include "lua/runtime.h"
#include "lua/script_error.h"
