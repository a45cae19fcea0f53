/*
 * Exposes the scene graph to scripts: the common object base, game objects, components and
 * transforms. BindEngine chains engine members onto script classes, each base before the classes
 * that name it. Where the engine's own call is a template on the component type, the helpers above
 * it take a Type that arrives from Lua at run time and test or look up by that instead. Searching
 * goes through Type::IsInstance, while adding goes by name through ComponentRegistry.
 */
#include "binding/lua_engine.h"

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef::lua {

namespace {

// Returns the first match in the order GetComponents gives, or null. Every component is fetched
// and then tested, because the wanted type is known only at run time.
Component* FindComponent(const GameObject& go, const Type& type) {
    for (Component* c : go.GetComponents<Component>())
        if (type.IsInstance(c)) return c;
    return nullptr;
}

// Like FindComponent but keeps every match, in the same order; no match gives an empty list, not
// null.
std::vector<Component*> FindComponents(const GameObject& go, const Type& type) {
    std::vector<Component*> out;
    for (Component* c : go.GetComponents<Component>())
        if (type.IsInstance(c)) out.push_back(c);
    return out;
}

// This object first, then its children depth first (on an explicit stack: trees may be deep).
Component* FindInChildren(const GameObject& root, const Type& type, bool includeInactive) {
    std::vector<const GameObject*> stack{&root};
    while (!stack.empty()) {
        const GameObject* go = stack.back();
        stack.pop_back();
        // An inactive object is only passed over: its children still go on the stack, and each is
        // tested for itself.
        if (includeInactive || go->activeInHierarchy())
            if (Component* c = FindComponent(*go, type)) return c;
        // Pushed in reverse so that the first child is popped first. For a root with children A
        // and B, where A has a child A1, the stack holds B, A and the visits run root, A, A1, B.
        stack.insert(stack.end(), go->children().rbegin(), go->children().rend());
    }
    return nullptr;
}

Component* AddComponent(GameObject& go, const Type& type) {
    // The class's script name is the key, so a class can be added from scripts only if a component
    // type is registered under exactly that name. A class bound as "Slider" with no registered
    // "Slider" can be searched for but ends in the error below.
    const ComponentType* t = ComponentRegistry::Find(type.info->name);
    if (!t) throw Error(type.info->name + " is not a component type that can be added");
    return t->Add(go);
}

}  // namespace

void BindEngine(lua_State* L) {
    Class<Object>(L, "Object")
        .Method("GetInstanceID", &Object::GetInstanceID)
        .Method("TypeName", &Object::TypeName)
        .Static("Destroy", [](Ref<Object> o) { GameObject::Destroy(o.get()); })
        .Static("DestroyImmediate", [](Ref<Object> o) { GameObject::DestroyImmediate(o.get()); })
        .Static("DontDestroyOnLoad", [](GameObject* go) { GameObject::DontDestroyOnLoad(go); });

    // Functions listed together under one name are overloads: New takes nothing or a name, and
    // GetComponentInChildren without its flag looks at active objects only. activeSelf has no
    // setter; a script changes it through SetActive.
    Class<GameObject>(L, "GameObject")
        .Base<Object>()
        .Static(
            "New", [] { return GameObject::Create(); },
            [](const std::string& name) { return GameObject::Create(name); })
        .Static("Find", [](std::string_view path) { return GameObject::Find(path); })
        .Static("FindGameObjectsWithTag",
                [](std::string_view tag) { return GameObject::FindGameObjectsWithTag(tag); })
        .Field("name", &GameObject::name)
        .Field("tag", &GameObject::tag)
        .Field("layer", &GameObject::layer)
        .Property("activeSelf", &GameObject::activeSelf)
        .Property("activeInHierarchy", &GameObject::activeInHierarchy)
        .Property("transform", &GameObject::transform)
        .Method("SetActive", &GameObject::SetActive)
        .Method("GetComponent", &FindComponent)
        .Method("GetComponents", &FindComponents)
        .Method(
            "GetComponentInChildren",
            [](const GameObject& go, const Type& t) { return FindInChildren(go, t, false); },
            [](const GameObject& go, const Type& t, bool includeInactive) {
                return FindInChildren(go, t, includeInactive);
            })
        .Method("AddComponent", &AddComponent);

    Class<Component>(L, "Component")
        .Base<Object>()
        .Property("gameObject", &Component::gameObject)
        .Property("transform", &Component::transform)
        .Property("enabled", &Component::enabled, &Component::set_enabled)
        .Property("isActiveAndEnabled", &Component::isActiveAndEnabled)
        .Method("GetComponent", [](const Component& c, const Type& t) -> Component* {
            // A component that belongs to no game object finds nothing, instead of going through a
            // null pointer.
            return c.gameObject() ? FindComponent(*c.gameObject(), t) : nullptr;
        });

    // The local values sit in wrappers read with value(), so they are bound by lambdas and not as
    // plain fields. The getters return copies: changing one component of a vector read here leaves
    // the transform as it was until the whole vector is assigned back.
    Class<Transform>(L, "Transform")
        .Base<Component>()
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Property(
            "localPosition", [](const Transform& t) { return t.localPosition.value(); },
            [](Transform& t, const Vector3& v) { t.localPosition = v; })
        .Property(
            "localRotation", [](const Transform& t) { return t.localRotation.value(); },
            [](Transform& t, const Quaternion& q) { t.localRotation = q; })
        .Property(
            "localScale", [](const Transform& t) { return t.localScale.value(); },
            [](Transform& t, const Vector3& v) { t.localScale = v; })
        .Property("position", &Transform::position, &Transform::set_position)
        .Property("rotation", &Transform::rotation, &Transform::set_rotation)
        .Property(
            "eulerAngles", [](const Transform& t) { return t.rotation().eulerAngles(); },
            [](Transform& t, const Vector3& e) {
                // The angles are not stored. Writing builds a quaternion and reading derives
                // angles from it, so the numbers read back may differ from those written while
                // meaning the same rotation.
                t.set_rotation(Quaternion::Euler(e.x, e.y, e.z));
            })
        .Property(
            "localEulerAngles", [](const Transform& t) { return t.localRotation->eulerAngles(); },
            [](Transform& t, const Vector3& e) {
                t.localRotation = Quaternion::Euler(e.x, e.y, e.z);
            })
        .Property("lossyScale", &Transform::lossyScale)
        .Property("forward", &Transform::forward)
        .Property("up", &Transform::up)
        .Property("right", &Transform::right)
        .Property("parent", &Transform::parent, &Transform::SetParent)
        .Property("childCount", &Transform::childCount)
        .Method("SetParent", &Transform::SetParent)
        .Method("GetChild", &Transform::GetChild)
        .Method("Find", &Transform::Find);
}

void RegisterEngineBindings() {
    Bindings::Add("engine", &BindEngine);
}

}  // namespace reef::lua
