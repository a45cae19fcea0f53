/*
 * Exposes materials, renderers, meshes, particle systems, cameras and sorting layers to Lua.
 * BindRender registers the render components and then runs one binder per group, each describing
 * its classes through chained calls. Material properties can be reached by name or by integer id,
 * and small converters translate between the colour types of the script side and of the assets.
 * RegisterRenderBindings puts the whole set on the bindings list as "render".
 */
#include "engine/render/lua_render.h"

#include <memory>
#include <string>
#include <vector>

#include "binding/component_fields.h"
#include "engine/assets/material.h"
#include "engine/assets/material_property_block.h"
#include "engine/assets/sprite.h"
#include "engine/assets/texture.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_registry.h"
#include "engine/render/renderer.h"
#include "engine/render/sorting_layer.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef::lua {

namespace {

// Materials keep colours as four indexed numbers in the order r, g, b, a. This and FromColor must
// agree on that order, or a colour set by a script would read back with its channels swapped.
Color ToColor(const MaterialColor& c) {
    return {c[0], c[1], c[2], c[3]};
}
MaterialColor FromColor(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}
// Property blocks take colours as vectors, with x, y, z, w standing for r, g, b, a. ColorVector is
// the exact reverse.
Color VectorColor(const Vector4& v) {
    return {v.x, v.y, v.z, v.w};
}
Vector4 ColorVector(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

// Binds Material, Shader and MaterialPropertyBlock together because they share the property ids: a
// script gets an id from PropertyToID and passes it to the other two.
void BindMaterial(lua_State* L) {
    using S = std::string;
    // The material calls below take names, so the id overloads turn the number back into its name
    // first. Both forms then reach the same property.
    auto id = [](int i) { return Shader::IDToName(i); };
    // New has three forms: no argument, a shader name, or another material to copy. The colour
    // accessors convert on the way in and out, so scripts deal in Color and not in the material's
    // own type. The two keyword properties share one getter and have no setter; scripts change
    // keywords through EnableKeyword and DisableKeyword.
    Class<Material>(L, "Material")
        .Base<Asset>()
        .Static(
            "New", [] { return std::make_shared<Material>(); },
            [](const std::string& shader) { return std::make_shared<Material>(shader); },
            [](const Material& source) { return std::make_shared<Material>(source); })
        .Property("shader", &Material::shader, &Material::set_shader)
        .Property("renderQueue", &Material::renderQueue, &Material::set_renderQueue)
        .Property("shaderKeywords", &Material::keywords)
        .Property("keywords", &Material::keywords)
        .Method(
            "HasProperty", [](const Material& m, const S& n) { return m.HasProperty(n); },
            [id](const Material& m, int i) { return m.HasProperty(id(i)); })
        .Method(
            "GetFloat", [](const Material& m, const S& n) { return m.GetFloat(n); },
            [id](const Material& m, int i) { return m.GetFloat(id(i)); })
        .Method(
            "SetFloat", [](Material& m, S n, float v) { m.SetFloat(std::move(n), v); },
            [id](Material& m, int i, float v) { m.SetFloat(id(i), v); })
        .Method(
            "GetColor", [](const Material& m, const S& n) { return ToColor(m.GetColor(n)); },
            [id](const Material& m, int i) { return ToColor(m.GetColor(id(i))); })
        .Method(
            "SetColor", [](Material& m, S n, Color c) { m.SetColor(std::move(n), FromColor(c)); },
            [id](Material& m, int i, Color c) { m.SetColor(id(i), FromColor(c)); })
        .Method(
            "GetVector", [](const Material& m, const S& n) { return m.GetVector(n); },
            [id](const Material& m, int i) { return m.GetVector(id(i)); })
        .Method(
            "SetVector", [](Material& m, S n, Vector4 v) { m.SetVector(std::move(n), v); },
            [id](Material& m, int i, Vector4 v) { m.SetVector(id(i), v); })
        .Method("GetTextureName", &Material::GetTextureName)
        .Method("SetTextureName", &Material::SetTextureName)
        .Method("EnableKeyword", &Material::EnableKeyword)
        .Method("DisableKeyword", &Material::DisableKeyword)
        .Method("IsKeywordEnabled", &Material::IsKeywordEnabled);

    // Scripts can look an id up once and keep it, then use the integer overloads of the material
    // and block methods.
    Class<Shader>(L, "Shader").Static("PropertyToID", [](std::string_view n) {
        return Shader::PropertyToID(n);
    });

    using B = MaterialPropertyBlock;
    // Here both forms of the float and vector calls go straight to the block, which accepts a name
    // or an id. Colours have no storage call of their own: SetColor writes through SetVector and
    // GetColor reads through GetVector, so a colour and a vector set under one property replace
    // each other.
    Class<B>(L, "MaterialPropertyBlock")
        .Static("New", [] { return std::make_shared<B>(); })
        .Property("isEmpty", &B::isEmpty)
        .Method("Clear", &B::Clear)
        .Method(
            "SetFloat", [](B& b, std::string_view n, float v) { b.SetFloat(n, v); },
            [](B& b, int i, float v) { b.SetFloat(i, v); })
        .Method(
            "GetFloat", [](const B& b, std::string_view n) { return b.GetFloat(n); },
            [](const B& b, int i) { return b.GetFloat(i); })
        .Method(
            "SetVector", [](B& b, std::string_view n, Vector4 v) { b.SetVector(n, v); },
            [](B& b, int i, Vector4 v) { b.SetVector(i, v); })
        .Method(
            "GetVector", [](const B& b, std::string_view n) { return b.GetVector(n); },
            [](const B& b, int i) { return b.GetVector(i); })
        .Method(
            "SetColor", [](B& b, std::string_view n, Color c) { b.SetVector(n, ColorVector(c)); },
            [](B& b, int i, Color c) { b.SetVector(i, ColorVector(c)); })
        .Method(
            "GetColor", [](const B& b, std::string_view n) { return VectorColor(b.GetVector(n)); },
            [](const B& b, int i) { return VectorColor(b.GetVector(i)); })
        .Method(
            "SetTexture",
            [](B& b, std::string_view n, std::string t) {
                // The texture calls are made with an id in both forms, so a name is converted
                // first, here and in GetTexture.
                b.SetTexture(Shader::PropertyToID(n), std::move(t));
            },
            [](B& b, int i, std::string t) { b.SetTexture(i, std::move(t)); })
        .Method(
            "GetTexture",
            [](const B& b, std::string_view n) { return b.GetTexture(Shader::PropertyToID(n)); },
            [](const B& b, int i) { return b.GetTexture(i); });
}

// Renderer is bound ahead of the classes that name it as their base, and the shared members are
// described just once, there. A member meant for each kind of renderer belongs in that first
// chain.
void BindRenderers(lua_State* L) {
    using Mats = std::vector<std::shared_ptr<Material>>;
    // The getter for sharedMaterials returns the vector by value, so a script works on a copy:
    // adding to it changes nothing on the renderer until the list is assigned back. The property
    // block methods go through lambdas that take the block by reference, so GetPropertyBlock fills
    // the block the script passes in and returns nothing.
    Class<Renderer>(L, "Renderer")
        .Base<Component>()
        .Field("sortingLayerID", &Renderer::sortingLayerID)
        .Field("sortingOrder", &Renderer::sortingOrder)
        .Property("sortingLayerName", &Renderer::sortingLayerName, &Renderer::set_sortingLayerName)
        .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::set_sharedMaterial)
        .Property(
            "sharedMaterials", [](const Renderer& r) { return r.sharedMaterials; },
            [](Renderer& r, Mats list) { r.sharedMaterials = std::move(list); })
        .Property("material", &Renderer::material, &Renderer::set_material)
        .Property("materials", &Renderer::materials, &Renderer::set_materials)
        .Method("GetPropertyBlock",
                [](const Renderer& r, MaterialPropertyBlock& b) { r.GetPropertyBlock(b); })
        .Method("SetPropertyBlock",
                [](Renderer& r, const MaterialPropertyBlock& b) { r.SetPropertyBlock(b); })
        .Method("HasPropertyBlock", &Renderer::HasPropertyBlock);
    // These are plain fields, so a script's write goes straight into the component without passing
    // through a setter.
    Class<SpriteRenderer>(L, "SpriteRenderer")
        .Base<Renderer>()
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY);

