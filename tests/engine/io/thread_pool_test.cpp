/*
 * Exercises the process-wide ThreadPool: queueing from several threads, its limits, its shutdown
 * and how it treats failing items. Shutdown is the main point of synchronisation, since it returns
 * once the queue is drained and the workers are gone, after which results can be checked. Where a
 * test needs items to be running at a known moment, a Gate holds them until it is opened.
 */
#include "engine/io/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/debug.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"

namespace reef {
namespace {

class ThreadPoolTest : public test::EngineTest {
protected:
    ThreadPoolTest() : EngineTest(test::TestClock::Kept) {}
    void SetUp() override {
        EngineTest::SetUp();
        // The limits belong to the whole process, so they are saved here and put back in TearDown.
        ThreadPool::GetMaxThreads(workers_, completion_);
    }
    void TearDown() override {
        ThreadPool::Shutdown();
        ThreadPool::SetMaxThreads(workers_, completion_);
        EngineTest::TearDown();
    }

private:
    int workers_ = 0, completion_ = 0;
};

// Items that hold their worker until the gate opens, counting how many run at once.
struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    int started = 0;
    int running = 0;
    int peak = 0;
    bool open = false;

    std::function<void()> Item() {
        return [this] {
            // The counters change only under this lock, which the wait below gives up so that
            // other items can enter.
            std::unique_lock lock(mu);
            ++started;
            peak = std::max(peak, ++running);
            // Blocked items and WaitStarted share one condition variable. Waking a single waiter
            // might pick an item, which would go back to sleep and leave WaitStarted unaware.
            cv.notify_all();
            cv.wait(lock, [this] { return open; });
            --running;
        };
    }
    void WaitStarted(int n) {
        std::unique_lock lock(mu);
        // started never falls, so the condition stays true even if items finish before this thread
        // wakes.
        cv.wait(lock, [&] { return started >= n; });
    }
    void Open() {
        std::lock_guard lock(mu);
        open = true;
        cv.notify_all();
    }
};

TEST_F(ThreadPoolTest, EveryItemRunsExactlyOnce) {
    constexpr int kProducers = 4, kPerProducer = 500;
    std::vector<std::atomic<int>> hits(kProducers * kPerProducer);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            // Each item gets its own slot: producer 1 with i = 3 uses 1 * 500 + 3 = 503. An item
            // lost or run twice thus shows up by its number.
            for (int i = 0; i < kPerProducer; ++i)
                ASSERT_TRUE(ThreadPool::QueueUserWorkItem(
                    [&hits, n = p * kPerProducer + i] { hits[n].fetch_add(1); }));
        });
    for (auto& t : producers) t.join();
    ThreadPool::Shutdown();

    for (std::size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i].load(), 1) << "item " << i;
    EXPECT_EQ(ThreadPool::pendingCount(), 0u);
    EXPECT_EQ(ThreadPool::threadCount(), 0);
}

TEST_F(ThreadPoolTest, ConcurrencyFollowsTheMaximum) {
    Gate gate;
    ASSERT_TRUE(ThreadPool::SetMaxThreads(2, 2));
    for (int i = 0; i < 10; ++i) ThreadPool::QueueUserWorkItem(gate.Item());
    // Without this wait the counts below could be read before both workers had taken an item,
    // leaving 8 of the 10 in the queue.
    gate.WaitStarted(2);
    EXPECT_EQ(ThreadPool::busyCount(), 2);
    EXPECT_EQ(ThreadPool::pendingCount(), 8u);
    EXPECT_EQ(ThreadPool::threadCount(), 2);

    // Raising the maximum puts waiting items to work at once.
    ThreadPool::SetMaxThreads(5, 2);
    gate.WaitStarted(5);
    EXPECT_EQ(ThreadPool::pendingCount(), 5u);

    // Lowering it lets the running items finish and then runs the rest one at a time.
    ThreadPool::SetMaxThreads(1, 2);
    {
        std::lock_guard lock(gate.mu);
        EXPECT_EQ(gate.peak, 5);
        // The five blocked items have already been counted, so the new peak records just the items
        // that start later. It ends at 1 only if none of them overlaps another running item.
        gate.peak = 0;
    }
    gate.Open();
    ThreadPool::Shutdown();
    EXPECT_EQ(gate.started, 10);
    EXPECT_EQ(gate.peak, 1);
    EXPECT_EQ(ThreadPool::threadCount(), 0);
}

