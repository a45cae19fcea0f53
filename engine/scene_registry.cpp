/*
 * Ties type and field names to the physics and video components, so that templates can create them
 * and set their members by name.
 */
#include "engine/scene_registry.h"

#include "engine/component_registry.h"
#include "engine/physics2d.h"
#include "engine/physics3d.h"
#include "engine/video_player.h"

namespace reef {

// These strings are what templates contain. After a rename, a template with the old type name
// fails to build, while an old field name is skipped with a warning.
void RegisterSceneComponents() {
    using CR = ComponentRegistry;
    CR::Register<BoxCollider2D>("BoxCollider2D")
        .Field("size", &BoxCollider2D::size)
        .Field("offset", &Collider2D::offset)
        .Field("isTrigger", &Collider2D::isTrigger);
    CR::Register<Rigidbody2D>("Rigidbody2D")
        .Field("bodyType", &Rigidbody2D::bodyType)
        .Field("gravityScale", &Rigidbody2D::gravityScale)
        .Field("simulated", &Rigidbody2D::simulated);
    CR::Register<BoxCollider>("BoxCollider")
        .Field("center", &BoxCollider::center)
        .Field("size", &BoxCollider::size)
        .Field("isTrigger", &BoxCollider::isTrigger);
    CR::Register<VideoPlayer>("VideoPlayer")
        .Field("source", &VideoPlayer::source)
        .Field("url", &VideoPlayer::url)
        .Field("playOnAwake", &VideoPlayer::playOnAwake)
        .Field("isLooping", &VideoPlayer::isLooping)
        .Field("playbackSpeed", &VideoPlayer::playbackSpeed)
        .Field("length", &VideoPlayer::length);
}

}  // namespace reef
