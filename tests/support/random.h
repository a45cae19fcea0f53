#pragma once
#include <random>
#include <string>

namespace reef::test {

// Random ASCII letters and digits (throwaway keys and values for one test run).
inline std::string RandomText(std::size_t n) {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(kChars[pick(rd)]);
    return s;
}

}  // namespace reef::test
