/*
 * Keeps a short list of property overrides keyed by integer id, and the process-wide table that
 * turns names into those ids. Setters go through Put, which holds one entry per id; getters go
 * through Find and check the entry's kind.
 */
#include "engine/assets/material_property_block.h"

#include <map>

namespace reef {

namespace {
// An id is the index of its name in `names`, and `byName` is the way back, so both must grow
// together.
struct Ids {
    std::map<std::string, int, std::less<>> byName;
    std::vector<std::string> names;
};
Ids& ids() {
    static Ids t;
    return t;
}
}  // namespace

// Unknown names get the next index: the first is 0, the second 1. Ids follow the order of first
// use, so do not save them between runs.
int Shader::PropertyToID(std::string_view name) {
    auto& t = ids();
    if (auto it = t.byName.find(name); it != t.byName.end()) return it->second;
    const int id = int(t.names.size());
    t.names.emplace_back(name);
    t.byName.emplace(std::string(name), id);
    return id;
}

std::string Shader::IDToName(int id) {
    auto& t = ids();
    return id >= 0 && std::size_t(id) < t.names.size() ? t.names[std::size_t(id)] : std::string();
}

// The pointer goes stale when entries_ grows or is cleared.
MaterialPropertyBlock::Entry* MaterialPropertyBlock::Find(int id) {
    for (auto& e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}

const MaterialPropertyBlock::Entry* MaterialPropertyBlock::Find(int id) const {
    for (auto& e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}

// Setting an id again changes its kind in place: after SetFloat then SetTexture, HasFloat is
// false.
MaterialPropertyBlock::Entry& MaterialPropertyBlock::Put(int id, Kind kind) {
    Entry* e = Find(id);
    if (!e) e = &entries_.emplace_back(Entry{id, kind, {}, {}});
    e->kind = kind;
    return *e;
}

void MaterialPropertyBlock::SetFloat(int id, float v) {
    Put(id, Kind::Float).value = {v, 0, 0, 0};
}

float MaterialPropertyBlock::GetFloat(int id) const {
    const Entry* e = Find(id);
    // Floats and vectors share `value`, so a vector {3, 1, 0, 0} reads as 3.
    return e && e->kind != Kind::Texture ? e->value.x : 0.0f;
}

void MaterialPropertyBlock::SetVector(int id, const Vector4& v) {
    Put(id, Kind::Vector).value = v;
}

Vector4 MaterialPropertyBlock::GetVector(int id) const {
    const Entry* e = Find(id);
    return e && e->kind != Kind::Texture ? e->value : Vector4{};
}

void MaterialPropertyBlock::SetTexture(int id, std::string textureName) {
    Put(id, Kind::Texture).texture = std::move(textureName);
}

std::string MaterialPropertyBlock::GetTexture(int id) const {
    const Entry* e = Find(id);
    return e && e->kind == Kind::Texture ? e->texture : std::string();
}

// Stricter than the getters: an id set as a float can be read by GetVector, yet HasVector denies
// it.
bool MaterialPropertyBlock::HasFloat(int id) const {
    const Entry* e = Find(id);
    return e && e->kind == Kind::Float;
}

bool MaterialPropertyBlock::HasVector(int id) const {
    const Entry* e = Find(id);
    return e && e->kind == Kind::Vector;
}

bool MaterialPropertyBlock::HasProperty(int id) const {
    return Find(id) != nullptr;
}

}  // namespace reef
