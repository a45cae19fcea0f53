/*
 * Describes the control components to ComponentRegistry: a type name for each, with its authored
 * fields under the names that templates and scripts use. Member pointers tie a name to its
 * storage, so the names here and the classes' members have to change together. BindControls calls
 * the function before it binds the classes, because BindRegisteredFields works from these
 * descriptions; RegisterEngineControls calls it as well, and the repeat call returns at once.
 */
#include "engine/controls/controls_registry.h"

#include "engine/controls/ui_input_field.h"
#include "engine/controls/ui_list_view.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/controls/ui_selectable.h"
#include "engine/controls/ui_slider.h"
#include "engine/core/component_registry.h"
#include "engine/ui/ui_rect_transform.h"  // ui_scroll_rect.h uses it inline

namespace reef {

void RegisterControlComponents() {
    static bool done = false;  // the bind functions ask again for each new state
    if (done) return;
    done = true;
    using CR = ComponentRegistry;
    // The field lives in the Selectable base, yet it is listed again for Button, Toggle, Slider
    // and InputField, as Selectable itself is not registered here.
    CR::Register<Button>("Button").Field("interactable", &Selectable::interactable);
    CR::Register<Toggle>("Toggle")
        .Field("interactable", &Selectable::interactable)
        .Field("isOn", &Toggle::m_IsOn);
    CR::Register<ToggleGroup>("ToggleGroup").Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
    CR::Register<Slider>("Slider")
        .Field("interactable", &Selectable::interactable)
        .Field("direction", &Slider::direction)
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("value", &Slider::m_Value);
    CR::Register<InputField>("InputField")
        .Field("interactable", &Selectable::interactable)
        .Field("text", &InputField::m_Text)
        .Field("characterLimit", &InputField::characterLimit);
    CR::Register<ScrollRect>("ScrollRect")
        .Field("contentPath", &ScrollRect::contentPath)
        .Field("viewportPath", &ScrollRect::viewportPath)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType)
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate);
    CR::Register<ListView>("ListView")
        .Field("axis", &ListView::axis)
        .Field("fixedItemSize", &ListView::fixedItemSize)
        .Field("itemSpacing", &ListView::itemSpacing)
        .Field("templatePath", &ListView::templatePath);
    // Has no authored fields: its record pointer is set by the list when it hands the view out.
    CR::Register<ListViewItem>("ListViewItem");
    // m_Speed and isDragging are left out because dragging and gliding overwrite them at run time.
    CR::Register<ListViewInputHandler>("ListViewInputHandler")
        .Field("m_Damp", &ListViewInputHandler::m_Damp);
}

}  // namespace reef
