/*
 * Checks the MD5 and Base64 helpers against fixed tables of inputs and expected text. Base64 is
 * compared in both directions, first on short strings that reach each padding length, then on a
 * buffer with every byte value, and malformed text must raise Error.
 */
#include "crypto/digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/base64.h"
#include "engine/base/error.h"

namespace reef {
namespace {

TEST(DigestTest, Md5MatchesKnownDigests) {
    struct Case {
        std::string in, hex;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"\xe4\xb8\xad\xe6\x96\x87",
         "a7bac2239fcdcb3a067903d8077c4a07"},  // UTF-8 of two CJK characters
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Md5Hex(c.in), c.hex) << c.in;
        // Holds the raw digest, turned to hex here, to the same table as the ready-made hex
        // string.
        EXPECT_EQ(HexLower(Md5(c.in)), c.hex);
    }
}

TEST(Base64Test, EncodesAndDecodesWithPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\x10", 3), "AP8Q"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64Encode(plain), encoded);
        const auto decoded = Base64Decode(encoded);
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), plain) << encoded;
    }
    // 256 bytes are 85 groups of three plus one, so this text also ends in padding.
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = std::uint8_t(i);
    EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
}

TEST(Base64Test, RejectsMalformedText) {
    // Includes misplaced padding, whitespace, URL-safe letters and two padded texts joined.
    for (const char* bad : {"Zg=", "Zg", "Z===", "====", "Zg=a",
                            "=Zg=", "Zm9v!A==", " Zg==", "Zg==\n", "Zm9 ", "Zm-_", "Zg==Zg=="}) {
        EXPECT_THROW(Base64Decode(bad), Error) << bad;
    }
}

}  // namespace
}  // namespace reef
