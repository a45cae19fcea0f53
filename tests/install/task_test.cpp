/*
 * Drives coroutine tasks derived from BaseEnumerator, either by calling MoveNext() directly or by
 * starting Run() on a scene object and stepping frames. One task hands its work to pool threads
 * and polls a shared SubTasks record until each part has reported. The pool limits belong to the
 * whole process, so the fixture saves them and puts them back after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/thread_pool.h"
#include "install/base_enumerator.h"
#include "install/sub_tasks.h"
#include "install/thread_manager.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"

namespace reef {
namespace {

struct TaskHost : Component {
    std::string TypeName() const override { return "Host"; }
};

struct Immediate : BaseEnumerator {
    Routine DoTask() override { co_return; }
};

struct Frames : BaseEnumerator {
    int steps = 0;
    int frames;
    explicit Frames(int n) : frames(n) {}
    Routine DoTask() override {
        for (int i = 0; i < frames; ++i) {
            ++steps;
            co_await NextFrame{};
        }
    }
};

// Splits a sum over the worker pool and waits for the parts.
struct SumTask : BaseEnumerator {
    SubTasks sub;
    long long total = 0;
    Routine DoTask() override {
        for (int part = 0; part < 8; ++part) {
            // The part is registered before its item is queued, otherwise a quick worker could
            // report a part not yet known.
            sub.Add(part);
            ThreadManager::QueueUserWorkItem<int>(
                [this](int p) {
                    if (sub.isStop) return;
                    long long s = 0;
                    for (int i = p * 1000; i < (p + 1) * 1000; ++i) s += i;
                    // The local s needs no coordination, but total is shared by eight items, so it
                    // is touched only inside the callback given to Finish.
                    sub.Finish(p, [&] { total += s; });
                },
                part);
        }
        while (!sub.finish) co_await NextFrame{};
    }
};

class TaskTest : public test::EngineTest {
protected:
    void SetUp() override { EngineTest::SetUp(); }
    void TearDown() override {
        EngineTest::TearDown();
        // The pool is shut down before its limits are restored.
        ThreadPool::Shutdown();
        ThreadPool::SetMaxThreads(saved.first, saved.second);
    }
    // This initializer runs while the fixture is constructed, so it sees the limits before a test
    // body changes them.
    std::pair<int, int> saved = [] {
        std::pair<int, int> p;
        ThreadPool::GetMaxThreads(p.first, p.second);
        return p;
    }();
};

TEST_F(TaskTest, TaskEndingAtItsFirstStepIsFinished) {
    Immediate t;
    EXPECT_FALSE(t.MoveNext());
    EXPECT_TRUE(t.isFinish);
}

TEST_F(TaskTest, ScheduledTaskStepsOncePerFrameAndCanBeWaitedFor) {
    Frames t(3);
    bool after = false;
    auto* host = GameObject::Create("h")->AddComponent<TaskHost>();
    // The lambda object is gone once this statement ends, while the routine lives on. References
    // passed as parameters are kept in the coroutine frame; captures would dangle.
    host->StartCoroutine([](Frames& t, bool& after) -> Routine {
        co_await t.Run();
        after = true;
    }(t, after));
    // Starting the routine runs it to its first NextFrame, so one step is counted before a frame
    // passes.
    EXPECT_EQ(t.steps, 1);
    for (int i = 0; i < 2; ++i) Loop::Step(0.02);
    EXPECT_EQ(t.steps, 3);
    EXPECT_FALSE(t.isFinish);
    // The third frame only leaves the loop, which ends the task and resumes the waiting routine in
    // that same frame.
    Loop::Step(0.02);
    EXPECT_TRUE(t.isFinish);
    EXPECT_TRUE(after);

    t.Reset();  // restart runs the work again
    EXPECT_FALSE(t.isFinish);
    EXPECT_TRUE(t.MoveNext());
    // Reset() leaves the steps member alone, so the count goes on from 3 to 4.
    EXPECT_EQ(t.steps, 4);
}

TEST_F(TaskTest, WorkersReportThroughTheOwner) {
    SumTask t;
    GameObject::Create("h")->AddComponent<TaskHost>()->StartCoroutine(t.Run());
    for (int i = 0; i < 500 && !t.isFinish; ++i) {
        Loop::Step(0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(t.isFinish);
    // Part p adds p * 1000 up to p * 1000 + 999, so the eight parts cover 0 to 7999, which sums to
    // 31996000.
    EXPECT_EQ(t.total, 7999LL * 8000 / 2);
    EXPECT_EQ(t.sub.pendingCount(), 0u);
}

TEST_F(TaskTest, InitClampsThePoolCounts) {
    struct Case {
        int workers, completion, wantWorkers, wantCompletion;
    };
    test::LogRecorder log;
    for (auto c : {Case{1, 200, 2, 10}, Case{200, 1, 10, 2}, Case{4, 10, 4, 10}}) {
        ThreadPool::SetMaxThreads(c.workers, c.completion);
        ThreadManager::Init();
        EXPECT_EQ(ThreadManager::MaxWorkerThreads, c.wantWorkers);
        EXPECT_EQ(ThreadManager::MaxCompletionPortThreads, c.wantCompletion);
    }
    const auto logged = log.Messages();
    ASSERT_EQ(logged.size(), 3u);
    // The message carries the pool's own values, 1 and 200, not the clamped 2 and 10.
    EXPECT_EQ(logged[0], "线程:MaxWorkerThreads=1,MaxCompletionPortThreads=200");
}

}  // namespace
}  // namespace reef
