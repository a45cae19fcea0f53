/*
 * Plays a fish's animation clips and tints whatever draws it: a UI image, a sprite or a skinned
 * mesh. Awake finds the Animator and the drawing component, Init fills the clip table that Play
 * reads, and FadeToColor queues timed fades that Update advances and removes. Mesh tinting works
 * on material copies kept in skinnedMaterials, taken on first need. FishShade is separate: it
 * keeps its own image showing the same sprite as a target image.
 */
#include "fish/fish_animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "fish/fish_controller.h"
#include "log/log.h"

namespace reef {

namespace {
MaterialColor ToMat(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}
// The clamp absorbs the overshoot of a fade's last frame: with total 1 and left -0.1 the raw t is
// 1.1, which becomes 1 and gives b.
Color Lerp(const Color& a, const Color& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}
constexpr const char* kMainColor = "_Color";
}  // namespace

void FishAnimator::Awake() {
    animator = Ref<Animator>(GetComponent<Animator>());
    if (animator) {
        if (animator->currentState() < 0) animator->Rebind();
        animtorState = animator->GetCurrentAnimatorStateInfo(0);
    }
    if (!(uiImg && img && skinnedRenderer)) {
        // The order sets the priority: an Image on this object ends the search, then a
        // SpriteRenderer, and only when both are missing are the children searched for a skinned
        // mesh.
        if ((uiImg = Ref<Image>(GetComponent<Image>()))) return;
        if ((img = Ref<SpriteRenderer>(GetComponent<SpriteRenderer>()))) return;
        for (auto* r : gameObject()->GetComponentsInChildren<SkinnedMeshRenderer>(true)) {
            // The first renderer that passes this test is taken and the rest are ignored.
            if (ActiveUpTo(r->gameObject(), gameObject())) {
                skinnedRenderer = Ref<SkinnedMeshRenderer>(r);
                break;
            }
        }
    }
}

void FishAnimator::OnEnable() {
    if (animator) animator->set_enabled(true);
}

void FishAnimator::OnDisable() {
    if (animator) animator->set_enabled(false);
}

// Replaces the whole table, so entries from an earlier property do not linger.
void FishAnimator::Init(FishPropertyData* property) {
    clips = ClipTable(property);
}

// Returns the clip's length as stored, not divided by its speed, or -1 for a name not in the
// table; in that case material, collider, Animator and curPlayName stay as they were.
float FishAnimator::Play(FishController* controller, const std::string& name) {
    auto it = clips.find(name);
    if (it == clips.end()) return -1;
    const PropertyData& clip = it->second;
    // A clip without a material leaves the sprite with the one it has.
    if (img && clip.mat) img->set_material(clip.mat);
    if (controller) controller->EnableCollider(clip.collision);
    if (animator) {
        animator->Play(name, 0);
        // Overwrites a value set earlier through Speed(), so a custom speed has to be set again
        // after each Play.
        animator->speed = clip.speed;
    }
    curPlayName = name;
    return clip.length;
}

// Puts the sprite back on the Idle clip's material, whichever clip ended. It does not start the
// Idle animation.
void FishAnimator::OnAnimationEnd(const std::string& /*name*/) {
    if (!img) return;
    if (auto it = clips.find("Idle"); it != clips.end() && it->second.mat)
        img->set_material(it->second.mat);
}

void FishAnimator::OnAnimationEvent(const AnimationEvent& e) {
    if (e.functionName == "OnAnimationEnd") OnAnimationEnd(e.stringParameter);
}

void FishAnimator::Speed(float speed) {
    if (animator) animator->speed = speed;
}

// Pausing switches the Animator off and leaves its speed alone. OnEnable switches it on again, so
// a pause does not outlast disabling and re-enabling this component.
void FishAnimator::Pause(bool pause) {
    if (animator) animator->set_enabled(!pause);
}

bool FishAnimator::IsPlaying(const std::string& name) {
    return !name.empty() && animtorState.IsName("Base Layer." + name);
}

// Callers must have checked skinnedRenderer. Null entries are dropped so that the colour loops can
// dereference each material unchecked.
void FishAnimator::TakeSkinnedCopies() {
    skinnedMaterials = skinnedRenderer->materials();
    std::erase(skinnedMaterials, nullptr);
}

void FishAnimator::SetColor(const Color& color) {
    if (uiImg) uiImg->color = color;
    if (img) img->color = color;
    if (!skinnedRenderer) return;
    if (skinnedMaterials.empty()) {
        auto shared = skinnedRenderer->sharedMaterial();
        // Until copies are taken, a colour the shared material already has needs no work, so none
        // are made.
        if (shared && shared->GetColor(kMainColor) == ToMat(color)) return;
        TakeSkinnedCopies();
    }
    // A fade still running on these materials overwrites this colour at its next Update.
    for (auto& m : skinnedMaterials) m->SetColor(kMainColor, ToMat(color));
}

void FishAnimator::FadeToColor(const Color& from, const Color& to, float time) {
    if (uiImg) StartFade({Fade::Target::Image, nullptr, from, to, time, time});
    if (img) StartFade({Fade::Target::Sprite, nullptr, from, to, time, time});
    if (!skinnedRenderer) return;
    if (!skinnedMaterials.empty()) {
        // Checks that each material now on the renderer is one of the copies held. If one is not,
        // the copies are taken again before the fades start, since fading the old ones would not
        // colour the material in use.
        bool match = true;
        for (auto& m : skinnedRenderer->sharedMaterials)
            if (std::find(skinnedMaterials.begin(), skinnedMaterials.end(), m) ==
                skinnedMaterials.end())
                match = false;
        if (!match) {
            TakeSkinnedCopies();
            LOG::Warn("instace mat not match!");
        }
    } else {
        TakeSkinnedCopies();
    }
    for (auto& m : skinnedMaterials) StartFade({Fade::Target::Material, m, from, to, time, time});
}

// The image and the sprite have a null mat, so each has at most one fade; mesh fades are told
// apart by material. The target must be non-null here, which FadeToColor ensures.
void FishAnimator::StartFade(Fade f) {
    // A new fade of the same target replaces the running one.
    std::erase_if(fades_, [&](const Fade& o) { return o.target == f.target && o.mat == f.mat; });
    // Written as !(total > 0) so that NaN is caught along with zero and negative times. These and
    // an infinite time jump straight to the end colour, because Update divides by total and counts
    // left down to zero.
    const bool now = !(f.total > 0) || !std::isfinite(f.total);
    const Color start = now ? f.to : f.from;
    switch (f.target) {
        case Fade::Target::Image: uiImg->color = start; break;
        case Fade::Target::Sprite: img->color = start; break;
        case Fade::Target::Material: f.mat->SetColor(kMainColor, ToMat(start)); break;
    }
    if (!now) fades_.push_back(std::move(f));
}

void FishAnimator::Update() {
    if (fades_.empty()) return;
    const float dt = Time::deltaTime();
    for (auto& f : fades_) {
        f.left -= dt;
        // With total 2 and dt 0.5, the first step leaves 1.5 and gives t = (2 - 1.5) / 2 = 0.25.
        const Color c = Lerp(f.from, f.to, (f.total - f.left) / f.total);
        switch (f.target) {
            case Fade::Target::Image:
                // Checked again on each frame because the handle may have become null since the
                // fade started.
                if (uiImg) uiImg->color = c;
                break;
            case Fade::Target::Sprite:
                if (img) img->color = c;
                break;
            case Fade::Target::Material: f.mat->SetColor(kMainColor, ToMat(c)); break;
        }
    }
    // Removal comes after the loop, so a finished fade has already written its end colour.
    std::erase_if(fades_, [](const Fade& f) { return f.left <= 0; });
}

// Asks the Animator for the clip on layer 0 rather than returning curPlayName; when there is no
// clip to name, the answer is "Idle".
std::string FishAnimator::Current() {
    if (!animator) {
        LOG::Log("FishAnimator current animator is null");
        return "Idle";
    }
    auto infos = animator->GetCurrentAnimatorClipInfo(0);
    if (infos.empty()) {
        LOG::Log("FishAnimator current clipInfos is null or len <= 0");
        return "Idle";
    }
    if (!infos[0].clip) {
        LOG::Log("FishAnimator current clipInfo clip is null");
        return "Idle";
    }
    return infos[0].clip->name;
}

void FishShade::Start() {
    m_Image = Ref<Image>(GetComponent<Image>());
    // A targetImage already set wins over the path. The path is looked up from the topmost
    // ancestor, not from this object, and just once, so a target created later is not picked up.
    if (!targetImage && !targetImagePath.empty()) {
        GameObject* root = gameObject();
        while (root->parent()) root = root->parent();
        if (GameObject* at = root->FindChild(targetImagePath))
            targetImage = Ref<Image>(at->GetComponent<Image>());
    }
}

void FishShade::Update() {
    Image* target = targetImage.get();
    Image* own = m_Image.get();
    if (own && target && target->sprite != own->sprite) own->sprite = target->sprite;
}

}  // namespace reef
