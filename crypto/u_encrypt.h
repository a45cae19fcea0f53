#pragma once
#include <string>
#include <string_view>

#include "engine/base/error.h"

namespace reef {

// Byte-level ciphers and random values for the scripts. Byte strings are std::string,
// byte-exact; every failure throws reef::Error naming the operation and what was wrong (never
// key material).
//
// - DES (ECB, PKCS#7) with a key given per call, or with the session key set by SetDesKey. The
//   session operations are what the game connection installs as its message transforms, so
//   they may run on the socket I/O thread: they are safe on any thread, concurrently with
//   SetDesKey (each call works on a snapshot of the session key and its own cipher context).
// - AES (ECB, PKCS#7) with 16-, 24- or 32-byte keys.
// - RSA (PKCS#1 v1.5) with XML key texts; RSAEncrypt uses the built-in public key, a
//   deployment setting read by ConfigureFromSettings().
// Everything else (DESprivateKey, the Configure functions) is main-thread state.
class UEncrypt {
public:
    static constexpr const char* kRsaPublicKeySetting = "UEncrypt.RSAPublicKey";

    // The alphabet of GenerateRandom.
    static constexpr std::string_view constant =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

    // Kept for the scripts, which may read and write it; no operation uses it.
    static std::string DESprivateKey;

    // Reads the built-in RSA public key, an XML key text, from the deployment setting
    // kRsaPublicKeySetting (Settings::Require). Throws reef::Error naming the setting (never
    // its value) when it is absent or not a valid RSA public key, and keeps the current key.
    static void ConfigureFromSettings();
    static bool configured();
    // Forgets the built-in public key.
    static void Unconfigure();

    // `Length` characters drawn uniformly from `constant`, and `length` random bytes. Both use
    // OpenSSL's cryptographically strong generator: scripts use these values as session keys.
    // A negative length throws.
    static std::string GenerateRandom(int Length);
    static std::string ByteRandom(int length);

    // A new 2048-bit key pair as XML key texts: `privateKey` with all parameters, `publicKey`
    // with Modulus and Exponent only.
    static void RSAGenerateKey(std::string& privateKey, std::string& publicKey);
    // The UTF-8 text `key` encrypted with the built-in public key (at most 245 bytes for a
    // 2048-bit key). Throws while unconfigured.
    static std::string RSAEncrypt(std::string_view key);
    // `data` decrypted with the private key given as XML key text.
    static std::string RSADecrypt(std::string_view data, std::string_view privateKey);

    // Sets the session DES key: its UTF-8 form must be 8 bytes (otherwise it throws and the
    // current session key stays).
    static void SetDesKey(std::string_view key);
    // Forgets the session key; the session operations throw until the next SetDesKey.
    static void ClearDesKey();
    static std::string DESEncryptByBytes(std::string_view data);
    static std::string DESDecryptByBytes(std::string_view data);
    static std::string DirectDESEncrypt(std::string_view data);
    static std::string DirectDESDecrypt(std::string_view data);

    // DES with the UTF-8 bytes of `desrgbKey` (8 bytes) as the key.
    static std::string DESEncrypt(std::string_view data, std::string_view desrgbKey);
    static std::string DESDecrypt(std::string_view data, std::string_view desrgbKey);

    static std::string AESEncrypt(std::string_view encryptStr, std::string_view key);
    static std::string AESDecrypt(std::string_view decryptStr, std::string_view key);
};

}  // namespace reef
