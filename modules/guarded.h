// A call into scripts (a callback, a named script function) whose exception is logged, so that
// the routine that made it goes on.
#pragma once
#include <exception>
#include <string>

#include "engine/core/debug.h"

namespace reef {

template <class F>
void Guarded(const std::string& what, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Debug::LogException(what + ": " + e.what());
    }
}

}  // namespace reef
