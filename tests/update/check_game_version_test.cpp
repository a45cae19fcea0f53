// The version check: its texts, and the flows up to the resource check and the package download,
// against a loopback server (the answer's rules and the decision: version_answer_test.cpp).
#include "update/check_game_version.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binding/lua_engine.h"
#include "binding/state.h"
#include "core/app_const.h"
#include "core/data_folders.h"
#include "core/settings.h"
#include "crypto/crypto_prefs.h"
#include "crypto/des_encrypt.h"
#include "download/url_for_log.h"
#include "engine/base/error.h"
#include "engine/core/application.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/web_request.h"
#include "platform/host_activity.h"
#include "tests/support/engine_test.h"
#include "tests/support/http_server.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/update/version_settings_test.h"
#include "update/lua_version.h"
#include "update/register_update.h"
#include "update/update_manager.h"
#include "update/version_answer.h"
#include "update/version_list.h"
#include "update/version_ui.h"

namespace reef::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Version::CheckGameVersion;
using Version::Text;
using Version::VersionUi;

// A version check's dialogs and panel, recorded; dialogs wait for the test to answer.
struct Ui {
    // One question as the player would see it, together with its callbacks. Nothing runs until a
    // test calls confirm or cancel.
    struct Dialog {
        std::string text, title, cancelName, confirmName;
        VersionUi::Action confirm, cancel;
        // True when the question stays up after confirm.
        bool stay = false;
    };
    std::vector<std::string> panel;  // "display", "progress 50 1.0M/2.0M", "decompress", ...
    std::vector<Dialog> dialogs;
    std::vector<std::string> opened;
    int quits = 0;
    // Title and button names arrive through their own hooks before the dialog is shown, so they
    // wait here until show picks them up.
    std::string title, cancelName, confirmName;

    // The hooks are static and capture this object's address, so they have to be installed on the
    // instance the test reads, and it must outlive their use.
    void Install() {
        VersionUi::displayLoading = [this] { panel.push_back("display"); };
        // The fraction becomes a whole percentage, cut and not rounded: 0.5 gives "progress 50".
        VersionUi::updateProgress = [this](float p, const std::string& d) {
            panel.push_back("progress " + std::to_string(int(p * 100)) + " " + d);
        };
        VersionUi::updateDecompress = [this] { panel.push_back("decompress"); };
        VersionUi::updateInstall = [this] { panel.push_back("install"); };
        VersionUi::closeProgress = [this] { panel.push_back("close"); };
        VersionUi::setTitle = [this](const std::string& t) { title = t; };
        VersionUi::setButtonName = [this](const std::string& c, const std::string& k) {
            cancelName = c;
            confirmName = k;
        };
        // Copies the waiting title and names into the record along with the callbacks, so later
        // dialogs cannot alter an earlier entry.
        VersionUi::show = [this](const std::string& text, VersionUi::Action confirm,
                                 VersionUi::Action cancel, bool stay) {
            dialogs.push_back({text, title, cancelName, confirmName, std::move(confirm),
                               std::move(cancel), stay});
            // Without this, a dialog that sets no title or names would be recorded with those of
            // the one before.
            title = cancelName = confirmName = "";
        };
        VersionUi::openUrl = [this](const std::string& url) { opened.push_back(url); };
        VersionUi::quit = [this] { ++quits; };
    }
};

class VersionTest : public VersionSettingsTest {
protected:
    // Installed after the base set-up, so these hooks are the ones in force when the test body
    // begins.
    void SetUp() override {
        VersionSettingsTest::SetUp();
        ui.Install();
    }
    // The I/O thread stops first, so nothing new can arrive, and the pump then handles what it
    // left behind. The members are still alive here, which late callbacks may need.
    void TearDown() override {
        VersionSettingsTest::TearDown();
        WebRequest::ShutdownIoThread();
        WebRequest::PumpMainThread();
    }

