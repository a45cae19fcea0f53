// Tweens: animations of a value over time, run once a frame after the update step on scaled
// time. A tween waits its delay, then plays its loops (each `duration` seconds, eased), then
// completes; it is killed at its end unless auto-kill is off (then it is kept, finished, until
// restarted or killed). A tween with a target ends quietly once the target is destroyed, and
// Tweens::Kill(target) stops every running tween of that target. Handlers that throw are logged
// with the target's name and that tween is killed; the other tweens go on.
#pragma once
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/animation/ease.h"
#include "engine/core/object.h"

namespace reef {

enum class LoopType { Restart = 0, Yoyo = 1 };

// A value tween's write: a plain function and the state it runs on, held inline (a small,
// trivially copyable callable) so the frame pass calls it without going through the heap.
struct TweenWrite {
    static constexpr std::size_t kState = 16;
    void (*fn)(const void* state, float value) = nullptr;
    alignas(void*) unsigned char state[kState] = {};
};

// A callable a TweenWrite can hold.
template <class F>
concept InlineWrite = std::is_trivially_copyable_v<F> && sizeof(F) <= TweenWrite::kState &&
                      alignof(F) <= alignof(void*) && std::is_invocable_v<const F&, float>;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    // `apply` receives the eased progress; a duration of 0 or less completes on the next frame.
    Tween(Object* target, float duration, std::function<void(float)> apply, Ease ease);
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Settings, chainable. Loops: the number of plays, -1 for ever (0 counts as 1).
    Tween& SetEase(Ease ease);
    Tween& SetDelay(float seconds);
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetAutoKill(bool autoKill);
    Tween& SetTarget(Object* target);
    Tween& OnStart(std::function<void()> fn);
    Tween& OnUpdate(std::function<void()> fn);
    Tween& OnStepComplete(std::function<void()> fn);
    Tween& OnComplete(std::function<void()> fn);
    Tween& OnKill(std::function<void()> fn);
    // Called with the waypoint's index whenever a path tween passes one.
    Tween& OnWaypointChange(std::function<void(int)> fn);

    // Stops the tween; with `complete` it first jumps to its end (callbacks included).
    void Kill(bool complete = false);
    // Jumps to the end: the end value, OnStepComplete, OnComplete. Infinite loops stop at the
    // end of the current loop.
    void Complete();
    // Back to the beginning (the delay too unless `includeDelay` is false) and playing again,
    // also after it completed when it was kept. A killed tween stays killed.
    void Restart(bool includeDelay = true);
    void Pause();
    void Play() { paused_ = false; }

    bool IsActive() const { return active_; }
    bool IsPlaying() const { return active_ && !paused_ && !complete_; }
    bool IsComplete() const { return complete_; }
    // Seconds played, delay excluded, over every loop.
    float Elapsed() const;
    float duration() const { return duration_; }
    float delay() const { return delay_; }
    int loops() const { return loops_; }
    int CompletedLoops() const;
    Ease ease() const { return ease_; }
    bool autoKill() const { return autoKill_; }
    Object* target() const { return target_.get(); }
    // Delay plus every loop; -1 for infinite loops.
    float FullDuration() const;

    // Advances by `dt` seconds; false once the tween has ended (killed or completed).
    bool Advance(float dt);

protected:
    // Captures start values when the tween first plays; value tweens read their "from" here.
    virtual void Startup() {}
    // Applies the eased progress of the current loop.
    virtual void Apply(float eased);
    void WaypointReached(int index);
    // Subclasses that change their own timing while running (sequences) clear this: only
    // plain tweens are advanced in the frame pass's short path.
    bool plain_ = true;

private:
    friend class Sequence;
    friend struct Tweens;
    friend struct TweenPass;
    // While the frame pass advances the tween on its own (see tween.cpp), its position lives
    // there; this brings it back before anything reads or changes the tween.
    void Settle();
    float Position() const;
    void GoTo(float position);
    void ApplyAt(float inLoop, int loop);
    void Finish();
    void Rewind();
    bool Stale() const { return target_.stale(); }

    Ref<Object> target_;
    float duration_;
    float delay_ = 0;
    float position_ = 0;  // seconds since the start, delay included
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_;
    std::function<void(float)> apply_;
    // Value tweens: the value from `from_` to `to_` is written through `write_`.
    float from_ = 0, to_ = 0;
    TweenWrite write_;
    int slot_ = -1;  // place in the running set, -1 when not there
    // The callbacks, made when the first is set (most tweens have none or one).
    struct Handlers {
        std::function<void()> start, update, stepComplete, complete, kill;
        std::function<void(int)> waypoint;
    };
    Handlers& On();
    std::unique_ptr<Handlers> on_;
    int stepsDone_ = 0;
    bool active_ = true;
    bool paused_ = false;
    bool complete_ = false;
    bool started_ = false;
    bool autoKill_ = true;
    bool running_ = false;  // in the running list (or in a sequence)
    bool inSequence_ = false;
    bool hasTarget_ = false;
};

