/*
 * Component-wise Vector2 arithmetic plus corner, size and containment queries on Rect, which the
 * rectangle placement code combines to turn anchor fractions into positions.
 */
#pragma once
#include "engine/base/math.h"
#include "engine/base/rect.h"

// Small Vector2 helpers for the user-interface code (the math types carry no operators).
namespace reef::uiv {

inline Vector2 Add(Vector2 a, Vector2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vector2 Sub(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vector2 Mul(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}
inline Vector2 Scale(Vector2 a, float s) {
    return {a.x * s, a.y * s};
}
// t is not clamped: from 0 to 10, t = 1.5 gives 15.
inline Vector2 Lerp(Vector2 a, Vector2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
// Returns a reference so that a caller can assign to one axis; an axis other than 0 means y.
inline float& At(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
inline float At(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
inline float SqrMagnitude(Vector2 v) {
    return v.x * v.x + v.y * v.y;
}
inline Vector2 Min(Rect r) {
    return {r.x, r.y};
}
inline Vector2 Max(Rect r) {
    return {r.x + r.width, r.y + r.height};
}
inline Vector2 Size(Rect r) {
    return {r.width, r.height};
}
// A rectangle of zero width or height contains no point.
inline bool Contains(Rect r, Vector2 p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

}  // namespace reef::uiv
