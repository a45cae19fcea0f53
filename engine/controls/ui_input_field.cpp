/*
 * Turns selection and typed characters into edits of one UTF-8 string. A press or a selection
 * starts the edit, OnUpdateSelected applies the frame's input, and a line end, deselection or
 * disabling finishes it. focused_ guards both ends, so repeated calls start or finish an edit
 * once. Text changes pass through SetText, which applies the limit and drops changes that leave
 * the text equal.
 */
#include "engine/controls/ui_input_field.h"

#include "engine/input/input.h"
#include "engine/ui/ui_event_system.h"

namespace reef {

namespace {
// UTF-8 continuation bytes have the form 10xxxxxx; other bytes start a character.
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t CodePoints(const std::string& s) {
    std::size_t n = 0;
    for (char c : s) n += !IsContinuation(c);
    return n;
}

void PopCodePoint(std::string& s) {
    while (!s.empty() && IsContinuation(s.back())) s.pop_back();
    if (!s.empty()) s.pop_back();
}

// Cuts `s` to at most `limit` code points (0: no limit).
void Limit(std::string& s, int limit) {
    if (limit <= 0) return;
    std::size_t n = 0, i = 0;
    // Stops at the first byte of the character after the limit, so none is split: "aéb" with limit
    // 2 breaks at byte 3 and keeps "aé".
    for (; i < s.size(); ++i)
        if (!IsContinuation(s[i]) && n++ == std::size_t(limit)) break;
    s.resize(i);
}
}  // namespace

void InputField::SetText(std::string t, bool sendCallback) {
    Limit(t, characterLimit);
    if (t == m_Text) return;
    m_Text = std::move(t);
    if (sendCallback) onValueChanged.Invoke(m_Text);
}

void InputField::ActivateInputField() {
    if (focused_ || !IsInteractable()) return;
    // Set before selecting, because OnSelect calls this method again and must find the edit
    // already started.
    focused_ = true;
    if (auto* es = EventSystem::current();
        es && es->currentSelectedGameObject() != gameObject() && !es->alreadySelecting())
        es->SetSelectedGameObject(gameObject());
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared first, so a listener that deactivates the field again does not send onEndEdit twice.
    focused_ = false;
    onEndEdit.Invoke(m_Text);
}

void InputField::OnPointerDown(PointerEventData& e) {
    if (!MayPress(e)) return;
    Selectable::OnPointerDown(e);
    ActivateInputField();  // also when still selected after an edit ended
}

void InputField::OnSelect(BaseEventData&) {
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData&) {
    DeactivateInputField();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

void InputField::OnUpdateSelected(BaseEventData& e) {
    if (!focused_) return;
    const std::string& typed = Input::inputString();
    if (typed.empty()) return;
    e.Use();
    // Edits gather in a copy, giving one onValueChanged for the frame however many characters
    // arrived.
    std::string next = m_Text;
    bool submit = false;
    for (std::size_t i = 0; i < typed.size() && !submit; ++i) {
        char c = typed[i];
        if (c == '\b') {
            PopCodePoint(next);
        } else if (c == '\n' || c == '\r') {
            submit = true;
        } else if (characterLimit <= 0 || CodePoints(next) < std::size_t(characterLimit) ||
                   IsContinuation(c)) {
            // A continuation byte passes even at the limit, as its first byte was already counted:
            // with limit 1, both bytes of "é" must go in.
            next += c;
        } else {  // over the limit: skip the whole character
            while (i + 1 < typed.size() && IsContinuation(typed[i + 1])) ++i;
        }
    }
    SetText(std::move(next), true);
    // Follows SetText, so onEndEdit carries the new text. Input after the line end is dropped.
    if (submit) DeactivateInputField();
}

}  // namespace reef
