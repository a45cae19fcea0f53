#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace reef {

class Transform;

namespace transform_detail {
// Tells the world placement caches that the transform's local values or its parent changed.
void Moved(const Transform& t);
}  // namespace transform_detail

// A local value of a Transform: it reads as the value and is assigned whole, and an assignment
// that changes it tells the world placement caches. Its parts are read-only (`->x`), so no write
// can bypass it.
template <class T>
class TransformLocal {
public:
    using tracked_type = T;
    constexpr TransformLocal(const T& v = T{}) : v_(v) {}
    TransformLocal(const TransformLocal& o) : v_(o.v_) {}  // a plain value, owned by none
    TransformLocal& operator=(const TransformLocal& o) { return Set(o.v_); }
    template <class U = T, class = std::enable_if_t<std::is_convertible_v<const U&, T>>>
    TransformLocal& operator=(const U& v) {
        return Set(T(v));
    }
    operator const T&() const { return v_; }
    const T& value() const { return v_; }
    const T* operator->() const { return &v_; }

    // Arithmetic reads the value; compound assignment assigns the result.
    template <class U>
    auto operator+(const U& o) const -> decltype(std::declval<const T&>() + o) {
        return v_ + o;
    }
    template <class U>
    auto operator-(const U& o) const -> decltype(std::declval<const T&>() - o) {
        return v_ - o;
    }
    template <class U>
    auto operator*(const U& o) const -> decltype(std::declval<const T&>() * o) {
        return v_ * o;
    }
    T operator-() const { return -v_; }
    template <class U>
    TransformLocal& operator+=(const U& o) {
        return *this = T(v_ + o);
    }
    template <class U>
    TransformLocal& operator-=(const U& o) {
        return *this = T(v_ - o);
    }
    template <class U>
    TransformLocal& operator*=(const U& o) {
        return *this = T(v_ * o);
    }

private:
    friend class Transform;
    TransformLocal& Set(const T& v) {
        if (std::memcmp(&v_, &v, sizeof v) != 0) {
            v_ = v;
            if (owner_) transform_detail::Moved(*owner_);
        }
        return *this;
    }
    T v_;
    const Transform* owner_ = nullptr;
};

// Local placement of a scene object. The hierarchy itself lives on GameObject; the transform
// forwards to it so that code can walk either.
class Transform : public Component {
public:
    Transform();
    std::string TypeName() const override { return "Transform"; }

    TransformLocal<Vector3> localPosition;
    TransformLocal<Quaternion> localRotation;
    TransformLocal<Vector3> localScale{Vector3::one()};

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

    // An affine map: columns of the linear part, then the offset.
    struct Affine {
        Vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, t;
        Vector3 Linear(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
        Vector3 Apply(const Vector3& p) const { return t + Linear(p); }
    };

private:
    friend void transform_detail::Moved(const Transform& t);
    // The world placement and what it was computed from. Every change of local values or of a
    // parent is logged with the depth of the transform it touched; a placement checked after
    // the last change at its depth or above is current. Otherwise the transform and its parents
    // in the same case compare their local values and their parent's version with the stored
    // ones (outermost first) and recompute only on a difference, taking a new version that tells
    // their children.
    struct Cache {
        Affine toWorld, fromWorld;
        Quaternion rotation;
        Vector3 position, scale{1, 1, 1};
        Quaternion localRotation;
        const Transform* parent = nullptr;
        std::uint64_t parentVersion = 0;
        std::uint64_t version = 0;  // unique across transforms; 0 before the first computation
        std::uint64_t checkedAt = 0;
        int depth = 0;  // at that time (roots 0)
    };
    bool Checked() const;
    const Cache& Current() const;
    void Refresh() const;
    mutable Cache cache_;
};

}  // namespace reef
