/*
 * Stores preferences encrypted in PlayerPrefs and keeps a separate set of app values in memory.
 * Configure must succeed before values are read or written. A write pads the text, encrypts it,
 * encodes it as Base64 and files it under the MD5 of its key; a read reverses those steps.
 * Integers and floats travel through the string functions as text.
 */
#include "crypto/crypto_prefs.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <charconv>
#include <memory>
#include <system_error>

#include "core/settings.h"
#include "crypto/base64.h"
#include "crypto/digest.h"
#include "engine/base/error.h"
#include "engine/io/prefs.h"

namespace reef {

std::string CryptoPrefs::sKEY;
std::string CryptoPrefs::sIV;
// The decoded form of sIV, and the one the cipher uses. Configure and Unconfigure change both
// together.
std::vector<std::uint8_t> CryptoPrefs::s_ivBytes;
// These three maps back the SetApp and GetApp functions and are not written to PlayerPrefs.
// std::less<> allows lookup by string_view without building a string.
std::map<std::string, std::int32_t, std::less<>> CryptoPrefs::m_IntDic;
std::map<std::string, float, std::less<>> CryptoPrefs::m_FloatDic;
std::map<std::string, std::string, std::less<>> CryptoPrefs::m_strDic;

namespace {

constexpr size_t kBlock = 16;
constexpr size_t kPrefsKeySize = 32;

// The cleanse must come before clear, which sets the size to zero. OPENSSL_cleanse is used because
// a plain memset before a clear may be optimised away.
void Wipe(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

void Wipe(std::vector<std::uint8_t>& v) {
    if (!v.empty()) OPENSSL_cleanse(v.data(), v.size());
    v.clear();
}

using PrefsCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// AES-256-CBC over whole blocks, no padding.
std::string AesCbc(bool encrypt, const std::string& key, const std::vector<std::uint8_t>& iv,
                   const std::uint8_t* in, size_t size) {
    PrefsCipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    std::string out(size, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int n = 0, tail = 0;
    // The chain stops at the first failure, starting with a null context. With padding off, the
    // final step fails on a partial block, so callers must pass a multiple of 16 bytes, and the
    // output has the same size as the input.
    const bool ok = ctx &&
                    EVP_CipherInit_ex2(ctx.get(), EVP_aes_256_cbc(), k, iv.data(), encrypt ? 1 : 0,
                                       nullptr) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
                    EVP_CipherUpdate(ctx.get(), o, &n, in, int(size)) == 1 &&
                    EVP_CipherFinal_ex(ctx.get(), o + n, &tail) == 1 && size_t(n + tail) == size;
    if (!ok)
        throw Error(std::string("CryptoPrefs: AES ") + (encrypt ? "encryption" : "decryption") +
                    " failed");
    return out;
}

std::string FloatText(float v) {
    char buf[32];
    // Writes the shortest text that reads back as the same float, with a decimal point whatever
    // the locale: 0.1f gives "0.1". That form fits easily in 32 characters.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

std::string_view TrimBlanks(std::string_view s) {
    // The range from tab to carriage return also covers newline, vertical tab and form feed.
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Leading/trailing blanks and a leading "+" are allowed, as the platform's number parsing does.
std::string_view NumberBody(std::string_view s) {
    s = TrimBlanks(s);
    // from_chars does not accept a leading "+", so it is removed here. "+-5" keeps its plus and
    // therefore fails to parse instead of becoming -5.
    if (s.starts_with('+') && !s.substr(1).starts_with('-')) s.remove_prefix(1);
    return s;
}

std::int32_t ParseInt(std::string_view text) {
    const std::string_view s = NumberBody(text);
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be one number in range: "12abc", "3000000000" and blank text all give 0.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return 0;
    return v;
}

bool ParseFloatC(std::string_view s, float& v) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

float ParseFloat(std::string_view text) {
    const std::string_view s = NumberBody(text);
    float v = 0;
    if (ParseFloatC(s, v)) return v;
    // A value written on a device whose number format uses a decimal comma.
    if (s.find('.') == std::string_view::npos && s.find(',') != std::string_view::npos &&
        s.find(',') == s.rfind(',')) {
        // Reached only with exactly one comma and no dot: "1,5" is retried as "1.5", while
        // "1,234,567" falls through to 0.
        std::string dotted(s);
        dotted[dotted.find(',')] = '.';
        if (ParseFloatC(dotted, v)) return v;
    }
    return 0;
}

// An empty optional separates a missing key from a stored zero; the callers decide what to make of
// it.
template <typename Map>
auto Find(const Map& m, std::string_view key) -> std::optional<typename Map::mapped_type> {
    auto it = m.find(key);
    if (it == m.end()) return std::nullopt;
    return it->second;
}

}  // namespace

// Both inputs are checked before any member changes, so a rejected pair leaves the earlier
// configuration working.
void CryptoPrefs::Configure(std::string_view key, std::string_view ivBase64) {
    if (key.size() != kPrefsKeySize)
        throw Error("CryptoPrefs key (setting \"" + std::string(kKeySetting) +
                    "\") must be exactly " + std::to_string(kPrefsKeySize) + " bytes, not " +
                    std::to_string(key.size()));
    std::vector<std::uint8_t> iv;
    try {
        iv = Base64Decode(ivBase64);
    } catch (const Error&) {
        throw Error("CryptoPrefs IV (setting \"" + std::string(kIvSetting) +
                    "\") is not valid Base64");
    }
    if (iv.size() != kBlock) {
        // Taken before the wipe, which empties the vector and would make the message report 0.
        const size_t got = iv.size();
        Wipe(iv);
        throw Error("CryptoPrefs IV (setting \"" + std::string(kIvSetting) +
                    "\") must decode to exactly 16 bytes, not " + std::to_string(got));
    }
    // Wiping first matters because assign may release the old buffer with the old key still in it.
    Unconfigure();
    sKEY.assign(key);
    sIV.assign(ivBase64);
    s_ivBytes = std::move(iv);
}

void CryptoPrefs::ConfigureFromSettings() {
    std::string key = Settings::Require(kKeySetting);
    std::string iv = Settings::Require(kIvSetting);
    // The local copies of key and IV are wiped on success and on failure alike; the rethrow keeps
    // Configure's message.
    try {
        Configure(key, iv);
    } catch (...) {
        Wipe(key);
        Wipe(iv);
        throw;
    }
    Wipe(key);
    Wipe(iv);
}

bool CryptoPrefs::configured() {
    return sKEY.size() == kPrefsKeySize && s_ivBytes.size() == kBlock;
}

void CryptoPrefs::Unconfigure() {
    Wipe(sKEY);
    Wipe(sIV);
    Wipe(s_ivBytes);
}

namespace {
// Guards the two functions that run the cipher. HasKey and the delete functions only hash the key
// or pass straight through, so they work unconfigured.
void RequireConfigured() {
    if (!CryptoPrefs::configured())
        throw Error(std::string("CryptoPrefs is not configured (deployment settings \"") +
                    CryptoPrefs::kKeySetting + "\" and \"" + CryptoPrefs::kIvSetting + "\")");
}
}  // namespace

void CryptoPrefs::SetString(std::string_view key, std::string_view val) {
    RequireConfigured();
    std::string plain(val);
    // Rounds up to whole AES blocks with NULs: 5 bytes become 16, 16 stay 16, 17 become 32, and an
    // empty value stays empty.
    plain.resize((plain.size() + kBlock - 1) / kBlock * kBlock, '\0');
    std::string cipher = AesCbc(true, sKEY, s_ivBytes,
                                reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size());
    // Clears the padded plaintext copy once it has been encrypted.
    OPENSSL_cleanse(plain.data(), plain.size());
    // Every lookup has to hash the key in the same way, or it would miss the entry.
    PlayerPrefs::SetString(Md5Hex(key), Base64Encode(cipher));
}

void CryptoPrefs::SetInt(std::string_view key, std::int32_t val) {
    SetString(key, std::to_string(val));
}

void CryptoPrefs::SetFloat(std::string_view key, float val) {
    SetString(key, FloatText(val));
}

std::string CryptoPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    RequireConfigured();
    const std::string stored = PlayerPrefs::GetString(Md5Hex(key), defaultValue);
    // For an absent key PlayerPrefs hands back the default, which is plain text and must not reach
    // the decoder.
    if (stored == defaultValue) return stored;

    std::vector<std::uint8_t> cipher;
    try {
        cipher = Base64Decode(stored);
    } catch (const Error& e) {
        throw Error("CryptoPrefs: the stored value of \"" + std::string(key) +
                    "\" is not valid Base64 (" + e.what() + ")");
    }
    // Checked here so that the error names the key and the size; the cipher step would report only
    // a general failure.
    if (cipher.size() % kBlock != 0)
        throw Error("CryptoPrefs: the stored value of \"" + std::string(key) + "\" is " +
                    std::to_string(cipher.size()) + " bytes, not whole 16-byte AES blocks");
    // The trailing NULs removed next are the padding SetString added, so "hello" comes back from a
    // 16-byte block as 5 characters.
    std::string plain = AesCbc(false, sKEY, s_ivBytes, cipher.data(), cipher.size());
    while (!plain.empty() && plain.back() == '\0') plain.pop_back();
    return plain;
}

std::int32_t CryptoPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
    // The default makes the trip as text too, so 7 becomes "7" and parses back to 7. Stored text
    // that is not an integer gives 0, not the default.
    return ParseInt(GetString(key, std::to_string(defaultValue)));
}

float CryptoPrefs::GetFloat(std::string_view key, float defaultValue) {
    // FloatText's output reads back exactly, so the default returns unchanged.
    return ParseFloat(GetString(key, FloatText(defaultValue)));
}

bool CryptoPrefs::HasKey(std::string_view key) {
    return PlayerPrefs::HasKey(Md5Hex(key));
}
void CryptoPrefs::DeleteKey(std::string_view key) {
    PlayerPrefs::DeleteKey(Md5Hex(key));
}
void CryptoPrefs::DeleteAll() {
    // Clears all of PlayerPrefs, including entries written without this class, but leaves the
    // in-memory app maps alone.
    PlayerPrefs::DeleteAll();
}
void CryptoPrefs::Save() {
    PlayerPrefs::Save();
}

void CryptoPrefs::SetAppInt(std::string_view key, std::int32_t v) {
    // Setting an existing key replaces its value. The three maps are separate, so one name can
    // hold an integer, a float and a string at once.
    m_IntDic.insert_or_assign(std::string(key), v);
}
void CryptoPrefs::SetAppFloat(std::string_view key, float v) {
    m_FloatDic.insert_or_assign(std::string(key), v);
}
void CryptoPrefs::SetAppStr(std::string_view key, std::string_view v) {
    m_strDic.insert_or_assign(std::string(key), std::string(v));
}
std::int32_t CryptoPrefs::GetAppInt(std::string_view key) {
    // A missing key reads as 0, the same as a stored 0.
    return Find(m_IntDic, key).value_or(0);
}
float CryptoPrefs::GetAppFloat(std::string_view key) {
    return Find(m_FloatDic, key).value_or(0.0f);
}
std::optional<std::string> CryptoPrefs::GetAppStr(std::string_view key) {
    // Unlike the numeric getters, this lets the caller tell a missing key from an empty string.
    return Find(m_strDic, key);
}

}  // namespace reef
