/*
 * Defines a float RGBA colour with the to_json and from_json overloads that nlohmann finds by
 * argument-dependent lookup, so a Color converts directly to and from JSON.
 */
#pragma once
#include <nlohmann/json.hpp>

#include "engine/base/error.h"

namespace reef {

// An RGBA colour with float channels in 0..1. JSON form: [r, g, b, a] (or [r, g, b], alpha 1).
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

inline void to_json(nlohmann::json& j, const Color& c) {
    j = nlohmann::json::array({c.r, c.g, c.b, c.a});
}
inline void from_json(const nlohmann::json& j, Color& c) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw Error("Color must be an array of 3 or 4 numbers");
    // Alpha keeps its 1 when three numbers are given: [0.5, 0, 0] becomes (0.5, 0, 0, 1). Values
    // outside 0..1 are not clamped.
    float v[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number())
            throw Error("Color element " + std::to_string(i) + " is not a number");
        v[i] = j[i].get<float>();
    }
    // Assigned after the whole array has been checked, so a throw leaves c unchanged.
    c = {v[0], v[1], v[2], v[3]};
}

}  // namespace reef
