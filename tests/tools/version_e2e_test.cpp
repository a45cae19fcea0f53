// The version check end to end: `reef run --platform android` on a copy of the sample game asks
// `reef serve-update` for the version, updates from a published tree that nginx serves and
// starts the updated scripts; runs cut short at each stage, or on a full disk, are completed by
// the next start.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/app_const.h"
#include "engine/bundle/asset_bundle_writer.h"
#include "tests/install/unpack_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/disk_full.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tools/publish.h"

#include <nlohmann/json.hpp>
#include "update/version_list.h"

namespace reef::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// A file's bytes by its path relative to the data folder.
using Files = std::map<std::string, std::string>;

// The sample's scripts replaced by one that logs what it sees and quits.
std::string MainLua(const std::string& version) {
    return "function Main()\n"
           "    local text = LuaHelper.GetResourceManager():LoadText(\"ui/loading\", "
           "\"tips.txt\")\n"
           "    LOG.Log(\"E2E Main " +
           version +
           "; tips: \" .. tostring(text and text.text))\n"
           "    Application.Quit()\n"
           "end\n"
           "function OnLevelWasLoaded() end\n";
}

// One version of the content: a script package, a bundle package and a data package, and the
// files they unpack to.
struct Content {
    Files files;
    fs::path tree;
};

// `storedBlob`: the data package keeps its 40 kB file uncompressed.
Content MakeContent(const fs::path& dir, const std::string& version, int num,
                    bool storedBlob = false) {
    Content c;
    const fs::path packages = dir / ("packages-" + version);
    fs::create_directories(packages);
    c.files["Main.lua"] = MainLua(version);
    WriteZip(packages / "a_lua.zip", {{"Main.lua", c.files["Main.lua"]}});

    AssetBundleWriter bundle;
    bundle.Add("tips.txt", "tips " + version);
    c.files["ui_loading"] = "Tormiksx" + bundle.ToBytes();
    WriteZip(packages / "b_ui.zip",
             {{"ui_loading", c.files["ui_loading"], ZipEntry::Kind::File, true}});

    std::string blob(40000, '\0');
    for (std::size_t i = 0; i < blob.size(); ++i)
        blob[i] = char((i * 2654435761u + std::uint32_t(num) * 97) >> 13);
    c.files["data/blob.bin"] = blob;
    c.files["data/note.txt"] = "note " + version;
    WriteZip(packages / "c_data.zip", {Folder("data/"),
                                       {"data/blob.bin", blob, ZipEntry::Kind::File, storedBlob},
                                       {"data/note.txt", c.files["data/note.txt"]}});

    PublishOptions o;
    o.packagesDir = packages;
    o.outDir = dir / ("tree-" + version);
    o.versionNum = num;
    Publish(o);
    c.tree = o.outDir;
    return c;
}

void CopyTree(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// Two version lists with the same records.
bool SameList(const std::string& a, const std::string& b) {
    const auto x = ReadVersionList(a), y = ReadVersionList(b);
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].fileName != y[i].fileName || x[i].md5 != y[i].md5 || x[i].check != y[i].check ||
            x[i].size != y[i].size || x[i].module != y[i].module ||
            x[i].startPos != y[i].startPos || x[i].endPos != y[i].endPos)
            return false;
    return true;
}

// The merged-file bytes nginx sent since `from` lines of its access log.
std::int64_t MergedBytes(const NginxServer& nginx, std::size_t from, std::size_t* lines = nullptr) {
    std::istringstream in(nginx.accessLog());
    std::int64_t bytes = 0;
    std::size_t n = 0;
    for (std::string line; std::getline(in, line); ++n) {
        if (n < from || line.find("/res_bundle_data.dat") == std::string::npos) continue;
        std::istringstream rest(line.substr(line.find(' ', 4) + 1));
        int status = 0;
        std::int64_t b = 0;
        rest >> status >> b;
        bytes += b;
    }
    if (lines) *lines = n;
    return bytes;
}

