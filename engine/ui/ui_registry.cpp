/*
 * Ties the text names of component types and fields to C++ classes and member pointers in
 * ComponentRegistry. RegisterUiComponents does the work once; the two templates above it register
 * a type with the fields its base class supplies and return the registration, so concrete types
 * append only their own. A member absent from these chains is not registered here, so a new
 * authored field needs its own entry.
 */
#include "engine/ui/ui_registry.h"

#include "engine/core/component_registry.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_rect_transform.h"

namespace reef {

namespace {
// T must derive from Graphic, because the member pointers are taken through Graphic and applied to
// a T.
template <class T>
ComponentRegistration<T> RegisterGraphic(const char* name) {
    auto r = ComponentRegistry::Register<T>(name);
    r.Field("color", &Graphic::color, "Color").Field("raycastTarget", &Graphic::raycastTarget);
    // Handing r back lets the caller keep chaining: Image gets color and raycastTarget here, then
    // adds type, fillAmount and preserveAspect.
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
    // Set before the registrations, so a nested call made during them returns at once too. The
    // flag is a plain bool without a lock, so callers must not make the first call from two
    // threads at the same time.
    done = true;
    using CR = ComponentRegistry;
    // Just the five layout inputs are listed. The size and the placement bookkeeping are private
    // and worked out from these by Place and Settle, so they have no entry.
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
    // Registered without fields: the name alone makes the type known to the registry.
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

    // The horizontal and vertical groups bind spacing through the base they share; the grid below
    // binds it through its own class.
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
