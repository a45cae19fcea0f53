/*
 * Pins down the byte format of ByteWriter and checks that ByteReader reverses it. Values carry no
 * type tags, so a reader must ask for the same types in the same order as they were written. The
 * last test feeds short and malformed data and expects an error that names the value being read.
 */
#include "engine/io/binary_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/base/error.h"

namespace reef {
namespace {

using ::testing::HasSubstr;

// Bytes written out in full, NULs included.
template <std::size_t N>
std::string Raw(const char (&s)[N]) {
    // N includes the literal's closing NUL, which N - 1 drops. Building from the pointer alone
    // would stop at the first NUL inside the data.
    return std::string(s, N - 1);
}

TEST(BinaryIoTest, FixedValuesAreLittleEndianAndReadBack) {
    ByteWriter w;
    w.U8(0xAB);
    w.U16(0x0102);
    w.U32(0x01020304);
    w.I32(-2);
    w.I64(-3);
    w.U64(0x0102030405060708ull);
    w.F32(1.0f);
    // Negative numbers are in two's complement, so -2 becomes fe ff ff ff. 1.0f has the bit
    // pattern 0x3f800000, stored lowest byte first.
    EXPECT_EQ(w.bytes(), Raw("\xab"
                             "\x02\x01"
                             "\x04\x03\x02\x01"
                             "\xfe\xff\xff\xff"
                             "\xfd\xff\xff\xff\xff\xff\xff\xff"
                             "\x08\x07\x06\x05\x04\x03\x02\x01"
                             "\x00\x00\x80\x3f"));

    ByteReader r(w.bytes());
    EXPECT_EQ(r.U8("a"), 0xAB);
    EXPECT_EQ(r.U16("b"), 0x0102);
    EXPECT_EQ(r.U32("c"), 0x01020304u);
    EXPECT_EQ(r.I32("d"), -2);
    EXPECT_EQ(r.I64("e"), -3);
    EXPECT_EQ(r.U64("f"), 0x0102030405060708ull);
    EXPECT_EQ(r.F32("g"), 1.0f);
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(BinaryIoTest, StringsCarryTheirLengthInSevenBitGroups) {
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    // Lengths on both sides of each step in prefix size. 300 is 2 * 128 + 44: the low group 44 is
    // written first with the continuation bit 0x80, giving 0xac, and then 2.
    for (const Case& c : {Case{0, Raw("\x00")}, Case{127, "\x7f"}, Case{128, "\x80\x01"},
                          Case{300, "\xac\x02"}, Case{16384, "\x80\x80\x01"}}) {
        SCOPED_TRACE(c.length);
        const std::string s(c.length, 'x');
        ByteWriter w;
        w.String(s);
        w.U8(0x5A);  // what follows the string is read from the right place
        EXPECT_EQ(w.bytes().substr(0, c.prefix.size()), c.prefix);
        ByteReader r(w.bytes());
        EXPECT_EQ(r.String("s"), s);
        EXPECT_EQ(r.U8("tail"), 0x5A);
        EXPECT_EQ(r.remaining(), 0u);
    }
}

TEST(BinaryIoTest, ShortOrMalformedDataThrowsWithoutReadingPastTheEnd) {
    struct Case {
        const char* name;
        std::string bytes;
        // A plain function pointer is enough because the lambdas below capture nothing.
        bool (*read)(ByteReader&);
        const char* message;
    };
    auto u32 = [](ByteReader& r) { return r.U32("the count") == 0; };
    auto str = [](ByteReader& r) { return r.String("the name").empty(); };
    // "\x05" and "abc" are separate literals because a hex escape swallows all hex digits that
    // follow it. Four groups of seven bits reach 2^28 - 1 = 268435455; in a fifth group, 0x08 sets
    // bit 31 and so exceeds the limit.
    const Case cases[] = {
        {"a fixed value cut short", std::string("\1\2\3", 3), u32,
         "ends inside the count: 4 bytes needed at offset 0, 3 left"},
        {"a length prefix cut short", "\x80", str, "ends inside the name"},
        {"a string cut short",
         "\x05"
         "abc",
         str, "ends inside the name: 5 bytes needed"},
        {"a length past the data", "\xff\xff\xff\x7f", str, "268435455 bytes needed"},
        {"six length groups", "\xff\xff\xff\xff\xff\x01", str, "length prefix of the name"},
        {"a length above 2^31-1", "\xff\xff\xff\xff\x08", str, "length prefix of the name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader r(c.bytes);
        try {
            c.read(r);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
    // The largest length still fits: it is refused only for want of data.
    ByteReader largest(std::string_view("\xff\xff\xff\xff\x07"));
    // The fifth group adds 7 * 2^28 to the 2^28 - 1 of the first four, which makes 2^31 - 1 =
    // 2147483647.
    EXPECT_THAT([&] { largest.String("the name"); },
                ::testing::ThrowsMessage<Error>(HasSubstr("2147483647 bytes needed")));
}

}  // namespace
}  // namespace reef
