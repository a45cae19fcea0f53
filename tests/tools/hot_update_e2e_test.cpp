// The hot update end to end: a tree published from zip packages, served by nginx, fetched,
// verified, unpacked and committed as the version check does it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_const.h"
#include "core/data_folders.h"
#include "core/settings.h"
#include "download/downloader.h"
#include "download/hot_res_downloader.h"
#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/atomic_file.h"
#include "engine/io/thread_pool.h"
#include "engine/io/web_request.h"
#include "install/decompress_task.h"
#include "install/verify_compress_files_task.h"
#include "startup/main_thread_dispatcher.h"
#include "tests/install/unpack_fixture.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tests/update/ed25519_key.h"
#include "tools/publish.h"
#include "update/get_update_files_task.h"
#include "update/list_signature.h"
#include "update/register_update.h"
#include "update/update_manager.h"
#include "update/version_list.h"

namespace reef::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Enough packages to make merging visible, and few enough for the two-digit names to sort in
// numeric order.
constexpr int kPackages = 64;
// Bounds a wait in frames rather than in time, so a stalled step fails its expectation instead of
// hanging the run.
constexpr int kFrameBudget = 200000;

// An empty component whose only use is to own the coroutines the tests start.
struct Host : Component {
    std::string TypeName() const override { return "Host"; }
};

// One package's entries: name inside the zip -> bytes.
using Entries = std::map<std::string, std::string>;

// Pads to two digits, so 5 gives pkg_05.zip and sorts before pkg_10.zip. The tests compare lists
// in this order.
std::string PackageName(int i) {
    return "pkg_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".zip";
}

// A few files in nested folders below a folder of the package's own; `generation` changes the
// bytes (and the sizes) of a new version.
Entries MakeEntries(int i, int generation) {
    // The seed depends only on the arguments, so the same package and generation always give the
    // same bytes, and a test can rebuild the expected contents. Package 5 has seed 39595 in
    // generation 0 and 144324 in generation 1.
    std::mt19937 rng(std::uint32_t(i * 7919 + generation * 104729));
    const std::string root = "res/p" + std::to_string(i) + "/";
    Entries out;
    const char* names[] = {"a.bytes", "sub/b.lua", "sub/deeper/c.txt", "d.bin"};
    for (int k = 0; k < 4; ++k) {
        // Sizes run from 200 to 2699 bytes in generation 0 and from 237 to 2736 in generation 1.
        // The random part is drawn anew, so a single file can also shrink between generations.
        std::string bytes(std::size_t(200 + rng() % 2500 + generation * 37), '\0');
        // Half random, half repetitive: deflate has something to do either way.
        for (std::size_t j = 0; j < bytes.size(); ++j)
            bytes[j] = j % 2 ? char(rng()) : char('a' + (j / 64) % 26);
        // The map sorts by full name, so a.bytes comes first and sub/deeper/c.txt last. Tests rely
        // on this when they pick an entry with begin() or std::prev(end()).
        out[root + names[k]] = std::move(bytes);
    }
    return out;
}

void WritePackage(const fs::path& dir, int i, const Entries& entries) {
    std::vector<ZipEntry> zip;
    // Collects each prefix that ends in a slash: res/p5/sub/b.lua gives res/, res/p5/ and
    // res/p5/sub/. The set drops repeats and sorts a parent before its children, so the zip lists
    // a folder before what lies in it.
    std::set<std::string> folders;
    for (const auto& [name, bytes] : entries)
        for (auto pos = name.find('/'); pos != std::string::npos; pos = name.find('/', pos + 1))
            folders.insert(name.substr(0, pos + 1));
    for (const auto& f : folders) zip.push_back(Folder(f));
    bool stored = i % 3 == 0;  // some packages keep their entries uncompressed
    for (const auto& [name, bytes] : entries)
        zip.push_back({name, bytes, ZipEntry::Kind::File, stored});
    WriteZip(dir / PackageName(i), zip);
}

