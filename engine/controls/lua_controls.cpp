/*
 * Exposes the controls to Lua as classes whose script names map to C++ members. Simple fields are
 * bound by member pointer, values with side effects go through their getter and setter, and events
 * are read through EventOf. Authored fields without a property of their own are added from the
 * descriptions in ComponentRegistry, so those must exist before the binding starts.
 * RegisterControlsBindings hands the whole function to the binding list under one name.
 */
#include "engine/controls/lua_controls.h"

#include <string>

#include "binding/component_fields.h"
#include "engine/controls/controls_registry.h"
#include "engine/controls/ui_input_field.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/controls/ui_selectable.h"
#include "engine/controls/ui_slider.h"
#include "engine/core/component.h"
#include "engine/ui/lua_ui_event.h"
#include "engine/ui/ui_rect_transform.h"  // ui_scroll_rect.h uses it inline
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef::lua {

void BindControls(lua_State* L) {
    // The field descriptions drive part of the properties below.
    RegisterControlComponents();
    // Bound ahead of Button, Toggle, Slider and InputField, which name it as their base and take
    // interactable, IsInteractable and Select from it.
    Class<Selectable>(L, "Selectable")
        .Base<Component>()
        .Field("interactable", &Selectable::interactable)
        .Method("IsInteractable", &Selectable::IsInteractable)
        .Method("Select", &Selectable::Select);

    // The event has a getter and no setter: scripts can reach the event object but not replace it.
    // The other events below follow the same pattern.
    Class<Button>(L, "Button").Base<Selectable>().Property("onClick", [](Button& b) {
        return EventOf(b, &Button::onClick);
    });

    // Toggle needs no BindRegisteredFields call: of its registered fields, interactable comes from
    // the base and isOn is written out here so that an assignment runs set_isOn instead of storing
    // into m_IsOn.
    Class<Toggle>(L, "Toggle")
        .Base<Selectable>()
        .Property("isOn", &Toggle::isOn, &Toggle::set_isOn)
        .Property("group", &Toggle::group, &Toggle::SetGroup)
        .Property("onValueChanged", [](Toggle& t) { return EventOf(t, &Toggle::onValueChanged); })
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
    // Lambdas stand in for member pointers where a call may leave out arguments, since a member
    // pointer does not carry C++ default arguments. SetAllTogglesOff takes two, one for a call
    // without sendCallback and one for a call with it.
    Class<ToggleGroup>(L, "ToggleGroup")
        .Base<Component>()
        .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
        .Method("ActiveToggles", &ToggleGroup::ActiveToggles)
        .Method(
            "SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(); },
            [](ToggleGroup& g, bool sendCallback) { g.SetAllTogglesOff(sendCallback); })
        .Method("NotifyToggleOn", [](ToggleGroup& g, Toggle* t) { g.NotifyToggleOn(t); });
    // Names the class again to get a handle for the generated fields; for this class that is
    // allowSwitchOff.
    BindRegisteredFields(L, Class<ToggleGroup>(L, "ToggleGroup"));

    Class<Slider>(L, "Slider")
        .Base<Selectable>()
        .Property("value", &Slider::value, &Slider::set_value)
        .Property("normalizedValue", &Slider::normalizedValue, &Slider::set_normalizedValue)
        .Property("onValueChanged", [](Slider& s) { return EventOf(s, &Slider::onValueChanged); })
        .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
    // Supplies direction, minValue, maxValue and wholeNumbers. "value" is registered too, but its
    // property above must stay in charge, or assignments would skip set_value and its event.
    BindRegisteredFields(L, Class<Slider>(L, "Slider"));
    // The dotted name puts the enum under its class for scripts, so a new enumerator in C++ also
    // needs an entry in this list.
    Enum<Slider::Direction>(L, "Slider.Direction",
                            {{"LeftToRight", Slider::Direction::LeftToRight},
                             {"RightToLeft", Slider::Direction::RightToLeft},
                             {"BottomToTop", Slider::Direction::BottomToTop},
                             {"TopToBottom", Slider::Direction::TopToBottom}});

    Class<InputField>(L, "InputField")
        .Base<Selectable>()
        .Property("text", &InputField::text, &InputField::set_text)
        .Property("isFocused", &InputField::isFocused)
        .Property("onValueChanged",
                  [](InputField& f) { return EventOf(f, &InputField::onValueChanged); })
        .Property("onEndEdit", [](InputField& f) { return EventOf(f, &InputField::onEndEdit); })
        .Method("SetTextWithoutNotify", &InputField::SetTextWithoutNotify)
        .Method("ActivateInputField", &InputField::ActivateInputField)
        .Method("DeactivateInputField", &InputField::DeactivateInputField);
    // Supplies characterLimit; text keeps its property above, which applies the limit and sends
    // the event.
    BindRegisteredFields(L, Class<InputField>(L, "InputField"));

    // Here the finished class goes straight into BindRegisteredFields, which supplies the paths,
    // the axis switches and the movement settings. The positions, content, viewport and velocity
    // have setters, while dragging is read-only because the drag handlers own it.
    BindRegisteredFields(
        L, Class<ScrollRect>(L, "ScrollRect")
               .Base<Component>()
               .Property("normalizedPosition", &ScrollRect::normalizedPosition,
                         &ScrollRect::set_normalizedPosition)
               .Property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
                         &ScrollRect::set_horizontalNormalizedPosition)
               .Property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
                         &ScrollRect::set_verticalNormalizedPosition)
               .Property("content", &ScrollRect::content, &ScrollRect::set_content)
               .Property("viewport", &ScrollRect::viewport, &ScrollRect::set_viewport)
               .Property("velocity", &ScrollRect::velocity, &ScrollRect::set_velocity)
               .Property("dragging", &ScrollRect::dragging)
               .Property("onValueChanged",
                         [](ScrollRect& s) { return EventOf(s, &ScrollRect::onValueChanged); })
               .Method("StopMovement", &ScrollRect::StopMovement));
    Enum<ScrollRect::MovementType>(L, "ScrollRect.MovementType",
                                   {{"Unrestricted", ScrollRect::MovementType::Unrestricted},
                                    {"Elastic", ScrollRect::MovementType::Elastic},
                                    {"Clamped", ScrollRect::MovementType::Clamped}});
}

}  // namespace reef::lua

namespace reef {

void RegisterControlsBindings() {
    lua::Bindings::Add("controls", &lua::BindControls);
}

}  // namespace reef
