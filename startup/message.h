#pragma once
#include <any>
#include <optional>
#include <string>

namespace reef {

// A named message on the command bus. The body is any value; an empty std::any is null.
class Message {
public:
    explicit Message(std::string name, std::any body = {},
                     std::optional<std::string> type = std::nullopt)
        : m_name(std::move(name)), m_body(std::move(body)), m_type(std::move(type)) {}

    const std::string& Name() const { return m_name; }
    const std::any& Body() const { return m_body; }
    void SetBody(std::any body) { m_body = std::move(body); }
    const std::optional<std::string>& Type() const { return m_type; }
    void SetType(std::optional<std::string> type) { m_type = std::move(type); }

    // "Notification Name: <name>\nBody:<body>\nType:<type>", with "null" for a missing body or
    // type. See BodyText for how a body is written.
    std::string ToString() const;

    // Text of a body: strings (std::string, std::string_view, const char*) as they are, bool as
    // "True"/"False", arithmetic values in their shortest form ("3", "1.5", "1E+20"), an empty
    // body (or a null const char*) as "null", and any other type as "<object>".
    static std::string BodyText(const std::any& body);

private:
    std::string m_name;
    std::any m_body;
    std::optional<std::string> m_type;
};

}  // namespace reef
