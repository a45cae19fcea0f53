/*
 * Runs the loading scene's component frame by frame with a Lua host and checks which script
 * functions it calls, in what order, and when the next scene appears. A stub script appends the
 * name of each called function to a table, which the tests read back as one string. The fixture
 * registers the bindings, adds two built-in scenes and starts the script manager. A test then
 * fills the static update state, calls Loading and runs frames until the outcome shows, so that
 * state has to be ready before Loading.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/scene_manager.h"
#include "engine/assets/templates.h"
#include "engine/controls/register_controls.h"
#include "engine/controls/ui_slider.h"
#include "engine/ui/register_ui.h"
#include "modules/lua_modules.h"
#include "modules/res_download_comp.h"
#include "tests/download/download_tree.h"
#include "tests/script/script_host_fixture.h"
#include "tests/support/http_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/stored_zip.h"
#include "update/register_update.h"
#include "update/update_manager.h"
#include "update/version_list.h"
#include "util/util.h"

namespace reef::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// The loading scene's component with the scripts' loading functions recorded in order.
class AsynLoadSceneTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        RegisterEngineUi();
        RegisterEngineControls();
        RegisterUpdate();  // the downloaders' progress reaches UpdateManager
        RegisterModulesBindings();
        // The host has to outlive both scene changes, the one in Loading and the one made by the
        // component.
        GameObject::DontDestroyOnLoad(host);
        Resources::AddBuiltin("Scenes/Loading", R"({"name": "LoadingRoot"})");
        Resources::AddBuiltin("Scenes/Module", R"({"name": "ModuleRoot"})");
        // The order matters: index 0 is the loading scene that Loading opens, and index 1 is the
        // target named by nextSceneIndex.
        SceneManager::SetSceneList({"Scenes/Loading", "Scenes/Module"});
        // The table is global so that the tests can read and empty it. InitSlider also records
        // whether it was given a slider. StartLoadingRes permits the activation of the next scene,
        // without which that scene would be held back.
        Script("Main.lua", R"(
            calls = {}
            local function note(name) return function(arg) calls[#calls + 1] = name end end
            LoadingCtrl = {LoadPanel = note("LoadPanel"), UpdateFailure = note("UpdateFailure")}
            LoadingView = {InitSlider = function(s) calls[#calls + 1] = "InitSlider:" .. tostring(s ~= nil) end,
                           StartDownload = note("StartDownload"), StartDecompress = note("StartDecompress"),
                           FinishedDownload = note("FinishedDownload"),
                           StartLoadingRes = function(op)
                               calls[#calls + 1] = "StartLoadingRes"
                               op.allowSceneActivation = true
                           end}
            function Main() end
        )");
        manager = AddManager();
        ASSERT_TRUE(manager->InitStart()) << manager->startError();
        AsynLoadSceneGlobe::nextSceneIndex = 1;
    }
    void TearDown() override {
        // Handler, scene index and module number are static and would reach the next test. The
        // base class, which owns the script host, is torn down last.
        AsynLoadSceneGlobe::Reset();
        SceneManager::Reset();
        Resources::Clear();
        ScriptHostTest::TearDown();
    }
    // The loading scene: AsynLoadScene with a slider below it.
    AsynLoadScene* Loading() {
        // The root is looked up right after this call, so the scene must be in place when it
        // returns. The component is added last, when the slider it needs already exists.
        SceneManager::LoadScene(0);
        GameObject* root = GameObject::Find("LoadingRoot");
        GameObject* slider = GameObject::Create("Slider");
        slider->SetParent(root);
        this->slider = slider->AddComponent<Slider>();
        auto* comp = root->AddComponent<AsynLoadScene>();
        comp->loadingSlider = this->slider;  // before its first frame, as the scene sets it
        return comp;
    }
    std::string Calls() {
        return manager->lua->Eval<std::string>("return table.concat(calls, ' ')");
    }
    // ModuleRoot belongs to the second scene alone, so finding it means that scene has been
    // activated.
    bool Loaded() { return GameObject::Find("ModuleRoot") != nullptr; }

    LuaManager* manager = nullptr;
    // Not owned: the slider goes away with the loading scene.
    Slider* slider = nullptr;
};

TEST_F(AsynLoadSceneTest, WithNothingToUpdateTheNextSceneLoadsOnceTheScriptsAllowIt) {
    AsynLoadScene* comp = Loading();
    // No frame has run yet, so the component must make itself known as soon as it is added.
    EXPECT_EQ(AsynLoadSceneGlobe::loadhandler, comp);
    ASSERT_TRUE(RunFrames([&] { return Loaded(); }));
    EXPECT_EQ(Calls(), "LoadPanel InitSlider:true StartLoadingRes");
    EXPECT_EQ(SceneManager::activeSceneIndex(), 1);
    EXPECT_EQ(AsynLoadSceneGlobe::loadhandler, nullptr);  // gone with the loading scene
}

// A module of two packages on nginx, fetched through each downloader.
TEST_F(AsynLoadSceneTest, APendingModuleIsFetchedWithTheSliderMovingThenTheSceneLoads) {
    if (!NginxServer::Available()) GTEST_SKIP() << NginxServer::MissingReason();
    AppConst::UpdateMode = true;
    AppConst::UpdateCheck = true;
    const std::string a = StoredZip({{"a.txt", std::string(2 << 20, 'a')}}),
                      b = StoredZip({{"b.txt", "bee"}});
    dir.Write("www/a.zip", a);
    dir.Write("www/b.zip", b);
    // The packages are served singly and joined in one file. The records' positions are inclusive
    // byte ranges in the joined file: with sizes 100 and 20 they would be 0-99 and 100-119.
    dir.Write("www/res_bundle_data.dat", a + b);
    NginxOptions slow;
    // Stretches the transfer over many frames, so that the slider can be seen between its ends.
    // nginx applies the rate per connection; 2 MiB at 4 MiB per second take about half a second on
    // one.
    slow.limitRate = "4m";
    NginxServer nginx(dir / "www", slow);
    std::vector<FileEntity> records(2);
    records[0].fileName = "a.zip";
    records[0].md5 = Md5Hex(a);
    records[0].size = std::int64_t(a.size());
    records[0].endPos = std::uint32_t(a.size() - 1);
    records[1].fileName = "b.zip";
    records[1].md5 = Md5Hex(b);
    records[1].size = std::int64_t(b.size());
    records[1].startPos = std::uint32_t(a.size());
    records[1].endPos = std::uint32_t(a.size() + b.size() - 1);
    for (auto& r : records) {
        // Must equal the number given to hotres and NeedUpdate below, which select the module to
        // fetch.
        r.module = 2;
        r.check = "1";
    }
    for (auto type : {DownloadType::NewDownload, DownloadType::HttpClientDownload}) {
        SCOPED_TRACE(int(type));
        AppConst::UseDownloadType = type;
        auto& m = UpdateManager::Instance();
        m.hotresUpdateUrl = nginx.url("");
        // The records are written out as a version list and parsed back, so the entries carry
        // whatever parsing adds from the base address.
        m.remoteEntities =
            UpdateManager::ParseVersion(WriteVersionList(records), m.hotresUpdateUrl);
        // With an empty local list nothing counts as present, and both packages are then entered
        // as pending. The second round needs this again because the first one completed them.
        m.localEntities = {};
        for (const auto& [name, e] : m.remoteEntities) m.InsertUpdateBundle(name, e);
        // Packages fetched in the first round must not spare the second downloader its work.
        fs::remove_all(Util::DataZipPath());
        manager->lua->DoString("calls = {}", "=test");
        AsynLoadSceneGlobe::hotres = 2;
        Loading();
        // Keeps the highest value seen over the frames, as the slider is gone by the time the next
        // scene has loaded.
        float most = 0;
        ASSERT_TRUE(RunFrames([&] { return Loaded(); },
                              [&] {
                                  if (slider) most = std::max(most, slider->value());
                              }));
        EXPECT_EQ(Calls(),
                  "LoadPanel InitSlider:true StartDownload StartDecompress FinishedDownload "
                  "StartLoadingRes");
        EXPECT_GT(most, 0.2f);  // the slider followed the download
        EXPECT_EQ(ReadFile(fs::path(Util::DataPath()) / "b.txt"), "bee");
        EXPECT_FALSE(UpdateManager::Instance().NeedUpdate(2));
        // The finished package is entered in the local version list on disk, not just in memory.
        EXPECT_NE(ReadFile(fs::path(Util::DataPath()) / "version.txt").find("b.zip"),
                  std::string::npos);
        // The pointer refers to an object of the scene just left; Loading sets a new one in the
        // next round.
        slider = nullptr;
    }
}

TEST_F(AsynLoadSceneTest, AFailedDownloadTellsTheScriptsAndLoadsNothing) {
    AppConst::UpdateMode = true;
    AppConst::UpdateCheck = true;
    AppConst::UseDownloadType = DownloadType::HttpClientDownload;
    HttpServer server;  // knows no file
    FileEntity e;
    e.fileName = "a.zip";
    e.module = 2;
    e.size = 10;
    e.md5 = std::string(32, '0');
    e.startPos = 0;
    e.endPos = 9;
    auto& m = UpdateManager::Instance();
    m.remoteEntities = UpdateManager::ParseVersion(WriteVersionList({e}), server.url(""));
    // The entry is taken from the parsed list, so it must have survived parsing: Find's result is
    // dereferenced at once.
    m.InsertUpdateBundle("a.zip", *m.remoteEntities.Find("a.zip"));
    AsynLoadSceneGlobe::hotres = 2;
    Loading();
    // Counts the failures instead of looking for one, so that the second wait cannot be satisfied
    // by the first failure still in the table.
    auto failures = [&](int n) {
        return manager->lua->Eval<int>(
                   "local n = 0 for _, c in ipairs(calls) do if c == 'UpdateFailure' then n = n + "
                   "1 end end return n") == n;
    };
    ASSERT_TRUE(RunFrames([&] { return failures(1); }));
    EXPECT_EQ(Calls(), "LoadPanel InitSlider:true StartDownload UpdateFailure");
    // StartLoadingRes is missing from the calls above, so nothing has allowed the next scene.
    EXPECT_FALSE(Loaded());
    EXPECT_TRUE(logged.Contains("Download failedlist > 0."));
    // The scripts ask again once the server has the file: here it still has not.
    AsynLoadSceneGlobe::StartAsynLoadSceneRoutine();
    // The retry begins at InitSlider. LoadPanel is not called again, since the panel belongs to
    // the start of the component.
    ASSERT_TRUE(RunFrames([&] { return failures(2); }));
    EXPECT_EQ(Calls(),
              "LoadPanel InitSlider:true StartDownload UpdateFailure InitSlider:true "
              "StartDownload UpdateFailure");
}

}  // namespace
}  // namespace reef::test
