// Util: the static service library shared by the host and the scripts. This header holds the
// data folders, file and folder helpers, digests, text building and logging; the other groups
// of operations are declared beside their own sources.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset_bundle.h"
#include "binding/script_ref.h"

namespace reef {

class AudioClip;
class Material;
class Sprite;
class TemplateAsset;
class Texture2D;

class Util {
public:
    // ---- Data folders (computed on every call from AppConst::UpdateMode and Application) ----

    // The writable folder of installed resources and scripts.
    //   UpdateMode on, Windows player: the packaged folder with its last path element
    //                                  "StreamingAssets" replaced by "_Data/Tormik";
    //   UpdateMode on, other platforms: persistentDataPath + "/StreamingAssets";
    //   UpdateMode off:                 the packaged folder itself.
    static std::string DataPath();
    // The folder of downloaded packages: the same rule with "_Data/Zips" (Windows), "/Zips"
    // under the persistent folder, and the packaged folder + "/Zips" with UpdateMode off.
    static std::string DataZipPath();
    // The packaged data folder + "/".
    static std::string GetStreamingAssetUrl();

    // ---- Text building (main thread only: both forms share one buffer) ----

    // a + b, or a unchanged when b is missing.
    static std::string BuildString(std::string_view a, std::optional<std::string_view> b);
    // a + b + c, or a unchanged (b dropped too) when c is missing.
    static std::string BuildString(std::string_view a, std::string_view b,
                                   std::optional<std::string_view> c);

    // ---- Files and folders (paths are used exactly as passed) ----
    // Failures other than the documented "missing" results throw reef::Error naming the path.

    // False for an empty path, a missing path or a folder.
    static bool IsFileExist(const std::string& path);
    // The whole file as text (a leading UTF-8 byte-order mark is dropped); a missing file
    // throws.
    static std::string GetFileText(const std::string& path);
    // As GetFileText, but none when the file does not exist.
    static std::optional<std::string> ReadAllText(const std::string& path);
    // All bytes of the file; a missing file throws.
    static std::vector<std::uint8_t> ReadAllBytes(const std::string& path);
    // The bytes of DataPath() + "/" + loadPath, or none when that file does not exist.
    static std::optional<std::vector<std::uint8_t>> LoadData(const std::string& loadPath);
    // The file's length in bytes; a missing file throws.
    static std::int64_t GetFileSize(const std::string& path);

    // Whether another handle holds the file locked. On this platform a file is locked while
    // some open handle holds a flock() lock on it (the host's writers take an exclusive one,
    // see FileWriteLock); the probe asks for LOCK_EX | LOCK_NB, so a shared lock counts too.
    // true: the file exists and the lock is refused; false: the lock was granted (and is
    // released at once). A missing file, or one that cannot be opened for reading, throws
    // reef::Error: it is neither locked nor free.
    static bool IsFileLocked(const std::string& file);
    static bool IsFileLocked(const std::filesystem::directory_entry& file);

    // Writes the bytes to the file (created or replaced) while holding its exclusive lock.
    static void WriteFileLocked(const std::string& path, std::string_view bytes);

    // Creates the folder and its missing parents; nothing when it exists.
    static void CreateDir(const std::string& dir);
    // Removes the folder if it exists; a folder that is not empty throws.
    static void DeleteDir(const std::string& dir);
    // Copies every file below `from`, at any depth, except names ending in ".meta", to `to` +
    // the file's path relative to `from` (trailing "/" or "\" of `from` ignored), creating
    // folders and replacing files. Logs "开始复制: from=<source>,to=<destination>" per copy.
    // The file list is taken before copying, so `to` may lie inside `from`. Returns true.
    static bool CopyDirectory(const std::string& from, const std::string& to);

    // Every "\" becomes "/", then one left-to-right pass turns each "//" into "/" (so "///"
    // becomes "//").
    static std::string PathNormalize(std::string path);

    // ---- Digests (32 lower-case hex digits) ----

    // MD5 of the UTF-8 bytes of the text.
    static std::string md5(std::string_view source);
    // MD5 of the file, read in chunks (any size). Any failure throws reef::Error
    // "md5file() fail, error:" + the cause. Holds no state: safe on worker threads.
    static std::string md5file(const std::string& file);

    // ---- Logging: the engine log at information, warning and error level ----

    static void Log(std::string_view str);
    static void LogWarning(std::string_view str);
    static void LogError(std::string_view str);

    // ---- Textures ----

