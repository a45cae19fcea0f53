/*
 * Reacts to fish touched by bullets, attackers or rays, and runs the small visual components
 * around shooting. The effect groups, ParticleMask and DelayPlay reach other objects through an
 * ObjectList, whose paths become references in Awake; later calls act on those still alive. Turret
 * and numbered groups wait for a call with a number, while shake, ray, clipping and delayed play
 * run from Update, scroll events or a coroutine.
 */
#include "fish/hit_effects.h"

#include <random>

#include "engine/assets/material.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_rect_transform.h"
#include "log/log.h"
#include "util/util_scene.h"

namespace reef {

namespace {

const std::string& NameOf(const GameObject* go) {
    static const std::string none;
    return go ? go->name : none;
}

}  // namespace

// ---- ObjectList ----

void ObjectList::Resolve(const GameObject& owner) {
    // Without paths the list is left alone, so objects given through Set survive Awake. A path
    // that finds nothing is logged and skipped, so indices in objects and paths can differ.
    if (paths.empty()) return;
    objects.clear();
    for (const std::string& p : paths) {
        GameObject* go = !p.empty() && p[0] == '/' ? GameObject::Find(p) : owner.FindChild(p);
        if (!go)
            LOG::Warn("{0}: no object '{1}' for an effect list", owner.Path(), p);
        else
            objects.emplace_back(go);
    }
}

std::vector<GameObject*> ObjectList::alive() const {
    std::vector<GameObject*> out;
    for (const Ref<GameObject>& r : objects)
        if (GameObject* go = r.get()) out.push_back(go);
    return out;
}

void ObjectList::Set(const std::vector<GameObject*>& list) {
    objects.assign(list.begin(), list.end());
}

void ObjectList::SetActive(bool on) const {
    for (GameObject* go : alive()) go->SetActive(on);
}

// ---- Contact reporters ----

void BulletCollider::AttachColliderListener(std::function<void(const std::string&)> func,
                                            bool stay) {
    luaFunc = std::move(func);
    stayCollider = stay;
}

void BulletCollider::OnTriggerEnter2D(Collider2D* other) {
    if (!luaFunc || other->gameObject()->tag != "Fish") return;
    GameObject* fish = SceneUtil::FindAncestorWith(other->gameObject(), "FishController");
    if (!fish) return;
    const std::string name = fish->name;
    if (stayCollider) {
        auto call = luaFunc;  // the listener may replace itself
        call(name);
        return;
    }
    // One fish only: the listener is released once it has been called.
    auto call = std::move(luaFunc);
    // A moved-from std::function has an unspecified value, so it is cleared explicitly. Doing this
    // before the call lets the listener attach a successor that stays in place.
    luaFunc = nullptr;
    call(name);
}

void FishAttackCollider::Awake() {
    attacCollider = GetComponent<Collider2D>();
}

void FishAttackCollider::EnableAttack(bool state) {
    if (Collider2D* c = attacCollider.get()) c->set_enabled(state);
}

void FishAttackCollider::OnTriggerEnter2D(Collider2D* other) {
    if (other->gameObject()->tag != "Fish") return;
    GameObject* theirs = other->gameObject()->parent();
    GameObject* mine = gameObject()->parent();
    if (!theirs || theirs == mine) return;  // a fish never reports its own hit boxes
    LOG::Log("collider success " + NameOf(mine) + ", collider " + theirs->name);
    if (!luaFunc) return;
    LOG::Log("collider fish" + theirs->name);
    auto call = luaFunc;
    call(theirs->name);
}

void FishRaycast::Update() {
    const Transform* t = transform();
    forward = t->forward();
    const Vector3 p = t->position();
    origin = {p.x, p.y};
    direction = {forward.x, forward.y};
    hit = Physics2D::Raycast(origin, direction, distance, Physics2D::DefaultRaycastLayers);
    if (!hit) return;
    GameObject* go = hit.collider->gameObject();
    GameObject* fish = go->parent();
    if (go->tag != "Fish" || !fish || fish == gameObject()->parent()) return;
    LOG::Log("hit  " + fish->name);
    fish->SetActive(false);
}

// ---- Effect groups ----

void TurretEffect::Awake() {
    for (ObjectList* l : {&idleEffects, &attackEffects, &rampageIdleEffects, &rampageAttackEffects,
                          &switchEffects, &enterEffects})
        l->Resolve(*gameObject());
    HideAllEffect();
}

void TurretEffect::HideAllEffect() {
    for (ObjectList* l : {&idleEffects, &attackEffects, &rampageIdleEffects, &rampageAttackEffects,
                          &switchEffects, &enterEffects})
        l->SetActive(false);
}

void TurretEffect::UpdateEffect(int index) {
    // Hiding comes first so that an object listed in several groups ends up shown when the chosen
    // group contains it.
    HideAllEffect();
    switch (index) {
        case 0: enterEffects.SetActive(true); break;
        case 2: attackEffects.SetActive(true); break;
        case 3: rampageAttackEffects.SetActive(true); break;
        case 4: rampageIdleEffects.SetActive(true); break;
        case 5: switchEffects.SetActive(true); break;
        default: idleEffects.SetActive(true); break;
    }
}

void EffectShowOrHide::Awake() {
    for (EffectArrays& g : _Effect) g.effects.Resolve(*gameObject());
}

void EffectShowOrHide::HideAllEffect() {
    for (const EffectArrays& g : _Effect) g.effects.SetActive(false);
}

void EffectShowOrHide::UpdateEffect(int num) {
    HideAllEffect();
    // The lower bound matters for 0, which would pass the size test and then wrap to a huge index.
    // With three groups, 3 shows _Effect[2] and 4 leaves all of them hidden.
    if (num >= 1 && std::size_t(num) <= _Effect.size())
        _Effect[std::size_t(num) - 1].effects.SetActive(true);
}

void EffectLod::Awake() {
    for (ObjectList* l : {&highList, &middleList, &highShowList, &middleShowList})
        l->Resolve(*gameObject());
    // The level is read once, so a later change of LodLevel reaches only components that wake
    // afterwards. Level 3 turns on both show lists and hides nothing; 2 hides highList and turns
    // on middleShowList; 1 hides highList and middleList.
    const int level = LodLevel;
    if (level <= 2) highList.SetActive(false);
    if (level <= 1) middleList.SetActive(false);
    if (level >= 3) highShowList.SetActive(true);
    if (level >= 2) middleShowList.SetActive(true);
}

// ---- Camera shake ----

float CamShake::DefaultRandom01() {
    static std::mt19937 gen{std::random_device{}()};
    return std::uniform_real_distribution<float>(0, 1)(gen);
}

std::function<float()> CamShake::random01 = &CamShake::DefaultRandom01;

// Reloads the working copies from the authored values. frameTime starts at 0.03, above 1 / 45
// (about 0.022), so at the default rate a shake jitters in its first Update.
void CamShake::ResetState() {
    fps = shakeFps;
    shakeTime = setShakeTime;
    frameTime = 0.03f;
    shakeDelta = 0.005f;
}

void CamShake::Start() {
    camera = GetComponent<Camera>();
    ResetState();
}

void CamShake::shake() {
    // Raises the flag and no more: a call during a shake neither extends nor restarts it.
    isshakeCamera = true;
}

void CamShake::Apply() {
    if (Camera* c = camera.get()) c->rect = changeRect;
}

void CamShake::Update() {
    if (!isshakeCamera || !(shakeTime > 0)) return;
    const float dt = Time::deltaTime();
    shakeTime -= dt;
    // The full viewport is put back, or the last jittered rectangle would remain. ResetState
    // refills shakeTime, without which the next shake() would stop at the test above.
    if (shakeTime <= 0) {
        changeRect = {0, 0, 1, 1};
        Apply();
        isshakeCamera = false;
        ResetState();
        return;
    }
    frameTime += dt;
    if (1 / fps < frameTime) {
        frameTime = 0;
        // With shakeLevel 3 and shakeDelta 0.005 the offset lies between -0.005 and 0.01; a draw
        // of 0.5 gives 0.0025 and so a size of 0.9975.
        const float left = shakeDelta * (shakeLevel * random01() - 1);
        const float bottom = shakeDelta * (shakeLevel * random01() - 1);
        changeRect = {left, bottom, 1 - left, 1 - bottom};  // right and top stay at 1
        Apply();
    }
}

// ---- Render queue ----

void SetRenderQueue::UpdateQueue() {
    for (Renderer* r : gameObject()->GetComponentsInChildren<Renderer>(true))
        for (const std::shared_ptr<Material>& m : r->materials())
            if (m) m->set_renderQueue(m_queue);
}

void SetRenderQueue::AdjustOrderInLayer() {
    SceneUtil::AdjustRenderOrder(gameObject(), 10, true);
}

void SetRenderQueue::UpdateWorldPosition() {
    posValue += 10;
    transform()->set_position({posValue, posValue, 0});
}

// ---- Particle clipping ----

void ParticleMask::Awake() {
    maskPath.Resolve(*gameObject());
    scrollPath.Resolve(*gameObject());
    if (!mask)
        if (auto objs = maskPath.alive(); !objs.empty())
            mask = objs[0]->GetComponent<RectTransform>();
    if (!scrollRect)
        if (auto objs = scrollPath.alive(); !objs.empty())
            scrollRect = objs[0]->GetComponent<ScrollRect>();
}

void ParticleMask::Start() {
    Renderer* r = GetComponent<ParticleSystemRenderer>();
    if (!r) r = GetComponent<Renderer>();
    if (r) mt = r->material();
    // The listener captures this, so its id is kept for OnDestroy to remove it. The Clip call
    // below covers the time before the first scroll.
    if (ScrollRect* s = scrollRect.get())
        listener_ = s->onValueChanged.AddListener([this](Vector2) { Clip(); });
    Clip();
}

void ParticleMask::OnDestroy() {
    if (ScrollRect* s = scrollRect.get(); s && listener_)
        s->onValueChanged.RemoveListener(listener_);
    listener_ = 0;
}

void ParticleMask::Clip() {
    RectTransform* m = mask.get();
    if (!m || !mt) return;
    const auto corners = m->GetWorldCorners();  // bottom-left, top-left, top-right, bottom-right
    // For an unrotated mask, corner 0 holds the smallest x and y and corner 2 the largest: a mask
    // from (-2, -1) to (2, 1) gives (-2, -1, 2, 1).
    mt->SetVector("_ClipRect", {corners[0].x, corners[0].y, corners[2].x, corners[2].y});
    mt->SetFloat("_UseClipRect", 1);
}

// ---- Delayed repeated effect ----

void DelayPlay::Awake() {
    effect.Resolve(*gameObject());
    effect.SetActive(false);
}

void DelayPlay::Start() {
    // The component is a parameter, not a capture: a coroutine keeps its parameters in its frame,
    // while captures live in the lambda object, which is gone after this statement.
    StartCoroutine([](DelayPlay* self) -> Routine {
        co_await WaitForSeconds(self->delay);
        for (;;) {
            self->PlayStep();
            co_await WaitForSeconds(self->interval);
        }
    }(this));
}

void DelayPlay::PlayStep() {
    // With delay 0.5, interval 1 and count 2 the effect plays at about 0.5 and 1.5 seconds, and
    // the step at 2.5 turns the whole object off.
    if (index >= count) {
        gameObject()->SetActive(false);
        return;
    }
    // Switching off first makes the switch on a real change, so an effect still active from the
    // previous step is activated anew.
    effect.SetActive(false);
    effect.SetActive(true);
    ++index;
}

}  // namespace reef
