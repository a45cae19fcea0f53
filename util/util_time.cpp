// Util: the clock, the frame timer text, network state, scene, application and language.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "engine/assets/scene_manager.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/ui/ui_graphic.h"
#include "log/composite_format.h"
#include "startup/language.h"
#include "util/util.h"

extern char** environ;

namespace reef {

namespace {

// Starts "xdg-open <url>" (no shell in between) and reaps it when it ends.
void OpenWithDesktopHandler(const std::string& url) {
    if (url.empty() || url.front() == '-') {
        Debug::LogWarning("OpenUrl: refused \"" + url + "\"");
        return;
    }
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        Debug::LogWarning("OpenUrl: cannot start xdg-open for " + url);
        return;
    }
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace

std::int64_t Util::GetTime() {
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return (us + 500) / 1000;
}

std::string Util::GetTimeString() {
    return std::to_string(GetTime());
}

std::int32_t Util::Time2Stamp(const std::tm& dateTime) {
    // The epoch as a local date and time: 1970-01-01 00:00:00 plus the zone's offset then.
    std::time_t zero = 0;
    std::tm epoch{};
    localtime_r(&zero, &epoch);
    std::tm wall = dateTime;
    wall.tm_isdst = 0;
    const std::time_t asUtc = timegm(&wall);  // the local fields read as if they were UTC
    return std::int32_t(std::int64_t(asUtc) - std::int64_t(epoch.tm_gmtoff));
}

void Util::Timer(std::int32_t second, Text* txtTimer) {
    if (!txtTimer) return;
    const std::int32_t left = second - 1;
    txtTimer->text = FormatComposite(
        "{0:d2}:{1:d2}", {FormatArg::Integer(left / 60, 32), FormatArg::Integer(left % 60, 32)});
}

bool Util::NetAvailable() {
    return Application::internetReachability() != NetworkReachability::NotReachable;
}

bool Util::IsWifi() {
    return Application::internetReachability() == NetworkReachability::ReachableViaLocalAreaNetwork;
}

std::string Util::SceneName() {
    return SceneManager::activeSceneName();
}

void Util::OpenUrl(const std::string& strUrl) {
    if (urlOpener)
        urlOpener(strUrl);
    else
        OpenWithDesktopHandler(strUrl);
}

void Util::ApplicationQuit() {
    Application::Quit();
}

std::string Util::GetCurrentLanguage() {
    return CurrentLanguage();
}

}  // namespace reef
