#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace reef::test {

// The clock an EngineTest runs on.
enum class TestClock {
    Manual,  // a new ManualClock for each test: time moves only with the frames it steps
    Kept,    // the clock as the process has it
};

// The base of the engine test fixtures: this thread claimed as the main thread, an empty scene
// before and after each test, and (by default) a manual clock. Fixtures that override SetUp or
// TearDown call these first.
class EngineTest : public ::testing::Test {
protected:
    explicit EngineTest(TestClock clock = TestClock::Manual) : clock_(clock) {}

    void SetUp() override {
        MainThread::Claim();
        World::Get().Clear();
        if (clock_ == TestClock::Manual) Time::Reset(std::make_shared<ManualClock>());
    }
    void TearDown() override { World::Get().Clear(); }

private:
    TestClock clock_;
};

}  // namespace reef::test