    // Steps frames until `done` (30 s of real time at most).
    static bool Frames(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The condition is tested before a frame is stepped, so one that already holds costs no
        // time and changes nothing.
        while (!done()) {
            // Returning false turns a flow that never finishes into a failed assertion instead of
            // a hang.
            if (std::chrono::steady_clock::now() > deadline) return false;
            // Waits briefly for network activity, which keeps the loop from spinning at full
            // speed.
            WebRequest::WaitForEvents(0.002);
            // Game time moves by 1/30 s per pass however little real time went by, so it can run
            // well ahead of the clock used for the deadline.
            Loop::Step(1.0 / 30);
        }
        return true;
    }

    // A checker whose completion is recorded; the version answer comes from `answer`.
    std::shared_ptr<CheckGameVersion> Checker() {
        // `outcome` stays empty until OnComplete runs, which is how tests tell "not finished" from
        // a finished (false, false).
        auto c = CheckGameVersion::Create();
        c->OnComplete = [this](bool h, bool s) { outcome = std::make_pair(h, s); };
        return c;
    }
    // Serves the same reply to all requests and points the update address at it. Calling it again
    // replaces the reply, as the loop over update questions does.
    void Answer(std::string body, int status = 200) {
        server.Route("/update", [body = std::move(body), status](const HttpRequest&) {
            return HttpResponse::Text(body, status);
        });
        AppConst::UpdateUrl = server.url("/update");
    }
    // Names the running version itself, so no application update is offered and the flow goes on
    // to the resource address. That address is encoded with Enc, as the checker expects it in an
    // answer.
    std::string ResourceAnswer(const std::string& hot) const {
        return R"({"error_code":0,"version":[{"version":")" + AppConst::AppVersion() +
               R"(","url":")" + Enc(hot) + R"("}]})";
    }

    Ui ui;
    LogRecorder log;
    std::optional<std::pair<bool, bool>> outcome;
    HttpServer server;  // last: its handlers may use the state above until it stops
};

TEST_F(VersionTest, TextsAndSizes) {
    EXPECT_EQ(Version::SizeText(Text::MobileData, 52429).substr(0, 23), "Size of this version is")
        << "English by default";
    // 52429 / 1048576 is just over 0.05, which rounds up to 0.1.
    EXPECT_THAT(Version::SizeText(Text::MobileData, 52429), HasSubstr(" 0.1MB"));  // 0.05 MiB
    EXPECT_THAT(Version::SizeText(Text::NewVersion, 3 * 1048576 / 2), HasSubstr("(1.5M)"));
    EXPECT_EQ(Version::ProgressText(1048576 / 2, 10 * 1048576), "0.5M/10.0M");
    // Sizes are never shown as 0.0: zero bytes still read as 0.1M.
    EXPECT_EQ(Version::ProgressText(0, 0), "0.1M/0.1M");
    EXPECT_EQ(Version::ProgressFraction(5, 10), 0.5f);
    // More received than announced is capped at 1, so a wrong total cannot push the bar past its
    // end.
    EXPECT_EQ(Version::ProgressFraction(15, 10), 1.0f);
    // An unknown total gives 0 and not a division by zero.
    EXPECT_EQ(Version::ProgressFraction(5, 0), 0.0f);
    // Ticks: 100 ns units since 0001-01-01, far beyond those of 2020-01-01.
    EXPECT_GT(Version::TicksNow(), 637134336000000000LL);
}

