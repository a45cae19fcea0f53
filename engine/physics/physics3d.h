// 3D ray casts against box colliders (oriented boxes in their object's frame).
#pragma once
#include <limits>
#include <optional>
#include <string>

#include "engine/base/math.h"
#include "engine/base/ray.h"
#include "engine/core/component.h"

namespace reef {

class BoxCollider : public Component {
public:
    std::string TypeName() const override { return "BoxCollider"; }
    Vector3 center;
    Vector3 size = Vector3::one();
    bool isTrigger = false;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Physics;
    std::size_t slot_ = SIZE_MAX;
};

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    BoxCollider* collider = nullptr;
    Transform* transform() const;
    explicit operator bool() const { return collider != nullptr; }
};

class Physics {
public:
    static constexpr int DefaultRaycastLayers = ~(1 << 2);
    // Whether ray casts hit trigger colliders.
    static bool queriesHitTriggers;

    // The nearest enabled box on the mask's layers that the ray enters within maxDistance
    // (boxes the ray starts in are not hit); an empty record when there is none.
    static RaycastHit Raycast(const Ray& ray,
                              float maxDistance = std::numeric_limits<float>::infinity(),
                              int layerMask = DefaultRaycastLayers);
    static void Reset();  // tests
};

}  // namespace reef
