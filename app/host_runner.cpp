#include "app/host_runner.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "boot/game_manager.h"
#include "boot/lua_boot.h"
#include "core/lua_core.h"
#include "core/settings.h"
#include "crypto/crypto_prefs.h"
#include "crypto/des_encrypt.h"
#include "crypto/lua_crypto.h"
#include "crypto/u_encrypt.h"
#include "engine/application.h"
#include "engine/debug.h"
#include "engine/game_object.h"
#include "engine/input_replay.h"
#include "engine/loop.h"
#include "engine/prefs.h"
#include "engine/templates.h"
#include "engine/thread_pool.h"
#include "engine/time.h"
#include "engine/web_request.h"
#include "engine/world.h"
#include "log/log_to_file.h"
#include "log/lua_log.h"
#include "net/lua_net.h"
#include "net/register_net.h"
#include "paths/lua_paths.h"
#include "paths/register_paths.h"
#include "resources/lua_resources.h"
#include "resources/resource_manager.h"
#include "binding/lua_ui.h"
#include "script/lua_manager.h"
#include "script/lua_util.h"
#include "script/main.h"
#include "script/register_components.h"
#include "script/register_script.h"
#include "startup/app_facade.h"
#include "startup/app_main.h"
#include "startup/builtin_templates.h"
#include "startup/lua_startup.h"
#include "startup/manager_factories.h"
#include "startup/manager_name.h"
#include "startup/register_managers.h"
#include "update/lua_update.h"

