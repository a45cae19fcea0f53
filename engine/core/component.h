#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace reef {

class Collider2D;
class GameObject;
class Transform;

using RoutineId = std::uint64_t;

// A behaviour attached to a scene object. The life events are called by the world and the
// frame loop in the usual engine order: Awake, OnEnable, Start, then per frame FixedUpdate,
// Update, LateUpdate and OnGUI; OnDisable and OnDestroy at the end.
class Component : public Object {
public:
    GameObject* gameObject() const { return owner_; }
    Transform* transform() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Starts a routine owned by this component: it runs to its first wait now and then at most
    // one step per frame; it stops with the component (destroyed or its object deactivated).
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    // Life events.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    // Hierarchy and layout events, sent to the object's components and those below it.
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    // The object's own rectangle changed size (sent to its components only). This default
    // sets `rectChangeUnheard`, so the sender can tell whether any component reacted.
    virtual void OnRectTransformDimensionsChange() { rectChangeUnheard = true; }
    static inline bool rectChangeUnheard = false;
    // An animator wrote properties of the object (sent to its components only).
    virtual void OnDidApplyAnimationProperties() {}
    // 2D physics (engine/physics2d.h): a contact of one of this object's colliders with
    // `other` started / ended; one of the two is a trigger.
    virtual void OnTriggerEnter2D(Collider2D* /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D* /*other*/) {}

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class World;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;  // between OnEnable and OnDisable
    bool pendingDestroy_ = false;
    std::size_t slot_ = SIZE_MAX;  // index in the world's dispatch list
};

}  // namespace reef
