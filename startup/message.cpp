/*
 * Turns a message into text for logs, finding the body's type by trying a fixed list of types
 * against the std::any.
 */
#include "startup/message.h"

#include <string_view>

#include "log/composite_format.h"

namespace reef {

namespace {
template <class... V>
bool ValueText(const std::any& body, std::string& out) {
    // The null T* argument only carries the type. any_cast matches the exact type without
    // converting, so a short body is missed by int and needs its own entry; the fold stops at the
    // first match.
    auto one = [&]<class T>(T*) {
        const T* v = std::any_cast<T>(&body);
        if (v) out = ToDisplayString(*v);
        return v != nullptr;
    };
    return (one(static_cast<V*>(nullptr)) || ...);
}
}  // namespace

std::string Message::BodyText(const std::any& body) {
    if (!body.has_value()) return "null";
    if (auto* s = std::any_cast<const char*>(&body)) return *s ? *s : "null";
    std::string out;
    if (ValueText<std::string, std::string_view, bool, char, signed char, unsigned char, short,
                  unsigned short, int, unsigned, long, unsigned long, long long, unsigned long long,
                  float, double>(body, out))
        return out;
    return "<object>";
}

std::string Message::ToString() const {
    return "Notification Name: " + m_name + "\nBody:" + BodyText(m_body) +
           "\nType:" + (m_type ? *m_type : std::string("null"));
}

}  // namespace reef
