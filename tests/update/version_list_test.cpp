#include "update/version_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/error.h"

namespace reef {
namespace {

using ::testing::HasSubstr;

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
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
    EXPECT_EQ(Hex(bytes.substr(4, 2)), "ac02");
    const auto back = ReadVersionList(bytes);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].fileName, e.fileName);
    EXPECT_EQ(back[1].module, -1);
    EXPECT_EQ(back[1].startPos, 0xffffffffu);
    EXPECT_TRUE(ReadVersionList(std::string("\0\0\0\0", 4)).empty());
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

}  // namespace
}  // namespace reef
