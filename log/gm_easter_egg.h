#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace reef {

// Reveals the hall screen's operator entry: survives scene changes and, every frame until it
// has found it, activates "Canvas/HallPanel/Panel/GM" (which may be inactive) once it exists.
class GMEasterEgg : public Component {
public:
    std::string TypeName() const override { return "GMEasterEgg"; }
    static constexpr const char* kPanelPath = "Canvas/HallPanel/Panel";

    Ref<GameObject> GM;

    void Start() override { GameObject::DontDestroyOnLoad(gameObject()); }
    void Update() override;

private:
    bool found_ = false;
};

}  // namespace reef
