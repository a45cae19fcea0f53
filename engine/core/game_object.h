#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace reef {

class Transform;

// A node of the scene: name, active flag, tag, layer, parent and children, components.
class GameObject : public Object {
public:
    // A new active root object in the scene, with its Transform.
    static GameObject* Create(std::string name = "GameObject");

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    std::string TypeName() const override { return "GameObject"; }

    Transform* transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    // Re-parents (nullptr: make a root). Keeps local values.
    void SetParent(GameObject* parent);
    // Child lookup by name or by path "a/b/c" below this object, inactive ones included.
    GameObject* FindChild(std::string_view path) const;
    // Moves this object to the end of its parent's children (drawn last, in front). A root
    // keeps its place.
    void SetAsLastSibling();
    // The position among the parent's children (among the roots for a root).
    int GetSiblingIndex() const;
    // The path from the root, "root/child/leaf".
    std::string Path() const;

    // Active objects by name or path; a path starting with "/" is matched from a root.
    static GameObject* Find(std::string_view path);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDestroy_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDestroy_) out.push_back(t);
        return out;
    }
    // This object first, then its children depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        std::vector<const GameObject*> stack{this};
        while (!stack.empty()) {
            const GameObject* go = stack.back();
            stack.pop_back();
            if (includeInactive || go->activeInHierarchy_)
                if (auto* t = go->GetComponent<T>()) return t;
            stack.insert(stack.end(), go->children_.rbegin(), go->children_.rend());
        }
        return nullptr;
    }
    // Every such component on this object and below, in hierarchy order (depth first).
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        std::vector<const GameObject*> stack{this};
        while (!stack.empty()) {
            const GameObject* go = stack.back();
            stack.pop_back();
            if (!includeInactive && !go->activeInHierarchy_) continue;
            for (T* t : go->GetComponents<T>()) out.push_back(t);
            stack.insert(stack.end(), go->children_.rbegin(), go->children_.rend());
        }
        return out;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Attaches an already constructed component (used by the component registry).
    void Attach(std::shared_ptr<Component> c);

    // Destroy at the end of the current frame; DestroyImmediate at once. Both take a
    // GameObject (with its children) or a single component.
    static void Destroy(Object* obj);
    static void DestroyImmediate(Object* obj);
    // Keeps a root object alive across scene changes.
    static void DontDestroyOnLoad(GameObject* obj);
    bool survivesSceneChange() const;

    GameObject();  // use Create()

    // Calls `event` on every component of this object and below (objects and components
    // destroyed meanwhile are skipped).
    void BroadcastDown(void (Component::*event)());

private:
    friend class World;
    void UpdateActiveInHierarchy(bool parentActive);
    std::vector<std::shared_ptr<Component>> components_;
    std::vector<GameObject*> children_;
    GameObject* parent_ = nullptr;
    Transform* transform_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool dontDestroyOnLoad_ = false;
    bool pendingDestroy_ = false;
    bool hasDeadChildren_ = false;  // a destroy batch left destroyed objects in children_
};

template <class T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}

}  // namespace reef
