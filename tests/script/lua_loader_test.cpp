/*
 * Checks how LuaLoader finds script text, either as an asset in an open script bundle or as a
 * loose file matched against a list of patterns. Tests that depend on a mode set the AppConst
 * flags before they construct the loader. Bundles are either built in memory and added by hand, or
 * written below a temporary folder and opened by name. The AppConst flags and the
 * LuaLoader::Instance slot are global, so the fixture resets the flags around each test. Failures
 * are observed through the return value and the recorded log together.
 */
#include "script/script_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app_const.h"
#include "core/data_folders.h"
#include "engine/bundle/asset_bundle_writer.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

using test::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class LuaLoaderTest : public test::EngineTest {
protected:
    LuaLoaderTest() : EngineTest(test::TestClock::Kept) {}
    void SetUp() override {
        EngineTest::SetUp();
        // The flags are process-wide, so they are reset here and again in TearDown; a mode
        // switched on by one test would otherwise decide how the next loader reads.
        AppConst::ResetToDefaults();
        Application::SetStreamingAssetsPath((dir / "game/StreamingAssets").string());
        Application::SetPersistentDataPath((dir / "persistent").string());
    }
    void TearDown() override {
        AppConst::ResetToDefaults();
        EngineTest::TearDown();
    }

    // A script bundle file with the 8-byte prefix.
    static void WriteBundle(const std::filesystem::path& path,
                            std::vector<std::pair<std::string, std::string>> assets) {
        AssetBundleWriter w;
        for (auto& [name, bytes] : assets) w.Add(name, bytes);
        // SetUp only sets the folder paths, so the parent folder is created before the file is
        // written.
        std::filesystem::create_directories(path.parent_path());
        w.WriteFile(path, AppConst::binKey);
    }
    // Builds an open bundle in memory, without a file or the key, for tests that hand bundles to
    // the loader themselves.
    static std::shared_ptr<AssetBundle> Bundle(
        std::vector<std::pair<std::string, std::string>> assets) {
        AssetBundleWriter w;
        for (auto& [name, bytes] : assets) w.Add(name, bytes);
        return AssetBundle::LoadFromMemory(w.ToBytes(), "test");
    }

    TempDir dir;
    test::LogRecorder logged;
};

TEST_F(LuaLoaderTest, ScriptPathsMapToBundleAndAsset) {
    struct Case {
        std::string file, bundle, asset;
    };
    const Case cases[] = {
        {"A/B/Cat", "lua_a_b", "Cat.lua"},  // directory lower-cased, asset case kept
        {"ui/Main/Panel.lua", "lua_ui_main", "Panel.lua"},
        {"Cat", "lua", "Cat.lua"},
        {"Main.lua", "lua", "Main.lua"},
        {"/Cat", "lua", "/Cat.lua"},  // a leading "/" only: the whole path in "lua"
    };
    for (const Case& c : cases) {
        // The last "/" splits the name. For "ui/Main/Panel.lua" the directory "ui/Main" becomes
        // "lua_ui_main" and the asset is "Panel.lua"; a name without a directory goes to plain
        // "lua", and ".lua" is added only when it is absent.
        auto [bundle, asset] = LuaLoader::ZipLocation(c.file);
        EXPECT_EQ(bundle, c.bundle) << c.file;
        EXPECT_EQ(asset, c.asset) << c.file;
    }
}

