// The bridge's private parts shared by its sources.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/native_bridge.h"

namespace reef {

struct NativeBridge::LoginState {
    nlohmann::ordered_json loginJson = nlohmann::ordered_json::object();
};

// "BridgeSDK".<function>(value); a script error is logged.
void BridgeScriptCall(const char* function, const std::string& value);

// The deployment setting, or nullopt with one error naming the key (never a value).
std::optional<std::string> BridgeSetting(const char* key, const char* user);

}  // namespace reef
