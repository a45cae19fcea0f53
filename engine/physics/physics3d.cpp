/*
 * Casts rays by testing each enabled box in turn, with no spatial index or stored poses, so
 * transforms are read fresh at each cast. OnEnable and OnDisable maintain the shared list that
 * Raycast walks, with each box remembering its own position in it.
 */
#include "engine/physics/physics3d.h"

#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace reef {

bool Physics::queriesHitTriggers = true;

namespace {
std::vector<BoxCollider*>& Boxes() {
    static std::vector<BoxCollider*> boxes;
    return boxes;
}
}  // namespace

void BoxCollider::OnEnable() {
    if (slot_ != SIZE_MAX) return;
    slot_ = Boxes().size();
    Boxes().push_back(this);
}

void BoxCollider::OnDisable() {
    auto& boxes = Boxes();
    if (slot_ == SIZE_MAX || slot_ >= boxes.size() || boxes[slot_] != this) return;
    // The last box takes the freed slot, and its index must be updated before this one's is
    // cleared, as they may be the same box.
    boxes[slot_] = boxes.back();
    boxes[slot_]->slot_ = slot_;
    boxes.pop_back();
    slot_ = SIZE_MAX;
}

Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}

RaycastHit Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
    RaycastHit best;
    // Unit length makes the ray parameter a world distance; a zero direction stays without length
    // and finds nothing.
    const Vector3 dir = ray.direction.normalized();
    if (!(dir.sqrMagnitude() > 0) || !(maxDistance >= 0)) return best;
    float bestT = maxDistance;
    for (BoxCollider* box : Boxes()) {
        const int layer = box->gameObject()->layer;
        if (layer < 0 || layer >= 32 || !(std::uint32_t(layerMask) >> layer & 1u)) continue;
        if (box->isTrigger && !queriesHitTriggers) continue;
        const Transform* t = box->transform();
        const Vector3 scale = t->lossyScale();
        // A flattened box has no inverse transform, and the normal below divides by each scale.
        if (scale.x == 0 || scale.y == 0 || scale.z == 0) continue;
        // In the box's frame the ray is o + s * d, with s the same world distance.
        const Vector3 o = t->InverseTransformPoint(ray.origin);
        const Vector3 d = t->InverseTransformVector(dir);
        const float lo[3] = {box->center.x - std::fabs(box->size.x) / 2,
                             box->center.y - std::fabs(box->size.y) / 2,
                             box->center.z - std::fabs(box->size.z) / 2};
        const float hi[3] = {box->center.x + std::fabs(box->size.x) / 2,
                             box->center.y + std::fabs(box->size.y) / 2,
                             box->center.z + std::fabs(box->size.z) / 2};
        const float oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z};
        float enter = -INFINITY, leave = INFINITY;
        int axis = -1;
        float sign = 0;
        bool miss = false;
        for (int i = 0; i < 3 && !miss; ++i) {
            // A ray parallel to this pair of faces never crosses them: it misses if it starts
            // outside, otherwise the axis sets no limit.
            if (dd[i] == 0) {
                miss = oo[i] < lo[i] || oo[i] > hi[i];
                continue;
            }
            // Distances to the two faces. From z = -5 along +z, a unit box at the origin gives 4.5
            // and 5.5, so the ray enters at 4.5 with normal -z.
            float a = (lo[i] - oo[i]) / dd[i], b = (hi[i] - oo[i]) / dd[i];
            float faceSign = -1;  // entering through the low face
            if (a > b) {
                std::swap(a, b);
                faceSign = 1;
            }
            if (a > enter) {
                enter = a;
                axis = i;
                sign = faceSign;
            }
            leave = std::min(leave, b);
            // The ray is inside only between the latest entry and the earliest exit.
            miss = enter > leave;
        }
        // A negative entry means the box is behind the start or contains it.
        if (miss || axis < 0 || enter < 0 || !(enter <= bestT) || !std::isfinite(enter)) continue;
        // On a tie the box found first stays.
        if (best && enter == bestT) continue;
        Vector3 n;
        (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
        best.collider = box;
        best.distance = enter;
        best.point = ray.origin + dir * enter;
        // Dividing by scale also flips the normal's sign on a mirrored axis, which a pure rotation
        // would not.
        best.normal =
            t->TransformDirection({n.x / scale.x, n.y / scale.y, n.z / scale.z}).normalized();
        bestT = enter;
    }
    return best;
}

void Physics::Reset() {
    queriesHitTriggers = true;
}

}  // namespace reef
