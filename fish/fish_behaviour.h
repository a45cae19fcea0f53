// The fish-behaviour contract: a fish plays named clips through one of two animators and wears
// extra materials (additive overlays, whole replacements) that scripts fetch by key.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/material.h"
#include "engine/base/ui_color.h"
#include "engine/core/component.h"
#include "engine/render/renderer.h"

namespace reef {

class FishController;
class GameObject;

// Per-clip play settings authored on the fish template.
struct PropertyData {
    std::string name;
    bool collision = true;  // hit boxes on while the clip plays
    bool loop = false;      // authored with the clip; not read here
    float speed = 1;
    float length = 1;               // seconds, returned by Play
    std::shared_ptr<Material> mat;  // sprite fish: the material while the clip plays
};

// The fish root's clip list. Template form:
//   "properties": [ { "name": "Idle", "collision": true, "loop": true, "speed": 1,
//                     "length": 1.5, "mat": "Materials/Fish01" } ]  (all but "name" optional)
class FishPropertyData : public Component {
public:
    std::string TypeName() const override { return "FishPropertyData"; }
    std::vector<PropertyData> properties;
};

enum class AnimatorType { FishAnimator = 0, GpuAnimator = 1 };

class FishBehaviour : public Component {
public:
    // Fetches the material for a key (a script function); null for none.
    using GetMatFun = std::function<std::shared_ptr<Material>(const std::string& key)>;

    std::map<std::string, std::shared_ptr<Material>> additiveMats;
    std::map<std::string, std::shared_ptr<Material>> cacheMats;
    std::shared_ptr<Material> shareSrcMat;

    virtual void Init(FishPropertyData* property) = 0;
    // The clip's length, or -1 for a name without play settings.
    virtual float Play(FishController* controller, const std::string& name) = 0;
    virtual void Pause(bool pause) = 0;
    virtual bool IsPlaying(const std::string& name) = 0;
    virtual void Speed(float speed) = 0;
    virtual void SetColor(const Color& color) = 0;
    virtual void FadeToColor(const Color& from, const Color& to, float time) = 0;
    virtual AnimatorType GetAnimatorType() const = 0;
    virtual Renderer* GetRenderer() = 0;
    virtual void OnAddMat(const std::shared_ptr<Material>& /*mat*/) {}

    // Appends the key's overlay to the renderer's materials; null when it is already there or
    // there is none.
    std::shared_ptr<Material> AdditiveMat(const std::string& key, const GetMatFun& getMatFun);
    void RemoveAdditiveMat(const std::string& key);
    // Makes the key's material the renderer's material, remembering the source material once.
    std::shared_ptr<Material> ReplaceMat(const std::string& key, const GetMatFun& getMatFun);
    void ResetToSrcMat();

    // Whether `go` and every object up to `root` are active themselves (also while the tree
    // is being activated, when lower objects do not read as active in the hierarchy yet).
    static bool ActiveUpTo(const GameObject* go, const GameObject* root);

protected:
    // The clip table of `property` by name; a name listed twice is logged as an error naming
    // the object, and the first entry stands.
    std::map<std::string, PropertyData> ClipTable(const FishPropertyData* property) const;
    // "<TypeName> '<object path>'" for messages.
    std::string Who() const;
};

}  // namespace reef
