#include "engine/register_engine.h"

#include "engine/application.h"
#include "engine/asset_lookup.h"
#include "engine/gui.h"
#include "engine/image_source.h"
#include "engine/input.h"
#include "engine/render_pass.h"
#include "engine/render_registry.h"
#include "engine/scene_manager.h"
#include "engine/sorting_layer.h"
#include "engine/tween.h"
#include "engine/ui_registry.h"
#include "engine/world.h"

namespace reef {

void RegisterEngine() {
    RegisterUiComponents();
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
    AssetLookup::Reset();
}

}  // namespace reef
