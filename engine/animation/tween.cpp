#include "engine/animation/tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/debug.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"

namespace reef {
namespace {

struct Lists {
    std::vector<std::shared_ptr<Tween>> running;
    std::vector<std::shared_ptr<Tween>> started;  // during an update pass; run from the next
    bool updating = false;
};

Lists& State() {
    static Lists lists;
    return lists;
}

// Tweens advance after Update, on the frame's scaled time.
[[maybe_unused]] const bool kAdvances =
    Loop::AddHook(Loop::Hook::AfterUpdate, [](double dt) { Tweens::Update(float(dt)); });

std::string NameOf(Object* target) {
    if (auto* go = dynamic_cast<GameObject*>(target)) return "\"" + go->name + "\"";
    if (auto* c = dynamic_cast<Component*>(target); c && c->gameObject())
        return c->TypeName() + " of \"" + c->gameObject()->name + "\"";
    return target ? target->TypeName() : std::string("no target");
}

}  // namespace

Ease Tweens::defaultEase = Ease::OutQuad;

Tween::Tween(Object* target, float duration, std::function<void(float)> apply, Ease ease)
    : target_(target),
      duration_(duration),
      ease_(ease),
      apply_(std::move(apply)),
      hasTarget_(target != nullptr) {}

Tween::Handlers& Tween::On() {
    if (!on_) on_ = std::make_unique<Handlers>();
    return *on_;
}

Tween& Tween::SetEase(Ease ease) {
    ease_ = ease;
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    delay_ = std::max(seconds, 0.0f);
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    loops_ = loops < 0 ? -1 : std::max(loops, 1);
    loopType_ = type;
    return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
    if (!inSequence_) autoKill_ = autoKill;
    return *this;
}
Tween& Tween::SetTarget(Object* target) {
    target_ = Ref<Object>(target);
    hasTarget_ = target != nullptr;
    return *this;
}
Tween& Tween::OnStart(std::function<void()> fn) {
    On().start = std::move(fn);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
    On().update = std::move(fn);
    return *this;
}
Tween& Tween::OnStepComplete(std::function<void()> fn) {
    On().stepComplete = std::move(fn);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
    On().complete = std::move(fn);
    return *this;
}
Tween& Tween::OnKill(std::function<void()> fn) {
    On().kill = std::move(fn);
    return *this;
}
Tween& Tween::OnWaypointChange(std::function<void(int)> fn) {
    On().waypoint = std::move(fn);
    return *this;
}

float Tween::FullDuration() const {
    if (loops_ < 0) return -1;
    return delay_ + std::max(duration_, 0.0f) * float(loops_);
}

float Tween::Elapsed() const {
    return std::max(position_ - delay_, 0.0f);
}

int Tween::CompletedLoops() const {
    return stepsDone_;
}

void Tween::Apply(float eased) {
    if (apply_) apply_(eased);
}

void Tween::WaypointReached(int index) {
    if (on_ && on_->waypoint) on_->waypoint(index);
}

void Tween::ApplyAt(float inLoop, int loop) {
    float p = duration_ > 0 ? inLoop / duration_ : 1;
    if (loopType_ == LoopType::Yoyo && loop % 2 == 1) p = 1 - p;
    Apply(Evaluate(ease_ == Ease::Unset ? Tweens::defaultEase : ease_, p));
    if (on_ && on_->update) on_->update();
}

void Tween::GoTo(float position) {
    const float previous = position_;
    const bool before = position < 0 || position < delay_;
    position_ = std::max(position, 0.0f);
    if (before) {
        // Moved back before the start (a sequence rewinding): show the start again.
        if (started_ && previous >= delay_) ApplyAt(0, 0);
        complete_ = false;
        stepsDone_ = 0;
        return;
    }
    if (!started_) {
        started_ = true;
        Startup();
        if (on_ && on_->start) on_->start();
    }
    const float t = position_ - delay_;
    const float full = FullDuration();
    if (complete_) {
        if (full >= 0 && position_ >= full) return;
        complete_ = false;
    }
    if (!(duration_ > 0) || (loops_ > 0 && t >= duration_ * float(loops_))) {
        Finish();
        return;
    }
    const int loop = int(t / duration_);
    stepsDone_ = std::min(stepsDone_, loop);
    while (stepsDone_ < loop) {
        ApplyAt(duration_, stepsDone_);  // each loop shows its end before the next begins
        ++stepsDone_;
        if (on_ && on_->stepComplete) on_->stepComplete();
    }
    ApplyAt(t - float(loop) * duration_, loop);
}

void Tween::Finish() {
    const int last = loops_ > 0 ? loops_ - 1 : stepsDone_;
    if (!started_) {
        started_ = true;
        Startup();
        if (on_ && on_->start) on_->start();
    }
    ApplyAt(std::max(duration_, 0.0f), last);
    position_ = delay_ + std::max(duration_, 0.0f) * float(last + 1);
    complete_ = true;
    while (stepsDone_ < last + 1) {
        ++stepsDone_;
        if (on_ && on_->stepComplete) on_->stepComplete();
    }
    if (on_ && on_->complete) on_->complete();
    if (autoKill_ && active_) {
        active_ = false;
        if (on_ && on_->kill) on_->kill();
    }
}

bool Tween::Advance(float dt) {
    if (!active_) return false;
    if (Stale()) {
        active_ = false;  // the target is gone: end without callbacks
        return false;
    }
    if (!paused_ && !complete_) GoTo(position_ + std::max(dt, 0.0f));
    return active_ && !complete_;
}

void Tween::Kill(bool complete) {
    if (!active_) return;
    if (complete && !complete_) Finish();
    if (!active_) return;
    active_ = false;
    if (on_ && on_->kill) on_->kill();
}

void Tween::Complete() {
    if (active_ && !complete_) Finish();
}

void Tween::Rewind() {
    position_ = 0;
    stepsDone_ = 0;
    complete_ = false;
    paused_ = false;
}

void Tween::Restart(bool includeDelay) {
    if (!active_ || inSequence_) return;
    Rewind();
    if (started_) ApplyAt(0, 0);
    if (!includeDelay) GoTo(delay_);
    Tweens::Resume(shared_from_this());
}

Sequence::Sequence(Object* target) : Tween(target, 0, {}, Ease::Linear) {}

void Sequence::Add(float at, std::shared_ptr<Tween> tween) {
    if (!tween) throw Error("a sequence cannot take a null tween");
    if (tween.get() == this) throw Error("a sequence cannot hold itself");
    if (tween->inSequence_) throw Error("the tween is already in a sequence");
    if (tween->loops_ < 0) tween->loops_ = 1;  // for ever would never let the sequence end
    tween->inSequence_ = true;
    tween->autoKill_ = false;
    lastStart_ = std::max(at, 0.0f);
    end_ = std::max(end_, lastStart_ + tween->FullDuration());
    duration_ = end_;
    children_.push_back({lastStart_, std::move(tween)});
}

Sequence& Sequence::Append(std::shared_ptr<Tween> tween) {
    Add(end_, std::move(tween));
    return *this;
}
Sequence& Sequence::Join(std::shared_ptr<Tween> tween) {
    Add(lastStart_, std::move(tween));
    return *this;
}
Sequence& Sequence::Insert(float at, std::shared_ptr<Tween> tween) {
    Add(at, std::move(tween));
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    end_ += std::max(seconds, 0.0f);
    duration_ = end_;
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    auto call = std::make_shared<Tween>(nullptr, 0, nullptr, Ease::Linear);
    call->OnComplete(std::move(fn));
    return Append(std::move(call));
}

void Sequence::Apply(float eased) {
    const float pos = eased * duration_;
    for (auto& [at, child] : children_) {
        if (!child->active_) continue;
        if (child->Stale()) {
            child->active_ = false;
            continue;
        }
        if (pos - at >= 0 || child->started_) child->GoTo(pos - at);
    }
}

std::shared_ptr<Tween> Tweens::Start(Object* target, float duration,
                                     std::function<void(float)> apply) {
    return Start(target, duration, std::move(apply), Ease::Linear);
}

std::shared_ptr<Tween> Tweens::Start(Object* target, float duration,
                                     std::function<void(float)> apply, Ease ease) {
    return Run(std::make_shared<Tween>(target, duration, std::move(apply), ease));
}

std::shared_ptr<Tween> Tweens::Float(Object* target, float from, float to, float duration,
                                     std::function<void(float)> set) {
    struct FloatTween : Tween {
        FloatTween(Object* target, float duration, float f, float t, std::function<void(float)> s)
            : Tween(target, duration, {}, Ease::Unset), from(f), to(t), set(std::move(s)) {}
        void Apply(float e) override {
            if (set) set(from + (to - from) * e);
        }
        float from, to;
        std::function<void(float)> set;
    };
    return Run(std::make_shared<FloatTween>(target, duration, from, to, std::move(set)));
}

std::shared_ptr<Sequence> Tweens::NewSequence(Object* target) {
    auto seq = std::make_shared<Sequence>(target);
    Run(seq);
    return seq;
}

std::shared_ptr<Tween> Tweens::Run(std::shared_ptr<Tween> tween) {
    Resume(tween);
    return tween;
}

void Tweens::Resume(const std::shared_ptr<Tween>& tween) {
    if (!tween || tween->running_ || tween->inSequence_ || !tween->active_) return;
    tween->running_ = true;
    Lists& s = State();
    (s.updating ? s.started : s.running).push_back(tween);
}

namespace {
template <class Fn>
int EachRunning(Fn&& fn) {
    int n = 0;
    Lists& s = State();
    for (auto* list : {&s.running, &s.started})
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::shared_ptr<Tween> t = (*list)[i];  // a callback may start more tweens
            if (t->IsActive() && !t->IsComplete() && fn(*t)) ++n;
        }
    return n;
}
}  // namespace

