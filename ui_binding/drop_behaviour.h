#pragma once
#include <string>

#include "binding/script_ref.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui_handlers.h"

namespace reef {

// Calls dropFunc(obj, pointer event) when a drag ends over its object. An object may carry
// several, each with its own function.
class DropBehaviour : public Component, public IDropHandler {
public:
    std::string TypeName() const override { return "DropBehaviour"; }

    ScriptFunction dropFunc;
    Ref<GameObject> obj;

    void OnDrop(PointerEventData& e) override;
    // Releases the function.
    void OnDestroy() override { dropFunc.Reset(); }
};

}  // namespace reef
