#include <gtest/gtest.h>

#include <string>

#include "engine/assets/texture.h"

namespace reef {
namespace {

TEST(QrCodeTest, DrawsAScaledSymbolWithQuietZoneAndFinderPatterns) {
    std::string error;
    // "hello" fits version 1 (21 modules): 29 with the quiet zone, 10 pixels each.
    auto tex = EncodeQrCode("hello", 290, 290, &error);
    ASSERT_TRUE(tex) << error;
    EXPECT_EQ(tex->width(), 290);
    EXPECT_EQ(tex->height(), 290);
    auto at = [&](int col, int row) {  // module centres, rows from the top
        return tex->GetPixel(col * 10 + 5, 289 - (row * 10 + 5)).r;
    };
    EXPECT_EQ(at(0, 0), 255);  // quiet zone
    EXPECT_EQ(at(4, 4), 0);    // top-left finder: dark corner,
    EXPECT_EQ(at(5, 5), 255);  // light ring,
    EXPECT_EQ(at(7, 7), 0);    // dark centre
    EXPECT_EQ(at(24, 4), 0);   // top-right finder corner
    EXPECT_EQ(at(4, 24), 0);   // bottom-left finder corner
    EXPECT_EQ(tex->GetPixel(0, 0).a, 255);
}

TEST(QrCodeTest, RefusesEmptyOversizedAndBadSizes) {
    struct Case {
        std::string text;
        int w, h;
        const char* error;
    };
    const Case cases[] = {
        {"", 100, 100, "empty"},
        {std::string(3000, 'x'), 100, 100, "too long"},
        {std::string(100000, 'x'), 100, 100, "too long"},
        {"ok", 0, 100, "cannot be made"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(EncodeQrCode(c.text, c.w, c.h, &error), nullptr);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace reef
