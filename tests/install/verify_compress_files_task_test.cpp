#include "install/verify_compress_files_task.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "crypto/digest.h"
#include "install/arrival_checks.h"
#include "tests/install/unpack_fixture.h"
#include "tests/support/log_recorder.h"

namespace reef {
namespace {

using test::LogRecorder;
using ::testing::ElementsAreArray;

class VerifyTest : public test::UnpackTest {
protected:
    // n packages p00.zip, p01.zip, ... in the zip folder; only those in `present` exist.
    std::vector<FileEntity> Packages(int n, std::vector<int> present = {}) {
        std::vector<FileEntity> list;
        for (int i = 0; i < n; ++i) {
            const std::string name = std::string("p") + char('0' + i / 10) + char('0' + i % 10);
            const auto zip = tmp / ("zips/" + name + ".zip");
            if (std::count(present.begin(), present.end(), i))
                tmp.Write("zips/" + name + ".zip", name);
            list.push_back(Package(zip, tmp / "data"));
        }
        return list;
    }
    static int IndexOf(const FileEntity& e) { return std::stoi(e.fileName.substr(1, 2)); }
};

TEST_F(VerifyTest, SplitsIntoSharesOfFiveCappedByTheWorkerCount) {
    struct Case {
        int packages, cap;
        std::vector<int> shareStarts;
    };
    for (const Case& c :
         {Case{4, 10, {0}}, Case{5, 10, {0}}, Case{9, 10, {0}}, Case{10, 10, {0, 5}},
          Case{23, 10, {0, 5, 10, 15}}, Case{23, 2, {0, 11}}}) {
        SCOPED_TRACE(std::to_string(c.packages) + " packages, cap " + std::to_string(c.cap));
        ThreadManager::MaxWorkerThreads = c.cap;
        LogRecorder log;
        // Every package is missing, so each share fails at its first package: failedList holds
        // the first package of every share.
        auto task = std::make_shared<VerifyCompressFilesTask>(Packages(c.packages));
        RunToEnd(*task);
        EXPECT_FALSE(task->verify);
        EXPECT_TRUE(task->finish);
        std::vector<int> starts;
        for (const FileEntity& f : task->failedList) starts.push_back(IndexOf(f));
        std::sort(starts.begin(), starts.end());
        EXPECT_EQ(starts, c.shareStarts);
        // Shares are started from the last to the first.
        std::vector<std::string> started, expected;
        for (const std::string& m : log.Messages())
            if (m.rfind("DoVerify ", 0) == 0) started.push_back(m);
        for (auto i = c.shareStarts.size(); i-- > 0;)
            expected.push_back("DoVerify " + std::to_string(i));
        EXPECT_EQ(started, expected);
        EXPECT_EQ(log.Count("file count " + std::to_string(c.packages)), 1u);
    }
}

TEST_F(VerifyTest, AShareStopsAtItsFirstBadPackageAndTheTaskWaitsForTheOthers) {
    ThreadManager::MaxWorkerThreads = 2;  // shares 0-4 and 5-9
    std::vector<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    auto files = Packages(10, all);
    const std::string actual = files[1].md5;
    files[1].md5 = std::string(32, '0');
    LogRecorder log(LogRecorder::From::AnyThread);
    auto task = std::make_shared<VerifyCompressFilesTask>(files);
    RunToEnd(*task);

    EXPECT_FALSE(task->verify);
    ASSERT_EQ(task->failedList.size(), 1u);
    EXPECT_EQ(task->failedList[0].fileName, "p01.zip");
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"VerifyLocalData 文件md5不同:local=" + actual +
                                                     ",remote=" + std::string(32, '0') +
                                                     ",file=" + files[1].filePath});
    for (int i = 0; i < 10; ++i) {
        const bool checked = i < 2 || i >= 5;
        EXPECT_EQ(log.Count("verify " + files[i].filePath), checked ? 1u : 0u) << i;
    }
    EXPECT_EQ(log.Count("验证文件完毕: False"), 1u);
    EXPECT_EQ(log.Count("验证文件完毕: True"), 1u);
    EXPECT_EQ(log.Count("verify failed updateFiles = "), 10u);
    EXPECT_EQ(log.Count("校验压缩包结束"), 1u);
}

TEST_F(VerifyTest, EmptyOrStoppedTasksEndAtTheFirstStepStillVerified) {
    struct Case {
        const char* what;
        int packages;
        bool stop;
        const char* logged;
    };
    for (const Case& c : {Case{"empty", 0, false, "Verify updateFiles fileCount <= 0"},
                          Case{"stopped", 3, true, "VerifyCompressFilesTask DoTask isStop"}}) {
        SCOPED_TRACE(c.what);
        LogRecorder log(LogRecorder::From::AnyThread);
        auto task = std::make_shared<VerifyCompressFilesTask>(Packages(c.packages));
        task->isStop = c.stop;
        EXPECT_FALSE(task->MoveNext());
        EXPECT_TRUE(task->verify);
        EXPECT_TRUE(task->finish);
        EXPECT_TRUE(task->failedList.empty());
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_TRUE(log.Contains("subTasks.Count <= 0"));
        ThreadPool::Shutdown();  // runs anything queued
        EXPECT_FALSE(log.Contains("ProcessVerify"));
    }
}

TEST_F(VerifyTest, ALockedPackageIsWaitedForThenHashed) {
    auto files = Packages(6, {0, 1, 2, 3, 4, 5});
    const int fd = ::open(files[3].filePath.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    LogRecorder log(LogRecorder::From::AnyThread);
    auto task = std::make_shared<VerifyCompressFilesTask>(files);
    Start(*task);
    // Released once the share has seen it locked.
    for (int i = 0; i < 5000 && !log.Contains("文件被锁定"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::close(fd);
    WaitForEnd(*task);
    EXPECT_TRUE(task->verify);
    EXPECT_TRUE(task->failedList.empty());
    EXPECT_GE(log.Count("VerifyLocalData 文件被锁定:" + files[3].filePath), 1u);
    EXPECT_EQ(log.Count("验证文件完毕: True,left=1"), 1u);
}

// A package recorded as checked on arrival is not read again while it is the file written;
// a file written since (same size) is, and so is one recorded with another digest.
TEST_F(VerifyTest, APackageCheckedOnArrivalIsNotHashedAgainWhileUnchanged) {
    ArrivalChecks::Clear();
    auto files = Packages(1, {0});
    const std::string path = files[0].filePath, other = Md5Hex("other bytes");
    const auto verify = [&](const std::string& md5) {
        files[0].md5 = md5;
        auto task = std::make_shared<VerifyCompressFilesTask>(files);
        RunToEnd(*task);
        return task->verify.load();
    };
    // Recorded with a digest its bytes do not have: only a skipped read passes.
    ArrivalChecks::Record(path, other);
    EXPECT_TRUE(verify(other));
    EXPECT_TRUE(verify(Md5Hex("p00")));  // another digest: read, and it is p00's
    // Same size, written again (past the file system's time-stamp granularity).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tmp.Write("zips/p00.zip", "p99");
    EXPECT_FALSE(verify(other));
    ArrivalChecks::Clear();
}

}  // namespace
}  // namespace reef