// Packages 0..count-1 of the first generation written to `dir`; their entries.
std::vector<Entries> WritePackages(const fs::path& dir, int count) {
    // The index in the result is the package number, so a test can replace packages[i] when it
    // rewrites package i.
    std::vector<Entries> packages;
    for (int i = 0; i < count; ++i) {
        packages.push_back(MakeEntries(i, 0));
        WritePackage(dir, i, packages.back());
    }
    return packages;
}

// `reef publish` of the packages in `packages` to `out`, on top of `base` when given.
PublishResult PublishTree(const fs::path& packages, const fs::path& out,
                          const fs::path& base = {}) {
    PublishOptions options;
    options.packagesDir = packages;
    options.outDir = out;
    // An empty path means no base; the option is then left unset rather than set to an empty
    // folder.
    if (!base.empty()) options.baseDir = base;
    return Publish(options);
}

// Requests for the merged file in nginx's access log, and the body bytes they carried.
struct Served {
    int requests = 0;
    std::int64_t bytes = 0;
};

// Reads the whole log at each call, so the totals are cumulative for one server instance. A test
// that wants the cost of a later pass compares with an earlier total.
Served ServedMerged(const NginxServer& nginx) {
    Served out;
    std::istringstream in(nginx.accessLog());
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 is a prefix test, so requests for the version files or the
        // signature are not counted.
        if (line.rfind("GET /res_bundle_data.dat", 0) != 0) continue;
        ++out.requests;
        // GET /res_bundle_data.dat 206 1234 bytes=0-1233
        std::istringstream rest(line.substr(line.find(' ', 4) + 1));
        int status = 0;
        std::int64_t bytes = 0;
        // The search for a space began at index 4, past "GET ", so it found the one behind the
        // path and left "206 1234 ...". The status is read only to reach the byte count; requests
        // are counted whatever their status.
        rest >> status >> bytes;
        out.bytes += bytes;
    }
    return out;
}

