#pragma once
#include <cmath>

// Math value types with the engine's conventions: 32-bit floats; interpolation factors clamped
// to [0, 1] (the Unclamped forms excepted); two vectors are equal when the squared length of
// their difference is below 1e-10; Euler angles in degrees, applied about z, then x, then y,
// all about fixed axes.
namespace reef {

inline constexpr float kDeg2Rad = 3.14159265358979f / 180.0f;
inline constexpr float kRad2Deg = 180.0f / 3.14159265358979f;

namespace math_detail {
constexpr float Clamp01(float t) {
    return t < 0 ? 0 : t > 1 ? 1 : t;
}
}  // namespace math_detail

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static constexpr Vector2 up() { return {0, 1}; }
    static constexpr Vector2 down() { return {0, -1}; }
    static constexpr Vector2 left() { return {-1, 0}; }
    static constexpr Vector2 right() { return {1, 0}; }

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    friend constexpr Vector2 operator*(float s, const Vector2& v) { return v * s; }
    constexpr Vector2& operator+=(const Vector2& o) { return *this = *this + o; }
    constexpr Vector2& operator-=(const Vector2& o) { return *this = *this - o; }
    constexpr Vector2& operator*=(float s) { return *this = *this * s; }
    constexpr Vector2& operator/=(float s) { return *this = *this / s; }

    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Unit vector; zero for a vector shorter than 1e-5.
    Vector2 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? *this / m : zero();
    }
    static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static constexpr Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static constexpr Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
        return LerpUnclamped(a, b, math_detail::Clamp01(t));
    }
    static float Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }

    friend constexpr bool operator==(const Vector2& a, const Vector2& b) {
        return (a - b).sqrMagnitude() < 1e-10f;
    }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }
    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    friend constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }
    constexpr Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    constexpr Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    constexpr Vector3& operator*=(float s) { return *this = *this * s; }
    constexpr Vector3& operator/=(float s) { return *this = *this / s; }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Unit vector; zero for a vector shorter than 1e-5.
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? *this / m : zero();
    }
    static Vector3 Normalize(const Vector3& v) { return v.normalized(); }
    static constexpr float Dot(const Vector3& a, const Vector3& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Component-wise product.
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        return LerpUnclamped(a, b, math_detail::Clamp01(t));
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
    // Unsigned angle in degrees (0 to 180); 0 when either vector is (nearly) zero.
    static float Angle(const Vector3& from, const Vector3& to);
    // Spherical interpolation of two vectors as seen from the origin: the direction turns from
    // a's to b's at a constant angular rate while the length goes linearly from |a| to |b|.
    // The factor is clamped; a (nearly) zero vector or parallel vectors interpolate linearly.
    static Vector3 Slerp(const Vector3& a, const Vector3& b, float t);
    static Vector3 SlerpUnclamped(const Vector3& a, const Vector3& b, float t);

    friend constexpr bool operator==(const Vector3& a, const Vector3& b) {
        return (a - b).sqrMagnitude() < 1e-10f;
    }
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4 operator+(const Vector4& o) const {
        return {x + o.x, y + o.y, z + o.z, w + o.w};
    }
    constexpr Vector4 operator-(const Vector4& o) const {
        return {x - o.x, y - o.y, z - o.z, w - o.w};
    }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    static constexpr float Dot(const Vector4& a, const Vector4& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    friend constexpr bool operator==(const Vector4& a, const Vector4& b) {
        return (a - b).sqrMagnitude() < 1e-10f;
    }
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    // Exact comparison of the four components (Angle compares rotations).
    friend constexpr bool operator==(const Quaternion&, const Quaternion&) = default;

    // Composition: (a * b) * v rotates v by b first, then by a.
    friend constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    friend constexpr Vector3 operator*(const Quaternion& q, const Vector3& v) {
        // v + 2w (u x v) + 2 u x (u x v), u = (x, y, z)
        const Vector3 u(q.x, q.y, q.z);
        const Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * q.w + Vector3::Cross(u, t);
    }

    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // The opposite rotation of a unit quaternion (its conjugate).
    static constexpr Quaternion Inverse(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }
    // Unit length; identity for a (nearly) zero quaternion.
    static Quaternion Normalize(const Quaternion& q);
    Quaternion normalized() const { return Normalize(*this); }

    // Euler angles in degrees: about z, then x, then y, all about fixed axes.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
    // The Euler angles of this rotation, each in [0, 360).
    Vector3 eulerAngles() const;
    // A rotation of `angle` degrees about `axis` (normalised here; identity for a zero axis).
    static Quaternion AngleAxis(float angle, const Vector3& axis);
    // The rotation whose forward (+z) is `forward` and whose up lies in the plane of `forward`
    // and `upwards`. Identity for a zero forward; an up parallel to forward is replaced by
    // another axis.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards = Vector3::up());
    // Angle in degrees (0 to 180) of the rotation from a to b.
    static float Angle(const Quaternion& a, const Quaternion& b);
    // Spherical interpolation along the shorter arc; Slerp clamps t to [0, 1].
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
};

}  // namespace reef
