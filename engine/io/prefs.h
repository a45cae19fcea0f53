#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace reef {

// The persistent key-value preference store: strings, 32-bit integers and floats by name,
// kept in the SQLite file "prefs.sqlite3" in Application::persistentDataPath().
//
// Main thread only (other threads get reef::Error).
//
// Storage: the whole store lives in memory once opened. Writes are visible to reads at once
// and are remembered as pending changes; Save() writes the pending changes to the file in one
// transaction, so a crash loses at most what was written since the last Save() and never leaves
// a half-written store. Close() saves and closes; the runner calls it at orderly shutdown.
//
// Each value keeps its type: reading a key with another type's getter returns the default.
//
// The file is opened on first use (or by Open). When it cannot be used (its folder cannot be
// created, the file is not a database or is damaged, it cannot be written) the store logs one
// error naming the file and the cause, leaves the file untouched and keeps its values in memory
// only until Close() or the next Open().
class PlayerPrefs {
public:
    static void SetString(std::string_view key, std::string_view value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetInt(std::string_view key, std::int32_t value);
    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    // Empties the whole store.
    static void DeleteAll();

    // Writes the pending changes to disk.
    static void Save();

    // Saves and closes the current file, then opens `path` (created with its folder if needed).
    // An empty path means the default file in the persistent data folder.
    static void Open(const std::string& path = {});
    // Saves and closes. The next use opens the default file in the persistent data folder as it
    // is then (an earlier Open(path) is forgotten). Values held only in memory are dropped.
    static void Close();

    // The file in use, or empty when closed.
    static std::string path();
    // True while the values are backed by the file (false when closed or memory-only).
    static bool persistent();

    static constexpr const char* kFileName = "prefs.sqlite3";
};

}  // namespace reef