// Plays the client inside the test: coroutines, web requests and the dispatcher advance only while
// Frames steps the loop. Much of the state is static, such as AppConst, Settings and the two
// singletons, so what one RunUpdate leaves behind is what the next one starts from.
class HotUpdateE2eTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The reset has to come before UpdateMode is set, or it would undo it.
        AppConst::ResetToDefaults();
        AppConst::UpdateMode = true;
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        // Puts the client's data below the temporary folder, so each test starts without an
        // installed version.
        Application::SetPersistentDataPath((tmp / "persistent").string());
        RegisterUpdate();  // progress reaches UpdateManager
        // Needed for work that other threads hand back to the main thread.
        GameObject::Create("Dispatcher")->AddComponent<MainThreadDispatcher>();
        host = GameObject::Create("AppMain")->AddComponent<Host>();
    }
    void TearDown() override {
        EngineTest::TearDown();
        // The I/O thread stops before the last pump, so that nothing new can arrive behind it.
        // AppConst is reset last, when no task is left to read it.
        WebRequest::ShutdownIoThread();
        WebRequest::PumpMainThread();
        ThreadPool::Shutdown();
        AppConst::ResetToDefaults();
    }

    // Steps frames until `done`; false when the frame budget ran out.
    static bool Frames(const std::function<bool()>& done) {
        // The condition is tested before each step, so one that already holds costs no frame, and
        // once more after the last step, so its effect still counts.
        for (int i = 0; i < kFrameBudget; ++i) {
            if (done()) return true;
            WebRequest::WaitForEvents(0.002);
            // Advances game time by a fixed thirtieth of a second, however long the real frame
            // took.
            Loop::Step(1.0 / 30);
        }
        return done();
    }

    std::string Fetch(const std::string& url) {
        auto request = WebRequest::Get(url);
        auto op = request->SendWebRequest();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // be used in a function that returns a string.
        EXPECT_TRUE(Frames([&] { return request->isDone(); }));
        EXPECT_EQ(request->result(), WebRequestResult::Success) << request->error();
        return request->data();
    }

    // What one pass of the version check did.
    struct Pass {
        std::vector<std::string> downloaded;  // updateFiles
        std::vector<std::string> unpacked;    // needUncompressFiles
        // Stays 0 when nothing had to be downloaded.
        int units = 0;                        // downloader units fetched
        // True until a download fails, so a pass with nothing to fetch counts as successful.
        bool downloadOk = true;
        std::optional<std::string> unpackError;
    };

    // The version check's resource path: the remote number, the file list, the download in
    // merge mode, the verification, the unpacking and the commit.
    Pass RunUpdate(const std::string& url) {
        // Each early return leaves before Complete, so the installed list stays as it was and the
        // next call starts from that state. The returned names are filled in even for a pass that
        // fails later.
        Pass pass;
        const std::string num = Fetch(url + "/" + AppConst::HotresVersionNum + "?t=1");
        // The task has to live to the end of the function: its coroutine runs on it, and
        // verification and unpacking are both built from it.
        auto task = std::make_unique<GetUpdateFilesTask>(url, DataFolders::DataZipPath(), num);
        // Empty means the callback has not run, while an empty string means it ran and reported
        // success. A plain string could not tell the two apart.
        std::optional<std::string> listError;
        task->OnCompelete = [&](const std::string& e) { listError = e; };
        host->StartCoroutine(task->Run());
        EXPECT_TRUE(Frames([&] { return task->isFinish; }));
        EXPECT_EQ(listError, std::optional<std::string>("")) << "the list task";
        for (auto& e : task->updateFiles) pass.downloaded.push_back(e.fileName);
        for (auto& e : task->needUncompressFiles) pass.unpacked.push_back(e.fileName);
        // A zero download size alone does not end the pass. After a failed unpacking the packages
        // are already on disk, yet there is still an update to unpack and commit.
        if (task->totalSize == 0 && !task->hasUpdate()) return pass;

        if (!task->updateFiles.empty()) {
            Tormik::Downloader::MaxMergeCount = 524288;
            Download::HotResDownloader* d = Download::HotResDownloader::Get();
            d->SetDownloadFiles(task->updateFiles, url, DataFolders::DataZipPath());
            // Three states: still running, failed and succeeded. Waiting on has_value() lets a
            // failed download end the wait as well.
            std::optional<bool> ok;
            d->StartWithCB([&](bool s) { ok = s; });
            EXPECT_TRUE(Frames([&] { return ok.has_value(); })) << "the download";
            EXPECT_EQ(ok, d->IsSuccess());
            pass.downloadOk = d->IsSuccess();
            if (!pass.downloadOk) return pass;  // the version check asks the user to retry
            // Both sizes must equal what the list task announced, so the progress shown to the
            // user ends at exactly 100 percent.
            EXPECT_EQ(d->AllSize(), task->totalSize);
            EXPECT_EQ(d->CurrentSize(), task->totalSize);
            EXPECT_EQ(UpdateManager::Instance().percent, 1.0f);
            // There may be no downloader object to ask; units then keeps its 0.
            if (d->downloader()) {
                pass.units = d->downloader()->successCount();
                EXPECT_EQ(d->downloader()->errorCount(), 0);
            }
        }

        // Runs even if nothing was downloaded in this pass, as on a retry after a failed
        // unpacking.
        auto verify = std::make_shared<VerifyCompressFilesTask>(*task);
        host->StartCoroutine(verify->Run());
        EXPECT_TRUE(Frames([&] { return verify->isFinish; })) << "the verification";
        EXPECT_TRUE(verify->verify);
        EXPECT_THAT(verify->failedList, IsEmpty());

        auto unpack = std::make_shared<DecompressTask>(*task);
        host->StartCoroutine(unpack->Run());
        EXPECT_TRUE(Frames([&] { return unpack->isFinish; })) << "the unpacking";
        pass.unpackError = unpack->error;
        // Checked before the error, so the progress has to reach 1 even when a package failed to
        // unpack.
        EXPECT_EQ(UpdateManager::Instance().decompressPercent.load(), 1.0f);
        if (pass.unpackError) return pass;  // the version check asks the user to retry

        // The commit. It comes last because it makes the new list the installed one: done earlier,
        // a failed unpacking would look like a finished update and would not be repeated.
        UpdateManager::Instance().Complete(0);
        return pass;
    }

    // Every entry of every package, unpacked into the data folder, byte for byte.
    void ExpectUnpacked(const std::vector<Entries>& packages) const {
        // Compared through EXPECT_TRUE, so a failure names the file instead of printing its binary
        // contents.
        const fs::path data = DataFolders::DataPath();
        for (const Entries& entries : packages)
            for (const auto& [name, bytes] : entries)
                EXPECT_TRUE(ReadFile(data / name) == bytes) << name;
    }

    // The installed list equals the published one.
    void ExpectInstalled(const fs::path& tree) const {
        const fs::path data = DataFolders::DataPath();
        const auto installed = ReadVersionList(ReadFile(data / AppConst::HotresVersion));
        const auto published = ReadVersionList(ReadFile(tree / kPublishVersionList));
        // Guards the indexing below. A fatal failure leaves only this helper, and the calling test
        // goes on.
        ASSERT_EQ(installed.size(), published.size());
        // Compares by position, so the order of the records counts too. startPos and endPos matter
        // because a later version moves them even for packages that did not change.
        for (std::size_t i = 0; i < installed.size(); ++i) {
            SCOPED_TRACE(published[i].fileName);
            EXPECT_EQ(installed[i].fileName, published[i].fileName);
            EXPECT_EQ(installed[i].md5, published[i].md5);
            EXPECT_EQ(installed[i].check, published[i].check);
            EXPECT_EQ(installed[i].size, published[i].size);
            EXPECT_EQ(installed[i].module, published[i].module);
            EXPECT_EQ(installed[i].startPos, published[i].startPos);
            EXPECT_EQ(installed[i].endPos, published[i].endPos);
        }
    }

    TempDir tmp;
    // Not owned: the component belongs to its game object.
    Host* host = nullptr;
    LogRecorder log;
};

