#include "engine/animation/tween.h"

#include <algorithm>
#include <vector>

#include "engine/core/loop.h"

namespace reef {
namespace {
std::vector<std::shared_ptr<Tween>>& Running() {
    static std::vector<std::shared_ptr<Tween>> running;
    return running;
}

// Tweens advance after Update, on the frame's scaled time.
[[maybe_unused]] const bool kAdvances =
    Loop::AddHook(Loop::Hook::AfterUpdate, [](double dt) { Tweens::Update(float(dt)); });
}  // namespace

Tween::Tween(Object* target, float duration, std::function<void(float)> apply)
    : target_(target), duration_(duration), apply_(std::move(apply)) {}

bool Tween::Advance(float dt) {
    if (!active_) return false;
    if (target_.stale()) {
        active_ = false;
        return false;
    }
    elapsed_ += std::max(dt, 0.0f);
    if (elapsed_ >= duration_ || !(duration_ > 0)) {
        Finish();
        return false;
    }
    if (apply_) apply_(elapsed_ / duration_);
    return active_;
}

void Tween::Finish() {
    active_ = false;
    complete_ = true;
    elapsed_ = std::max(duration_, 0.0f);
    if (apply_) apply_(1);
    if (onComplete_) onComplete_();
}

void Tween::Kill(bool complete) {
    if (!active_) return;
    if (complete)
        Finish();
    else
        active_ = false;
}

std::shared_ptr<Tween> Tweens::Start(Object* target, float duration,
                                     std::function<void(float)> apply) {
    auto tween = std::make_shared<Tween>(target, duration, std::move(apply));
    Running().push_back(tween);
    return tween;
}

int Tweens::Kill(Object* target, bool complete) {
    int killed = 0;
    for (auto tween : std::vector(Running()))
        if (tween->IsActive() && tween->target() == target) {
            tween->Kill(complete);
            ++killed;
        }
    return killed;
}

int Tweens::activeCount() {
    return int(
        std::count_if(Running().begin(), Running().end(), [](auto& t) { return t->IsActive(); }));
}

void Tweens::Update(float dt) {
    // Tweens started during the pass run from the next frame.
    for (auto tween : std::vector(Running())) tween->Advance(dt);
    std::erase_if(Running(), [](auto& t) { return !t->IsActive(); });
}

void Tweens::Reset() {
    Running().clear();
}

}  // namespace reef