int Tweens::Kill(Object* target, bool complete) {
    if (!target) return 0;
    return EachRunning([&](Tween& t) {
        if (t.target() != target) return false;
        t.Kill(complete);
        return true;
    });
}

int Tweens::KillAll(bool complete) {
    return EachRunning([&](Tween& t) {
        t.Kill(complete);
        return true;
    });
}

int Tweens::activeCount() {
    return EachRunning([](Tween&) { return true; });
}

void Tweens::Update(float dt) {
    Lists& s = State();
    s.updating = true;
    bool ended = false;
    const float step = std::max(dt, 0.0f);
    for (std::size_t i = 0; i < s.running.size(); ++i) {
        Tween* t = s.running[i].get();
        if (!t->active_ || t->complete_ || t->inSequence_) {
            ended = true;
            continue;
        }
        try {
            // The common case: one loop under way, no target, not near its end.
            const float next = t->position_ + step;
            if (t->started_ && !t->paused_ && t->loops_ == 1 && !t->hasTarget_ &&
                t->position_ >= t->delay_ && next < t->delay_ + t->duration_) {
                t->position_ = next;
                t->ApplyAt(next - t->delay_, 0);
            } else {
                t->Advance(dt);
            }
        } catch (...) {
            Debug::LogError("Tween on " + NameOf(t->target_.get()) +
                            " failed and was killed: " + ExceptionText(std::current_exception()));
            t->active_ = false;
        }
        ended = ended || !t->active_ || t->complete_ || t->inSequence_;
    }
    s.updating = false;
    if (ended)
        std::erase_if(s.running, [](const std::shared_ptr<Tween>& t) {
            const bool done = !t->active_ || t->complete_ || t->inSequence_;
            if (done) t->running_ = false;
            return done;
        });
    if (!s.started.empty()) {
        for (auto& t : s.started) s.running.push_back(std::move(t));
        s.started.clear();
    }
}

void Tweens::Reset() {
    Lists& s = State();
    for (auto* list : {&s.running, &s.started})
        for (auto& t : *list) t->running_ = false;
    s.running.clear();
    s.started.clear();
    s.updating = false;
    defaultEase = Ease::OutQuad;
}

}  // namespace reef
