/*
 * Reads materials from JSON, writes them back and looks up their properties by name. Parse turns
 * text into a document and FromJson checks it and sorts its properties by JSON type into three
 * tables: floats, colours and texture names. The setters fill the same tables, which the getters,
 * ToJson and the copy constructor read.
 */
#include "engine/assets/material.h"
#include "engine/base/json_limits.h"

namespace reef {

using nlohmann::json;

Material::Material(std::string shader, std::string name)
    : Asset(std::move(name), AssetType::Material), shader_(std::move(shader)) {}

// The base is built anew from the name, not copied from the source's base. Members are listed by
// hand, so a new field must be added here or copies will hold its default.
Material::Material(const Material& source)
    : Asset(source.name(), AssetType::Material),
      shader_(source.shader_),
      renderQueue_(source.renderQueue_),
      floats_(source.floats_),
      colors_(source.colors_),
      textures_(source.textures_),
      keywords_(source.keywords_) {}

std::shared_ptr<Material> Material::Parse(std::string name, std::string_view text,
                                          std::string* error) {
    json doc = ParseJsonOrDiscard(text, error);
    // The parser was given `error` itself, so no message is set here.
    if (doc.is_discarded()) return nullptr;
    return FromJson(std::move(name), doc, error);
}

std::shared_ptr<Material> Material::FromJson(std::string name, const json& doc,
                                             std::string* error) {
    // The return type is spelled out because a bare nullptr would not deduce to a shared_ptr.
    // Callers may pass a null `error`.
    auto fail = [&](std::string what) -> std::shared_ptr<Material> {
        if (error) *error = std::move(what);
        return nullptr;
    };
    if (!doc.is_object()) return fail("a material must be a JSON object");
    // Values go into a new object that is dropped on failure, so a caller never gets a half-read
    // material.
    auto mat = std::make_shared<Material>("Standard", std::move(name));
    if (auto it = doc.find("shader"); it != doc.end()) {
        if (!it->is_string()) return fail("\"shader\" must be a string");
        mat->shader_ = it->get<std::string>();
    }
    if (auto it = doc.find("renderQueue"); it != doc.end()) {
        // Tests the JSON type, not the value: 3000 passes, 3000.0 is refused.
        if (!it->is_number_integer()) return fail("\"renderQueue\" must be a whole number");
        mat->renderQueue_ = it->get<int>();
    }
    if (auto it = doc.find("keywords"); it != doc.end()) {
        if (!it->is_array()) return fail("\"keywords\" must be an array of strings");
        for (auto& k : *it) {
            if (!k.is_string()) return fail("\"keywords\" must be an array of strings");
            mat->keywords_.insert(k.get<std::string>());
        }
    }
    if (auto it = doc.find("properties"); it != doc.end()) {
        if (!it->is_object()) return fail("\"properties\" must be an object");
        for (auto& [key, v] : it->items()) {
            if (v.is_number()) {
                mat->floats_[key] = v.get<float>();
            } else if (v.is_string()) {
                mat->textures_[key] = v.get<std::string>();
            } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
                // Alpha starts at 1 and is overwritten only by a fourth number: [1, 0.5, 0]
                // becomes {1, 0.5, 0, 1}.
                MaterialColor c{0, 0, 0, 1};
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (!v[i].is_number()) return fail("colour \"" + key + "\" must hold numbers");
                    c[i] = v[i].get<float>();
                }
                mat->colors_[key] = c;
            } else {
                // Reached by true, null, objects and arrays of another length, such as [1, 2]. One
                // bad property fails the whole material.
                return fail("property \"" + key +
                            "\" must be a number, a colour [r, g, b(, a)] or a texture name");
            }
        }
    }
    return mat;
}

json Material::ToJson() const {
    // Starts as an object, not null, so a material without properties writes {} and FromJson
    // accepts it again.
    json props = json::object();
    for (auto& [k, v] : floats_) props[k] = v;
    for (auto& [k, v] : colors_) props[k] = {v[0], v[1], v[2], v[3]};
    // Written last, so if the setters put one name in several tables, the texture is what gets
    // saved.
    for (auto& [k, v] : textures_) props[k] = v;
    return {{"shader", shader_},
            {"renderQueue", renderQueue_},
            {"keywords", keywords()},
            {"properties", std::move(props)}};
}

bool Material::HasProperty(std::string_view name) const {
    return floats_.count(name) || colors_.count(name) || textures_.count(name);
}

float Material::GetFloat(std::string_view name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

MaterialColor Material::GetColor(std::string_view name) const {
    auto it = colors_.find(name);
    // A missing colour has alpha 0, unlike a parsed one without alpha, which gets 1.
    return it == colors_.end() ? MaterialColor{0, 0, 0, 0} : it->second;
}

std::string Material::GetTextureName(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? std::string() : it->second;
}

void Material::DisableKeyword(std::string_view k) {
    // Erases by iterator, as the lookup takes a string_view without building a string. An absent
    // keyword is ignored.
    if (auto it = keywords_.find(k); it != keywords_.end()) keywords_.erase(it);
}

// Shader name and render queue stay; property getters then return their defaults.
void Material::ReleaseData() {
    floats_.clear();
    colors_.clear();
    textures_.clear();
    keywords_.clear();
}

}  // namespace reef
