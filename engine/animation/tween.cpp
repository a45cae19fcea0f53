#include "engine/animation/tween.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "engine/animation/ease_curves.h"
#include "engine/base/error.h"
#include "engine/core/component.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/world.h"

namespace reef {
namespace {

// The running set. Each running tween has a slot; while the tween is in its plain stretch
// (started, one loop, no update handler, not paused, before its end) the pass advances the slot
// alone, in contiguous memory, and the tween's own position is stale until Settle() brings it
// back. Anything that reads or changes a tween settles it first; the pass takes it up again once
// it is plain once more. A target is checked through the world's destroy count: while it stays
// where it was when every fast target was last seen alive, none can be gone.
struct Slot {
    float position;  // the tween's, while `fast`
    float delay, duration;
    float from, to;
    std::uint8_t ease;  // an Ease, beside the floats: 48 bytes in all
    bool fast;
    bool targeted;
    TweenWrite write;  // no function: the tween's Apply
};
static_assert(sizeof(Slot) <= 48);

struct Lists {
    std::vector<Slot> slots;
    std::vector<std::shared_ptr<Tween>> owners;   // beside `slots`
    std::vector<std::shared_ptr<Tween>> started;  // during an update pass; run from the next
    std::vector<std::shared_ptr<Tween>> retired;  // reset during a pass: freed after it
    std::uint64_t seenAlive = ~std::uint64_t(0);  // destroy count when fast targets were alive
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

// The running set's side of a tween.
struct TweenPass {
    static void Add(Lists& s, std::shared_ptr<Tween> tween) {
        tween->slot_ = int(s.slots.size());
        s.slots.push_back(Slot{});
        s.owners.push_back(std::move(tween));
    }
    static bool Done(const Tween& t) { return !t.active_ || t.complete_ || t.inSequence_; }
    // Whether the pass may advance the tween alone: in its one loop, between delay and end.
    static bool Plain(const Tween& t) {
        return t.plain_ && t.active_ && !t.complete_ && !t.paused_ && t.started_ &&
               !t.inSequence_ && t.loops_ == 1 && !(t.on_ && t.on_->update) && t.duration_ > 0 &&
               t.position_ >= t.delay_ && t.position_ < t.delay_ + t.duration_;
    }
    static void Take(Slot& slot, const Tween& t) {
        slot.position = t.position_;
        slot.delay = t.delay_;
        slot.duration = t.duration_;
        slot.from = t.from_;
        slot.to = t.to_;
        slot.write = t.write_;
        slot.ease = std::uint8_t(t.ease_);
        slot.fast = true;
        slot.targeted = t.hasTarget_;
    }
    static void Failed(Tween& t) {
        Debug::LogError("Tween on " + NameOf(t.target_.get()) +
                        " failed and was killed: " + ExceptionText(std::current_exception()));
        t.active_ = false;
    }
    static void Update(Lists& s, float dt);
    static void Drop(Lists& s);
};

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

void Tween::Settle() {
    if (slot_ < 0) return;
    Slot& slot = State().slots[std::size_t(slot_)];
    if (!slot.fast) return;
    position_ = slot.position;
    slot.fast = false;
}

float Tween::Position() const {
    if (slot_ >= 0) {
        const Slot& slot = State().slots[std::size_t(slot_)];
        if (slot.fast) return slot.position;
    }
    return position_;
}

Tween& Tween::SetEase(Ease ease) {
    Settle();
    ease_ = ease;
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    Settle();
    delay_ = std::max(seconds, 0.0f);
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    Settle();
    loops_ = loops < 0 ? -1 : std::max(loops, 1);
    loopType_ = type;
    return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
    if (!inSequence_) autoKill_ = autoKill;
    return *this;
}
Tween& Tween::SetTarget(Object* target) {
    Settle();
    target_ = Ref<Object>(target);
    hasTarget_ = target != nullptr;
    return *this;
}
Tween& Tween::OnStart(std::function<void()> fn) {
    On().start = std::move(fn);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
    Settle();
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
    return std::max(Position() - delay_, 0.0f);
}

int Tween::CompletedLoops() const {
    return stepsDone_;
}

void Tween::Pause() {
    Settle();
    paused_ = true;
}

void Tween::Apply(float eased) {
    if (write_.fn)
        write_.fn(write_.state, from_ + (to_ - from_) * eased);
    else if (apply_)
        apply_(eased);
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
    Settle();
    if (!active_) return false;
    if (Stale()) {
        active_ = false;  // the target is gone: end without callbacks
        return false;
    }
    if (!paused_ && !complete_) GoTo(position_ + std::max(dt, 0.0f));
    return active_ && !complete_;
}

void Tween::Kill(bool complete) {
    Settle();
    if (!active_) return;
    if (complete && !complete_) Finish();
    if (!active_) return;
    active_ = false;
    if (on_ && on_->kill) on_->kill();
}

void Tween::Complete() {
    Settle();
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
    Settle();
    Rewind();
    if (started_) ApplyAt(0, 0);
    if (!includeDelay) GoTo(delay_);
    Tweens::Resume(shared_from_this());
}

Sequence::Sequence(Object* target) : Tween(target, 0, {}, Ease::Linear) {
    plain_ = false;
}

void Sequence::Add(float at, std::shared_ptr<Tween> tween) {
    if (!tween) throw Error("a sequence cannot take a null tween");
    if (tween.get() == this) throw Error("a sequence cannot hold itself");
    if (tween->inSequence_) throw Error("the tween is already in a sequence");
    tween->Settle();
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
    auto tween = std::make_shared<Tween>(target, duration, std::move(set), Ease::Unset);
    tween->from_ = from;
    tween->to_ = to;
    if (tween->apply_) {
        // The setter stays in the tween; the write reaches it through its address.
        auto* fn = &tween->apply_;
        std::memcpy(tween->write_.state, &fn, sizeof fn);
        tween->write_.fn = [](const void* state, float v) {
            std::function<void(float)>* f;
            std::memcpy(&f, state, sizeof f);
            (*f)(v);
        };
    }
    return Run(std::move(tween));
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
    if (s.updating)
        s.started.push_back(tween);
    else
        TweenPass::Add(s, tween);
}

namespace {
template <class Fn>
int EachRunning(Fn&& fn) {
    int n = 0;
    Lists& s = State();
    for (auto* list : {&s.owners, &s.started})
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
    TweenPass::Update(State(), dt);
}

void TweenPass::Update(Lists& s, float dt) {
    s.updating = true;
    bool ended = false;
    const float step = std::max(dt, 0.0f);
    const World& world = World::Get();
    const std::uint64_t destroyed = world.destroyCount();
    // The size is read again each time: a handler may reset the set (clear keeps the memory).
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        Slot& slot = s.slots[i];
        if (slot.fast) {
            const float next = slot.position + step;
            // Something destroyed since the targets were seen: the full step checks this one.
            if (next < slot.delay + slot.duration &&
                (!slot.targeted || world.destroyCount() == s.seenAlive)) [[likely]] {
                slot.position = next;
                const Ease ease =
                    slot.ease == std::uint8_t(Ease::Unset) ? Tweens::defaultEase : Ease(slot.ease);
                const float eased =
                    ease_curves::EvaluateEase(ease, (next - slot.delay) / slot.duration);
                try {
                    if (slot.write.fn)
                        slot.write.fn(slot.write.state, slot.from + (slot.to - slot.from) * eased);
                    else
                        s.owners[i]->Apply(eased);
                } catch (...) {
                    if (i < s.owners.size()) {
                        Tween& t = *s.owners[i];
                        t.Settle();
                        Failed(t);
                        ended = true;
                    }
                }
                continue;
            }
            s.owners[i]->Settle();  // its end is near, or its target unsure: the full step
        }
        Tween* t = s.owners[i].get();
        if (Done(*t)) {
            ended = true;
            continue;
        }
        try {
            t->Advance(dt);
        } catch (...) {
            Failed(*t);
        }
        if (i >= s.slots.size()) break;  // reset by a handler
        if (Done(*t))
            ended = true;
        else if (Plain(*t))
            Take(s.slots[i], *t);
    }
    s.updating = false;
    // Every fast target was alive at `destroyed` (trusted or just checked) unless more went
    // during the pass.
    if (world.destroyCount() == destroyed) s.seenAlive = destroyed;
    s.retired.clear();
    if (ended) Drop(s);
    if (!s.started.empty()) {
        for (auto& t : s.started) Add(s, std::move(t));
        s.started.clear();
    }
}

// Removes ended tweens from the set, keeping the order of the others.
void TweenPass::Drop(Lists& s) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        Tween& t = *s.owners[i];
        if (!s.slots[i].fast && Done(t)) {
            t.running_ = false;
            t.slot_ = -1;
            continue;
        }
        if (kept != i) {
            s.slots[kept] = s.slots[i];
            s.owners[kept] = std::move(s.owners[i]);
            t.slot_ = int(kept);
        }
        ++kept;
    }
    s.slots.resize(kept);
    s.owners.resize(kept);
}

void Tweens::Reset() {
    Lists& s = State();
    for (auto* list : {&s.owners, &s.started})
        for (auto& t : *list) {
            t->Settle();
            t->running_ = false;
            t->slot_ = -1;
        }
    s.slots.clear();
    if (s.updating) {
        // The pass is under way: the tween it is running must outlive its handler.
        for (auto& t : s.owners) s.retired.push_back(std::move(t));
        for (auto& t : s.started) s.retired.push_back(std::move(t));
    }
    s.owners.clear();
    s.started.clear();
    defaultEase = Ease::OutQuad;
}

}  // namespace reef
