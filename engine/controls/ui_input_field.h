#pragma once
#include <string>

#include "engine/controls/ui_selectable.h"
#include "engine/ui/ui_event.h"

namespace reef {

// A single-line text input. Pressing it selects and activates it; while active and selected it
// takes the frame's typed text (Input::inputString): '\b' deletes the last character, '\n' or
// '\r' ends the edit. Deselecting (a press elsewhere) or DeactivateInputField ends it too.
// onValueChanged fires once per frame in which the text changed by typing, and on set_text;
// onEndEdit fires once per edit when it ends. `m_Text` is the authored value; characterLimit
// counts characters (UTF-8 code points), 0 for none.
class InputField : public Selectable, public IUpdateSelectedHandler {
public:
    std::string TypeName() const override { return "InputField"; }

    std::string m_Text;
    int characterLimit = 0;
    UiEvent<std::string> onValueChanged;
    UiEvent<std::string> onEndEdit;

    const std::string& text() const { return m_Text; }
    void set_text(std::string t) { SetText(std::move(t), true); }
    void SetTextWithoutNotify(std::string t) { SetText(std::move(t), false); }
    bool isFocused() const { return focused_; }

    // Starts editing (and selects the field); does nothing unless it is interactable.
    void ActivateInputField();
    // Ends the edit, sending onEndEdit, when it is active.
    void DeactivateInputField();

    void OnPointerDown(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void OnUpdateSelected(BaseEventData& e) override;
    void OnDisable() override;

private:
    void SetText(std::string t, bool sendCallback);
    bool focused_ = false;
};

}  // namespace reef
