#include "engine/gui/gui.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace reef {

namespace {

constexpr int kDefaultFontSize = 14;

// A coordinate frame of the pass: the screen, a window, a scroll view or a layout area.
struct Group {
    Vector2 origin;   // screen position of the frame's (0, 0)
    Rect clip;        // where its contents show
    float width = 0;  // layout: the width of each control
    float height = 0;
    float cursor = 0;     // layout: where the next control goes, from the frame's top
    int scrollSlot = -1;  // a layout scroll view: its slot in g.scrollHeights
};

struct State {
    int frame = -1;
    std::vector<GUIDrawCall> calls;
    std::vector<Group> groups;
    std::vector<std::string> scripted;  // labels of scripted presses
    // The pointer: where the left button went down (GUI coordinates) and in which frame.
    Vector2 down{-1, -1};
    int downFrame = -1;
    bool downTaken = false;  // a button took the press that began this frame
    int dragging = -1;       // the window being dragged, or -1
    Vector2 dragLast;
    // Windows whose function called DragWindow in this pass, with their screen rectangles.
    int currentWindow = -1;
    bool currentDraggable = false;
    // Content heights of GUILayout scroll views, by their order in the pass, from the last pass.
    std::map<int, float> scrollHeights;
    int scrollOrdinal = 0;
};

Group Frame(Vector2 origin, Rect clip, float width, float height) {
    Group g;
    g.origin = origin;
    g.clip = clip;
    g.width = width;
    g.height = height;
    return g;
}

State& S() {
    static State s;
    return s;
}

Vector2 PointerPoint() {
    const Vector3 p = Input::mousePosition();
    return {p.x, float(Screen::height) - p.y};
}

bool Contains(const Rect& r, Vector2 p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width);
    const float y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Color Tint() {
    return {GUI::color.r * GUI::contentColor.r, GUI::color.g * GUI::contentColor.g,
            GUI::color.b * GUI::contentColor.b, GUI::color.a * GUI::contentColor.a};
}

// Starts the frame's pass on its first call: forgets the last pass and reads the pointer.
State& Pass() {
    State& s = S();
    const int frame = Time::frameCount();
    if (s.frame == frame) return s;
    s.frame = frame;
    s.calls.clear();
    Group screen;
    screen.clip = {0, 0, float(Screen::width), float(Screen::height)};
    screen.width = screen.clip.width;
    screen.height = screen.clip.height;
    s.groups.assign(1, screen);
    s.scrollOrdinal = 0;
    if (!Input::GetMouseButton(0)) s.dragging = -1;
    if (Input::GetMouseButtonDown(0)) {
        s.down = PointerPoint();
        s.downFrame = frame;
        s.downTaken = false;
        s.dragging = -1;
    }
    return s;
}

Group& Top() {
    return Pass().groups.back();
}

Rect ToScreen(const Rect& r) {
    const Group& g = Top();
    return {g.origin.x + r.x, g.origin.y + r.y, r.width, r.height};
}

GUIDrawCall& Record(GUIDrawCall::Kind kind, const Rect& screenRect, std::string_view text,
                    const GUIStyle& style) {
    State& s = Pass();
    GUIDrawCall& call = s.calls.emplace_back();
    call.kind = kind;
    call.rect = screenRect;
    call.text = std::string(text);
    call.style = style;
    call.color = Tint();
    call.clip = s.groups.back().clip;
    return call;
}

// Whether the button at `screenRect` (visible in `clip`) is pressed in this pass.
bool Pressed(const Rect& screenRect, const Rect& clip, std::string_view label) {
    State& s = Pass();
    if (auto it = std::find(s.scripted.begin(), s.scripted.end(), label); it != s.scripted.end()) {
        s.scripted.erase(it);
        return true;
    }
    const Rect hit = Intersect(screenRect, clip);
    if (s.downFrame == s.frame && Contains(hit, s.down)) s.downTaken = true;
    return Input::GetMouseButtonUp(0) && s.downFrame >= 0 && Contains(hit, s.down) &&
           Contains(hit, PointerPoint());
}

// Lines a text takes at `width` (an estimate: half the font size per character).
float TextHeight(std::string_view text, const GUIStyle& style, float width) {
    const int size = style.fontSize > 0 ? style.fontSize : kDefaultFontSize;
    const float lineHeight = float(size) * 1.25f;
    const float perLine = std::max(1.0f, width / (float(size) * 0.5f));
    float lines = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line =
            text.substr(start, end == text.npos ? text.npos : end - start);
        std::size_t chars = 0;
        for (unsigned char c : line) chars += (c & 0xC0) != 0x80;
        lines += style.wordWrap ? std::max(1.0f, std::ceil(float(chars) / perLine)) : 1.0f;
        if (end == text.npos) break;
        start = end + 1;
    }
    return lines * lineHeight;
}

// The next layout rectangle of `height` in the current frame (frame coordinates).
Rect NextLayoutRect(float height) {
    Group& g = Top();
    const Rect r{0, g.cursor, g.width, height};
    g.cursor += height;
    return r;
}

}  // namespace

void GUI::Label(Rect position, std::string_view text, const GUIStyle& style) {
    Record(GUIDrawCall::Kind::Label, ToScreen(position), text, style);
}

void GUI::Box(Rect position, std::string_view text, const GUIStyle& style) {
    Record(GUIDrawCall::Kind::Box, ToScreen(position), text, style);
}