    // Encodes the texture as PNG and writes it to DataPath() + "/" + savePath (replacing,
    // under the write lock). A texture without pixels throws and leaves the file alone.
    static void SaveTexture(const Texture2D& texture, const std::string& savePath);

    // Assets from an already open bundle; a missing asset logs "not find asset " + name.
    template <class T>
    static std::shared_ptr<T> LoadAsset(const std::shared_ptr<AssetBundle>& bundle,
                                        const std::string& assetName) {
        auto asset = bundle ? bundle->LoadAsset<T>(assetName) : nullptr;
        if (!asset) NotFindAsset(assetName);
        return asset;
    }
    static std::shared_ptr<TemplateAsset> LoadTemplateAsset(
        const std::shared_ptr<AssetBundle>& bundle, const std::string& assetName);
    static std::shared_ptr<Texture2D> LoadTextureAsset(const std::shared_ptr<AssetBundle>& bundle,
                                                       const std::string& assetName);
    static std::shared_ptr<AudioClip> LoadAudioClipAsset(const std::shared_ptr<AssetBundle>& bundle,
                                                         const std::string& assetName);
    // The texture asset as a sprite (Texture2Sprite).
    static std::shared_ptr<Sprite> LoadSpriteAsset(const std::shared_ptr<AssetBundle>& bundle,
                                                   const std::string& assetName);
    // A sprite over the whole texture with its pivot at the centre.
    static std::shared_ptr<Sprite> Texture2Sprite(const std::shared_ptr<Texture2D>& tex);
    // Loads by plain path are not supported by the host: these always return nothing.
    static std::shared_ptr<TemplateAsset> LoadTemplate(const std::string&) { return nullptr; }
    static std::shared_ptr<Sprite> LoadSprite(const std::string&) { return nullptr; }
    static std::shared_ptr<Texture2D> LoadTexture(const std::string&) { return nullptr; }
    static std::shared_ptr<AudioClip> LoadAudioClip(const std::string&) { return nullptr; }
    static std::shared_ptr<Material> LoadMaterial(const std::string&) { return nullptr; }
    // Assets are freed when nothing holds them; there is nothing further to release.
    static void ReleaseUnusedAssets() {}
    // Frees what nothing uses any more: unused assets (ReleaseUnusedAssets) and, when
    // "LuaManager" is registered, everything the scripts no longer reach (LuaManager::LuaGC),
    // which also lets go of the assets that only such script values held.
    static void ClearMemory();

    // Script calls (script/util_calls.h, script/util_calls.cpp). "LuaManager" must be
    // registered; otherwise nothing is called and the lookups yield nothing.
    template <class... Args>
    static void CallMethod(std::string_view module, std::string_view func, const Args&... args);
    static std::optional<ScriptFunction> GetFunction(const std::string& funcName,
                                                     bool beLogMiss = true);
    static std::optional<ScriptFunction> GetLuaFuncion(const std::string& module,
                                                       const std::string& func);
    static void CallLuaMethod(const std::string& module, const std::string& func,
                              bool beLogMiss = true);

    // Device class stored at start-up by Main (script/util_device.cpp).
    enum class DEVICE_NAME : std::int32_t { OTHERS = 0, XIAOMI = 1 };
    enum class DEVICE_TYPE : std::int32_t { OTHERS = 0, ANDROID = 1, IOS = 2, WINDOWS = 3 };
    static void SetDeviceInformation(DEVICE_NAME deviceName, DEVICE_TYPE deviceType);
    static DEVICE_NAME GetDeviceName();
    static DEVICE_TYPE GetDeviceType();

private:
    static void NotFindAsset(const std::string& assetName);
    static inline DEVICE_NAME m_DeviceName = DEVICE_NAME::OTHERS;
    static inline DEVICE_TYPE m_DeviceType = DEVICE_TYPE::OTHERS;
};

// An open file held under an exclusive flock() lock for writing: the lock IsFileLocked reports.
// The constructor creates the file if needed, waits for the lock and then empties the file.
class FileWriteLock {
public:
    explicit FileWriteLock(const std::string& path);
    ~FileWriteLock();
    FileWriteLock(const FileWriteLock&) = delete;
    FileWriteLock& operator=(const FileWriteLock&) = delete;

    // Appends all bytes; throws reef::Error on failure.
    void Write(std::string_view bytes);
    // Closes the file (releasing the lock); throws reef::Error if the close reports an error.
    void Close();

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace reef

#include "script/util_calls.h"  // Util::CallMethod, defined with LuaManager
