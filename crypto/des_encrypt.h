#pragma once
#include <string>
#include <string_view>

#include "engine/base/error.h"

namespace reef {

// The fixed-key text cipher of the update server's answer: DES-CBC with PKCS#7 padding whose key
// and IV are both the 8 ASCII bytes of KEY; cipher texts travel as Base64. Texts are UTF-8.
// Main thread only (KEY is a plain static that scripts read and write).
class DESEncrypt {
public:
    static constexpr const char* kKeySetting = "DESEncrypt.KEY";

    // Exactly 8 ASCII characters; a deployment setting, empty until ConfigureFromSettings().
    static std::string KEY;

    // Sets KEY from the deployment setting kKeySetting (Settings::Require). Throws reef::Error
    // naming the setting (never its value) when it is absent or not 8 ASCII characters, and
    // keeps the current KEY.
    static void ConfigureFromSettings();

    // The Base64 of the DES-CBC cipher text of the UTF-8 `input`.
    static std::string encrypt(std::string_view input);
    // The inverse, the plain bytes read as UTF-8 (each ill-formed sequence becomes U+FFFD).
    // Throws reef::Error on malformed Base64, a length that is not whole 8-byte
    // blocks, bad padding, or a KEY that is not 8 ASCII characters.
    static std::string decrypt(std::string_view input);
};

}  // namespace reef
