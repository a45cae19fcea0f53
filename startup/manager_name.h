#pragma once

namespace reef {

// Names under which the managers are registered with the facade.
struct ManagerName {
    static constexpr const char* Lua = "LuaManager";
    static constexpr const char* Game = "GameManager";
    static constexpr const char* Timer = "TimeManager";
    static constexpr const char* Sound = "SoundManager";
    static constexpr const char* Network = "NetworkManager";
    static constexpr const char* Thread = "ThreadManager";
    static constexpr const char* ObjectPool = "ObjectPoolManager";
    static constexpr const char* Resource = "ResourceManager";
};

}  // namespace reef
