#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "binding/lua_engine.h"
#include "binding/state.h"
#include "engine/base/error.h"
#include "engine/bundle/asset_bundle_writer.h"
#include "engine/core/game_object.h"
#include "paths/lua_paths.h"
#include "paths/path_mgr.h"
#include "resources/resource_manager.h"
#include "startup/app_facade.h"
#include "startup/manager_name.h"
#include "tests/paths/paths_fixture.h"
#include "tests/startup/startup_fixture.h"

namespace reef::test {
namespace {

// InitData reads "paths.bytes" of bundle "arts/pathbin" through the registered ResourceManager.
class PathInitDataTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        AppFacade::ResetForTests();
        PathMgr::ResetForTests();
        AppConst::UpdateMode = true;
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        GameObject::Create("GameManager");
        rm = AppFacade::Instance().AddManager<ResourceManager>(ManagerName::Resource);
        ASSERT_NE(rm, nullptr);
    }
    void TearDown() override {
        StartupTest::TearDown();
        AppFacade::ResetForTests();
        PathMgr::ResetForTests();
    }
    // The path bundle (and the manifest) in the packaged data folder.
    void Ship(const std::string& pathFile) {
        const auto folder = std::filesystem::path(Application::streamingAssetsPath());
        std::filesystem::create_directories(folder);
        AssetBundleWriter bundle;
        bundle.Add("paths.bytes", pathFile);
        bundle.WriteFile(folder / "arts_pathbin", "Tormiksx");
        AssetBundleWriter manifest;
        manifest.Add("AssetBundleManifest", AssetType::Manifest,
                     nlohmann::json{{"arts_pathbin", nlohmann::json::array()}}.dump());
        manifest.WriteFile(folder / "StreamingAssets", "Tormiksx");
        // Comes last, so that startup finds the manifest and the bundle already on disk.
        rm->InitStartUp();
    }

    ResourceManager* rm = nullptr;
};

TEST_F(PathInitDataTest, AnEmptyFileInitialisesAnEmptyRegistry) {
    Ship(Bytes().Header(0).str());  // exactly 8 bytes
    PathMgr::Instance().InitData();
    EXPECT_TRUE(PathMgr::Instance().IsInit());
    EXPECT_TRUE(PathMgr::Instance().m_pathDataDic.empty());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PathInitDataTest, ScriptsReadIsInitAsABoolean) {
    Ship(Bytes().Header(0).str());
    lua::State state;
    state.Start();
    lua::BindEngine(state.L());
    BindPaths(state.L());
    const char* read = "if PathMgr.Instance.IsInit then return 'yes' end return 'no'";
    EXPECT_EQ(state.Eval<std::string>(read), "no");
    state.DoString("PathMgr.Instance:InitData()");
    EXPECT_EQ(state.Eval<std::string>(read), "yes");
}

TEST_F(PathInitDataTest, AMissingFileIsLoggedAndLeavesTheRegistryUninitialised) {
    // Started without Ship, so no path bundle was written for this test.
    rm->InitStartUp();
    PathMgr::Instance().InitData();
    EXPECT_FALSE(PathMgr::Instance().IsInit());
    bool found = false;
    // The whole message must match, trailing space included, but other errors may stand beside it.
    for (auto& e : Errors())
        found |= e == "Error！读取路径文件失败，不存在路径文件 arts/pathbin/paths ";
    EXPECT_TRUE(found);
}

TEST_F(PathInitDataTest, TruncatedDataRaisesKeepsEarlierRecordsAndStaysUninitialised) {
    Bytes b;
    // Record 11 is complete. Record 12 announces three waypoints, which take 36 bytes, and the
    // data stops after 4 of them.
    b.Header(2).Record(11, 2, {{0, 0, 0}, {5, 0, 0}}).I32(12).F32(1).I32(3).F32(0);
    Ship(b.str());
    EXPECT_THROW(PathMgr::Instance().InitData(), Error);
    EXPECT_FALSE(PathMgr::Instance().IsInit());
    EXPECT_NE(PathMgr::Instance().GetPathData(11), nullptr);
    EXPECT_EQ(PathMgr::Instance().GetPathData(12), nullptr);
}

}  // namespace
}  // namespace reef::test
