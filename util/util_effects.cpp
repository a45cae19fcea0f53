/*
 * Runs visual effects by building tweens over single members of components, placing effect
 * objects, copying a fish picture as its shadow and managing named template pools. The fades and
 * value tweens check their target, wrap one member in a getter and a setter and hand both to
 * Tweens. The hit flashes all pass through Flash, which shares one map of running flashes that
 * Reset empties. Setters hold components as raw pointers, so they rely on a tween ending with the
 * component given as its target. Placement and pool operations take effect at once, and the pools
 * themselves live in TemplatePools.
 */
#include "util/util_effects.h"

#include <cmath>
#include <map>
#include <utility>

#include "engine/animation/animator.h"
#include "engine/animation/tween.h"
#include "engine/animation/tween_path.h"
#include "engine/assets/material.h"
#include "engine/assets/templates.h"
#include "engine/base/error.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/pool/template_pool.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"
#include "log/log.h"

namespace reef {

std::function<void(GameObject*, Image*)> EffectUtil::addShadeComponent;

namespace {

constexpr Color kRed{1, 0, 0, 1};

// The alpha of a colour member of `target`, tweened from its value when the tween first plays.
template <class T>
std::shared_ptr<Tween> AlphaTo(T* target, Color T::*member, float to, float duration) {
    // A null target gives a null tween, so a caller that sets an ease must test the result first,
    // as SetRawFade does.
    if (!target) return nullptr;
    return Tweens::To<float>(
        target, [target, member] { return (target->*member).a; },
        [target, member](const float& a) { (target->*member).a = a; }, to, duration);
}

// Colours from `from` to `to`, component-wise.
Color Mix(Color from, Color to, float e) {
    // With e = 0.5, red to white gives {1, 0.5, 0.5, 1}. e is not clamped, so a value outside 0 to
    // 1 goes past the end colours.
    return {from.r + (to.r - from.r) * e, from.g + (to.g - from.g) * e,
            from.b + (to.b - from.b) * e, from.a + (to.a - from.a) * e};
}

// The running flash of each target, so that a new hit starts it over.
std::map<const void*, std::weak_ptr<Tween>>& Flashes() {
    // Keys are only compared, never followed, so an entry may outlive its object. The weak
    // pointers leave the lifetime of each tween to its other holders.
    static std::map<const void*, std::weak_ptr<Tween>> flashes;
    return flashes;
}

// `key` names what is flashing and `target` is what the tween is tied to; they differ for a
// material, which has no target. `set` receives whole colours, so a flash also overwrites the
// alpha, with 1 from start to end.
std::shared_ptr<Tween> Flash(const void* key, Object* target, float tim,
                             std::function<void(Color)> set) {
    auto& flashes = Flashes();
    // Without this kill, the old and the new flash would both write the colour on every step. The
    // lock fails when the old tween is already gone.
    if (auto it = flashes.find(key); it != flashes.end())
        if (auto old = it->second.lock()) old->Kill();
    // Dropping the dead entries here, on each new flash, keeps the map from growing with every
    // target ever hit.
    std::erase_if(flashes, [](auto& kv) { return kv.second.expired(); });
    set(kRed);
    // `set` is moved into the step function, so the direct call that shows red has to come before
    // this.
    auto tween = Tweens::Start(
        target, tim, [set = std::move(set)](float e) { set(Mix(kRed, Color::white(), e)); },
        Ease::Unset);
    flashes[key] = tween;
    return tween;
}

std::shared_ptr<Tween> FlashGraphic(Graphic* g, float tim) {
    if (!g) return nullptr;
    return Flash(g, g, tim, [g](Color c) { g->color = c; });
}

}  // namespace

// `tim` is the duration and `tim1` the fill to reach, the reverse of what Tweens::To takes: (img,
// 0.5, 1) fills to 1 over a duration of 0.5.
std::shared_ptr<Tween> EffectUtil::SetFillAmount(Image* img, float tim, float tim1) {
    if (!img) return nullptr;
    auto t = Tweens::To<float>(
        img, [img] { return img->fillAmount; }, [img](const float& v) { img->fillAmount = v; },
        tim1, tim);
    t->SetEase(Ease::Linear);
    return t;
}

// Duration first, then the alpha to reach; SetRawFade and SetSkeletonFade take these two the other
// way round.
std::shared_ptr<Tween> EffectUtil::SetFade(Image* img, float tim, float tim1) {
    return AlphaTo<Graphic>(img, &Graphic::color, tim1, tim);
}

std::shared_ptr<Tween> EffectUtil::SetSpriteFade(SpriteRenderer* img, float tim, float tim1) {
    return AlphaTo<SpriteRenderer>(img, &SpriteRenderer::color, tim1, tim);
}

void EffectUtil::SetRawFade(RawImage* img, float ab, float tim) {
    if (auto t = AlphaTo<Graphic>(img, &Graphic::color, ab, tim)) t->SetEase(Ease::Linear);
}

void EffectUtil::SetSkeletonFade(Graphic* img, float ab, float tim) {
    if (auto t = AlphaTo<Graphic>(img, &Graphic::color, ab, tim)) t->SetEase(Ease::Linear);
}

std::shared_ptr<Tween> EffectUtil::GroupSetFade(Transform* ts, float endValue, float time) {
    // A null `ts` also ends up as a null group, so the one error branch below serves both cases.
    CanvasGroup* group = ts ? ts->gameObject()->GetComponent<CanvasGroup>() : nullptr;
    if (!group) {
        LOG::Error("Util.GroupSetFade: {0} has no CanvasGroup",
                   ts ? ts->gameObject()->name : std::string("no object"));
        return nullptr;
    }
    return Tweens::To<float>(
        group, [group] { return group->alpha; }, [group](const float& a) { group->alpha = a; },
        endValue, time);
}

std::shared_ptr<Tween> EffectUtil::SetColor(Image* img, float tim) {
    return FlashGraphic(img, tim);
}

std::shared_ptr<Tween> EffectUtil::SetSpriteColor(SpriteRenderer* img, float tim) {
    if (!img) return nullptr;
    return Flash(img, img, tim, [img](Color c) { img->color = c; });
}

std::shared_ptr<Tween> EffectUtil::SetRawColor(RawImage* img, float tim) {
    return FlashGraphic(img, tim);
}

// The tween gets no target here, so nothing stops it when the material goes. The weak pointer
// covers that: the remaining steps then do nothing, and the flash does not keep the material
// alive.
std::shared_ptr<Tween> EffectUtil::SetMaterialColor(std::shared_ptr<Material> m, float tim) {
    if (!m) return nullptr;
    std::weak_ptr<Material> weak = m;
    return Flash(m.get(), nullptr, tim, [weak](Color c) {
        if (auto mat = weak.lock()) mat->SetColor("_Color", {c.r, c.g, c.b, c.a});
    });
}

std::shared_ptr<Tween> EffectUtil::SetSkinnedColor(SkinnedMeshRenderer* r, float tim) {
    if (!r) return nullptr;
    // The material is looked up on each step, so if it is swapped during the flash the new one
    // takes over the colour, and a renderer without one is passed over.
    return Flash(r, r, tim, [r](Color c) {
        if (auto mat = r->sharedMaterial()) mat->SetColor("_Color", {c.r, c.g, c.b, c.a});
    });
}

// `came` true fades the sprites out to alpha 0, false brings them to 1. Inactive children are left
// out, and the tweens are not returned, so they can only be stopped through their sprites.
void EffectUtil::Fade(GameObject* go, float time, bool came) {
    if (!go) return;
    LOG::Log("Mingzi" + go->name + "time{0}", time);
    for (SpriteRenderer* sr : go->GetComponentsInChildren<SpriteRenderer>(false))
        AlphaTo<SpriteRenderer>(sr, &SpriteRenderer::color, came ? 0.0f : 1.0f, time);
}

void EffectUtil::ChangeFxScale(GameObject* go, float scale, float duration) {
    if (!go) return;
    // Each transform in the tree gets the same local scale, and local scales multiply downwards:
    // with scale 2, a direct child of `go` ends at 4 times its size in relation to the parent of
    // `go`.
    for (Transform* t : go->GetComponentsInChildren<Transform>(true))
        Tweens::To<Vector3>(
            t, [t] { return t->localScale.value(); }, [t](const Vector3& s) { t->localScale = s; },
            Vector3(scale, scale, scale), duration);
}

std::shared_ptr<Tween> EffectUtil::TweenFloatTo(ScriptFunction setter, float startValue,
                                                float endValue, float duration) {
    // The shared pointer lets copies of the step function use one script reference. With no
    // target, the tween is tied to no component, so the caller has to kill the returned tween to
    // stop it early.
    auto fn = std::make_shared<ScriptFunction>(std::move(setter));
    return Tweens::Float(nullptr, startValue, endValue, duration, [fn](float v) {
        if (*fn) fn->Call(v);
    });
}

std::shared_ptr<Tween> EffectUtil::SlotTo(float a, float b, float t, ScriptFunction callback) {
    auto fn = std::make_shared<ScriptFunction>(std::move(callback));
    auto tween = Tweens::Float(nullptr, a, b, t, [fn](float v) {
        if (*fn) fn->Call(v);
    });
    // OutQuad starts fast and slows towards `b`; TweenFloatTo leaves the ease alone.
    tween->SetEase(Ease::OutQuad);
    return tween;
}

std::string EffectUtil::ScoreText(double value, bool pad) {
    // floor rounds down for negative values too, where a plain cast would round towards zero: -1.5
    // gives -2.
    std::string s = std::to_string(static_cast<long long>(std::floor(value)));
    // 1234.9 becomes "1234" and then "000001234". Text of 9 or more characters is left whole.
    if (pad && s.size() < 9) s.insert(0, 9 - s.size(), '0');
    return s;
}

std::shared_ptr<Sequence> EffectUtil::RollText(double mOldScore, double newScore, float time,
                                               Text* currentScoreText, bool pad) {
    if (!currentScoreText) {
        LOG::Error("Util.RollText: no text to roll");
        return nullptr;
    }
    Text* text = currentScoreText;
    auto roll = Tweens::Start(
        text, time,
        [text, mOldScore, newScore, pad](float e) {
            // The last step uses `newScore` itself, so rounding in the interpolation cannot leave
            // the final text one short. From 100 to 200, e = 0.255 shows 125.
            text->text = ScoreText(e >= 1 ? newScore : mOldScore + (newScore - mOldScore) * e, pad);
        },
        Ease::Unset);
    auto seq = Tweens::NewSequence(text);
    // Without auto-kill the sequence stays after it has finished, so whoever holds it must kill it
    // when done.
    seq->SetAutoKill(false);
    seq->Append(roll);
    return seq;
}

void EffectUtil::TweenOnWaypointChange(const std::shared_ptr<Tween>& tween, ScriptFunction func) {
    if (!tween) return;
    // An empty function removes the callback. It is also why the lambda below can call `fn`
    // without testing it.
    if (!func) {
        tween->OnWaypointChange({});
        return;
    }
    tween->OnWaypointChange(
        [fn = std::make_shared<ScriptFunction>(std::move(func))](int i) { fn->Call(i); });
}

std::vector<Vector3> EffectUtil::ReversePath(const std::vector<Vector3>& points) {
    std::vector<Vector3> out;
    out.reserve(points.size());
    // The points keep their order; x and y change sign, which is a half turn about the z axis: (3,
    // -2, 5) becomes (-3, 2, 5).
    for (const Vector3& p : points) out.emplace_back(-p.x, -p.y, p.z);
    return out;
}

std::vector<Vector3> EffectUtil::OffsetPath(TweenPath* path, Vector3 offset) {
    if (!path) throw Error("Util.OffsetPath: no path component");
    // The path component itself is changed, so a second call shifts it again. offset.z is ignored,
    // and the result is a copy of the shifted points.
    for (Vector3& p : path->wps) p = p + Vector3(offset.x, offset.y, 0);
    return path->wps;
}

void EffectUtil::BodyEffect(Transform* Effect, Vector3 pos3D, Transform* cam3d, Transform* kun) {
    if (!Effect || !cam3d || !kun) {
        LOG::Error("Util.BodyEffect: the effect, the camera and kun must all be given");
        return;
    }
    // The depth is fixed at 5 and pos3D.z is not used. The position must be set before the look
    // direction is taken from it.
    Effect->set_position({pos3D.x, pos3D.y, 5});
    const Vector3 look = cam3d->position() - Effect->position();
    // A zero vector has no direction to look along, so the old rotation stays.
    if (look.sqrMagnitude() > 0) Effect->set_rotation(Quaternion::LookRotation(look));
    const float kunX = kun->rotation().eulerAngles().x;
    const Vector3 own = Effect->localRotation->eulerAngles();
    // Keeps the x and y angles just gained from facing the camera and takes the roll from the
    // world x angle of `kun`.
    Effect->localRotation = Quaternion::Euler(own.x, own.y, kunX);
    const float kunLocalY = kun->localRotation->eulerAngles().y;
    const Vector3 now = Effect->rotation().eulerAngles();
    // Only these two exact local y angles switch to a world rotation; at others the local one
    // above stands. At 270 the roll is mirrored: kunX = 30 gives -210, the same turn as 150.
    if (kunLocalY == 90)
        Effect->set_rotation(Quaternion::Euler(now.x, now.y, kunX));
    else if (kunLocalY == 270)
        Effect->set_rotation(Quaternion::Euler(now.x, now.y, -180 - kunX));
}

void EffectUtil::ShandianLian(Transform* target, Transform* from, Transform* shandianlian) {
    if (!target || !from || !shandianlian) {
        LOG::Error("Util.ShandianLian: both ends and the chain must be given");
        return;
    }
    const Vector3 a = target->position(), b = from->position();
    // Vector3::Angle has no sign, so the direction is taken from the higher end to the lower one.
    // In the xy plane a positive z turn then always fits: straight down is 90 degrees from (-1, 0,
    // 0).
    const bool targetHigher = a.y >= b.y;
    const Vector3 high = targetHigher ? a : b, low = targetHigher ? b : a;
    const Vector3 d = (low - high).normalized();
    const float length = Vector3::Distance(a, b);
    const float angle = Vector3::Angle(Vector3(-1, 0, 0), d);
    // The turn is added to the rotation the chain already has, so a repeated call on the same
    // object turns it further.
    shandianlian->localRotation = shandianlian->localRotation * Quaternion::Euler(0, 0, angle);
    RectTransform* rect = RectTransform::Ensure(shandianlian->gameObject());
    rect->sizeDelta = {length * 540, 216};
    shandianlian->set_position((a + b) * 0.5f);
}

Vector3 EffectUtil::GetHeiDongPoin(Vector3 pos, Vector3 center, float num) {
    // The result is the offset from `pos` to `center` turned by -num degrees, not a position: from
    // (0, 0, 0) to (1, 0, 0) with num = 90 it is (0, -1, 0).
    return Quaternion::Euler(0, 0, -num) * (center - pos);
}

GameObject* EffectUtil::AddFinshShade(Image* fish, Transform* parent, float offset, float alpha) {
    if (!parent) {
        LOG::Error("Util.AddFinshShade: no parent");
        return nullptr;
    }
    // An existing shade is returned as it is, with the new offset and alpha ignored. This comes
    // before the fish check, so `fish` may be null when a shade is already there.
    for (GameObject* child : parent->gameObject()->children())
        if (child->name == "shade") return child;
    if (!fish) {
        LOG::Error("Util.AddFinshShade: no fish image under {0}", parent->gameObject()->name);
        return nullptr;
    }
    GameObject* fishObject = fish->gameObject();
    GameObject* shade = Templates::Copy(fishObject, parent->gameObject());
    // The copy brings the fish's animators along; they are removed so that the shade does not play
    // animations of its own.
    for (Component* c : shade->GetComponents<Component>())
        if (dynamic_cast<Animator*>(c) || c->TypeName() == "FishAnimator")
            GameObject::DestroyImmediate(c);
    // Walks a copy of the child list, because each move reorders the real one. Moving the others
    // to the end in turn keeps their order and leaves the shade first.
    for (GameObject* other : std::vector(parent->gameObject()->children()))
        if (other != shade) other->SetAsLastSibling();
    Transform* t = shade->transform();
    t->localScale = {0.8f, 0.8f, 0.8f};
    RectTransform* fishRect = fishObject->GetComponent<RectTransform>();
    const float width = fishRect ? fishRect->rect().width : 0;
    // `offset` is a divisor and must not be 0: a width of 200 with offset 10 raises the shade by
    // 20, and a larger offset raises it less.
    t->localPosition = fishObject->transform()->localPosition + Vector3(0, width / offset, 0);
    t->localRotation = fishObject->transform()->localRotation;
    // This name is what the search at the top finds on the next call.
    shade->name = "shade";
    if (Image* img = shade->GetComponent<Image>()) img->color = {0, 0, 0, alpha};
    if (addShadeComponent) addShadeComponent(shade, fish);
    return shade;
}

bool EffectUtil::CreatePool(const std::string& poolName, Transform* parent, GameObject* tmpl,
                            int amount) {
    // An existing pool is left untouched, and false then means that nothing was created, without
    // an error in the log.
    if (TemplatePools::Get(poolName)) return false;
    if (!tmpl) {
        LOG::Error("Util.CreatePool: no template for the pool {0}", poolName);
        return false;
    }
    auto pool = TemplatePools::Create(poolName, parent ? parent->gameObject() : nullptr);
    pool->holder()->transform()->localPosition = {10000, 10000, 0};
    // Renames the caller's own template object, not a copy.
    tmpl->name = poolName;
    PoolTemplateOptions options;
    options.cullDespawned = true;
    // `amount` is passed as the cull limit, not as a number of objects to create.
    options.cullAbove = amount;
    options.cullDelay = 1;
    pool->AddTemplate(tmpl, options);
    return true;
}

std::shared_ptr<TemplatePool> EffectUtil::GetPool(const std::string& poolName) {
    return TemplatePools::Get(poolName);
}

void EffectUtil::ClearPool(const std::string& poolName) {
    if (!poolName.empty()) TemplatePools::Destroy(poolName);
}

void EffectUtil::ClearPoolAll() {
    TemplatePools::DestroyAll();
}

void EffectUtil::Reset() {
    // Forgets the flashes without killing them. One that is still running plays on, and a later
    // hit on its target no longer stops it.
    Flashes().clear();
}

}  // namespace reef
