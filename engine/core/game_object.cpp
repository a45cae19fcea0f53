/*
 * Maintains the scene tree: parent and child links, active state, attached components, and lookups
 * by path or tag. An object without a parent is listed among World's roots instead of in a
 * children_ list, so reparenting moves it between the two. Changes of active state and destruction
 * are handed to World. Tree walks use an explicit stack and push children in reverse, so the first
 * child is visited first.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/base/error.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace reef {

namespace {
// Empty segments are dropped: "/a//b/" gives "a" and "b", and "/" gives nothing. The parts point
// into the caller's characters, which must outlive them.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        auto slash = path.find('/');
        auto part = path.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        // Without this break, npos + 1 would wrap to 0 and the loop would never end.
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

// Matches parts[i] onwards below `from`, taking the first living child of that name at each level
// without backtracking: if two siblings are called "a" and only the second has a child "b", "a/b"
// gives null. With no parts left, the result is `from` itself.
GameObject* Walk(const GameObject* from, const std::vector<std::string_view>& parts,
                 std::size_t i) {
    const GameObject* cur = from;
    for (; i < parts.size(); ++i) {
        const GameObject* next = nullptr;
        for (auto* ch : cur->children())
            if (ch->name == parts[i] && ch->alive()) {
                next = ch;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<GameObject*>(cur);
}

// Depth-first search (parents first, on an explicit stack) for an active object matching the
// path's first segment and then the rest.
GameObject* FindActive(GameObject* root, const std::vector<std::string_view>& parts) {
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        // Skipping the children too loses nothing for an inactive object, as nothing below it can
        // be active in the hierarchy.
        if (!go->activeInHierarchy() || !go->alive()) continue;
        if (go->name == parts[0]) {
            // A failed walk does not end the search; a deeper object with the same first name may
            // still match.
            if (auto* hit = Walk(go, parts, 1); hit && hit->activeInHierarchy()) return hit;
        }
        stack.insert(stack.end(), go->children().rbegin(), go->children().rend());
    }
    return nullptr;
}
}  // namespace

GameObject::GameObject() = default;

GameObject* GameObject::Create(std::string name) {
    return World::Get().NewObject(std::move(name));
}

void GameObject::Attach(std::shared_ptr<Component> c) {
    if (c->owner_) throw Error("component is already attached to " + c->owner_->name);
    Component* raw = c.get();
    raw->owner_ = this;
    // The owner and the list entry are set before World is told, so code run by Register or Wake
    // can already find the component.
    components_.push_back(std::move(c));
    World::Get().Register(raw);
    // The first Transform attached stays the object's transform; a later one does not replace it.
    if (auto* t = dynamic_cast<Transform*>(raw); t && !transform_) transform_ = t;
    if (activeInHierarchy_) World::Get().Wake(raw);
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    // An object switched on under an inactive parent gives false here. World is called only when
    // the combined state flips.
    bool now = activeSelf_ && parentActive;
    if (now == activeInHierarchy_) return;
    if (now)
        World::Get().Activate(this);
    else
        World::Get().Deactivate(this);
}

void GameObject::SetParent(GameObject* p) {
    if (p == parent_) return;
    if (p == this) throw Error("cannot make '" + name + "' a child of its own descendant");
    // Walks up from the new parent: putting A below its grandchild C visits C, B, then A, and
    // throws. The checks come before any event or change, so a refused move leaves the tree as it
    // was.
    if (!children_.empty())  // without children, only itself can be below itself
        for (auto* a = p; a; a = a->parent_)
            if (a == this) throw Error("cannot make '" + name + "' a child of its own descendant");
    // Sent while the old parent is still in place; the matching event at the end sees the new
    // links and active state.
    BroadcastDown(&Component::OnBeforeTransformParentChanged);
    if (parent_)
        std::erase(parent_->children_, this);
    else
        World::Get().DetachRoot(this);
    parent_ = p;
    transform_detail::Moved(*transform());
    if (p)
        p->children_.push_back(this);
    else
        World::Get().AttachRoot(this);
    UpdateActiveInHierarchy(p ? p->activeInHierarchy_ : true);
    BroadcastDown(&Component::OnTransformParentChanged);
}

// Collects the whole subtree before calling anything, because a handler may reparent or destroy
// objects while the events run. Components are listed only when their object's turn comes, so one
// that a handler adds to a later object is called as well.
void GameObject::BroadcastDown(void (Component::*event)()) {
    std::vector<Ref<GameObject>> objects;
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        objects.emplace_back(go);
        stack.insert(stack.end(), go->children_.rbegin(), go->children_.rend());
    }
    for (auto& ref : objects) {
        GameObject* go = ref.get();
        if (!go) continue;
        std::vector<Ref<Component>> components;
        for (auto& c : go->components_)
            if (!c->pendingDestroy_) components.emplace_back(c.get());
        for (auto& c : components)
            if (Component* live = c.get()) (live->*event)();
    }
}

void GameObject::SetAsLastSibling() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    // The others keep their order: moving a in [a, b, c] gives [b, c, a].
    std::erase(siblings, this);
    siblings.push_back(this);
}

int GameObject::GetSiblingIndex() const {
    const auto& siblings = parent_ ? parent_->children_ : World::Get().roots();
    const auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() ? -1 : int(it - siblings.begin());
}

GameObject* GameObject::FindChild(std::string_view path) const {
    auto parts = SplitPath(path);
    if (parts.empty()) return nullptr;
    // Starts at segment 0 because this object's own name is not part of the path; Find has already
    // matched the first segment and starts at 1.
    return Walk(this, parts, 0);
}

std::string GameObject::Path() const {
    std::vector<const GameObject*> chain;
    std::size_t length = 0;
    for (auto* a = this; a; a = a->parent_) {
        chain.push_back(a);
        // One extra for each separator; "root/child" counts 5 + 6 = 11, one more than its 10
        // characters.
        length += a->name.size() + 1;
    }
    std::string p;
    p.reserve(length);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) p += '/';
        p += (*it)->name;
    }
    return p;
}

GameObject* GameObject::Find(std::string_view path) {
    bool fromRoot = !path.empty() && path.front() == '/';
    auto parts = SplitPath(path);
    if (parts.empty()) return nullptr;
    for (auto* root : World::Get().roots()) {
        // With a leading slash only the roots are tested against the first segment; without it,
        // "a/b" may begin at any depth.
        if (fromRoot) {
            if (root->name == parts[0] && root->activeInHierarchy() && root->alive())
                if (auto* hit = Walk(root, parts, 1); hit && hit->activeInHierarchy()) return hit;
        } else if (auto* hit = FindActive(root, parts)) {
            return hit;
        }
    }
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    std::vector<GameObject*> stack(World::Get().roots().rbegin(), World::Get().roots().rend());
    while (!stack.empty()) {
        auto* go = stack.back();
        stack.pop_back();
        if (!go->activeInHierarchy()) continue;
        if (go->tag == tag) out.push_back(go);
        for (auto it = go->children_.rbegin(); it != go->children_.rend(); ++it)
            stack.push_back(*it);
    }
    return out;
}

void GameObject::Destroy(Object* obj) {
    World::Get().Destroy(obj);
}
void GameObject::DestroyImmediate(Object* obj) {
    World::Get().DestroyImmediate(obj);
}

void GameObject::DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    auto* root = obj;
    while (root->parent_) root = root->parent_;
    // The mark goes on the topmost ancestor, so passing a child keeps its whole tree.
    root->dontDestroyOnLoad_ = true;
}

// Reads the flag of the current root, so the answer can change when the object is moved to another
// tree.
bool GameObject::survivesSceneChange() const {
    auto* root = this;
    while (root->parent_) root = root->parent_;
    return root->dontDestroyOnLoad_;
}

}  // namespace reef
