/*
 * Steps nested coroutines from the innermost outwards: a parent resumes only once its child has
 * finished, within the same step.
 */
#include "engine/core/routine.h"

#include "engine/core/time.h"

namespace reef {

namespace routine_detail {
int CurrentFrame() {
    return Time::frameCount();
}
double ScaledTime() {
    return Time::timeAsDouble();
}
double RealTime() {
    return Time::realtimeSinceStartup();
}
}  // namespace routine_detail

namespace {
void DestroyChain(Routine::Handle h) {
    if (!h) return;
    // A promise holds its child as a bare handle, so destroying the parent alone would leak it.
    DestroyChain(h.promise().child);
    h.destroy();
}
}  // namespace

void Routine::reset() {
    DestroyChain(h_);
    h_ = {};
}

void Routine::Begin() {
    if (h_ && !h_.done()) h_.resume();
}

bool Routine::Step() {
    return !h_ || StepHandle(h_);
}

bool Routine::StepHandle(Handle h) {
    if (h.done()) return true;
    auto& p = h.promise();
    if (p.child) {
        if (!StepHandle(p.child)) return false;
        // Taken before the child is destroyed, since its promise goes with it.
        p.childError = p.child.promise().error;
        DestroyChain(std::exchange(p.child, {}));
    } else {
        // A wait begun in frame 10 is first tested in frame 11.
        if (p.suspendedFrame >= routine_detail::CurrentFrame()) return false;
        if (p.ready && !p.ready()) return false;
    }
    p.ready = nullptr;
    h.resume();
    return h.done();
}

}  // namespace reef
