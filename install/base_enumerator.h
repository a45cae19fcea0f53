#pragma once
#include "engine/core/routine.h"

namespace reef {

// Base of the long-running update jobs. A task is a routine over its work (DoTask), stepped at
// most once per frame on the main thread: run it with StartCoroutine(task.Run()), wait for it
// from another routine with `co_await task.Run()`, or step it by hand with MoveNext().
class BaseEnumerator {
public:
    virtual ~BaseEnumerator() = default;

    // True once the task's routine has ended.
    bool isFinish = false;

    // Advances the routine by one step (creating it from DoTask on the first call); returns
    // whether it goes on. A step whose wait is not over yet does nothing and returns true.
    bool MoveNext();
    // Replaces the routine with a fresh DoTask().
    void Reset();
    // A routine that steps this task to its end, one step per frame.
    Routine Run();

protected:
    // The task's work. Called once the task is fully constructed (at the first step).
    virtual Routine DoTask() = 0;

private:
    Routine task_;
    bool begun_ = false;
};

}  // namespace reef
