#include "update/version_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/error.h"

namespace reef {
namespace {

using ::testing::HasSubstr;

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a byte such as 0xff would be negative as a signed char and index
    // outside the digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// What reading the bytes throws; "no error" when they read.
std::string ErrorOf(const std::string& bytes) {
    try {
        ReadVersionList(bytes);
    } catch (const Error& err) {
        return err.what();
    }
    return "no error";
}

TEST(VersionListTest, TheDocumentedExampleRoundTrips) {
    FileEntity e;
    e.fileName = "base_01.zip";
    e.md5 = std::string(32, 'a');
    e.size = 1048576;
    e.check = "7";
    e.endPos = 1048575;
    const std::string bytes = WriteVersionList({e});
    EXPECT_EQ(Hex(bytes),
              "01000000"
              "0b" +
                  Hex("base_01.zip") + "20" + Hex(std::string(32, 'a')) +
                  "0000100000000000"
                  "0137"
                  "00000000"
                  "00000000"
                  "ffff0f00");
    const auto back = ReadVersionList(bytes);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].fileName, "base_01.zip");
    EXPECT_EQ(back[0].size, 1048576);
    EXPECT_EQ(back[0].check, "7");
    EXPECT_EQ(back[0].endPos, 1048575u);
}

TEST(VersionListTest, LongNamesUseSeveralLengthBytesAndCountsOfZeroOrLessAreEmpty) {
    FileEntity e;
    e.fileName = std::string(300, 'n');  // 300 = 0xAC 0x02
    e.module = -1;
    e.startPos = 0xffffffffu;
    const std::string bytes = WriteVersionList({e, e});
    // The length comes right after the four count bytes. 300 = 2 x 128 + 44, so 44 goes first with
    // the high bit set, 0xac, then 2.
    EXPECT_EQ(Hex(bytes.substr(4, 2)), "ac02");
    const auto back = ReadVersionList(bytes);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].fileName, e.fileName);
    EXPECT_EQ(back[1].module, -1);
    EXPECT_EQ(back[1].startPos, 0xffffffffu);
    EXPECT_TRUE(ReadVersionList(std::string("\0\0\0\0", 4)).empty());
    // Four 0xff bytes are a count of -1.
    EXPECT_TRUE(ReadVersionList(std::string("\xff\xff\xff\xff", 4)).empty());
}

TEST(VersionListTest, DataEndingInsideARecordIsAnErrorNamingIt) {
    FileEntity e;
    e.fileName = "a.zip";
    const std::string whole = WriteVersionList({e, e});
    struct Case {
        std::string bytes;
        const char* message;
    };
    // Six bytes hold the count, the name's length 5 and one of its characters. In the last case
    // five length bytes of seven bits each exceed 32 bits.
    const Case cases[] = {
        {"", "the list ends inside the record count"},
        {whole.substr(0, whole.size() - 1), "record 2 of 2: the list ends inside endPos"},
        {whole.substr(0, 6), "record 1 of 2: the list ends inside fileName"},
        {std::string("\x01\0\0\0\xff\xff\xff\xff\xff", 9), "does not fit 32 bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            ReadVersionList(c.bytes);
            FAIL() << "no error";
        } catch (const Error& err) {
            EXPECT_THAT(err.what(), HasSubstr(c.message));
        }
    }
}

// A cut at any byte names the read it stopped: the field, its record and the offset where the
// read began (each byte of a length prefix is a read of its own).
TEST(VersionListTest, EveryCutNamesTheFieldAndTheOffsetExactly) {
    FileEntity a, b;
    a.fileName = "a.zip";
    a.md5 = std::string(32, 'f');
    a.check = "7";
    b.fileName = std::string(200, 'n');  // a two-byte length
    b.check = "";
    const std::string whole = WriteVersionList({a, b});

    struct Read {
        std::string where;
        const char* what;
        std::size_t start;
    };
    std::vector<Read> reads{{"version list", "the record count", 0}};
    std::size_t at = 4;
    for (int i = 1; i <= 2; ++i) {
        const FileEntity& e = i == 1 ? a : b;
        const std::string where = "version list record " + std::to_string(i) + " of 2";
        auto text = [&](const char* what, std::size_t n) {
            for (std::size_t v = n; v >= 128; v >>= 7) reads.push_back({where, what, at++});
            reads.push_back({where, what, at++});
            reads.push_back({where, what, at});
            at += n;
        };
        auto fixed = [&](const char* what, std::size_t n) {
            reads.push_back({where, what, at});
            at += n;
        };
        text("fileName", e.fileName.size());
        text("md5", e.md5.size());
        fixed("size", 8);
        text("check", e.check.size());
        fixed("module", 4);
        fixed("startPos", 4);
        fixed("endPos", 4);
    }
    ASSERT_EQ(at, whole.size());
    reads.push_back({"", "", whole.size()});

    std::size_t read = 0;
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        while (reads[read + 1].start <= cut) ++read;
        const Read& r = reads[read];
        const std::string expected = r.where + ": the list ends inside " + r.what + " (offset " +
                                     std::to_string(r.start) + " of " + std::to_string(cut) + ")";
        EXPECT_EQ(ErrorOf(whole.substr(0, cut)), expected) << "cut at " << cut;
    }
    EXPECT_EQ(ReadVersionList(whole).size(), 2u);
}

TEST(VersionListTest, LengthsAndCountsOutOfBoundsAreRefusedWithTheirMessages) {
    const std::string one("\x01\0\0\0", 4);
    const struct {
        std::string bytes, message;
    } cases[] = {
        {one + "\x05"
               "a.zip"
               "\xff\xff\xff\xff\x0f",
         "version list record 1 of 1: the length of md5 does not fit 32 bits"},
        {one + "\x80\x80\x80\x80\x80\x01",
         "version list record 1 of 1: the length of fileName does not fit 32 bits"},
        {one + "\xff\xff\xff\xff\x07",
         "version list record 1 of 1: the list ends inside fileName (offset 9 of 9)"},
        {std::string("\x21\xa1\x07\0", 4),
         "version list: 500001 records, more than the 500000 a list may hold"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.bytes), c.message);
}

}  // namespace
}  // namespace reef