class VersionE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NginxServer::Available()) GTEST_SKIP() << NginxServer::MissingReason();
        v1 = MakeContent(tmp.path(), "v1", 2);
        v2 = MakeContent(tmp.path(), "v2", 3);
        v3 = MakeContent(tmp.path(), "v3", 4, true);
        fs::create_directories(tmp / "www");
        CopyTree(v1.tree, tmp / "www/cur");
        nginx.emplace(tmp / "www");
    }
    void TearDown() override {
        if (server) server->Stop();
    }

    // `reef serve-update` with the version endpoint, and the game copy pointing at it.
    // `root` served at `hotUrl` (default: www/cur of the fixture's nginx).
    void StartVersionServer(const std::vector<std::string>& extra = {}, bool enableInstall = false,
                            const fs::path& root = {}, const std::string& hotUrl = {}) {
        std::vector<std::string> argv = {REEF_BINARY,
                                         "serve-update",
                                         "--root",
                                         root.empty() ? (tmp / "www").string() : root.string(),
                                         "--quiet",
                                         "--hot-url",
                                         hotUrl.empty() ? nginx->url("/cur") : hotUrl};
        argv.insert(argv.end(), extra.begin(), extra.end());
        server.emplace(argv, std::vector<std::string>{}, tmp / "serve.out");
        const int port = server->ListeningPort();
        ASSERT_NE(port, 0) << server->Output();
        versionPort = port;
        if (!fs::exists(tmp / "game"))  // a test may have made its own copy
            CopyTree(fs::path(REEF_BUILD_DIR) / "game-android", tmp / "game");
        const fs::path cfg = tmp / "game/StreamingAssets/config.txt";
        SetConfigValue(cfg, "UpdateCheck", "true");
        SetConfigValue(cfg, "WebPort", std::to_string(port));
        if (enableInstall) SetConfigValue(cfg, "EnableInstallApk", "true");
    }

    // One start of the game; the wait status, the output in `out`.
    int Run(const fs::path& persistent, std::string* out, const std::vector<std::string>& env = {},
            const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv = {
            REEF_BINARY,  "run",     "--data",       (tmp / "game").string(),
            "--platform", "android", "--persistent", persistent.string(),
            "--seconds",  "60",      "--log-level",  "debug"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        Child child(argv, env, tmp / ("run-" + std::to_string(++runs) + ".out"));
        const int status = child.Wait();
        *out = child.Output();
        return status;
    }

    // Every file of the content, byte for byte, and the installed list equal to the tree's.
    static void ExpectInstalled(const fs::path& persistent, const Content& c) {
        const fs::path data = persistent / "StreamingAssets";
        for (const auto& [name, bytes] : c.files)
            EXPECT_TRUE(ReadFile(data / name) == bytes) << name;
        EXPECT_TRUE(SameList(ReadFile(data / AppConst::HotresVersion),
                             ReadFile(c.tree / kPublishVersionList)));
        for (const auto& e : ReadVersionList(ReadFile(c.tree / kPublishVersionList)))
            EXPECT_TRUE(ReadFile(persistent / "Zips" / e.fileName) == ReadFile(c.tree / e.fileName))
                << e.fileName;
    }

    void UseTree(const Content& c) { CopyTree(c.tree, tmp / "www/cur"); }

    // Points the game at a port nobody listens on (a start without the network), or back.
    void Offline(bool off) {
        SetConfigValue(tmp / "game/StreamingAssets/config.txt", "WebPort",
                       std::to_string(off ? 1 : versionPort));
    }

    // Which content the data folder holds, byte for byte: v1, v2, or nullptr for a mix.
    const Content* InstalledSet(const fs::path& persistent) const {
        for (const Content* c : {&v1, &v2}) {
            bool all = true;
            for (const auto& [name, bytes] : c->files)
                all = all && ReadFile(persistent / "StreamingAssets" / name) == bytes;
            if (all) return c;
        }
        return nullptr;
    }

    TempDir tmp;
    Content v1, v2, v3;
    std::optional<NginxServer> nginx;
    std::optional<Child> server;
    int versionPort = 0;
    int runs = 0;
};

TEST_F(VersionE2eTest, TheServerTakesTheGamesKeyAndAnotherKeyIsNamedAsSuch) {
    CopyTree(fs::path(REEF_BUILD_DIR) / "game-android", tmp / "game");
    auto settings =
        nlohmann::json::parse(ReadFile(fs::path(REEF_BUILD_DIR) / "game/settings.dev.json"));
    settings["DESEncrypt.KEY"] = "0therKey";
    tmp.Write("game/settings.dev.json", settings.dump());

    StartVersionServer();  // the sample game's key
    const fs::path p = tmp / "persistent";
    std::string out;
    ASSERT_EQ(Run(p, &out, {}, {"--answer", "cancel"}), 0) << out;
    EXPECT_THAT(out, HasSubstr("the version answer is not encrypted with this game's key"));
    EXPECT_THAT(out, Not(HasSubstr("E2E Main v1")));
    server->Stop();

    StartVersionServer({"--game", (tmp / "game").string()});
    ASSERT_EQ(Run(p, &out), 0) << out;
    EXPECT_THAT(out, HasSubstr("E2E Main v1; tips: tips v1"));
    ExpectInstalled(p, v1);
}

