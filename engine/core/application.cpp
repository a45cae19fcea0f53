/*
 * Holds process-wide settings in one AppState that the static accessors read and write, plus a
 * separate quit flag and the plain static fields of SystemInfo and Screen. Nothing here queries
 * the network, locale or display: those values are defaults until someone sets them. The path
 * getters return references into the state, so a later setter changes what they refer to.
 */
#include "engine/core/application.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/base/error.h"

namespace reef {

namespace fs = std::filesystem;

namespace {
struct AppState {
    std::string streamingAssets;
    std::string data;
    std::string persistent;
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    int targetFrameRate = -1;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    SystemLanguage language = SystemLanguage::English;
    std::string version = "1.0";
    bool runInBackground = false;
};
// Built on the first call, so static initialisers in other source files can use it whatever their
// order.
AppState& S() {
    static AppState s;
    return s;
}
// Atomic, so one thread can request the quit while another polls for it.
std::atomic<bool> g_quit{false};

// Stops at one character so that the root "/" survives; "/a/b//" becomes "/a/b".
std::string StripTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}
}  // namespace

const std::string& Application::streamingAssetsPath() {
    return S().streamingAssets;
}
const std::string& Application::dataPath() {
    return S().data;
}

void Application::SetStreamingAssetsPath(const std::string& path) {
    // A trailing slash would make filename() empty and fail the check below.
    // "/game/StreamingAssets/" becomes "/game/StreamingAssets", which gives a dataPath of "/game".
    std::string p = StripTrailingSlashes(fs::absolute(path).lexically_normal().string());
    p = StripTrailingSlashes(p);
    if (fs::path(p).filename() != "StreamingAssets")
        throw Error("the packaged data folder must be named \"StreamingAssets\": " + path);
    // Assigned only after the check, so a rejected path leaves both folders as they were.
    S().streamingAssets = p;
    S().data = fs::path(p).parent_path().string();
}

const std::string& Application::persistentDataPath() {
    // The first read without a set path fixes the default; later changes to the environment are
    // not picked up.
    if (S().persistent.empty()) S().persistent = DefaultPersistentDataPath("default");
    return S().persistent;
}

void Application::SetPersistentDataPath(const std::string& path) {
    S().persistent = StripTrailingSlashes(fs::absolute(path).lexically_normal().string());
}

std::string Application::DefaultPersistentDataPath(const std::string& product) {
    fs::path base;
    // An empty variable counts as unset. With only HOME=/home/u, product "demo" gives
    // /home/u/.local/share/reef/demo; with neither variable, the temporary directory is the base.
    // The folder is not created here.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".local/share";
    else
        base = fs::temp_directory_path();
    return (base / "reef" / product).string();
}

RuntimePlatform Application::platform() {
    return S().platform;
}
void Application::SetPlatform(RuntimePlatform p) {
    S().platform = p;
}

int Application::targetFrameRate() {
    return S().targetFrameRate;
}
void Application::setTargetFrameRate(int fps) {
    S().targetFrameRate = fps;
}

const std::string& Application::version() {
    return S().version;
}
void Application::SetVersion(const std::string& version) {
    S().version = version;
}

bool Application::runInBackground() {
    return S().runInBackground;
}
void Application::setRunInBackground(bool on) {
    S().runInBackground = on;
}

void Application::Quit() {
    g_quit = true;
}
bool Application::quitRequested() {
    return g_quit;
}
void Application::ResetQuit() {
    g_quit = false;
}

NetworkReachability Application::internetReachability() {
    return S().reachability;
}
void Application::SetInternetReachability(NetworkReachability r) {
    S().reachability = r;
}
SystemLanguage Application::systemLanguage() {
    return S().language;
}
void Application::SetSystemLanguage(SystemLanguage l) {
    S().language = l;
}

std::string SystemInfo::deviceModel = "Reef Desktop";
std::string SystemInfo::deviceName = "reef";
std::string SystemInfo::operatingSystem = "Linux";
std::string SystemInfo::deviceUniqueIdentifier = "00000000000000000000000000000000";
// hardware_concurrency may return 0 when the count can't be determined.
int SystemInfo::processorCount = int(std::thread::hardware_concurrency());
int SystemInfo::systemMemorySize = 8192;
bool SystemInfo::astcSupported = false;

bool SystemInfo::SupportsTextureFormat(TextureFormat f) {
    switch (f) {
        case TextureFormat::ASTC_4x4:
        case TextureFormat::ASTC_6x6: return astcSupported;
        // Formats without a case of their own count as supported.
        default: return true;
    }
}

int Screen::width = 1280;
int Screen::height = 720;
float Screen::dpi = 96;
int Screen::sleepTimeout = SleepTimeout::SystemSetting;
ScreenOrientation Screen::orientation = ScreenOrientation::LandscapeLeft;
bool Screen::autorotateToPortrait = true;
bool Screen::autorotateToPortraitUpsideDown = true;
bool Screen::autorotateToLandscapeLeft = true;
bool Screen::autorotateToLandscapeRight = true;

}  // namespace reef
