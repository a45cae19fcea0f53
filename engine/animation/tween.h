// Value animations run once a frame after the update step: a tween applies its progress
// (0..1, linear in scaled time) until its duration has passed, then completes.
#pragma once
#include <functional>
#include <memory>

#include "engine/core/object.h"

namespace reef {

class Tween {
public:
    // `apply` receives the progress; a duration of 0 or less completes on the next frame.
    Tween(Object* target, float duration, std::function<void(float)> apply);

    // Stops the tween; with `complete` it first applies the end value and runs OnComplete.
    void Kill(bool complete = false);
    bool IsActive() const { return active_; }
    bool IsComplete() const { return complete_; }
    float Elapsed() const { return elapsed_; }
    float duration() const { return duration_; }
    Object* target() const { return target_.get(); }
    Tween& OnComplete(std::function<void()> fn) {
        onComplete_ = std::move(fn);
        return *this;
    }

    // Advances by `dt` seconds; false once the tween has ended.
    bool Advance(float dt);

private:
    void Finish();

    Ref<Object> target_;
    float duration_;
    float elapsed_ = 0;
    std::function<void(float)> apply_;
    std::function<void()> onComplete_;
    bool active_ = true;
    bool complete_ = false;
};

struct Tweens {
    // Starts a tween; it ends by itself when its target is destroyed.
    static std::shared_ptr<Tween> Start(Object* target, float duration,
                                        std::function<void(float)> apply);
    // Kills every tween of `target`; returns how many.
    static int Kill(Object* target, bool complete = false);
    static int activeCount();
    // One frame of every tween (the frame loop calls it).
    static void Update(float dt);
    static void Reset();
};

}  // namespace reef