TEST_F(VersionTest, TextsFollowTheLanguage) {
    // Both settings must be stored before ConfigureFromSettings, which reads them.
    Settings::Set("CryptoPrefs.sKEY", "0123456789abcdef0123456789abcdef");
    Settings::Set("CryptoPrefs.sIV", "AAECAwQFBgcICQoLDA0ODw==");
    CryptoPrefs::ConfigureFromSettings();
    const struct {
        SystemLanguage language;
        const char* checkFailed;
        const char* skip;
    } cases[] = {
        {SystemLanguage::ChineseSimplified, "检查更新失败，请重试", "跳过"},
        {SystemLanguage::ChineseTraditional, "檢查更新失敗，請重試", "跳過"},
        {SystemLanguage::Chinese, "Check for update failed, please try again", "Skip"},
    };
    // The language is looked up at the time of the call, so switching it affects the next text at
    // once. The unspecific Chinese value has no table of its own and falls back to English.
    for (const auto& c : cases) {
        Application::SetSystemLanguage(c.language);
        EXPECT_EQ(Version::GetText(Text::CheckFailed), c.checkFailed);
        EXPECT_EQ(Version::GetText(Text::SkipButton), c.skip);
    }
    Application::SetSystemLanguage(SystemLanguage::ChineseTraditional);
    EXPECT_EQ(Version::SizeText(Text::MobileData, 52429),
              "本次版本大小0.1MB，請更新後再進入遊戲\n\n<size=30>您正使用移動流量</size>");
    // Language and settings are process-wide, so both are put back for the tests that follow.
    Application::SetSystemLanguage(SystemLanguage::English);
    Settings::Clear();
}

TEST_F(VersionTest, UrlsAreLoggedWithoutTokens) {
    // A query is replaced by an ellipsis, which shows that something was cut, while user name,
    // password and fragment vanish without a mark. Text without a scheme is not shown at all; just
    // its length is, 16 here.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"https://cdn.example/hot/v2?token=s3cret&x=1", "https://cdn.example/hot/v2?\xE2\x80\xA6"},
        {"http://user:pw@host:81/a#frag", "http://host:81/a"},
        {"http://host", "http://host"},
        {"no scheme secret", "(16 characters)"},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlForLog(c.in), c.out) << c.in;
}

// ---- The flows --------------------------------------------------------------------------

