#pragma once
#include <functional>
#include <string>

#include "binding/script_ref.h"
#include "engine/core/component.h"
#include "engine/ui/ui_handlers.h"

namespace reef {

// Forwards the pointer and selection events of its object to callbacks, each called with the
// listener's own scene object. A callback that is not set is skipped.
class PointerEventListener : public Component,
                             public IPointerClickHandler,
                             public IPointerDownHandler,
                             public IPointerEnterHandler,
                             public IPointerExitHandler,
                             public IPointerUpHandler,
                             public ISelectHandler,
                             public IUpdateSelectedHandler {
public:
    using VoidDelegate = std::function<void(GameObject* go)>;

    // A callback that calls a script function; scripts read back the function they set.
    struct ScriptCallback {
        ScriptFunction fn;
        void operator()(GameObject* go) const { fn.Call(go); }
    };

    std::string TypeName() const override { return "PointerEventListener"; }

    VoidDelegate onClick;
    VoidDelegate onDown;
    VoidDelegate onEnter;
    VoidDelegate onExit;
    VoidDelegate onUp;
    VoidDelegate onSelect;
    VoidDelegate onUpdateSelect;

    // The object's listener, added when it has none; null for a null object.
    static PointerEventListener* Get(GameObject* go);

    void OnPointerClick(PointerEventData&) override { Fire(onClick); }
    void OnPointerDown(PointerEventData&) override { Fire(onDown); }
    void OnPointerEnter(PointerEventData&) override { Fire(onEnter); }
    void OnPointerExit(PointerEventData&) override { Fire(onExit); }
    void OnPointerUp(PointerEventData&) override { Fire(onUp); }
    void OnSelect(BaseEventData&) override { Fire(onSelect); }
    void OnUpdateSelected(BaseEventData&) override { Fire(onUpdateSelect); }

private:
    void Fire(const VoidDelegate& d) {
        // A copy: the callback may replace itself.
        if (VoidDelegate call = d) call(gameObject());
    }
};

}  // namespace reef
