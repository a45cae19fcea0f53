/*
 * Checks the two limits on texture memory: the size of a single picture and a budget shared by the
 * whole process. Pictures are made both directly and from PNG data whose header claims a chosen
 * size, because a small file can ask for a huge picture.
 */
#include "engine/assets/texture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "tests/support/log_recorder.h"

namespace reef {
namespace {

using ::testing::HasSubstr;

// A PNG whose header claims w x h pixels (the picture data is that of a 1x1 image).
std::vector<std::uint8_t> PngClaiming(std::uint32_t w, std::uint32_t h) {
    // Only the eight size bytes change: 16385 is written as 00 00 40 01. For 1x1 the result is the
    // original, valid picture.
    Texture2D one(1, 1);
    std::vector<std::uint8_t> png = one.EncodeToPNG();
    for (int i = 0; i < 4; ++i) {  // IHDR width and height, big-endian, after 16 bytes
        png[16 + i] = std::uint8_t(w >> (24 - 8 * i));
        png[20 + i] = std::uint8_t(h >> (24 - 8 * i));
    }
    return png;
}

class TextureLimitsTest : public ::testing::Test {
protected:
    // The budget is static, so a lowered one would carry over into later tests.
    void TearDown() override { Texture2D::SetMemoryBudget(Texture2D::kDefaultMemoryBudget); }
};

TEST_F(TextureLimitsTest, OversizedTexturesAreRefusedWhereTheyAreMade) {
    struct Case {
        int w, h;
        const char* why;
    };
    // 16385 breaks the side limit by one, while 16384 x 16384 passes it and fails on its pixel
    // count.
    const Case cases[] = {
        {16385, 1, "per side"},
        {16384, 65536, "per side"},  // its PNG row bytes times rows wrap in 32 bits
        {16384, 16384, "pixels in one picture"},
        {8193, 4096, "pixels in one picture"},
    };
    for (const Case& c : cases) {
        try {
            Texture2D t(c.w, c.h, "big");
            ADD_FAILURE() << c.w << "x" << c.h << " was made";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr("'big'")) << c.w << "x" << c.h;
            EXPECT_THAT(e.what(), HasSubstr(c.why)) << c.w << "x" << c.h;
        }
        std::string error;
        EXPECT_FALSE(Texture2D::Decode("bomb", PngClaiming(c.w, c.h), &error));
        if (c.h <= Texture2D::kMaxSide) {  // the decoder itself refuses the taller header
            EXPECT_THAT(error, HasSubstr(c.why)) << c.w << "x" << c.h;
        }
    }
    Texture2D ok(2048, 16);
    EXPECT_EQ(ok.EncodeToPNG().size() > 0, true);
}

TEST_F(TextureLimitsTest, TheProcessBudgetRefusesPicturesUntilMemoryIsFreed) {
    const auto png = PngClaiming(16, 16);
    const auto onePixel = PngClaiming(1, 1);
    const std::int64_t base = Texture2D::memoryInUse();
    // Measured from the memory already in use. At four bytes a pixel, 256 x 1024 fills the added 1
    // MiB exactly, so even a 1x1 texture no longer fits.
    Texture2D::SetMemoryBudget(base + 1024 * 1024);
    auto first = std::make_shared<Texture2D>(256, 1024, "first");  // the whole budget
    EXPECT_EQ(Texture2D::memoryInUse(), base + 1024 * 1024);
    EXPECT_THROW(Texture2D(1, 1, "second"), Error);

    Texture2D small(0, 0, "small");
    test::LogRecorder log;
    EXPECT_FALSE(small.LoadImage(png));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_THAT(log.Errors()[0], HasSubstr("'small'"));
    EXPECT_THAT(log.Errors()[0], HasSubstr("budget"));

    first.reset();
    EXPECT_EQ(Texture2D::memoryInUse(), base);
    EXPECT_TRUE(small.LoadImage(onePixel));
    EXPECT_EQ(Texture2D::memoryInUse(), base + 4);
}

}  // namespace
}  // namespace reef
