// Runs of the sample game: every platform call made, and the whole log (file and console) holds
// none of the configured secrets and none of the tokens the calls handled; the hall's share
// button hands a picture of the screen to the phone's share sheet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace reef::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Reads in binary so that the picture's bytes stay unchanged. A file that cannot be opened gives
// an empty string and no error, so callers must check for content before they conclude that
// something is absent from it.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the game binary as a separate process with known secrets and known tokens, then searches
// both logs for them. The web token comes from the loopback server, the login, payment and social
// tokens from sdk.json.
TEST(PlatformRunTest, AWholeRunOfPlatformCallsLogsNoSecretAndNoToken) {
    HttpServer wechat;
    wechat.Route("/sns/oauth2/access_token", [](const HttpRequest&) {
        return HttpResponse::Text(R"({"access_token":"web-token-5f3a","openid":"open-1"})");
    });
    wechat.Route("/sns/userinfo", [](const HttpRequest&) {
        return HttpResponse::Text(R"({"openid":"open-1","unionid":"union-1"})");
    });
    TempDir dir;
    std::string base = wechat.url("/");
    base.pop_back();
    // Starts from the development settings and replaces just the entries below, so the run keeps a
    // full configuration while each secret has a distinctive value that can be searched for.
    auto settings =
        nlohmann::json::parse(Read(fs::path(REEF_SOURCE_DIR) / "game/settings.dev.json"));
    const std::map<std::string, std::string> secrets = {
        {"NativeBridge.WechatAPPID", "wx5ec2e7a1d0c0ffee"},
        {"NativeBridge.WechatAPPSecret", "5ec2e75ec2e75ec2e75ec2e75ec2e7aa"},
        {"NativeBridge.QQAPPID", "987654321"},
        {"NativeBridge.QQAPPKey", "9a9a9a9a9a9a9a9a9a9a9a9a9a9a9a9a"},
        {"NativeBridge.AppLovinKey", "ad-5ec2e7-" + std::string(76, 'k')},
        {"NativeBridge.InterstitialAdUnitId", "1a1a1a1a1a1a1a1a"},
        {"NativeBridge.RewardedAdUnitId", "2b2b2b2b2b2b2b2b"},
    };
    for (const auto& [k, v] : secrets) settings[k] = v;
    settings["NativeBridge.wechatApi"] = base;
    dir.Write("settings.json", settings.dump());
    dir.Write("sdk.json", R"({
        "activity": {"WxLogin": {"messages": [["OnLoginCallback", "{\"token\":\"app-token-77c1\"}"]]},
                     "GooglePay": {"messages": [["OnPayCallBack", "{\"receipt\":\"pay-token-19ab\"}"]]}},
        "social": {"login": {"loggedIn": true, "token": "fb-token-8d2e", "raw": "{}"},
                   "share": {"postId": "post-1"}}
    })");
    const fs::path persistent = dir / "p";
    // The error stream is redirected after the output stream so that both end up in console.txt.
    // The paths are not quoted, so they must not contain spaces.
    const std::string cmd =
        std::string(REEF_BINARY) + " script " + REEF_SOURCE_DIR +
        "/tests/platform/lua/every_call.lua --persistent " + persistent.string() + " --settings " +
        (dir / "settings.json").string() + " --sdk " + (dir / "sdk.json").string() +
        " --log-level debug > " + (dir / "console.txt").string() + " 2>&1";
    const int rc = std::system(cmd.c_str());
    const std::string console = Read(dir / "console.txt");
    // Stops here on a failed run and prints its console text, since a run that ended early could
    // hold no secrets merely because it made few calls.
    ASSERT_EQ(rc, 0) << console;
    const std::string file = Read(persistent / "Log/output_log.txt");
    ASSERT_THAT(file, HasSubstr("call WxLogin")) << "the log file holds the run";
    for (const std::string& log : {file, console}) {
        for (const auto& [key, value] : secrets) EXPECT_THAT(log, Not(HasSubstr(value))) << key;
        for (const char* token :
             {"web-token-5f3a", "app-token-77c1", "pay-token-19ab", "fb-token-8d2e"})
            EXPECT_THAT(log, Not(HasSubstr(token)));
    }
}

TEST(PlatformRunTest, TheHallsShareButtonSharesAPictureOfTheScreen) {
    TempDir dir;
    // The button's centre, from the bottom-left corner of a 1280 x 720 screen.
    dir.Write("input.json", R"([{"frame": 10, "type": "pointerDown", "x": 1180, "y": 60},
                                {"frame": 11, "type": "pointerUp", "x": 1180, "y": 60}])");
    const fs::path persistent = dir / "p";
    // The press and release fall in frames 10 and 11 of 20, which leaves frames before them for
    // the hall to appear and frames after them for the picture to be written.
    const std::string cmd = std::string(REEF_BINARY) + " run --fast --frames 20 --headless " +
                            "--size 1280x720 --log-level info --persistent " + persistent.string() +
                            " --input " + (dir / "input.json").string() + " > " +
                            (dir / "console.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << Read(dir / "console.txt");
    const std::string png = Read(persistent / "Shared/share.png");
    // The height is read from bytes 20 to 23, so a shorter file must stop the test before the
    // reads below.
    ASSERT_GT(png.size(), 24u) << Read(dir / "console.txt");
    // A PNG file starts with one non-text byte, followed by these three letters.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Reads a big-endian 32-bit number. The cast to an unsigned byte matters where char is signed:
    // 720 is stored as 00 00 02 D0, and D0 would otherwise widen to FFFFFFD0 and spoil the upper
    // bytes.
    auto be32 = [&](std::size_t at) {
        return (unsigned(std::uint8_t(png[at])) << 24) |
               (unsigned(std::uint8_t(png[at + 1])) << 16) |
               (unsigned(std::uint8_t(png[at + 2])) << 8) | unsigned(std::uint8_t(png[at + 3]));
    };
    // The 8-byte signature and the header chunk's length and type, 4 bytes each, come first, so
    // the width starts at byte 16 and the height at byte 20.
    EXPECT_EQ(be32(16), 1280u);
    EXPECT_EQ(be32(20), 720u);
    EXPECT_THAT(Read(dir / "console.txt"), HasSubstr("BridgeSDK: share "));
}

}  // namespace
}  // namespace reef::test
