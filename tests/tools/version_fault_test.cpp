// The version check against faulty answers and trees: each fault ends in a dialog and commits
// nothing, and the next attempt (a retry or a new start) installs the published tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_const.h"
#include "core/data_folders.h"
#include "crypto/des_encrypt.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/thread_pool.h"
#include "engine/io/web_request.h"
#include "startup/main_thread_dispatcher.h"
#include "tests/install/unpack_fixture.h"
#include "tests/support/engine_test.h"
#include "tests/support/http_server.h"
#include "tests/support/log_recorder.h"
#include "tests/support/nginx_server.h"
#include "tests/support/run_frames.h"
#include "tests/support/temp_dir.h"
#include "tools/publish.h"
#include "update/check_game_version.h"
#include "update/register_update.h"
#include "update/version_list.h"
#include "update/version_ui.h"

namespace reef::test {
namespace {

namespace fs = std::filesystem;
using Version::CheckGameVersion;
using Version::VersionUi;

// DES works with an eight-byte key. The address in the answer is encrypted with it, so SetUp
// installs it before any answer is built.
constexpr const char* kKey = "k3yTest8";
const char* const kCheckFailed = "Check for update failed, please try again";
const char* const kDownloadFailed =
    "The network is unstable and the download of the data package failed. Please try again?";
const char* const kVerifyFailed = "Failed to verify data, please download again";

struct Dialog {
    std::string text;
    VersionUi::Action confirm, cancel;
};

// Two servers stand behind the checker: nginx hands out the published tree from tmp/www, and
// version answers /update with the body last given to Answer(), whose address leads to the first.
// Dialogs and quits are only recorded, so a test presses the buttons itself.
class VersionFaultTest : public test::EngineTest {
protected:
    void SetUp() override {
        // The skip leaves SetUp at once and the test body does not run, but googletest still calls
        // TearDown, which therefore runs with nothing set up.
        if (!NginxServer::Available()) GTEST_SKIP() << NginxServer::MissingReason();
        EngineTest::SetUp();
        AppConst::ResetToDefaults();
        AppConst::UpdateMode = true;
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        DESEncrypt::KEY = kKey;
        RegisterUpdate();
        VersionUi::Reset();
        // Settle() watches the length of dialogs, so each call has to append an entry. The last
        // parameter is ignored.
        VersionUi::show = [this](const std::string& text, VersionUi::Action confirm,
                                 VersionUi::Action cancel, bool) {
            dialogs.push_back({text, std::move(confirm), std::move(cancel)});
        };
        VersionUi::quit = [this] { ++quits; };
        GameObject::Create("Dispatcher")->AddComponent<MainThreadDispatcher>();

        // Three small packages, published and served.
        const fs::path packages = tmp / "packages";
        fs::create_directories(packages);
        for (int i = 0; i < 3; ++i) {
            const std::string name = "p" + std::to_string(i);
            // Sizes are 3000, 3500 and 4000 bytes, and the step 7 + i gives each package its own
            // pattern: byte 2 is 14 in p0, 17 in p1 and 20 in p2. A file unpacked from the wrong
            // package would not match.
            std::string bytes(3000 + 500 * i, '\0');
            for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = char(k * (7 + i) + i);
            files[name + "/data.bin"] = bytes;
            files[name + "/note.txt"] = "note " + name;
            WriteZip(packages / (name + ".zip"), {Folder(name + "/"),
                                                  {name + "/data.bin", bytes},
                                                  {name + "/note.txt", files[name + "/note.txt"]}});
        }
        PublishOptions o;
        o.packagesDir = packages;
        o.outDir = tmp / "www/hot";
        Publish(o);
        // Read back once Publish has written the tree: published is the reference for Committed(),
        // and merged is the intact copy from which a test makes its damaged one and later restores
        // the served file.
        published = ReadFile(tmp / "www/hot" / kPublishVersionList);
        merged = ReadFile(tmp / "www/hot/res_bundle_data.dat");
        nginx.emplace(tmp / "www");
        version.Route("/update", [this](const HttpRequest&) {
            // Answer() takes the same mutex, so a test can swap the body while the server is
            // running.
            std::lock_guard lock(answerMu);
            return HttpResponse::Text(answer);
        });
        AppConst::UpdateUrl = version.url("/update");
    }
    void TearDown() override {
        EngineTest::TearDown();
        WebRequest::ShutdownIoThread();
        WebRequest::PumpMainThread();
        ThreadPool::Shutdown();
        // These settings are static and outlive the fixture, so they are put back before another
        // test runs in this process.
        AppConst::ResetToDefaults();
        DESEncrypt::KEY.clear();
    }