// Three situations on one client: a fresh install, a check with nothing new, and an upgrade from
// tree1 to tree2. The request log shows what was fetched, and the data folder shows what was
// written.
TEST_F(HotUpdateE2eTest, PublishedTreeInstallsAndASecondVersionFetchesOnlyWhatChanged) {
    if (!NginxServer::Available()) GTEST_SKIP() << NginxServer::MissingReason();

    std::vector<Entries> packages = WritePackages(tmp / "v1", kPackages);
    std::vector<std::string> names;
    for (int i = 0; i < kPackages; ++i) names.push_back(PackageName(i));
    const PublishResult published1 = PublishTree(tmp / "v1", tmp / "tree1");
    ASSERT_EQ(published1.records.size(), std::size_t(kPackages));

    {
        // The block ends this server before the second one starts. Separate work folders keep
        // their logs apart, so the counts for version 2 begin at zero.
        NginxServer nginx(tmp / "tree1", {.limitRate = {}, .workDir = tmp / "nginx1"});
        const std::string url = nginx.url("");

        const Pass first = RunUpdate(url);
        EXPECT_TRUE(first.downloadOk);
        EXPECT_EQ(first.unpackError, std::nullopt);
        EXPECT_THAT(first.downloaded, ElementsAreArray(names));
        EXPECT_THAT(first.unpacked, ElementsAreArray(names));
        // Adjacent packages share requests: far fewer than one per package.
        const Served served = ServedMerged(nginx);
        // One request per unit also means that no unit had to be repeated.
        EXPECT_EQ(served.requests, first.units);
        // Fewer than 16 requests for 64 packages.
        EXPECT_LT(served.requests, kPackages / 4);
        // The bodies add up to the size of the merged file, so no part was fetched twice.
        EXPECT_EQ(served.bytes, std::int64_t(published1.mergedBytes));
        ExpectUnpacked(packages);
        ExpectInstalled(tmp / "tree1");
        // The packages arrive as ranges of the merged file, so this checks that they were cut
        // apart at the right offsets.
        for (const auto& name : names)
            EXPECT_TRUE(ReadFile(fs::path(DataFolders::DataZipPath()) / name) ==
                        ReadFile(tmp / "tree1" / name))
                << name;

        // Nothing changed on the server: nothing to fetch or unpack.
        const Pass again = RunUpdate(url);
        EXPECT_THAT(again.downloaded, IsEmpty());
        EXPECT_THAT(again.unpacked, IsEmpty());
        // The count is cumulative, so an equal value means the second pass asked for nothing.
        EXPECT_EQ(ServedMerged(nginx).requests, served.requests);
        ExpectInstalled(tmp / "tree1");
    }

    // Version 2: three packages apart from each other change (and grow, so that every range
    // after the first one moves).
    const std::vector<int> changed = {5, 30, 57};
    // The new version starts as an exact copy, so the 61 other packages keep their bytes and their
    // checksums.
    fs::copy(tmp / "v1", tmp / "v2");
    std::vector<std::string> changedNames;
    for (int i : changed) {
        // From here on packages describes version 2, which ExpectUnpacked compares with at the
        // end.
        packages[std::size_t(i)] = MakeEntries(i, 1);
        WritePackage(tmp / "v2", i, packages[std::size_t(i)]);
        changedNames.push_back(PackageName(i));
    }
    const PublishResult published2 = PublishTree(tmp / "v2", tmp / "tree2", tmp / "tree1");
    EXPECT_EQ(published2.changed, changed.size());
    EXPECT_EQ(published2.versionNum, published1.versionNum + 1);

    // An unchanged package's unpacked file marked: unpacking only the changed ones keeps it.
    const fs::path data = DataFolders::DataPath();
    // Package 0 is not among the changed ones. If it were unpacked again, the marker written here
    // would be overwritten.
    const std::string untouched = packages[0].begin()->first;
    const std::string original = packages[0].begin()->second;
    WriteFileAtomically((data / untouched).string(), "not unpacked again");

    NginxServer nginx(tmp / "tree2", {.limitRate = {}, .workDir = tmp / "nginx2"});
    const std::string url = nginx.url("");
    const Pass second = RunUpdate(url);
    EXPECT_TRUE(second.downloadOk);
    EXPECT_EQ(second.unpackError, std::nullopt);
    EXPECT_THAT(second.downloaded, ElementsAreArray(changedNames));
    EXPECT_THAT(second.unpacked, ElementsAreArray(changedNames));
    const Served served = ServedMerged(nginx);
    EXPECT_EQ(served.requests, 3);  // not adjacent: one each
    EXPECT_EQ(second.units, 3);
    std::int64_t changedBytes = 0;
    // The expected total comes from the zip files themselves, so even a few bytes fetched beyond
    // the three ranges would show.
    for (int i : changed) changedBytes += std::int64_t(fs::file_size(tmp / "v2" / PackageName(i)));
    EXPECT_EQ(served.bytes, changedBytes);

    EXPECT_EQ(ReadFile(data / untouched), "not unpacked again");
    // The marker has done its work; the real contents go back because ExpectUnpacked checks the
    // unchanged packages as well.
    WriteFileAtomically((data / untouched).string(), original);
    ExpectUnpacked(packages);
    ExpectInstalled(tmp / "tree2");

    // The upgrade must have been committed, or this pass would find the same three packages again.
    const Pass third = RunUpdate(url);
    EXPECT_THAT(third.downloaded, IsEmpty());
    EXPECT_THAT(third.unpacked, IsEmpty());
    EXPECT_EQ(ServedMerged(nginx).requests, 3);
}

