/*
 * Checks where the loading panel comes from once the panel template loader is installed. The same
 * layout exists twice under different names, in a bundle and in the built-in template set, so the
 * name of the shown panel tells which source was used. The bundle needs both update mode and a
 * registered ResourceManager; otherwise the set serves.
 */
#include "resources/panel_template_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/app_const.h"
#include "engine/bundle/asset_bundle_writer.h"
#include "engine/core/game_object.h"
#include "resources/resource_manager.h"
#include "startup/app_facade.h"
#include "startup/loading_stage.h"
#include "tests/startup/panel_fixture.h"

namespace reef::test {
namespace {

// The loading panel in the packaged bundle "prefabs_loading", a differently named one in the
// template set, and the resource manager registered.
class PanelTemplateLoaderTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Managers registered by an earlier test would otherwise decide which source is used.
        AppFacade::ResetForTests();
        InstallPanelTemplateLoader();
        auto bundled = nlohmann::json::parse(kLoadingPanel);
        bundled["name"] = "BundledPanel";
        AssetBundleWriter w;
        w.Add("LoadingPanel.prefab", bundled.dump());
        const std::filesystem::path packaged = Application::streamingAssetsPath();
        std::filesystem::create_directories(packaged);
        w.WriteFile(packaged / "prefabs_loading", "Tormiksx");
        AssetBundleWriter manifest;
        manifest.Add("AssetBundleManifest", AssetType::Manifest, R"({"prefabs_loading": []})");
        manifest.WriteFile(packaged / "StreamingAssets", "Tormiksx");
        AppConst::UpdateMode = true;
        auto* rm = GameObject::Create("GameManager")->AddComponent<ResourceManager>();
        // Must follow the writing of the files and the switching on of UpdateMode, as the call
        // does nothing while that is off.
        rm->UpdateMainifest();
        AppFacade::Instance().AddManager("ResourceManager", rm);
    }
    void TearDown() override {
        AppFacade::ResetForTests();
        PanelTest::TearDown();
    }
};

TEST_F(PanelTemplateLoaderTest, UpdateModeLoadsFromTheBundleAndTheDevelopmentLayoutFromTheSet) {
    struct Case {
        bool updateMode;
        const char* panel;
    };
    for (const Case c : {Case{true, "BundledPanel"}, Case{false, "LoadingPanel"}}) {
        SCOPED_TRACE(c.updateMode);
        AppConst::UpdateMode = c.updateMode;
        LoadingStage::DisplayLoading();
        ASSERT_TRUE(LoadingStage::panel);
        EXPECT_EQ(LoadingStage::panel->name, c.panel);
        EXPECT_EQ(LoadingStage::panel->parent(), notice);
        ASSERT_TRUE(LoadingStage::progress);
        // Ends this round's panel, so that the next DisplayLoading has to load one from the other
        // source.
        LoadingStage::CloseProgress();
    }
    // Neither source may log an error, so using the set is a normal path and not a reported
    // failure.
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(PanelTemplateLoaderTest, WithoutTheManagerTheSetServes) {
    // Drops the manager that SetUp registered. Update mode alone must not make the loader fail.
    AppFacade::ResetForTests();
    AppConst::UpdateMode = true;
    LoadingStage::DisplayLoading();
    ASSERT_TRUE(LoadingStage::panel);
    EXPECT_EQ(LoadingStage::panel->name, "LoadingPanel");
}

}  // namespace
}  // namespace reef::test
