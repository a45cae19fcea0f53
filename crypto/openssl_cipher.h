#pragma once
#include <openssl/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/base/error.h"

namespace reef {

// Shared OpenSSL 3 plumbing of the cipher helpers (DESEncrypt, UEncrypt, FileEncryptDecrypt).
// Byte strings are std::string, byte-exact. Every failure throws reef::Error whose text starts
// with `who` (the operation, e.g. "DESEncrypt.decrypt") and never quotes key material. All
// functions are safe to call from any thread: each call uses its own cipher context.

// Loads OpenSSL's "default" and "legacy" providers into the default library context, once per
// process. DES lives in the legacy provider; throws reef::Error when it cannot be loaded.
void LoadLegacyProvider();

enum class BlockCipher {
    kDesCbc,  // key 8 bytes, IV 8 bytes
    kDesEcb,  // key 8 bytes
    kAesEcb,  // key 16, 24 or 32 bytes (AES-128/192/256)
};

// PKCS#7-padded encryption and decryption. `iv` is ignored by the ECB ciphers. Wrong key
// lengths, a cipher text that is not a positive number of whole blocks and bad padding throw.
std::string BlockEncrypt(BlockCipher cipher, std::string_view key, std::string_view iv,
                         std::string_view plain, std::string_view who);
std::string BlockDecrypt(BlockCipher cipher, std::string_view key, std::string_view iv,
                         std::string_view cipherText, std::string_view who);

// `length` bytes from OpenSSL's cryptographically strong generator.
std::string StrongRandomBytes(size_t length);

// An RSA key, public or private, exchanged as the XML key text
//   <RSAKeyValue><Modulus>..</Modulus><Exponent>..</Exponent>
//     <P>..</P><Q>..</Q><DP>..</DP><DQ>..</DQ><InverseQ>..</InverseQ><D>..</D></RSAKeyValue>
// whose values are Base64 big-endian unsigned integers (the last six for private keys only).
// Immutable; copies share the key.
class RsaKey {
public:
    enum class Part { kPublic, kPrivate };

    // Parses an XML key text. Blanks between elements are allowed; anything else that is not
    // one of the elements above (or repeats one) is an error naming what is wrong. kPublic
    // reads Modulus and Exponent and ignores private elements; kPrivate needs all eight, and
    // they must be consistent (n = p*q, DP, DQ and InverseQ match P, Q and D).
    static RsaKey FromXml(std::string_view xml, Part part, std::string_view who);
    // A fresh key pair with the public exponent 65537.
    static RsaKey Generate(int bits);

    // The XML key text without blanks. kPrivate needs a private key; like the usual form, D is
    // padded to the modulus size and P, Q, DP, DQ, InverseQ to half of it.
    std::string ToXml(Part part) const;

    // PKCS#1 v1.5 padding. Encrypt takes at most (modulus bytes - 11) bytes; Decrypt takes
    // exactly the modulus size and needs a private key.
    std::string Encrypt(std::string_view plain, std::string_view who) const;
    std::string Decrypt(std::string_view cipherText, std::string_view who) const;

private:
    RsaKey(std::shared_ptr<EVP_PKEY> key, bool isPrivate)
        : key_(std::move(key)), private_(isPrivate) {}

    std::shared_ptr<EVP_PKEY> key_;
    bool private_ = false;
};

}  // namespace reef