TEST_F(VersionE2eTest, AVersionPublishedMidDownloadLeavesTheClientWithOneWholeVersion) {
    // A versioned tree behind a slow nginx; the answer points into its current folder.
    PublishOptions o;
    o.layout = PublishLayout::Versioned;
    o.outDir = tmp / "www/tree";
    o.packagesDir = tmp / "packages-v1";
    o.versionNum = 2;
    Publish(o);
    NginxOptions slow;
    slow.limitRate = "16k";
    NginxServer slowNginx(tmp / "www", slow);
    StartVersionServer({}, false, tmp / "www/tree", slowNginx.url("/tree"));

    const fs::path p = tmp / "persistent";
    Child client({REEF_BINARY, "run", "--data", (tmp / "game").string(), "--platform", "android",
                  "--persistent", p.string(), "--seconds", "60", "--log-level", "info"},
                 {}, tmp / "client.out");
    // Once the client holds version 2's list, version 3 is published.
    for (int i = 0;
         i < 2000 && slowNginx.accessLog().find("/tree/2/version.txt") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_THAT(slowNginx.accessLog(), HasSubstr("/tree/2/version.txt"));
    o.packagesDir = tmp / "packages-v2";
    o.versionNum = 3;
    Publish(o);
    ASSERT_EQ(client.Wait(), 0) << client.Output();
    EXPECT_THAT(client.Output(), HasSubstr("E2E Main v1; tips: tips v1"));
    ExpectInstalled(p, v1);
    EXPECT_THAT(slowNginx.accessLog(), Not(HasSubstr("/tree/3/")));

    std::string out;
    ASSERT_EQ(Run(p, &out), 0) << out;
    EXPECT_THAT(out, HasSubstr("E2E Main v2; tips: tips v2"));
    ExpectInstalled(p, v2);
}

TEST_F(VersionE2eTest, FirstStartUpdatesAndStartsTheNewScriptsASecondDownloadsNothing) {
    StartVersionServer();
    const fs::path p = tmp / "persistent";
    std::string out;
    ASSERT_EQ(Run(p, &out), 0) << out;
    EXPECT_THAT(out, HasSubstr("E2E Main v1; tips: tips v1"));
    EXPECT_THAT(out, HasSubstr("update: download"));
    EXPECT_THAT(out, HasSubstr("update: unpack"));
    ExpectInstalled(p, v1);
    std::size_t lines = 0;
    EXPECT_GT(MergedBytes(*nginx, 0, &lines), 0);

    ASSERT_EQ(Run(p, &out), 0) << out;
    EXPECT_THAT(out, HasSubstr("E2E Main v1; tips: tips v1"));
    EXPECT_THAT(out, Not(HasSubstr("update: download")));
    EXPECT_EQ(MergedBytes(*nginx, lines), 0) << "a second start downloads nothing";
}

TEST_F(VersionE2eTest, ARunKilledAtAnyStageIsCompletedByTheNextStart) {
    StartVersionServer();
    const fs::path base = tmp / "baseline";
    std::string out;
    ASSERT_EQ(Run(base, &out), 0) << out;
    ExpectInstalled(base, v1);
    UseTree(v2);
    const auto v2list = ReadVersionList(ReadFile(v2.tree / kPublishVersionList));

    for (const char* stage : {"download", "verify", "unpack", "commit-journal", "commit-move",
                              "commit-version", "commit"}) {
        SCOPED_TRACE(stage);
        const fs::path p = tmp / (std::string("killed-") + stage);
        CopyTree(base, p);
        const int killed = Run(p, &out, {std::string("REEF_KILL_AT=") + stage});
        ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << out;
        const bool journalled = std::string(stage).starts_with("commit");
        if (!journalled) {
            EXPECT_TRUE(SameList(ReadFile(p / "StreamingAssets/version.txt"),
                                 ReadFile(v1.tree / kPublishVersionList)))
                << "nothing is committed before the end";
            EXPECT_EQ(InstalledSet(p), &v1) << "the old files stand until the commit";
        }
        // A start without the network runs the old set or the new one, whole, with its list.
        Offline(true);
        ASSERT_EQ(Run(p, &out), 0) << out;
        Offline(false);
        const Content* seen = InstalledSet(p);
        ASSERT_NE(seen, nullptr) << "a mix of old and new files";
        EXPECT_EQ(seen, journalled ? &v2 : &v1);
        EXPECT_THAT(out, HasSubstr(seen == &v1 ? "E2E Main v1; tips: tips v1"
                                               : "E2E Main v2; tips: tips v2"));
        EXPECT_TRUE(SameList(ReadFile(p / "StreamingAssets/version.txt"),
                             ReadFile(seen->tree / kPublishVersionList)));
        EXPECT_FALSE(fs::exists(p / "StreamingAssets/.reef-update"));
        std::size_t lines = 0;
        MergedBytes(*nginx, 0, &lines);
        ASSERT_EQ(Run(p, &out), 0) << out;
        EXPECT_THAT(out, HasSubstr("E2E Main v2; tips: tips v2"));
        ExpectInstalled(p, v2);
        const std::int64_t again = MergedBytes(*nginx, lines);
        if (std::string(stage) == "download") {
            // The package saved before the kill is verified in place, not fetched again.
            EXPECT_EQ(again, v2list[1].size + v2list[2].size);
        } else {
            EXPECT_EQ(again, 0) << "every package was already downloaded";
        }
    }
}

TEST_F(VersionE2eTest, AFullDiskFailsTheUpdateAndTheNextStartCompletes) {
    StartVersionServer();
    const fs::path base = tmp / "baseline";
    std::string out;
    ASSERT_EQ(Run(base, &out), 0) << out;
    const struct {
        const char* name;
        const Content* content;
        const char* dialog;
    } cases[] = {
        // The stored 40 kB file makes the package larger than a file may grow.
        {"writing a package", &v3,
         "The network is unstable and the download of the data package failed. Please try "
         "again?"},
        // The package is small; the file it unpacks to is not.
        {"unpacking", &v2, "Update abnormal, please try again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = tmp / (std::string("full-") + c.name);
        CopyTree(base, p);
        UseTree(*c.content);
        {
            DiskFull full(30000);
            ASSERT_EQ(Run(p, &out, {}, {"--answer", "cancel"}), 0) << out;
        }
        EXPECT_THAT(out, HasSubstr(std::string("--answer cancel to the notice \"") + c.dialog));
        EXPECT_THAT(out, Not(HasSubstr("E2E Main")));
        EXPECT_TRUE(SameList(ReadFile(p / "StreamingAssets/version.txt"),
                             ReadFile(v1.tree / kPublishVersionList)))
            << "nothing is committed";
        ASSERT_EQ(Run(p, &out), 0) << out;
        EXPECT_THAT(out, HasSubstr("E2E Main " + std::string(c.content == &v3 ? "v3" : "v2")));
        ExpectInstalled(p, *c.content);
    }
}

TEST_F(VersionE2eTest, AForcedApplicationUpdateDownloadsThePackageAndCallsTheInstaller) {
    std::string apk(3 * 1048576 + 12345, '\0');
    for (std::size_t i = 0; i < apk.size(); ++i) apk[i] = char(i * 131 + (i >> 9));
    const fs::path file = tmp / "game-9.9.apk";
    std::ofstream(file, std::ios::binary) << apk;
    StartVersionServer({"--app-version", "9.9", "--force", "--apk", file.string()}, true);
    const fs::path p = tmp / "persistent";
    std::string out;
    ASSERT_EQ(Run(p, &out, {}, {"--answer", "confirm"}), 0) << out;
    EXPECT_THAT(out, HasSubstr("--answer confirm to the notice \"A new version(3.0M) is detected"));
    EXPECT_THAT(out, HasSubstr("update: download"));
    EXPECT_THAT(out, HasSubstr("NativeBridge.InstallAPK " + (p / "mervo.apk").string()));
    EXPECT_THAT(out, Not(HasSubstr("E2E Main")));
    EXPECT_TRUE(ReadFile(p / "mervo.apk") == apk);
}

}  // namespace
}  // namespace reef::test
