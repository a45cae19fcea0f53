#pragma once

namespace reef {

// Names of the messages sent over the facade's command bus.
struct NotiConst {
    static constexpr const char* START_UP = "StartUp";
    static constexpr const char* DISPATCH_MESSAGE = "DispatchMessage";
    static constexpr const char* UPDATE_MESSAGE = "UpdateMessage";
    static constexpr const char* UPDATE_EXTRACT = "UpdateExtract";
    static constexpr const char* UPDATE_DOWNLOAD = "UpdateDownload";
    static constexpr const char* UPDATE_PROGRESS = "UpdateProgress";
};

}  // namespace reef
