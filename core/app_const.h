#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reef {

// Which downloader the script-driven download paths use.
enum class DownloadType : std::int32_t { NewDownload = 1, WebDownload = 2, HttpClientDownload = 3 };

// The process-wide settings record: build-time constants and the settings filled from
// "/config.txt", the stored override and the update server's answer. Main thread only;
// scripts read and write every member.
struct AppConst {
    // Constants: type, name, value.
#define REEF_APPCONST_CONSTANTS(X)                            \
    X(const char*, BundleDataName, "res_bundle_data.dat")     \
    X(bool, LuaByteMode, false)                               \
    X(int, TimerInterval, 1)                                  \
    X(const char*, binKey, "Tormiksx")                        \
    X(const char*, EncryptExtName, ".bytes")                  \
    X(const char*, AppName, "Nerla")                          \
    X(const char*, LuaTempDir, "Lua/")                        \
    X(const char*, AssetDir, "StreamingAssets")               \
    X(const char*, ZipDirName, "Zips")                        \
    X(const char*, ResRootDir, "exportRes/hotres1")           \
    X(const char*, HotresVersion, "version.txt")              \
    X(const char*, HotresRemoteVersion, "version_remote.txt") \
    X(const char*, InitFile, "init.txt")                      \
    X(const char*, InitLuaBundle, "lua")                      \
    X(const char*, LuaBundleFile, "luabundle.txt")            \
    X(const char*, MemoryBundleFile, "menory.txt")            \
    X(const char*, HotresVersionNum, "version_num.txt")

#define REEF_APPCONST_DECLARE_CONSTANT(type, name, value) static constexpr type name = value;
    REEF_APPCONST_CONSTANTS(REEF_APPCONST_DECLARE_CONSTANT)
#undef REEF_APPCONST_DECLARE_CONSTANT

    // Settings: type, name, compiled-in default.
#define REEF_APPCONST_SETTINGS(X)                                            \
    X(bool, UpdateMode, true)                                                \
    X(bool, UpdateCheck, true)                                               \
    X(bool, LuaBundleMode, false)                                            \
    X(bool, Visitor, true)                                                   \
    X(bool, GM, true)                                                        \
    X(bool, isReleaseEnvironment, false)                                     \
    X(std::string, ExcuteEnvironment, "Default")                             \
    X(std::string, Environment, "Default")                                   \
    X(std::string, VersionFlag, "Default")                                   \
    X(std::string, UpdateUrl, "http://127.0.0.1:36782/reef/update")          \
    X(std::string, CheckStopServerUrl, "http://127.0.0.1:36782/reef/update") \
    X(std::string, ApkName, "/mervo.apk")                                    \
    X(bool, EnableInstallApk, false)                                         \
    X(std::string, Channel, "Default")                                       \
    X(std::string, UpdateChannel, "")                                        \
    X(std::string, ChannelCode, "GF0SN10000")                                \
    X(std::string, GameIp, "127.0.0.1")                                      \
    X(std::string, GamePort, "18888")                                        \
    X(std::string, WebIp, "http://127.0.0.1")                                \
    X(std::string, WebPort, "36782")                                         \
    X(std::string, Version, "1.1.20.0318")                                   \
    X(std::int32_t, SocketPort, 0)                                           \
    X(std::string, SocketAddress, "")                                        \
    X(bool, showAssertDialog, false)                                         \
    X(bool, isDotBeforeLogin, true)                                          \
    X(bool, isGameDotEnable, true)                                           \
    X(DownloadType, UseDownloadType, DownloadType::NewDownload)              \
    X(std::int32_t, dowloadRetryTimes, 1)                                    \
    X(std::int32_t, downloadMergeFile, 1)                                    \
    X(std::string, ReferenceChannel, "default")

#define REEF_APPCONST_DECLARE(type, name, value) static inline type name = value;
    REEF_APPCONST_SETTINGS(REEF_APPCONST_DECLARE)
#undef REEF_APPCONST_DECLARE
    // The device's public address as reported by the update server; unset until then.
    static inline std::optional<std::string> clientIp;

    // Derived on every read.
    static std::string AppVersion() {
        return Version + "_" + VersionFlag;
    }
    // The application's data folder + "/Nerla".
    static std::string FrameworkRoot();

    static bool IsProd() {
        return Environment == std::string_view("PROD");
    }
    // Hands "Environment" and "showAssertDialog" to the log (LOG::SetFlags). Whoever changes
    // either calls it: the configuration, the script binding, ResetToDefaults.
    static void PushLogFlags();
    // Back to the compiled-in defaults (tests).
    static void ResetToDefaults();
};

}  // namespace reef
