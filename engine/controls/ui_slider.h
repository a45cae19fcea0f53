#pragma once
#include <string>

#include "engine/controls/ui_selectable.h"
#include "engine/ui/ui_event.h"

namespace reef {

// A value between minValue and maxValue, set by pressing or dragging on the slider's
// rectangle: the pointer's position along the slider's direction, as a fraction of the
// rectangle, gives the normalised value. `m_Value` is the authored value; set it through
// set_value so that onValueChanged fires (only when the value actually changes).
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    std::string TypeName() const override { return "Slider"; }
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Direction direction = Direction::LeftToRight;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float m_Value = 0;
    UiEvent<float> onValueChanged;

    float value() const;
    void set_value(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void set_normalizedValue(float n);

    void OnEnable() override { Set(m_Value, false); }  // authored values are clamped
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;

private:
    void Set(float v, bool sendCallback);
    float Clamp(float v) const;
    void UpdateDrag(const PointerEventData& e);
};

}  // namespace reef
