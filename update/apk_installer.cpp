#include "update/apk_installer.h"

#include "engine/core/application.h"
#include "log/log.h"

namespace reef::Version {

void NativeBridge::InstallAPK(const std::string& path) {
    if (installer) {
        installer(path);
        return;
    }
    installed.push_back(path);
    LOG::Log("NativeBridge.InstallAPK {0}: no package installer on this platform; the run ends",
             path);
    Application::Quit();
}

void NativeBridge::Reset() {
    installer = nullptr;
    installed.clear();
}

}  // namespace reef::Version
