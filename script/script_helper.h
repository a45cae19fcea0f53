#pragma once
// Static helpers for scripts: the registered managers, and callbacks that hand data to a
// script function.
#include <string>

#include "binding/script_ref.h"
#include "engine/core/component.h"

namespace reef {

class LuaManager;

class LuaHelper {
public:
    // The managers registered under "LuaManager", "ResourceManager", "NetworkManager",
    // "SoundManager", "GameManager" and "ObjectPoolManager", or null.
    static LuaManager* GetLuaManager();
    static Component* GetResourceManager();
    static Component* GetNetManager();
    static Component* GetSoundManager();
    static Component* GetGameManager();
    static Component* GetPoolManager();

    // func(data) when func is set (the bytes as one Lua string), then the warning
    // "OnCallLuaFunc length:>>" + the byte count.
    static void OnCallLuaFunc(const std::string& data, const ScriptFunction& func);
    // The warning "OnJsonCallback data:>>" + data + " lenght:>>" + its length (in UTF-16 code
    // units, as the text length is counted on the platforms the scripts were written for),
    // then func(data) when func is set.
    static void OnJsonCallFunc(const std::string& data, const ScriptFunction& func);
};

}  // namespace reef
