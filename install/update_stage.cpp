/*
 * Keeps one process-wide hook that named stages of a run call, and can install a hook that kills
 * the process at a stage chosen by the environment.
 */
#include "install/update_stage.h"

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/debug.h"

namespace reef::Version {

namespace {
// Read from worker threads too; replaced only while no run is under way.
std::shared_ptr<const std::function<void(std::string_view)>>& Hook() {
    static std::shared_ptr<const std::function<void(std::string_view)>> hook;
    return hook;
}
}  // namespace

void UpdateStage::Reach(std::string_view stage) {
    // The loaded copy holds the function alive through the call, even if SetHook stores another
    // meanwhile.
    auto hook = std::atomic_load(&Hook());
    if (hook && *hook) (*hook)(stage);
}

void UpdateStage::SetHook(std::function<void(std::string_view)> hook) {
    std::atomic_store(&Hook(), hook ? std::make_shared<const std::function<void(std::string_view)>>(
                                          std::move(hook))
                                    : nullptr);
}

void UpdateStage::KillAtStageFromEnvironment() {
    const char* env = std::getenv(kKillEnv);
    if (!env || !*env) return;
    const std::string target = env;
    Debug::LogWarning(std::string(kKillEnv) + "=" + target + ": the process ends at that point");
    SetHook([target](std::string_view stage) {
        // SIGKILL cannot be caught, so no destructor or handler runs, as in a sudden crash.
        if (stage == target) std::raise(SIGKILL);
    });
}

}  // namespace reef::Version