    // A script can build a mesh from a name, a vertex count and a size; no vertex data is exposed
    // here.
    Class<Mesh>(L, "Mesh")
        .Static("New", [] { return std::make_shared<Mesh>(); })
        .Property("name", &Mesh::name, &Mesh::set_name)
        .Field("vertexCount", &Mesh::vertexCount)
        .Field("boundsSize", &Mesh::boundsSize);
    // Both names lead to the same member, so writing mesh also changes what sharedMesh reads, and
    // no separate copy is made for one object.
    Class<MeshFilter>(L, "MeshFilter")
        .Base<Component>()
        .Field("sharedMesh", &MeshFilter::sharedMesh)
        .Field("mesh", &MeshFilter::sharedMesh);
    Class<MeshRenderer>(L, "MeshRenderer").Base<Renderer>();
    // Holds its mesh itself, whereas MeshRenderer above exposes none and the mesh is set on
    // MeshFilter.
    Class<SkinnedMeshRenderer>(L, "SkinnedMeshRenderer")
        .Base<Renderer>()
        .Field("sharedMesh", &SkinnedMeshRenderer::sharedMesh);
    Class<ParticleSystemRenderer>(L, "ParticleSystemRenderer")
        .Base<Renderer>()
        .Field("minParticleSize", &ParticleSystemRenderer::minParticleSize)
        .Field("maxParticleSize", &ParticleSystemRenderer::maxParticleSize);
    using P = ParticleSystem;
    // The playback state is read-only for scripts; they change it through Play, Stop and Pause.
    Class<P>(L, "ParticleSystem")
        .Base<Component>()
        .Property("isPlaying", &P::isPlaying)
        .Method("Play", &P::Play)
        .Method("Stop", &P::Stop)
        .Method("Pause", &P::Pause)
        .Method("Clear", &P::Clear);
    // The class is opened again under the same type and name, because BindRegisteredFields takes
    // it as an argument and the chain above did not keep its result.
    BindRegisteredFields(L, Class<P>(L, "ParticleSystem"));
}

