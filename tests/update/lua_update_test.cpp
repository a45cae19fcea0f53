#include "update/lua_update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "binding/state.h"
#include "engine/core/debug.h"
#include "engine/io/thread_pool.h"
#include "install/thread_manager.h"
#include "tests/support/lua_run.h"

namespace reef {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

TEST(LuaUpdateTest, ScriptsReadTheCountsAndCannotQueueWorkItems) {
    MainThread::Claim();
    lua::State state;
    BindUpdate(state.L());
    state.DoString("ThreadManager.Init()", "=test");
    EXPECT_EQ(state.Eval<int>("return ThreadManager.MaxWorkerThreads"),
              ThreadManager::MaxWorkerThreads);
    EXPECT_EQ(state.Eval<int>("return ThreadManager.Max + ThreadManager.Min"), 12);

    // A script function would run on a worker thread: the call is refused with the reason,
    // whatever the arguments, and the function never runs.
    for (const char* call : {"ThreadManager.QueueUserWorkItem(function(s) ran = s end, 1)",
                             "ThreadManager.QueueUserWorkItem()"}) {
        EXPECT_THAT(test::ScriptErrorOf(state, call),
                    AllOf(HasSubstr("ThreadManager.QueueUserWorkItem"),
                          HasSubstr("cannot run on a worker thread")))
            << call;
    }
    EXPECT_EQ(ThreadPool::pendingCount() + std::size_t(ThreadPool::busyCount()), 0u);
    EXPECT_TRUE(state.Eval<bool>("return ran == nil"));
}

}  // namespace
}  // namespace reef
