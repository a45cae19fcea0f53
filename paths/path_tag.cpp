/*
 * Converts a PathNodeParam to and from JSON, strictly on input: an unknown key or a value of the
 * wrong type throws an Error that names it.
 */
#include "paths/path_tag.h"

#include "engine/base/error.h"

namespace reef {

void to_json(nlohmann::json& j, const PathNodeParam& p) {
    j = {{"timeScale", p.timeScale}, {"eventTrigger", p.eventTrigger}};
}

void from_json(const nlohmann::json& j, PathNodeParam& p) {
    if (!j.is_object())
        throw Error("PathNodeParam must be an object, got " + std::string(j.type_name()));
    // Filled apart from p and moved over after the loop, so a throw leaves p as it was. A missing
    // key keeps its default: {} gives timeScale 1 and an empty eventTrigger.
    PathNodeParam out;
    for (auto& [key, value] : j.items()) {
        if (key == "timeScale" && value.is_number())
            out.timeScale = value.get<float>();
        else if (key == "eventTrigger" && value.is_string())
            out.eventTrigger = value.get<std::string>();
        else
            throw Error("PathNodeParam: unexpected " + std::string(value.type_name()) + " '" + key +
                        "' (fields: timeScale number, eventTrigger string)");
    }
    p = std::move(out);
}

}  // namespace reef
