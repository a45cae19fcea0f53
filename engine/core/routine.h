#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace reef {

// An operation that finishes some frames later (web request, scene load).
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const = 0;
    virtual float progress() const { return isDone() ? 1.0f : 0.0f; }
};

template <class T>
inline constexpr bool IsAsyncOperationPtr = false;
template <class T>
inline constexpr bool IsAsyncOperationPtr<std::shared_ptr<T>> =
    std::is_base_of_v<AsyncOperation, T>;

// A resumable routine: a C++20 coroutine stepped at most once per frame on the main thread.
//
//   Routine Fade(Component* c) {
//       co_await WaitForSeconds(0.5f);
//       co_await Child();          // runs Child until it finishes
//       co_await NextFrame{};
//   }
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        std::function<bool()> ready;  // the current wait; null waits one frame
        int suspendedFrame = -1;      // frame of the last suspension
        Handle child;                 // nested routine being waited for (owned)
        std::exception_ptr error;     // escaped exception, reported by the owner
        std::exception_ptr childError;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        template <class A>
        requires(!IsAsyncOperationPtr<std::remove_cvref_t<A>>) decltype(auto)
            await_transform(A&& awaitable) {
            return std::forward<A>(awaitable);
        }
        template <class Op>
        requires std::is_base_of_v<AsyncOperation, Op>
        auto await_transform(const std::shared_ptr<Op>& op);
    };

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }

    bool valid() const { return bool(h_); }
    bool done() const { return !h_ || h_.done(); }
    // Runs the routine to its first suspension (the step it takes when started).
    void Begin();
    // Advances the routine if its wait is over; true once it has finished.
    bool Step();
    // The exception that ended the routine, if any.
    std::exception_ptr error() const { return h_ ? h_.promise().error : nullptr; }

    auto operator co_await() &&;

private:
    void reset();
    static bool StepHandle(Handle h);
    Handle h_;
};

namespace routine_detail {
int CurrentFrame();
double ScaledTime();
double RealTime();

struct Wait {
    std::function<bool()> cond;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        h.promise().ready = std::move(cond);
        h.promise().suspendedFrame = CurrentFrame();
    }
    void await_resume() const noexcept {}
};
}  // namespace routine_detail

// Resume on the next frame.
struct NextFrame : routine_detail::Wait {
    NextFrame() : Wait{nullptr} {}
};
// Resume once the scaled game time has advanced by the given seconds.
struct WaitForSeconds : routine_detail::Wait {
    explicit WaitForSeconds(double s)
        : Wait{[t = routine_detail::ScaledTime() + s] {
              return routine_detail::ScaledTime() >= t;
          }} {}
};
// Resume once the given real seconds have passed (time scale ignored).
struct WaitForSecondsRealtime : routine_detail::Wait {
    explicit WaitForSecondsRealtime(double s)
        : Wait{[t = routine_detail::RealTime() + s] { return routine_detail::RealTime() >= t; }} {}
};
// Resume on the first frame at which the predicate holds.
struct WaitUntil : routine_detail::Wait {
    explicit WaitUntil(std::function<bool()> pred) : Wait{std::move(pred)} {}
};
struct WaitWhile : routine_detail::Wait {
    explicit WaitWhile(std::function<bool()> pred) : Wait{[p = std::move(pred)] { return !p(); }} {}
};

template <class Op>
requires std::is_base_of_v<AsyncOperation, Op>
auto Routine::promise_type::await_transform(const std::shared_ptr<Op>& op) {
    return routine_detail::Wait{[op] { return op->isDone(); }};
}

inline auto Routine::operator co_await() && {
    struct Nested {
        Routine child;
        Handle parent;
        bool await_ready() const noexcept { return child.done(); }
        bool await_suspend(Handle p) {
            parent = p;
            child.Begin();
            if (child.done()) return false;  // finished in its first step: go straight on
            p.promise().child = std::exchange(child.h_, {});
            return true;
        }
        void await_resume() {
            std::exception_ptr e = child.error();
            if (parent && parent.promise().childError)
                e = std::exchange(parent.promise().childError, {});
            if (e) std::rethrow_exception(e);
        }
    };
    return Nested{std::move(*this), {}};
}

}  // namespace reef
