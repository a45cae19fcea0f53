// Util: the static service library shared by the host and the scripts. This header holds the
// data folders, file and folder helpers, digests, text building and logging; the other groups
// of operations are declared beside their own sources.
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binding/script_ref.h"
#include "engine/bundle/asset_bundle.h"

namespace reef {

class AudioClip;
class Material;
class Sprite;
class TemplateAsset;
class Texture2D;
class Text;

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

    // Script calls (util/util_calls.h, util/util_calls.cpp). "LuaManager" must be
    // registered; otherwise nothing is called and the lookups yield nothing.
    template <class... Args>
    static void CallMethod(std::string_view module, std::string_view func, const Args&... args);
    static std::optional<ScriptFunction> GetFunction(const std::string& funcName,
                                                     bool beLogMiss = true);
    static std::optional<ScriptFunction> GetLuaFuncion(const std::string& module,
                                                       const std::string& func);
    static void CallLuaMethod(const std::string& module, const std::string& func,
                              bool beLogMiss = true);

    // Device class stored at start-up by Main (util/util_device.cpp).
    enum class DEVICE_NAME : std::int32_t { OTHERS = 0, XIAOMI = 1 };
    enum class DEVICE_TYPE : std::int32_t { OTHERS = 0, ANDROID = 1, IOS = 2, WINDOWS = 3 };
    static void SetDeviceInformation(DEVICE_NAME deviceName, DEVICE_TYPE deviceType);
    static DEVICE_NAME GetDeviceName();
    static DEVICE_TYPE GetDeviceType();

    // ---- Values and formatting (util/util_values.cpp) ----

    // The number rounded to the nearest whole number, halves to even; text is parsed as a
    // number first (surrounding spaces allowed). A value outside the type's range or text that
    // is not a number throws reef::Error.
    static std::int32_t Int(double value);
    static std::int32_t Int(std::string_view text);
    static std::int64_t Long(double value);
    static std::int64_t Long(std::string_view text);
    // The number rounded to 2 decimal places, halves to even.
    static float Float(double value);
    static float Float(std::string_view text);
    // An integer from min (inclusive) to max (exclusive); min when max <= min.
    static std::int32_t Random(std::int32_t min, std::int32_t max);
    // A float from min to max, both inclusive.
    static float Random(float min, float max);
    // The part after the last "_" (all of it without one).
    static std::string Uid(std::string_view uid);
    // The four bytes of the low 32 bits, lowest first, in decimal joined by ".".
    static std::string IP2String(std::int64_t ip);
    // Writes value little-endian at data[dataIndex..dataIndex+3]. False when data holds fewer
    // than 4 bytes; an index that leaves no room for 4 bytes throws reef::Error.
    static bool Int32ToBytes(std::int32_t value, std::vector<std::uint8_t>& data,
                             std::int32_t dataIndex = 0);
    // Logs st followed by the bytes as upper-case hexadecimal pairs.
    static void PrintBytes(std::string_view bytes, std::string_view st);
    // Whole kilobytes.
    static std::int32_t ToByteUnit(std::int64_t size);
    // Megabytes with one decimal ("F1"); below 0.1 shown as "0.1".
    static std::string ToByteUnitFormat(std::int64_t size);
    // Group separators, no decimals ("N0": 1234567 -> "1,234,567").
    static std::string FormatForMoney(std::int64_t St);
    static std::string FormatForMoney(double St);
    // False for a missing or blank value; else whether the pattern matches anywhere in it.
    // Patterns use the usual regular-expression syntax (\w and \d match Unicode letters and
    // digits; a "-" right after a class escape inside [...] is a plain hyphen). A malformed
    // pattern, or one that needs too many steps on the value, throws reef::Error.
    static bool CheckIsFormat(std::string_view strRegex, std::optional<std::string_view> strValue);
    static bool CheckIsUrlFormat(std::optional<std::string_view> strValue);

    // ---- Time, device, network and language (util/util_time.cpp) ----

    // Milliseconds since 1970-01-01 00:00:00 UTC, rounded to the nearest one; and as text.
    static std::int64_t GetTime();
    static std::string GetTimeString();
    // Seconds from 1970-01-01 00:00:00 in the device's time zone (the zone's offset at that
    // time) to the local date and time given (tm_year from 1900, tm_mon from 0).
    static std::int32_t Time2Stamp(const std::tm& dateTime);
    // Sets the text to "mm:ss" of second - 1 on every call (no text: nothing).
    static void Timer(std::int32_t second, Text* txtTimer);
    // False when the device reports no reachable network.
    static bool NetAvailable();
    // True when the network is reached through a local area network (Wi-Fi or cable).
    static bool IsWifi();
    // The name of the active scene ("" before the first scene load).
    static std::string SceneName();
    // Opens the address with the device's default handler (urlOpener).
    static void OpenUrl(const std::string& strUrl);
    // The handler OpenUrl uses; by default it starts "xdg-open" with the address.
    static inline std::function<void(const std::string&)> urlOpener;
    static void ApplicationQuit();
    // The display language (CurrentLanguage in startup/language.h).
    static std::string GetCurrentLanguage();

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

#include "util/util_calls.h"  // Util::CallMethod, defined with LuaManager
