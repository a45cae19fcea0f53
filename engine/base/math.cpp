#include "engine/base/math.h"

#include <algorithm>

namespace reef {

namespace {

// Degrees in [0, 360).
float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    return r >= 360.0f ? 0.0f : r;
}

// A unit vector perpendicular to the unit vector n.
Vector3 AnyPerpendicular(const Vector3& n) {
    Vector3 other = std::fabs(n.x) < 0.9f ? Vector3::right() : Vector3::up();
    return Vector3::Cross(n, other).normalized();
}

// Rotation of the orthonormal basis (columns r, u, f) as a unit quaternion.
Quaternion FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
    // Matrix m[row][col] with columns r, u, f.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Quaternion::Normalize(q);
}

}  // namespace

float Vector3::Angle(const Vector3& from, const Vector3& to) {
    float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f) return 0;
    float c = std::clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
}

Vector3 Vector3::Slerp(const Vector3& a, const Vector3& b, float t) {
    return SlerpUnclamped(a, b, math_detail::Clamp01(t));
}

Vector3 Vector3::SlerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    const float la = a.magnitude(), lb = b.magnitude();
    if (la < 1e-5f || lb < 1e-5f) return LerpUnclamped(a, b, t);
    const Vector3 na = a / la, nb = b / lb;
    const float c = std::clamp(Dot(na, nb), -1.0f, 1.0f);
    if (c > 1.0f - 1e-6f) return LerpUnclamped(a, b, t);
    const float length = la + (lb - la) * t;
    // The axis of the turn; opposite directions turn about any perpendicular axis.
    Vector3 axis = c < -1.0f + 1e-6f ? AnyPerpendicular(na) : Cross(na, nb).normalized();
    const float angle = std::acos(c) * t;
    // Rodrigues' rotation of na about the unit axis (na is perpendicular to it).
    const Vector3 dir = na * std::cos(angle) + Cross(axis, na) * std::sin(angle);
    return dir * length;
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    float m = std::sqrt(Dot(q, q));
    if (m < 1e-6f) return identity();
    return {q.x / m, q.y / m, q.z / m, q.w / m};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
    auto half = [](float deg, float& s, float& c) {
        float r = deg * kDeg2Rad * 0.5f;
        s = std::sin(r);
        c = std::cos(r);
    };
    float sx, cx, sy, cy, sz, cz;
    half(x, sx, cx);
    half(y, sy, cy);
    half(z, sz, cz);
    // qy * qx * qz: z is applied first, y last.
    return Quaternion(0, sy, 0, cy) * Quaternion(sx, 0, 0, cx) * Quaternion(0, 0, sz, cz);
}

Vector3 Quaternion::eulerAngles() const {
    const Quaternion q = Normalize(*this);
    // Rotation matrix entries of R = Ry * Rx * Rz.
    const float m02 = 2 * (q.x * q.z + q.w * q.y);
    const float m10 = 2 * (q.x * q.y + q.w * q.z);
    const float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    const float m12 = 2 * (q.y * q.z - q.w * q.x);
    const float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    const float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    const float m20 = 2 * (q.x * q.z - q.w * q.y);
    const float sx = std::clamp(-m12, -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {  // x = +-90: only y + z or y - z is defined; z is taken as 0
        y = std::atan2(-m20, m00);
        z = 0;
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quaternion Quaternion::AngleAxis(float angle, const Vector3& axis) {
    const Vector3 n = axis.normalized();
    if (n.sqrMagnitude() == 0) return identity();
    const float r = angle * kDeg2Rad * 0.5f;
    const float s = std::sin(r);
    return {n.x * s, n.y * s, n.z * s, std::cos(r)};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& upwards) {
    const Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0) return identity();
    Vector3 r = Vector3::Cross(upwards, f).normalized();
    if (r.sqrMagnitude() == 0) r = AnyPerpendicular(f);
    const Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    float d = std::fabs(Dot(Normalize(a), Normalize(b)));
    if (d > 1.0f - 1e-6f) return 0;
    return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, math_detail::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    float d = Dot(a, b);
    Quaternion e = b;
    if (d < 0) {  // the shorter arc: b and -b are the same rotation
        d = -d;
        e = {-b.x, -b.y, -b.z, -b.w};
    }
    if (t == 1.0f) return Normalize(e);
    float wa, wb;
    if (d > 0.9995f) {  // nearly equal: a normalised linear blend is exact enough
        wa = 1 - t;
        wb = t;
    } else {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Normalize(
        {a.x * wa + e.x * wb, a.y * wa + e.y * wb, a.z * wa + e.z * wb, a.w * wa + e.w * wb});
}

}  // namespace reef