// Tweens placed on one time line, played as one tween: a child starts at its place and is
// driven by the sequence from then on (it no longer runs by itself). A sequence's ease is
// linear unless set.
class Sequence : public Tween {
public:
    explicit Sequence(Object* target = nullptr);

    // At the end of the time line.
    Sequence& Append(std::shared_ptr<Tween> tween);
    // At the start of the last appended or inserted tween.
    Sequence& Join(std::shared_ptr<Tween> tween);
    Sequence& Insert(float at, std::shared_ptr<Tween> tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    int count() const { return int(children_.size()); }

protected:
    void Apply(float eased) override;

private:
    struct Child {
        float at;
        std::shared_ptr<Tween> tween;
    };
    void Add(float at, std::shared_ptr<Tween> tween);
    std::vector<Child> children_;
    float lastStart_ = 0;
    float end_ = 0;
};

struct Tweens {
    // The ease of tweens that name none (Ease::Unset); OutQuad unless changed.
    static Ease defaultEase;

    // Starts a tween whose `apply` gets the linear progress; it ends by itself when its target
    // is destroyed.
    static std::shared_ptr<Tween> Start(Object* target, float duration,
                                        std::function<void(float)> apply);
    // Starts a tween with the given ease (Unset: the default ease).
    static std::shared_ptr<Tween> Start(Object* target, float duration,
                                        std::function<void(float)> apply, Ease ease);
    // A float from `from` to `to`, handed to `set` at every update; the default ease.
    static std::shared_ptr<Tween> Float(Object* target, float from, float to, float duration,
                                        std::function<void(float)> set);
    // The same with a small, trivially copyable `set` (a lambda capturing a few pointers or
    // numbers), kept inline in the tween.
    template <InlineWrite F>
    static std::shared_ptr<Tween> Float(Object* target, float from, float to, float duration,
                                        F set);
    // A value from what `get` returns when the tween first plays to `to`; T needs +, - and
    // * float. The default ease.
    template <class T>
    static std::shared_ptr<Tween> To(Object* target, std::function<T()> get,
                                     std::function<void(const T&)> set, T to, float duration);
    // A new, empty sequence, running.
    static std::shared_ptr<Sequence> NewSequence(Object* target = nullptr);
    // Runs a tween made elsewhere (a subclass); returns it.
    static std::shared_ptr<Tween> Run(std::shared_ptr<Tween> tween);

    // Kills every running tween of `target` (kept finished ones too); returns how many.
    static int Kill(Object* target, bool complete = false);
    static int KillAll(bool complete = false);
    // Running tweens (kept finished ones not counted).
    static int activeCount();
    // One frame of every tween (the frame loop calls it).
    static void Update(float dt);
    static void Reset();

    // Puts a kept or restarted tween back on the running list (Restart does this).
    static void Resume(const std::shared_ptr<Tween>& tween);
};

template <InlineWrite F>
std::shared_ptr<Tween> Tweens::Float(Object* target, float from, float to, float duration, F set) {
    auto tween = std::make_shared<Tween>(target, duration, nullptr, Ease::Unset);
    tween->from_ = from;
    tween->to_ = to;
    new (tween->write_.state) F(set);
    tween->write_.fn = [](const void* state, float v) {
        (*std::launder(static_cast<const F*>(state)))(v);
    };
    return Run(std::move(tween));
}

template <class T>
std::shared_ptr<Tween> Tweens::To(Object* target, std::function<T()> get,
                                  std::function<void(const T&)> set, T to, float duration) {
    struct ValueTween : Tween {
        ValueTween(Object* target, float duration, std::function<T()> g,
                   std::function<void(const T&)> s, T t)
            : Tween(target, duration, {}, Ease::Unset),
              get(std::move(g)),
              set(std::move(s)),
              from(t),
              to(t) {}
        void Startup() override {
            if (get) from = get();
        }
        void Apply(float e) override {
            if (set) set(from + (to - from) * e);
        }
        std::function<T()> get;
        std::function<void(const T&)> set;
        T from, to;
    };
    return Run(std::make_shared<ValueTween>(target, duration, std::move(get), std::move(set), to));
}

}  // namespace reef
