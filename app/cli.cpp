/*
 * Reads options out of the argument list by removing them. Each lookup erases the first match it
 * finds, so whatever stays behind is either positional or unknown. A command therefore asks for
 * its options first and calls Rest last; a repeated option is left over and reported there as
 * unknown.
 */
#include "app/cli.h"

#include <charconv>

namespace reef::cli {

bool Args::Flag(const std::string& name) {
    for (auto it = args_.begin(); it != args_.end(); ++it)
        if (*it == name) {
            args_.erase(it);
            return true;
        }
    return false;
}

std::optional<std::string> Args::Value(const std::string& name) {
    for (auto it = args_.begin(); it != args_.end(); ++it) {
        if (*it == name) {
            if (it + 1 == args_.end()) throw UsageError{name + " needs a value"};
            std::string v = *(it + 1);
            args_.erase(it, it + 2);
            return v;
        }
        // With the name "--size", "--size=640x480" matches at position 0 and substr(7) yields
        // "640x480"; "--size=" yields an empty string.
        if (it->rfind(name + "=", 0) == 0) {
            std::string v = it->substr(name.size() + 1);
            args_.erase(it);
            return v;
        }
    }
    return std::nullopt;
}

std::optional<long long> Args::Integer(const std::string& name, long long min, long long max) {
    auto v = Value(name);
    if (!v) return std::nullopt;
    long long n = 0;
    auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    if (ec != std::errc() || p != v->data() + v->size() || n < min || n > max)
        throw UsageError{name + " wants a whole number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not \"" + *v + "\""};
    return n;
}

std::optional<double> Args::Number(const std::string& name, double min) {
    auto v = Value(name);
    if (!v) return std::nullopt;
    try {
        std::size_t used = 0;
        double d = std::stod(*v, &used);
        // The used == size test refuses trailing text such as "5s", and d >= min is false for NaN,
        // so both reach the throw below.
        if (used == v->size() && d >= min) return d;
    } catch (...) {
    }
    throw UsageError{name + " wants a number of at least " + std::to_string(min) + ", not \"" + *v +
                     "\""};
}

std::vector<std::string> Args::Rest() {
    for (auto& a : args_)
        if (a.size() > 1 && a[0] == '-') throw UsageError{"unknown option " + a};
    return args_;
}

}  // namespace reef::cli
