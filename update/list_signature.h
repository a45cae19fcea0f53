// Detached Ed25519 signatures of the remote version list ("version.txt.sig": the 64 raw
// signature bytes over the exact bytes of "version.txt"). The deployment setting
// "Update.publicKey" holds the public key (PEM); without it lists are taken unsigned.
#pragma once
#include <string>
#include <string_view>

namespace reef {

struct ListSignature {
    static constexpr const char* kSettingKey = "Update.publicKey";
    static constexpr const char* kFileSuffix = ".sig";
    static constexpr std::size_t kSize = 64;

    // The PEM key from the deployment settings, or empty when lists are unsigned. Without one,
    // logs one warning per process start.
    static std::string PublicKey();
    // Throws reef::Error unless `signature` is a valid Ed25519 signature of `list` under the
    // PEM public key; the message names `listUrl` (logged without its query). A signature of
    // the wrong length or a key that is not Ed25519 gets an error of its own.
    static void Verify(std::string_view publicKeyPem, std::string_view list,
                       std::string_view signature, std::string_view listUrl);
    // Forgets that the missing-key warning was logged (tests).
    static void Reset();
};

}  // namespace reef
