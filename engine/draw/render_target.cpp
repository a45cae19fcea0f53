// The render target: an offscreen surface with the software renderer, or a desktop window
// (its events feed the input driver); the frame's read-back and screenshots.
#include "engine/draw/render_pass.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/loop.h"
#include "engine/draw/draw_context.h"
#include "engine/draw/render_text.h"
#include "engine/input/input.h"
#include "engine/io/atomic_file.h"

namespace reef {

namespace draw {

namespace {

// Teardown order matters: cached textures, the placeholder and the frame belong to the renderer,
// and the renderer draws on the surface or window, so each goes before what it depends on. Every
// handle is tested because Open also calls this for a state that was only partly built. Clearing
// g_state is left to Close.
void Destroy(State* s) {
    if (!s) return;
    DropCaches(*s);
    if (s->placeholder) SDL_DestroyTexture(s->placeholder);
    if (s->frame) SDL_DestroyTexture(s->frame);
    if (s->renderer) SDL_DestroyRenderer(s->renderer);
    if (s->surface) SDL_FreeSurface(s->surface);
    if (s->window) SDL_DestroyWindow(s->window);
    delete s;
}

// Turns a mouse position in window units, y down from the top, into screen pixels, y up from the
// bottom. The two sizes differ on high-DPI displays: with an 800x600 window and a 1600x1200
// drawable, (200, 150) becomes (400, 1200 - 300) = (400, 900). A window size of zero falls back to
// a scale of 1 instead of dividing by it.
Vector2 WindowToScreen(const State& s, float x, float y) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(s.window, &ww, &wh);
    const float sx = ww > 0 ? float(s.width) / float(ww) : 1;
    const float sy = wh > 0 ? float(s.height) / float(wh) : 1;
    return {x * sx, float(s.height) - y * sy};
}

// Window events into the input driver (the path recorded input takes too).
void PumpWindowEvents() {
    State* s = g_state;
    if (!s || !s->window) return;
    SDL_Event e;
    // Drains the whole queue in order, so a size change handled here already applies to the
    // pointer events after it.
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: Application::Quit(); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // SDL can also report a touch as a mouse event; those are dropped because the
                // finger cases below handle the same contact, which would otherwise press twice.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    InputDriver::PointerDown(
                        0, WindowToScreen(*s, float(e.button.x), float(e.button.y)));
                else
                    InputDriver::PointerUp(
                        0, WindowToScreen(*s, float(e.button.x), float(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                InputDriver::PointerMove(0,
                                         WindowToScreen(*s, float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Pointer 0 is the mouse, so fingers are shifted to 1..65536: finger id 0 becomes
                // pointer 1.
                const int id = 1 + int(e.tfinger.fingerId & 0xffff);
                // Finger positions arrive as fractions of the window with y down, so they scale
                // straight to pixels without WindowToScreen. On a 1920x1080 target, (0.25, 0.25)
                // gives (480, 810).
                const Vector2 p{e.tfinger.x * float(s->width),
                                float(s->height) * (1 - e.tfinger.y)};
                if (e.type == SDL_FINGERDOWN)
                    InputDriver::PointerDown(id, p);
                else if (e.type == SDL_FINGERUP)
                    InputDriver::PointerUp(id, p);
                else
                    InputDriver::PointerMove(id, p);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Auto-repeat is skipped, so holding Escape gives a single KeyDown until it is
                // released.
                if (e.key.repeat || e.key.keysym.sym != SDLK_ESCAPE) break;
                if (e.type == SDL_KEYDOWN)
                    InputDriver::KeyDown(KeyCode::Escape);
                else
                    InputDriver::KeyUp(KeyCode::Escape);
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED: InputDriver::SetFocused(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: InputDriver::SetFocused(false); break;
                    case SDL_WINDOWEVENT_MINIMIZED: InputDriver::SetPaused(true); break;
                    case SDL_WINDOWEVENT_RESTORED: InputDriver::SetPaused(false); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: FitWindow(*s); break;
                    default: break;
                }
                break;
            default: break;
        }
    }
}

// Fills the state step by step and cleans up nothing on failure: whatever was created stays in s
// for Open to destroy.
bool OpenWindow(State& s, int width, int height, std::string* error) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // An empty variable counts as unset. SDL_VIDEODRIVER alone is enough to go on, since it can
    // name a driver that needs neither display server.
    if ((!display || !*display) && (!wayland || !*wayland) && (!driver || !*driver)) {
        *error =
            "no display: --window needs an X11 or Wayland display ($DISPLAY or "
            "$WAYLAND_DISPLAY); use --headless or --screenshot to draw offscreen";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        *error = std::string("no display: the window system cannot be reached (") + SDL_GetError() +
                 "); use --headless or --screenshot to draw offscreen";
        return false;
    }
    s.window = SDL_CreateWindow("Reef", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s.window) {
        *error = std::string("the window cannot be opened: ") + SDL_GetError();
        return false;
    }
    // Render-target support is requested because the frame is a texture that gets drawn into; the
    // software renderer is the fallback when no accelerated one can be made.
    s.renderer =
        SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (!s.renderer) {
        *error = std::string("no renderer for the window: ") + SDL_GetError();
        return false;
    }
    // Sets the size from the real drawable, which may differ from the requested width and height,
    // and creates the frame. The frame stays null if the drawable is empty or the texture fails,
    // hence the check that follows.
    FitWindow(s);
    if (!s.frame) {
        *error = std::string("no frame texture for the window: ") + SDL_GetError();
        return false;
    }
    return true;
}

// The software renderer draws directly into the surface, so no frame texture is made here and
// Capture can read without switching targets. The renderer does not own the surface; Destroy frees
// it separately.
bool OpenOffscreen(State& s, int width, int height, std::string* error) {
    s.surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s.surface) {
        *error = std::string("no offscreen surface: ") + SDL_GetError();
        return false;
    }
    s.renderer = SDL_CreateSoftwareRenderer(s.surface);
    if (!s.renderer) {
        *error = std::string("no software renderer: ") + SDL_GetError();
        return false;
    }
    s.width = width;
    s.height = height;
    Screen::width = width;
    Screen::height = height;
    return true;
}
}  // namespace

// The window's drawable size; the frame texture follows it.
void FitWindow(State& s) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(s.renderer, &w, &h);
    if (w <= 0 || h <= 0) return;  // minimised
    // An unchanged size keeps the frame and its contents. A missing frame is created again even
    // when the size is the same.
    if (s.frame && w == s.width && h == s.height) return;
    if (s.frame) SDL_DestroyTexture(s.frame);
    s.frame = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    s.width = w;
    s.height = h;
    Screen::width = w;
    Screen::height = h;
}

}  // namespace draw

