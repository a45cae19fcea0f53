// The application-package installer as the version check reaches it. On the desktop there is
// no package installer: the stand-in records the path, logs it and ends the run (a real install
// replaces the running application). The platform layer's bridge replaces `installer`.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace reef::Version {

struct NativeBridge {
    // Replaces the stand-in; called with the package's path.
    static inline std::function<void(const std::string& path)> installer;
    // Paths handed to the stand-in, oldest first.
    static inline std::vector<std::string> installed;

    static void InstallAPK(const std::string& path);
    static void Reset();
};

}  // namespace reef::Version
