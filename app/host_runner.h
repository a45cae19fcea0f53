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
    std::string inputFile;  // a recorded list of pointer and key events to replay
    bool fast = false;      // frames back to back on a manual clock, 1/30 s each
    std::optional<bool> answer;  // --answer: confirm (true) or cancel every notice dialog

    // Reads the options above from args (throws cli::UsageError).
    static HostOptions From(cli::Args& args);
    static const char* HelpText();
};

// Boots the host from its start-up component on the chosen folders and runs frames until the
// application quits, the budget ends or `done` returns true. `done` is asked before every frame
// (after the host's own per-frame checks), so it may also do per-frame work. Returns the
// process exit code (0 once frames ran).
int RunHost(const HostOptions& options, const std::function<bool()>& done = {});

}  // namespace reef
