#pragma once
#include <array>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/base/math.h"

namespace reef {

// RGBA, each channel 0..1.
using MaterialColor = std::array<float, 4>;

// A shader name with its property values (floats, colours, texture names), keywords and render
// queue. Stored as JSON:
//   { "shader": "Fish/Standard", "renderQueue": 3000, "keywords": ["_EMISSION"],
//     "properties": { "_Speed": 1.5, "_Color": [1, 0.5, 0, 1], "_MainTex": "fish_01" } }
// A number is a float property, an array of 3 or 4 numbers a colour (alpha 1 when left out),
// a string the name of a texture. Every key is optional ("shader" defaults to "Standard",
// "renderQueue" to 2000).
class Material : public Asset {
public:
    explicit Material(std::string shader = "Standard", std::string name = {});
    // A copy of another material's shader, properties, keywords and queue, under its name.
    explicit Material(const Material& source);
    std::string TypeName() const override { return "Material"; }

    // nullptr with `error` set for text that is not such an object.
    static std::shared_ptr<Material> Parse(std::string name, std::string_view text,
                                           std::string* error);
    static std::shared_ptr<Material> FromJson(std::string name, const nlohmann::json& doc,
                                              std::string* error);
    nlohmann::json ToJson() const;

    const std::string& shader() const { return shader_; }
    void set_shader(std::string s) { shader_ = std::move(s); }
    int renderQueue() const { return renderQueue_; }
    void set_renderQueue(int q) { renderQueue_ = q; }

    bool HasProperty(std::string_view name) const;
    // Missing properties read as 0, transparent black and "".
    float GetFloat(std::string_view name) const;
    void SetFloat(std::string name, float v) { floats_[std::move(name)] = v; }
    MaterialColor GetColor(std::string_view name) const;
    void SetColor(std::string name, MaterialColor c) { colors_[std::move(name)] = c; }
    // Vectors share the colour table (4 floats each), as the engine's shaders see them.
    Vector4 GetVector(std::string_view name) const {
        const MaterialColor c = GetColor(name);
        return {c[0], c[1], c[2], c[3]};
    }
    void SetVector(std::string name, const Vector4& v) {
        colors_[std::move(name)] = {v.x, v.y, v.z, v.w};
    }
    std::string GetTextureName(std::string_view name) const;
    void SetTextureName(std::string name, std::string texture) {
        textures_[std::move(name)] = std::move(texture);
    }
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, MaterialColor, std::less<>>& colors() const { return colors_; }
    const std::map<std::string, std::string, std::less<>>& textures() const { return textures_; }

    void EnableKeyword(std::string k) { keywords_.insert(std::move(k)); }
    void DisableKeyword(std::string_view k);
    bool IsKeywordEnabled(std::string_view k) const { return keywords_.count(k) != 0; }
    // Sorted.
    std::vector<std::string> keywords() const { return {keywords_.begin(), keywords_.end()}; }

    static bool Accepts(AssetType t) { return t == AssetType::Material; }

protected:
    void ReleaseData() override;

private:
    std::string shader_;
    int renderQueue_ = 2000;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, MaterialColor, std::less<>> colors_;
    std::map<std::string, std::string, std::less<>> textures_;
    std::set<std::string, std::less<>> keywords_;
};

}  // namespace reef