    void Answer(std::string body) {
        std::lock_guard lock(answerMu);
        answer = std::move(body);
    }
    std::string GoodAnswer() const {
        return R"({"error_code":0,"version":[{"version":")" + AppConst::AppVersion() +
               R"(","url":")" + DESEncrypt::encrypt(nginx->url("/hot")) + R"("}]})";
    }

    // Starts a checker (a new start of the game) and steps frames until it completes or opens a
    // dialog.
    void Start() {
        // A result left from an earlier start would make Settle() return before this checker had
        // done anything.
        outcome.reset();
        auto checker = CheckGameVersion::Create();
        checker->OnComplete = [this](bool h, bool s) { outcome = std::make_pair(h, s); };
        checker->Start();
        Settle();
    }
    // Waits for a result or for one dialog more than there were on entry, so dialogs already
    // answered do not count. Running out of frames is not reported here; the caller's own checks
    // then fail.
    void Settle() {
        const std::size_t before = dialogs.size();
        test::RunFramesUntil([&] { return outcome || dialogs.size() != before; }, 60, 1.0 / 30,
                             0.002);
    }

    bool Committed() const {
        const fs::path list = fs::path(DataFolders::DataPath()) / AppConst::HotresVersion;
        return fs::exists(list) && ReadFile(list) == published;
    }
    void ExpectInstalled() const {
        EXPECT_EQ(outcome, std::make_pair(true, true));
        EXPECT_TRUE(Committed());
        // Comparing inside EXPECT_TRUE makes a mismatch print the file's name instead of thousands
        // of bytes.
        for (const auto& [name, bytes] : files)
            EXPECT_TRUE(ReadFile(fs::path(DataFolders::DataPath()) / name) == bytes) << name;
    }
    void WriteMerged(const std::string& bytes) const {
        // The temporary stream closes at the end of this statement, so the new bytes are in the
        // file before the test goes on. The published list stays as it was and no longer matches a
        // damaged file.
        std::ofstream(tmp / "www/hot/res_bundle_data.dat", std::ios::binary | std::ios::trunc)
            << bytes;
    }

    TempDir tmp;
    std::map<std::string, std::string> files;
    std::string published, merged;
    std::optional<NginxServer> nginx;
    HttpServer version;
    std::mutex answerMu;
    std::string answer;
    std::vector<Dialog> dialogs;
    int quits = 0;
    std::optional<std::pair<bool, bool>> outcome;
    LogRecorder log;
};

TEST_F(VersionFaultTest, BadAnswersAskToRetryAndTheNextStartInstalls) {
    const std::string app = AppConst::AppVersion();
    // Each body has one fault. The second, for instance, is a good answer except that error_code
    // is the string "0" instead of a number, and the last has a character outside the Base64
    // alphabet in its address.
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"garbage JSON", "{\"error_code\":0,\"version\":[{"},
        {"error_code as a string", R"({"error_code":"0","version":[{"version":")" + app +
                                       R"(","url":")" + DESEncrypt::encrypt(nginx->url("/hot")) +
                                       R"("}]})"},
        {"empty version array", R"({"error_code":0,"version":[]})"},
        {"bad Base64",
         R"({"error_code":0,"version":[{"version":")" + app + R"(","url":"not*base64"}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended with an installed tree, which would make Committed() true before
        // this one has started.
        fs::remove_all(tmp / "persistent");
        Application::SetPersistentDataPath((tmp / "persistent").string());
        dialogs.clear();
        quits = 0;
        Answer(c.body);
        Start();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].text, kCheckFailed);
        // Cancelling reaches VersionUi::quit, which only counts here, so the test can go on to a
        // second start.
        dialogs[0].cancel();
        EXPECT_EQ(quits, 1);
        EXPECT_FALSE(outcome);
        EXPECT_FALSE(Committed());

        Answer(GoodAnswer());
        Start();
        ExpectInstalled();
    }
}

TEST_F(VersionFaultTest, ADamagedTreeFailsTheDownloadAndTheRetryInstallsTheRepairedOne) {
    std::string damaged = merged;
    // XOR with a nonzero value is sure to change the byte, and the file keeps its length, so only
    // its content can give the damage away.
    damaged[damaged.size() / 2] ^= 0x5A;  // a package whose bytes differ from its MD5
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a package missing", merged.substr(0, merged.size() - 1200)},
        {"a package with other bytes", damaged},
    };
    Answer(GoodAnswer());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tmp / "persistent");
        Application::SetPersistentDataPath((tmp / "persistent").string());
        dialogs.clear();
        WriteMerged(c.bytes);
        Start();
        ASSERT_EQ(dialogs.size(), 1u);
        // Either message will do: the test does not fix whether the fault is noticed while
        // downloading or while verifying.
        EXPECT_THAT(dialogs[0].text, ::testing::AnyOf(kDownloadFailed, kVerifyFailed));
        EXPECT_FALSE(outcome);
        EXPECT_FALSE(Committed());

        // The intact file has to be back before confirm() starts the retry, or the retry would
        // meet the same damage.
        WriteMerged(merged);
        dialogs[0].confirm();  // the resource check again
        Settle();
        ExpectInstalled();
    }
}

}  // namespace
}  // namespace reef::test
