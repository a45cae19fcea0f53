// Baked vertex animation: the fish's material samples an animation map; this component tells
// it, per instance through the renderer's property block, which clip to play, since when, how
// fast, whether to hold still, and the colour offset and opacity.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/material_property_block.h"
#include "engine/base/math.h"
#include "engine/core/object.h"
#include "engine/render/renderer.h"
#include "fish/fish_behaviour.h"
#include "fish/gpu_animation_data.h"

namespace reef {

class GpuMapAnimator : public FishBehaviour {
public:
    std::string TypeName() const override { return "GpuMapAnimator"; }

    bool playAutomatically = false;
    std::shared_ptr<AnimationMapData> currentAnimation;
    std::vector<std::shared_ptr<AnimationMapData>> animations;  // entries may be null
    std::shared_ptr<GpuMapAnimatorController> animController;

    Ref<Renderer> myRenderer;
    MaterialPropertyBlock block;
    bool pause = true;
    float StartTime = 0;
    Vector4 playerInfo;
    float fadeTime = 0, lastTime = 0;
    std::string nextAnim;
    float colorTotalTime = 0, colorFadeTime = 0;
    Color fadeFromColor = Color::clear(), fadeToColor = Color::clear();
    std::map<std::string, PropertyData> clips;
    std::string curPlayName;

    void Awake() override;
    void LateUpdate() override;

    // Restarts currentAnimation now.
    void Play();
    // Switches to the clip named `clipeName`, after `fadeTime` seconds when that is above 0.
    void Play(const std::string& clipeName, float fadeTime);
    void Stop();
    void SetAnimSpeed(float speed);
    void SetOffsetColor(const Color& color);
    void SetAlpha(float alpha);
    bool SetFloatProperty(int nameID, float value);
    void SetMaterial(const std::shared_ptr<Material>& material);
    std::shared_ptr<Material> GetMaterial() const;
    bool HasClip(const std::string& clipName) const;
    // The clip's length, 0 for none (the indexer of scripts).
    float ClipLength(const std::string& clipName) const;
    std::shared_ptr<AnimationMapData> GetAnimationData(const std::string& clipName) const;

    void Init(FishPropertyData* property) override;
    float Play(FishController* controller, const std::string& name) override;
    void Pause(bool pause) override;
    bool IsPlaying(const std::string& clipName) override;
    void Speed(float speed) override { SetAnimSpeed(speed); }
    void SetColor(const Color& color) override { SetOffsetColor(color); }
    void FadeToColor(const Color& from, const Color& to, float time) override;
    AnimatorType GetAnimatorType() const override { return AnimatorType::GpuAnimator; }
    Renderer* GetRenderer() override {
        Prepare();
        return myRenderer.get();
    }
    void OnAddMat(const std::shared_ptr<Material>& mat) override;

    // Scene time, the clock of every value written.
    static float SceneTime();

private:
    // Takes the renderer, the property ids and the block once (also before Awake, for a
    // parent's GpuAnimation), and checks the clips and transitions.
    void Prepare();
    void Validate();
    // Whether Play(name, 0) finds a clip (by name, or by the "attack" rule).
    bool Resolves(const std::string& name) const;
    void Apply() { myRenderer->SetPropertyBlock(block); }
    // Holds the fish still on a clip that cannot be played (logged once per clip).
    void HoldStill(const AnimationMapData& clip);

    bool prepared_ = false;
    int idOffsetColor_ = 0, idAlphaCtrl_ = 0, idAnimTime_ = 0, idPauseTime_ = 0, idPlayVector_ = 0,
        idAnimSpeed_ = 0;
    std::set<const AnimationMapData*> reported_;
    std::set<std::string> brokenTransitions_;  // animName of transitions on a cycle
};

}  // namespace reef
