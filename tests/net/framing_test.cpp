/*
 * Checks length-prefixed framing both ways: payloads encoded into a stream, and streams decoded
 * back into payloads. A FrameDecoder keeps unfinished bytes between Feed calls and appends
 * finished payloads to the caller's vector, so the tests look at both that vector and buffered().
 */
#include "net/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reef::test {
namespace {

std::string Stream(const std::vector<std::string>& payloads) {
    std::string s;
    for (const auto& p : payloads) s += *EncodeFrame(p);
    return s;
}

TEST(FramingTest, EncodeWritesABigEndianLengthAndRefusesWhatItCannotExpress) {
    // The explicit length 5 keeps the leading zero byte, and the split literal stops \x03 from
    // taking a, b and c as further hex digits.
    EXPECT_EQ(*EncodeFrame("abc"), std::string("\x00\x03"
                                               "abc",
                                               5));
    const auto max = EncodeFrame(std::string(65535, 'x'));
    ASSERT_TRUE(max);
    EXPECT_EQ(max->substr(0, 2), "\xff\xff");
    EXPECT_EQ(max->size(), 65537u);
    EXPECT_FALSE(EncodeFrame(std::string(65536, 'x')));
    EXPECT_FALSE(EncodeFrame(std::string(70000, 'x')));
}

// Cut anywhere, fed in two chunks, the stream yields the same messages once, in order.
TEST(FramingTest, EverySplitOfTheStreamGivesTheSameMessages) {
    const std::vector<std::string> payloads = {"one", "", std::string(300, 'L'), "", "z"};
    const std::string stream =
        Stream(payloads) + std::string(1, '\0');  // and the start of a next prefix
    // The cuts at 0 and at the full size feed one empty chunk.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        FrameDecoder d;
        std::vector<std::string> out;
        d.Feed(stream.data(), cut, out);
        d.Feed(stream.data() + cut, stream.size() - cut, out);
        EXPECT_EQ(out, payloads);
        EXPECT_EQ(d.buffered(), 1u);
    }
}

TEST(FramingTest, AnEmptyFrameWaitsUntilAByteFollowsIt) {
    FrameDecoder d;
    std::vector<std::string> out;
    d.Feed("\x00\x00", 2, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(d.buffered(), 2u);
    // This zero byte releases the empty payload and then stays as the first half of the next
    // prefix, hence one byte buffered.
    d.Feed("\x00", 1, out);
    EXPECT_EQ(out, std::vector<std::string>{""});
    EXPECT_EQ(d.buffered(), 1u);
    d.Reset();
    EXPECT_EQ(d.buffered(), 0u);
}

}  // namespace
}  // namespace reef::test
