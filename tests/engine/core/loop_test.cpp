#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    std::atomic<bool> frameDone{false};
    std::thread waker([&] {  // wakes until the frame is over (a slow machine may start it late)
        while (!frameDone) {
            Loop::Wake();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    Loop::RunFrame();  // waits a quarter of a second
    frameDone = true;
    waker.join();
    // The idle pump ran at least once while the second frame waited, and before it.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order.front(), "idle");
    EXPECT_EQ(order[1], "frame");
    EXPECT_EQ(order[2], "idle");
    EXPECT_EQ(order.back(), "frame");

    Loop::RemoveIdlePump(idle);
    Loop::RemoveFramePump(frame);
    Application::setTargetFrameRate(-1);
    Time::Reset(std::make_shared<ManualClock>());
    Loop::ResetPacing();
}

}  // namespace
}  // namespace reef
