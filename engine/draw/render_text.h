// Text layout and rasterisation for the render pass (SDL_ttf). Internal to the engine.
#pragma once
#include <SDL.h>

#include <string>
#include <vector>

#include "engine/draw/rich_text.h"
#include "engine/ui/ui_layout.h"

namespace reef::render {

// A rasterised block of text: straight-alpha RGBA, its lines already aligned within it.
struct TextBlock {
    SDL_Surface* surface = nullptr;  // owned by the caller; null when nothing is drawn
    int width = 0, height = 0;
};

struct TextLayoutRequest {
    std::vector<TextRun> runs;  // sizes in pixels
    int wrapWidth = 0;          // <= 0: break only at '\n'
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1;
    float letterSpacing = 0;  // pixels added before each character but a line's first
};

// Lays out and rasterises the runs with the current font. Null surface when there is no font
// (one error is logged, naming the setting) or nothing visible.
TextBlock RasteriseText(const TextLayoutRequest& request);

// Closes every open font (the path may have changed).
void CloseFonts();

}  // namespace reef::render
