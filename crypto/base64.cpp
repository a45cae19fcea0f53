/*
 * Converts between bytes and Base64 text with OpenSSL's block functions, feeding them large inputs
 * in chunks. Decoding checks length, padding and alphabet itself before OpenSSL sees the text,
 * then trims the bytes that stand for padding. Empty input gives empty output in both directions.
 */
#include "crypto/base64.h"

#include <openssl/evp.h>

#include <algorithm>

#include "engine/base/error.h"

namespace reef {

namespace {
// EVP_EncodeBlock/EVP_DecodeBlock take int lengths: work in chunks of whole groups.
constexpr size_t kChunkBytes = 3 * (1u << 20);
// Matches kChunkBytes at 4 characters per 3 bytes. Because chunks hold whole groups, padding can
// appear only in the last one and the encoded pieces join without gaps.
constexpr size_t kChunkChars = 4 * (1u << 20);

bool IsAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}
}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::vector<unsigned char> buf;
    for (size_t pos = 0; pos < bytes.size(); pos += kChunkBytes) {
        const size_t n = std::min(kChunkBytes, bytes.size() - pos);
        buf.resize((n + 2) / 3 * 4 + 1);  // + the terminating NUL it writes
        const int written = EVP_EncodeBlock(buf.data(), bytes.data() + pos, int(n));
        // The returned count leaves out the terminating NUL, so it does not reach the output.
        out.append(reinterpret_cast<const char*>(buf.data()), size_t(written));
    }
    return out;
}

std::string Base64Encode(std::string_view bytes) {
    return Base64Encode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        throw Error("invalid Base64: the length " + std::to_string(text.size()) +
                    " is not a multiple of 4");
    // Counting stops at two, so in "A===" the third "=" is treated as data and rejected at offset
    // 1.
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    for (size_t i = 0; i + padding < text.size(); ++i) {
        if (!IsAlphabet(text[i]))
            throw Error("invalid Base64: unexpected character at offset " + std::to_string(i));
    }

    // EVP_DecodeBlock skips leading and trailing blanks and ignores the padding when counting;
    // the checks above leave it only well-formed groups, and the padding is subtracted here.
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    size_t produced = 0;
    for (size_t pos = 0; pos < text.size(); pos += kChunkChars) {
        const size_t n = std::min(kChunkChars, text.size() - pos);
        const int got =
            EVP_DecodeBlock(out.data() + produced,
                            reinterpret_cast<const unsigned char*>(text.data() + pos), int(n));
        if (got < 0 || size_t(got) != n / 4 * 3) throw Error("invalid Base64");
        produced += size_t(got);
    }
    // "QQ==" decodes to 3 bytes with padding 2, which leaves the single byte "A".
    out.resize(produced - padding);
    return out;
}

}  // namespace reef