TEST_F(LuaLoaderTest, ReadZipFileReadsFromTheOpenBundleOnly) {
    AppConst::LuaBundleMode = true;
    LuaLoader loader;
    ASSERT_TRUE(loader.beZip);
    // Both bundles hold a Cat.lua with different text, so the result shows which bundle was read.
    loader.AddSearchBundle("lua_a_b", Bundle({{"Cat.lua", "return 'cat'"}}));
    loader.AddSearchBundle("lua", Bundle({{"Cat.lua", "return 'root cat'"}}));

    EXPECT_EQ(loader.ReadFile("A/B/Cat"), "return 'cat'");
    EXPECT_EQ(loader.ReadFile("Cat"), "return 'root cat'");
    // The directory is lower-cased on the way to the bundle name, so "a/b" and "A/B" both reach
    // lua_a_b.
    EXPECT_EQ(loader.ReadFile("a/b/Cat.lua"), "return 'cat'");
    // The asset name keeps its case.
    EXPECT_EQ(loader.ReadFile("A/B/cat"), std::nullopt);
    // Exactly one error: the three successful reads log nothing, while an asset missing from an
    // open bundle does.
    EXPECT_THAT(logged.Of(LogType::Error), ElementsAre(HasSubstr("cat.lua")));

    // A bundle that is not open reads as not found, without a log line.
    logged.Clear();
    EXPECT_EQ(loader.ReadFile("X/Dog"), std::nullopt);
    EXPECT_THAT(logged.entries(), IsEmpty());
    // The silent miss can still be explained: X/Dog maps to lua_x, and the description names that
    // bundle.
    EXPECT_THAT(loader.DescribeSearch("X/Dog"), HasSubstr("lua_x"));
}

TEST_F(LuaLoaderTest, SearchPathsRefuseDuplicatesAndKeepOrder) {
    LuaLoader loader;
    EXPECT_TRUE(loader.AddSearchPath("/a/?.lua"));
    EXPECT_TRUE(loader.AddSearchPath("/b/?.lua"));
    EXPECT_FALSE(loader.AddSearchPath("/a/?.lua"));
    // Asking for the front does not move a pattern that is already listed; the call is refused and
    // "/b" stays second.
    EXPECT_FALSE(loader.AddSearchPath("/b/?.lua", true));
    EXPECT_THAT(loader.searchPaths, ElementsAre("/a/?.lua", "/b/?.lua"));
    EXPECT_TRUE(loader.AddSearchPath("/c/?.lua", true));
    EXPECT_THAT(loader.searchPaths, ElementsAre("/c/?.lua", "/a/?.lua", "/b/?.lua"));
    EXPECT_TRUE(loader.RemoveSearchPath("/a/?.lua"));
    EXPECT_FALSE(loader.RemoveSearchPath("/a/?.lua"));
    EXPECT_THAT(loader.searchPaths, ElementsAre("/c/?.lua", "/b/?.lua"));
}

TEST_F(LuaLoaderTest, LooseFilesAlongTheSearchList) {
    AppConst::UpdateMode = true;
    // Main.lua is in both folders and net/Proto.lua only in the second, so the reads cover both
    // precedence and falling through to a later pattern.
    dir.Write("persistent/StreamingAssets/Main.lua", "-- data");
    dir.Write("other/Main.lua", "-- other");
    dir.Write("other/net/Proto.lua", "-- proto");
    LuaLoader loader;
    ASSERT_FALSE(loader.beZip);
    loader.AddSearchPath(DataFolders::DataPath() + "/?.lua");
    loader.AddSearchPath(dir.str() + "/other/?.lua");

    // "Main.lua": the extension is dropped and put back by the pattern; first match wins.
    EXPECT_EQ(loader.FindFile("Main.lua"), DataFolders::DataPath() + "/Main.lua");
    EXPECT_EQ(loader.ReadFile("Main.lua"), "-- data");
    EXPECT_EQ(loader.ReadFile("net/Proto"), "-- proto");
    EXPECT_EQ(loader.FindFile("Missing"), std::nullopt);
    EXPECT_EQ(loader.ReadFile("Missing"), std::nullopt);
    // An empty name gives an empty string, not nullopt, so a returned value alone does not prove
    // that a file was found.
    EXPECT_EQ(loader.FindFile(""), "");
    // A rooted name is not looked up.
    EXPECT_EQ(loader.FindFile("/no/such/file"), "/no/such/file.lua");
    EXPECT_EQ(loader.FindFile("/no/such/file.lua"), "/no/such/file.lua");
    // FindFile hands a rooted name back without checking that the file exists; the absence shows
    // only when ReadFile tries to read it.
    EXPECT_EQ(loader.ReadFile("/no/such/file"), std::nullopt);

    // The places searched, in order.
    EXPECT_EQ(loader.DescribeSearch("Missing"), "no file '" + DataFolders::DataPath() +
                                                    "/Missing.lua'\n\tno file '" + dir.str() +
                                                    "/other/Missing.lua'");
}

