/*
 * Binds the user-interface components to the component registry and puts the static state they
 * share back to its starting values. Each registration pairs a name with a component type, and
 * most go on to list fields under the names they are stored by. The grid padding is not a plain
 * value, so it passes through a pair of JSON converters instead. RegisterWidgets handles the
 * components before the bindings, and ResetWidgets clears the world before it touches the statics.
 */
#include "widgets/register_widgets.h"

#include <nlohmann/json.hpp>

#include "engine/base/error.h"
#include "engine/core/component_registry.h"
#include "engine/core/world.h"
#include "widgets/dlist_view.h"
#include "widgets/guide_mask.h"
#include "widgets/loop_list.h"
#include "widgets/lua_widgets.h"
#include "widgets/page_view.h"
#include "widgets/scroll_view.h"
#include "widgets/small_components.h"

namespace reef {

namespace {

// The padding as [left, right, top, bottom].
nlohmann::json PaddingJson(const Padding& p) {
    return nlohmann::json::array({p.left, p.right, p.top, p.bottom});
}

// The order has to stay that of PaddingJson, or a written padding would not read back the same:
// [10, 12, 20, 0] gives left 10, right 12, top 20 and bottom 0.
Padding PaddingFrom(const nlohmann::json& j) {
    if (!j.is_array() || j.size() != 4) throw Error("wants [left, right, top, bottom]");
    // A value such as 10.0 is refused too, because the JSON library holds it as a floating-point
    // number.
    for (const auto& v : j)
        if (!v.is_number_integer()) throw Error("wants four whole numbers");
    // The braces fill Padding in the order its members are declared, so reordering that struct
    // would swap sides here without a compile error.
    return {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
}

void RegisterComponents() {
    using CR = ComponentRegistry;
    // The strings are the outside names and may differ from the members: "template" and
    // "goContent" fill templatePath and contentPath, which ScrollView::Awake resolves to objects.
    // A member can be renamed freely, but a changed string no longer matches data that uses the
    // old one.
    CR::Register<ScrollView>("ScrollView")
        .Field("Total", &ScrollView::Total)
        .Field("template", &ScrollView::templatePath)
        .Field("goContent", &ScrollView::contentPath)
        .Custom(
            "Offset", "int[]", [](const ScrollView& s) { return PaddingJson(s.Offset); },
            [](ScrollView& s, const nlohmann::json& j) { s.Offset = PaddingFrom(j); })
        .Field("ElementSize", &ScrollView::ElementSize)
        .Field("Spacing", &ScrollView::Spacing)
        .Field("Direction", &ScrollView::Direction)
        .Field("Smooth", &ScrollView::Smooth)
        .Field("Content_x", &ScrollView::Content_x);
    CR::Register<PageView>("PageView").Field("curIndex", &PageView::curIndex);
    CR::Register<PageViewRect>("PageViewRect")
        .Field("thisIsUpAndDown", &PageViewRect::thisIsUpAndDown)
        .Field("pageViewPath", &PageViewRect::pageViewPath);
    CR::Register<ListViewSwipeHandler>("ListViewSwipeHandler")
        .Field("m_Damp", &ListViewSwipeHandler::m_Damp)
        .Field("centerAt", &ListViewSwipeHandler::centerAt)
        .Field("itemScaleMin", &ListViewSwipeHandler::itemScaleMin)
        .Field("nextPageThreshold", &ListViewSwipeHandler::nextPageThreshold)
        .Field("springStength", &ListViewSwipeHandler::springStength);
    CR::Register<DListView>("DListView")
        .Field("axis", &DListView::axis)
        .Field("fixedItemSize", &DListView::fixedItemSize)
        .Field("itemSpacing", &DListView::itemSpacing)
        .Field("templatePath", &DListView::templatePath);
    CR::Register<GuideHighlightMask>("GuideHighlightMask")
        .Field("speed", &GuideHighlightMask::speed);
    CR::Register<Gray>("Gray").Field("isGray", &Gray::isGray);
    CR::Register<ButtonAnimation>("ButtonAnimation").Field("IsJump", &ButtonAnimation::IsJump);
    CR::Register<ButtonPointDown>("ButtonPointDown");
    CR::Register<TextSpacing>("TextSpacing").Field("_textSpacing", &TextSpacing::_textSpacing);
    CR::Register<SetFlowTexMaterial>("SetFlowTexMaterial")
        .Field("flowTex", &SetFlowTexMaterial::flowTex)
        .Field("tintCol", &SetFlowTexMaterial::tintCol)
        .Field("speed", &SetFlowTexMaterial::speed)
        .Field("tiling", &SetFlowTexMaterial::tiling)
        .Field("amScale", &SetFlowTexMaterial::amScale)
        .Field("width", &SetFlowTexMaterial::width);
    CR::Register<UIStretchAdaptater>("UIStretchAdaptater");
    CR::Register<FixScreenRatio>("FixScreenRatio");
    CR::Register<FixScreenRatioShare>("FixScreenRatioShare")
        .Field("canvasCameraPath", &FixScreenRatioShare::canvasCameraPath);
    CR::Register<GetCanvasSize>("GetCanvasSize");
    CR::Register<onSlider>("onSlider");
    CR::Register<staraward>("staraward");
    CR::Register<LoopList>("LoopList")
        .Field("speed", &LoopList::speed)
        .Field("accelete", &LoopList::accelete)
        .Field("time", &LoopList::time)
        .Field("changde_value", &LoopList::changde_value)
        .Field("offsetY", &LoopList::offsetY);
}

}  // namespace

void RegisterWidgets() {
    RegisterComponents();
    RegisterWidgetsBindings();
}

void ResetWidgets() {
    World::Get().Clear();
    Gray::materials.clear();
    UIStretchAdaptater::screenRatio = {1, 1};
    // With the flag left true, the next UIStretchAdaptater::Awake would skip measuring and scale
    // by the {1, 1} set above, whatever the screen size.
    UIStretchAdaptater::bInit = false;
    FixScreenRatio::windowRate = FixScreenRatio::screenRate = 1;
    // The rates are the screen size divided by this design size, so a leftover size would change
    // the next ones computed.
    FixScreenRatio::width = 1920;
    FixScreenRatio::height = 1080;
    FixScreenRatioShare::windowRate = FixScreenRatioShare::screenRate = 1;
    FixScreenRatioShare::width = 1920;
    FixScreenRatioShare::height = 1080;
    GetCanvasSize::Ins = nullptr;
}

}  // namespace reef
