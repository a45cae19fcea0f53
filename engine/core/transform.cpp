#include "engine/core/transform.h"

#include <vector>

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
    return index >= 0 && index < int(ch.size()) ? ch[index]->transform() : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    auto* go = gameObject()->FindChild(path);
    return go ? go->transform() : nullptr;
}

namespace {
float SafeInverse(float s) {
    return s == 0 ? 0 : 1 / s;
}
Vector3 InverseScale(const Vector3& v, const Vector3& s) {
    return {v.x * SafeInverse(s.x), v.y * SafeInverse(s.y), v.z * SafeInverse(s.z)};
}

// The transform and its parents, innermost first (walked in loops: hierarchies may be deep).
std::vector<const Transform*> Chain(const Transform* t) {
    std::vector<const Transform*> chain;
    for (; t; t = t->parent()) chain.push_back(t);
    return chain;
}
}  // namespace

Vector3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->TransformPoint(localPosition) : localPosition;
}

void Transform::set_position(const Vector3& worldPosition) {
    const Transform* p = parent();
    localPosition = p ? p->InverseTransformPoint(worldPosition) : worldPosition;
}

Quaternion Transform::rotation() const {
    Quaternion q = localRotation;
    for (const Transform* p = parent(); p; p = p->parent()) q = p->localRotation * q;
    return q;
}

void Transform::set_rotation(const Quaternion& worldRotation) {
    const Transform* p = parent();
    localRotation = p ? Quaternion::Normalize(Quaternion::Inverse(p->rotation()) * worldRotation)
                      : worldRotation;
}

Vector3 Transform::lossyScale() const {
    // Diagonal of R^-1 * M, where M maps local vectors to world vectors and R is the world
    // rotation: the world length of each local axis measured along its rotated direction.
    const Quaternion r = rotation();
    return {Vector3::Dot(r * Vector3::right(), TransformVector(Vector3::right())),
            Vector3::Dot(r * Vector3::up(), TransformVector(Vector3::up())),
            Vector3::Dot(r * Vector3::forward(), TransformVector(Vector3::forward()))};
}

Vector3 Transform::TransformPoint(const Vector3& localPoint) const {
    Vector3 v = localPoint;
    for (const Transform* t = this; t; t = t->parent())
        v = t->localPosition + t->localRotation * Vector3::Scale(t->localScale, v);
    return v;
}

Vector3 Transform::InverseTransformPoint(const Vector3& worldPoint) const {
    const auto chain = Chain(this);
    Vector3 v = worldPoint;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        v = InverseScale(Quaternion::Inverse((*it)->localRotation) * (v - (*it)->localPosition),
                         (*it)->localScale);
    return v;
}

Vector3 Transform::TransformDirection(const Vector3& localDirection) const {
    return rotation() * localDirection;
}

Vector3 Transform::InverseTransformDirection(const Vector3& worldDirection) const {
    return Quaternion::Inverse(rotation()) * worldDirection;
}

Vector3 Transform::TransformVector(const Vector3& localVector) const {
    Vector3 v = localVector;
    for (const Transform* t = this; t; t = t->parent())
        v = t->localRotation * Vector3::Scale(t->localScale, v);
    return v;
}

Vector3 Transform::InverseTransformVector(const Vector3& worldVector) const {
    const auto chain = Chain(this);
    Vector3 v = worldVector;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        v = InverseScale(Quaternion::Inverse((*it)->localRotation) * v, (*it)->localScale);
    return v;
}

}  // namespace reef
