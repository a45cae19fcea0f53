/*
 * Walks a state's registered classes and its global tables and turns them into plain C++ records
 * sorted by path. ListBound hands every class to a Lister first and then the global plain tables;
 * both routes read tables through EachEntry, without metamethods, and end in Keep, which sorts the
 * members and stores the record. ClassOfTable tells class tables from plain ones, so a class
 * reached through another table is not listed again. Callbacks given to EachEntry find the current
 * value on top of the stack and must leave the stack as they found it.
 */
#include "binding/class_listing.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "lua/class.h"
#include "lua/convert.h"
#include "lua/invoke.h"

namespace reef::lua {

namespace {

using Kind = BoundMember::Kind;

// Calls f(name) for each string key of the table at idx, with its value on top of the stack.
template <class F>
void EachEntry(lua_State* L, int idx, F f) {
    // Fixed to an absolute index first, because the key and value pushed below would shift a
    // relative one.
    idx = AbsIndex(L, idx);
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, -2, &n);  // a string key: not converted in place
            f(std::string(s, n));
        }
        // Drops the value but keeps the key, from which lua_next finds the following entry.
        lua_pop(L, 1);
    }
}

// Looks the table itself up as a key in the registry's classTypes table. A plain table finds nil
// there, which lua_touserdata turns into null, so null means "not a class" as well as "not a
// table".
const ClassInfo* ClassOfTable(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) return nullptr;
    idx = AbsIndex(L, idx);
    lua_rawgeti(L, LUA_REGISTRYINDEX, Runtime::From(L)->classTypes);
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    const auto* c = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return c;
}

// Turns the value into text. The text flag keeps the string "10" apart from the number 10, as both
// give the value 10. A type with no text form here, such as a userdata, is recorded by its type
// name.
BoundMember ValueMember(lua_State* L, int idx, std::string name, Kind kind) {
    BoundMember m{std::move(name), kind, {}, lua_type(L, idx) == LUA_TSTRING};
    if (lua_type(L, idx) == LUA_TBOOLEAN) {
        m.value = lua_toboolean(L, idx) ? "true" : "false";
    } else if (lua_type(L, idx) == LUA_TNUMBER || lua_type(L, idx) == LUA_TSTRING) {
        // lua_tolstring rewrites a number in its stack slot as a string, so it works on a copy and
        // the caller's slot keeps its type.
        lua_pushvalue(L, idx);
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        m.value.assign(s, n);
        lua_pop(L, 1);
    } else {
        m.value = lua_typename(L, lua_type(L, idx));
    }
    return m;
}

class Lister {
public:
    explicit Lister(lua_State* L) : L_(L) {}

    void AddClass(const ClassInfo& c) {
        BoundTable t{c.path, &c, {}};
        Own(c.members, [&](const std::string& name) {
            t.members.push_back({name, Kind::Method, {}, false});
        });
        Own(c.props, [&](const std::string& name) {
            // EachEntry leaves the property's thunk at -1. If no property comes back, the member
            // is listed as read-only.
            const auto* p = static_cast<const PropertyBase*>(detail::ThunkAt(L_, -1));
            t.members.push_back(
                {name, p && p->writable ? Kind::Property : Kind::ReadOnlyProperty, {}, false});
        });
        Own(c.statics, [&](const std::string& name) {
            const auto* p = static_cast<const StaticPropertyBase*>(detail::ThunkAt(L_, -1));
            t.members.push_back(
                {name,
                 p && p->writable ? Kind::StaticProperty : Kind::ReadOnlyStaticProperty,
                 {},
                 false});
        });
        Own(c.table, [&](const std::string& name) {
            const int v = lua_gettop(L_);
            if (lua_isfunction(L_, v)) {
                t.members.push_back({name, Kind::StaticMethod, {}, false});
            } else if (lua_istable(L_, v)) {
                // A nested class table has its own record from ListBound. Any other table becomes
                // a member only if AddTable found something to list in it, so a Table member does
                // not point to a missing record.
                if (!ClassOfTable(L_, v) && AddTable(c.path + "." + name, v))
                    t.members.push_back({name, Kind::Table, {}, false});
            } else {
                t.members.push_back(ValueMember(L_, v, name, Kind::Constant));
            }
        });
        Keep(std::move(t));
    }

