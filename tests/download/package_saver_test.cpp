#include "download/package_saver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/io/thread_pool.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"

namespace reef::Download {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

std::shared_ptr<const Tormik::Bytes> Body(const std::string& s) {
    return std::make_shared<const Tormik::Bytes>(s.begin(), s.end());
}

bool WaitIdle(PackageSaver& saver) {
    for (int i = 0; i < 5000; ++i) {
        if (saver.Poll()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Batches are written in the order they were flushed, parts of one shared body each.
TEST(PackageSaverTest, BatchesLandInOrderAndFailuresAreReported) {
    test::TempDir dir;
    test::LogRecorder log(test::LogRecorder::From::AnyThread);
    PackageSaver saver(dir.str() + "/");
    const auto first = Body("aaaabbbb");
    saver.Add("p/a.zip", first, 0, 4);
    saver.Add("b.zip", first, 4, 4);
    saver.Flush();
    saver.Add("p/a.zip", Body("new"), 0, 3);  // the same name again, a batch later
    saver.Flush();
    ASSERT_TRUE(WaitIdle(saver));
    EXPECT_FALSE(saver.Failed());
    EXPECT_EQ(saver.savedCount(), 3u);
    EXPECT_EQ(test::ReadFile(dir / "p/a.zip"), "new");
    EXPECT_EQ(test::ReadFile(dir / "b.zip"), "bbbb");

    dir.Write("file", "x");  // a file where a folder must be
    saver.Add("file/c.zip", first, 0, 8);
    saver.Flush();
    ASSERT_TRUE(WaitIdle(saver));
    EXPECT_TRUE(saver.Failed());
    EXPECT_EQ(saver.savedCount(), 3u);
    EXPECT_THAT(log.Errors(), Contains(HasSubstr("写入失败2:")));
    ThreadPool::Shutdown();
}

}  // namespace
}  // namespace reef::Download