TEST_F(VersionTest, RequestSendsTheFormAndAFailedRequestContinuesTheBoot) {
    // With no update channel set, the form's `param` is taken from Channel.
    AppConst::UpdateChannel = "";
    AppConst::Channel = "Chan";
    // An HTTP error counts as a failed request: the boot continues with (false, false) and no
    // dialog. An answer that arrives but cannot be used is treated differently and asks the
    // player.
    Answer("down", 503);
    Checker()->Start();
    ASSERT_TRUE(Frames([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome, std::make_pair(false, false));
    const auto req = server.lastRequest("/update");
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.body, "cmd=version&param=Chan&type=Android&version=2.0.0_Default");
    // The loading panel is opened before the request and closed even though the request failed, so
    // it cannot stay on screen.
    EXPECT_EQ(ui.panel.front(), "display");
    EXPECT_EQ(ui.panel.back(), "close");
    EXPECT_TRUE(ui.dialogs.empty());
}

// A server that accepts and stalls: the request ends at update_timeout and the boot goes on.
TEST_F(VersionTest, AStalledVersionRequestEndsAtItsTimeOut) {
    server.Route("/update", [](const HttpRequest&) {
        HttpResponse r = HttpResponse::Text("{}");
        // Far longer than the time-out, so an early end cannot come from the server's reply.
        r.delay = 30;
        return r;
    });
    AppConst::UpdateUrl = server.url("/update");
    auto checker = Checker();
    // Must be set before Start for the request to use it.
    checker->update_timeout = 1;
    const auto start = std::chrono::steady_clock::now();
    checker->Start();
    ASSERT_TRUE(Frames([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome, std::make_pair(false, false));
    // The limit lies between the one-second time-out and the thirty-second reply. It leaves room
    // for a slow machine but still fails if the reply was awaited.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(VersionTest, ABadAnswerAsksToRetryOrQuit) {
    // Once set, the update channel takes precedence over Channel in the form.
    AppConst::UpdateChannel = "Upd";
    // Status 200 with unusable content: the request itself succeeds, so this takes the dialog path
    // and not the silent one.
    Answer(R"({"error_code":"0","version":[]})");
    Checker()->Start();
    ASSERT_TRUE(Frames([&] { return !ui.dialogs.empty(); }));
    EXPECT_THAT(server.lastRequest("/update").body, HasSubstr("param=Upd&"));
    EXPECT_EQ(ui.dialogs[0].text, "Check for update failed, please try again");
    ASSERT_TRUE(ui.dialogs[0].cancel);
    ui.dialogs[0].confirm();  // repeats the request
    ASSERT_TRUE(Frames([&] { return ui.dialogs.size() == 2; }));
    // One confirm leads to exactly one more request.
    EXPECT_EQ(server.requestCount(), 2u);
    ui.dialogs[1].cancel();
    EXPECT_EQ(ui.quits, 1);
    // Neither retrying nor quitting reports completion, so the boot must not go on behind the
    // dialog.
    EXPECT_FALSE(outcome);
    EXPECT_THAT(log.Errors(), Contains(HasSubstr("json parse error")));
}

TEST_F(VersionTest, ApplicationUpdateQuestion) {
    // The force flag decides what cancel means. With "0" it skips the update and the boot
    // continues; with "1" it quits the application. The button's name changes to match.
    const struct {
        const char* name;
        const char* force;
        bool enableInstall;
        const char* cancelName;
    } cases[] = {
        {"optional, skipped", "0", false, "Skip"},
        {"forced, cancel quits", "1", false, "Cancel"},
        {"browser keeps the question up", "0", false, "Skip"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        // Starts the row with empty records, so indexes and counts begin at zero again.
        ui = Ui{};
        ui.Install();
        outcome.reset();
        Application::SetPlatform(RuntimePlatform::Android);
        AppConst::EnableInstallApk = cases[i].enableInstall;
        // Version 9.9 is newer than the running one, which triggers the question. The size is sent
        // as a string and still has to be read as a number: 52429 bytes appear as 0.1M.
        Answer(std::string(R"({"error_code":0,"version":[{"version":"9.9","force_update":")") +
               cases[i].force + R"(","size":"52429","apkurl":")" + Enc("https://apk/x?sig=1") +
               R"("}]})");
        Checker()->Start();
        ASSERT_TRUE(Frames([&] { return !ui.dialogs.empty(); }));
        // A reference into the vector: it would dangle if a callback opened another dialog and the
        // vector grew.
        const auto& d = ui.dialogs[0];
        EXPECT_EQ(d.text, "A new version(0.1M) is detected, do you update to the latest version?");
        EXPECT_EQ(d.title, "Version Update");
        EXPECT_EQ(d.confirmName, "Update");
        EXPECT_EQ(d.cancelName, cases[i].cancelName);
        EXPECT_TRUE(d.stay) << "no installer: the question stays after confirm";
        if (i == 2) {
            d.confirm();
            // The browser gets the decoded address with its query intact, since the link may not
            // work without it.
            EXPECT_THAT(ui.opened, ElementsAre("https://apk/x?sig=1"));
            // The check stays unfinished after the browser opens, so the player cannot slip into
            // the old version this way.
            EXPECT_FALSE(outcome);
        } else {
            d.cancel();
            if (i == 0) {
                EXPECT_EQ(outcome, std::make_pair(false, false));
                EXPECT_EQ(ui.quits, 0);
            } else {
                EXPECT_FALSE(outcome);
                EXPECT_EQ(ui.quits, 1);
            }
        }
    }
    // Makes sure the loop below has something to look at; over an empty log it would pass without
    // proving anything.
    EXPECT_THAT(log.entries().size(), ::testing::Gt(0u));
    // The full address went to the browser above, but its query must not appear in a log line.
    for (const auto& e : log.entries()) EXPECT_THAT(e.message, Not(HasSubstr("sig=1")));
}

TEST_F(VersionTest, ResourceCheckOutcomes) {
    // version_num.txt missing on the server: (false, false).
    Answer(ResourceAnswer(server.url("/hot")));
    Checker()->Start();
    ASSERT_TRUE(Frames([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome, std::make_pair(false, false));
    // The decoded resource address is stored before the check can fail, so it is available even
    // after this outcome.
    EXPECT_EQ(UpdateManager::Instance().hotresUpdateUrl, server.url("/hot"));
    const auto num = server.lastRequest("/hot/version_num.txt");
    ASSERT_EQ(num.method, "GET");
    ASSERT_TRUE(num.query.starts_with("t="));
    // The search starts at index 2, behind "t=", and finds nothing when the rest consists of
    // digits.
    EXPECT_EQ(num.query.find_first_not_of("0123456789", 2), std::string::npos) << num.query;

    // The installed list equals the remote one: nothing to do, (false, true).
    const std::string list = WriteVersionList({});
    server.Route("/hot/version_num.txt",
                 [](const HttpRequest&) { return HttpResponse::Text("7"); });
    server.Route("/hot/version.txt",
                 [list](const HttpRequest&) { return HttpResponse::Text(list); });
    // Needed because the first run's result would otherwise end the wait immediately.
    outcome.reset();
    Checker()->Start();
    ASSERT_TRUE(Frames([&] { return outcome.has_value(); }));
    // The second flag is what separates "checked and up to date" from "could not check", which
    // gave (false, false) above.
    EXPECT_EQ(outcome, std::make_pair(false, true));
    EXPECT_EQ(ui.panel.back(), "close");
}

TEST_F(VersionTest, MobileDataAsksFirstAndNoNetworkOffersARetry) {
    FileEntity e;
    e.fileName = "a.zip";
    e.md5 = std::string(32, '0');
    e.size = 52429;
    // The offset of the last byte, one less than the size.
    e.endPos = 52428;
    e.check = "1";
    const std::string list = WriteVersionList({e});
    server.Route("/hot/version_num.txt",
                 [](const HttpRequest&) { return HttpResponse::Text("7"); });
    server.Route("/hot/version.txt",
                 [list](const HttpRequest&) { return HttpResponse::Text(list); });
    Answer(ResourceAnswer(server.url("/hot")));

    // The connection type has to be set before the check reaches its download decision, where it
    // chooses between asking, failing and going ahead.
    Application::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    auto checker = Checker();
    checker->Start();
    ASSERT_TRUE(Frames([&] { return !ui.dialogs.empty(); }));
    EXPECT_EQ(ui.dialogs[0].text,
              "Size of this version is 0.1MB, Please update before entering the game\n\n"
              "<size=30>You are using mobile data.</size>");
    EXPECT_EQ(ui.dialogs[0].cancelName, "Cancel");
    EXPECT_EQ(ui.dialogs[0].confirmName, "Update");
    // Declining on mobile data quits; there is no way to play on without the update.
    ui.dialogs[0].cancel();
    EXPECT_EQ(ui.quits, 1);

    // Changes just what the platform reports. The loopback server still answers, so the check gets
    // as far as the download decision before it finds no network.
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    ui.dialogs.clear();
    // The same checker is started again, so Start must work on an instance that has already run.
    checker->Start();
    // Counts how many checks got as far as working out the download size. The log is not cleared
    // in between, so the count goes from 1 to 2 here and to 3 after the retry.
    auto sized = [&] {
        int n = 0;
        for (const auto& m : log.Of(LogType::Log)) n += m.starts_with("task.totalSize");
        return n;
    };
    ASSERT_TRUE(Frames([&] { return sized() == 2; }));
    // No network at the download decision: the download-failed dialog, whose confirm checks
    // again once the network is back.
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].text,
              "The network is unstable and the download of the data package failed. Please try "
              "again?");
    EXPECT_FALSE(outcome);
    // Restored before confirm, or the retry would end in the same dialog.
    Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    // The retry's analytics event 3 goes out before the check it starts (whose first step
    // makes a "WebDownloadComp" object).
    auto fetchers = [] {
        int n = 0;
        for (auto* root : World::Get().roots()) n += root->name == "WebDownloadComp";
        return n;
    };
    // A baseline is needed because earlier checks may have left such objects behind.
    const int before = fetchers();
    // Stands for "event not seen", which can never equal a count and so fails the comparison
    // below.
    int atEvent3 = -1;
    const int id =
        Debug::AddMainThreadListener([&](const std::string& m, const std::string&, LogType) {
            // The listener runs while the message is being logged, so the count shows the world at
            // that moment. Just the first match is kept, as a later one might see the new check's
            // object.
            if (atEvent3 < 0 && m.find("\"type\":\"3\"") != std::string::npos)
                atEvent3 = fetchers();
        });
    ui.dialogs[0].confirm();
    // Removed before the captured locals go out of scope. It also means the event has to be sent
    // within confirm itself, not in a later frame.
    Debug::RemoveListener(id);
    EXPECT_EQ(atEvent3, before);
    ASSERT_TRUE(Frames([&] { return sized() == 3; }));
}

TEST_F(VersionTest, PackageDownloadStreamsProgressAndInstalls) {
    // 2621440 bytes, which is 2.5 MiB and explains the "2.5M" in the progress texts.
    std::string apk(5 * 1048576 / 2, '\0');
    // Steps of 31 run through all 256 byte values, zero and line breaks included, so any text
    // handling on the way to disk would alter the file.
    for (std::size_t i = 0; i < apk.size(); ++i) apk[i] = char(i * 31 + 7);
    // The first request is refused, and later ones get the package because the counter has dropped
    // to zero or below.
    int failures = 1;
    server.Route("/app.apk", [&apk, &failures](const HttpRequest&) {
        if (failures-- > 0) return HttpResponse::Text("gone", 404);
        HttpResponse r = HttpResponse::Text(apk);
        r.chunks = 4;
        return r;
    });
    const fs::path target = Application::persistentDataPath() + AppConst::ApkName;
    fs::create_directories(target.parent_path());
    // The temporary stream is closed at the end of this statement, so the old file is complete on
    // disk before the download begins.
    std::ofstream(target) << "an old package";

    CheckGameVersion::DownloadApk(server.url("/app.apk"));
    ASSERT_TRUE(Frames([&] { return !ui.dialogs.empty(); }));
    EXPECT_EQ(ui.dialogs[0].text,
              "The network is unstable and the version update failed. Please try again?");
    // Even a refused download removes the old file, so a stale package can neither be installed
    // nor have new data added to it.
    EXPECT_FALSE(fs::exists(target)) << "every attempt starts from zero";
    ui.dialogs[0].confirm();
    // Installation goes through the host platform, so the recorded host calls are searched for the
    // path that was passed.
    auto installs = [] {
        std::vector<std::string> paths;
        for (const auto& c : HostActivity::calls())
            if (c.method == "InstallAPK") paths.push_back(c.args.at(0));
        return paths;
    };
    ASSERT_TRUE(Frames([&] { return !installs().empty(); }));
    EXPECT_THAT(installs(), ElementsAre(target.string()));
    // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(ReadFile(target) == apk);
    // Protects the index of the next-to-last entry below.
    ASSERT_GE(ui.panel.size(), 3u);
    // The last progress report must show the full size and come before the switch to "install", or
    // the bar would appear stuck short of its end.
    EXPECT_EQ(ui.panel[ui.panel.size() - 2], "progress 100 2.5M/2.5M");
    EXPECT_EQ(ui.panel.back(), "install");
    EXPECT_EQ(UpdateManager::Instance().description, "2.5M/2.5M");
    EXPECT_EQ(UpdateManager::Instance().percent, 1.0f);
}

// A server that stops sending the package, before the body or inside it: the download ends at
// the stall time-out in the download-failed dialog, whose retry asks again. (Inside the body it
// ends a few seconds later: the transfer speed is averaged over the last seconds.)
TEST_F(VersionTest, AStalledPackageDownloadEndsAtTheStallTimeOut) {
    // The limit is static and shared by all checkers, so the old value is kept to be put back at
    // the end.
    const int savedStall = CheckGameVersion::apkStallTimeout;
    CheckGameVersion::apkStallTimeout = 1;
    struct Case {
        const char* name;
        double delay, chunkDelay;
    };
    // The first row never sends a byte in time, so no progress can be measured. The second sends
    // half of the 256 KiB and then pauses, so the limit must also work after data has flowed.
    for (const Case c : {Case{"before the body", 60, 0}, Case{"inside the body", 0, 60}}) {
        SCOPED_TRACE(c.name);
        ui.dialogs.clear();
        log.Clear();
        // Atomic because the server's handler increments it while the test thread is stepping
        // frames.
        std::atomic<int> requests = 0;
        server.Route("/stall.apk", [c, &requests](const HttpRequest&) {
            ++requests;
            HttpResponse r = HttpResponse::Text(std::string(256 * 1024, 'a'));
            r.delay = c.delay;
            r.chunks = 2;
            r.chunkDelay = c.chunkDelay;
            return r;
        });
        const auto start = std::chrono::steady_clock::now();
        CheckGameVersion::DownloadApk(server.url("/stall.apk"));
        ASSERT_TRUE(Frames([&] { return !ui.dialogs.empty(); }));
        // Well under the 60 s the server would wait, so the end must come from the stall limit.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(ui.dialogs[0].text,
                  "The network is unstable and the version update failed. Please try again?");
        EXPECT_THAT(log.Errors(), Contains(HasSubstr("DownloadApk")));
        if (c.delay > 0) {  // the quick case: the retry asks again and stalls the same way
            ui.dialogs[0].confirm();
            ASSERT_TRUE(Frames([&] { return ui.dialogs.size() == 2; }));
            // One confirm makes one new request; the download must not also retry by itself.
            EXPECT_EQ(requests, 2);
        }
    }
    CheckGameVersion::apkStallTimeout = savedStall;
}