    // Lists the plain table at idx and those in it; false when it holds nothing to list.
    bool AddTable(const std::string& path, int idx) {
        idx = AbsIndex(L_, idx);
        const void* self = lua_topointer(L_, idx);
        // open_ holds only the tables on the way down to this one. A table that contains itself
        // stops here, while one reachable by two separate paths is listed under both.
        if (std::find(open_.begin(), open_.end(), self) != open_.end()) return false;  // a cycle
        // Room for one level: the key, the value and the two slots ClassOfTable uses. Deeper
        // levels reserve their own.
        if (!lua_checkstack(L_, 4)) return false;
        open_.push_back(self);
        BoundTable t{path, nullptr, {}};
        EachEntry(L_, idx, [&](const std::string& name) {
            const int v = lua_gettop(L_);
            switch (lua_type(L_, v)) {
                case LUA_TFUNCTION:
                    t.members.push_back({name, Kind::StaticMethod, {}, false});
                    break;
                case LUA_TTABLE:
                    if (!ClassOfTable(L_, v) && AddTable(path + "." + name, v))
                        t.members.push_back({name, Kind::Table, {}, false});
                    break;
                case LUA_TNUMBER:
                    t.members.push_back(ValueMember(L_, v, name, Kind::EnumValue));
                    break;
                default: t.members.push_back(ValueMember(L_, v, name, Kind::Constant));
            }
        });
        open_.pop_back();
        // A namespace holding only classes ends up empty here, as its class tables were skipped,
        // and gets no record.
        if (t.members.empty()) return false;
        Keep(std::move(t));
        return true;
    }

    std::vector<BoundTable> Take() {
        std::sort(out_.begin(), out_.end(),
                  [](const BoundTable& a, const BoundTable& b) { return a.path < b.path; });
        return std::move(out_);
    }

private:
    // Each entry of the table behind a registry reference, raw: no inherited ones.
    template <class F>
    void Own(int ref, F f) {
        lua_rawgeti(L_, LUA_REGISTRYINDEX, ref);
        EachEntry(L_, -1, f);
        lua_pop(L_, 1);
    }
    void Keep(BoundTable t) {
        // The kind settles the order when one name occurs both as an instance member and as a
        // static one.
        std::sort(t.members.begin(), t.members.end(), [](const auto& a, const auto& b) {
            return std::tie(a.name, a.kind) < std::tie(b.name, b.kind);
        });
        out_.push_back(std::move(t));
    }

    lua_State* L_;
    std::vector<const void*> open_;
    std::vector<BoundTable> out_;
};

}  // namespace

std::vector<BoundTable> ListBound(lua_State* L, const std::vector<std::string>& skipGlobals) {
    const int top = lua_gettop(L);
    Lister lister(L);
    for (const ClassInfo* c : Runtime::From(L)->Classes()) lister.AddClass(*c);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    EachEntry(L, -1, [&](const std::string& name) {
        if (std::find(skipGlobals.begin(), skipGlobals.end(), name) != skipGlobals.end()) return;
        // The result of AddTable is not needed: a global table with nothing to list simply leaves
        // no record.
        if (lua_istable(L, -1) && !ClassOfTable(L, -1)) lister.AddTable(name, -1);
    });
    // Drops the pushed globals table and restores the caller's stack height.
    lua_settop(L, top);
    return lister.Take();
}

std::vector<std::string> GlobalNames(lua_State* L) {
    std::vector<std::string> names;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    EachEntry(L, -1, [&](const std::string& name) { names.push_back(name); });
    lua_pop(L, 1);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace reef::lua
