/*
 * Describes the baked-texture animation types to Lua and hands that work to lua::Bindings. The
 * data types get constructors and plain fields, so scripts can build them; the animator and the
 * component are exposed through their members, with lambdas where a handle must become a pointer,
 * a value is read only or a call has several forms. Both of these are then opened a second time by
 * name so that their registered component fields join the same script class. Parts of the
 * animation interface that have no data behind them answer with fixed values or do nothing, so a
 * script that touches them still runs.
 */
#include "fish/lua_gpu_animation.h"

#include <memory>
#include <string>

#include "binding/component_fields.h"
#include "binding/value.h"
#include "fish/fish_controller.h"
#include "fish/gpu_animation.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef::lua {

void BindGpuAnimation(lua_State* L) {
    using D = AnimationMapData;
    // New returns a shared_ptr, so scripts and C++ code can own the same object together.
    Class<D>(L, "AnimationMapData")
        .Base<Asset>()
        .Static("New", [] { return std::make_shared<D>(); })
        .Field("animName", &D::animName)
        .Field("animLen", &D::animLen)
        .Field("startUv", &D::startUv)
        .Field("lenUv", &D::lenUv)
        .Field("wrapMode", &D::wrapMode);
    using T = AnimatorTransitionData;
    Class<T>(L, "AnimatorTransitionData")
        .Static("New", [] { return std::make_shared<T>(); })
        .Field("animName", &T::animName)
        .Field("toName", &T::toName);
    Class<GpuMapAnimatorController>(L, "GpuMapAnimatorController")
        .Base<Asset>()
        .Static("New", [] { return std::make_shared<GpuMapAnimatorController>(); })
        .Field("transitions", &GpuMapAnimatorController::transitions);

    using G = GpuMapAnimator;
    // myRenderer, block and clips have a getter but no setter. Play is chosen by its arguments:
    // none, a clip name with a fade, or a controller with a name; the last form alone passes a
    // result back. get_Item is ClipLength under the name of an indexer, so looking up a clip gives
    // its length.
    Class<G>(L, "GpuMapAnimator")
        .Base<FishBehaviour>()
        .Field("currentAnimation", &G::currentAnimation)
        .Field("animations", &G::animations)
        .Field("animController", &G::animController)
        .Property("myRenderer", [](const G& g) { return g.myRenderer.get(); })
        .Property("block", [](const G& g) { return g.block; })
        .Field("pause", &G::pause)
        .Field("StartTime", &G::StartTime)
        .Field("playerInfo", &G::playerInfo)
        .Field("fadeTime", &G::fadeTime)
        .Field("lastTime", &G::lastTime)
        .Field("nextAnim", &G::nextAnim)
        .Field("colorTotalTime", &G::colorTotalTime)
        .Field("colorFadeTime", &G::colorFadeTime)
        .Field("fadeFromColor", &G::fadeFromColor)
        .Field("fadeToColor", &G::fadeToColor)
        .Property("clips", [](const G& g) { return g.clips; })
        .Field("curPlayName", &G::curPlayName)
        .Method(
            "Play", [](G& g) { g.Play(); },
            [](G& g, const std::string& clip, float fade) { g.Play(clip, fade); },
            [](G& g, FishController* c, const std::string& name) { return g.Play(c, name); })
        .Method("Stop", &G::Stop)
        .Method("SetAnimSpeed", &G::SetAnimSpeed)
        .Method("SetOffsetColor", &G::SetOffsetColor)
        .Method("SetAlpha", &G::SetAlpha)
        .Method("SetFloatProperty", &G::SetFloatProperty)
        .Method("SetMaterial", [](G& g, std::shared_ptr<Material> m) { g.SetMaterial(m); })
        .Method("GetMaterial", &G::GetMaterial)
        .Method("HasClip", &G::HasClip)
        .Method("get_Item", &G::ClipLength)
        .Method("GetAnimationData", &G::GetAnimationData);
    // The chain above ends in a temporary, so the class is opened again under the same name; a
    // different name here would put the registered fields on another class.
    BindRegisteredFields(L, Class<G>(L, "GpuMapAnimator"));

    using S = GpuActorActorAnimationState;
    // Writing m_speed goes straight to the field, while speed passes through set_speed. The
    // normalizedSpeed, normalizedTime, time and weight setters discard their value: after time =
    // 0.5 a script still reads 1.0.
    Class<S>(L, "GpuActorActorAnimationState")
        .Field("m_speed", &S::m_speed)
        .Field("m_clipName", &S::m_clipName)
        .Property("speed", &S::speed, &S::set_speed)
        .Property("length", &S::length)
        .Property(
            "normalizedSpeed", [](const S&) { return 1.0f; }, [](S&, float) {})
        .Property(
            "normalizedTime", [](const S&) { return 1.0f; }, [](S&, float) {})
        .Property(
            "time", [](const S&) { return 1.0f; }, [](S&, float) {})
        .Property(
            "weight", [](const S&) { return 1.0f; }, [](S&, float) {})
        .Property("layer", [](const S&) { return 0; })
        .Property("state", [](const S&) { return Value(); });

    using A = GpuAnimation;
    auto stop = [](A& a) { a.Stop(); };
    // The extra arguments of Stop are accepted and ignored, so Stop("a") ends the same as Stop().
    // HashClip is a second name for HasClip. get_Item, GetClip, anim and GetEnumerator return an
    // empty Value, so a script can't reach or walk the clip states through them.
    Class<A>(L, "GpuAnimation")
        .Base<Component>()
        .Property("animator", [](const A& a) { return a.animator.get(); })
        .Field("animationState", &A::animationState)
        .Method(
            "Stop", stop, [](A& a, const Value&) { a.Stop(); },
            [](A& a, const Value&, const Value&) { a.Stop(); },
            [](A& a, const Value&, const Value&, const Value&) { a.Stop(); })
        .Method("ResetAnimation", stop)
        .Method("StopPlaying", &A::StopPlaying)
        .Method("IsPlaying", &A::IsPlaying)
        .Method("HasClip", &A::HasClip)
        .Method("HashClip", &A::HasClip)
        .Method("GetClipLength", &A::GetClipLength)
        .Method("SetSpeed", &A::SetSpeed)
        .Method("get_Item", [](A&, const Value&) { return Value(); })
        .Method("GetClip", [](A&, const Value&) { return Value(); })
        .Property("anim", [](const A&) { return Value(); })
        .Method("GetEnumerator", [](A&) { return Value(); })
        .Method("GetNormalizedTime", [](A&, const Value&) { return 0.0f; })
        .Method("UpdateAnimation", [](A&, float) {})
        .Method("ForceSample", [](A&) {});
    BindRegisteredFields(L, Class<A>(L, "GpuAnimation"));
}

}  // namespace reef::lua

namespace reef {

void RegisterGpuAnimationBindings() {
    lua::Bindings::Add("gpu_animation", &lua::BindGpuAnimation);
}

}  // namespace reef
