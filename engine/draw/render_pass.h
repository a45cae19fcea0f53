// Drawing the scene: cameras (sprite renderers) by depth, then the canvases by sorting order,
// onto an offscreen surface (headless) or a desktop window, through SDL's 2D renderer.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/texture.h"

namespace reef {

struct RenderStats {
    int drawCalls = 0;             // geometry submissions
    int quads = 0;                 // quads drawn
    int uploads = 0;               // textures uploaded (pictures and texts) this frame
    int texts = 0;                 // texts drawn
    int clippedQuads = 0;          // upright quads far larger than the target, drawn cut to it
    long long textCacheBytes = 0;  // held by the cached text rasters after the frame
};

// The render pass. Open() installs it in the frame loop (after LateUpdate); every frame then
// draws, in this order:
//   - each enabled camera by depth: its clear, then the sprite renderers of its culling mask
//     by sorting layer, sorting order, render queue, hierarchy order;
//   - the canvases (screen-space overlay) by sorting order (a nested canvas with
//     overrideSorting draws on its own), each one's graphics in hierarchy order, parents
//     first, clipped by the masks above them and faded by their canvas groups.
// Pictures are uploaded once per texture (again only when its version() changes); each text
// is laid out and rasterised once per (text, size, colour, wrap width, alignment). Main thread.
class RenderPass {
public:
    enum class Target { Offscreen, Window };

    // Opens the target at width x height pixels, sets Screen::width and Screen::height (Close
    // gives the old values back) and installs the pass. False with `error` set for a size
    // outside 1..16384, or for a window without a display. An open target is closed first.
    static bool Open(Target target, int width, int height, std::string* error);
    static void Close();
    static bool isOpen();
    static bool hasWindow();
    // The SDL renderer's name ("software", "opengl", ...); "" when closed.
    static std::string rendererName();

    // Draws one frame now (the frame loop does this once open) and shows it in the window.
    static void Draw();
    // The last drawn frame, rows bottom to top; null with `error` when nothing is open.
    static std::shared_ptr<Texture2D> Capture(std::string* error);
    // Writes the last drawn frame as a PNG file (atomically).
    static bool SaveScreenshot(const std::string& path, std::string* error);

    static long long framesDrawn();
    static RenderStats lastFrameStats();
    // Drops every cached picture and text (they are made again on use).
    static void ClearCaches();
};

// The font for texts: $REEF_FONT when set, else the "Render.font" setting (pushed here by the
// host), else the first default font that exists. Without one, texts are not drawn and one
// error names the setting.
class RenderFont {
public:
    static constexpr const char* kSetting = "Render.font";
    static constexpr const char* kEnvVar = "REEF_FONT";
    // The largest font file read (only regular files are: a FIFO is refused, not waited on).
    static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
    // Fonts (one per pixel size and style) open at once; the least recently used is closed.
    static constexpr int kMaxOpenFonts = 32;
    // Pixel memory of the cached text rasters; past it the least recently drawn go first.
    static constexpr std::int64_t kTextCacheBytes = std::int64_t(64) << 20;
    // The line spacing used is clamped to +-kMaxLineSpacing.
    static constexpr float kMaxLineSpacing = 1000;
    static void SetPath(std::string path);
    // The font file in use, or "" when there is none.
    static std::string Resolve();
    // The fonts looked for when nothing is set (CJK-capable Debian fonts first).
    static const std::vector<std::string>& DefaultPaths();
};

// The largest target or picture side the pass accepts.
constexpr int kMaxRenderSize = 16384;

}  // namespace reef
