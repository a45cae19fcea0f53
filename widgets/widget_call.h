#pragma once
#include <exception>
#include <functional>
#include <string_view>

#include "engine/base/error.h"
#include "engine/core/debug.h"

namespace reef {

// A component's callback: a script function or host code. Empty: not set.
template <class... A>
using Callback = std::function<void(A...)>;

// Calls `fn` when set; an exception (a failing script) is logged under `who` and swallowed, so
// a component keeps running.
template <class... A, class... P>
void Fire(std::string_view who, const Callback<A...>& fn, P&&... args) {
    if (!fn) return;
    try {
        Callback<A...> call = fn;  // a copy: the callback may replace itself
        call(std::forward<P>(args)...);
    } catch (...) {
        Debug::LogException(std::string(who) + ": " + ExceptionText(std::current_exception()));
    }
}

}  // namespace reef
