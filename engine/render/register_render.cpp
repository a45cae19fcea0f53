/*
 * Runs the render registrations in one call, and for tests empties the world before the caches,
 * layer tables and length hook.
 */
#include "engine/render/register_render.h"

#include "engine/core/world.h"
#include "engine/render/image_source.h"
#include "engine/render/lua_render.h"
#include "engine/render/lua_video.h"
#include "engine/render/render_registry.h"
#include "engine/render/sorting_layer.h"
#include "engine/render/video_player.h"

namespace reef {

void RegisterEngineRender() {
    RegisterRenderComponents();
    RegisterRenderBindings();
    RegisterVideoBindings();
}

void ResetEngineRender() {
    World::Get().Clear();
    ImageSource::ClearCache();
    SortingLayer::Reset();
    LayerMask::Reset();
    // Without the hook, a player with no other length reports 0.
    VideoPlayer::lengthOf = nullptr;
}

}  // namespace reef
