/*
 * Describes the render components to the component registry: which fields can be authored and how
 * each is read and written as JSON. RegisterRenderer adds the fields common to renderers, and the
 * callers chain their own onto its result. Assets are written as names and looked up again when
 * read, while plain values are bound straight to the members.
 */
#include "engine/render/render_registry.h"

#include "engine/animation/animation_registry.h"
#include "engine/assets/asset_lookup.h"
#include "engine/assets/sprite.h"
#include "engine/core/component_registry.h"
#include "engine/render/camera.h"
#include "engine/render/image_source.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/video_player.h"

namespace reef {

using nlohmann::json;

namespace {

// T is the concrete renderer. The common fields are declared on Renderer and inherited, so one
// template serves all of them, and the registration is returned for further chaining.
template <class T>
ComponentRegistration<T> RegisterRenderer(const char* name) {
    auto r = ComponentRegistry::Register<T>(name);
    r.Field("sortingOrder", &Renderer::sortingOrder)
        .Field("sortingLayerID", &Renderer::sortingLayerID)
        .Custom(
            "sortingLayerName", "string", [](const T& t) { return json(t.sortingLayerName()); },
            [](T& t, const json& j) {
                if (!j.is_string()) throw Error("expects a string");
                // The name is turned into an id at this moment, so the sorting layers must be set
                // up before components are loaded. An unknown name becomes id 0, the default
                // layer. This field and sortingLayerID write the same member, so whichever is
                // applied last wins.
                t.set_sortingLayerName(j.get<std::string>());
            })
        .Custom(
            "materials", "Material[]",
            [](const T& t) {
                // Reads the slots directly, because going through materials() would create private
                // copies just by saving. Slots already replaced by a copy are written as that
                // copy.
                json out = json::array();
                for (auto& m : t.sharedMaterials) out.push_back(AssetLookup::NameOf(m));
                return out;
            },
            [](T& t, const json& j) {
                if (!j.is_array()) throw Error("expects an array of material names");
                // The list is built aside and moved in at the end, so an entry that throws leaves
                // the renderer with its former materials.
                std::vector<std::shared_ptr<Material>> list;
                for (auto& e : j) list.push_back(AssetLookup::FromField<Material>(e, "material"));
                t.sharedMaterials = std::move(list);
            });
    return r;
}

// Takes the registration by non-const reference, so the caller has to keep it in a named variable;
// a temporary would not bind.
ComponentRegistration<SkinnedMeshRenderer>& MeshField(
    ComponentRegistration<SkinnedMeshRenderer>& r) {
    return r.Custom(
        "sharedMesh", "Mesh",
        [](const SkinnedMeshRenderer& t) { return AssetLookup::NameOf(t.sharedMesh); },
        [](SkinnedMeshRenderer& t, const json& j) {
            t.sharedMesh = AssetLookup::FromField<Mesh>(j, "mesh");
        });
}

}  // namespace

void RegisterRenderComponents() {
    static bool done = false;  // the bind functions ask again for each new state
    if (done) return;
    // Set before the work starts, so a nested call returns at once. The flag lasts for the whole
    // process and ResetEngineRender leaves it set.
    done = true;
    using CR = ComponentRegistry;
    RegisterRenderer<Renderer>("Renderer");
    RegisterRenderer<SpriteRenderer>("SpriteRenderer")
        .Field("color", &SpriteRenderer::color, "Color")
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Custom(
            "sprite", "Sprite",
            [](const SpriteRenderer& t) { return AssetLookup::NameOf(t.sprite); },
            [](SpriteRenderer& t, const json& j) {
                t.sprite = AssetLookup::FromField<Sprite>(j, "sprite");
            });
    RegisterRenderer<MeshRenderer>("MeshRenderer");
    auto skinned = RegisterRenderer<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    MeshField(skinned);
    RegisterRenderer<ParticleSystemRenderer>("ParticleSystemRenderer")
        .Field("minParticleSize", &ParticleSystemRenderer::minParticleSize)
        .Field("maxParticleSize", &ParticleSystemRenderer::maxParticleSize);
    CR::Register<MeshFilter>("MeshFilter")
        .Custom(
            "sharedMesh", "Mesh",
            [](const MeshFilter& t) { return AssetLookup::NameOf(t.sharedMesh); },
            [](MeshFilter& t, const json& j) {
                t.sharedMesh = AssetLookup::FromField<Mesh>(j, "mesh");
            });
    // The play state is not a field here; a loaded system starts from playOnAwake in its Awake.
    CR::Register<ParticleSystem>("ParticleSystem")
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startSize3D", &ParticleSystem::startSize3D)
        .Field("startSizeXMultiplier", &ParticleSystem::startSizeXMultiplier)
        .Field("startSizeYMultiplier", &ParticleSystem::startSizeYMultiplier)
        .Field("startSizeZMultiplier", &ParticleSystem::startSizeZMultiplier)
        .Field("simulationSpeed", &ParticleSystem::simulationSpeed)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("loop", &ParticleSystem::loop);
    CR::Register<Camera>("Camera")
        .Field("depth", &Camera::depth)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("backgroundColor", &Camera::backgroundColor, "Color")
        .Field("clearFlags", &Camera::clearFlags);
    CR::Register<ImageSource>("ImageSource").Field("path", &ImageSource::path);
    // Animators have their own registry; calling it here lets one call cover them too.
    RegisterAnimationComponents();
    // Neither clip nor time is registered. A player authored with a url also needs its source set
    // to Url, since the default VideoClip makes hasSource look at the clip and ignore the url.
    CR::Register<VideoPlayer>("VideoPlayer")
        .Field("source", &VideoPlayer::source)
        .Field("url", &VideoPlayer::url)
        .Field("playOnAwake", &VideoPlayer::playOnAwake)
        .Field("isLooping", &VideoPlayer::isLooping)
        .Field("playbackSpeed", &VideoPlayer::playbackSpeed)
        .Field("length", &VideoPlayer::length);
}

}  // namespace reef
