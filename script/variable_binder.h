// Named values prepared with a template (references to scene objects and components, numbers,
// texts, colours, vectors and lists of them), handed to scripts as one table by name.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "binding/script_ref.h"
#include "engine/base/math.h"
#include "engine/base/rect.h"
#include "engine/base/ui_color.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "lua/convert.h"

namespace reef {

enum class VariableType : std::int32_t {
    Object = 0,
    SceneObject = 1,
    Component = 2,
    Boolean = 3,
    Integer = 4,
    Float = 5,
    String = 6,
    Color = 7,
    Vector2 = 8,
    Vector3 = 9,
    Vector4 = 10,
    List = 11,
};

struct VariableList;

// What GetValue gives: nothing (a reference that is gone), an object, a decoded value or a list.
using VariableValue = std::variant<std::monostate, Object*, bool, std::int32_t, float, std::string,
                                   Color, Vector2, Vector3, Vector4, std::shared_ptr<VariableList>>;

// Decoding of stored value texts: the Base64 text of the value's little-endian bytes. Empty
// text reads as the default; so does unreadable text (broken Base64, a wrong byte count), which
// also sets `error` when given.
struct DataConverter {
    static bool ToBoolean(const std::string& text, std::string* error = nullptr);
    static std::int32_t ToInt32(const std::string& text, std::string* error = nullptr);
    static float ToSingle(const std::string& text, std::string* error = nullptr);
    static std::string ToString(const std::string& text, std::string* error = nullptr);
    static Color ToColor(const std::string& text, std::string* error = nullptr);  // white
    static Vector2 ToVector2(const std::string& text, std::string* error = nullptr);
    static Vector3 ToVector3(const std::string& text, std::string* error = nullptr);
    static Vector4 ToVector4(const std::string& text, std::string* error = nullptr);
    static Rect ToRect(const std::string& text, std::string* error = nullptr);
};

// Where a template's reference points: a path below the binder's object ("" is the object
// itself) and, for a component, its type name. Resolved into `objectValue` by the binder.
struct VariableRef {
    std::string path, component;
};

// One list element (types 0 to 10).
struct VariableListObject {
    VariableType variableType = VariableType::Object;
    Ref<Object> objectValue;
    std::string dataValue;
    VariableRef ref;

    // Throws reef::Error for a type outside 0 to 10; `error` reports unreadable data.
    VariableValue GetValue(std::string* error = nullptr) const;
};

struct VariableList {
    std::vector<std::shared_ptr<VariableListObject>> objectValueList;
};

struct Variable {
    std::string name;
    VariableType variableType = VariableType::Object;
    Ref<Object> objectValue;
    std::string dataValue;
    std::shared_ptr<VariableList> variableList;
    VariableRef ref;

    // Throws reef::Error for an unknown type; `error` reports unreadable data.
    VariableValue GetValue(std::string* error = nullptr) const;
};

class VariableArray {
public:
    std::vector<std::shared_ptr<Variable>> variables;

    int Count() const { return int(variables.size()); }
    // 0-based; null outside.
    std::shared_ptr<Variable> Get(int index) const;
    // The first variable with that exact name, or null.
    std::shared_ptr<Variable> Get(const std::string& name) const;
};

class VariableBinder : public Component {
public:
    std::string TypeName() const override { return "VariableBinder"; }

    std::shared_ptr<VariableArray> variables = std::make_shared<VariableArray>();
    ScriptTable luaTable;

    // The table of every variable by its trimmed name (built once, then the same table), or an
    // empty handle when there is no "LuaManager" or no variables. Unreadable values are logged
    // naming the object and the variable.
    ScriptTable GetLuaTable();

    void Awake() override;
    void OnDestroy() override;

private:
    void Resolve();
};

// Registers VariableBinder with its template field "variables". Idempotent.
void RegisterVariableBinder();

namespace lua {
template <>
struct Convert<VariableValue> {
    static int Push(lua_State* L, const VariableValue& v);
};
}  // namespace lua

}  // namespace reef
