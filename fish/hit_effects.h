// Contact reporters and the small effect components used around shooting: bullet and attack
// contacts reported by fish name, turret and numbered effect groups, level-of-detail
// switching, camera shake, render-queue control, particle clipping in scroll views, delayed
// repeated effects and removal of fish crossing a ray.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/base/rect.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/physics2d.h"

namespace reef {

class Camera;
class Material;
class RectTransform;
class ScrollRect;

// Objects a component works on. Templates author them as paths below the component's object
// ("a/b"; a leading "/" finds an active object from a root), resolved when it wakes; code and
// scripts may set the objects directly.
struct ObjectList {
    std::vector<std::string> paths;
    std::vector<Ref<GameObject>> objects;

    void Resolve(const GameObject& owner);
    // The objects still alive.
    std::vector<GameObject*> alive() const;
    void Set(const std::vector<GameObject*>& list);
    void SetActive(bool on) const;
};

// Reports, by fish name, the fish a bullet's trigger starts touching: the object carrying the
// nearest "FishController" at or above the touched collider of an object tagged "Fish".
// Without `stayCollider` only the first such fish is reported and the listener is released.
class BulletCollider : public Component {
public:
    std::string TypeName() const override { return "BulletCollider"; }
    std::function<void(const std::string&)> luaFunc;
    bool stayCollider = false;

    void AttachColliderListener(std::function<void(const std::string&)> func, bool stay);
    void OnTriggerEnter2D(Collider2D* other) override;
    void OnDestroy() override { luaFunc = nullptr; }
};

// Reports the fish (the touched hit box's parent) that an attacking fish's trigger starts
// touching, ignoring the attacker's own hit boxes (same parent).
class FishAttackCollider : public Component {
public:
    std::string TypeName() const override { return "FishAttackCollider"; }
    std::function<void(const std::string&)> luaFunc;
    Ref<Collider2D> attacCollider;  // the 2D collider on this object (found when awoken)

    void AddAttackListener(std::function<void(const std::string&)> func) {
        luaFunc = std::move(func);
    }
    void EnableAttack(bool state);
    void Awake() override;
    void OnTriggerEnter2D(Collider2D* other) override;
    void OnDestroy() override { luaFunc = nullptr; }
};

// Each frame casts a 2D ray along the object's forward direction for `distance` and
// deactivates the fish (the parent of a hit object tagged "Fish") that crosses it.
class FishRaycast : public Component {
public:
    std::string TypeName() const override { return "FishRaycast"; }
    float distance = 1;
    int mask = -1;  // authored, not used: the ray takes the default ray layers
    Vector3 forward;
    Vector2 origin, direction;
    RaycastHit2D hit;

    void Update() override;
};

class TurretEffect : public Component {
public:
    std::string TypeName() const override { return "TurretEffect"; }
    ObjectList idleEffects, attackEffects, rampageIdleEffects, rampageAttackEffects, switchEffects,
        enterEffects;

    void Awake() override;
    void HideAllEffect();
    // 0 enter, 2 attack, 3 rampage attack, 4 rampage idle, 5 switch, anything else idle.
    void UpdateEffect(int index);
};

class EffectShowOrHide : public Component {
public:
    std::string TypeName() const override { return "EffectShowOrHide"; }
    struct EffectArrays {
        ObjectList effects;
    };
    std::vector<EffectArrays> _Effect{EffectArrays{}};

    void Awake() override;
    void HideAllEffect();
    // Groups count from 1; any other number only hides.
    void UpdateEffect(int num);
};

class EffectLod : public Component {
public:
    std::string TypeName() const override { return "EffectLod"; }
    static inline std::int32_t LodLevel = 3;
    ObjectList highList, middleList, highShowList, middleShowList;

    void Awake() override;
};

// Jitters the viewport of the camera on its object for `setShakeTime` seconds, at most
// `shakeFps` times a second.
class CamShake : public Component {
public:
    std::string TypeName() const override { return "CamShake"; }
    float shakeLevel = 3;
    float setShakeTime = 0.2f;
    float shakeFps = 45;

    bool isshakeCamera = false;
    float fps = 45;
    float shakeTime = 0;
    float frameTime = 0.03f;
    float shakeDelta = 0.005f;
    Ref<Camera> camera;
    Rect changeRect{0, 0, 1, 1};

    // Uniform numbers in [0, 1] for the jitter (tests replace it).
    static std::function<float()> random01;
    static float DefaultRandom01();

    void shake();
    void Start() override;
    void Update() override;

private:
    void ResetState();
    void Apply();
};

class SetRenderQueue : public Component {
public:
    std::string TypeName() const override { return "SetRenderQueue"; }
    int m_queue = 3000;
    float posValue = 0;

    void Start() override { UpdateQueue(); }
    // Every material copy of every renderer on the object and below takes m_queue.
    void UpdateQueue();
    void AdjustOrderInLayer();
    void UpdateWorldPosition();
};

// Clips the particle material on its object to a user-interface mask rectangle, again
// whenever the scroll view moves.
class ParticleMask : public Component {
public:
    std::string TypeName() const override { return "ParticleMask"; }
    ObjectList maskPath;    // the mask's object (authored as "mask")
    ObjectList scrollPath;  // the scroll view's object (authored as "scrollRect")
    Ref<RectTransform> mask;
    Ref<ScrollRect> scrollRect;
    std::shared_ptr<Material> mt;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Clip();

private:
    int listener_ = 0;
};

class DelayPlay : public Component {
public:
    std::string TypeName() const override { return "DelayPlay"; }
    ObjectList effect;  // the first object is the effect
    float delay = 0;
    float interval = 1;
    int count = 1;
    int index = 0;

    void Awake() override;
    void Start() override;
    void PlayStep();
};

}  // namespace reef
