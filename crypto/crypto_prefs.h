#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/error.h"

namespace reef {

// Encrypted named preferences over the engine's PlayerPrefs. Each entry is stored under the MD5
// hex digest (lower case) of the UTF-8 name; its value text is zero-padded to a multiple of 16
// bytes, AES-256-CBC encrypted with the configured key and IV, and Base64-encoded. Integers and
// floats are stored as their decimal text ("C" locale; floats in the shortest form that reads
// back to the same value).
//
// The key and IV are deployment settings: the start-up code calls ConfigureFromSettings().
// The stored-value operations (Set*/Get*) throw reef::Error while unconfigured; HasKey,
// DeleteKey, DeleteAll, Save and the in-memory App values need no key.
//
// Also an in-memory store of named values (the App values) that lives as long as the process.
// Main thread only, like PlayerPrefs.
class CryptoPrefs {
public:
    static constexpr const char* kKeySetting = "CryptoPrefs.sKEY";
    static constexpr const char* kIvSetting = "CryptoPrefs.sIV";

    // key: exactly 32 bytes, the AES-256 key. ivBase64: Base64 of exactly 16 bytes. Throws
    // reef::Error naming which one is wrong (never its value) and keeps the current
    // configuration.
    static void Configure(std::string_view key, std::string_view ivBase64);
    // Configure from the deployment settings kKeySetting and kIvSetting (Settings::Require).
    static void ConfigureFromSettings();
    static bool configured();
    // Forgets the key and IV.
    static void Unconfigure();

    static void SetString(std::string_view key, std::string_view val);
    static void SetInt(std::string_view key, std::int32_t val);
    static void SetFloat(std::string_view key, float val);
    // The decrypted value without trailing NULs; `defaultValue` unchanged when the entry is
    // absent. Throws reef::Error when the stored text is not Base64 or not whole AES blocks.
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    // Absent: the default; a stored text that is not an integer (or float): 0.
    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    // Empties the whole preference store, including entries not written through this class.
    static void DeleteAll();
    static void Save();

    static void SetAppInt(std::string_view key, std::int32_t v);
    static void SetAppFloat(std::string_view key, float v);
    static void SetAppStr(std::string_view key, std::string_view v);
    static std::int32_t GetAppInt(std::string_view key);
    static float GetAppFloat(std::string_view key);
    static std::optional<std::string> GetAppStr(std::string_view key);

private:
    static std::string sKEY;                     // the 32 key bytes
    static std::string sIV;                      // the IV as configured (Base64)
    static std::vector<std::uint8_t> s_ivBytes;  // sIV decoded
    static std::map<std::string, std::int32_t, std::less<>> m_IntDic;
    static std::map<std::string, float, std::less<>> m_FloatDic;
    static std::map<std::string, std::string, std::less<>> m_strDic;
};

}  // namespace reef
