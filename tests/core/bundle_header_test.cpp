/*
 * Checks that both bundle loaders skip an eight-byte prefix, whatever its value, and open the rest
 * of the file as an asset bundle. The fixture builds one small bundle in memory before each test;
 * the tests write it to a temporary folder with or without a prefix and run the loaders of a
 * shared table over it. Failures arrive in two ways: as a null bundle with one logged error, or,
 * when LoadAndDecode meets a file shorter than the prefix, as a thrown Error.
 */
#include "core/bundle_header.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/bundle/asset_bundle_writer.h"
#include "engine/core/debug.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class BundleHeaderTest : public test::EngineTest {
protected:
    BundleHeaderTest() : EngineTest(test::TestClock::Kept) {}
    void SetUp() override {
        EngineTest::SetUp();
        AssetBundleWriter w;
        w.Add("greeting.txt", "hello");
        // The length is explicit because the value holds a NUL, at which a plain literal would
        // end.
        w.Add("paths.bytes", std::string("_pat\0\1", 6));
        data = w.ToBytes();
    }

    using Loader = std::shared_ptr<AssetBundle> (*)(const std::string&);
    static constexpr Loader kLoaders[] = {&BundleHeader::LoadFromFile,
                                          &BundleHeader::LoadAndDecode};

    test::TempDir dir;
    std::string data;
    test::LogRecorder logged;
};

TEST_F(BundleHeaderTest, TheHeaderIsTheEightBytesOfTheBinKey) {
    EXPECT_EQ(BundleHeader::GetBuffKeyLen(), 8);
    EXPECT_EQ(BundleHeader::kKey, "Tormiksx");
}

TEST_F(BundleHeaderTest, AnyEightBytesAreSkippedByBothLoaders) {
    // The second prefix begins with NUL bytes, so the string below is built with a count of 8.
    for (const char* prefix : {"Tormiksx", "\0\0\0\0\xff\xff\xff\xff", "RBDLRBDL"}) {
        auto path = dir.Write("arts_pathbin", std::string(prefix, 8) + data).string();
        for (Loader load : kLoaders) {
            auto bundle = load(path);
            ASSERT_TRUE(bundle);
            EXPECT_EQ(bundle->name(), "arts_pathbin");
            EXPECT_THAT(bundle->GetAllAssetNames(), ElementsAre("greeting.txt", "paths.bytes"));
            EXPECT_EQ(bundle->LoadAsset<TextAsset>("greeting")->text(), "hello");
            EXPECT_EQ(bundle->LoadAsset<TextAsset>("paths")->text(), std::string("_pat\0\1", 6));
        }
    }
    EXPECT_TRUE(logged.Errors().empty());
}

TEST_F(BundleHeaderTest, ABundleWithoutThePrefixFailsThroughBoth) {
    // With no prefix in front, the bundle's own first eight bytes are skipped and the remainder is
    // not recognised.
    auto path = dir.Write("bare", data).string();
    for (Loader load : kLoaders) {
        // Cleared for each loader, since the matcher demands exactly one error.
        logged.Clear();
        EXPECT_FALSE(load(path));
        EXPECT_THAT(logged.Errors(),
                    ElementsAre(AllOf(HasSubstr("bare"), HasSubstr("not a resource bundle"))));
    }
}

TEST_F(BundleHeaderTest, MissingFilesYieldNoBundle) {
    auto path = (dir / "missing").string();
    for (Loader load : kLoaders) {
        logged.Clear();
        EXPECT_FALSE(load(path));
        EXPECT_THAT(logged.Errors(), ElementsAre(HasSubstr(path)));
    }
}

TEST_F(BundleHeaderTest, AFileShorterThanTheHeader) {
    auto path = dir.Write("short", "Tormi").string();
    try {
        BundleHeader::LoadAndDecode(path);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr(path));
        EXPECT_THAT(e.what(), HasSubstr("5 bytes, shorter than the 8-byte bundle header"));
    }
    EXPECT_FALSE(BundleHeader::LoadFromFile(path)) << "opening in place logs instead";
    // The log is not cleared after the throwing call, so a single entry also shows that
    // LoadAndDecode logged nothing.
    EXPECT_THAT(logged.Errors(), ElementsAre(HasSubstr("shorter than its 8-byte header")));

    // Exactly the header: empty bundle data, which is no bundle.
    auto header = dir.Write("header", "Tormiksx").string();
    EXPECT_FALSE(BundleHeader::LoadAndDecode(header));
}

}  // namespace
}  // namespace reef