bool GUI::Button(Rect position, std::string_view text, const GUIStyle& style) {
    const Rect r = ToScreen(position);
    const bool pressed = Pressed(r, Top().clip, text);
    Record(GUIDrawCall::Kind::Button, r, text, style).pressed = pressed;
    return pressed;
}

std::string GUI::TextArea(Rect position, std::string_view text, const GUIStyle& style) {
    Record(GUIDrawCall::Kind::TextArea, ToScreen(position), text, style);
    return std::string(text);
}

Rect GUI::Window(int id, Rect clientRect, const std::function<void(int)>& func,
                 std::string_view text, const GUIStyle& style) {
    State& s = Pass();
    if (s.dragging == id && Input::GetMouseButton(0)) {
        const Vector2 p = PointerPoint();
        clientRect.x += p.x - s.dragLast.x;
        clientRect.y += p.y - s.dragLast.y;
        s.dragLast = p;
    }
    const Rect r = ToScreen(clientRect);
    Record(GUIDrawCall::Kind::Window, r, text, style).id = id;
    const Rect clip = Intersect(r, s.groups.back().clip);
    s.groups.push_back(Frame({r.x, r.y}, clip, r.width, r.height));
    const int outerWindow = std::exchange(s.currentWindow, id);
    const bool outerDraggable = std::exchange(s.currentDraggable, false);
    const bool outerTaken = s.downTaken;
    s.downTaken = false;
    try {
        if (func) func(id);
    } catch (...) {
        s.groups.pop_back();
        s.currentWindow = outerWindow;
        s.currentDraggable = outerDraggable;
        throw;
    }
    // DragWindow was called and the press of this frame began on the window, not a button.
    if (s.currentDraggable && s.downFrame == s.frame && !s.downTaken && Contains(clip, s.down)) {
        s.dragging = id;
        s.dragLast = s.down;
    }
    s.downTaken = s.downTaken || outerTaken;
    s.currentWindow = outerWindow;
    s.currentDraggable = outerDraggable;
    s.groups.pop_back();
    Record(GUIDrawCall::Kind::EndWindow, r, {}, {}).id = id;
    return clientRect;
}

void GUI::DragWindow() {
    State& s = Pass();
    if (s.currentWindow >= 0) s.currentDraggable = true;
}

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect) {
    State& s = Pass();
    const Rect r = ToScreen(position);
    scrollPosition.x = std::clamp(scrollPosition.x, 0.0f, std::max(0.0f, viewRect.width - r.width));
    scrollPosition.y =
        std::clamp(scrollPosition.y, 0.0f, std::max(0.0f, viewRect.height - r.height));
    const Vector2 origin{r.x + viewRect.x - scrollPosition.x, r.y + viewRect.y - scrollPosition.y};
    Record(GUIDrawCall::Kind::BeginScrollView, r, {}, {}).content = {
        origin.x, origin.y, viewRect.width, viewRect.height};
    const Rect clip = Intersect(r, s.groups.back().clip);
    s.groups.push_back(Frame(origin, clip, viewRect.width, viewRect.height));
    return scrollPosition;
}

void GUI::EndScrollView() {
    State& s = Pass();
    if (s.groups.size() <= 1) return;
    const Group g = s.groups.back();
    s.groups.pop_back();
    if (g.scrollSlot >= 0) s.scrollHeights[g.scrollSlot] = g.cursor;
    Record(GUIDrawCall::Kind::EndScrollView, g.clip, {}, {});
}

const std::vector<GUIDrawCall>& GUI::calls() {
    static const std::vector<GUIDrawCall> none;
    const State& s = S();
    return s.frame == Time::frameCount() ? s.calls : none;
}

std::vector<std::string> GUI::ButtonLabels() {
    std::vector<std::string> out;
    for (const auto& c : calls())
        if (c.kind == GUIDrawCall::Kind::Button) out.push_back(c.text);
    return out;
}

void GUI::PressButton(std::string label) {
    S().scripted.push_back(std::move(label));
}

void GUI::Reset() {
    S() = State{};
    color = contentColor = Color::white();
}

void GUILayout::BeginArea(Rect screenRect) {
    State& s = Pass();
    const Rect r = ToScreen(screenRect);
    s.groups.push_back(Frame({r.x, r.y}, Intersect(r, s.groups.back().clip), r.width, r.height));
}

void GUILayout::EndArea() {
    State& s = Pass();
    if (s.groups.size() > 1) s.groups.pop_back();
}

void GUILayout::Label(std::string_view text, const GUIStyle& style) {
    GUI::Label(NextLayoutRect(TextHeight(text, style, Top().width)), text, style);
}

bool GUILayout::Button(std::string_view text, const GUIStyle& style) {
    const int size = style.fontSize > 0 ? style.fontSize : kDefaultFontSize;
    return GUI::Button(NextLayoutRect(float(size) * 1.25f + 8), text, style);
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition) {
    State& s = Pass();
    const int slot = s.scrollOrdinal++;
    Group& outer = s.groups.back();
    const Rect position{0, outer.cursor, outer.width, std::max(0.0f, outer.height - outer.cursor)};
    outer.cursor = outer.height;
    const auto known = s.scrollHeights.find(slot);
    // Until a pass has measured the content, the scroll position is taken as it is.
    const float height = known == s.scrollHeights.end()
                             ? position.height + std::max(0.0f, scrollPosition.y)
                             : known->second;
    const Vector2 scroll =
        GUI::BeginScrollView(position, scrollPosition, {0, 0, position.width, height});
    s.groups.back().scrollSlot = slot;
    return scroll;
}

void GUILayout::EndScrollView() {
    GUI::EndScrollView();
}

}  // namespace reef
