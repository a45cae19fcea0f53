/*
 * Runs the task that unpacks a list of zip packages on the thread pool and checks the files, the
 * progress, the logs and the collected error. Each test writes its zips into a temporary folder,
 * describes them as FileEntity records, runs a task to its end and then reads the results from
 * disk. Progress and log lines may arrive on worker threads, so the fixture guards its list with a
 * mutex and the log recorders listen to any thread.
 */
#include "install/decompress_task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "install/decompress_progress.h"
#include "tests/install/unpack_fixture.h"
#include "tests/support/log_recorder.h"

namespace reef {
namespace {

namespace fs = std::filesystem;
using test::LogRecorder;
using test::ReadFile;
using test::WriteZip;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

class DecompressTest : public test::UnpackTest {
protected:
    void SetUp() override {
        UnpackTest::SetUp();
        DecompressProgress::SetSink([this](float p) {
            // The sink may be called from a worker while the test reads the list, so both sides
            // take the same mutex.
            std::lock_guard lock(mu);
            progress.push_back(p);
        });
    }
    // Returns a copy made under the lock, so callers can compare it without holding the mutex.
    std::vector<float> Progress() {
        std::lock_guard lock(mu);
        return progress;
    }
    std::mutex mu;
    std::vector<float> progress;
};

TEST_F(DecompressTest, UnpacksEveryPackageReportingProgress) {
    // The data folder and its parent do not exist yet; one file is installed already.
    const fs::path data = tmp / "persistent/StreamingAssets";
    WriteZip(tmp / "zips/a.zip", {{"a", "A"}, {"arts/pathbin", "paths"}});
    WriteZip(tmp / "zips/b.zip", {{"b", "new B"}});
    WriteZip(tmp / "zips/c.zip", {{"c", "C"}, {"lua/lua_a_b/Cat.lua", "return 1"}});
    std::vector<FileEntity> files{Package(tmp / "zips/a.zip", data),
                                  Package(tmp / "zips/b.zip", data),
                                  Package(tmp / "zips/c.zip", data)};
    // One worker: the coordinating work must not keep it while the packages wait for it.
    ThreadPool::SetMaxThreads(1, 1);
    LogRecorder log(LogRecorder::From::AnyThread);
    auto task = std::make_shared<DecompressTask>(files);
    Start(*task);
    WaitForEnd(*task);
    ThreadPool::SetMaxThreads(4, 4);
    // Puts an older b over the one just installed, so the second task has to overwrite an existing
    // file to pass.
    tmp.Write("persistent/StreamingAssets/b", "old B");
    auto again = std::make_shared<DecompressTask>(std::vector<FileEntity>{files[1]});
    RunToEnd(*again);

    EXPECT_EQ(task->error, std::nullopt);
    EXPECT_EQ(again->error, std::nullopt);
    EXPECT_EQ(ReadFile(data / "a"), "A");
    EXPECT_EQ(ReadFile(data / "arts/pathbin"), "paths");
    EXPECT_EQ(ReadFile(data / "b"), "new B");
    EXPECT_EQ(ReadFile(data / "lua/lua_a_b/Cat.lua"), "return 1");
    EXPECT_TRUE(fs::exists(tmp / "zips/a.zip"));  // packages stay
    // Three packages report 0 at the start and then a third more as each one finishes. The second
    // task, with one package, starts again at 0 and goes straight to 1.
    EXPECT_THAT(Progress(), ElementsAre(0.f, FloatEq(1.f / 3), FloatEq(2.f / 3), 1.f, 0.f, 1.f));
    EXPECT_EQ(log.Count("Decompress完毕!"), 2u);
    EXPECT_EQ(log.Count("Decomress finish"), 2u);
}

TEST_F(DecompressTest, FailedPackagesAddTheirMessagesToErrorAndTheOthersStillUnpack) {
    const fs::path data = tmp / "data";
    tmp.Write("zips/broken.zip", "not a zip");
    WriteZip(tmp / "zips/good.zip", {{"good", "G"}});
    // Unpacked into data, this entry would land beside that folder at escape, which is the path
    // checked for absence below.
    WriteZip(tmp / "zips/deep.zip", {{"../escape", "E"}});
    std::vector<FileEntity> files{Package(tmp / "zips/broken.zip", data),
                                  Package(tmp / "zips/good.zip", data),
                                  Package(tmp / "zips/deep.zip", data)};
    LogRecorder log(LogRecorder::From::AnyThread);
    // The good package stands between the two bad ones in the list, so a failure on either side
    // must not stop it.
    auto task = std::make_shared<DecompressTask>(files);
    RunToEnd(*task);

    EXPECT_EQ(ReadFile(data / "good"), "G");
    EXPECT_FALSE(fs::exists(tmp / "escape"));
    ASSERT_TRUE(task->error.has_value());
    // "\n" + first message + "\n" + second, in the order the packages failed.
    const std::string& error = *task->error;
    ASSERT_EQ(error.front(), '\n');
    // For an error of "\nAB\nCD" the search from 1 finds the second break at 3, so first is the 2
    // characters AB and second is CD. This works because no message contains a line break itself.
    const std::string first = error.substr(1, error.find('\n', 1) - 1);
    const std::string second = error.substr(error.find('\n', 1) + 1);
    // Packages run in parallel and may fail in either order, so the two messages are compared as a
    // set.
    EXPECT_THAT((std::vector<std::string>{first, second}),
                UnorderedElementsAre(HasSubstr("broken.zip': not a readable zip archive"),
                                     HasSubstr("deep.zip': entry '../escape' leaves")));
    EXPECT_THAT(log.Errors(), UnorderedElementsAre("解压失败:" + first, "解压失败:" + second));
}

// Packages that hold the same file: it ends up as the last of them in the list has it, however
// the workers interleave; each package's other files and other folders are untouched by that.
TEST_F(DecompressTest, AFileSeveralPackagesHoldComesFromTheLastOfThemInTheList) {
    const fs::path data = tmp / "data", other = tmp / "other";
    std::vector<FileEntity> files;
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        const fs::path zip = tmp / ("zips/p" + n + ".zip");
        // Package 3 spells the shared path with a leading ./ and must still count as holding the
        // same file. The own files shrink from 1,200,000 bytes in package 0 to 200,000 in package
        // 5, so the packages take unequal time and list order is not simply finishing order.
        WriteZip(zip, {{i == 3 ? "./shared/same.txt" : "shared/same.txt", "from " + n},
                       {"own" + n, std::string(std::size_t(200000) * (6 - i), char('a' + i))}});
        files.push_back(Package(zip, data));
    }
    WriteZip(tmp / "zips/elsewhere.zip", {{"shared/same.txt", "elsewhere"}});
    // It is last in the list and has the same relative path, but it unpacks into another folder,
    // so it must not take the file away from package 5.
    files.push_back(Package(tmp / "zips/elsewhere.zip", other));
    ThreadPool::SetMaxThreads(4, 4);
    LogRecorder log(LogRecorder::From::AnyThread);
    // Thread timing differs from run to run, so the result is checked several times, each from an
    // empty folder so that files of the previous run cannot satisfy the checks.
    for (int run = 0; run < 3; ++run) {
        fs::remove_all(data);
        auto task = std::make_shared<DecompressTask>(files);
        RunToEnd(*task);
        ASSERT_EQ(task->error, std::nullopt);
        EXPECT_EQ(ReadFile(data / "shared/same.txt"), "from 5") << run;
        EXPECT_EQ(ReadFile(other / "shared/same.txt"), "elsewhere");
        for (int i = 0; i < 6; ++i) EXPECT_TRUE(fs::exists(data / ("own" + std::to_string(i))));
    }
    EXPECT_THAT(log.Warnings(), Contains(HasSubstr("p0.zip: 1 files (\"shared/same.txt\" first) "
                                                   "are left to later packages")));
}

TEST_F(DecompressTest, EmptyOrStoppedTasks) {
    WriteZip(tmp / "zips/a.zip", {{"a", "A"}});
    struct Case {
        const char* what;
        int packages;
        bool stop;
    };
    for (const Case& c : {Case{"empty", 0, false}, Case{"stopped", 1, true}}) {
        SCOPED_TRACE(c.what);
        std::vector<FileEntity> files;
        if (c.packages) files.push_back(Package(tmp / "zips/a.zip", tmp / "data"));
        auto task = std::make_shared<DecompressTask>(files);
        // Set before the task starts, so the stopped case must not unpack even its first package.
        task->isStop = c.stop;
        RunToEnd(*task);
        // Draining the pool before looking makes the absence of the file final and not just a
        // matter of timing.
        ThreadPool::Shutdown();  // runs anything queued
        EXPECT_EQ(task->error, std::nullopt);
        // An empty list counts as finished, a stopped task does not, and neither of them sets an
        // error or reports progress, not even the opening 0.
        EXPECT_EQ(task->finish, !c.stop);
        EXPECT_FALSE(fs::exists(tmp / "data/a"));
        EXPECT_TRUE(Progress().empty());
    }
}

}  // namespace
}  // namespace reef
