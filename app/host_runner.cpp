/*
 * Boots the game host, runs its frames and turns the outcome into a process exit status.
 * HostOptions::From checks the command line; RunHost then picks the folders, loads the settings,
 * registers the layers and creates the start scene, in that order, since later steps read what
 * earlier ones set up. Boot helpers throw StartFailure, which RunHost prints and answers with
 * status 2. RunFrames loops until a quit, a spent budget, a failed script start or the caller's
 * done callback, and reports back in a FramesRun. RunHost writes the screenshot and the recording
 * before ShutDown destroys the scene.
 */
#include "app/host_runner.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/fps_line.h"
#include "app/input_record.h"
#include "app/update_console.h"
#include "app/watch_reload.h"
#include "binding/register_binding.h"
#include "boot/register_boot.h"
#include "core/register_core.h"
#include "core/settings.h"
#include "crypto/crypto_prefs.h"
#include "crypto/des_encrypt.h"
#include "crypto/register_crypto.h"
#include "crypto/u_encrypt.h"
#include "download/register_download.h"
#include "engine/animation/register_animation.h"
#include "engine/assets/register_assets.h"
#include "engine/assets/scene_manager.h"
#include "engine/assets/templates.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/register_audio.h"
#include "engine/base/error.h"
#include "engine/base/json_limits.h"
#include "engine/base/register_base.h"
#include "engine/bundle/register_bundle.h"
#include "engine/controls/register_controls.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/register_core.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/draw/register_draw.h"
#include "engine/draw/render_pass.h"
#include "engine/gui/register_gui.h"
#include "engine/input/input_replay.h"
#include "engine/input/register_input.h"
#include "engine/io/prefs.h"
#include "engine/io/register_io.h"
#include "engine/io/regular_file.h"
#include "engine/io/thread_pool.h"
#include "engine/io/web_request.h"
#include "engine/physics/register_physics.h"
#include "engine/pool/register_pool.h"
#include "engine/render/register_render.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/ui_graphic.h"
#include "fish/register_fish.h"
#include "install/register_install.h"
#include "log/debug_tools.h"
#include "log/log_to_file.h"
#include "log/register_log.h"
#include "lua/register_lua.h"
#include "modules/register_modules.h"
#include "net/register_net.h"
#include "paths/register_paths.h"
#include "platform/register_platform.h"
#include "platform/sdk_answers.h"
#include "resources/register_resources.h"
#include "script/register_script.h"
#include "script/script_manager.h"
#include "startup/abonormal.h"
#include "startup/app_facade.h"
#include "startup/app_main.h"
#include "startup/manager_name.h"
#include "startup/register_startup.h"
#include "ui_binding/main.h"
#include "ui_binding/register_ui_binding.h"
#include "update/check_game_version.h"
#include "update/register_update.h"
#include "util/register_util.h"
#include "widgets/register_widgets.h"

