#pragma once

namespace reef {

// An axis-aligned rectangle: position of its lower-left corner and its size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace reef
