/*
 * Carries Lua values between the stack and a host-side variant. Convert<Value>::Get chooses the
 * alternative from the Lua type, and Push puts it back by switching on the variant's index. kind()
 * and the numbered std::get calls rely on the order of the alternatives in v_, so a change to that
 * order must be made in all of them together.
 */
#include "binding/value.h"

namespace reef::lua {

// An empty reference leaves v_ at its default, so the value is nil and not a table that refers to
// nothing.
Value::Value(ScriptTable t) {
    if (t) v_ = std::move(t);
}
Value::Value(ScriptFunction f) {
    if (f) v_ = std::move(f);
}

Value::Kind Value::kind() const {
    switch (v_.index()) {
        case 0: return Kind::Nil;
        case 1: return Kind::Boolean;
        case 2: return Kind::Number;
        case 3: return Kind::String;
        case 4: return Kind::Table;
        case 5: return Kind::Function;
        case 6: return Kind::Object;
        default: return Kind::Other;
    }
}

bool Value::truthy() const {
    if (v_.index() == 0) return false;
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    // Numbers and strings end up here, so 0 and "" are true, as in Lua and unlike in C++.
    return true;
}

namespace {
// Being noreturn lets each accessor end with this call without a return statement after it.
[[noreturn]] void Wrong(const char* want) {
    throw Error(std::string("script value is not a ") + want);
}
}  // namespace

bool Value::AsBool() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    Wrong("boolean");
}
double Value::AsNumber() const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    Wrong("number");
}
const std::string& Value::AsString() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    Wrong("string");
}
ScriptTable Value::AsTable() const {
    if (auto* t = std::get_if<ScriptTable>(&v_)) return *t;
    Wrong("table");
}
ScriptFunction Value::AsFunction() const {
    if (auto* f = std::get_if<ScriptFunction>(&v_)) return *f;
    Wrong("function");
}
Object* Value::AsObject() const {
    if (auto* r = std::get_if<Ref<Object>>(&v_)) return r->get();
    Wrong("scene object");
}
// A scene object is held as a Ref and not as a ScriptRef, so it throws here just as a number does.
ScriptRef Value::AsRef() const {
    if (auto* t = std::get_if<ScriptTable>(&v_)) return *t;
    if (auto* f = std::get_if<ScriptFunction>(&v_)) return *f;
    if (auto* r = std::get_if<ScriptRef>(&v_)) return *r;
    Wrong("reference value");
}

void Value::Push(lua_State* L) const {
    switch (v_.index()) {
        case 0: lua_pushnil(L); break;
        case 1: lua_pushboolean(L, std::get<1>(v_)); break;
        case 2: lua_pushnumber(L, std::get<2>(v_)); break;
        case 3: {
            const auto& s = std::get<3>(v_);
            // The explicit length keeps strings with embedded zero bytes whole.
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case 4: std::get<4>(v_).Push(L); break;
        case 5: std::get<5>(v_).Push(L); break;
        case 6: PushHandle(L, std::get<6>(v_).get()); break;
        default: std::get<7>(v_).Push(L); break;
    }
}

Value Convert<Value>::Get(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: return {};
        case LUA_TBOOLEAN: return Value(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER: return Value(lua_tonumber(L, idx));
        case LUA_TSTRING: {
            std::size_t n = 0;
            // The type is already known to be string, so lua_tolstring does not convert the stack
            // slot in place.
            const char* s = lua_tolstring(L, idx, &n);
            return Value(std::string(s, n));
        }
        case LUA_TTABLE: return Value(ScriptTable::FromStack(L, idx));
        case LUA_TFUNCTION: return Value(ScriptFunction::FromStack(L, idx));
        default:
            // A box of a handle class becomes an Object value, or nil once its object is gone.
            // Other userdata, and threads, stay plain references.
            if (Box* b = ToBox(L, idx); b && b->cls->handle) {
                Object* o = b->ref.get();
                return o ? Value(o) : Value();
            }
            return Value(ScriptRef::FromStack(L, idx));
    }
}

int Convert<Value>::Push(lua_State* L, const Value& v) {
    v.Push(L);
    return 1;
}

}  // namespace reef::lua
