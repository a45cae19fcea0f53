// The fish root's entry point for scripts: plays clips through the fish's behaviour and
// switches its hit boxes.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "fish/fish_behaviour.h"

namespace reef {

class FishController : public Component {
public:
    std::string TypeName() const override { return "FishController"; }

    // The behaviour: set by code or scripts, or found when awoken from `controllerPath` (an
    // object path below this one; empty: the first behaviour on this object or below).
    Ref<FishBehaviour> controller;
    std::string controllerPath;
    Ref<FishPropertyData> property;
    std::vector<Ref<Component>> colliders;
    bool enableCollider = true;

    // The component types collected as hit boxes (by type name, so the physics layer needs no
    // link to this one).
    static inline std::vector<std::string> colliderTypes{"BoxCollider2D"};

    void Awake() override;
    float Play(const std::string& name);
    void Speed(float speed);
    bool IsPlaying(const std::string& name);
    void EnableCollider(bool state);
};

}  // namespace reef
