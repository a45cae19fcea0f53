/*
 * Plays baked clips by writing start time, uv range, speed and pause state into a property block
 * instead of stepping frames. Play by name picks a clip and the plain Play starts it; the Play
 * that takes a controller adds hit boxes, speed and the follow-up transition. LateUpdate runs two
 * countdowns, one for the queued clip and one for the colour fade. Methods that write the block
 * run Prepare first, so they also work before Awake.
 */
#include "fish/gpu_map_animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "fish/fish_controller.h"

namespace reef {

namespace {
bool Finite(const Color& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}
}  // namespace

float GpuMapAnimator::SceneTime() {
    return Time::timeSinceLevelLoad();
}

void GpuMapAnimator::Prepare() {
    if (prepared_) return;
    prepared_ = true;
    myRenderer = Ref<Renderer>(GetComponent<Renderer>());
    idOffsetColor_ = Shader::PropertyToID("_OffsetColor");
    idAlphaCtrl_ = Shader::PropertyToID("_AlphaCtrl");
    idAnimTime_ = Shader::PropertyToID("_AnimTime");
    idPauseTime_ = Shader::PropertyToID("_PauseTime");
    idPlayVector_ = Shader::PropertyToID("_PlayVector");
    idAnimSpeed_ = Shader::PropertyToID("_AnimSpeed");
    if (myRenderer) myRenderer->GetPropertyBlock(block);
    Validate();
}

void GpuMapAnimator::Validate() {
    std::set<std::string> names;
    for (auto& a : animations) {
        if (!a) continue;
        if (a->animName.empty())
            Debug::LogError(Who() + ": an animation map clip has no name");
        else if (!a->playable())
            Debug::LogError(Who() + ": clip '" + a->animName +
                            "' has no playable length (animLen must be above 0)");
        names.insert(a->animName);
    }
    if (!animController) return;
    for (auto& t : animController->transitions) {
        if (t.animName.empty() || t.toName.empty())
            Debug::LogError(Who() + ": a transition without a clip name ('" + t.animName +
                            "' -> '" + t.toName + "')");
        else if (!Resolves(t.animName) || !Resolves(t.toName))
            Debug::LogError(Who() + ": transition '" + t.animName + "' -> '" + t.toName +
                            "' names a clip the animator does not have");
    }
    // A chain of transitions that comes back to where it started.
    for (auto& t : animController->transitions) {
        // Follows the first transition out of each clip until there is none or a name repeats.
        // With attack -> swim and swim -> attack the chain is attack, swim, and the next name is
        // attack again: a cycle.
        std::vector<std::string> chain{t.animName};
        const AnimatorTransitionData* at = animController->Find(t.animName);
        while (at && std::find(chain.begin(), chain.end(), at->toName) == chain.end()) {
            chain.push_back(at->toName);
            at = animController->Find(at->toName);
        }
        // A chain that runs into a loop it is not part of is passed over; the loop's own members
        // report it, once.
        if (!at || at->toName != t.animName || brokenTransitions_.count(t.animName)) continue;
        std::string text;
        for (auto& n : chain) text += n + " -> ";
        Debug::LogError(Who() + ": transitions form a cycle (" + text + t.animName +
                        "); they are not followed");
        brokenTransitions_.insert(chain.begin(), chain.end());
    }
}

void GpuMapAnimator::Awake() {
    Prepare();
    if (playAutomatically) Play();
}

void GpuMapAnimator::HoldStill(const AnimationMapData& clip) {
    if (reported_.insert(&clip).second)
        Debug::LogError(Who() + ": clip '" + clip.animName +
                        "' cannot play (animLen must be a number above 0); the fish holds still");
    pause = true;
    StartTime = SceneTime();
    // A uv span of 0 over a length of 1 stands in for the clip's own numbers, which may be zero or
    // not finite.
    playerInfo = {std::isfinite(clip.startUv) ? clip.startUv : 0, 0, 1, 0};
    block.SetFloat(idAnimTime_, StartTime);
    block.SetVector(idPlayVector_, playerInfo);
    block.SetFloat(idPauseTime_, 0);
    Apply();
}

void GpuMapAnimator::Play() {
    Prepare();
    if (!myRenderer || !currentAnimation) return;
    const AnimationMapData& clip = *currentAnimation;
    if (!clip.playable()) return HoldStill(clip);
    pause = false;
    StartTime = SceneTime();
    // The order is uv start, uv length, seconds, loop flag. A looping clip with startUv 0, lenUv
    // 0.5 and animLen 2 gives {0, 0.5, 2, 1}.
    playerInfo = {clip.startUv, clip.lenUv, clip.animLen, clip.loops() ? 1.0f : 0.0f};
    block.SetFloat(idAnimTime_, StartTime);
    block.SetVector(idPlayVector_, playerInfo);
    block.SetFloat(idPauseTime_, -1);
    // The negated test replaces zero, negative and NaN speeds with 1; a positive speed set earlier
    // stays.
    if (!(block.GetFloat(idAnimSpeed_) > 0)) block.SetFloat(idAnimSpeed_, 1);
    Apply();
}

void GpuMapAnimator::Play(const std::string& clipeName, float fade) {
    Prepare();
    if (animations.empty()) return;
    // A positive fade blends nothing: the new name waits in nextAnim while the current clip runs
    // on, and LateUpdate plays it when the time is up.
    if (fade > 0 && clipeName != nextAnim) {
        fadeTime = lastTime = fade;
        nextAnim = clipeName;
        return;
    }
    // The clip that is already current is not restarted; its start time and pause state stay.
    if (currentAnimation && currentAnimation->animName == clipeName) return;
    for (auto& a : animations) {
        if (a && a->animName == clipeName) {
            currentAnimation = a;
            Play();
            return;
        }
    }
    // A name with "attack" in it but no exact clip falls back to clips with "attack" in their
    // names, and the last of them in the list ends up current. Other unknown names change nothing.
    if (clipeName.find("attack") == std::string::npos) return;
    for (auto& a : animations) {
        if (a && a->animName.find("attack") != std::string::npos) {
            currentAnimation = a;
            Play();
        }
    }
}

void GpuMapAnimator::Stop() {
    Prepare();
    if (!myRenderer) return;
    block.SetFloat(idPauseTime_, 0);
    block.SetFloat(idAnimTime_, StartTime);
    Apply();
}

void GpuMapAnimator::SetAnimSpeed(float speed) {
    Prepare();
    if (!(speed > 0) || !std::isfinite(speed) || !myRenderer) return;
    block.SetFloat(idAnimSpeed_, speed);
    Apply();
}

void GpuMapAnimator::SetOffsetColor(const Color& color) {
    Prepare();
    if (!myRenderer) return;
    if (!Finite(color)) {
        Debug::LogError(Who() + ": SetOffsetColor ignores a colour that is not a number");
        return;
    }
    block.SetVector(idOffsetColor_, {color.r, color.g, color.b, color.a});
    Apply();
}

void GpuMapAnimator::SetAlpha(float alpha) {
    Prepare();
    if (!myRenderer) return;
    if (std::isnan(alpha)) {
        Debug::LogError(Who() + ": SetAlpha ignores a value that is not a number");
        return;
    }
    // Values below 0.01 become 0: 0.005 is sent as 0, while 0.02 is sent unchanged.
    block.SetFloat(idAlphaCtrl_, alpha < 0.01f ? 0 : alpha);
    Apply();
}

bool GpuMapAnimator::SetFloatProperty(int nameID, float value) {
    Prepare();
    if (!myRenderer) return false;
    if (std::isnan(value)) {
        Debug::LogError(Who() + ": SetFloatProperty '" + Shader::IDToName(nameID) +
                        "' ignores a value that is not a number");
        return false;
    }
    block.SetFloat(nameID, value);
    Apply();
    return true;
}

void GpuMapAnimator::SetMaterial(const std::shared_ptr<Material>& material) {
    Prepare();
    if (myRenderer && material) myRenderer->set_material(material);
}

std::shared_ptr<Material> GpuMapAnimator::GetMaterial() const {
    return myRenderer ? myRenderer->sharedMaterial() : nullptr;
}

std::shared_ptr<AnimationMapData> GpuMapAnimator::GetAnimationData(
    const std::string& clipName) const {
    for (auto& a : animations)
        if (a && a->animName == clipName) return a;
    return nullptr;
}

bool GpuMapAnimator::HasClip(const std::string& clipName) const {
    return GetAnimationData(clipName) != nullptr;
}

float GpuMapAnimator::ClipLength(const std::string& clipName) const {
    auto a = GetAnimationData(clipName);
    return a ? a->animLen : 0;
}

// Follows the same "attack" fallback as Play by name, so the checks accept the names Play would
// find; change the two together.
bool GpuMapAnimator::Resolves(const std::string& name) const {
    if (HasClip(name)) return true;
    if (name.find("attack") == std::string::npos) return false;
    for (auto& a : animations)
        if (a && a->animName.find("attack") != std::string::npos) return true;
    return false;
}

void GpuMapAnimator::Init(FishPropertyData* property) {
    clips = ClipTable(property);
    for (auto& [name, p] : clips)
        if (!Resolves(name))
            Debug::LogError(Who() + ": clip '" + name +
                            "' has play settings but no animation map clip");
}

// A name without settings returns -1 before anything is touched, hit boxes included. Otherwise the
// result is the length from the play settings, not the clip's animLen.
float GpuMapAnimator::Play(FishController* controller, const std::string& name) {
    auto it = clips.find(name);
    if (it == clips.end()) return -1;
    const PropertyData item = it->second;
    if (controller) controller->EnableCollider(item.collision);
    Play(name, 0);
    SetAnimSpeed(item.speed);
    curPlayName = name;
    // Cancels the follow-up of the previous clip, which LateUpdate would otherwise still start.
    fadeTime = 0;
    if (currentAnimation && !currentAnimation->loops() && animController &&
        currentAnimation->playable() && !brokenTransitions_.count(currentAnimation->animName)) {
        // An attack clip with animLen 1.2 and a transition to swim puts 1.2 in lastTime, and
        // LateUpdate plays swim when that has run out. The lookup uses the current clip's own
        // name, as the fallback may have picked another than the one asked for.
        if (auto* t = animController->Find(currentAnimation->animName)) {
            fadeTime = lastTime = currentAnimation->animLen;
            nextAnim = t->toName;
        }
    }
    return item.length;
}

void GpuMapAnimator::Pause(bool p) {
    Prepare();
    if (!myRenderer) return;
    pause = p;
    // Started at 10 and paused at 12.5, this stores 2.5; -1 marks a running clip.
    block.SetFloat(idPauseTime_, p ? SceneTime() - StartTime : -1);
    Apply();
}

// Compares names only, so a paused or stopped clip still counts.
bool GpuMapAnimator::IsPlaying(const std::string& clipName) {
    return currentAnimation && currentAnimation->animName == clipName;
}

void GpuMapAnimator::FadeToColor(const Color& from, const Color& to, float time) {
    colorTotalTime = time;
    if (!(time > 0) || !std::isfinite(time)) {
        colorFadeTime = 0;
        SetOffsetColor(to);
        return;
    }
    SetOffsetColor(from);
    fadeFromColor = from;
    fadeToColor = to;
    colorFadeTime = time;
}

void GpuMapAnimator::LateUpdate() {
    if (fadeTime > 0) {
        if (lastTime > 0) lastTime -= Time::deltaTime();
        if (lastTime <= 0) {
            // The queue is emptied before playing. Play by name looks up no transitions, so a clip
            // reached this way starts no follow-up of its own.
            const std::string next = std::move(nextAnim);
            fadeTime = lastTime = 0;
            nextAnim.clear();
            if (!next.empty()) Play(next, 0);
        }
    }
    if (colorFadeTime > 0) {
        colorFadeTime -= Time::deltaTime();
        // With a total of 2 and 1.5 left, t is (2 - 1.5) / 2 = 0.25. The division is sound because
        // FadeToColor starts the countdown only for a positive, finite time.
        const float t = std::clamp((colorTotalTime - colorFadeTime) / colorTotalTime, 0.0f, 1.0f);
        const Color& a = fadeFromColor;
        const Color& b = fadeToColor;
        if (t >= 1) return SetOffsetColor(b);
        SetOffsetColor({a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                        a.a + (b.a - a.a) * t});
    }
}

// Gives a newly fetched material the animation map and main texture of the material worn now.
// AdditiveMat and ReplaceMat call this before they change the renderer, so sharedMaterial is still
// the earlier one.
void GpuMapAnimator::OnAddMat(const std::shared_ptr<Material>& mat) {
    Prepare();
    if (!mat || !myRenderer) return;
    auto shared = myRenderer->sharedMaterial();
    if (!shared) return;
    if (mat->HasProperty("_AnimMap"))
        mat->SetTextureName("_AnimMap", shared->GetTextureName("_AnimMap"));
    if (mat->HasProperty("_FillMainTex"))
        mat->SetTextureName("_FillMainTex", shared->GetTextureName("_MainTex"));
}

}  // namespace reef