// Binds the clear flags first, then the camera with its point conversions.
void BindCamera(lua_State* L) {
    // The names are listed by hand, so a flag added to the C++ enum stays unknown to scripts until
    // it gets a line here.
    Enum<CameraClearFlags>(L, "CameraClearFlags",
                           {{"Skybox", CameraClearFlags::Skybox},
                            {"SolidColor", CameraClearFlags::SolidColor},
                            {"Depth", CameraClearFlags::Depth},
                            {"Nothing", CameraClearFlags::Nothing}});
    // Both static properties walk the world's objects each time their getter runs, so a script
    // that needs the camera often does better to keep it. The pixel rectangle and the aspect are
    // worked out from rect and the target's size and have no setter; a script changes them through
    // rect or targetTexture.
    Class<Camera>(L, "Camera")
        .Base<Component>()
        .StaticProperty("main", &Camera::main)
        .StaticProperty("allCameras", &Camera::allCameras)
        .Field("rect", &Camera::rect)
        .Field("targetTexture", &Camera::targetTexture)
        .Property("pixelRect", &Camera::pixelRect)
        .Property("aspect", &Camera::aspect)
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
        .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
        .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
        .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
        .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
        .Method("ScreenPointToRay", &Camera::ScreenPointToRay)
        .Method("ViewportPointToRay", &Camera::ViewportPointToRay);
    // Members such as depth and cullingMask are not in the chain above; the camera is handed over
    // here for its registered fields.
    BindRegisteredFields(L, Class<Camera>(L, "Camera"));
}

// Sorting layers order what is drawn, while LayerMask deals with object layers; the two sets of
// ids are separate and should not be mixed.
void BindSorting(lua_State* L) {
    // The lambda returns by value, so scripts get their own copy of the layer list.
    Class<SortingLayer>(L, "SortingLayer")
        .Field("id", &SortingLayer::id)
        .Field("name", &SortingLayer::name)
        .Field("value", &SortingLayer::value)
        .StaticProperty("layers", [] { return SortingLayer::layers(); })
        .Static("NameToID", &SortingLayer::NameToID)
        .Static("IDToName", &SortingLayer::IDToName)
        .Static("GetLayerValueFromID", &SortingLayer::GetLayerValueFromID)
        .Static("IsValid", &SortingLayer::IsValid);
    // Has static functions alone: a mask reaches scripts as the result of GetMask, not as an
    // object of this class.
    Class<LayerMask>(L, "LayerMask")
        .Static("LayerToName", &LayerMask::LayerToName)
        .Static("NameToLayer", &LayerMask::NameToLayer)
        .Static("GetMask", &LayerMask::GetMask);
}

}  // namespace

// Called with the Lua state to be filled, through the pointer handed to Bindings below.
void BindRender(lua_State* L) {
    // Registration precedes the binders because BindRenderers and BindCamera ask for registered
    // fields of their components.
    RegisterRenderComponents();
    BindMaterial(L);
    BindRenderers(L);
    BindCamera(L);
    BindSorting(L);
}

}  // namespace reef::lua

namespace reef {

// Stores just the function under its name; no Lua state is needed at this point.
void RegisterRenderBindings() {
    lua::Bindings::Add("render", &lua::BindRender);
}

}  // namespace reef
