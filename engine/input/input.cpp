/*
 * Queues input events and turns them into the key, pointer, mouse and text state that the getters
 * read. InputDriver's posting methods append to one queue. At the start of a frame the pump
 * registered with Loop runs ApplyFrame, which clears the last frame's changes, lets a running
 * replay add its events, then applies the queue from the front until an event has to wait. Input
 * and InputDriver share a single State object, so reads between two pumps see what the last one
 * left.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/core/loop.h"
#include "engine/input/input_replay.h"

namespace reef {

namespace {

// One pointer, kept from its press until the start of the frame after its release. An id appears
// at most once in the list: a press of an id still down is ignored, and one of an id released this
// frame waits until the old entry is erased.
struct Pointer {
    int id;
    Vector2 position;
    Vector2 delta;
    TouchPhase phase;
    bool reported;  // false: pressed while another touch was down with multi-touch off
    bool ended;     // released this frame; forgotten at the start of the next
};

struct State {
    std::set<int> held, down, up;   // key codes
    std::vector<Pointer> pointers;  // press order
    std::string typed;
    bool multiTouch = true;
    Vector2 mouse;
    int primary = -1;  // pointer id driving the mouse, when primaryDown
    bool primaryDown = false;
    std::deque<InputEvent> queue;
    // Handle of the frame pump; 0 means none is registered yet.
    int pump = 0;
    // What changed in the frame being applied, to hold back events that would undo it.
    std::set<int> keysChanged, pointersChanged;
    std::function<void(const InputEvent&)> recorder;
};

State& S() {
    static State s;
    return s;
}

// Skips ended pointers, which stay listed for the rest of their frame. The result points into the
// vector, so do not keep it across a push_back or an erase.
Pointer* FindPointer(int id) {
    for (auto& p : S().pointers)
        if (p.id == id && !p.ended) return &p;
    return nullptr;
}

// Also used for the primary pointer's Mouse0. A key already held adds neither a second down state
// nor another typed character.
void PressKey(int key) {
    auto& s = S();
    if (!s.held.insert(key).second) return;
    s.down.insert(key);
    if (key == int(KeyCode::Backspace)) s.typed += '\b';
    if (key == int(KeyCode::Return)) s.typed += '\n';
}

void ReleaseKey(int key) {
    auto& s = S();
    if (s.held.erase(key)) s.up.insert(key);
}

Vector2 Minus(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}

// Applies one event; false when it has to wait for the next frame.
bool Apply(const InputEvent& e) {
    auto& s = S();
    using T = InputEvent::Type;
    switch (e.type) {
        case T::PointerDown: {
            // Checked before anything is changed, because a refused event stays at the front of
            // the queue and is applied again from scratch next frame.
            if (s.pointersChanged.count(e.pointerId)) return false;
            if (FindPointer(e.pointerId)) {
                Debug::LogWarning("Input: pointer " + std::to_string(e.pointerId) +
                                  " pressed while already down; ignored");
                return true;
            }
            s.pointersChanged.insert(e.pointerId);
            // Pointers that ended this frame or were never reported do not count as touches being
            // down.
            bool otherDown = std::any_of(s.pointers.begin(), s.pointers.end(),
                                         [](const Pointer& p) { return !p.ended && p.reported; });
            // Decided once, at the press: switching multi-touch later does not show or hide a
            // pointer that is already down.
            bool reported = s.multiTouch || !otherDown;
            s.pointers.push_back({e.pointerId, e.position, {}, TouchPhase::Began, reported, false});
            // The mouse stays with one pointer until its release. A second touch does not take it
            // over, not even when the first one lifts.
            if (reported && !s.primaryDown) {
                s.primary = e.pointerId;
                s.primaryDown = true;
                s.mouse = e.position;
                PressKey(int(KeyCode::Mouse0));
            }
            return true;
        }
        case T::PointerMove: {
            if (s.pointersChanged.count(e.pointerId)) return false;
            Pointer* p = FindPointer(e.pointerId);
            if (!p) {  // hover
                if (!s.primaryDown) s.mouse = e.position;
                return true;
            }
            Vector2 step = Minus(e.position, p->position);
            // Steps add up, since several moves can apply in one frame: x going 100, 130, 125
            // gives a delta of 30 - 5 = 25.
            p->delta = {p->delta.x + step.x, p->delta.y + step.y};
            p->position = e.position;
            if (p->phase == TouchPhase::Stationary) p->phase = TouchPhase::Moved;
            if (s.primaryDown && s.primary == p->id) s.mouse = e.position;
            return true;
        }
        case T::PointerUp: {
            if (s.pointersChanged.count(e.pointerId)) return false;
            Pointer* p = FindPointer(e.pointerId);
            if (!p) {
                Debug::LogWarning("Input: pointer " + std::to_string(e.pointerId) +
                                  " released without being down; ignored");
                return true;
            }
            s.pointersChanged.insert(e.pointerId);
            Vector2 step = Minus(e.position, p->position);
            p->delta = {p->delta.x + step.x, p->delta.y + step.y};
            p->position = e.position;
            p->phase = TouchPhase::Ended;
            // The entry is only marked here, so GetTouch can still report it as Ended during this
            // frame; the next ApplyFrame erases it.
            p->ended = true;
            if (s.primaryDown && s.primary == p->id) {
                s.primaryDown = false;
                s.mouse = e.position;
                ReleaseKey(int(KeyCode::Mouse0));
            }
            return true;
        }
        case T::KeyDown:
        case T::KeyUp: {
            int key = int(e.key);
            if (s.keysChanged.count(key)) return false;
            bool isHeld = s.held.count(key) > 0;
            // A press of a held key or a release of one that is up is consumed without marking the
            // key as changed, so it does not hold back a later event for that key.
            if (isHeld == (e.type == T::KeyDown)) return true;  // no change
            s.keysChanged.insert(key);
            if (e.type == T::KeyDown)
                PressKey(key);
            else
                ReleaseKey(key);
            return true;
        }
        case T::Text: s.typed += e.text; return true;
        case T::Pause: Loop::SetPaused(e.flag); return true;
        case T::Focus: Loop::SetFocused(e.flag); return true;
    }
    return true;
}

// Finds the index-th reported pointer. The index drops only on reported entries: with reported,
// unreported, reported and index 1, the first lowers it to 0, the second is skipped and the third
// is returned.
const Pointer* ReportedAt(int index) {
    if (index < 0) return nullptr;
    for (auto& p : S().pointers)
        if (p.reported && index-- == 0) return &p;
    return nullptr;
}

struct KeyName {
    const char* name;
    KeyCode key;
};
constexpr KeyName kNamedKeys[] = {
    {"None", KeyCode::None},     {"Backspace", KeyCode::Backspace}, {"Tab", KeyCode::Tab},
    {"Return", KeyCode::Return}, {"Escape", KeyCode::Escape},       {"Space", KeyCode::Space},
    {"Mouse0", KeyCode::Mouse0}, {"Mouse1", KeyCode::Mouse1},       {"Mouse2", KeyCode::Mouse2},
};

}  // namespace

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    for (auto& k : kNamedKeys)
        if (name == k.name) return k.key;
    // Works because the letter codes are consecutive: "C" gives 97 + 2 = 99. Lower-case letters
    // are not accepted.
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
        return KeyCode(int(KeyCode::A) + (name[0] - 'A'));
    if (name.size() == 6 && name.substr(0, 5) == "Alpha" && name[5] >= '0' && name[5] <= '9')
        return KeyCode(int(KeyCode::Alpha0) + (name[5] - '0'));
    return std::nullopt;
}

std::string KeyCodeName(KeyCode key) {
    for (auto& k : kNamedKeys)
        if (key == k.key) return k.name;
    int v = int(key);
    // The reverse of the letter rule above: 99 gives 'A' + 2, which is "C".
    if (v >= int(KeyCode::A) && v <= int(KeyCode::Z)) return std::string(1, char('A' + v - 97));
    if (v >= int(KeyCode::Alpha0) && v <= int(KeyCode::Alpha9))
        return "Alpha" + std::string(1, char('0' + v - 48));
    // A code without a name becomes its decimal number, which KeyCodeFromName does not read back.
    return std::to_string(v);
}

bool Input::GetKey(KeyCode key) {
    return S().held.count(int(key)) > 0;
}
bool Input::GetKeyDown(KeyCode key) {
    return S().down.count(int(key)) > 0;
}
bool Input::GetKeyUp(KeyCode key) {
    return S().up.count(int(key)) > 0;
}
bool Input::anyKey() {
    return !S().held.empty();
}

bool Input::GetMouseButton(int button) {
    // The range test keeps other numbers from reaching unrelated key codes; button 2 becomes 323 +
    // 2, KeyCode::Mouse2.
    return button >= 0 && button <= 2 && GetKey(KeyCode(int(KeyCode::Mouse0) + button));
}
bool Input::GetMouseButtonDown(int button) {
    return button >= 0 && button <= 2 && GetKeyDown(KeyCode(int(KeyCode::Mouse0) + button));
}
bool Input::GetMouseButtonUp(int button) {
    return button >= 0 && button <= 2 && GetKeyUp(KeyCode(int(KeyCode::Mouse0) + button));
}
Vector3 Input::mousePosition() {
    return {S().mouse.x, S().mouse.y, 0};
}

int Input::touchCount() {
    auto& ps = S().pointers;
    // Counts by the same flag that ReportedAt filters on, so each index below this count finds a
    // touch.
    return int(std::count_if(ps.begin(), ps.end(), [](const Pointer& p) { return p.reported; }));
}

Touch Input::GetTouch(int index) {
    const Pointer* p = ReportedAt(index);
    if (!p)
        throw Error("Input.GetTouch: index " + std::to_string(index) + " out of bounds (" +
                    std::to_string(touchCount()) + " touches)");
    return {p->id, p->position, p->delta, p->phase};
}

bool Input::multiTouchEnabled() {
    return S().multiTouch;
}
void Input::setMultiTouchEnabled(bool on) {
    S().multiTouch = on;
}

const std::string& Input::inputString() {
    return S().typed;
}

void InputDriver::EnsurePump() {
    auto& s = S();
    // Registered on first use and only once; a second pump would run ApplyFrame twice a frame and
    // wipe the first run's down and up states.
    if (!s.pump) s.pump = Loop::AddFramePump([] { ApplyFrame(); });
}

void InputDriver::ApplyFrame() {
    auto& s = S();
    s.down.clear();
    s.up.clear();
    s.typed.clear();
    s.keysChanged.clear();
    s.pointersChanged.clear();
    // Must come before the loop below, which would otherwise turn an Ended touch into a Stationary
    // one.
    std::erase_if(s.pointers, [](const Pointer& p) { return p.ended; });
    for (auto& p : s.pointers) {
        p.phase = TouchPhase::Stationary;
        p.delta = {};
    }
    // Runs before the queue is drained, so replay events due now apply in this frame, behind those
    // still waiting from earlier.
    InputReplay::FeedFrame();
    // Stops at the first event that has to wait and keeps it, with all behind it, in order. A
    // press and release of one key posted together thus give down in one frame and up in the next.
    while (!s.queue.empty() && Apply(s.queue.front())) {
        // Called after the event was consumed, ignored ones included, and before it is popped. An
        // event that waits is recorded once, in the frame it finally applies.
        if (s.recorder) s.recorder(s.queue.front());
        s.queue.pop_front();
    }
}

void InputDriver::SetRecorder(std::function<void(const InputEvent&)> recorder) {
    EnsurePump();
    S().recorder = std::move(recorder);
}

void InputDriver::Post(InputEvent e) {
    EnsurePump();
    S().queue.push_back(std::move(e));
}

void InputDriver::PointerDown(int id, Vector2 position) {
    Post({InputEvent::Type::PointerDown, id, position, KeyCode::None, {}, false});
}
void InputDriver::PointerMove(int id, Vector2 position) {
    Post({InputEvent::Type::PointerMove, id, position, KeyCode::None, {}, false});
}
void InputDriver::PointerUp(int id, Vector2 position) {
    Post({InputEvent::Type::PointerUp, id, position, KeyCode::None, {}, false});
}
void InputDriver::KeyDown(KeyCode key) {
    Post({InputEvent::Type::KeyDown, 0, {}, key, {}, false});
}
void InputDriver::KeyUp(KeyCode key) {
    Post({InputEvent::Type::KeyUp, 0, {}, key, {}, false});
}
void InputDriver::TypeText(std::string text) {
    Post({InputEvent::Type::Text, 0, {}, KeyCode::None, std::move(text), false});
}
void InputDriver::SetPaused(bool paused) {
    Post({InputEvent::Type::Pause, 0, {}, KeyCode::None, {}, paused});
}
void InputDriver::SetFocused(bool focused) {
    Post({InputEvent::Type::Focus, 0, {}, KeyCode::None, {}, focused});
}

void InputDriver::Reset() {
    InputReplay::Stop();
    auto& s = S();
    // The pump stays registered in Loop, so its handle has to survive the wipe; with 0 here
    // EnsurePump would add another. The recorder is dropped with the rest.
    int pump = s.pump;
    s = State{};
    s.pump = pump;
}

}  // namespace reef
