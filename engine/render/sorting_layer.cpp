/*
 * Keeps two process-wide tables: the sorting layers with their ids and ranks, and the names of the
 * 32 object layers. Lookups scan the tables and answer unknown input with a fallback value instead
 * of failing. Renderers store ids, so SetLayers can reorder layers without touching them.
 */
#include "engine/render/sorting_layer.h"

#include <algorithm>
#include <array>

namespace reef {
namespace {

std::vector<SortingLayer>& Layers() {
    static std::vector<SortingLayer> layers{{0, "Default", 0}};
    return layers;
}

int& NextId() {
    static int next = 1;
    return next;
}

const SortingLayer* Find(int id) {
    for (const auto& l : Layers())
        if (l.id == id) return &l;
    return nullptr;
}

std::array<std::string, 32> DefaultLayerNames() {
    std::array<std::string, 32> names;
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    return names;
}

std::array<std::string, 32>& LayerNames() {
    static std::array<std::string, 32> names = DefaultLayerNames();
    return names;
}

}  // namespace

const std::vector<SortingLayer>& SortingLayer::layers() {
    return Layers();
}

// With "Fish" known as id 1 and 2 the next free id, passing {"UI", "Fish"} gives Default id 0
// value 0, UI id 2 value 1 and Fish id 1 value 2.
void SortingLayer::SetLayers(const std::vector<std::string>& namesInOrder) {
    std::vector<std::string> names = namesInOrder;
    if (std::find(names.begin(), names.end(), "Default") == names.end())
        names.insert(names.begin(), "Default");
    std::vector<SortingLayer> next;
    for (const auto& name : names) {
        // A repeated name keeps its first position.
        if (std::any_of(next.begin(), next.end(), [&](auto& l) { return l.name == name; }))
            continue;
        // Looks in the old table, which is replaced only after the loop. A layer dropped by one
        // call and named again later therefore gets a new id.
        int id = name == "Default" ? 0 : NameToID(name);
        if (id == 0 && name != "Default") id = NextId()++;
        next.push_back({id, name, static_cast<int>(next.size())});
    }
    Layers() = std::move(next);
}

int SortingLayer::NameToID(std::string_view name) {
    for (const auto& l : Layers())
        if (l.name == name) return l.id;
    return 0;
}

std::string SortingLayer::IDToName(int id) {
    const SortingLayer* l = Find(id);
    return l ? l->name : std::string();
}

int SortingLayer::GetLayerValueFromID(int id) {
    const SortingLayer* l = Find(id);
    return l ? l->value : 0;
}

bool SortingLayer::IsValid(int id) {
    return Find(id) != nullptr;
}

void SortingLayer::Reset() {
    Layers() = {{0, "Default", 0}};
    NextId() = 1;
}

std::string LayerMask::LayerToName(int layer) {
    return layer >= 0 && layer < 32 ? LayerNames()[layer] : std::string();
}

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers are stored as "", so an empty name would otherwise match the first of them,
    // layer 3.
    if (name.empty()) return -1;
    for (int i = 0; i < 32; ++i)
        if (LayerNames()[i] == name) return i;
    return -1;
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
    // Unsigned, so that bit 31 can be set by the shift. {"Default", "UI"} gives 1 | 32 = 33, and
    // unknown names add nothing.
    unsigned mask = 0;
    for (const auto& n : names)
        if (int l = NameToLayer(n); l >= 0) mask |= 1u << l;
    return static_cast<int>(mask);
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer >= 0 && layer < 32) LayerNames()[layer] = std::move(name);
}

void LayerMask::Reset() {
    LayerNames() = DefaultLayerNames();
}

}  // namespace reef
