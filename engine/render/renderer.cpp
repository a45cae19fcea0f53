/*
 * Manages a renderer's material slots, translates its sorting layer and reads mesh descriptions
 * from JSON. The shared accessors hand out slots as they are, while material and materials pass
 * them through InstanceOf, which swaps in a private copy and remembers it, so later calls return
 * the same one.
 */
#include "engine/render/renderer.h"

#include "engine/render/sorting_layer.h"

namespace reef {

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void Renderer::set_sharedMaterial(std::shared_ptr<Material> m) {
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

namespace reef {

std::shared_ptr<Material> Renderer::InstanceOf(std::shared_ptr<Material>& slot) {
    // Only this renderer's own copies are reused. A copy made by another renderer is copied again,
    // and "Fish01 (Instance)" becomes "Fish01 (Instance) (Instance)".
    if (!slot || IsInstance(slot.get())) return slot;
    auto copy = std::make_shared<Material>(*slot);
    copy->set_name(slot->name() + " (Instance)");
    // The list holds weak references, so it keeps no replaced copy alive; dead entries are dropped
    // before a new one is added.
    std::erase_if(instances_, [](const std::weak_ptr<Material>& w) { return w.expired(); });
    instances_.push_back(copy);
    // The slot refers into sharedMaterials, so from here on sharedMaterial returns the copy as
    // well.
    slot = copy;
    return copy;
}

bool Renderer::IsInstance(const Material* m) const {
    // Needed because an expired entry locks to null and would otherwise match a null material.
    if (!m) return false;
    for (auto& w : instances_)
        if (auto p = w.lock(); p.get() == m) return true;
    return false;
}

std::shared_ptr<Material> Renderer::material() {
    if (sharedMaterials.empty()) return nullptr;
    return InstanceOf(sharedMaterials.front());
}

void Renderer::set_material(std::shared_ptr<Material> m) {
    set_sharedMaterial(std::move(m));
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
    for (auto& slot : sharedMaterials) InstanceOf(slot);
    return sharedMaterials;
}

std::shared_ptr<Mesh> Mesh::FromJson(std::string name, const nlohmann::json& doc,
                                     std::string* error) {
    auto fail = [&](std::string what) -> std::shared_ptr<Mesh> {
        if (error) *error = std::move(what);
        return nullptr;
    };
    if (!doc.is_object()) return fail("a mesh must be a JSON object");
    auto mesh = std::make_shared<Mesh>(std::move(name));
    if (auto it = doc.find("vertexCount"); it != doc.end()) {
        // Accepts 0 or 120, but refuses -1 and also 120.0, which JSON parsing keeps as a
        // floating-point number.
        if (!it->is_number_integer() || it->get<long long>() < 0)
            return fail("\"vertexCount\" must be a whole number of 0 or more");
        mesh->vertexCount = it->get<int>();
    }
    if (auto it = doc.find("boundsSize"); it != doc.end()) {
        if (!it->is_array() || it->size() != 3) return fail("\"boundsSize\" must be [x, y, z]");
        for (auto& v : *it)
            if (!v.is_number()) return fail("\"boundsSize\" must be [x, y, z]");
        mesh->boundsSize = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    }
    return mesh;
}

}  // namespace reef