TEST_F(ThreadPoolTest, ShutdownDrainsTheQueueAndThePoolRestarts) {
    Gate gate;
    ThreadPool::SetMaxThreads(1, 1);
    std::atomic<int> ran{0};
    ThreadPool::QueueUserWorkItem(gate.Item());
    gate.WaitStarted(1);
    for (int i = 0; i < 50; ++i) ThreadPool::QueueUserWorkItem([&] { ++ran; });
    // Work queued by a draining item runs before Shutdown returns.
    ThreadPool::QueueUserWorkItem([&] { ThreadPool::QueueUserWorkItem([&] { ++ran; }); });
    // 50 counting items and the one that queues another; the item held at the gate is running and
    // not pending.
    EXPECT_EQ(ThreadPool::pendingCount(), 51u);

    // Shutdown blocks this thread until the held item finishes, so the gate is opened from another
    // one.
    std::thread opener([&] { gate.Open(); });
    ThreadPool::Shutdown();
    opener.join();
    EXPECT_EQ(ran.load(), 51);
    EXPECT_EQ(ThreadPool::threadCount(), 0);

    // Queueing after a shutdown starts workers again, and the count goes from 51 to 52.
    ASSERT_TRUE(ThreadPool::QueueUserWorkItem([&] { ++ran; }));
    ThreadPool::Shutdown();
    EXPECT_EQ(ran.load(), 52);
}

TEST_F(ThreadPoolTest, FailuresInWorkItemsAreLoggedAndTheWorkerGoesOn) {
    test::LogRecorder logged(test::LogRecorder::From::AnyThread);
    // A single worker runs the items in the order they were queued, which fixes the order of the
    // log entries.
    ThreadPool::SetMaxThreads(1, 1);
    std::thread::id before, after;
    ThreadPool::QueueUserWorkItem([&] { before = std::this_thread::get_id(); });
    ThreadPool::QueueUserWorkItem([] { throw std::runtime_error("boom"); });
    ThreadPool::QueueUserWorkItem([] { throw 42; });
    ThreadPool::QueueUserWorkItem([] { ThreadPool::Shutdown(); });  // would join itself
    ThreadPool::QueueUserWorkItem([&] { after = std::this_thread::get_id(); });
    ThreadPool::Shutdown();

    // The same thread ran the first and the last item, so the exceptions between them did not cost
    // the pool its worker.
    EXPECT_EQ(before, after);
    using Entry = std::pair<LogType, std::string>;
    EXPECT_EQ(logged.TypedMessages(),
              (std::vector<Entry>{
                  {LogType::Exception, "ThreadPool work item: boom"},
                  {LogType::Exception, "ThreadPool work item: unknown exception"},
                  {LogType::Error, "ThreadPool.Shutdown called from a work item; ignored"},
              }));
}

TEST_F(ThreadPoolTest, MaxCountsRoundTripAndRejectValuesBelowOne) {
    int workers = 0, completion = 0;
    ThreadPool::GetMaxThreads(workers, completion);
    EXPECT_GE(workers, 2);
    EXPECT_GE(completion, 2);

    ASSERT_TRUE(ThreadPool::SetMaxThreads(7, 3));
    // Each pair has one valid and one invalid value, so both arguments are checked on their own. A
    // refused call must change neither limit, which is why 7 and 3 are still expected below.
    for (auto [w, c] : {std::pair{0, 4}, {4, 0}, {-1, 4}, {1, -5}})
        EXPECT_FALSE(ThreadPool::SetMaxThreads(w, c)) << w << "," << c;
    ThreadPool::GetMaxThreads(workers, completion);
    EXPECT_EQ(workers, 7);
    EXPECT_EQ(completion, 3);

    ASSERT_TRUE(ThreadPool::SetMaxThreads(1, 1));
    ThreadPool::GetMaxThreads(workers, completion);
    EXPECT_EQ(workers, 1);
    EXPECT_FALSE(ThreadPool::QueueUserWorkItem(nullptr));
}

}  // namespace
}  // namespace reef
