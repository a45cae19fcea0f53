/*
 * Steps a routine by hand: the first MoveNext creates it from DoTask and begins it, and later
 * calls step it until it is done.
 */
#include "install/base_enumerator.h"

#include <exception>

namespace reef {

bool BaseEnumerator::MoveNext() {
    if (!begun_) {
        begun_ = true;
        task_ = DoTask();
        task_.Begin();
    } else if (!task_.done()) {
        task_.Step();
    }
    isFinish = task_.done();
    // isFinish is already set when the error is rethrown, so a failed task also counts as ended.
    if (isFinish)
        if (auto e = task_.error()) std::rethrow_exception(e);
    return !isFinish;
}

void BaseEnumerator::Reset() {
    task_ = Routine();
    begun_ = false;
    isFinish = false;
}

Routine BaseEnumerator::Run() {
    while (MoveNext()) co_await NextFrame{};
}

}  // namespace reef
