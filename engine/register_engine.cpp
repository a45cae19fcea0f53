/*
 * Registers the engine's component groups and, for tests, puts process-wide state back by calling
 * each subsystem's own reset in turn. A subsystem that gains global state needs its reset added to
 * ResetEngine, or one test's settings reach the next.
 */
#include "engine/register_engine.h"

#include "engine/application.h"
#include "engine/asset_lookup.h"
#include "engine/gui.h"
#include "engine/image_source.h"
#include "engine/input.h"
#include "engine/render_pass.h"
#include "engine/physics2d.h"
#include "engine/physics3d.h"
#include "engine/render_registry.h"
#include "engine/scene_manager.h"
#include "engine/scene_registry.h"
#include "engine/sorting_layer.h"
#include "engine/tween.h"
#include "engine/video_player.h"
#include "engine/ui_registry.h"
#include "engine/world.h"

namespace reef {

void RegisterEngine() {
    RegisterUiComponents();
    RegisterSceneComponents();
    RegisterRenderComponents();
}

void ResetEngine() {
    World::Get().Clear();
    RenderPass::Close();
    ImageSource::ClearCache();
    RenderFont::SetPath({});
    InputDriver::Reset();
    GUI::Reset();
    Application::ResetQuit();
    SceneManager::Reset();
    SortingLayer::Reset();
    LayerMask::Reset();
    Tweens::Reset();
    Physics2D::Reset();
    // Restores the trigger flag only; boxes are unlisted by their own OnDisable.
    Physics::Reset();
    VideoPlayer::lengthOf = nullptr;
    AssetLookup::Reset();
}

}  // namespace reef
