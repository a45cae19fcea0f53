/*
 * Exposes the animator, its controller and the clip data types to Lua. BindAnimator builds the
 * classes for one Lua state, partly by hand and partly from the fields in the component registry,
 * and RegisterAnimatorBindings files it under a name with the other bindings. Failures in the
 * hand-written functions are raised as Error.
 */
#include "engine/animation/lua_animator.h"

#include <memory>
#include <string>

#include "binding/component_fields.h"
#include "binding/script_ref.h"
#include "engine/animation/animation_registry.h"
#include "engine/animation/animator.h"
#include "engine/assets/asset.h"
#include "engine/base/json_limits.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef::lua {

void BindAnimator(lua_State* L) {
    // Must come before BindRegisteredFields at the end, which relies on Animator being in the
    // registry.
    RegisterAnimationComponents();
    Enum<WrapMode>(L, "WrapMode",
                   {{"Default", WrapMode::Default},
                    {"Once", WrapMode::Once},
                    {"Loop", WrapMode::Loop},
                    {"PingPong", WrapMode::PingPong},
                    {"ClampForever", WrapMode::ClampForever}});
    Class<AnimationEvent>(L, "AnimationEvent")
        .Static("New", [] { return std::make_shared<AnimationEvent>(); })
        .Field("functionName", &AnimationEvent::functionName)
        .Field("time", &AnimationEvent::time)
        .Field("stringParameter", &AnimationEvent::stringParameter)
        .Field("floatParameter", &AnimationEvent::floatParameter)
        .Field("intParameter", &AnimationEvent::intParameter);
    // The events getter returns a copy of the list, so adding to or removing from it in a script
    // does not change the clip.
    Class<AnimationClip>(L, "AnimationClip")
        .Field("name", &AnimationClip::name)
        .Field("length", &AnimationClip::length)
        .Field("isLooping", &AnimationClip::isLooping)
        .Property("wrapMode", &AnimationClip::wrapMode)
        .Property("events", [](const AnimationClip& c) { return c.events; });
    Class<AnimatorClipInfo>(L, "AnimatorClipInfo")
        .Field("clip", &AnimatorClipInfo::clip)
        .Field("weight", &AnimatorClipInfo::weight);
    using I = AnimatorStateInfo;
    Class<I>(L, "AnimatorStateInfo")
        .Field("fullPathHash", &I::fullPathHash)
        .Field("shortNameHash", &I::shortNameHash)
        .Field("tagHash", &I::tagHash)
        .Field("normalizedTime", &I::normalizedTime)
        .Field("length", &I::length)
        .Field("speed", &I::speed)
        .Field("loop", &I::loop)
        .Method("IsName", &I::IsName)
        .Method("IsTag", &I::IsTag);
    Class<AnimatorController>(L, "AnimatorController")
        .Base<Asset>()
        .Static("Parse",
                [](const std::string& name, const std::string& text) {
                    // Filled by either the JSON parser or FromJson, so both kinds of failure end
                    // in the same throw below, prefixed with the controller's name.
                    std::string error;
                    auto doc = ParseJsonOrDiscard(text, &error);
                    auto ctl = doc.is_discarded() ? nullptr
                                                  : AnimatorController::FromJson(name, doc, &error);
                    if (!ctl) throw Error("AnimatorController '" + name + "': " + error);
                    return ctl;
                })
        .Property("animationClips", &AnimatorController::animationClips);

    using A = Animator;
    // Default arguments are lost when a method is bound, so Play gets one lambda per argument
    // count, and the shorter ones pass this value to let a playing state go on.
    constexpr float keep = Animator::kKeepTime;
    // The script's Update takes a delta time because it is bound to Step, not to the C++ Update
    // that reads the frame time.
    Class<A>(L, "Animator")
        .Base<Component>()
        .Static("StringToHash", &A::StringToHash)
        .Field("runtimeAnimatorController", &A::runtimeAnimatorController)
        .Property("isInitialized", &A::isInitialized)
        .Method(
            "Play", [keep](A& a, std::string_view s) { a.Play(s, -1, keep); },
            [keep](A& a, std::string_view s, int layer) { a.Play(s, layer, keep); },
            [](A& a, std::string_view s, int layer, float t) { a.Play(s, layer, t); },
            [keep](A& a, int h) { a.Play(h, -1, keep); },
            [keep](A& a, int h, int layer) { a.Play(h, layer, keep); },
            [](A& a, int h, int layer, float t) { a.Play(h, layer, t); })
        .Method("HasState", &A::HasState)
        .Method("Rebind", &A::Rebind)
        .Method("Update", &A::Step)
        .Method("GetCurrentAnimatorStateInfo", &A::GetCurrentAnimatorStateInfo)
        .Method("GetCurrentAnimatorClipInfo", &A::GetCurrentAnimatorClipInfo)
        .Method("AddEventListener",
                [](A& a, ScriptFunction fn) {
                    // Refused at registration, where the script's mistake is, instead of when the
                    // first event arrives.
                    if (!fn) throw Error("AddEventListener expects a function");
                    // Captured by value, so the listener keeps its own ScriptFunction until it is
                    // removed.
                    return a.AddEventListener([fn](const AnimationEvent& e) { fn.Call(e); });
                })
        .Method("RemoveEventListener", &A::RemoveEventListener);
    // Reopens the same class to add the registry's fields, speed and controller, so these are
    // declared in one place only.
    BindRegisteredFields(L, Class<A>(L, "Animator"));
}

// Only records the function; no Lua state is touched here.
void RegisterAnimatorBindings() {
    Bindings::Add("animator", &BindAnimator);
}

}  // namespace reef::lua
