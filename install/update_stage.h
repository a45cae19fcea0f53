// Named points of an update run where fault tests may end the process.
#pragma once
#include <functional>
#include <string_view>

namespace reef::Version {

// The points, in the order a run reaches them:
//   "download"  a downloaded package was saved (others of its batch may still be unsaved;
//               a worker thread)
//   "verify"    the verification is running
//   "unpack"    a package was unpacked (others may still be unpacking; any thread)
//   "commit"    version.txt was committed, before the completion is reported
struct UpdateStage {
    // Environment variable naming the point at which the process raises SIGKILL on itself.
    static constexpr const char* kKillEnv = "REEF_KILL_AT";

    static void Reach(std::string_view stage);
    // Replaces the hook (empty: none). Call on the main thread before a run starts.
    static void SetHook(std::function<void(std::string_view stage)> hook);
    // Installs a hook that kills the process at the point named by $REEF_KILL_AT, if set.
    static void KillAtStageFromEnvironment();
    static void Reset() { SetHook(nullptr); }
};

}  // namespace reef::Version