namespace reef {

namespace fs = std::filesystem;

namespace {
// Thirty frames make one second of game time, so --fast --frames 300 plays ten seconds however
// long the machine takes.
constexpr double kFastFrame = 1.0 / 30;  // --fast: the frame time on a manual clock
constexpr double kLocalReadWait = 10;    // --fast: the longest wait for local reads, seconds
constexpr const char* kDevSettingsFile = "settings.dev.json";

// Every layer's registration, lowest first (the order of layers.txt): components, managers,
// commands and script bindings; a new script state binds them in this order.
constexpr void (*kLayers[])() = {RegisterEngineBase,   RegisterEngineCore,
                                 RegisterLua,          RegisterBinding,
                                 RegisterEngineIo,     RegisterEngineInput,
                                 RegisterEngineAssets, RegisterEnginePhysics,
                                 RegisterEngineUi,     RegisterEngineAudio,
                                 RegisterEngineBundle, RegisterEngineAnimation,
                                 RegisterEnginePool,   RegisterEngineControls,
                                 RegisterEngineRender, RegisterEngineGui,
                                 RegisterEngineDraw,   RegisterLog,
                                 RegisterCore,         RegisterCrypto,
                                 RegisterStartup,      RegisterScript,
                                 RegisterUtil,         RegisterUiBinding,
                                 RegisterResources,    RegisterPlatform,
                                 RegisterWidgets,      RegisterInstall,
                                 RegisterDownload,     RegisterUpdate,
                                 RegisterNet,          RegisterPaths,
                                 RegisterModules,      RegisterFish,
                                 RegisterBoot};

// A failure before the first frame: printed as "reef: <message>", exit status 2.
struct StartFailure {
    std::string message;
};

// SIGINT and SIGTERM only request a quit. RunFrames sees the request at the top of its loop, so an
// interrupted run still saves its screenshot and recording and goes through ShutDown.
extern "C" void OnSignal(int) {
    Application::Quit();
}

// Names are matched exactly, in lower case; anything else gives nullopt. HostOptions::From rejects
// such a name, and ChooseFolders relies on that when it dereferences the result.
std::optional<RuntimePlatform> ParsePlatform(const std::string& name) {
    if (name == "android") return RuntimePlatform::Android;
    if (name == "windows") return RuntimePlatform::WindowsPlayer;
    if (name == "linux") return RuntimePlatform::LinuxPlayer;
    return std::nullopt;
}

// The folder that holds the running executable.
fs::path ExecutableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the current directory stands in for the executable's folder.
    return ec ? fs::current_path() : exe.parent_path();
}

// The sample game that ships with the binary: <bin>/../game in the build tree,
// <prefix>/share/reef/game once installed ("game-android" for its Android layout).
fs::path SampleGameFolder(const std::string& platform) {
    const std::string name = platform == "android" ? "game-android" : "game";
    const fs::path bin = ExecutableFolder();
    // The build tree's folder wins over the installed one. With the binary in /usr/bin the second
    // candidate is /usr/bin/../share/reef/game, which weakly_canonical shortens to
    // /usr/share/reef/game. A folder without StreamingAssets inside does not count.
    for (const fs::path& candidate : {bin / ".." / name, bin / ".." / "share/reef" / name})
        if (fs::is_directory(candidate / "StreamingAssets")) return fs::weakly_canonical(candidate);
    throw StartFailure{"the sample game (" + name + "/StreamingAssets) is not installed beside " +
                       bin.string() + "; give --data DIR"};
}

// A game's folders: the packaged data folder "StreamingAssets" and the game folder holding it,
// where the game keeps its templates ("Resources/") and development settings.
struct GameFolders {
    fs::path data;
    fs::path game;
};

// The packaged folder; a game folder holding "StreamingAssets" is accepted for it.
GameFolders ChooseFolders(const HostOptions& o) {
    // Only an empty --data falls back to the sample game, and only then does the platform choose
    // between its two layouts.
    fs::path p = o.dataDir.empty() ? SampleGameFolder(o.platform) : fs::path(o.dataDir);
    // With --data /games/demo the data folder becomes /games/demo/StreamingAssets and the game
    // folder /games/demo. The name test comes first, so a folder already called StreamingAssets is
    // taken as it is.
    if (p.filename() != "StreamingAssets" && fs::is_directory(p / "StreamingAssets"))
        p /= "StreamingAssets";
    if (!fs::is_directory(p))
        throw StartFailure{"the data folder " + p.string() + " does not exist"};
    try {
        Application::SetStreamingAssetsPath(p.string());
    } catch (const std::exception& e) {
        throw StartFailure{e.what()};
    }
    // Read after SetStreamingAssetsPath: the last part of the data path names the game in the
    // default persistent folder, so two games with different folder names keep their written data
    // apart.
    const std::string product = fs::path(Application::dataPath()).filename().string();
    Application::SetPersistentDataPath(o.persistentDir.empty()
                                           ? Application::DefaultPersistentDataPath(product)
                                           : o.persistentDir);
    // The dereference has no check of its own. Code that fills HostOptions without From must use
    // one of the three names ParsePlatform knows.
    Application::SetPlatform(*ParsePlatform(o.platform));
    return {p, p.parent_path()};
}

// Loads --settings, else $REEF_SETTINGS, else the development settings of the game folder (or,
// when it has none, the sample game's). Returns the warning to log for the last case.
std::string LoadDeploymentSettings(const HostOptions& o, const GameFolders& folders) {
    std::string file = o.settingsFile;
    // $REEF_SETTINGS is read only when --settings is absent, and a variable set to an empty string
    // counts as unset.
    if (file.empty())
        if (const char* env = std::getenv(Settings::kEnvVar); env && *env) file = env;
    try {
        if (!file.empty()) {
            // A file named by the user is the only one tried: if it fails to load, the run ends
            // with status 2 and does not fall back to the development settings. The empty return
            // means there is nothing to warn about.
            Settings::LoadFile(file);
            return {};
        }
        fs::path dev = folders.game / kDevSettingsFile;
        // The fallback is the "game" folder on every platform, so an Android run without settings
        // of its own also reads them from there.
        if (!fs::is_regular_file(dev)) dev = SampleGameFolder("linux") / kDevSettingsFile;
        Settings::LoadFile(dev.string());
        return std::string("No deployment settings given (--settings or ") + Settings::kEnvVar +
               "): using the development settings " + dev.string();
    } catch (const StartFailure&) {
        // SampleGameFolder may have thrown this with its own message; it passes through unchanged
        // for RunHost to print.
        throw;
    } catch (const std::exception& e) {
        throw StartFailure{e.what()};
    }
}

// The game's scene list, "scenes.json" in its folder: a JSON array of template paths in build
// order (scene 0 carries AppMain and Main). Empty when the game has none.
std::vector<std::string> ReadSceneList(const GameFolders& folders) {
    const fs::path file = folders.game / "scenes.json";
    // A missing file is normal and leads to the built-in start scene; a file that is there but
    // unusable ends the start. The empty result therefore has one meaning for CreateStartScene.
    if (!fs::exists(file)) return {};
    try {
        auto list = ParseJson(ReadRegularFile(file)).get<std::vector<std::string>>();
        // Caught just below, so an empty array gets the same message as broken JSON, with this
        // text as the reason.
        if (list.empty()) throw Error("the list is empty");
        return list;
    } catch (const std::exception& e) {
        throw StartFailure{file.string() +
                           " must be a JSON array of scene template paths: " + e.what()};
    }
}

// The built-in start scene's name, as a scene list's first scene would be named.
constexpr const char* kStartSceneName = "main";

// Scene 0 of the game's scene list, or the built-in start scene (the start-up component and
// Main on one object, with the start-up canvas "UIRoot/Canvas/FX_NOTICE" below it). The game's own
// templates ("Prefabs/HallPanel", scenes) come from its folder.
void CreateStartScene(const GameFolders& folders) {
    // Comes before any scene is loaded, because the scene paths and the prefabs they name may be
    // templates in this folder.
    if (fs::is_directory(folders.game / "Resources"))
        Resources::AddFolder((folders.game / "Resources").string());
    // A scene list replaces the built-in scene completely: nothing below the return runs, so scene
    // 0 itself has to carry AppMain and Main.
    if (auto scenes = ReadSceneList(folders); !scenes.empty()) {
        SceneManager::SetSceneList(std::move(scenes));
        try {
            SceneManager::LoadScene(0);
        } catch (const std::exception& e) {
            // A scene that cannot be loaded is a start failure with status 2, not an error logged
            // during the run.
            throw StartFailure{e.what()};
        }
        return;
    }
    // Without a list the scene is built in code, so its name has to be given by hand.
    SceneManager::SetStartSceneName(kStartSceneName);
    auto* start = GameObject::Create("AppMain");
    start->AddComponent<AppMain>();
    start->AddComponent<Main>();
    Resources::Instantiate("Prefabs/UIRoot", start);  // the start-up canvas with the notice layer
}

// Each cipher reads its own deployment settings; a missing one is reported and only the
// features that need it fail later.
void ConfigureCiphers() {
    for (auto configure : {&CryptoPrefs::ConfigureFromSettings, &DESEncrypt::ConfigureFromSettings,
                           &UEncrypt::ConfigureFromSettings}) {
        // The try block sits inside the loop so that one cipher without settings does not keep the
        // others from being configured. The error is logged and the start goes on.
        try {
            configure();
        } catch (const std::exception& e) {
            Debug::LogError(e.what());
        }
    }
}

// --answer: presses a button of the open notice dialog at the start of every frame.
void StartAnswering(const HostOptions& o) {
    if (o.answer.empty()) return;
    // From admits only "confirm", "cancel" or nothing, so whatever is not "confirm" here means
    // cancel.
    const bool confirm = o.answer == "confirm";
    // The pump runs long after this function has returned, so it captures the bool by value and
    // not the options.
    Loop::AddFramePump([confirm] {
        if (!Abonormal::IsShowing()) return;
        // Read before the answer is given, while the dialog is known to be showing. A notice
        // without a text object is logged with an empty text.
        const Text* content = Abonormal::content.get();
        Debug::Log(std::string("reef: --answer ") + (confirm ? "confirm" : "cancel") +
                   " to the notice \"" + (content ? content->text : std::string()) + "\"");
        try {
            // An exception from the answer is logged here, so it does not escape through the frame
            // loop and end the run.
            Abonormal::Answer(confirm);
        } catch (const std::exception& e) {
            Debug::LogException(std::string("Abonormal answer: ") + e.what());
        }
    });
}

// Opens the window or offscreen target when the options ask for drawing.
void OpenRenderTarget(const HostOptions& o) {
    // The font is set before the target opens, and also when nothing is drawn; without the setting
    // RenderFont keeps its own choice.
    if (auto font = Settings::Find(RenderFont::kSetting)) RenderFont::SetPath(*font);
    // --screenshot alone is enough to open an offscreen target. --fps alone is not: with no target
    // open, FpsLine::Step does nothing.
    if (!o.window && !o.headless && o.screenshot.empty()) return;
    std::string error;
    // --window decides the target even when a screenshot is wanted too; the picture is then taken
    // from the window's frames.
    const auto target = o.window ? RenderPass::Target::Window : RenderPass::Target::Offscreen;
    if (!RenderPass::Open(target, o.width, o.height, &error)) throw StartFailure{error};
    Debug::LogDebug("Render: drawing " + std::to_string(o.width) + "x" + std::to_string(o.height) +
                    (o.window ? " in a window" : " offscreen") + " with the " +
                    RenderPass::rendererName() + " renderer");
}

// Writes the last drawn frame; false (after saying why) when it cannot be written.
bool WriteScreenshot(const HostOptions& o) {
    // True here means that nothing was asked for, so a run without --screenshot does not fail
    // because of it.
    if (o.screenshot.empty()) return true;
    std::string error;
    // Happens when the run ends before its first frame is drawn, for example after an early quit.
    // The error then also keeps SaveScreenshot from being called.
    if (RenderPass::framesDrawn() == 0) error = "no frame was drawn";
    if (error.empty() && RenderPass::SaveScreenshot(o.screenshot, &error)) {
        std::printf("reef: screenshot %s (%dx%d)\n", o.screenshot.c_str(), Screen::width,
                    Screen::height);
        return true;
    }
    std::fprintf(stderr, "reef: the screenshot %s cannot be written: %s\n", o.screenshot.c_str(),
                 error.c_str());
    return false;
}

// --sdk: the platform stand-ins answer as the file says.
void LoadSdkAnswers(const HostOptions& o) {
    if (o.sdkFile.empty()) return;
    try {
        SdkAnswers::LoadFile(o.sdkFile);
    } catch (const std::exception& e) {
        throw StartFailure{e.what()};
    }
}

// Loads the --input file and starts feeding its events. An unreadable or malformed file stops the
// run with status 2 before the first frame, so a scripted session does not go on without its
// input.
void StartInputReplay(const HostOptions& o) {
    if (o.inputFile.empty()) return;
    try {
        InputReplay::Load(o.inputFile).Start();
    } catch (const std::exception& e) {
        throw StartFailure{e.what()};
    }
}

// What the run knows of the scripts' start: a start that failed ends the run, and a run that
// ends before the scripts' Main ran says so.
class StartWatch {
public:
    // Once per frame; false with `why` set when the scripts cannot start any more.
    bool Step(std::string* why) {
        // Once Main has run the answer stays true. A later error, such as a script reload that
        // fails, is no longer a failed start and does not end the run.
        if (mainRan_) return true;
        // A configuration error is looked for before the script manager, since the manager may not
        // exist yet when the configuration could not be read.
        if (AppMain* app = AppMain::Instance(); app && !app->configError().empty()) {
            *why = "the configuration cannot be read: " + app->configError();
            return false;
        }
        auto* mgr = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
        // No manager yet means that the start is still under way, so the run goes on waiting.
        if (!mgr) return true;
        if (mgr->started()) {
            mainRan_ = true;
            return true;
        }
        // Neither started nor failed: also still under way. Only the frame or time budget puts a
        // limit on this wait.
        if (mgr->startError().empty()) return true;
        *why = "the scripts did not start: " + mgr->startError();
        return false;
    }
    bool mainRan() const { return mainRan_; }

private:
    bool mainRan_ = false;
};

// What RunFrames reports to RunHost. An empty failure with mainRan false stands for a run that was
// ended on purpose before Main, which is not an error; a failure text with mainRan false gives
// exit status 1.
struct FramesRun {
    long long frames = 0;
    bool mainRan = false;
    bool budgetEnded = false;  // --frames or --seconds ended the run
    std::string failure;       // why the scripts never started, when they did not
};

// Runs the loop and judges how it ended. Each turn does the host's checks first and the engine's
// frame last, so a break leaves run.frames at the number of frames completed.
FramesRun RunFrames(const HostOptions& o, const std::function<bool()>& done) {
    Loop::ResetPacing();
    FramesRun run;
    // A terminal gets a progress bar redrawn on one line; a pipe or file gets separate lines.
    UpdateConsole console(stdout, ::isatty(STDOUT_FILENO) == 1);
    StartWatch start;
    std::unique_ptr<WatchReload> watch;
    if (o.watch) watch = std::make_unique<WatchReload>();
    std::unique_ptr<FpsLine> fps;
    if (o.fps) fps = std::make_unique<FpsLine>();
    while (!Application::quitRequested()) {
        console.Step();
        // Tested before the frame: with --frames 3 the turns with counts 0, 1 and 2 run and the
        // turn with count 3 stops, so three frames pass. The time is also compared only between
        // frames, so a slow last frame can go beyond --seconds.
        if ((o.frames && run.frames >= *o.frames) ||
            (o.seconds && Time::realtimeSinceStartup() >= *o.seconds)) {
            run.budgetEnded = true;
            break;
        }
        // The result is kept until done has been asked, so the caller's callback still gets its
        // turn in the round that finds a failed start. The loop then ends before another frame
        // runs.
        const bool starting = start.Step(&run.failure);
        if (done && done()) break;
        if (!starting) break;
        // Watching waits for Main, because a reload runs Main again and should not cut into the
        // first start.
        if (watch && start.mainRan()) watch->Step();
        if (fps) fps->Step();
        if (o.fast) {
            // On the manual clock no frame passes while a local read is under way (the
            // configuration, scripts, bundles): the same run takes the same frames.
            WebRequest::WaitForLocalFiles(kLocalReadWait);
            Loop::Step(kFastFrame);
        } else
            Loop::RunFrame();
        ++run.frames;
    }
    // The loop checks the start only before a frame. If Main ran in the last frame and quit at
    // once, the loop condition ended the run before the next check, and without this call the run
    // would count as one that never started. A failure already found is left alone.
    if (run.failure.empty()) start.Step(&run.failure);  // Main may have quit in its frame
    run.mainRan = start.mainRan();
    // Only a spent budget is turned into a failure. A quit request or done returning true leaves
    // the text empty, and RunHost then does not report a failed start.
    if (!run.mainRan && run.failure.empty() && run.budgetEnded)
        run.failure = "the run ended after " + std::to_string(run.frames) +
                      " frames, before the scripts' Main ran";
    // Tells the user why a progress display stopped short, naming the phase the update had
    // reached.
    if (console.CutOff())
        std::printf(
            "reef: the run stopped in the middle of the update (%s); the next run "
            "checks again\n",
            Version::CheckGameVersion::phase.c_str());
    return run;
}

// Destroys the scene (the managers' own shutdown runs there), then stops the services.
void ShutDown(long long frames) {
    // The log file name and the scene's root names are copied before anything is destroyed, since
    // the summary line at the end still prints them.
    const std::string logFile = LogToFile::m_strLogFile;
    std::string scene;
    // Joins the names with commas: roots A and B give "A, B", and an empty scene gives an empty
    // string.
    for (auto* root : World::Get().roots()) scene += (scene.empty() ? "" : ", ") + root->name;
    // The scene goes first so that component shutdown code still finds audio, preferences, web
    // requests and worker threads running. Stopping a service earlier would pull it away from
    // objects that may still use it.
    World::Get().Clear();
    AudioDevice::Close();
    PlayerPrefs::Close();
    WebRequest::ShutdownIoThread();
    ThreadPool::Shutdown();
    std::printf("reef: ran %lld frames; scene: %s; log file: %s\n", frames, scene.c_str(),
                logFile.empty() ? "(none)" : logFile.c_str());
}
}  // namespace

