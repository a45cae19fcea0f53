#include "ui_binding/main.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "startup/app_facade.h"
#include "util/util_calls.h"

namespace reef {

namespace {
void CallIfDefined(const std::string& funcName, bool flag) {
    std::optional<ScriptFunction> fn = Util::GetFunction(funcName, false);
    if (fn && *fn) fn->Call(flag);
}
}  // namespace

namespace {
// The length in UTF-16 code units, as the device reports it: UTF-8 lead bytes, and one more for
// each character beyond the basic plane.
std::size_t Utf16Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) ++n;
        if (c >= 0xF0) ++n;
    }
    return n;
}
}  // namespace

std::pair<Util::DEVICE_NAME, Util::DEVICE_TYPE> Main::Classify(const std::string& model) {
    if (Utf16Length(model) < 10) return {Util::DEVICE_NAME::OTHERS, Util::DEVICE_TYPE::ANDROID};
    const bool xiaomi = model.find("Xiaomi") != std::string::npos;
    return {xiaomi ? Util::DEVICE_NAME::XIAOMI : Util::DEVICE_NAME::OTHERS,
            Util::DEVICE_TYPE::ANDROID};
}

void Main::Awake() {
    auto [name, type] = Classify(SystemInfo::deviceModel);
    Util::SetDeviceInformation(name, type);
    Input::setMultiTouchEnabled(false);
}

// The start scene carries Main next to AppMain, whose configuration routine ensures the
// "GameManager" object a few frames later; the framework starts as soon as that object exists.
void Main::Start() {
    if (GameObject::Find("GameManager")) {
        AppFacade::Instance().StartUp();
        return;
    }
    StartCoroutine([]() -> Routine {
        co_await WaitUntil([] { return GameObject::Find("GameManager") != nullptr; });
        AppFacade::Instance().StartUp();
    }());
}

void Main::Update() {
    if (!Input::GetKey(KeyCode::Escape)) return;
    // A game without the hook quits on the back key.
    if (!CallOptionalMethod("Game", "CheckApplicationQuit") && Input::GetKeyDown(KeyCode::Escape))
        Application::Quit();
}

void Main::OnApplicationPause(bool paused) {
    CallIfDefined("Game.OnApplicationPause", paused);
}

void Main::OnApplicationFocus(bool focused) {
    CallIfDefined("Game.OnApplicationFocus", focused);
}

}  // namespace reef
