#pragma once

namespace reef {

// Registers the physics and video components with their authored fields (idempotent):
//   BoxCollider2D (size, offset, isTrigger), Rigidbody2D (bodyType, gravityScale, simulated),
//   BoxCollider (center, size, isTrigger), VideoPlayer (source, url, playOnAwake, isLooping,
//   playbackSpeed, length).
void RegisterSceneComponents();

}  // namespace reef
