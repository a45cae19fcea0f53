#include "crypto/digest.h"

#include <openssl/evp.h>

#include "engine/error.h"

namespace reef {

Md5Digest Md5(std::span<const std::uint8_t> bytes) {
    Md5Digest out{};
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, EVP_md5(), nullptr) != 1 ||
        size != out.size())
        throw Error("MD5 is not available from the crypto library");
    return out;
}

Md5Digest Md5(std::string_view bytes) {
    return Md5(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string Md5Hex(std::string_view bytes) {
    return HexLower(Md5(bytes));
}

std::string HexLower(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xf]);
    }
    return out;
}

}  // namespace reef
