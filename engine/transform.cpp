/*
 * Answers hierarchy questions about a transform through its GameObject, which holds the parent and
 * child links, and maps each object found back to its transform.
 */
#include "engine/transform.h"

namespace reef {

Transform* Transform::parent() const {
    auto* p = gameObject()->parent();
    return p ? p->transform() : nullptr;
}

void Transform::SetParent(Transform* p) {
    gameObject()->SetParent(p ? p->gameObject() : nullptr);
}

int Transform::childCount() const {
    return int(gameObject()->children().size());
}

Transform* Transform::GetChild(int index) const {
    auto& ch = gameObject()->children();
    // A negative index, or one past the last child, gives null.
    return index >= 0 && index < int(ch.size()) ? ch[index]->transform() : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    auto* go = gameObject()->FindChild(path);
    return go ? go->transform() : nullptr;
}

}  // namespace reef