TEST_F(LuaLoaderTest, BundlesOpenFromTheDataFolderThenThePackagedFolder) {
    AppConst::UpdateMode = true;
    // "lua" exists in both folders with different text and "lua_ui" only in the packaged one, so
    // one load tests precedence and the other the fallback.
    WriteBundle(dir / "persistent/StreamingAssets/lua", {{"Main.lua", "-- data"}});
    WriteBundle(dir / "game/StreamingAssets/lua", {{"Main.lua", "-- packaged"}});
    WriteBundle(dir / "game/StreamingAssets/lua_ui", {{"Panel.lua", "-- panel"}});
    AppConst::LuaBundleMode = true;
    LuaLoader loader;

    ASSERT_TRUE(loader.LoadLuaBundle("lua"));
    ASSERT_TRUE(loader.LoadLuaBundle("lua_ui"));
    EXPECT_EQ(loader.ReadFile("Main.lua"), "-- data");
    EXPECT_EQ(loader.ReadFile("UI/Panel"), "-- panel");

    EXPECT_EQ(loader.LoadLuaBundle("lua_gone"), nullptr);
    EXPECT_THAT(logged.Of(LogType::Error), ElementsAre("load fail lua_gone"));

    // Exact names only; AddBundle stores the lower-cased name.
    EXPECT_TRUE(loader.ContainsBundle("lua_ui"));
    EXPECT_FALSE(loader.ContainsBundle("LUA_UI"));
    EXPECT_FALSE(loader.ContainsBundle("lua_gone"));
    loader.AddBundle("Lua_Extra", Bundle({{"X.lua", ""}}));
    loader.AddBundle("", Bundle({{"X.lua", ""}}));
    loader.AddBundle("lua_none", nullptr);
    EXPECT_TRUE(loader.ContainsBundle("lua_extra"));
    EXPECT_FALSE(loader.ContainsBundle("Lua_Extra"));
    EXPECT_FALSE(loader.ContainsBundle("lua_none"));
    // The three are lua, lua_ui and lua_extra. The failed load, the empty name and the null bundle
    // left no entry.
    EXPECT_EQ(loader.zipMap.size(), 3u);
}

TEST_F(LuaLoaderTest, UnloadKeepsEntriesAndDisposeForgetsEverything) {
    LuaLoader older;
    LuaLoader loader;  // the newest loader takes the slot
    EXPECT_EQ(LuaLoader::Instance(), &loader);
    // An older loader's Dispose leaves the slot to the newer one.
    older.Dispose();
    EXPECT_EQ(LuaLoader::Instance(), &loader);

    auto root = Bundle({{"Main.lua", ""}});
    auto ui = Bundle({{"Panel.lua", ""}});
    // Loaded before the unload so that the test can see it die with its bundle.
    auto asset = root->LoadAsset<TextAsset>("Main.lua");
    loader.AddSearchBundle("lua", root);
    loader.AddSearchBundle("lua_ui", ui);
    loader.AddSearchPath("/a/?.lua");

    // Unloading closes the bundles but keeps their names in the map, so ContainsBundle still
    // answers true for a closed bundle.
    loader.UnLoadBundle();
    EXPECT_THAT(logged.Of(LogType::Log), ElementsAre("unload lua", "unload lua_ui"));
    EXPECT_FALSE(root->isOpen());
    EXPECT_FALSE(asset->alive());  // closed together with what was loaded from it
    EXPECT_TRUE(loader.ContainsBundle("lua"));

    auto other = Bundle({{"Main.lua", ""}});
    // Adding under a kept name replaces the closed bundle; Dispose closing the new one proves that
    // the map held it.
    loader.AddSearchBundle("lua", other);
    loader.Dispose();
    EXPECT_FALSE(other->isOpen());
    EXPECT_THAT(loader.zipMap, IsEmpty());
    EXPECT_THAT(loader.searchPaths, IsEmpty());
    // The slot becomes empty when its holder is disposed; it does not go back to the older loader.
    EXPECT_EQ(LuaLoader::Instance(), nullptr);
}

}  // namespace
}  // namespace reef
