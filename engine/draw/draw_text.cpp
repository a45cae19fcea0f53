// Canvas texts: a texture per look of a text (its string, size, scale, wrap width, alignment,
// rich-text flag, line spacing and colour), kept while it is drawn, placed on whole pixels.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/draw/draw_context.h"
#include "engine/draw/render_pass.h"
#include "engine/draw/render_text.h"
#include "engine/draw/rich_text.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"

namespace reef::draw {

namespace {
// Non-finite spacing counts as 0. With the scale held to 1e4, the bound keeps the key's product
// below at 1e9, within an int.
float LetterSpacing(const Text& text) {
    const float v = text.letterSpacing;
    return std::isfinite(v) ? std::clamp(v, -1000.f, 1000.f) : 0;
}
}  // namespace

// A look not seen before is rasterised and uploaded; later frames find it by key. The group alpha
// stays out of the key and is applied as a tint, so a fading group reuses its raster.
void DrawText(State& s, Text& text, RectTransform* rt, const ScreenRect& r, const UiState& st) {
    if (text.text.empty()) return;
    // Pixels per layout unit (the canvas's scale and the rectangle's own).
    const float localWidth = rt->placedRect().width;
    // A rectangle 200 units wide that covers 300 pixels gives 1.5, so font size 20 is rasterised
    // at 30.
    float scale = localWidth > 0 ? (r.x1 - r.x0) / localWidth : 1;
    // Zero, negative and NaN scales become 1; huge ones are cut to 1e4.
    if (!(scale > 0) || scale > 1e4f) scale = scale > 1e4f ? 1e4f : 1;
    const int size = int(std::lround(std::clamp(double(text.fontSize) * scale, 1.0, 500.0)));
    const float spacing = std::isfinite(text.lineSpacing)
                              ? std::clamp(text.lineSpacing, -RenderFont::kMaxLineSpacing,
                                           RenderFont::kMaxLineSpacing)
                              : 1;
    // 0 means no wrapping, so a wrapped text gets at least 1 even in a rectangle narrower than a
    // pixel.
    const int wrap = text.horizontalOverflow == Text::HorizontalWrapMode::Wrap
                         ? std::max(1, int(std::lround(r.x1 - r.x0)))
                         : 0;
    const std::string valid = ValidUtf8(text.text);
    const bool grey = EffectOf(text.material.get()) == ImageEffect::Grey;
    const SDL_Color c = ToSdl(text.color);
    // Everything that changes the raster must be in the key, or a text would show a stale look.
    // Fractions go in as scaled integers: 1.5 is stored as 1500.
    std::string key = valid;
    key += '\0';
    for (int v : {size, int(std::lround(scale * 1000)), wrap, int(text.alignment),
                  int(text.supportRichText), int(std::lround(spacing * 100)),
                  int(std::lround(LetterSpacing(text) * scale * 100)), int(c.r), int(c.g), int(c.b),
                  int(c.a), int(grey)})
        key += std::to_string(v) + ",";
    auto it = s.texts.find(key);
    if (it == s.texts.end()) {
        render::TextLayoutRequest rq;
        Color base = text.color;
        if (text.supportRichText) {
            rq.runs = ParseRichText(valid, text.fontSize, base);
            // Runs were parsed at the unscaled font size, so each is scaled here.
            for (auto& run : rq.runs)
                run.size = int(std::lround(std::clamp(double(run.size) * scale, 1.0, 500.0)));
        } else {
            rq.runs = {TextRun{valid, size, base}};
        }
        // Done after parsing so that colours set on single runs turn grey too.
        if (grey)
            for (auto& run : rq.runs) run.color = GreyColor(run.color);
        rq.wrapWidth = wrap;
        rq.alignment = text.alignment;
        rq.lineSpacing = spacing;
        rq.letterSpacing = LetterSpacing(text) * scale;
        render::TextBlock block = render::RasteriseText(rq);
        CachedText entry;
        // Without a surface or texture the entry is still cached, so a failing text is not
        // rasterised again at every draw.
        if (block.surface) {
            entry.texture = SDL_CreateTextureFromSurface(s.renderer, block.surface);
            if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
            entry.width = block.width;
            entry.height = block.height;
            SDL_FreeSurface(block.surface);
            ++s.stats.uploads;
        }
        it = s.texts.emplace(std::move(key), entry).first;
        it->second.lastUsed = s.frames;
        s.textBytes += entry.bytes();
        // The new entry is passed as the one to keep; erasing others leaves `it` valid in an
        // unordered_map.
        if (s.textBytes > RenderFont::kTextCacheBytes) TrimTexts(s, &it->second);
    }
    CachedText& entry = it->second;
    entry.lastUsed = s.frames;
    if (!entry.texture) return;
    // Place the block in the rectangle by the alignment, on whole pixels.
    const int column = int(text.alignment) % 3, row = int(text.alignment) / 3;
    const float w = float(entry.width), h = float(entry.height);
    // Alignment value 4 is column 1, row 1, the centre: a block 80 wide in a rectangle from 100 to
    // 300 starts at 160.
    float x0 = column == 0 ? r.x0 : column == 1 ? (r.x0 + r.x1 - w) / 2 : r.x1 - w;
    float top = row == 0 ? r.y1 : row == 1 ? (r.y0 + r.y1 + h) / 2 : r.y0 + h;
    x0 = std::round(x0);
    top = std::round(top);
    // White, because the raster already carries the text's colours.
    SDL_Color tint{255, 255, 255, Channel(st.alpha)};
    AddQuad(s, entry.texture, st.clip, ScreenQuad(s, x0, top - h, x0 + w, top), tint);
    ++s.stats.texts;
}

}  // namespace reef::draw
