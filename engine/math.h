/*
 * Small constexpr value types for 2D and 3D vectors and quaternions, which store their float
 * components as given, without range checks or normalisation.
 */
#pragma once
#include <cmath>

namespace reef {

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    // Compares components exactly, with no tolerance, so results that differ only by rounding are
    // unequal, and a NaN component makes a vector unequal even to itself.
    friend constexpr bool operator==(const Vector2&, const Vector2&) = default;
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    friend constexpr bool operator==(const Vector3&, const Vector3&) = default;
};

struct Quaternion {
    // w starts at 1 so that a default quaternion equals identity() instead of being all zeros.
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    friend constexpr bool operator==(const Quaternion&, const Quaternion&) = default;
};

}  // namespace reef
