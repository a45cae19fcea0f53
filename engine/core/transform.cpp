/*
 * Computes world placement on demand and caches it as two affine maps, local to world and back. A
 * write to a local value only logs the depth it touched; the next read goes through Current, which
 * climbs to the nearest ancestor still up to date and refreshes downwards from there. Versions
 * tell a child whether its parent was really recomputed. The world setters convert into the
 * parent's frame and assign local values, so they take the same path. Cache and walk buffer have
 * no lock, so even reads must stay on one thread.
 */
#include "engine/core/transform.h"

#include <cstring>
#include <vector>

#include "engine/base/change_log.h"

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
template <class T>
bool Same(const T& a, const T& b) {
    // Compares bits, not numbers: 0 and -0 count as different, which costs a recompute, while an
    // unchanged NaN counts as the same.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
std::uint64_t NextVersion() {
    static std::uint64_t last = 0;
    // Starts at 1, leaving 0 for a placement never computed. One counter serves all transforms, so
    // a new parent's version cannot happen to equal the one stored from the old parent.
    return ++last;
}
DepthChangeLog& Changes() {
    static DepthChangeLog log;
    return log;
}
}  // namespace

namespace transform_detail {
void Moved(const Transform& t) {
    // A transform never placed has nothing placed below it.
    if (t.cache_.version != 0) Changes().Record(t.cache_.depth);
}
}  // namespace transform_detail

Transform::Transform() {
    // Until the owner is set, assignments to a local value are not logged; from here on, every one
    // that changes it is.
    localPosition.owner_ = this;
    localRotation.owner_ = this;
    localScale.owner_ = this;
}

bool Transform::Checked() const {
    return cache_.version != 0 && !Changes().ChangedSince(cache_.checkedAt, cache_.depth);
}

const Transform::Cache& Transform::Current() const {
    if (Checked()) return cache_;
    // The transforms to check, innermost first (a loop: hierarchies may be deep). A write
    // between two reads makes the next read check only the levels at or below the write.
    static std::vector<const Transform*> chain;
    // The buffer is shared by all calls to save allocations, so Refresh must not call anything
    // that leads back to Current, which would clear it in mid-walk.
    chain.clear();
    for (const Transform* t = this; t && !t->Checked(); t = t->parent()) chain.push_back(t);
    // Parents come first, because each Refresh reads its parent's maps and version straight from
    // the parent's cache.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Refresh();
    return cache_;
}

void Transform::Refresh() const {
    const Transform* p = parent();
    const std::uint64_t parentVersion = p ? p->cache_.version : 0;
    Cache& c = cache_;
    // Stamped before the comparison, so a transform found unchanged also counts as checked and the
    // next read returns at once.
    c.checkedAt = Changes().now();
    c.depth = p ? p->cache_.depth + 1 : 0;
    // A write at depth 2 makes placements at depth 2 and below check again, even in unrelated
    // branches. Those find equal values here and keep their version, so their children skip the
    // recompute as well.
    if (c.version != 0 && p == c.parent && parentVersion == c.parentVersion &&
        Same(c.position, localPosition.value()) && Same(c.scale, localScale.value()) &&
        Same(c.localRotation, localRotation.value()))
        return;
    c.parent = p;
    c.parentVersion = parentVersion;
    c.position = localPosition;
    c.scale = localScale;
    c.localRotation = localRotation;
    c.version = NextVersion();
    const Affine up = p ? p->cache_.toWorld : Affine{};
    const Affine upInverse = p ? p->cache_.fromWorld : Affine{};
    const Quaternion r = c.localRotation;
    const Vector3 s = c.scale;
    // toWorld(v) = up(position + r * (s * v)); fromWorld(w) = s^-1 * (r^-1 * (upInverse(w) -
    // position)), with 0 for a zero scale component.
    c.toWorld = {up.Linear(r * Vector3::right()) * s.x, up.Linear(r * Vector3::up()) * s.y,
                 up.Linear(r * Vector3::forward()) * s.z, up.Apply(c.position)};
    const Quaternion ri = Quaternion::Inverse(r);
    // These are the images of the world axes and origin. For a root at x = 3 with scale 2 and no
    // rotation, the x column is 0.5 and the offset -1.5, so world x = 7 maps to 3.5 - 1.5 = 2, and
    // 2 * 2 + 3 gives 7 again.
    c.fromWorld = {InverseScale(ri * upInverse.x, s), InverseScale(ri * upInverse.y, s),
                   InverseScale(ri * upInverse.z, s),
                   InverseScale(ri * (upInverse.t - c.position), s)};
    c.rotation = p ? p->cache_.rotation * r : r;
}

Vector3 Transform::position() const {
    return Current().toWorld.t;
}

void Transform::set_position(const Vector3& worldPosition) {
    const Transform* p = parent();
    // Assigned through the tracked value, so the change is logged and children follow on their
    // next read. If the parent has a zero scale on an axis, that local component becomes 0.
    localPosition = p ? p->InverseTransformPoint(worldPosition) : worldPosition;
}

Quaternion Transform::rotation() const {
    return Current().rotation;
}

void Transform::set_rotation(const Quaternion& worldRotation) {
    const Transform* p = parent();
    // Normalized so that rounding in the product does not build up over repeated calls; for a root
    // the rotation is stored as given.
    localRotation = p ? Quaternion::Normalize(Quaternion::Inverse(p->rotation()) * worldRotation)
                      : worldRotation;
}

Vector3 Transform::lossyScale() const {
    // Diagonal of R^-1 * M, where M maps local vectors to world vectors and R is the world
    // rotation: the world length of each local axis measured along its rotated direction.
    const Cache& c = Current();
    // The dot product keeps the sign that a length would lose: a root with x scale -2 has the
    // column (-2, 0, 0), which against the rotated axis (1, 0, 0) gives -2.
    const Quaternion r = c.rotation;
    return {Vector3::Dot(r * Vector3::right(), c.toWorld.x),
            Vector3::Dot(r * Vector3::up(), c.toWorld.y),
            Vector3::Dot(r * Vector3::forward(), c.toWorld.z)};
}

Vector3 Transform::TransformPoint(const Vector3& localPoint) const {
    return Current().toWorld.Apply(localPoint);
}

Vector3 Transform::InverseTransformPoint(const Vector3& worldPoint) const {
    return Current().fromWorld.Apply(worldPoint);
}

Vector3 Transform::TransformDirection(const Vector3& localDirection) const {
    return rotation() * localDirection;
}

Vector3 Transform::InverseTransformDirection(const Vector3& worldDirection) const {
    return Quaternion::Inverse(rotation()) * worldDirection;
}

Vector3 Transform::TransformVector(const Vector3& localVector) const {
    // Leaves out the offset, so the result does not depend on where the object stands.
    return Current().toWorld.Linear(localVector);
}

Vector3 Transform::InverseTransformVector(const Vector3& worldVector) const {
    return Current().fromWorld.Linear(worldVector);
}

}  // namespace reef
