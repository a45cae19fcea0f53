#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui_event.h"
#include "engine/ui/ui_handlers.h"

namespace reef {

// Base of the controls: interactable flag, selection on press, hover and press state.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    bool interactable = true;

    // interactable, active and enabled, and no canvas group above forbids interaction.
    bool IsInteractable() const;
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }
    // Makes this the event system's selection.
    void Select();

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnSelect(BaseEventData&) override {}
    void OnDeselect(BaseEventData&) override {}
    void OnDisable() override;

protected:
    // Left button on an active, interactable control.
    bool MayPress(const PointerEventData& e) const;

private:
    bool pointerInside_ = false;
    bool pointerDown_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    std::string TypeName() const override { return "Button"; }
    UiEvent<> onClick;
    void OnPointerClick(PointerEventData& e) override;
};

class Toggle;

// Keeps at most one of its toggles on (exactly one unless allowSwitchOff).
class ToggleGroup : public Component {
public:
    std::string TypeName() const override { return "ToggleGroup"; }
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);
    // Turns the other toggles of the group off.
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);

private:
    friend class Toggle;
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    std::vector<Ref<Toggle>> toggles_;
};

// A switch that flips on click. `m_IsOn` is the authored value; set it through set_isOn so that
// onValueChanged fires.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    std::string TypeName() const override { return "Toggle"; }
    bool m_IsOn = false;
    UiEvent<bool> onValueChanged;

    bool isOn() const { return m_IsOn; }
    void set_isOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* g);

    void OnPointerClick(PointerEventData& e) override;
    void OnDestroy() override;

private:
    void Set(bool on, bool sendCallback);
    Ref<ToggleGroup> group_;
};

}  // namespace reef
