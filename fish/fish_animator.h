// The fish behaviour for state-machine animated fish: sprites, user-interface images and
// skinned meshes.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/object.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_graphic.h"
#include "fish/fish_behaviour.h"

namespace reef {

class FishAnimator : public FishBehaviour, public AnimationEventReceiver {
public:
    std::string TypeName() const override { return "FishAnimator"; }

    Ref<Animator> animator;
    std::map<std::string, PropertyData> clips;
    AnimatorStateInfo animtorState;  // read once, when awoken
    Ref<Image> uiImg;
    Ref<SpriteRenderer> img;
    Ref<SkinnedMeshRenderer> skinnedRenderer;
    std::vector<std::shared_ptr<Material>> skinnedMaterials;
    std::string curPlayName = "Idle";

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void Init(FishPropertyData* property) override;
    float Play(FishController* controller, const std::string& name) override;
    void Pause(bool pause) override;
    bool IsPlaying(const std::string& name) override;
    void Speed(float speed) override;
    void SetColor(const Color& color) override;
    void FadeToColor(const Color& from, const Color& to, float time) override;
    AnimatorType GetAnimatorType() const override { return AnimatorType::FishAnimator; }
    Renderer* GetRenderer() override { return skinnedRenderer.get(); }

    // The clip event at the end of animations.
    void OnAnimationEnd(const std::string& name);
    void OnAnimationEvent(const AnimationEvent& e) override;
    // The clip the animator plays; "Idle" when it cannot tell (logged).
    std::string Current();

private:
    struct Fade {
        enum class Target { Image, Sprite, Material } target;
        std::shared_ptr<Material> mat;
        Color from, to;
        float total = 0, left = 0;
    };
    void StartFade(Fade f);
    void TakeSkinnedCopies();
    std::vector<Fade> fades_;
};

// Keeps a drop shadow showing the sprite of the fish image it follows.
class FishShade : public Component {
public:
    std::string TypeName() const override { return "FishShade"; }
    Ref<Image> m_Image;
    Ref<Image> targetImage;
    std::string targetImagePath;  // templates: an object path from the shade's root

    void Start() override;
    void Update() override;
};

}  // namespace reef