namespace reef {

namespace fs = std::filesystem;

namespace {
const char* kDevSettings = REEF_SOURCE_DIR "/game/settings.dev.json";
const char* kSampleData = REEF_SAMPLE_DATA;  // built from game/ by the sample_game target
const char* kSampleAndroidData = REEF_SAMPLE_ANDROID_DATA;  // its Android layout
constexpr double kFastFrame = 1.0 / 30;  // --fast: the frame time on a manual clock

extern "C" void OnSignal(int) {
    Application::Quit();
}

std::optional<RuntimePlatform> ParsePlatform(const std::string& name) {
    if (name == "android") return RuntimePlatform::Android;
    if (name == "windows") return RuntimePlatform::WindowsPlayer;
    if (name == "linux") return RuntimePlatform::LinuxPlayer;
    return std::nullopt;
}

// The packaged folder; a game folder holding "StreamingAssets" is accepted for it.
fs::path ResolveDataDir(const std::string& given, const std::string& platform) {
    fs::path p = !given.empty()          ? fs::path(given)
                 : platform == "android" ? fs::path(kSampleAndroidData)
                                         : fs::path(kSampleData);
    if (p.filename() != "StreamingAssets" && fs::is_directory(p / "StreamingAssets"))
        p /= "StreamingAssets";
    return p;
}
}  // namespace

HostOptions HostOptions::From(cli::Args& args) {
    HostOptions o;
    o.dataDir = args.Value("--data").value_or("");
    o.persistentDir = args.Value("--persistent").value_or("");
    o.settingsFile = args.Value("--settings").value_or("");
    o.platform = args.Value("--platform").value_or("linux");
    if (!ParsePlatform(o.platform))
        throw cli::UsageError{"--platform wants android, windows or linux, not \"" + o.platform +
                              "\""};
    o.frames = args.Integer("--frames", 1, 1LL << 40);
    o.seconds = args.Number("--seconds", 0.0);
    if (o.frames && o.seconds) throw cli::UsageError{"give --frames or --seconds, not both"};
    o.quiet = args.Flag("--quiet");
    o.fast = args.Flag("--fast");
    o.inputFile = args.Value("--input").value_or("");
    return o;
}

const char* HostOptions::HelpText() {
    return "  --data DIR         the packaged data folder (named StreamingAssets, or a folder\n"
           "                     holding one); default: the sample game (with --platform\n"
           "                     android its Android layout, which extracts on first run)\n"
           "  --persistent DIR   the writable data folder; default: $XDG_DATA_HOME/reef/<game>\n"
           "                     (~/.local/share/reef/<game>), <game> being the folder that\n"
           "                     holds StreamingAssets\n"
           "  --settings FILE    deployment settings (JSON); default: $REEF_SETTINGS, else the\n"
           "                     development settings shipped with the sample game\n"
           "  --platform NAME    android, windows or linux (default linux)\n"
           "  --frames N         stop after N frames\n"
           "  --seconds S        stop after S seconds\n"
           "  --input FILE       replay recorded pointer, key, pause and focus events (a JSON\n"
           "                     list of {\"frame\": N, \"type\": ...}; see "
           "engine/input_replay.h)\n"
           "  --quiet            print only errors to the console (the log file gets everything)\n"
           "  --fast             frames run back to back, each advancing the clock by exactly\n"
           "                     1/30 s (no frame-rate cap; deterministic game time)\n";
}

int RunHost(const HostOptions& o, const std::function<bool()>& done) {
    MainThread::Claim();
    if (o.fast) Time::Reset(std::make_shared<ManualClock>());
    Debug::SetEcho(o.quiet ? Debug::Echo::Errors : Debug::Echo::All);

    fs::path data = ResolveDataDir(o.dataDir, o.platform);
    if (!fs::is_directory(data)) {
        std::fprintf(stderr, "reef: the data folder %s does not exist\n", data.c_str());
        return 2;
    }
    try {
        Application::SetStreamingAssetsPath(data.string());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reef: %s\n", e.what());
        return 2;
    }
    std::string product = fs::path(Application::dataPath()).filename().string();
    Application::SetPersistentDataPath(o.persistentDir.empty()
                                           ? Application::DefaultPersistentDataPath(product)
                                           : o.persistentDir);
    Application::SetPlatform(*ParsePlatform(o.platform));

    std::string settingsWarning;
    std::string settingsFile = o.settingsFile;
    if (settingsFile.empty())
        if (const char* env = std::getenv(Settings::kEnvVar); env && *env) settingsFile = env;
    try {
        if (settingsFile.empty()) {
            Settings::LoadFile(kDevSettings);
            settingsWarning = std::string("No deployment settings given (--settings or ") +
                              Settings::kEnvVar + "): using the development settings " +
                              kDevSettings;
        } else {
            Settings::LoadFile(settingsFile);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reef: %s\n", e.what());
        return 2;
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    RegisterStartup();
    RegisterStartupManagers();
    // Script exposure: every layer adds its binding; a new state binds them in this order.
    RegisterCoreBindings();
    RegisterLogBindings();
    RegisterCryptoBindings();
    RegisterStartupBindings();
    RegisterUtilBindings();
    RegisterUiBindings();
    RegisterScriptHost();
    RegisterScriptComponents();
    RegisterResources();
    RegisterResourcesBindings();
    RegisterUpdateBindings();
    RegisterNet();
    RegisterNetBindings();
    RegisterPaths();
    RegisterPathsBindings();
    RegisterBoot();
    RegisterBootBindings();
    // The sample game's screen templates ("Prefabs/HallPanel", ...): the runner's built-in set.
    Resources::AddFolder(REEF_SOURCE_DIR "/game/Resources");

    // The built-in start scene: the start-up component and Main on one object.
    auto* start = GameObject::Create("AppMain");
    start->AddComponent<AppMain>();
    start->AddComponent<Main>();
    if (!settingsWarning.empty()) Debug::LogWarning(settingsWarning);
    // Each cipher reads its own deployment settings; a missing one is reported and only the
    // features that need it fail later.
    for (auto configure : {&CryptoPrefs::ConfigureFromSettings, &DESEncrypt::ConfigureFromSettings,
                           &UEncrypt::ConfigureFromSettings}) {
        try {
            configure();
        } catch (const std::exception& e) {
            Debug::LogError(e.what());
        }
    }

    if (!o.inputFile.empty()) {
        try {
            InputReplay::Load(o.inputFile).Start();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "reef: %s\n", e.what());
            return 2;
        }
    }

    Loop::ResetPacing();
    long long frames = 0;
    while (!Application::quitRequested()) {
        if (o.frames && frames >= *o.frames) break;
        if (o.seconds && Time::realtimeSinceStartup() >= *o.seconds) break;
        if (done && done()) break;
        if (o.fast)
            Loop::Step(kFastFrame);
        else
            Loop::RunFrame();
        ++frames;
    }

    std::string logFile = LogToFile::m_strLogFile;
    std::string scene;
    for (auto* root : World::Get().roots()) scene += (scene.empty() ? "" : ", ") + root->name;
    World::Get().Clear();
    PlayerPrefs::Close();
    WebRequest::ShutdownIoThread();
    ThreadPool::Shutdown();
    std::printf("reef: ran %lld frames; scene: %s; log file: %s\n", frames, scene.c_str(),
                logFile.empty() ? "(none)" : logFile.c_str());
    return 0;
}

}  // namespace reef
