#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/base/math.h"
#include "engine/base/rect.h"
#include "engine/base/ui_color.h"
#include "engine/ui/ui_layout.h"

namespace reef {

// How immediate-mode content looks. fontSize 0 is the default size (14).
struct GUIStyle {
    int fontSize = 0;
    bool wordWrap = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    Color textColor = Color::white();
    std::shared_ptr<Texture2D> background;  // null: the default look of the control
};

// One recorded draw call of an immediate-mode pass, in drawing order. Rectangles are absolute
// screen rectangles in GUI coordinates: pixels, origin at the top-left corner of the screen,
// y growing downwards (a window's or scroll view's offset is already applied). `clip` is the
// rectangle the call is visible in (the screen, or the innermost window / scroll view). `color`
// is GUI::color times GUI::contentColor at the time of the call. A renderer draws the list of
// the last pass as it stands: windows and boxes as filled panels (style.background when set),
// labels, buttons and text areas as their text in style, clipped to `clip`.
struct GUIDrawCall {
    enum class Kind {
        Window,     // a window frame with its title; `id` is the window id
        EndWindow,  // the end of a window's contents
        Label,
        Button,  // `pressed`: the button reported a press in this pass
        Box,
        TextArea,
        BeginScrollView,  // `rect` the visible area, `content` the scrolled content rectangle
        EndScrollView,
    };
    Kind kind;
    Rect rect;
    std::string text;
    GUIStyle style;
    Color color;
    Rect clip;
    int id = 0;
    bool pressed = false;
    Rect content;
};

// The engine's immediate-mode drawing, called from components' OnGUI. Nothing is rendered
// here: each pass (one per frame) records its calls (GUIDrawCall), and `calls()` gives those of
// the current frame's pass. Button presses come from the pointer (pressed and released inside
// the button's rectangle, the release in this frame) or are scripted with PressButton. Main
// thread only.
class GUI {
public:
    static inline Color color = Color::white();
    static inline Color contentColor = Color::white();

    static void Label(Rect position, std::string_view text, const GUIStyle& style = {});
    static void Box(Rect position, std::string_view text, const GUIStyle& style = {});
    // True in the pass in which the button is pressed.
    static bool Button(Rect position, std::string_view text, const GUIStyle& style = {});
    // Shows the text; typing is not supported (the text comes back unchanged).
    static std::string TextArea(Rect position, std::string_view text, const GUIStyle& style = {});

    // Draws a window and calls `func(id)` for its contents, whose rectangles are relative to the
    // window's top-left corner. Returns the window's rectangle, moved when the contents called
    // DragWindow and the pointer drags it.
    static Rect Window(int id, Rect clientRect, const std::function<void(int)>& func,
                       std::string_view text, const GUIStyle& style = {});
    // Inside a window's function: the pointer may drag the window by any point of it.
    static void DragWindow();

    // A scrolled area: contents (rectangles relative to viewRect's origin) are shifted by
    // -scrollPosition and clipped to `position`. Returns the scroll position held to the
    // content's range.
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect);
    static void EndScrollView();

    // The calls of the current frame's pass (empty when nothing has drawn in this frame).
    static const std::vector<GUIDrawCall>& calls();
    // The labels of the buttons drawn in this frame's pass, in order.
    static std::vector<std::string> ButtonLabels();

    // The next Button drawn with this label reports a press (once).
    static void PressButton(std::string label);

    // Forgets recorded calls, scripted presses and drag state (tests).
    static void Reset();
};

// The automatic-layout half: controls placed one below the other inside the current area (the
// screen, or a BeginArea), each as wide as the area.
class GUILayout {
public:
    static void BeginArea(Rect screenRect);
    static void EndArea();
    static void Label(std::string_view text, const GUIStyle& style = {});
    static bool Button(std::string_view text, const GUIStyle& style = {});
    // A scroll view filling the rest of the current area.
    static Vector2 BeginScrollView(Vector2 scrollPosition);
    static void EndScrollView();
};

}  // namespace reef
