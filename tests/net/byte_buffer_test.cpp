/*
 * Checks ByteBuffer in its two modes: built empty it collects writes, built from bytes it is read
 * from the front. The tests fix the bytes each write produces, the reads that give the values
 * back, and what happens at the end of the data. They also cover ill-formed UTF-8, buffers over a
 * part of shared data, and the errors for using the wrong mode or a closed buffer.
 */
#include "net/byte_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "engine/base/error.h"

namespace reef::test {
namespace {

using namespace std::string_literals;

TEST(ByteBufferTest, ExamplesOfTheWireFormat) {
    ByteBuffer b;
    b.WriteShort(1);
    b.WriteInt(2);
    b.WriteString("ab");
    // The string goes in without a length or terminator, so a reader must know its size. The `s`
    // suffix matters: a plain literal would end at its first zero byte.
    EXPECT_EQ(b.ToBytes(), "\x01\x00\x02\x00\x00\x00\x61\x62"s);

    ByteBuffer f;
    f.WriteFloat(1.0f);
    EXPECT_EQ(f.ToBytes(), "\x3f\x80\x00\x00"s);
}

// Each write's bytes, and the read that gives the value back.
struct Encoding {
    const char* name;
    std::function<void(ByteBuffer&)> write;
    std::string bytes;
    // Must consume all of `bytes`, since the test expects nothing to remain afterwards.
    std::function<bool(ByteBuffer&)> readsBack;
};

TEST(ByteBufferTest, IntegersAreLittleEndianFloatsBigEndian) {
    // Two rows show the difference in byte order: the integer -2 is 0xfffffffe and goes out as fe
    // ff ff ff, lowest byte first, while the float -2.5 is 0xc0200000 and goes out as c0 20 00 00,
    // highest byte first.
    const std::vector<Encoding> table = {
        {"byte", [](ByteBuffer& b) { b.WriteByte(0xfe); }, "\xfe",
         [](ByteBuffer& b) { return b.ReadByte() == 0xfe; }},
        {"short", [](ByteBuffer& b) { b.WriteShort(0xabcd); }, "\xcd\xab",
         [](ByteBuffer& b) { return b.ReadShort() == 0xabcd; }},
        {"int", [](ByteBuffer& b) { b.WriteInt(-2); }, "\xfe\xff\xff\xff",
         [](ByteBuffer& b) { return b.ReadInt() == -2; }},
        {"long", [](ByteBuffer& b) { b.WriteLong(0x0102030405060708); },
         "\x08\x07\x06\x05\x04\x03\x02\x01",
         [](ByteBuffer& b) { return b.ReadLong() == 0x0102030405060708; }},
        {"negative long",
         [](ByteBuffer& b) { b.WriteLong(std::numeric_limits<std::int64_t>::min()); },
         "\x00\x00\x00\x00\x00\x00\x00\x80"s,
         [](ByteBuffer& b) { return b.ReadLong() == std::numeric_limits<std::int64_t>::min(); }},
        {"float", [](ByteBuffer& b) { b.WriteFloat(-2.5f); }, "\xc0\x20\x00\x00"s,
         [](ByteBuffer& b) { return b.ReadFloat() == -2.5f; }},
        {"double", [](ByteBuffer& b) { b.WriteDouble(1.0); }, "\x3f\xf0\x00\x00\x00\x00\x00\x00"s,
         [](ByteBuffer& b) { return b.ReadDouble() == 1.0; }},
        {"bytes", [](ByteBuffer& b) { b.WriteBytes("\x00\x01"s); }, "\x00\x01"s,
         [](ByteBuffer& b) { return b.ReadBytes(2) == "\x00\x01"s; }},
        {"buffer", [](ByteBuffer& b) { b.WriteBuffer("xyz"); }, "xyz",
         [](ByteBuffer& b) { return b.ReadBuffer(3) == "xyz"; }},
        {"string", [](ByteBuffer& b) { b.WriteString("h\xc3\xa9"); }, "h\xc3\xa9",
         [](ByteBuffer& b) { return b.ReadString(3) == "h\xc3\xa9"; }},
    };
    for (const auto& e : table) {
        SCOPED_TRACE(e.name);
        ByteBuffer w;
        e.write(w);
        EXPECT_EQ(w.ToBytes(), e.bytes);
        // Reads the expected bytes, not the written ones, so that matching mistakes in write and
        // read cannot cancel out.
        ByteBuffer r(e.bytes);
        EXPECT_EQ(r.buffLen, std::int32_t(e.bytes.size()));
        EXPECT_TRUE(e.readsBack(r));
        EXPECT_EQ(r.remaining(), 0u);
    }
    // NaN is unequal to itself, so the table's equality checks cannot cover it.
    float nan = std::numeric_limits<float>::quiet_NaN();
    ByteBuffer w;
    w.WriteFloat(nan);
    ByteBuffer r(w.ToBytes());
    EXPECT_TRUE(std::isnan(r.ReadFloat()));
}

TEST(ByteBufferTest, FixedSizeReadsPastTheEndThrowAndDoNotMove) {
    // Each read with one byte too few left.
    const std::vector<std::tuple<const char*, int, std::function<void(ByteBuffer&)>>> reads = {
        {"ReadByte", 1, [](ByteBuffer& b) { b.ReadByte(); }},
        {"ReadShort", 2, [](ByteBuffer& b) { b.ReadShort(); }},
        {"ReadInt", 4, [](ByteBuffer& b) { b.ReadInt(); }},
        {"ReadLong", 8, [](ByteBuffer& b) { b.ReadLong(); }},
        {"ReadFloat", 4, [](ByteBuffer& b) { b.ReadFloat(); }},
        {"ReadDouble", 8, [](ByteBuffer& b) { b.ReadDouble(); }},
    };
    for (const auto& [name, size, read] : reads) {
        SCOPED_TRACE(name);
        ByteBuffer b(std::string(9, 'x'));
        // Leaves size - 1 bytes: for ReadInt, 6 of the 9 are consumed and 3 remain; for ReadByte,
        // none remain.
        b.ReadBytes(9 - (size - 1));
        const auto at = b.position();
        EXPECT_THROW(read(b), Error);
        EXPECT_EQ(b.position(), at);
        // The failed read consumed nothing, so a variable read still gets the remaining bytes, one
        // fewer than it asks for.
        EXPECT_EQ(b.ReadBytes(size), std::string(std::size_t(size - 1), 'x'));
    }
    ByteBuffer empty("");
    EXPECT_THROW(empty.ReadByte(), Error);
}

TEST(ByteBufferTest, VariableReadsReturnWhatRemains) {
    ByteBuffer b("abcdef");
    EXPECT_EQ(b.ReadString(0), "");
    EXPECT_EQ(b.position(), 0u);
    EXPECT_EQ(b.ReadBytes(2), "ab");
    EXPECT_EQ(b.ReadString(100), "cdef");
    // At the end a variable read gives an empty string instead of throwing; only a negative count
    // is an error.
    EXPECT_EQ(b.ReadBuffer(5), "");
    EXPECT_EQ(b.ReadBytes(1), "");
    EXPECT_THROW(b.ReadBytes(-1), Error);
    EXPECT_THROW(b.ReadString(-1), Error);
}

// A sequence that starts validly and breaks off gets one replacement for the whole piece, so e4 bd
// gives one. A byte that cannot start or continue a sequence gets its own: after ed only 80 to 9f
// may follow, so ed a0 80 gives three.
TEST(ByteBufferTest, ReadStringReplacesIllFormedUtf8) {
    struct Case {
        std::string bytes, text;
    };
    const std::string r = "\xef\xbf\xbd";  // U+FFFD
    // Some literals are split because a hex escape takes every hex digit after it: written
    // together, "\xff" and "b" would be read as one escape.
    const std::vector<Case> cases = {
        {"\xe4\xbd\xa0\xe5\xa5\xbd", "\xe4\xbd\xa0\xe5\xa5\xbd"},  // well-formed, unchanged
        {"\xf0\x9f\x90\x9f", "\xf0\x9f\x90\x9f"},                  // 4 bytes
        {"a\xff"
         "b",
         "a" + r + "b"},
        {"\xc0\xaf", r + r},          // overlong: no valid lead
        {"\xed\xa0\x80", r + r + r},  // a surrogate
        {"\xe4\xbd", r},              // cut short at the end: one replacement
        {"\xe4\xbd"
         "A",
         r + "A"},
        {"\x80\x80", r + r},
    };
    for (const auto& c : cases) {
        ByteBuffer b(c.bytes);
        EXPECT_EQ(b.ReadString(int(c.bytes.size())), c.text);
        ByteBuffer raw(c.bytes);
        // ReadBuffer hands back the same bytes without any replacement.
        EXPECT_EQ(raw.ReadBuffer(int(c.bytes.size())), c.bytes);
    }
}

TEST(ByteBufferTest, ReadsAPartOfSharedData) {
    auto data = std::make_shared<const std::string>("xxabcyy");
    // Offset 2 and length 3 select "abc" from the shared string.
    ByteBuffer b(data, 2, 3);
    EXPECT_EQ(b.buffLen, 3);
    EXPECT_EQ(b.ToBytes(), "abc");
    ByteBuffer copy = b;
    // The read stops at the end of the part and does not run on into "yy".
    EXPECT_EQ(b.ReadBytes(9), "abc");
    // The copy has a position of its own, so it still starts at 'a' after `b` was read to its end.
    EXPECT_EQ(copy.ReadShort(), 'a' | ('b' << 8));
    EXPECT_EQ(copy.ReadBuffer(9), "c");
    // 5 + 3 is 8, one past the 7 bytes of data; the range is checked on construction.
    EXPECT_THROW(ByteBuffer(data, 5, 3), Error);
    EXPECT_THROW(ByteBuffer(nullptr, 0, 0), Error);
}

TEST(ByteBufferTest, ModeAndCloseAreEnforced) {
    ByteBuffer w;
    w.WriteInt(5);
    EXPECT_THROW(w.ReadInt(), Error);
    ByteBuffer r("\x05\x00\x00\x00"s);
    EXPECT_THROW(r.WriteInt(1), Error);
    // ToBytes on a reader does not move the position: the ReadInt that follows still gets its
    // value.
    EXPECT_EQ(r.ToBytes(), "\x05\x00\x00\x00"s);
    EXPECT_EQ(r.ReadInt(), 5);
    r.buffLen = 2;  // scripts may set it; it does not limit reads
    EXPECT_EQ(r.buffLen, 2);

    w.Close();
    EXPECT_TRUE(w.isClosed());
    // Closing bars ToBytes as well, so the written bytes must be taken before Close.
    EXPECT_THROW(w.ToBytes(), Error);
    EXPECT_THROW(w.WriteByte(1), Error);
    r.Close();
    EXPECT_THROW(r.ReadByte(), Error);
}

}  // namespace
}  // namespace reef::test
