#pragma once
#include <cmath>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/error.h"
#include "engine/base/math.h"

namespace reef {

// JSON form of the math value types: arrays of numbers, [x, y], [x, y, z] and [x, y, z, w].
// A quaternion may also be written as three Euler angles in degrees, [x, y, z], applied in the
// engine's order: about z, then x, then y. It is always written back as [x, y, z, w].

namespace math_json {
inline float Component(const nlohmann::json& j, std::size_t i, const char* type) {
    if (!j[i].is_number())
        throw Error(std::string(type) + " element " + std::to_string(i) + " is " +
                    j[i].type_name() + ", not a number");
    return j[i].get<float>();
}

inline void ExpectArray(const nlohmann::json& j, std::size_t n, std::size_t alt, const char* type) {
    if (!j.is_array() || (j.size() != n && j.size() != alt))
        throw Error(std::string(type) + " must be an array of " + std::to_string(n) +
                    (alt != n ? " or " + std::to_string(alt) : std::string()) + " numbers, got " +
                    (j.is_array() ? "an array of " + std::to_string(j.size()) : j.type_name()));
}

inline Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
}  // namespace math_json

// Rotation of Euler angles in degrees: about z, then x, then y.
inline Quaternion QuaternionFromEuler(float x, float y, float z) {
    constexpr double kHalfRad = 3.14159265358979323846 / 360.0;
    auto axis = [](double deg, int which) {
        double s = std::sin(deg * kHalfRad), c = std::cos(deg * kHalfRad);
        Quaternion q(0, 0, 0, float(c));
        (which == 0 ? q.x : which == 1 ? q.y : q.z) = float(s);
        return q;
    };
    return math_json::Multiply(math_json::Multiply(axis(y, 1), axis(x, 0)), axis(z, 2));
}

inline void to_json(nlohmann::json& j, const Vector2& v) {
    j = nlohmann::json::array({v.x, v.y});
}
inline void from_json(const nlohmann::json& j, Vector2& v) {
    math_json::ExpectArray(j, 2, 2, "Vector2");
    v = {math_json::Component(j, 0, "Vector2"), math_json::Component(j, 1, "Vector2")};
}

inline void to_json(nlohmann::json& j, const Vector3& v) {
    j = nlohmann::json::array({v.x, v.y, v.z});
}
inline void from_json(const nlohmann::json& j, Vector3& v) {
    math_json::ExpectArray(j, 3, 3, "Vector3");
    v = {math_json::Component(j, 0, "Vector3"), math_json::Component(j, 1, "Vector3"),
         math_json::Component(j, 2, "Vector3")};
}

inline void to_json(nlohmann::json& j, const Quaternion& q) {
    j = nlohmann::json::array({q.x, q.y, q.z, q.w});
}
inline void from_json(const nlohmann::json& j, Quaternion& q) {
    math_json::ExpectArray(j, 4, 3, "Quaternion");
    float a = math_json::Component(j, 0, "Quaternion"),
          b = math_json::Component(j, 1, "Quaternion"),
          c = math_json::Component(j, 2, "Quaternion");
    q = j.size() == 3 ? QuaternionFromEuler(a, b, c)
                      : Quaternion(a, b, c, math_json::Component(j, 3, "Quaternion"));
}

}  // namespace reef
