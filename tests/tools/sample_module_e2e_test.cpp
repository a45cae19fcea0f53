// The sample game's optional module end to end: `reef run --platform android` on a copy of the
// sample updates from its development tree (`reef serve-update` answering, nginx serving the
// files), leaves the module's package on the server, and fetches and installs it only when the
// hall's bonus button opens the loading scene, which then loads the module's scene.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/app_const.h"
#include "engine/assets/templates.h"
#include "startup/panel_template.h"
#include "tests/support/child_process.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

#include <nlohmann/json.hpp>
#include "update/version_list.h"

namespace reef::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path kBuild = REEF_BUILD_DIR;

// Where `text` first appears in `out`, failing the test when it does not.
std::size_t At(const std::string& out, const std::string& text) {
    const std::size_t at = out.find(text);
    EXPECT_NE(at, std::string::npos) << "no \"" << text << "\" in the output";
    return at;
}

// The scene list's first scene is the start scene the host builds without one.
TEST(SampleScenes, SceneZeroIsTheBuiltInStartScene) {
    const auto scenes = nlohmann::json::parse(ReadFile(kBuild / "game/scenes.json"));
    ASSERT_TRUE(scenes.is_array());
    ASSERT_EQ(scenes.at(0), "Scenes/main");  // the scene name "main" as without a list
    const auto start = nlohmann::json::parse(ReadFile(kBuild / "game/Resources/Scenes/main.json"));
    EXPECT_EQ(start.at("name"), "AppMain");
    EXPECT_EQ(start.at("components"),
              nlohmann::json::parse(R"([{"type": "AppMain"}, {"type": "Main"}])"));
    RegisterStartupCanvas();
    const auto canvas = Resources::Load("Prefabs/UIRoot");
    ASSERT_TRUE(canvas.has_value());
    ASSERT_EQ(start.at("children").size(), 1u);
    EXPECT_EQ(start.at("children").at(0), *canvas);
    Resources::Clear();
    for (const auto& s : scenes)
        EXPECT_TRUE(fs::exists(kBuild / "game/Resources" / (s.get<std::string>() + ".json"))) << s;
}