using namespace draw;

bool RenderPass::Open(Target target, int width, int height, std::string* error) {
    // Gives the helpers a string to write to, so they can set *error without testing for null.
    std::string ignored;
    if (!error) error = &ignored;
    // Runs before the size check, so a rejected size still closes the previous target. It also
    // puts the old Screen size back before it is saved below; otherwise the previous target's size
    // would be saved as the original.
    Close();
    if (width <= 0 || height <= 0 || width > kMaxRenderSize || height > kMaxRenderSize) {
        *error = "the screen size " + std::to_string(width) + "x" + std::to_string(height) +
                 " is outside 1x1..16384x16384";
        return false;
    }
    auto* s = new State;
    s->screenWidth = Screen::width;
    s->screenHeight = Screen::height;
    const bool ok = target == Target::Window ? OpenWindow(*s, width, height, error)
                                             : OpenOffscreen(*s, width, height, error);
    // g_state is not set yet, so Close could not undo this. Screen is restored because FitWindow
    // may already have changed it, and the window is destroyed before its video subsystem is shut
    // down.
    if (!ok) {
        Screen::width = s->screenWidth;
        Screen::height = s->screenHeight;
        Destroy(s);
        if (target == Target::Window) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(s->renderer, &info) == 0) {
        // A reported limit of 0 means none is known and is ignored. The tighter side wins: limits
        // of 8192 wide and 4096 high bring maxTexture down to at most 4096.
        if (info.max_texture_width > 0)
            s->maxTexture = std::min(s->maxTexture, info.max_texture_width);
        if (info.max_texture_height > 0)
            s->maxTexture = std::min(s->maxTexture, info.max_texture_height);
        s->software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    // Set before the hooks are installed, because PumpWindowEvents works through g_state.
    g_state = s;
    if (s->window) s->pumpId = Loop::AddFramePump(PumpWindowEvents);
    Loop::SetRenderPass(&RenderPass::Draw);
    return true;
}

// Does nothing when already closed, so Open can call it unconditionally. The loop's callbacks are
// removed first, so that none is left pointing at a destroyed target.
void RenderPass::Close() {
    if (!g_state) return;
    Loop::SetRenderPass({});
    if (g_state->pumpId) Loop::RemoveFramePump(g_state->pumpId);
    // Remembered now because Destroy deletes the state, while the subsystem must outlive the
    // window.
    const bool window = g_state->window != nullptr;
    Screen::width = g_state->screenWidth;
    Screen::height = g_state->screenHeight;
    Destroy(g_state);
    g_state = nullptr;
    render::CloseFonts();
    if (window) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool RenderPass::isOpen() {
    return g_state != nullptr;
}

bool RenderPass::hasWindow() {
    return g_state && g_state->window;
}

// Also returns an empty string when the renderer cannot be queried.
std::string RenderPass::rendererName() {
    SDL_RendererInfo info;
    if (!g_state || SDL_GetRendererInfo(g_state->renderer, &info) != 0) return {};
    return info.name;
}

std::shared_ptr<Texture2D> RenderPass::Capture(std::string* error) {
    State* s = g_state;
    if (!s) {
        if (error) *error = "nothing is being drawn (no render target is open)";
        return nullptr;
    }
    auto tex = std::make_shared<Texture2D>(s->width, s->height, "frame");
    // Four bytes per pixel: a 1920x1080 frame takes 8,294,400 bytes.
    std::vector<std::uint8_t> topDown(std::size_t(s->width) * s->height * 4);
    // With a window, the picture is read from the frame texture, as the window's own back buffer
    // is not dependable after presenting. The default target is put back before rc is checked, so
    // a failed read does not leave the frame bound.
    if (s->window) SDL_SetRenderTarget(s->renderer, s->frame);
    const int rc = SDL_RenderReadPixels(s->renderer, nullptr, SDL_PIXELFORMAT_RGBA32,
                                        topDown.data(), s->width * 4);
    if (s->window) SDL_SetRenderTarget(s->renderer, nullptr);
    if (rc != 0) {
        if (error) *error = std::string("the frame cannot be read: ") + SDL_GetError();
        return nullptr;
    }
    auto& px = tex->pixels();
    const std::size_t row = std::size_t(s->width) * 4;
    // SDL returns the top row first while the texture keeps the bottom row first.
    FlipRows(topDown.data(), px.data(), s->height, row);
    return tex;
}

bool RenderPass::SaveScreenshot(const std::string& path, std::string* error) {
    // The write renames a new file over the target: never over a FIFO, a device, a folder or a
    // symbolic link (which would be replaced, not followed).
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to a regular file is refused too. A path
    // that does not exist passes, and the error_code overload keeps this from throwing.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        if (error) *error = "'" + path + "' exists and is not a regular file";
        return false;
    }
    auto frame = Capture(error);
    if (!frame) return false;
    const auto png = frame->EncodeToPNG();
    // A failed write arrives as an exception and is turned into the false-plus-error result that
    // callers expect.
    try {
        WriteFileAtomically(path, std::string(png.begin(), png.end()));
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    return true;
}

}  // namespace reef
