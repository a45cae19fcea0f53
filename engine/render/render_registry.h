#pragma once

namespace reef {

// Registers the renderers, mesh filter, particle system, camera, image source (path), video
// player (source, url, playOnAwake, isLooping, playbackSpeed, length) and animator with their
// authored fields. Materials, meshes, sprites and controllers are named assets (AssetLookup):
//   "materials": ["Materials/Fish01"], "sortingLayerName": "Fish", "sortingOrder": 3,
//   "sprite": "fish01_0", "color": [1, 1, 1, 1], "controller": "Animators/Fish01"
// An animator's "controller" may also be the controller's JSON object itself.
void RegisterRenderComponents();

}  // namespace reef
