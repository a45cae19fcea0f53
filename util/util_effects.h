// Util's effect operations: fades and hit flashes, number rolls, value tweens, special-effect
// placement, tween-path edits, the shadow under a fish picture and the named pools. Main
// thread only. Tweens are targeted at the component they change, so Tweens::Kill(component)
// stops them and a destroyed component ends them quietly.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/script_ref.h"
#include "engine/base/math.h"

namespace reef {

class Tween;
class Sequence;
class TemplatePool;
class GameObject;
class Transform;
class Image;
class RawImage;
class Graphic;
class Text;
class SpriteRenderer;
class SkinnedMeshRenderer;
class Material;
class TweenPath;

struct EffectUtil {
    // Fades (from the current value).
    static std::shared_ptr<Tween> SetFillAmount(Image* img, float tim, float tim1);
    static std::shared_ptr<Tween> SetFade(Image* img, float tim, float tim1);
    static std::shared_ptr<Tween> SetSpriteFade(SpriteRenderer* img, float tim, float tim1);
    static void SetRawFade(RawImage* img, float ab, float tim);
    // Any graphic: the skeletal-animation picture is a graphic of the canvas.
    static void SetSkeletonFade(Graphic* img, float ab, float tim);
    static std::shared_ptr<Tween> GroupSetFade(Transform* ts, float endValue, float time);

    // Hit flashes: red at once, back to white over `tim`; a flash already running on the same
    // target starts over.
    static std::shared_ptr<Tween> SetColor(Image* img, float tim);
    static std::shared_ptr<Tween> SetSpriteColor(SpriteRenderer* img, float tim);
    static std::shared_ptr<Tween> SetRawColor(RawImage* img, float tim);
    static std::shared_ptr<Tween> SetMaterialColor(std::shared_ptr<Material> m, float tim);
    static std::shared_ptr<Tween> SetSkinnedColor(SkinnedMeshRenderer* r, float tim);

    static void Fade(GameObject* go, float time, bool came);
    static void ChangeFxScale(GameObject* go, float scale, float duration);

    static std::shared_ptr<Tween> TweenFloatTo(ScriptFunction setter, float startValue,
                                               float endValue, float duration);
    static std::shared_ptr<Tween> SlotTo(float a, float b, float t, ScriptFunction callback);
    // A kept sequence rolling the text from the old to the new score, shown rounded down,
    // padded with "0" to 9 characters when `pad` is set.
    static std::shared_ptr<Sequence> RollText(double mOldScore, double newScore, float time,
                                              Text* currentScoreText, bool pad);
    // The text RollText shows for `value`.
    static std::string ScoreText(double value, bool pad);
    static void TweenOnWaypointChange(const std::shared_ptr<Tween>& tween, ScriptFunction func);

    static std::vector<Vector3> ReversePath(const std::vector<Vector3>& points);
    static std::vector<Vector3> OffsetPath(TweenPath* path, Vector3 offset);

    static void BodyEffect(Transform* Effect, Vector3 pos3D, Transform* cam3d, Transform* kun);
    static void ShandianLian(Transform* target, Transform* from, Transform* shandianlian);
    static Vector3 GetHeiDongPoin(Vector3 pos, Vector3 center, float num);
    static GameObject* AddFinshShade(Image* fish, Transform* parent, float offset, float alpha);
    // Adds the fish shadow component to a new shade object, following the fish image; set by
    // the layer that has that component (none: the shade gets no such component).
    static std::function<void(GameObject* shade, Image* fish)> addShadeComponent;

    static bool CreatePool(const std::string& poolName, Transform* parent, GameObject* tmpl,
                           int amount);
    static std::shared_ptr<TemplatePool> GetPool(const std::string& poolName);
    static void ClearPool(const std::string& poolName);
    static void ClearPoolAll();

    static void Reset();
};

}  // namespace reef
