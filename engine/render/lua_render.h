#pragma once
// Script exposure of the renderers and what they draw with:
//   Renderer, SpriteRenderer, MeshRenderer, SkinnedMeshRenderer, ParticleSystemRenderer,
//   MeshFilter, Mesh, ParticleSystem, Material (the members below; the resource layer adds its
//   own), MaterialPropertyBlock, Shader (PropertyToID), Camera (+ CameraClearFlags),
//   SortingLayer, LayerMask.
// Renderer.material / .materials hand out the renderer's own copies ("<name> (Instance)"),
// made once; sharedMaterial / sharedMaterials are the materials themselves. Property
// names may be given as names or as Shader.PropertyToID ids.
#include "lua/lua_api.h"

namespace reef::lua {

void BindRender(lua_State* L);

}  // namespace reef::lua

namespace reef {

// Adds BindRender to lua::Bindings as "render".
void RegisterRenderBindings();

}  // namespace reef