// Turns the arguments into options and throws UsageError for a bad value or a contradictory pair.
// Options it does not know are not noticed here; Args::Rest reports those.
HostOptions HostOptions::From(cli::Args& args) {
    HostOptions o;
    o.dataDir = args.Value("--data").value_or("");
    o.persistentDir = args.Value("--persistent").value_or("");
    o.settingsFile = args.Value("--settings").value_or("");
    o.platform = args.Value("--platform").value_or("linux");
    if (!ParsePlatform(o.platform))
        throw cli::UsageError{"--platform wants android, windows or linux, not \"" + o.platform +
                              "\""};
    // At least one frame is required; leave the option out for a run without a limit. The upper
    // end, 1LL << 40, is 1,099,511,627,776 frames.
    o.frames = args.Integer("--frames", 1, 1LL << 40);
    o.seconds = args.Number("--seconds", 0.0);
    if (o.frames && o.seconds) throw cli::UsageError{"give --frames or --seconds, not both"};
    o.quiet = args.Flag("--quiet");
    // --quiet only changes the default, so an explicit level wins: --quiet --log-level info shows
    // info.
    o.logLevel = args.Value("--log-level").value_or(o.quiet ? "error" : "warn");
    if (o.logLevel != "debug" && o.logLevel != "info" && o.logLevel != "warn" &&
        o.logLevel != "error")
        throw cli::UsageError{"--log-level wants debug, info, warn or error, not \"" + o.logLevel +
                              "\""};
    o.fps = args.Flag("--fps");
    o.watch = args.Flag("--watch");
    o.recordFile = args.Value("--record").value_or("");
    o.fast = args.Flag("--fast");
    o.inputFile = args.Value("--input").value_or("");
    o.answer = args.Value("--answer").value_or("");
    o.sdkFile = args.Value("--sdk").value_or("");
    if (!o.answer.empty() && o.answer != "confirm" && o.answer != "cancel")
        throw cli::UsageError{"--answer wants confirm or cancel, not \"" + o.answer + "\""};
    o.window = args.Flag("--window");
    o.headless = args.Flag("--headless");
    if (o.window && o.headless) throw cli::UsageError{"give --window or --headless, not both"};
    o.screenshot = args.Value("--screenshot").value_or("");
    if (auto size = args.Value("--size")) {
        int w = 0, h = 0;
        char x = 0, rest = 0;
        // The fourth field catches trailing text. "1280x720" fills three fields and passes;
        // "1280x720p" fills four, "1280" only one, and both are refused. "1280X720" fills three
        // but fails the test for a lower-case x.
        if (std::sscanf(size->c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x' || w <= 0 ||
            h <= 0 || w > kMaxRenderSize || h > kMaxRenderSize)
            throw cli::UsageError{"--size wants WIDTHxHEIGHT, each 1.." +
                                  std::to_string(kMaxRenderSize) + ", not \"" + *size + "\""};
        o.width = w;
        o.height = h;
    }
    return o;
}

// The defaults and accepted values are plain text here, so a change in From, in the HostOptions
// initializers or in RunHost's exit codes has to be repeated by hand.
const char* HostOptions::HelpText() {
    return "  --data DIR         the packaged data folder (named StreamingAssets, or a folder\n"
           "                     holding one); default: the sample game (with --platform\n"
           "                     android its Android layout, which extracts on first run)\n"
           "  --persistent DIR   the writable data folder; default: $XDG_DATA_HOME/reef/<game>\n"
           "                     (~/.local/share/reef/<game>), <game> being the folder that\n"
           "                     holds StreamingAssets\n"
           "  --settings FILE    deployment settings (JSON); default: $REEF_SETTINGS, else the\n"
           "                     game folder's settings.dev.json (the folder holding\n"
           "                     StreamingAssets), else the sample game's\n"
           "  --platform NAME    android, windows or linux (default linux)\n"
           "  --frames N         stop after N frames\n"
           "  --seconds S        stop after S seconds\n"
           "  --input FILE       replay recorded pointer, key, pause and focus events (a JSON\n"
           "                     list of {\"frame\": N, \"type\": ...}, x and y in pixels from\n"
           "                     the lower left; see ARCHITECTURE.md, Input)\n"
           "                     The notice dialog's buttons are scene buttons: a replay's\n"
           "                     pointer press and release on one clicks it\n"
           "  --answer WHICH     answer every notice dialog (retry, skip or quit questions) at\n"
           "                     the start of the frame after it opens: confirm presses\n"
           "                     \"confirm\" (or \"confirm2\"), cancel presses \"cancel\" (a\n"
           "                     one-button notice is confirmed); each answer is logged\n"
           "  --sdk FILE         answers for the desktop stand-ins of the phone: the host\n"
           "                     activity's calls and messages, ads, social login and shares,\n"
           "                     analytics (a JSON object; see ARCHITECTURE.md, \"Platform\n"
           "                     stand-ins\"); without it ads load and close, logins are\n"
           "                     cancelled and activity calls answer \"\"\n"
           "  --log-level LEVEL  what the console shows: debug (everything, the host's own\n"
           "                     chatter too), info (the game's log lines), warn (warnings and\n"
           "                     errors, the default) or error; the log file gets every line\n"
           "  --quiet            the same as --log-level error\n"
           "  --watch            reload the scripts (their Main runs again) when a script file of\n"
           "                     the game changes; an error in the new files keeps the old\n"
           "                     scripts running and is shown (in a window, on screen too)\n"
           "  --record FILE      write the session's pointer and key events to FILE at the end,\n"
           "                     in the --input format (replay them with --input FILE)\n"
           "  --fps              show the frame rate at the top-left corner when drawing\n"
           "  --fast             frames run back to back, each advancing the clock by exactly\n"
           "                     1/30 s (no frame-rate cap; deterministic game time)\n"
           "  --window           draw the game in a resizable desktop window (needs a display:\n"
           "                     $DISPLAY or $WAYLAND_DISPLAY; exit status 2 without one);\n"
           "                     mouse and touch are the pointer, Escape the back key (it\n"
           "                     quits when the game has no Game.CheckApplicationQuit),\n"
           "                     closing the window quits; sound is heard only here\n"
           "                     (elsewhere it is mixed and dropped; without an audio device\n"
           "                     the game runs silent)\n"
           "  --headless         draw every frame offscreen (software renderer, no display)\n"
           "  --screenshot FILE  write the last drawn frame as a PNG file (draws offscreen\n"
           "                     unless --window is given)\n"
           "  --size WxH         the screen size when drawing (default 1280x720, the sample's\n"
           "                     design resolution)\n"
           "                     texts use $REEF_FONT, else the setting \"Render.font\", else\n"
           "                     an installed CJK font (fonts-wqy-microhei)\n"
           "Exit status: 1 with one line saying why when the scripts never started (no\n"
           "readable configuration, an error in Main.lua or Main, no Main, or the --frames or\n"
           "--seconds budget ending first); 2 for bad options or folders; else 0. Script\n"
           "errors after Main are logged and the run goes on.\n"
           "While an update runs, a progress bar (download, verify, unpack) is drawn on one\n"
           "line of a terminal; other outputs get one line per phase and tenth of progress.\n";
}

// Reports a missing sample as an empty string, because StartFailure is private to this source file
// and callers could not catch it by type.
std::string SampleGameDir() {
    try {
        return SampleGameFolder("linux").string();
    } catch (const StartFailure&) {
        return {};
    }
}

void RegisterLayers() {
    for (auto registerLayer : kLayers) registerLayer();
}

// Boot errors return 2 from the handler below. After that the order is frames, screenshot,
// recording, shutdown, and the exit status is worked out last.
int RunHost(const HostOptions& o, const std::function<bool()>& done) {
    MainThread::Claim();
    // The clock is swapped before anything else is set up, so no boot step starts on real time and
    // continues on manual time.
    if (o.fast) Time::Reset(std::make_shared<ManualClock>());
    Debug::SetEcho(o.logLevel == "debug"  ? Debug::Echo::All
                   : o.logLevel == "info" ? Debug::Echo::Info
                   : o.logLevel == "warn" ? Debug::Echo::Warnings
                                          : Debug::Echo::Errors);
    // Declared outside the try block because it is needed again after the frames, when the
    // recording is saved.
    InputRecord record;
    try {
        const GameFolders folders = ChooseFolders(o);
        const std::string settingsWarning = LoadDeploymentSettings(o, folders);
        // Installed once the folders and settings are settled. A Ctrl-C during the rest of the
        // boot requests a quit that the frame loop acts on.
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        // Has to come before CreateStartScene: templates name their components by type, and those
        // types are registered here.
        RegisterLayers();
        // Needs the settings loaded above, because the font path may come from them.
        OpenRenderTarget(o);
        // Sound is heard in a window session only; elsewhere it is mixed and dropped.
        AudioDevice::Configure(o.window ? "" : "dummy");
        CreateStartScene(folders);
        if (!settingsWarning.empty()) Debug::LogWarning(settingsWarning);
        // Also depends on the loaded settings; it logs its errors and throws no StartFailure.
        ConfigureCiphers();
        StartInputReplay(o);
        StartAnswering(o);
        LoadSdkAnswers(o);
    } catch (const StartFailure& failure) {
        // Boot can fail before or after the target was opened, so Close is called in both cases.
        std::fprintf(stderr, "reef: %s\n", failure.message.c_str());
        RenderPass::Close();
        return 2;
    }
    // An unwritable record file is said at once; the game runs anyway.
    std::string recordError;
    if (!o.recordFile.empty() && !record.Start(o.recordFile, &recordError))
        std::fprintf(stderr, "reef: %s; the session is not recorded\n", recordError.c_str());
    const FramesRun run = RunFrames(o, done);
    // Taken while the render target is still open and before the scene is destroyed. A failure is
    // remembered for the exit status and does not skip the steps that follow.
    const bool shot = WriteScreenshot(o);
    bool recorded = record.Save(&recordError);
    if (!recorded) std::fprintf(stderr, "reef: %s\n", recordError.c_str());
    if (record.recording() && recorded)
        std::printf("reef: recorded the session's input in %s\n", record.path().c_str());
    ShutDown(run.frames);
    // Closed after ShutDown, so the scene's objects are destroyed while the renderer still exists.
    RenderPass::Close();
    // The application quitting (a notice's answer, Ctrl-C) before Main is not a failure.
    if (!run.mainRan && !run.failure.empty()) {
        std::fprintf(stderr, "reef: %s\n", run.failure.c_str());
        return 1;
    }
    // A run whose Main ran still returns 1 when the requested screenshot or recording could not be
    // written, so a calling script can notice the missing file.
    return shot && recorded ? 0 : 1;
}

}  // namespace reef
