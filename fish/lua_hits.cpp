/*
 * Describes the contact reporters and effect components to Lua. The helpers at the top carry the
 * repeated patterns: FromScript and LuaFunc turn script functions into C++ listeners and back, and
 * List exposes an ObjectList as a plain sequence. BindHits registers the components first, then
 * opens each class, adds its methods and properties, and for several of them opens the class again
 * to add the fields known to the component registry. Lists and effect groups cross the border as
 * whole values, so a script changes them by assigning a new one.
 */
#include "fish/lua_hits.h"

#include <optional>
#include <string>
#include <vector>

#include "binding/component_fields.h"
#include "binding/script_ref.h"
#include "engine/assets/material.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/core/game_object.h"
#include "engine/physics/lua_physics.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_rect_transform.h"
#include "fish/hit_effects.h"
#include "fish/hit_registry.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "lua/runtime.h"

namespace reef::lua {

namespace {

using Objects = std::vector<GameObject*>;
using Listener = std::function<void(const std::string&)>;

// A listener that is a script function, so `luaFunc` reads back as that function.
struct ScriptListener {
    // Held by value, so the listener carries its own handle on the function and LuaFunc can hand
    // it back.
    ScriptFunction fn;
    void operator()(const std::string& name) const { fn.Call(name); }
};

// A missing argument and an empty function both become a null Listener. Without that check an
// empty function would be wrapped in a ScriptListener, and the listener would test as set although
// it has nothing to call.
Listener FromScript(const std::optional<ScriptFunction>& fn) {
    if (!fn || !*fn) return nullptr;
    return ScriptListener{*fn};
}

// `luaFunc`: the script function (nil when there is none, or when the host set another kind).
template <class T>
void LuaFunc(Class<T>& cls) {
    cls.Property(
        "luaFunc",
        [](const T& c) {
            // target() matches the exact stored type. It finds the function only because
            // FromScript wraps it in a ScriptListener; storing a lambda or the bare ScriptFunction
            // would make luaFunc read back as nil.
            const ScriptListener* l = c.luaFunc.template target<ScriptListener>();
            return l ? l->fn : ScriptFunction{};
        },
        [](T& c, std::optional<ScriptFunction> fn) { c.luaFunc = FromScript(fn); });
}

// A copy of one group of EffectShowOrHide._Effect.
struct EffectArraysView {
    // Filled from alive() on a read, so positions here can differ from those in the component's
    // own list.
    Objects effects;
};

// Binds one ObjectList member as a readable and writable property. The member pointer is captured
// by value because the lambdas are used long after this call returns. Set takes the whole list, so
// to add one object a script reads the list, appends to it and assigns it back.
template <class T>
void List(Class<T>& cls, const char* name, ObjectList T::*member) {
    cls.Property(
        name, [member](const T& c) { return (c.*member).alive(); },
        [member](T& c, const Objects& list) { (c.*member).Set(list); });
}

}  // namespace

void BindHits(lua_State* L) {
    // BindRegisteredFields takes its fields from the component registry, so the components have to
    // be registered before the classes below are bound. RegisterFish makes the same call, so it
    // must tolerate being repeated.
    RegisterHitComponents();

    // Kept in a named variable, unlike most classes here, because LuaFunc takes the class by
    // non-const reference.
    Class<BulletCollider> bullet(L, "BulletCollider");
    bullet.Base<Component>().Method(
        "AttachColliderListener",
        [](BulletCollider& b, std::optional<ScriptFunction> fn, bool stay) {
            b.AttachColliderListener(FromScript(fn), stay);
        });
    LuaFunc(bullet);
    BindRegisteredFields(L, Class<BulletCollider>(L, "BulletCollider"));
    Class<FishAttackCollider> attack(L, "FishAttackCollider");
    attack.Base<Component>()
        .Property("attacCollider",
                  [](const FishAttackCollider& f) { return f.attacCollider.get(); })
        .Method("AddAttackListener",
                [](FishAttackCollider& f, std::optional<ScriptFunction> fn) {
                    f.AddAttackListener(FromScript(fn));
                })
        .Method("EnableAttack", &FishAttackCollider::EnableAttack);
    LuaFunc(attack);
    // hit is converted to a ScriptHit2D at each read and has no setter.
    Class<FishRaycast>(L, "FishRaycast")
        .Base<Component>()
        .Field("forward", &FishRaycast::forward)
        .Field("origin", &FishRaycast::origin)
        .Field("direction", &FishRaycast::direction)
        .Property("hit", [](const FishRaycast& f) { return ScriptHit2D(f.hit); });
    // Adds the settings that the chain above leaves out, such as distance and mask.
    BindRegisteredFields(L, Class<FishRaycast>(L, "FishRaycast"));

    Class<TurretEffect> turret(L, "TurretEffect");
    turret.Base<Component>()
        .Method("HideAllEffect", &TurretEffect::HideAllEffect)
        .Method("UpdateEffect", &TurretEffect::UpdateEffect);
    List(turret, "idleEffects", &TurretEffect::idleEffects);
    List(turret, "attackEffects", &TurretEffect::attackEffects);
    List(turret, "rampageIdleEffects", &TurretEffect::rampageIdleEffects);
    List(turret, "rampageAttackEffects", &TurretEffect::rampageAttackEffects);
    List(turret, "switchEffects", &TurretEffect::switchEffects);
    List(turret, "enterEffects", &TurretEffect::enterEffects);

    // Scripts see this view type under the name EffectArrays, not the component's nested type, so
    // they work with a plain list of objects.
    Class<EffectArraysView>(L, "EffectArrays")
        .Static("New", Ctor<EffectArraysView>{})
        .Field("effects", &EffectArraysView::effects);
    Class<EffectShowOrHide>(L, "EffectShowOrHide")
        .Base<Component>()
        .Property(
            "_Effect",
            [](const EffectShowOrHide& e) {
                std::vector<EffectArraysView> out;
                // Groups without live objects are kept, so indices still match the component:
                // groups with 2, 0 and 1 live objects give three views, the middle one empty.
                for (const auto& g : e._Effect) out.push_back({g.effects.alive()});
                return out;
            },
            [](EffectShowOrHide& e, const std::vector<EffectArraysView>& groups) {
                // The new groups are filled completely before they are moved in, so the old ones
                // are replaced in one step. Assigning an empty list leaves the component with no
                // groups.
                std::vector<EffectShowOrHide::EffectArrays> list(groups.size());
                for (std::size_t i = 0; i < groups.size(); ++i)
                    list[i].effects.Set(groups[i].effects);
                e._Effect = std::move(list);
            })
        .Method("HideAllEffect", &EffectShowOrHide::HideAllEffect)
        .Method("UpdateEffect", &EffectShowOrHide::UpdateEffect);

    Class<EffectLod> lod(L, "EffectLod");
    // LodLevel is a static member, so it is bound on the class and one assignment changes the
    // level for all EffectLod components.
    lod.Base<Component>().StaticField("LodLevel", &EffectLod::LodLevel);
    List(lod, "highList", &EffectLod::highList);
    List(lod, "middleList", &EffectLod::middleList);
    List(lod, "highShowList", &EffectLod::highShowList);
    List(lod, "middleShowList", &EffectLod::middleShowList);

    Class<CamShake>(L, "CamShake")
        .Base<Component>()
        .Field("isshakeCamera", &CamShake::isshakeCamera)
        .Field("fps", &CamShake::fps)
        .Field("shakeTime", &CamShake::shakeTime)
        .Field("frameTime", &CamShake::frameTime)
        .Field("shakeDelta", &CamShake::shakeDelta)
        .Field("changeRect", &CamShake::changeRect)
        .Property("camera", [](const CamShake& c) { return c.camera.get(); })
        .Method("shake", &CamShake::shake);
    BindRegisteredFields(L, Class<CamShake>(L, "CamShake"));

    Class<SetRenderQueue>(L, "SetRenderQueue")
        .Base<Component>()
        .Method("UpdateQueue", &SetRenderQueue::UpdateQueue)
        .Method("AdjustOrderInLayer", &SetRenderQueue::AdjustOrderInLayer)
        .Method("UpdateWorldPosition", &SetRenderQueue::UpdateWorldPosition);
    BindRegisteredFields(L, Class<SetRenderQueue>(L, "SetRenderQueue"));

    // The stored handles are read as raw pointers and assigned from them, hence the lambdas in
    // place of Field. mt can only be read.
    Class<ParticleMask>(L, "ParticleMask")
        .Base<Component>()
        .Property(
            "mask", [](const ParticleMask& p) { return p.mask.get(); },
            [](ParticleMask& p, RectTransform* rt) { p.mask = rt; })
        .Property(
            "scrollRect", [](const ParticleMask& p) { return p.scrollRect.get(); },
            [](ParticleMask& p, ScrollRect* s) { p.scrollRect = s; })
        .Property("mt", [](const ParticleMask& p) { return p.mt; });

    Class<DelayPlay>(L, "DelayPlay")
        .Base<Component>()
        .Property(
            "effect",
            [](const DelayPlay& d) -> GameObject* {
                // effect is an ObjectList used as a single slot. The getter gives the first live
                // object, or null when none is left; the setter stores a list of one, or an empty
                // list for null.
                auto objs = d.effect.alive();
                return objs.empty() ? nullptr : objs.front();
            },
            [](DelayPlay& d, GameObject* go) { d.effect.Set(go ? Objects{go} : Objects{}); })
        .Field("index", &DelayPlay::index);
    BindRegisteredFields(L, Class<DelayPlay>(L, "DelayPlay"));
}

}  // namespace reef::lua

namespace reef {

void RegisterHitBindings() {
    lua::Bindings::Add("hits", &lua::BindHits);
}

}  // namespace reef
