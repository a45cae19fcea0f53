/*
 * Looks up managers in the AppFacade singleton and passes native text to script callbacks, with a
 * warning in the log for each hand-over. Nothing is cached, so a lookup reflects what the facade
 * holds at that time.
 */
#include "script/script_helper.h"

#include "log/log.h"
#include "script/script_manager.h"
#include "startup/app_facade.h"
#include "startup/manager_name.h"

namespace reef {

namespace {

Component* Find(const char* name) {
    return AppFacade::Instance().GetManager<Component>(name);
}

// UTF-16 code units of UTF-8 text: one per character, two for those beyond U+FFFF; a stray
// byte counts as one.
std::size_t Utf16Units(const std::string& s) {
    std::size_t units = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        // The lead byte decides: C3 A9 gives 1, its second byte being skipped above, while F0 9F
        // 98 80 gives 2, a surrogate pair.
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

LuaManager* LuaHelper::GetLuaManager() {
    return AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
}
Component* LuaHelper::GetResourceManager() {
    return Find(ManagerName::Resource);
}
Component* LuaHelper::GetNetManager() {
    return Find(ManagerName::Network);
}
Component* LuaHelper::GetSoundManager() {
    return Find(ManagerName::Sound);
}
Component* LuaHelper::GetGameManager() {
    return Find(ManagerName::Game);
}
Component* LuaHelper::GetPoolManager() {
    return Find(ManagerName::ObjectPool);
}

void LuaHelper::OnCallLuaFunc(const std::string& data, const ScriptFunction& func) {
    // Runs before the warning, so an exception from func leaves no log line here; OnJsonCallFunc
    // logs first.
    if (func) func.Call(data);
    LOG::Warn("OnCallLuaFunc length:>>" + std::to_string(data.size()));
}

void LuaHelper::OnJsonCallFunc(const std::string& data, const ScriptFunction& func) {
    LOG::Warn("OnJsonCallback data:>>" + data + " lenght:>>" + std::to_string(Utf16Units(data)));
    if (func) func.Call(data);
}

}  // namespace reef
