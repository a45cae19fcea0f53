/*
 * Exposes the fish components to Lua: property data, the behaviour base, one animator, the
 * controller and the shade. Behaviour calls go through FishBehaviour, so its virtual methods reach
 * the override of the actual type, such as those of GpuMapAnimator. Script functions that supply
 * materials are wrapped as C++ callables. RegisterFishBindings has to run for BindFish to be known
 * under the name fish.
 */
#include "fish/lua_fish.h"

#include <memory>
#include <string>

#include "binding/component_fields.h"
#include "binding/script_ref.h"
#include "fish/fish_animator.h"
#include "fish/fish_controller.h"
#include "fish/fish_registry.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef::lua {

namespace {

FishBehaviour::GetMatFun MatGetter(ScriptFunction fn) {
    // A missing script function becomes an empty getter instead of a wrapper with nothing to call.
    if (!fn) return {};
    // The handle is captured by value, so the getter keeps its own copy after the parameter is
    // gone. Each call passes the key and expects a material back.
    return [fn](const std::string& key) { return fn.Call<std::shared_ptr<Material>>(key); };
}

}  // namespace

void BindFish(lua_State* L) {
    // Comes first because BindRegisteredFields below takes FishController's fields from the
    // component registration.
    RegisterFishComponents();

    using P = PropertyData;
    Class<P>(L, "PropertyData")
        .Static("New", [] { return std::make_shared<P>(); })
        .Field("name", &P::name)
        .Field("collision", &P::collision)
        .Field("loop", &P::loop)
        .Field("speed", &P::speed)
        .Field("length", &P::length)
        .Field("mat", &P::mat);
    Class<FishPropertyData>(L, "FishPropertyData")
        .Base<Component>()
        .Field("properties", &FishPropertyData::properties);
    Enum<AnimatorType>(
        L, "AnimatorType",
        {{"FishAnimator", AnimatorType::FishAnimator}, {"GpuAnimator", AnimatorType::GpuAnimator}});

    using B = FishBehaviour;
    // additiveMats and cacheMats have a getter only and are returned by value, so a script cannot
    // put another container in their place.
    Class<B>(L, "FishBehaviour")
        .Base<Component>()
        .Property("additiveMats", [](const B& b) { return b.additiveMats; })
        .Property("cacheMats", [](const B& b) { return b.cacheMats; })
        .Field("shareSrcMat", &B::shareSrcMat)
        .Method("Init", [](B& b, FishPropertyData* p) { b.Init(p); })
        .Method("Play", [](B& b, FishController* c, const std::string& n) { return b.Play(c, n); })
        .Method("Pause", &B::Pause)
        .Method("IsPlaying", &B::IsPlaying)
        .Method("Speed", &B::Speed)
        .Method("SetColor", &B::SetColor)
        .Method("FadeToColor", &B::FadeToColor)
        .Method("GetAnimatorType", &B::GetAnimatorType)
        .Method("GetRenderer", &B::GetRenderer)
        .Method("OnAddMat", [](B& b, std::shared_ptr<Material> m) { b.OnAddMat(m); })
        .Method("AdditiveMat",
                [](B& b, const std::string& key, ScriptFunction fn) {
                    return b.AdditiveMat(key, MatGetter(std::move(fn)));
                })
        .Method("RemoveAdditiveMat", &B::RemoveAdditiveMat)
        .Method("ReplaceMat",
                [](B& b, const std::string& key, ScriptFunction fn) {
                    return b.ReplaceMat(key, MatGetter(std::move(fn)));
                })
        .Method("ResetToSrcMat", &B::ResetToSrcMat);

    using C = FishController;
    Class<C>(L, "FishController")
        .Base<Component>()
        .Property(
            "controller", [](const C& c) { return c.controller.get(); },
            [](C& c, FishBehaviour* b) { c.controller = Ref<FishBehaviour>(b); })
        .Property("property", [](const C& c) { return c.property.get(); })
        .Property("colliders",
                  [](const C& c) {
                      // Dead references are left out, so positions in the script's list can differ
                      // from those in colliders: with the second of three gone, it gets two
                      // entries. The list is built anew on each read, so editing it leaves the
                      // controller unchanged.
                      std::vector<Component*> out;
                      for (auto& r : c.colliders)
                          if (r) out.push_back(r.get());
                      return out;
                  })
        .Method("Play", &C::Play)
        .Method("Speed", &C::Speed)
        .Method("IsPlaying", &C::IsPlaying)
        .Method("EnableCollider", &C::EnableCollider);
    // Opens the class again under the same name to add the registered fields to the members bound
    // above.
    BindRegisteredFields(L, Class<C>(L, "FishController"));

    using A = FishAnimator;
    // Engine references and lists have getters only, so a script can use them but not replace
    // them; animtorState and curPlayName are bound as fields.
    Class<A>(L, "FishAnimator")
        .Base<B>()
        .Property("animator", [](const A& a) { return a.animator.get(); })
        .Property("clips", [](const A& a) { return a.clips; })
        .Field("animtorState", &A::animtorState)
        .Property("uiImg", [](const A& a) { return a.uiImg.get(); })
        .Property("img", [](const A& a) { return a.img.get(); })
        .Property("skinnedRenderer", [](const A& a) { return a.skinnedRenderer.get(); })
        .Property("skinnedMaterials", [](const A& a) { return a.skinnedMaterials; })
        .Field("curPlayName", &A::curPlayName)
        .Method("OnAnimationEnd", &A::OnAnimationEnd)
        .Method("Current", &A::Current);

    Class<FishShade>(L, "FishShade")
        .Base<Component>()
        .Property("m_Image", [](const FishShade& s) { return s.m_Image.get(); })
        .Property(
            "targetImage", [](const FishShade& s) { return s.targetImage.get(); },
            [](FishShade& s, Image* img) { s.targetImage = Ref<Image>(img); });
}

}  // namespace reef::lua

namespace reef {

void RegisterFishBindings() {
    // Passes BindFish without calling it, since it needs a lua_State as its argument.
    lua::Bindings::Add("fish", &lua::BindFish);
}

}  // namespace reef
