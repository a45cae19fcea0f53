/*
 * Reads and writes a renderer's first material slot, and translates its stored sorting layer id to
 * a name or drawing rank through SortingLayer.
 */
#include "engine/renderer.h"

#include "engine/sorting_layer.h"

namespace reef {

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void Renderer::set_sharedMaterial(std::shared_ptr<Material> m) {
    // Calling front on an empty vector is undefined, so the first material is appended as slot 0.
    if (sharedMaterials.empty())
        sharedMaterials.push_back(std::move(m));
    else
        sharedMaterials.front() = std::move(m);
}

std::string Renderer::sortingLayerName() const {
    return SortingLayer::IDToName(sortingLayerID);
}

void Renderer::set_sortingLayerName(const std::string& name) {
    sortingLayerID = SortingLayer::NameToID(name);
}

int Renderer::sortingLayerValue() const {
    return SortingLayer::GetLayerValueFromID(sortingLayerID);
}

}  // namespace reef
