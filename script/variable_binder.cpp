#include "script/variable_binder.h"

#include <cstring>
#include <nlohmann/json.hpp>

#include "crypto/base64.h"
#include "engine/base/error.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/io/binary_io.h"
#include "log/log.h"
#include "lua/runtime.h"
#include "script/script_helper.h"
#include "script/script_manager.h"

namespace reef {

namespace {

using json = nlohmann::json;

// The bytes of a stored text; nullopt (and `error`) when it is not Base64 or has the wrong
// count. `count` 0 takes any length.
std::optional<std::vector<std::uint8_t>> Bytes(const std::string& text, std::size_t count,
                                               const char* what, std::string* error) {
    if (text.empty()) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = Base64Decode(text);
    } catch (const std::exception& e) {
        if (error) *error = std::string(what) + " value is not Base64: " + e.what();
        return std::nullopt;
    }
    if (count && bytes.size() != count) {
        if (error)
            *error = std::string(what) + " value has " + std::to_string(bytes.size()) +
                     " bytes, not " + std::to_string(count);
        return std::nullopt;
    }
    return bytes;
}

template <std::size_t N>
std::optional<std::array<float, N>> Floats(const std::string& text, const char* what,
                                           std::string* error) {
    auto bytes = Bytes(text, N * 4, what, error);
    if (!bytes) return std::nullopt;
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = LoadLittleEndian<float>(bytes->data() + 4 * i);
    return out;
}

std::string Trim(const std::string& s) {
    const char* space = " \t\r\n\v\f";
    const auto first = s.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

VariableValue Decode(VariableType type, const Ref<Object>& object, const std::string& data,
                     std::string* error) {
    using T = VariableType;
    using DC = DataConverter;
    switch (type) {
        case T::Object:
        case T::SceneObject:
        case T::Component:
            if (Object* o = object.get()) return o;
            return std::monostate{};
        case T::Boolean: return DC::ToBoolean(data, error);
        case T::Integer: return DC::ToInt32(data, error);
        case T::Float: return DC::ToSingle(data, error);
        case T::String: return DC::ToString(data, error);
        case T::Color: return DC::ToColor(data, error);
        case T::Vector2: return DC::ToVector2(data, error);
        case T::Vector3: return DC::ToVector3(data, error);
        case T::Vector4: return DC::ToVector4(data, error);
        case T::List: break;
    }
    throw Error("unknown variable type " + std::to_string(int(type)));
}

// Template form: "Integer" or 4.
VariableType TypeFromJson(const json& j) {
    static const char* const kNames[] = {"Object",  "SceneObject", "Component", "Boolean",
                                         "Integer", "Float",       "String",    "Color",
                                         "Vector2", "Vector3",     "Vector4",   "List"};
    if (j.is_number_integer()) return VariableType(j.get<std::int32_t>());  // checked at use
    if (j.is_string())
        for (int i = 0; i < int(std::size(kNames)); ++i)
            if (j.get<std::string>() == kNames[i]) return VariableType(i);
    throw Error("unknown variable type " + j.dump());
}

template <class V>
void ReadCommon(V& v, const json& j) {
    v.variableType = TypeFromJson(j.value("type", json("Object")));
    v.dataValue = j.value("data", std::string());
    v.ref.path = j.value("object", std::string());
    v.ref.component = j.value("component", std::string());
}

template <class V>
json WriteCommon(const V& v) {
    json j{{"type", int(v.variableType)}};
    if (!v.dataValue.empty()) j["data"] = v.dataValue;
    if (!v.ref.path.empty()) j["object"] = v.ref.path;
    if (!v.ref.component.empty()) j["component"] = v.ref.component;
    return j;
}

std::shared_ptr<VariableArray> ArrayFromJson(const json& j) {
    if (!j.is_array())
        throw Error("expects an array of variables, got " + std::string(j.type_name()));
    auto array = std::make_shared<VariableArray>();
    for (const json& item : j) {
        if (!item.is_object())
            throw Error("a variable is an object, got " + std::string(item.type_name()));
        auto v = std::make_shared<Variable>();
        v->name = item.value("name", std::string());
        ReadCommon(*v, item);
        if (v->variableType == VariableType::List) {
            v->variableList = std::make_shared<VariableList>();
            for (const json& e : item.value("list", json::array())) {
                auto element = std::make_shared<VariableListObject>();
                ReadCommon(*element, e);
                v->variableList->objectValueList.push_back(std::move(element));
            }
        }
        array->variables.push_back(std::move(v));
    }
    return array;
}

json ArrayToJson(const VariableArray& array) {
    json out = json::array();
    for (const auto& v : array.variables) {
        if (!v) continue;
        json j = WriteCommon(*v);
        j["name"] = v->name;
        if (v->variableList) {
            json list = json::array();
            for (const auto& e : v->variableList->objectValueList)
                if (e) list.push_back(WriteCommon(*e));
            j["list"] = std::move(list);
        }
        out.push_back(std::move(j));
    }
    return out;
}

Object* ResolveRef(GameObject& self, const VariableRef& ref, VariableType type) {
    GameObject* go = ref.path.empty() || ref.path == "." ? &self : self.FindChild(ref.path);
    if (!go) return nullptr;
    if (type != VariableType::Component || ref.component.empty()) return go;
    for (const auto& c : go->components())
        if (c && c->alive() && c->TypeName() == ref.component) return c.get();
    return nullptr;
}

}  // namespace

bool DataConverter::ToBoolean(const std::string& text, std::string* error) {
    auto b = Bytes(text, 1, "Boolean", error);
    return b && (*b)[0] != 0;
}

std::int32_t DataConverter::ToInt32(const std::string& text, std::string* error) {
    auto b = Bytes(text, 4, "Integer", error);
    return b ? std::int32_t(LoadLittleEndian<std::uint32_t>(b->data())) : 0;
}

float DataConverter::ToSingle(const std::string& text, std::string* error) {
    auto f = Floats<1>(text, "Float", error);
    return f ? (*f)[0] : 0.0f;
}

std::string DataConverter::ToString(const std::string& text, std::string* error) {
    auto b = Bytes(text, 0, "String", error);
    return b ? std::string(b->begin(), b->end()) : std::string();
}

Color DataConverter::ToColor(const std::string& text, std::string* error) {
    auto f = Floats<4>(text, "Color", error);
    return f ? Color{(*f)[0], (*f)[1], (*f)[2], (*f)[3]} : Color{1, 1, 1, 1};
}

Vector2 DataConverter::ToVector2(const std::string& text, std::string* error) {
    auto f = Floats<2>(text, "Vector2", error);
    return f ? Vector2{(*f)[0], (*f)[1]} : Vector2{};
}

Vector3 DataConverter::ToVector3(const std::string& text, std::string* error) {
    auto f = Floats<3>(text, "Vector3", error);
    return f ? Vector3{(*f)[0], (*f)[1], (*f)[2]} : Vector3{};
}

Vector4 DataConverter::ToVector4(const std::string& text, std::string* error) {
    auto f = Floats<4>(text, "Vector4", error);
    return f ? Vector4{(*f)[0], (*f)[1], (*f)[2], (*f)[3]} : Vector4{};
}

Rect DataConverter::ToRect(const std::string& text, std::string* error) {
    auto f = Floats<4>(text, "rectangle", error);
    return f ? Rect{(*f)[0], (*f)[1], (*f)[2], (*f)[3]} : Rect{};
}

VariableValue VariableListObject::GetValue(std::string* error) const {
    if (variableType == VariableType::List) throw Error("a list element cannot be a list");
    return Decode(variableType, objectValue, dataValue, error);
}

VariableValue Variable::GetValue(std::string* error) const {
    if (variableType == VariableType::List) return variableList;
    return Decode(variableType, objectValue, dataValue, error);
}

std::shared_ptr<Variable> VariableArray::Get(int index) const {
    return index >= 0 && index < Count() ? variables[std::size_t(index)] : nullptr;
}

std::shared_ptr<Variable> VariableArray::Get(const std::string& name) const {
    for (const auto& v : variables)
        if (v && v->name == name) return v;
    return nullptr;
}

void VariableBinder::Resolve() {
    if (!variables || !gameObject()) return;
    auto resolve = [&](auto& v) {
        const int t = int(v.variableType);
        if (t < 0 || t > int(VariableType::Component) || v.objectValue) return;
        if (v.ref.path.empty() && v.ref.component.empty()) return;
        v.objectValue = ResolveRef(*gameObject(), v.ref, v.variableType);
    };
    for (const auto& v : variables->variables) {
        if (!v) continue;
        resolve(*v);
        if (v->variableList)
            for (const auto& e : v->variableList->objectValueList)
                if (e) resolve(*e);
    }
}

void VariableBinder::Awake() {
    Resolve();
}

ScriptTable VariableBinder::GetLuaTable() {
    if (luaTable) return luaTable;
    LuaManager* lua = LuaHelper::GetLuaManager();
    if (!lua || !variables) return {};
    Resolve();
    const std::string where =
        "VariableBinder on '" + (gameObject() ? gameObject()->name : "") + "'";
    luaTable = lua->NewTable(0, variables->Count());
    for (const auto& v : variables->variables) {
        if (!v) continue;
        const std::string key = Trim(v->name);
        if (key.empty()) {
            LOG::Error("VariableBinder has empty key");
            continue;
        }
        try {
            std::string error;
            if (v->variableType == VariableType::List) {
                const auto& items = v->variableList
                                        ? v->variableList->objectValueList
                                        : std::vector<std::shared_ptr<VariableListObject>>{};
                ScriptTable values = lua->NewTable(int(items.size()), 0);
                ScriptTable texts = lua->NewTable(int(items.size()), 0);
                bool anyText = false;
                for (std::size_t i = 0; i < items.size(); ++i) {
                    if (!items[i]) continue;
                    values.RawSet(int(i + 1), items[i]->GetValue(&error));
                    if (!items[i]->dataValue.empty()) {
                        texts.RawSet(int(i + 1), items[i]->dataValue);
                        anyText = true;
                    }
                }
                luaTable.RawSet(key, values);
                if (anyText) luaTable.RawSet("_language_" + key, texts);
            } else {
                luaTable.RawSet(key, v->GetValue(&error));
                if (!v->dataValue.empty()) luaTable.RawSet("_language_" + key, v->dataValue);
            }
            if (!error.empty()) LOG::Error("{0} variable '{1}': {2}", where, key, error);
        } catch (const std::exception& e) {
            LOG::Error("{0} variable '{1}': {2}", where, key, e.what());
        }
    }
    return luaTable;
}

void VariableBinder::OnDestroy() {
    luaTable = ScriptTable();
}

void RegisterVariableBinder() {
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<VariableBinder>("VariableBinder")
        .Custom(
            "variables", "Variable[]",
            [](const VariableBinder& b) {
                return b.variables ? ArrayToJson(*b.variables) : json::array();
            },
            [](VariableBinder& b, const json& j) { b.variables = ArrayFromJson(j); });
}

namespace lua {

int Convert<VariableValue>::Push(lua_State* L, const VariableValue& v) {
    return std::visit(
        [L](const auto& x) -> int {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>) {
                lua_pushnil(L);
                return 1;
            } else {
                return lua::Push(L, x);
            }
        },
        v);
}

}  // namespace lua

}  // namespace reef