TEST_F(VersionTest, ScriptsCreateAndStartCheckers) {
    Answer("down", 503);
    // Local to the test, so the script state and its callbacks are gone before the fixture's
    // members are destroyed.
    lua::State state;
    lua::BindEngine(state.L());
    state.Start();
    // Adds the Version table, which the script below needs from its first line.
    BindVersion(state.L());
    state.DoString(R"(
        checker = Version.CheckGameVersion.New()
        calls = {}
        checker.update_timeout = 5
        checker.OnComplete = function(h, s) calls[#calls + 1] = "OnComplete " .. tostring(h) .. " " .. tostring(s) end
        checker.OnCompleteCB = function(h, s) calls[#calls + 1] = "OnCompleteCB " .. tostring(h) .. " " .. tostring(s) end
        checker.OnStartHotres = function() end
        assert(checker.OnComplete and checker.OnCompleteCB and checker.OnStartHotres)
        checker:Start()
    )",
                   "=test");
    // Waits for both callbacks. A script may set OnComplete and OnCompleteCB together; neither
    // replaces the other, and OnComplete runs first with the same two values.
    ASSERT_TRUE(Frames([&] { return state.Eval<int>("return #calls") == 2; }));
    EXPECT_EQ(state.Eval<std::string>("return calls[1]"), "OnComplete false false");
    EXPECT_EQ(state.Eval<std::string>("return calls[2]"), "OnCompleteCB false false");
    // The value set from the script is still there after the run, so the check does not reset it.
    EXPECT_EQ(state.Eval<int>("return checker.update_timeout"), 5);

    // DownloadApk from a script: a failed download asks to retry.
    state.DoString("Version.CheckGameVersion.DownloadApk('" + server.url("/none.apk") + "')",
                   "=test");
    // No route was set up for this address, so the download fails without a prepared reply.
    ASSERT_TRUE(Frames([&] { return !ui.dialogs.empty(); }));
    // The earlier failed version request opened no dialog, so this one belongs to the download.
    EXPECT_THAT(ui.dialogs.back().text, HasSubstr("version update failed"));
}

}  // namespace
}  // namespace reef::test
