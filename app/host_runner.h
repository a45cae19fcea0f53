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
    bool window = false;     // draw into a desktop window
    bool headless = false;   // draw into an offscreen surface
    std::string screenshot;  // a PNG file for the last drawn frame (drawing offscreen if needed)
    int width = 1280, height = 720;  // the screen size when drawing (--size WxH)

    // Reads the options above from args (throws cli::UsageError).
    static HostOptions From(cli::Args& args);
    static const char* HelpText();
};

// Every layer's Register<Layer>(), lowest first (the order of layers.txt): components,
// managers, commands and script bindings. Idempotent.
void RegisterLayers();

// Boots the host from its start-up component on the chosen folders and runs frames until the
// application quits, the budget ends or `done` returns true. `done` is asked before every frame
// (after the host's own per-frame checks), so it may also do per-frame work. Returns the
// process exit code (0 once frames ran).
int RunHost(const HostOptions& options, const std::function<bool()>& done = {});

}  // namespace reef
