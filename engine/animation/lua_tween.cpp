/*
 * Exposes the C++ tweens to Lua scripts. BindTween fills one Lua state: the enumerations first,
 * then Tween ahead of the classes that name it as their base, then the Tweens registry. Script
 * functions are wrapped in std::function handlers that the tween keeps. Setters hand the same
 * tween back as a shared pointer, so script calls can be chained.
 */
#include "engine/animation/lua_tween.h"

#include <memory>
#include <utility>
#include <vector>

#include "binding/script_ref.h"
#include "engine/animation/tween.h"
#include "engine/animation/tween_path.h"
#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef::lua {

namespace {

using TweenPtr = std::shared_ptr<Tween>;

// A script callback kept by a tween; a function that is not set calls nothing.
std::function<void()> Callback(ScriptFunction fn) {
    // Tween tests a handler for emptiness before calling it, so an unset function also removes the
    // handler set earlier.
    if (!fn) return {};
    // Copies of the std::function share one ScriptFunction through the pointer instead of each
    // duplicating it.
    return [fn = std::make_shared<ScriptFunction>(std::move(fn))] { fn->Call(); };
}

// Works only on a tween already owned by a shared_ptr; otherwise shared_from_this throws
// std::bad_weak_ptr. While the result is held, the tween outlives its removal from the running
// set.
TweenPtr Self(Tween& t) {
    return t.shared_from_this();
}

void BindEnums(lua_State* L) {
    detail::OpenPath(L, "Ease");
    for (int i = 0; i < kEaseCount; ++i) {
        lua_pushstring(L, EaseName(Ease(i)));
        lua_pushnumber(L, i);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    Enum<LoopType>(L, "LoopType", {{"Restart", LoopType::Restart}, {"Yoyo", LoopType::Yoyo}});
}

}  // namespace

void BindTween(lua_State* L) {
    BindEnums(L);
    // Default arguments are lost through a member pointer, so SetLoops, Kill and Restart get one
    // lambda per argument count. Pause and Play return void in C++; the comma expression lets them
    // chain too. Play only clears the pause: a kept, completed tween needs Restart.
    Class<Tween>(L, "Tween")
        .Method("SetEase", [](Tween& t, Ease e) { return Self(t.SetEase(e)); })
        .Method("SetDelay", [](Tween& t, float s) { return Self(t.SetDelay(s)); })
        .Method(
            "SetLoops", [](Tween& t, int n) { return Self(t.SetLoops(n)); },
            [](Tween& t, int n, LoopType type) { return Self(t.SetLoops(n, type)); })
        .Method("SetAutoKill", [](Tween& t, bool k) { return Self(t.SetAutoKill(k)); })
        .Method("SetTarget", [](Tween& t, Object* o) { return Self(t.SetTarget(o)); })
        .Method("OnStart",
                [](Tween& t, ScriptFunction fn) { return Self(t.OnStart(Callback(fn))); })
        .Method("OnUpdate",
                [](Tween& t, ScriptFunction fn) { return Self(t.OnUpdate(Callback(fn))); })
        .Method("OnStepComplete",
                [](Tween& t, ScriptFunction fn) { return Self(t.OnStepComplete(Callback(fn))); })
        .Method("OnComplete",
                [](Tween& t, ScriptFunction fn) { return Self(t.OnComplete(Callback(fn))); })
        .Method("OnKill", [](Tween& t, ScriptFunction fn) { return Self(t.OnKill(Callback(fn))); })
        .Method("OnWaypointChange",
                [](Tween& t, ScriptFunction fn) {
                    // Callback() makes handlers without arguments; this one takes the waypoint's
                    // index, so it is wrapped here, and likewise stays empty when fn is not set.
                    std::function<void(int)> call;
                    if (fn)
                        call = [f = std::make_shared<ScriptFunction>(std::move(fn))](int i) {
                            f->Call(i);
                        };
                    return Self(t.OnWaypointChange(std::move(call)));
                })
        .Method(
            "Kill", [](Tween& t) { t.Kill(); }, [](Tween& t, bool complete) { t.Kill(complete); })
        .Method("Complete", &Tween::Complete)
        .Method(
            "Restart", [](Tween& t) { t.Restart(); },
            [](Tween& t, bool includeDelay) { t.Restart(includeDelay); })
        .Method("Pause", [](Tween& t) { return (t.Pause(), Self(t)); })
        .Method("Play", [](Tween& t) { return (t.Play(), Self(t)); })
        .Method("IsActive", &Tween::IsActive)
        .Method("IsPlaying", &Tween::IsPlaying)
        .Method("IsComplete", &Tween::IsComplete)
        .Method("Elapsed", &Tween::Elapsed)
        .Method("CompletedLoops", &Tween::CompletedLoops)
        .Property("duration", &Tween::duration)
        .Property("delay", &Tween::delay)
        .Property("loops", &Tween::loops)
        .Property("ease", &Tween::ease)
        .Property("autoKill", &Tween::autoKill)
        .Property("target", &Tween::target);
    // Adding a null tween, the sequence itself or a tween already in a sequence throws. Example
    // without delays: Append a 2 s tween, then Insert a 1 s one at 0.5; the end stays at 2, so
    // Join now starts at 0.5 and Append at 2.
    Class<Sequence>(L, "Sequence")
        .Base<Tween>()
        .Method("Append", [](Sequence& s, TweenPtr t) { return Self(s.Append(std::move(t))); })
        .Method("Join", [](Sequence& s, TweenPtr t) { return Self(s.Join(std::move(t))); })
        .Method("Insert",
                [](Sequence& s, float at, TweenPtr t) { return Self(s.Insert(at, std::move(t))); })
        .Method("AppendInterval",
                [](Sequence& s, float seconds) { return Self(s.AppendInterval(seconds)); })
        .Method("AppendCallback",
                [](Sequence& s, ScriptFunction fn) { return Self(s.AppendCallback(Callback(fn))); })
        .Property("count", &Sequence::count);
    Class<PathTween>(L, "PathTween").Base<Tween>().Property("points", &PathTween::points);
    Class<TweenPath>(L, "TweenPath")
        .Base<Component>()
        .Field("loops", &TweenPath::loops)
        .Field("duration", &TweenPath::duration)
        .Field("wps", &TweenPath::wps)
        .Method("Play", [](TweenPath& p) { return PlayPath(&p); });
    // A new sequence is already running, and while empty its duration is 0, so the first update
    // that advances it completes it; fill it before then. Setting defaultEase also changes running
    // tweens whose ease is Unset, because they look it up at each step.
    Class<Tweens>(L, "Tweens")
        .Static("Float",
                [](float from, float to, float duration, ScriptFunction fn) {
                    auto f = std::make_shared<ScriptFunction>(std::move(fn));
                    // With no target, Tweens.Kill(target) cannot find this tween until SetTarget
                    // gives it one. From 10 to 20, an eased progress of 0.75 hands 17.5 to the
                    // function.
                    return Tweens::Float(nullptr, from, to, duration, [f](float v) {
                        if (*f) f->Call(v);
                    });
                })
        .Static("Path",
                [](Transform* t, std::vector<Vector3> points, float duration) {
                    return TweenAlongPath(t, std::move(points), duration);
                })
        .Static("Sequence", [] { return Tweens::NewSequence(); })
        .Static(
            "Kill", [](Object* target) { return Tweens::Kill(target); },
            [](Object* target, bool complete) { return Tweens::Kill(target, complete); })
        .Static(
            "KillAll", [] { return Tweens::KillAll(); },
            [](bool complete) { return Tweens::KillAll(complete); })
        .StaticProperty("activeCount", &Tweens::activeCount)
        .StaticProperty(
            "defaultEase", [] { return Tweens::defaultEase; },
            [](Ease e) { Tweens::defaultEase = e; });
}

// Needs no Lua state, since only the function's address is handed over.
void RegisterTweenBindings() {
    Bindings::Add("tween", &BindTween);
}

}  // namespace reef::lua
