#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/math.h"

namespace reef {

// Key numbering as the engine's scripts know it.
// clang-format off
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Mouse0 = 323, Mouse1, Mouse2,
};
// clang-format on

// "Escape", "Return", "Backspace", "Tab", "Space", "A".."Z", "Alpha0".."Alpha9", "Mouse0"..
// "Mouse2"; nothing for another name.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);
std::string KeyCodeName(KeyCode key);

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // screen pixels, origin at the lower left
    Vector2 deltaPosition;  // movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

// The input state of the current frame, as components read it. Everything changes only at the
// start of a frame (see InputDriver), so a value reads the same throughout one frame.
//
// Pointers are touches, one per pointer id. The mouse is the primary pointer: the first one
// pressed while no other was down presses mouse button 0 (KeyCode::Mouse0) and moves
// mousePosition; a pointer that moves without being down only moves mousePosition. Main thread
// only.
class Input {
public:
    static bool GetKey(KeyCode key);      // held this frame
    static bool GetKeyDown(KeyCode key);  // went down this frame
    static bool GetKeyUp(KeyCode key);    // went up this frame
    static bool anyKey();

    static bool GetMouseButton(int button);  // 0 left, 1 right, 2 middle
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();

    // Touches of this frame in the order they began, those that ended this frame included.
    // With multi-touch off, a pointer pressed while another touch is down is ignored for as long
    // as it stays down, so at most one touch is reported.
    static int touchCount();
    // Throws reef::Error for an index outside 0..touchCount()-1.
    static Touch GetTouch(int index);
    static bool multiTouchEnabled();
    static void setMultiTouchEnabled(bool on);

    // Text typed this frame; Backspace adds '\b' and Return adds '\n'.
    static const std::string& inputString();
};

// One input event, as the driver and a recorded input file carry it.
struct InputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Text, Pause, Focus };
    Type type = Type::PointerDown;
    int pointerId = 0;
    Vector2 position;
    KeyCode key = KeyCode::None;
    std::string text;
    bool flag = false;  // paused / focused
};

// The one way input reaches the engine (tests, the runner, input replay). Events are queued and
// applied at the start of the next frame, before any component runs, so "down" and "up" states
// last exactly one frame and a held key reads as held every frame until released. Events apply
// in the order they were posted; an event that would undo one applied in the same frame (the
// release of a key or pointer pressed that frame, a second press) waits for the next frame, and
// everything posted after it waits too. Pause and focus changes reach Loop::SetPaused /
// Loop::SetFocused at that point. Main thread only.
class InputDriver {
public:
    static void PointerDown(int id, Vector2 position);
    static void PointerMove(int id, Vector2 position);
    static void PointerUp(int id, Vector2 position);
    static void KeyDown(KeyCode key);
    static void KeyUp(KeyCode key);
    static void TypeText(std::string text);
    static void SetPaused(bool paused);
    static void SetFocused(bool focused);
    static void Post(InputEvent e);
    // Called with each event as it applies, in the frame it applies to (`reef run --record`);
    // empty: none.
    static void SetRecorder(std::function<void(const InputEvent&)> recorder);

    // Forgets every queued event and all input state, stops a running replay and turns
    // multi-touch back on (tests).
    static void Reset();

private:
    friend class InputReplay;
    static void EnsurePump();
    static void ApplyFrame();
};

}  // namespace reef
