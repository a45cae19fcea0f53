#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"

namespace reef {
namespace {

// A frame that waits for its time runs the idle pumps each time another thread wakes it (a wake
// that came while no frame waited counts for the next wait); a manual clock never waits, so
// frames there stay deterministic.
TEST(LoopTest, IdlePumpsRunWhileAFrameWaitsAndOnlyOnARealClock) {
    std::vector<std::string> order;
    const int idle = Loop::AddIdlePump([&] { order.push_back("idle"); });
    const int frame = Loop::AddFramePump([&] { order.push_back("frame"); });
    Application::setTargetFrameRate(4);

    Time::Reset(std::make_shared<ManualClock>());
    Loop::ResetPacing();
    Loop::Wake();
    Loop::RunFrame();
    Loop::RunFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"frame", "frame"}));

    order.clear();
    Time::Reset(std::make_shared<SteadyClock>());
    Loop::ResetPacing();
    Loop::RunFrame();  // the wake of the manual frames
    std::thread waker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Loop::Wake();
    });
    Loop::RunFrame();  // waits a quarter of a second
    waker.join();
    EXPECT_EQ(order, (std::vector<std::string>{"idle", "frame", "idle", "frame"}));

    Loop::RemoveIdlePump(idle);
    Loop::RemoveFramePump(frame);
    Application::setTargetFrameRate(-1);
    Time::Reset(std::make_shared<ManualClock>());
    Loop::ResetPacing();
}

}  // namespace
}  // namespace reef
