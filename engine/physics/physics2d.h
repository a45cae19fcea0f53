// 2D physics on Box2D: box colliders and rigidbodies on scene objects, trigger contacts
// delivered as Component::OnTriggerEnter2D / OnTriggerExit2D, point and ray queries filtered
// by the 32 object layers.
//
// Transforms move the bodies: before each step and each query the colliders whose object
// moved, turned, rescaled, changed layer or shape are put in place (the others are left
// alone). Contacts are reported for pairs in which at least one collider is a trigger and at
// least one has a Rigidbody2D (on its object or an ancestor), once when they start touching
// and once when they stop (also when one of them is disabled). Solid collisions between
// non-trigger colliders are not simulated: dynamic bodies only fall and move by velocity.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/core/component.h"

class b2Body;
class b2Fixture;

namespace reef {

class Rigidbody2D;

class Collider2D : public Component {
public:
    bool isTrigger = false;
    Vector2 offset;

    // The rigidbody on this object or its nearest ancestor, or null.
    Rigidbody2D* attachedRigidbody() const;
    // Whether the world point lies inside the collider where it is now (false while it takes
    // no part in physics: disabled, inactive, or with an unusable shape).
    bool OverlapPoint(Vector2 point) const;
    // Whether the collider has a shape in the physics world.
    bool inWorld() const { return fixture_ != nullptr; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    // The shape in the object's local frame, before scale: centre and half extents.
    virtual void LocalBox(Vector2& center, Vector2& halfExtents) const = 0;

private:
    friend struct PhysicsWorld2D;
    b2Body* body_ = nullptr;
    b2Fixture* fixture_ = nullptr;
    std::size_t slot_ = SIZE_MAX;  // index in the world's collider list
    // What the body was last built from.
    Vector3 syncedPosition_;
    Quaternion syncedRotation_;
    Vector3 syncedScale_;
    Vector2 syncedCenter_, syncedHalf_;
    bool syncedTrigger_ = false;
    int syncedLayer_ = 0;
    bool refused_ = false;  // the last shape was unusable (logged once)
};

class BoxCollider2D : public Collider2D {
public:
    std::string TypeName() const override { return "BoxCollider2D"; }
    Vector2 size{1, 1};

protected:
    void LocalBox(Vector2& center, Vector2& halfExtents) const override;
};

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };

// Makes the colliders on its object and below able to report contacts. A dynamic body falls
// with gravity * gravityScale and moves by its velocity, a kinematic one moves by its velocity
// only, a static one stays; all of them follow their transform when code moves it.
class Rigidbody2D : public Component {
public:
    std::string TypeName() const override { return "Rigidbody2D"; }
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    float gravityScale = 1;
    Vector2 velocity;
    bool simulated = true;

    void OnEnable() override;
    void OnDisable() override;

    bool isKinematic() const { return bodyType == RigidbodyType2D::Kinematic; }
    void set_isKinematic(bool on) {
        bodyType = on ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic;
    }
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vector2 point;
    Vector2 normal;
    float distance = 0;
    float fraction = 0;  // of the ray's length
    Transform* transform() const;
    explicit operator bool() const { return collider != nullptr; }
};

class Physics2D {
public:
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = -1;
    // Listeners may cause more contact reports (by moving or disabling colliders); a step
    // delivers at most this many such waves, and what is left waits for the next step.
    static constexpr int kMaxContactWaves = 1000;

    static Vector2 gravity;
    // Whether the frame loop steps the world after each fixed step.
    static bool autoSimulation;
    // Whether queries find triggers.
    static bool queriesHitTriggers;
    // Whether a ray that starts inside a collider hits it (at distance 0).
    static bool queriesStartInColliders;

    // Puts the bodies of moved colliders in place, steps the world, moves the dynamic and
    // kinematic rigidbodies, then delivers the contacts that started and ended.
    static void Simulate(float step);
    // Puts the bodies of moved colliders in place (queries do it themselves).
    static void SyncTransforms();

    // The collider at the point on the layers of the mask (lowest z first), or null.
    static Collider2D* OverlapPoint(Vector2 point, int layerMask = DefaultRaycastLayers);
    static std::vector<Collider2D*> OverlapPointAll(Vector2 point,
                                                    int layerMask = DefaultRaycastLayers);
    // The nearest collider along the ray (direction need not be unit length) within distance.
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = 1e30f,
                                int layerMask = DefaultRaycastLayers);

    // Whether pairs of colliders on these two layers report contacts (all do by default).
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);

    // The number of colliders with a body in the world (tests, benchmarks).
    static int bodyCount();
    // Drops the world and restores the settings (tests).
    static void Reset();
};

}  // namespace reef
