/*
 * Tears drawing down by clearing the world, closing the render pass and emptying the font path.
 */
#include "engine/draw/register_draw.h"

#include "engine/core/world.h"
#include "engine/draw/render_pass.h"
#include "engine/draw/render_text.h"

namespace reef {

void RegisterEngineDraw() {}

void ResetEngineDraw() {
    World::Get().Clear();
    RenderPass::Close();
    RenderFont::SetPath({});
}

}  // namespace reef
