#include "engine/ui/ui_registry.h"

#include "engine/core/component_registry.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_list_view.h"
#include "engine/ui/ui_rect_transform.h"
#include "engine/ui/ui_scroll_rect.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_slider.h"

namespace reef {

namespace {
template <class T>
ComponentRegistration<T> RegisterGraphic(const char* name) {
    auto r = ComponentRegistry::Register<T>(name);
    r.Field("color", &Graphic::color, "Color").Field("raycastTarget", &Graphic::raycastTarget);
    return r;
}

template <class T>
ComponentRegistration<T> RegisterLayoutGroup(const char* name) {
    auto r = ComponentRegistry::Register<T>(name);
    r.Field("padding", &LayoutGroup::padding, "RectOffset")
        .Field("childAlignment", &LayoutGroup::childAlignment);
    return r;
}
}  // namespace

void RegisterUiComponents() {
    static bool done = false;  // the bind functions ask again for each new state
    if (done) return;
    done = true;
    using CR = ComponentRegistry;
    CR::Register<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);

    CR::Register<Canvas>("Canvas")
        .Field("renderMode", &Canvas::renderMode)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting);
    CR::Register<CanvasScaler>("CanvasScaler")
        .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("screenMatchMode", &CanvasScaler::screenMatchMode)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    CR::Register<CanvasGroup>("CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    CR::Register<GraphicRaycaster>("GraphicRaycaster");
    CR::Register<Mask>("Mask").Field("showMaskGraphic", &Mask::showMaskGraphic);
    CR::Register<RectMask2D>("RectMask2D");

    RegisterGraphic<Image>("Image")
        .Field("type", &Image::type)
        .Field("fillAmount", &Image::fillAmount)
        .Field("preserveAspect", &Image::preserveAspect);
    RegisterGraphic<RawImage>("RawImage");
    RegisterGraphic<Text>("Text")
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("supportRichText", &Text::supportRichText)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("lineSpacing", &Text::lineSpacing);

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
    CR::Register<ListViewItem>("ListViewItem");
    CR::Register<ListViewInputHandler>("ListViewInputHandler")
        .Field("m_Damp", &ListViewInputHandler::m_Damp);

    RegisterLayoutGroup<HorizontalLayoutGroup>("HorizontalLayoutGroup")
        .Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing);
    RegisterLayoutGroup<VerticalLayoutGroup>("VerticalLayoutGroup")
        .Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing);
    RegisterLayoutGroup<GridLayoutGroup>("GridLayoutGroup")
        .Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("startCorner", &GridLayoutGroup::startCorner)
        .Field("startAxis", &GridLayoutGroup::startAxis)
        .Field("constraint", &GridLayoutGroup::constraint)
        .Field("constraintCount", &GridLayoutGroup::constraintCount);
    CR::Register<ContentSizeFitter>("ContentSizeFitter")
        .Field("horizontalFit", &ContentSizeFitter::horizontalFit)
        .Field("verticalFit", &ContentSizeFitter::verticalFit);

    CR::Register<EventSystem>("EventSystem")
        .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
}

}  // namespace reef
