/*
 * Keeps a process-wide table of component types, searchable by name and by C++ type, with a
 * factory and a field list for each. Entry adds or renews a type, AddField fills in its fields,
 * and Find and FindFor look it up. The registry functions take the table's mutex; entries live on
 * the heap and are not removed, so pointers to them stay valid.
 */
#include "engine/core/component_registry.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "engine/core/transform.h"

namespace reef {

namespace {
struct Table {
    std::mutex mu;
    std::vector<std::unique_ptr<ComponentType>> types;  // stable addresses
    std::unordered_map<std::type_index, ComponentType*> byType;

    // Adds its entry directly: Entry rejects this name, and it calls table(), whose static is
    // still being built here.
    Table() {
        // Every object has exactly one Transform: "adding" one hands out the existing one.
        auto t = std::make_unique<ComponentType>(
            "Transform", typeid(Transform),
            [](GameObject& go) -> Component* { return go.transform(); });
        ComponentRegistration<Transform>(*t)
            .Field("position", &Transform::localPosition)
            .Field("rotation", &Transform::localRotation)
            .Field("scale", &Transform::localScale);
        byType.emplace(typeid(Transform), t.get());
        types.push_back(std::move(t));
    }

    // The caller must hold mu; it isn't recursive, so this function can't lock it again.
    ComponentType* FindLocked(std::string_view name) {
        for (auto& t : types)
            if (t->name() == name) return t.get();
        return nullptr;
    }
};

Table& table() {
    static Table t;
    return t;
}
}  // namespace

const FieldInfo* ComponentType::FindField(std::string_view field) const {
    for (auto& f : fields_)
        if (f.name == field) return &f;
    return nullptr;
}

void ComponentType::AddField(FieldInfo f) {
    for (auto& old : fields_)
        if (old.name == f.name) {
            old = std::move(f);
            return;
        }
    fields_.push_back(std::move(f));
}

ComponentType& ComponentRegistry::Entry(std::string name, std::type_index type,
                                        std::function<Component*(GameObject&)> add) {
    auto& t = table();
    std::lock_guard lock(t.mu);
    if (name == "Transform") throw Error("the component type 'Transform' is built in");
    ComponentType* entry = t.FindLocked(name);
    if (entry) {
        // When a name moves to another C++ type, the old type must stop resolving to this entry.
        if (entry->type_ != type)
            std::erase_if(t.byType, [entry](auto& kv) { return kv.second == entry; });
        entry->type_ = type;
        entry->add_ = std::move(add);
        // Registering again starts from an empty field list, so fields that are no longer
        // registered do not linger.
        entry->fields_.clear();
    } else {
        t.types.push_back(std::make_unique<ComponentType>(std::move(name), type, std::move(add)));
        entry = t.types.back().get();
    }
    t.byType[type] = entry;
    return *entry;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
    auto& t = table();
    std::lock_guard lock(t.mu);
    return t.FindLocked(name);
}

const ComponentType* ComponentRegistry::FindFor(const Component& c) {
    auto& t = table();
    std::lock_guard lock(t.mu);
    // typeid gives the object's dynamic type, matched exactly: an unregistered subclass yields
    // null, not its base's entry.
    auto it = t.byType.find(typeid(c));
    return it == t.byType.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentRegistry::Types() {
    auto& t = table();
    std::lock_guard lock(t.mu);
    std::vector<const ComponentType*> out;
    for (auto& e : t.types) out.push_back(e.get());
    return out;
}

}  // namespace reef
