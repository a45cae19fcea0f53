/*
 * Offers DES, AES, RSA and random strings on top of the OpenSSL helpers, and holds the two keys
 * that outlive a call: the session DES key and the configured RSA public key. Both sit behind
 * g_mutex, which is held just long enough to copy or replace a key; the cipher work runs on the
 * copy after the lock is released. Session operations need SetDesKey first and RSAEncrypt needs
 * ConfigureFromSettings, otherwise they throw. The other ciphers take their key as an argument and
 * touch no shared state.
 */
#include "crypto/u_encrypt.h"

#include <openssl/crypto.h>

#include <memory>
#include <mutex>
#include <optional>

#include "core/settings.h"
#include "crypto/openssl_cipher.h"
#include "engine/base/error.h"

namespace reef {

std::string UEncrypt::DESprivateKey;

namespace {

// The default RSA key size of the platform crypto library the scripts were written for.
constexpr int kRsaKeyBits = 2048;
constexpr size_t kDesKeySize = 8;

// The session key (desKey); immutable once published, replaced as a whole by SetDesKey.
struct SessionKey {
    explicit SessionKey(std::string_view k) : key(k) {}
    ~SessionKey() { OPENSSL_cleanse(key.data(), key.size()); }
    std::string key;
};

std::mutex g_mutex;  // guards the two below
std::shared_ptr<const SessionKey> g_sessionKey;
std::optional<RsaKey> g_publicKey;

// Copies just the pointer under the lock, so the caller can run the cipher without blocking
// SetDesKey. A null pointer, meaning no key is set, becomes an error here.
std::shared_ptr<const SessionKey> SessionKeyFor(const char* who) {
    std::shared_ptr<const SessionKey> key;
    {
        std::lock_guard lock(g_mutex);
        key = g_sessionKey;
    }
    if (!key) throw Error(std::string(who) + ": no session DES key (call SetDesKey first)");
    return key;
}

std::string SessionCipher(bool encrypt, std::string_view data, const char* who) {
    const auto key = SessionKeyFor(who);
    return encrypt ? BlockEncrypt(BlockCipher::kDesEcb, key->key, {}, data, who)
                   : BlockDecrypt(BlockCipher::kDesEcb, key->key, {}, data, who);
}

// Rejects negatives before the cast, which would turn -1 into the largest size_t. Zero passes, and
// GenerateRandom then returns an empty string without drawing any bytes.
size_t CheckedLength(int length, const char* who) {
    if (length < 0)
        throw Error(std::string(who) + ": the length " + std::to_string(length) + " is negative");
    return size_t(length);
}

}  // namespace

void UEncrypt::ConfigureFromSettings() {
    const std::string xml = Settings::Require(kRsaPublicKeySetting);
    const std::string who = "deployment setting \"" + std::string(kRsaPublicKeySetting) + "\"";
    // Parsed before the lock is taken, so a bad key text throws while g_publicKey is still
    // untouched.
    std::optional<RsaKey> key = RsaKey::FromXml(xml, RsaKey::Part::kPublic, who);
    std::lock_guard lock(g_mutex);
    g_publicKey = std::move(key);
}

bool UEncrypt::configured() {
    std::lock_guard lock(g_mutex);
    return g_publicKey.has_value();
}

void UEncrypt::Unconfigure() {
    std::lock_guard lock(g_mutex);
    g_publicKey.reset();
}

std::string UEncrypt::GenerateRandom(int Length) {
    const size_t want = CheckedLength(Length, "UEncrypt.GenerateRandom");
    // Rejection sampling: only bytes below the largest multiple of the alphabet size map to a
    // letter, so every letter is equally likely.
    constexpr size_t kLetters = constant.size();
    // 256 / 52 * 52 = 208: bytes 0 to 207 give each letter four byte values, and 208 to 255 are
    // dropped. Without the limit the first 48 letters would have five values and the last four
    // letters only four.
    constexpr unsigned kLimit = 256 / kLetters * kLetters;
    std::string out;
    out.reserve(want);
    while (out.size() < want) {
        const size_t missing = want - out.size();
        // Nearly a fifth of the bytes are dropped, so each round asks for extra: 32 missing
        // letters draw 32 + 8 + 16 = 56 bytes. A round that still falls short is followed by
        // another.
        std::string bytes = StrongRandomBytes(missing + missing / 4 + 16);
        for (char b : bytes) {
            const unsigned v = static_cast<unsigned char>(b);
            if (v < kLimit && out.size() < want) out.push_back(constant[v % kLetters]);
        }
        // These bytes determine the letters, which may serve as a key, so they are wiped before
        // the buffer is freed.
        OPENSSL_cleanse(bytes.data(), bytes.size());
    }
    return out;
}

std::string UEncrypt::ByteRandom(int length) {
    return StrongRandomBytes(CheckedLength(length, "UEncrypt.ByteRandom"));
}

void UEncrypt::RSAGenerateKey(std::string& privateKey, std::string& publicKey) {
    const RsaKey key = RsaKey::Generate(kRsaKeyBits);
    privateKey = key.ToXml(RsaKey::Part::kPrivate);
    publicKey = key.ToXml(RsaKey::Part::kPublic);
}

std::string UEncrypt::RSAEncrypt(std::string_view key) {
    std::optional<RsaKey> publicKey;
    {
        std::lock_guard lock(g_mutex);
        publicKey = g_publicKey;
    }
    if (!publicKey)
        throw Error(std::string("UEncrypt.RSAEncrypt: the built-in RSA public key is not "
                                "configured (deployment setting \"") +
                    kRsaPublicKeySetting + "\")");
    return publicKey->Encrypt(key, "UEncrypt.RSAEncrypt");
}

std::string UEncrypt::RSADecrypt(std::string_view data, std::string_view privateKey) {
    const RsaKey key = RsaKey::FromXml(privateKey, RsaKey::Part::kPrivate, "UEncrypt.RSADecrypt");
    return key.Decrypt(data, "UEncrypt.RSADecrypt");
}

void UEncrypt::SetDesKey(std::string_view key) {
    if (key.size() != kDesKeySize)
        throw Error("UEncrypt.SetDesKey: the DES key is " + std::to_string(key.size()) +
                    " bytes, not 8");
    // Built before locking; calls that already hold the old key finish with it.
    auto next = std::make_shared<const SessionKey>(key);
    std::lock_guard lock(g_mutex);
    g_sessionKey = std::move(next);
}

void UEncrypt::ClearDesKey() {
    std::lock_guard lock(g_mutex);
    g_sessionKey.reset();
}

std::string UEncrypt::DESEncryptByBytes(std::string_view data) {
    return SessionCipher(true, data, "UEncrypt.DESEncryptByBytes");
}

std::string UEncrypt::DESDecryptByBytes(std::string_view data) {
    return SessionCipher(false, data, "UEncrypt.DESDecryptByBytes");
}

std::string UEncrypt::DirectDESEncrypt(std::string_view data) {
    return SessionCipher(true, data, "UEncrypt.DirectDESEncrypt");
}

std::string UEncrypt::DirectDESDecrypt(std::string_view data) {
    return SessionCipher(false, data, "UEncrypt.DirectDESDecrypt");
}

std::string UEncrypt::DESEncrypt(std::string_view data, std::string_view desrgbKey) {
    return BlockEncrypt(BlockCipher::kDesEcb, desrgbKey, {}, data, "UEncrypt.DESEncrypt");
}

std::string UEncrypt::DESDecrypt(std::string_view data, std::string_view desrgbKey) {
    return BlockDecrypt(BlockCipher::kDesEcb, desrgbKey, {}, data, "UEncrypt.DESDecrypt");
}

std::string UEncrypt::AESEncrypt(std::string_view encryptStr, std::string_view key) {
    return BlockEncrypt(BlockCipher::kAesEcb, key, {}, encryptStr, "UEncrypt.AESEncrypt");
}

std::string UEncrypt::AESDecrypt(std::string_view decryptStr, std::string_view key) {
    return BlockDecrypt(BlockCipher::kAesEcb, key, {}, decryptStr, "UEncrypt.AESDecrypt");
}

}  // namespace reef
