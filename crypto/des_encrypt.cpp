/*
 * Encrypts and decrypts texts with DES-CBC under one process-wide key that comes from the
 * deployment settings. Both directions check that key again on every call, because it is a plain
 * static that can be assigned directly, and then hand the work to the shared block cipher code.
 * Encryption applies the cipher and then Base64; decryption undoes the two in reverse order and
 * reads the bytes as UTF-8. Until a valid key is in place, both throw.
 */
#include "crypto/des_encrypt.h"

#include <openssl/crypto.h>

#include <vector>

#include "core/settings.h"
#include "crypto/base64.h"
#include "crypto/openssl_cipher.h"
#include "engine/base/error.h"
#include "engine/base/utf8.h"

namespace reef {

std::string DESEncrypt::KEY;

namespace {

constexpr size_t kKeySize = 8;

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Why `key` is not a valid KEY, without its value.
std::string Problem(std::string_view key) {
    // The size is tested first, so a key wrong in both ways is reported by its length. Call this
    // only for a key already found bad: a valid one would be described as non-ASCII.
    return key.size() != kKeySize ? "it is " + std::to_string(key.size()) + " bytes"
                                  : std::string("it holds non-ASCII bytes");
}

// KEY serves as both the key and the IV.
const std::string& CheckedKey(const char* who) {
    const std::string& key = DESEncrypt::KEY;
    if (key.size() != kKeySize || !IsAscii(key))
        throw Error(std::string(who) + ": the key (deployment setting \"" +
                    DESEncrypt::kKeySetting + "\") must be 8 ASCII characters; " + Problem(key));
    return key;
}

}  // namespace

void DESEncrypt::ConfigureFromSettings() {
    std::string key = Settings::Require(kKeySetting);
    const bool ok = key.size() == kKeySize && IsAscii(key);
    const std::string problem = ok ? std::string() : Problem(key);
    if (ok) {
        if (!KEY.empty()) OPENSSL_cleanse(KEY.data(), KEY.size());
        KEY.swap(key);
    }
    // After an accepted key the swap has left the former KEY here, already zeroed; after a refused
    // one this is the candidate itself, wiped before the throw.
    if (!key.empty()) OPENSSL_cleanse(key.data(), key.size());
    if (!ok)
        throw Error("deployment setting \"" + std::string(kKeySetting) +
                    "\" must be 8 ASCII characters; " + problem);
}

std::string DESEncrypt::encrypt(std::string_view input) {
    const std::string& key = CheckedKey("DESEncrypt.encrypt");
    return Base64Encode(BlockEncrypt(BlockCipher::kDesCbc, key, key, input, "DESEncrypt.encrypt"));
}

std::string DESEncrypt::decrypt(std::string_view input) {
    const std::string& key = CheckedKey("DESEncrypt.decrypt");
    std::vector<std::uint8_t> bytes;
    try {
        bytes = Base64Decode(input);
    } catch (const Error& e) {
        throw Error(std::string("DESEncrypt.decrypt: ") + e.what());
    }
    const std::string_view cipherText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return DecodeUtf8(
        BlockDecrypt(BlockCipher::kDesCbc, key, key, cipherText, "DESEncrypt.decrypt"));
}

}  // namespace reef