// A damaged merged file on the server fails the download and installs nothing; once the tree is
// repaired, the retry (same version number, cached list) installs everything.
TEST_F(HotUpdateE2eTest, ADamagedMergedFileFailsTheRunAndTheRetryInstallsTheRepairedTree) {
    if (!NginxServer::Available()) GTEST_SKIP() << NginxServer::MissingReason();
    std::vector<Entries> packages = WritePackages(tmp / "v1", 8);
    const PublishResult published = PublishTree(tmp / "v1", tmp / "tree");
    const fs::path merged = tmp / "tree" / kPublishMergedFile;
    const std::string good = ReadFile(merged);
    std::string bad = good;
    const FileEntity& victim = published.records[3];
    // The middle of the range lies inside the fourth package. XOR with a nonzero mask always
    // changes the byte, and the file keeps its length, so only a check of the contents can notice
    // it.
    bad[(victim.startPos + victim.endPos) / 2] ^= 0x5a;
    WriteFileAtomically(merged.string(), bad);

    NginxServer nginx(tmp / "tree", {.limitRate = {}, .workDir = tmp / "nginx"});
    const std::string url = nginx.url("");
    const fs::path data = DataFolders::DataPath();
    const Pass failed = RunUpdate(url);
    EXPECT_FALSE(failed.downloadOk);
    EXPECT_FALSE(fs::exists(data / AppConst::HotresVersion)) << "nothing installed";
    EXPECT_FALSE(fs::exists(data / packages[3].begin()->first));
    // The damaged package may not stay in the zip folder, where a later pass could take it for a
    // finished download.
    EXPECT_FALSE(fs::exists(fs::path(DataFolders::DataZipPath()) / victim.fileName));
    // Kept because the log goes on counting across the retry.
    const int attempts = ServedMerged(nginx).requests;
    EXPECT_GT(attempts, 1) << "retried";

    // The same server goes on running; it reads the file from disk, so the repair needs no
    // restart.
    WriteFileAtomically(merged.string(), good);
    const Pass retry = RunUpdate(url);
    EXPECT_TRUE(retry.downloadOk);
    EXPECT_EQ(retry.unpackError, std::nullopt);
    EXPECT_EQ(retry.downloaded.size(), packages.size());
    ExpectUnpacked(packages);
    ExpectInstalled(tmp / "tree");
    // One request more, since the eight adjacent packages fit into a single merged range.
    EXPECT_EQ(ServedMerged(nginx).requests, attempts + 1);
}

