/*
 * Makes the engine's input state readable from scripts. BindInput first fills a table of key
 * numbers by hand on the Lua stack, then declares the touch types and the Input class through the
 * binding templates. RegisterInputBindings only hands BindInput over to the bindings list, so a
 * lua_State is touched when BindInput itself is called with one.
 */
#include "engine/input/lua_input.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/input.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef::lua {

void BindInput(lua_State* L) {
    std::vector<std::pair<std::string, int>> keys{
        {"None", 0},   {"Backspace", 8}, {"Tab", 9},      {"Return", 13}, {"Escape", 27},
        {"Space", 32}, {"Mouse0", 323},  {"Mouse1", 324}, {"Mouse2", 325}};
    // Digits and letters take their names from KeyCodeName, which relies on each range of KeyCode
    // values having no gaps.
    for (int k = int(KeyCode::Alpha0); k <= int(KeyCode::Alpha9); ++k)
        keys.emplace_back(KeyCodeName(KeyCode(k)), k);
    for (int k = int(KeyCode::A); k <= int(KeyCode::Z); ++k)
        keys.emplace_back(KeyCodeName(KeyCode(k)), k);
    detail::OpenPath(L, "KeyCode");
    for (const auto& [name, value] : keys) {
        // With the name and the number pushed, the table that OpenPath left on top sits at -3;
        // rawset pops both, so each pass ends with the table on top again.
        lua_pushlstring(L, name.data(), name.size());
        lua_pushnumber(L, value);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);

    Enum<TouchPhase>(L, "TouchPhase",
                     {{"Began", TouchPhase::Began},
                      {"Moved", TouchPhase::Moved},
                      {"Stationary", TouchPhase::Stationary},
                      {"Ended", TouchPhase::Ended},
                      {"Canceled", TouchPhase::Canceled}});
    Class<Touch>(L, "Touch")
        .Field("fingerId", &Touch::fingerId)
        .Field("position", &Touch::position)
        .Field("deltaPosition", &Touch::deltaPosition)
        .Field("phase", &Touch::phase);

    // A key is a KeyCode value or its name ("Escape", "A", ...); an unknown name is never held.
    auto byName = [](bool (*query)(KeyCode)) {
        // Captures the function pointer by value, because the returned callable is used after
        // BindInput has returned.
        return [query](std::string_view name) {
            const std::optional<KeyCode> k = KeyCodeFromName(name);
            // An empty optional ends the test here, so the query never runs without a key.
            return k && query(*k);
        };
    };
    Class<Input>(L, "Input")
        .Static("GetKey", &Input::GetKey, byName(&Input::GetKey))
        .Static("GetKeyDown", &Input::GetKeyDown, byName(&Input::GetKeyDown))
        .Static("GetKeyUp", &Input::GetKeyUp, byName(&Input::GetKeyUp))
        .Static("GetMouseButton", &Input::GetMouseButton)
        .Static("GetMouseButtonDown", &Input::GetMouseButtonDown)
        .Static("GetMouseButtonUp", &Input::GetMouseButtonUp)
        .Static("GetTouch", &Input::GetTouch)
        .StaticProperty("anyKey", &Input::anyKey)
        .StaticProperty("mousePosition", &Input::mousePosition)
        .StaticProperty("touchCount", &Input::touchCount)
        .StaticProperty("touches",
                        [] {
                            // Each read of `touches` builds a new list, so a script that keeps one
                            // holds a snapshot.
                            std::vector<Touch> out;
                            for (int i = 0; i < Input::touchCount(); ++i)
                                out.push_back(Input::GetTouch(i));
                            return out;
                        })
        .StaticProperty("multiTouchEnabled", &Input::multiTouchEnabled,
                        &Input::setMultiTouchEnabled)
        .StaticProperty("inputString", &Input::inputString);
}

}  // namespace reef::lua

namespace reef {

void RegisterInputBindings() {
    lua::Bindings::Add("input", &lua::BindInput);
}

}  // namespace reef
