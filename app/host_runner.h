#pragma once
#include <functional>
#include <optional>
#include <string>

#include "app/cli.h"

namespace reef {

// Options shared by the commands that boot the host.
struct HostOptions {
    std::string dataDir;        // the packaged data folder ("StreamingAssets")
    std::string persistentDir;  // empty: the per-user default
    std::string settingsFile;   // empty: $REEF_SETTINGS, then the development settings
    std::string platform = "linux";
    std::optional<long long> frames;
    std::optional<double> seconds;
    bool quiet = false;
    std::string inputFile;   // a recorded list of pointer and key events to replay
    bool fast = false;       // frames back to back on a manual clock, 1/30 s each
    std::string answer;      // "confirm" or "cancel": answers every notice dialog; empty: none
    std::string sdkFile;     // answers for the platform stand-ins (host activity, SDKs)
    bool window = false;     // draw into a desktop window
    bool headless = false;   // draw into an offscreen surface
    std::string screenshot;  // a PNG file for the last drawn frame (drawing offscreen if needed)
    int width = 1280, height = 720;  // the screen size when drawing (--size WxH)
    std::string logLevel = "warn";   // what the console shows: debug, info, warn or error
    bool fps = false;                // the frame-rate overlay
    bool watch = false;              // reload the scripts when a script file changes
    std::string recordFile;          // write the session's pointer and key events here

    // Reads the options above from args (throws cli::UsageError).
    static HostOptions From(cli::Args& args);
    static const char* HelpText();
};

// The sample game's folder beside the binary (or installed with it); "" when it is missing.
std::string SampleGameDir();

// Every layer's Register<Layer>(), lowest first (the order of layers.txt): components,
// managers, commands and script bindings. Idempotent.
void RegisterLayers();

// Boots the host from its start-up component on the chosen folders and runs frames until the
// application quits, the budget ends or `done` returns true. `done` is asked before every frame
// (after the host's own per-frame checks), so it may also do per-frame work. Returns the
// process exit code: 0 once the scripts' Main ran; 1, after one line saying why, when the
// scripts never started (an unreadable configuration, a start error, or the run ending first).
int RunHost(const HostOptions& options, const std::function<bool()>& done = {});

}  // namespace reef