// An unpacking that fails commits nothing. The retry finds the changed packages already
// downloaded, so it fetches and verifies nothing, unpacks them again and commits.
TEST_F(HotUpdateE2eTest, AFailedUnpackingIsRetriedFromTheDownloadedPackages) {
    if (!NginxServer::Available()) GTEST_SKIP() << NginxServer::MissingReason();
    std::vector<Entries> packages = WritePackages(tmp / "v1", 8);
    PublishTree(tmp / "v1", tmp / "tree1");
    {
        NginxServer nginx(tmp / "tree1", {.limitRate = {}, .workDir = tmp / "nginx1"});
        const Pass first = RunUpdate(nginx.url(""));
        // Fatal, because the rest of the test needs version 1 fully installed.
        ASSERT_TRUE(first.downloadOk);
        ASSERT_EQ(first.unpackError, std::nullopt);
    }
    fs::copy(tmp / "v1", tmp / "v2");
    for (int i : {2, 4}) {
        packages[std::size_t(i)] = MakeEntries(i, 1);
        WritePackage(tmp / "v2", i, packages[std::size_t(i)]);
    }
    PublishTree(tmp / "v2", tmp / "tree2", tmp / "tree1");
    // A folder where an entry's file goes: that package cannot unpack.
    const fs::path data = DataFolders::DataPath();
    // The last entry in name order, res/p4/sub/deeper/c.txt.
    const fs::path blocker = data / std::prev(packages[4].end())->first;
    // The installed file has to go first, since a folder cannot be created where a file exists.
    fs::remove(blocker);
    // The inner folder keeps the blocker from being empty, so a plain remove cannot clear it away.
    fs::create_directories(blocker / "in the way");

    NginxServer nginx(tmp / "tree2", {.limitRate = {}, .workDir = tmp / "nginx2"});
    const std::string url = nginx.url("");
    const Pass failed = RunUpdate(url);
    EXPECT_TRUE(failed.downloadOk);
    const std::vector<std::string> changed{PackageName(2), PackageName(4)};
    // The download succeeds for both packages, which is what the retry builds on.
    EXPECT_THAT(failed.downloaded, ElementsAreArray(changed));
    ASSERT_NE(failed.unpackError, std::nullopt);
    // The message has to name the entry that could not be written, in quotes.
    EXPECT_NE(failed.unpackError->find("'" + std::prev(packages[4].end())->first + "'"),
              std::string::npos)
        << *failed.unpackError;
    ExpectInstalled(tmp / "tree1");  // nothing committed

    // remove_all, because the blocker is a folder with contents.
    fs::remove_all(blocker);
    const Pass retry = RunUpdate(url);
    // Empty here but not in the next line: whether a package is fetched depends on the zip folder,
    // and whether it is unpacked depends on the installed list.
    EXPECT_THAT(retry.downloaded, IsEmpty());
    EXPECT_THAT(retry.unpacked, ElementsAreArray(changed));
    EXPECT_EQ(retry.unpackError, std::nullopt);
    EXPECT_EQ(ServedMerged(nginx).requests, 2);  // the failed pass's two
    ExpectUnpacked(packages);
    ExpectInstalled(tmp / "tree2");
}