class SampleModuleE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NginxServer::Available()) GTEST_SKIP() << NginxServer::MissingReason();
        fs::create_directories(tmp / "www");
        fs::copy(kBuild / "game-update", tmp / "www/tree",
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        NginxOptions slow;
        slow.limitRate = "64k";  // the module's package takes about a second and a half
        nginx.emplace(tmp / "www", slow);
        fs::copy(kBuild / "game-android", tmp / "game",
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        SetConfigValue(tmp / "game/StreamingAssets/config.txt", "UpdateCheck", "true");
        // The hall's bonus button (bottom left), the loading scene's retry button and the bonus
        // scene's back button, each pressed every half second once the hall may be up; the
        // other scenes have nothing at these places.
        std::string input = "[";
        for (int frame = 30; frame < 1800; frame += 15)
            for (auto [x, y, at] : {std::tuple{100, 60, frame}, std::tuple{510, 220, frame + 5},
                                    std::tuple{640, 190, frame + 10}})
                input += std::string(input.size() > 1 ? ",\n" : "") +
                         "{\"frame\": " + std::to_string(at) +
                         ", \"type\": \"pointerDown\", \"x\": " + std::to_string(x) +
                         ", \"y\": " + std::to_string(y) +
                         "}, {\"frame\": " + std::to_string(at + 1) +
                         ", \"type\": \"pointerUp\", \"x\": " + std::to_string(x) +
                         ", \"y\": " + std::to_string(y) + "}";
        tmp.Write("press.json", input + "]");
    }
    void TearDown() override {
        if (server) server->Stop();
    }

    // `reef serve-update` answering for the tree that nginx serves, announcing `downloadType`
    // (0: none), and the game copy pointing at it.
    void StartServer(int downloadType = 0) {
        if (server) server->Stop();
        std::vector<std::string> argv{
            REEF_BINARY, "serve-update", "--root",           (tmp / "www/tree").string(),
            "--quiet",   "--hot-url",    nginx->url("/tree")};
        if (downloadType)
            argv.insert(argv.end(), {"--download-type", std::to_string(downloadType)});
        server.emplace(argv, std::vector<std::string>{}, tmp / "serve.out");
        const int port = server->ListeningPort();
        ASSERT_NE(port, 0) << server->Output();
        SetConfigValue(tmp / "game/StreamingAssets/config.txt", "WebPort", std::to_string(port));
    }

    // One start pressing the buttons until the bonus scene has shown and its back button has
    // led to the hall again; the output. `watch` sees the output so far while the run goes on.
    std::string RunToBonusSceneAndBack(const fs::path& persistent,
                                       const std::function<void(const std::string&)>& watch = {}) {
        Child run({REEF_BINARY, "run", "--data", (tmp / "game").string(), "--platform", "android",
                   "--persistent", persistent.string(), "--input", (tmp / "press.json").string(),
                   "--seconds", "60", "--log-level", "debug"},
                  {}, tmp / ("run-" + std::to_string(++runs) + ".out"));
        for (int i = 0; i < 6000; ++i) {
            const std::string out = run.Output();
            if (out.find("HallScene: back in the hall") != std::string::npos) break;
            if (watch) watch(out);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        run.Stop();
        return run.Output();
    }
    // The requests nginx answered for `file` of the tree's version 2.
    std::size_t Requests(const std::string& file) const {
        const std::string log = nginx->accessLog(), path = "/tree/2/" + file;
        std::size_t n = 0;
        for (auto at = log.find(path); at != std::string::npos; at = log.find(path, at + 1)) ++n;
        return n;
    }

    TempDir tmp;
    std::optional<NginxServer> nginx;
    std::optional<Child> server;
    int runs = 0;
};

// With each downloader the version answer can name: the segmented one over the merged file
// (the default), one request per package, and each package in ranges.
TEST_F(SampleModuleE2eTest, TheBonusButtonInstallsTheModuleAndOpensItsScene) {
    struct Case {
        int downloadType;
        const char* file;      // what the module is fetched from
        std::size_t requests;  // for it
        bool partway;          // progress shows within a package (not per package only)
    };
    for (auto c : {Case{0, "res_bundle_data.dat", 1, true}, Case{2, "bonus_reef.zip", 1, false},
                   Case{3, "bonus_reef.zip", 2, true}}) {  // the length probe and one part
        SCOPED_TRACE(c.downloadType);
        StartServer(c.downloadType);
        const fs::path persistent = tmp / ("persistent-" + std::to_string(c.downloadType));
        const std::size_t before = Requests(c.file);
        std::string out = RunToBonusSceneAndBack(persistent);
        ASSERT_THAT(out, HasSubstr("BonusReef: open")) << out;
        // The start-up update took version 2's list and left the module on the server.
        const std::size_t pressed = At(out, "HallPanel: BonusButton pressed");
        EXPECT_LT(At(out, "need update => bonus_reef.zip"), pressed);
        const std::size_t need = At(out, "asyn.need update True");
        EXPECT_LT(pressed, need);
        // The slider went from 0 (through a part) to the whole while the package downloaded.
        const std::size_t empty = At(out, "LoadingView: 0%"),
                          download = At(out, "LoadingView: downloading"),
                          full = At(out, "LoadingView: 100%"),
                          installed = At(out, "LoadingView: installed");
        EXPECT_LT(pressed, empty);
        EXPECT_LT(need, download);
        EXPECT_LT(empty, download);
        EXPECT_LT(download, full);
        static const std::regex part("LoadingView: [1-9]0%");
        std::smatch between;
        const std::string during = out.substr(download, full - download);
        EXPECT_TRUE(!c.partway || std::regex_search(during, between, part)) << during;
        EXPECT_LT(At(out, "LoadingView: unpacking"), installed);
        const std::size_t open =
            At(out, "BonusReef: open with its picture; Welcome to the bonus reef!");
        EXPECT_LT(installed, open);
        EXPECT_LT(open, At(out, "HallScene: back in the hall"));
        EXPECT_LT(open, out.rfind("HallPanel: open"));
        EXPECT_THAT(out, Not(HasSubstr("UpdateFailure")));
        EXPECT_EQ(Requests(c.file) - before, c.requests);

        // Installed and committed: the bundle is in the data folder and in its version list.
        const fs::path data = persistent / "StreamingAssets";
        EXPECT_TRUE(fs::is_regular_file(data / "bonus_reef"));
        EXPECT_FALSE(fs::exists(data / ".reef-update"));
        bool listed = false;
        for (const auto& e : ReadVersionList(ReadFile(data / AppConst::HotresVersion)))
            listed = listed || (e.fileName == "bonus_reef.zip" && e.module == 1);
        EXPECT_TRUE(listed);
    }

    // The next start finds the module installed and opens its scene without a download.
    const std::size_t before = Requests("bonus_reef.zip") + Requests("res_bundle_data.dat");
    const std::string out = RunToBonusSceneAndBack(tmp / "persistent-0");
    ASSERT_THAT(out, HasSubstr("BonusReef: open")) << out;
    EXPECT_THAT(out, HasSubstr("asyn.need update False"));
    EXPECT_THAT(out, HasSubstr("BonusReef: open with its picture; Welcome to the bonus reef!"));
    EXPECT_THAT(out, Not(HasSubstr("LoadingView: downloading")));
    EXPECT_EQ(Requests("bonus_reef.zip") + Requests("res_bundle_data.dat"), before);
}

// A module the server cannot deliver leaves the loading scene offering a retry, which installs
// the module once the server has it again.
TEST_F(SampleModuleE2eTest, AFailedFetchOffersARetryThatInstallsTheModuleOnceItIsThere) {
    const fs::path merged = tmp / "www/tree/2/res_bundle_data.dat";
    fs::rename(merged, tmp / "merged");
    StartServer();
    bool restored = false;
    const std::string out = RunToBonusSceneAndBack(tmp / "persistent", [&](const std::string& now) {
        if (restored ||
            now.find("LoadingCtrl: the module could not be installed") == std::string::npos)
            return;
        EXPECT_FALSE(fs::exists(tmp / "persistent/StreamingAssets/bonus_reef"));
        fs::rename(tmp / "merged", merged);
        restored = true;
    });
    ASSERT_TRUE(restored) << out;
    ASSERT_THAT(out, HasSubstr("BonusReef: open")) << out;
    const std::size_t failed = At(out, "Download failedlist > 0.");
    EXPECT_LT(failed, At(out, "LoadingView: installed"));
    EXPECT_LT(failed, At(out, "BonusReef: open with its picture; Welcome to the bonus reef!"));
}

}  // namespace
}  // namespace reef::test
