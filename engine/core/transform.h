#pragma once
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace reef {

// Local placement of a scene object. The hierarchy itself lives on GameObject; the transform
// forwards to it so that code can walk either.
class Transform : public Component {
public:
    std::string TypeName() const override { return "Transform"; }

    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale = Vector3::one();

    Transform* parent() const;
    void SetParent(Transform* p);
    int childCount() const;
    Transform* GetChild(int index) const;
    Transform* Find(std::string_view path) const;
    void SetAsLastSibling() { gameObject()->SetAsLastSibling(); }
    int GetSiblingIndex() const { return gameObject()->GetSiblingIndex(); }

    // World placement, composed through the parents: a point p of this object's local frame is
    // at parent.TransformPoint(localPosition + localRotation * (localScale * p)) in the world.
    Vector3 position() const;
    void set_position(const Vector3& worldPosition);
    Quaternion rotation() const;
    void set_rotation(const Quaternion& worldRotation);
    // The world scale seen along the object's own axes (exact without skew from rotated,
    // non-uniformly scaled parents).
    Vector3 lossyScale() const;
    // The object's axes in world space.
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 forward() const { return rotation() * Vector3::forward(); }

    // Between this object's local frame and the world. Points take position, rotation and
    // scale; directions rotation only; vectors rotation and scale. A zero scale component maps
    // back to 0 on that axis.
    Vector3 TransformPoint(const Vector3& localPoint) const;
    Vector3 InverseTransformPoint(const Vector3& worldPoint) const;
    Vector3 TransformDirection(const Vector3& localDirection) const;
    Vector3 InverseTransformDirection(const Vector3& worldDirection) const;
    Vector3 TransformVector(const Vector3& localVector) const;
    Vector3 InverseTransformVector(const Vector3& worldVector) const;
};

}  // namespace reef
