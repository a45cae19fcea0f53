/*
 * Adds the scene operations to the Util class, mostly by handing SceneUtil functions straight to
 * the binder. Lambdas step in where a script call differs from the C++ one: a component may stand
 * for its game object, a class arrives as a run-time lua::Type, a texture pointer becomes a
 * reference, or a script function becomes a std::function. FindOn, Owner and Add carry the parts
 * shared by these forms or too long to sit inline. BindUtilScene first makes sure Component is
 * bound, because other classes name it as their base.
 */
#include "script/lua_util_scene.h"

#include <optional>
#include <string>
#include <string_view>

#include "binding/bindings.h"
#include "binding/class.h"
#include "binding/lua_engine.h"
#include "engine/physics/lua_physics.h"
#include "binding/runtime.h"
#include "binding/script_ref.h"
#include "engine/render/camera.h"
#include "engine/core/component_registry.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/render/renderer.h"
#include "engine/assets/texture.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"
#include "engine/render/video_player.h"
#include "script/util.h"
#include "script/util_scene.h"

namespace reef {

namespace {

using SU = SceneUtil;
using SV = std::string_view;

// Returns the first component that is an instance of the script class, in the order GetComponents
// lists them, or null. The class is known only at run time, so the components are tested one by
// one rather than asked for by C++ type. A null object gives null, which lets Get pass on a failed
// lookup unchecked.
Component* FindOn(GameObject* go, const lua::Type& type) {
    if (!go) return nullptr;
    for (Component* c : go->GetComponents<Component>())
        if (type.IsInstance(c)) return c;
    return nullptr;
}

// Lets the component forms of Child, Peer and Get share the game-object path; a null component
// becomes a null object instead of being dereferenced.
GameObject* Owner(Component* c) {
    return c ? c->gameObject() : nullptr;
}

// Replaces rather than accumulates: components that already match the class are destroyed, then a
// new one is added and returned. An object with two matching components has both passed to Destroy
// before the single addition.
Component* Add(GameObject* go, const lua::Type& type) {
    if (!go) throw Error("Util.Add: the object is missing");
    const ComponentType* t = ComponentRegistry::Find(type.info->name);
    // Checked before anything is destroyed, so a class that cannot be added leaves the object's
    // existing components alone.
    if (!t) throw Error(type.info->name + " is not a component type that can be added");
    for (Component* c : go->GetComponents<Component>())
        if (type.IsInstance(c)) GameObject::Destroy(c);
    return t->Add(*go);
}

}  // namespace

void BindUtilScene(lua_State* L) {
    // Component must be known before Camera and Renderer are declared with it as base. The test
    // avoids binding the engine classes again when an earlier binding has done so.
    if (!lua::Runtime::From(L)->FindClass(typeid(Component))) lua::BindEngine(L);
    // Classes the operations take, bound with their members by their own modules.
    lua::Class<Camera>(L, "Camera").Base<Component>();
    lua::Class<Renderer>(L, "Renderer").Base<Component>();

    lua::Class<Util> cls(L, "Util");
    cls.Static(
           "Child", [](GameObject* go, SV path) { return SU::Child(go, path); },
           [](Component* c, SV path) { return SU::Child(Owner(c), path); })
        .Static(
            "Peer", [](GameObject* go, SV path) { return SU::Peer(go, path); },
            [](Component* c, SV path) { return SU::Peer(Owner(c), path); })
        .Static(
            "Get",
            [](GameObject* go, SV path, const lua::Type& t) {
                // A subnode that yields null and a subnode without such a component look the same
                // to the script: both come back as null from FindOn.
                return FindOn(SU::Child(go, path), t);
            },
            [](Component* c, SV path, const lua::Type& t) {
                return FindOn(SU::Child(Owner(c), path), t);
            })
        .Static("Add", &Add)
        .Static("ClearChild", &SU::ClearChild)
        .Static("SetLayer", &SU::SetLayer)
        .Static("SetRectHeight", &SU::SetRectHeight)
        .Static(
            "SetRenderOrder", [](Component* c, int order) { SU::SetRenderOrder(c, order); },
            [](GameObject* root, int order, bool includeInactive) {
                SU::SetRenderOrder(root, order, includeInactive);
            })
        .Static("SetRenderLayer", &SU::SetRenderLayer)
        .Static("AdjustRenderOrder", &SU::AdjustRenderOrder)
        .Static("AdjustRenderOrderAndLayer", &SU::AdjustRenderOrderAndLayer)
        .Static("UpdateRenderOrder", &SU::UpdateRenderOrder)
        .Static("UpdateRenderOrderAndLayer", &SU::UpdateRenderOrderAndLayer)
        .Static("GetRenderOrder", &SU::GetRenderOrder)
        .Static("PointerToWorldInRect", &SU::PointerToWorldInRect)
        .Static("Pos2DTo3D", &SU::Pos2DTo3D)
        .Static("Check2DHit3D",
                [](Vector3 pos, Camera* cam2d, Camera* cam3d) {
                    return lua::ScriptHit3D(SU::Check2DHit3D(pos, cam2d, cam3d));
                })
        .Static("GetColliderName", &SU::GetColliderName)
        .Static("IsPointerOverUIObject", &SU::IsPointerOverUIObject)
        .Static("Angle2D", &SU::Angle2D)
        .Static("PointToOutScreen", &SU::PointToOutScreen)
        .Static("Url2QRCode", &SU::Url2QRCode)
        .Static("RotateTexture",
                [](const std::shared_ptr<Texture2D>& tex) {
                    // SceneUtil takes the texture by reference here, so a null pointer has to be
                    // refused before it is dereferenced.
                    if (!tex) throw Error("Util.RotateTexture: the texture is missing");
                    return SU::RotateTexture(*tex);
                })
        .Static("EncodeTextureToPNG",
                [](const std::shared_ptr<Texture2D>& tex, const std::string& path,
                   const std::string& name) {
                    if (!tex) throw Error("Util.EncodeTextureToPNG: the texture is missing");
                    return SU::EncodeTextureToPNG(*tex, path, name);
                })
        .Static("GeTexByData", &SU::GeTexByData)
        .Static("SetRawImageByData", &SU::SetRawImageByData)
        .Static("SetTextureFormate",
                [](const std::shared_ptr<Texture2D>& tex) {
                    // Unlike the two texture calls above, a missing texture is skipped silently
                    // here, not reported as an error.
                    if (tex) SU::SetTextureFormate(*tex);
                })
        .Static("GetTextureFormatByInt", &SU::GetTextureFormatByInt)
        .Static("ChangeScreen", &SU::ChangeScreen)
        .Static("CreatRender", &SU::CreatRender)
        .Static("VedioPlay", &SU::VedioPlay)
        .Static("VedioStop", &SU::VedioStop)
        .Static("VideoLoopPointReached", [](VideoPlayer* player, std::optional<ScriptFunction> fn) {
            std::function<void()> call;
            // The lambda holds its own copy of the script function, because the callback runs
            // after this call and its argument are gone. With no function given, or an empty one,
            // `call` stays an empty std::function and is passed on as such.
            if (fn && *fn) call = [f = *fn] { f.Call(); };
            SU::VideoLoopPointReached(player, std::move(call));
        });
}

void RegisterUtilSceneBindings() {
    lua::Bindings::Add("util_scene", &BindUtilScene);
}

}  // namespace reef