// The three refused cases run only the list task, because RunUpdate expects that step to succeed.
// The correctly signed tree then goes through the whole update.
TEST_F(HotUpdateE2eTest, ASignedTreeInstallsAndAChangedUnsignedOrForeignListInstallsNothing) {
    if (!NginxServer::Available()) GTEST_SKIP() << NginxServer::MissingReason();
    std::vector<Entries> packages = WritePackages(tmp / "pk", 4);
    PublishTree(tmp / "pk", tmp / "tree");
    // The client is given the public half of key; other signs correctly but is not the key the
    // client knows.
    const TestKey key, other;
    const fs::path list = tmp / "tree" / AppConst::HotresVersion;
    const std::string published = ReadFile(list);
    NginxServer nginx(tmp / "tree", {.limitRate = {}, .workDir = tmp / "nginx"});
    const std::string url = nginx.url("");

    struct Case {
        const char* name;
        std::string list;
        std::optional<std::string> signature;  // none: no signature file
        // Part of the expected message: a missing signature must read differently from one that
        // does not match.
        const char* error;
    };
    std::string changed = published;
    // Flips one bit of the last byte. The length stays the same, so the signature is what gives
    // the change away.
    changed[changed.size() - 1] ^= 1;
    for (const Case& c :
         {Case{"one byte changed", changed, key.Sign(published), "does not match"},
          Case{"signature removed", published, std::nullopt, "could not be fetched"},
          Case{"another key", published, other.Sign(published), "does not match"}}) {
        SCOPED_TRACE(c.name);
        Settings::Set(ListSignature::kSettingKey, key.PublicPem());
        WriteFileAtomically(list.string(), c.list);
        // Removes the signature of the case before, without which "signature removed" would still
        // find one. On the first round there is none, and fs::remove accepts that.
        fs::remove(list.string() + ".sig");
        if (c.signature) WriteFileAtomically(list.string() + ".sig", *c.signature);
        auto task = std::make_unique<GetUpdateFilesTask>(url, DataFolders::DataZipPath(), "1");
        std::optional<std::string> error;
        task->OnCompelete = [&](const std::string& e) { error = e; };
        host->StartCoroutine(task->Run());
        ASSERT_TRUE(Frames([&] { return task->isFinish; }));
        // Fatal, because the next lines read the message.
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find(c.error), std::string::npos) << *error;
        EXPECT_NE(error->find(url + "/version.txt"), std::string::npos) << *error;
        EXPECT_THAT(task->updateFiles, IsEmpty());
        // A refused list may not be stored either, or a later pass could pick it up from disk
        // without checking it.
        EXPECT_FALSE(fs::exists(fs::path(DataFolders::DataPath()) / AppConst::HotresRemoteVersion));
        // Refusal comes before any package data is requested.
        EXPECT_EQ(ServedMerged(nginx).requests, 0);
    }

    WriteFileAtomically(list.string(), published);
    // Signed with the key the loop left in Settings, so this run passes the check rather than
    // going without one.
    WriteFileAtomically(list.string() + ".sig", key.Sign(published));
    const Pass pass = RunUpdate(url);
    EXPECT_TRUE(pass.downloadOk);
    EXPECT_EQ(pass.downloaded.size(), 4u);
    ExpectUnpacked(packages);
    ExpectInstalled(tmp / "tree");
}

}  // namespace
}  // namespace reef::test
