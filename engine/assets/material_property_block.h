// Per-renderer property overrides: values a renderer draws with on top of its materials, so that
// many renderers share one material and still differ (fish clip times, colours).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"

namespace reef {

// Property names as integer ids, the same for the whole process.
struct Shader {
    static int PropertyToID(std::string_view name);
    // "" for an id never handed out.
    static std::string IDToName(int id);
};

// A small set of float, vector (colours are vectors) and texture values by property id.
class MaterialPropertyBlock {
public:
    bool isEmpty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }

    void SetFloat(int id, float v);
    void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
    // 0 when not set.
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
    void SetVector(int id, const Vector4& v);
    void SetVector(std::string_view name, const Vector4& v) {
        SetVector(Shader::PropertyToID(name), v);
    }
    // Zero when not set.
    Vector4 GetVector(int id) const;
    Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
    void SetTexture(int id, std::string textureName);
    std::string GetTexture(int id) const;

    bool HasFloat(int id) const;
    bool HasVector(int id) const;
    bool HasProperty(int id) const;

    friend bool operator==(const MaterialPropertyBlock&, const MaterialPropertyBlock&) = default;

private:
    enum class Kind : unsigned char { Float, Vector, Texture };
    struct Entry {
        int id;
        Kind kind;
        Vector4 value;
        std::string texture;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    Entry* Find(int id);
    const Entry* Find(int id) const;
    Entry& Put(int id, Kind kind);
    std::vector<Entry> entries_;
};

}  // namespace reef
