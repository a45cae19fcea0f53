/*
 * Turns pointer events into hover, press and selection state, and builds buttons, toggles and
 * exclusive toggle groups on it. A click must pass MayPress before it invokes onClick or flips a
 * toggle. Toggle changes run through Toggle::Set, which checks whether the group lets the toggle
 * go off and, when it goes on, has the group turn the others off; those calls come back into Set
 * for each of them.
 */
#include "engine/controls/ui_selectable.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_event_system.h"

namespace reef {

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(gameObject());
}

bool Selectable::MayPress(const PointerEventData& e) const {
    return e.button == PointerEventData::InputButton::Left && IsInteractable();
}

void Selectable::Select() {
    if (auto* es = EventSystem::current(); es && !es->alreadySelecting())
        es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (!MayPress(e)) return;
    pointerDown_ = true;
    if (auto* es = e.eventSystem() ? e.eventSystem() : EventSystem::current())
        es->SetSelectedGameObject(gameObject(), e);
}

void Selectable::OnPointerUp(PointerEventData& e) {
    // No interactable check here: a control that stops being interactable while held must still
    // lose its pressed flag.
    if (e.button == PointerEventData::InputButton::Left) pointerDown_ = false;
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
}

void Selectable::OnDisable() {
    pointerInside_ = pointerDown_ = false;
}

void Button::OnPointerClick(PointerEventData& e) {
    if (!MayPress(e)) return;
    onClick.Invoke();
}

// ---------------------------------------------------------------------------------------------

void ToggleGroup::Register(Toggle* t) {
    if (std::find(toggles_.begin(), toggles_.end(), Ref<Toggle>(t)) == toggles_.end())
        toggles_.emplace_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
    std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return r.get() == t || !r; });
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(),
                       [](const Ref<Toggle>& r) { return r && r->isOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& r : toggles_)
        if (r && r->isOn()) out.push_back(r.get());
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    bool old = allowSwitchOff;
    // Set refuses to turn off the last active toggle while this is false, so it is raised for the
    // loop and then put back.
    allowSwitchOff = true;
    // Works on a copy, since an onValueChanged listener may regroup toggles and so change toggles_
    // during the loop.
    for (auto& r : std::vector(toggles_))
        if (Toggle* t = r.get()) sendCallback ? t->set_isOn(false) : t->SetIsOnWithoutNotify(false);
    allowSwitchOff = old;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    for (auto& r : std::vector(toggles_)) {
        Toggle* t = r.get();
        if (!t || t == toggle) continue;
        sendCallback ? t->set_isOn(false) : t->SetIsOnWithoutNotify(false);
    }
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (ToggleGroup* old = group_.get()) old->Unregister(this);
    group_ = g;
    if (g) {
        g->Register(this);
        // The newcomer wins: joining while on turns the others off, with their callbacks.
        if (m_IsOn) g->NotifyToggleOn(this);
    }
}

void Toggle::Set(bool on, bool sendCallback) {
    if (m_IsOn == on) return;
    ToggleGroup* g = group_.get();
    // The last toggle on in a group that must keep one stays on.
    if (!on && g && !g->allowSwitchOff && isActiveAndEnabled()) {
        bool othersOn = false;
        for (auto* t : g->ActiveToggles()) othersOn |= t != this;
        if (!othersOn) return;
    }
    // Stored before the group is told, because a toggle being switched off looks for another one
    // that is on. With A on and B clicked, A finds B on, goes off and fires its callback before B
    // does.
    m_IsOn = on;
    if (on && g) g->NotifyToggleOn(this, sendCallback);
    if (sendCallback) onValueChanged.Invoke(m_IsOn);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (!MayPress(e)) return;
    set_isOn(!m_IsOn);
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = group_.get()) g->Unregister(this);
}

}  // namespace reef
