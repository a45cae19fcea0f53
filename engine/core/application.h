#pragma once
#include <string>

namespace reef {

// The engine's platform numbering (scripts compare against these values).
enum class RuntimePlatform { WindowsPlayer = 2, Android = 11, LinuxPlayer = 13 };
enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2
};
enum class SystemLanguage {
    Chinese = 6,
    English = 10,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42
};
enum class TextureFormat { RGBA32 = 4, ASTC_4x4 = 48, ASTC_6x6 = 50 };

// The running application: folders, platform, frame pacing, quitting. Values that a phone
// would report are plain settable fields here so that tests and the runner can choose them.
class Application {
public:
    // The packaged, read-only data folder; its name is always "StreamingAssets".
    static const std::string& streamingAssetsPath();
    // The application's data folder: the parent of the packaged data folder.
    static const std::string& dataPath();
    // Sets the packaged data folder (and with it dataPath). Throws reef::Error unless the
    // last path element is "StreamingAssets".
    static void SetStreamingAssetsPath(const std::string& path);

    // The writable per-application folder; by default $XDG_DATA_HOME/reef/<product>
    // (~/.local/share/reef/<product> without XDG_DATA_HOME).
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(const std::string& path);
    static std::string DefaultPersistentDataPath(const std::string& product);

    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform p);
    static bool isMobilePlatform() { return platform() == RuntimePlatform::Android; }
    static bool isEditor() { return false; }
    // Always true: the host is a player, never an editor that stops play.
    static bool isPlaying() { return true; }

    // The application package's version ("1.0" unless set).
    static const std::string& version();
    static void SetVersion(const std::string& version);
    // Whether frames go on while the application is in the background (default false).
    static bool runInBackground();
    static void setRunInBackground(bool on);

    static int targetFrameRate();
    static void setTargetFrameRate(int fps);  // <= 0: uncapped

    static void Quit();
    static bool quitRequested();
    static void ResetQuit();

    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability r);
    static SystemLanguage systemLanguage();
    static void SetSystemLanguage(SystemLanguage l);
};

// Device facts.
struct SystemInfo {
    static std::string deviceModel;
    static std::string deviceName;
    static std::string operatingSystem;
    static std::string deviceUniqueIdentifier;
    static int processorCount;
    static int systemMemorySize;  // MB
    static bool astcSupported;
    static bool SupportsTextureFormat(TextureFormat f);
};

// The screen. sleepTimeout: SleepTimeout::NeverSleep keeps it from dimming.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};
enum class ScreenOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5
};
struct Screen {
    static int width;
    static int height;
    static float dpi;
    static int sleepTimeout;
    static ScreenOrientation orientation;
    // The orientations AutoRotation may turn to.
    static bool autorotateToPortrait;
    static bool autorotateToPortraitUpsideDown;
    static bool autorotateToLandscapeLeft;
    static bool autorotateToLandscapeRight;
};

}  // namespace reef
