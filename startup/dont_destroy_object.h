#pragma once
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace reef {

// Keeps its scene object alive across scene changes.
class DontDestroyObject : public Component {
public:
    std::string TypeName() const override { return "DontDestroyObject"; }
    void Awake() override { GameObject::DontDestroyOnLoad(gameObject()); }
};

}  // namespace reef
