#pragma once
#include <string>
#include <string_view>

#include "engine/base/error.h"

namespace reef {

// A DES-encrypted text file: the UTF-8 text, DES-CBC with PKCS#7 padding, key and IV both the
// ASCII bytes of an 8-character key. Errors (I/O, a wrong key, bad padding) throw reef::Error
// naming the file and what was wrong, never the key.
class FileEncryptDecrypt {
public:
    // Creates or replaces `filename` with the encrypted `soce`. The new content is written
    // beside the file and then renamed over it, so a failed write leaves the old file intact.
    static void Encrypt(const std::string& filename, std::string_view soce, std::string_view key);
    // The decrypted text of the whole file.
    static std::string Decrypt(const std::string& filename, std::string_view key);
};

}  // namespace reef
