// Turns a horizontal swipe on the object into one script call: func(true) for a swipe to the
// right, func(false) otherwise, once the pointer has moved past the threshold.
#pragma once
#include <cstdint>
#include <string>

#include "binding/script_ref.h"
#include "engine/core/component.h"
#include "engine/ui/ui_handlers.h"

namespace reef {

class MyDrag : public Component,
               public IPointerDownHandler,
               public IDragHandler,
               public IPointerUpHandler {
public:
    std::string TypeName() const override { return "MyDrag"; }

    static constexpr std::int32_t state_null = 0;
    static constexpr std::int32_t state_touch = 1;
    static constexpr std::int32_t state_add = 2;

    MyDrag();

    float fingerActionSensitivity;  // pixels: 0.05 of the screen width when made
    float fingerBeginX = 0, fingerBeginY = 0;
    float fingerCurrentX = 0, fingerCurrentY = 0;
    float fingerSegmentX = 0, fingerSegmentY = 0;
    std::int32_t fingerTouchState = state_null;
    ScriptFunction func;

    void setFunc(ScriptFunction fuc) { func = std::move(fuc); }

    void Start() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
};

}  // namespace reef
