/*
 * Makes the widgets usable from Lua. BindWidgets runs one function per group of widgets, and each
 * describes its classes through lua::Class: fields, methods, and properties where a value needs
 * converting on the way. Script functions are stored in the widgets' C++ callbacks through
 * ScriptCall and CallbackProp, or through small lambdas where the arguments have to be rearranged.
 * The guide calls on Util take loosely typed values, which ObjectOf and Find turn into objects and
 * components before a mask is touched. RegisterWidgetsBindings hands both parts over for
 * registration.
 */
#include "widgets/lua_widgets.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binding/component_fields.h"
#include "binding/script_ref.h"
#include "engine/animation/animator.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/controls/ui_slider.h"
#include "engine/core/debug.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_pointer_event.h"
#include "engine/ui/ui_rect_transform.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "util/lua_util.h"
#include "util/util.h"
#include "widgets/dlist_view.h"
#include "widgets/guide_mask.h"
#include "widgets/loop_list.h"
#include "widgets/page_view.h"
#include "widgets/scroll_view.h"
#include "widgets/small_components.h"

namespace reef {

namespace {

using lua::Class;

// A callback that calls a script function.
template <class... A>
struct ScriptCall {
    // Held by value, so the callback carries its own handle to the function for as long as it is
    // stored.
    ScriptFunction fn;
    void operator()(A... a) const { fn.Call(a...); }
};

// Turns a pointer to a callback member into a getter and setter. The general template stays
// undefined, so a member that is not a Callback fails to compile; the specialization deduces the
// owning class and the argument types from the pointer itself.
template <auto M>
struct CallbackProp;
template <class C, class... A, Callback<A...> C::*M>
struct CallbackProp<M> {
    static std::optional<ScriptFunction> Get(C& c) {
        // The target matches only if the stored callable is exactly a ScriptCall with these
        // argument types. A callback installed from C++ as some other callable therefore reads as
        // none.
        if (auto* s = (c.*M).template target<ScriptCall<A...>>()) return s->fn;
        return std::nullopt;
    }
    static void Set(C& c, ScriptFunction fn) {
        // An empty function is stored as a null callback and not wrapped, so code that tests the
        // callback for being set sees it as cleared.
        if (fn)
            c.*M = ScriptCall<A...>{std::move(fn)};
        else
            c.*M = nullptr;
    }
};

// Expands to a Property call, which is why it is written after a dot in the chains below. The
// member's own name becomes the script name, so renaming the member in C++ also renames it for
// scripts.
#define REEF_CALLBACK(C, name) \
    Property(#name, &CallbackProp<&C::name>::Get, &CallbackProp<&C::name>::Set)

// A scene object or a component of one, as scripts hand them in.
GameObject* ObjectOf(const lua::Value& v) {
    if (v.kind() != lua::Value::Kind::Object) return nullptr;
    Object* o = v.AsObject();
    // A dynamic_cast of a null pointer yields null, so a value that holds no object falls through
    // both tests and returns null like any other unsuitable value.
    if (auto* go = dynamic_cast<GameObject*>(o)) return go;
    if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
    return nullptr;
}

template <class T>
T* Find(const lua::Value& v) {
    // Null stands for two cases, a value that is no scene object and an object without a T, and
    // callers report both with the same message.
    GameObject* go = ObjectOf(v);
    return go ? go->GetComponent<T>() : nullptr;
}

void BindScrollView(lua_State* L) {
    lua::Enum<EDirection>(
        L, "EDirection",
        {{"Horizontal", EDirection::Horizontal}, {"Vertical", EDirection::Vertical}});
    using S = ScrollView;
    // The three drag handlers are ordinary methods here, so a script that receives pointer events
    // can pass them on to the view.
    Class<S>(L, "ScrollView")
        .Base<Component>()
        .Method("Initialize", &S::Initialize)
        .Method("UpdateRow", &S::UpdateRow)
        .Method("UpdateUI", &S::UpdateUI)
        .Method("OnBeginDrag", &S::OnBeginDrag)
        .Method("OnDrag", &S::OnDrag)
        .Method("OnEndDrag", &S::OnEndDrag)
        .Method("Hide", &S::Hide)
        .Method("Destroy", &S::Destroy)
        .REEF_CALLBACK(S, SetElement)
        .REEF_CALLBACK(S, OnStartDrag)
        .Field("Total", &S::Total);
}

void BindPages(lua_State* L) {
    using P = PageView;
    // rect, content and posList have getters only, since PageView works them out itself in Start
    // and MeasurePages. posList is returned by value: a script that changes its copy does not move
    // the pages.
    Class<P>(L, "PageView")
        .Base<Component>()
        .REEF_CALLBACK(P, OnPageChanged)
        .REEF_CALLBACK(P, IsOnDrag)
        .Field("isDrag", &P::isDrag)
        .Property("rect", [](P& p) { return p.rect.get(); })
        .Property("content", [](P& p) { return p.content.get(); })
        .Field("startDragHorizontal", &P::startDragHorizontal)
        .Field("endDragHorizontal", &P::endDragHorizontal)
        .Property("posList", [](P& p) { return p.posList; })
        .Field("targethorizontal", &P::targethorizontal)
        .Field("curIndex", &P::curIndex)
        .Field("startTime", &P::startTime)
        .Field("stopMove", &P::stopMove);
    using R = PageViewRect;
    // Both references can be assigned as well as read. PageViewRect::Awake searches for them only
    // while they are unset, so a value assigned before it runs is kept.
    Class<R>(L, "PageViewRect")
        .Base<Component>()
        .Property(
            "anotherScrollArea", [](R& r) { return r.anotherScrollArea.get(); },
            [](R& r, ScrollRect* s) { r.anotherScrollArea = s; })
        .Property(
            "pageView", [](R& r) { return r.pageView.get(); },
            [](R& r, PageView* p) { r.pageView = p; })
        .Field("thisIsUpAndDown", &R::thisIsUpAndDown)
        .Property("thisScrollArea", [](R& r) { return r.thisScrollArea.get(); });
}

void BindListViews(lua_State* L) {
    using D = ListViewItemData;
    // The item is handed out as its game object and not as the view component, or as null while
    // the record has no view.
    Class<D>(L, "ListViewItemData")
        .Field("dataIndex", &D::dataIndex)
        .Field("cachedPosition", &D::cachedPosition)
        .Field("cachedItemSize", &D::cachedItemSize)
        .Field("value", &D::value)
        .Property("item", [](D& d) { return d.item ? d.item->gameObject() : nullptr; });
    // The record is copied, so a script that writes to the fields of data changes its own copy and
    // not the list's record.
    Class<ListViewItem>(L, "ListViewItem").Base<Component>().Property("data", [](ListViewItem& i) {
        return i.data ? std::optional<D>(*i.data) : std::nullopt;
    });
    using V = ListView;
    // Writing scrollOffset goes through ClampOffset, unlike the swipe handler, which assigns the
    // field directly while it scrolls. contentSize and viewSize can be read but not set.
    Class<V>(L, "ListView")
        .Base<Component>()
        .Method("AddData", [](V& v, lua::Value data) { v.AddData(std::move(data)); })
        .Method("RemoveData", &V::RemoveData)
        .Method("ScrollTo", &V::ScrollTo)
        .Method("UpdateData", &V::UpdateData)
        .Method("ClearData", &V::ClearData)
        .Method("GetData",
                [](V& v, int i) {
                    // GetData returns a pointer, null when there is no such record. Copying the
                    // record means the script keeps no pointer into the list, whatever happens to
                    // the list afterwards.
                    D* d = v.GetData(i);
                    return d ? std::optional<D>(*d) : std::nullopt;
                })
        .Property("count", &V::count)
        .Field("axis", &V::axis)
        .Field("fixedItemSize", &V::fixedItemSize)
        .Field("itemSpacing", &V::itemSpacing)
        .Property("contentSize", [](V& v) { return v.contentSize; })
        .Property("viewSize", [](V& v) { return v.viewSize; })
        .Property(
            "scrollOffset", [](V& v) { return v.scrollOffset; },
            [](V& v, float o) { v.scrollOffset = v.ClampOffset(o); })
        .Property(
            "onItemBind",
            [](V& v) -> std::optional<ScriptFunction> {
                (void)v;
                return std::nullopt;
            },
            [](V& v, ScriptFunction fn) {
                // Without this test an empty function would be wrapped in a lambda, and the list
                // would call it at each binding.
                if (!fn) {
                    v.onBindItem = nullptr;
                    return;
                }
                // Adapts the C++ callback, which receives just the item view, to the three
                // arguments scripts expect: game object, record index and record value. The
                // function is captured by value, so it outlives this setter. A view without a
                // record is skipped, because there would be no index or value to pass.
                v.onBindItem = [fn](ListViewItem& item) {
                    ListViewItemData* d = item.data;
                    if (d) fn.Call(item.gameObject(), d->dataIndex, d->value);
                };
            })
        .Property(
            "onStopAutoScroll", [](V&) { return std::optional<ScriptFunction>(); },
            [](V& v, ScriptFunction fn) {
                if (fn)
                    v.onStopAutoScroll = [fn] { fn.Call(); };
                else
                    v.onStopAutoScroll = nullptr;
            });
    // Registers AddData, RemoveData and ScrollTo again under the names ListView already uses, this
    // time bound through DListView, so that the derived class has its own entries for them.
    Class<DListView>(L, "DListView")
        .Base<ListView>()
        .Method("AddData", [](DListView& v, lua::Value data) { v.AddData(std::move(data)); })
        .Method("RemoveData", &DListView::RemoveData)
        .Method("ScrollTo", &DListView::ScrollTo)
        .Field("m_IsItemDirty", &DListView::m_IsItemDirty);

    using H = ListViewInputHandler;
    Class<H>(L, "ListViewInputHandler")
        .Base<Component>()
        .Field("m_Speed", &H::m_Speed)
        .Field("m_Damp", &H::m_Damp);
    using W = ListViewSwipeHandler;
    // m_TargetOffset and m_UpdateCentering work as a pair: AutoScroll eases toward the offset only
    // while the flag is set. SetTargetPosition sets both, refuses a non-finite offset and clears
    // the speed, none of which happens when the fields are written one by one. Writing
    // focusedIndex directly does not fire centerOn either.
    Class<W>(L, "ListViewSwipeHandler")
        .Base<ListViewInputHandler>()
        .REEF_CALLBACK(W, centerOn)
        .Field("centerAt", &W::centerAt)
        .Field("itemScaleMin", &W::itemScaleMin)
        .Field("nextPageThreshold", &W::nextPageThreshold)
        .Field("springStength", &W::springStength)
        .Field("m_UpdateCentering", &W::m_UpdateCentering)
        .Field("m_TargetOffset", &W::m_TargetOffset)
        .Field("focusedIndex", &W::focusedIndex)
        .Method("SmoothScrollTo", &W::SmoothScrollTo)
        .Method("RawScrollTo", &W::RawScrollTo)
        .Method("SetTargetPosition", &W::SetTargetPosition)
        .Static("SpringLerp", &W::SpringLerp);
}

void BindGuide(lua_State* L) {
    using G = GuideHighlightMask;
    // The material goes out as a shared pointer, so a script holding it shares ownership with the
    // mask. The corners are copied from the fixed array into a vector, which makes them a snapshot
    // of the moment they are read.
    Class<G>(L, "GuideHighlightMask")
        .Base<Component>()
        .Field("speed", &G::speed)
        .Property(
            "target", [](G& g) { return g.target.get(); }, [](G& g, Image* i) { g.target = i; })
        .Property(
            "canvas", [](G& g) { return g.canvas.get(); }, [](G& g, Canvas* c) { g.canvas = c; })
        .Field("centerV2", &G::centerV2)
        .Field("center2V2", &G::center2V2)
        .Property("material", [](G& g) { return g.material; })
        .Field("diameter", &G::diameter)
        .Field("current", &G::current)
        .Field("isSquare", &G::isSquare)
        .Field("widthValue", &G::widthValue)
        .Field("heightValue", &G::heightValue)
        .Field("curWidth", &G::curWidth)
        .Field("curHeight", &G::curHeight)
        .Property("corners",
                  [](G& g) { return std::vector<Vector3>(g.corners.begin(), g.corners.end()); })
        .Field("yVelocity", &G::yVelocity)
        .Method("Execute",
                [](G& g, Image* tar, Canvas* canv, std::optional<Vector2> cen,
                   std::optional<Vector2> cen2, std::optional<float> silder) {
                    // Arguments that were left out become a centre of (0, 0) and a silder of 0, so
                    // a script can pass just the image and the canvas.
                    g.Execute(tar, canv, cen.value_or(Vector2{}), cen2.value_or(Vector2{}),
                              silder.value_or(0));
                })
        .Method("SquareExecute", [](G& g, lua::Value mask, lua::Value area, lua::Value canv) {
            // Each argument may be a scene object or one of its components; anything else reaches
            // SquareExecute as null.
            g.SquareExecute(ObjectOf(mask), ObjectOf(area), ObjectOf(canv));
        });
}

// The design size and rates both screen-ratio components keep as statics.
template <class T>
void BindRatios(lua_State* L, const char* name) {
    // The word template before Base is required because Class<T> depends on T; without it the <
    // would be parsed as a comparison.
    Class<T>(L, name)
        .template Base<Component>()
        .StaticField("windowRate", &T::windowRate)
        .StaticField("screenRate", &T::screenRate)
        .StaticField("width", &T::width)
        .StaticField("height", &T::height);
}

void BindSmall(lua_State* L) {
    Class<Gray>(L, "Gray")
        .Base<Component>()
        .StaticProperty("materials",
                        [] {
                            // Copies the shared pointers into a vector, so the list a script holds
                            // keeps its materials alive and does not follow later changes to
                            // Gray::materials.
                            return std::vector<std::shared_ptr<Material>>(Gray::materials.begin(),
                                                                          Gray::materials.end());
                        })
        .Field("isGray", &Gray::isGray)
        .Property("material", [](Gray& g) { return g.material; })
        .Property("graphic", [](Gray& g) { return g.graphic.get(); })
        .Field("isInit", &Gray::isInit)
        .Method("EnableGray", &Gray::EnableGray)
        .Method("DisableGray", &Gray::DisableGray)
        .Method("Init", &Gray::Init)
        .Method("Clear", &Gray::Clear);

    using BA = ButtonAnimation;
    Class<BA>(L, "ButtonAnimation")
        .Base<Component>()
        .REEF_CALLBACK(BA, Click)
        .Field("IsJump", &BA::IsJump)
        .Property("animator", [](BA& b) { return b.animator.get(); })
        .Method("SetIsJump", &BA::SetIsJump)
        .Method("OnPointerDown", &BA::OnPointerDown)
        .Method("OnPointerUp", &BA::OnPointerUp)
        .Method("OnPointerClick", &BA::OnPointerClick);

    using BP = ButtonPointDown;
    Class<BP>(L, "ButtonPointDown")
        .Base<Component>()
        .Field("pointDown", &BP::pointDown)
        .Field("m_startTime", &BP::m_startTime)
        .REEF_CALLBACK(BP, onPressDown)
        .REEF_CALLBACK(BP, onPressUp)
        .Method("IsPointerDown", &BP::IsPointerDown)
        .Method("OnPointerDown", &BP::OnPointerDown)
        .Method("OnPointerUp", &BP::OnPointerUp);

    Class<TextSpacing>(L, "TextSpacing")
        .Base<Component>()
        .Field("_textSpacing", &TextSpacing::_textSpacing);

    using F = SetFlowTexMaterial;
    // maskableGraphic is the one entry here without a setter; the others are plain fields that a
    // script writes straight into the component.
    Class<F>(L, "SetFlowTexMaterial")
        .Base<Component>()
        .Field("widthRate", &F::widthRate)
        .Field("heightRate", &F::heightRate)
        .Field("xOffsetRate", &F::xOffsetRate)
        .Field("yOffsetRate", &F::yOffsetRate)
        .Property("maskableGraphic", [](F& f) { return f.maskableGraphic.get(); })
        .Field("flowTex", &F::flowTex)
        .Field("tintCol", &F::tintCol)
        .Field("speed", &F::speed)
        .Field("tiling", &F::tiling)
        .Field("amScale", &F::amScale)
        .Field("width", &F::width);

    // Both values are statics of the class, so a script that writes one changes it for all
    // instances at once.
    Class<UIStretchAdaptater>(L, "UIStretchAdaptater")
        .Base<Component>()
        .StaticField("screenRatio", &UIStretchAdaptater::screenRatio)
        .StaticField("bInit", &UIStretchAdaptater::bInit);
    // One template serves both types, which keeps the script names of their four statics
    // identical.
    BindRatios<FixScreenRatio>(L, "FixScreenRatio");
    BindRatios<FixScreenRatioShare>(L, "FixScreenRatioShare");
    // Ins is looked up at every access and not when the class is bound, so scripts see the current
    // instance, or null when there is none.
    Class<GetCanvasSize>(L, "GetCanvasSize")
        .Base<Component>()
        .StaticProperty("Ins", [] { return GetCanvasSize::Ins.get(); })
        .Field("canvasSizeX", &GetCanvasSize::canvasSizeX)
        .Field("canvasSizeY", &GetCanvasSize::canvasSizeY);
    Class<onSlider>(L, "onSlider")
        .Base<Component>()
        .Property("controlSlider", [](onSlider& s) { return s.controlSlider.get(); })
        .REEF_CALLBACK(onSlider, onSliderDown)
        .REEF_CALLBACK(onSlider, onSliderUp);
    // Adds no members of its own; the entry lets scripts name the type and use what Component
    // offers.
    Class<staraward>(L, "staraward").Base<Component>();
}

void BindReel(lua_State* L) {
    using R = LoopList;
    // Run stores its delay in time, so a value that a script wrote there before is replaced by the
    // next Run that is accepted.
    Class<R>(L, "LoopList")
        .Base<Component>()
        .Method("ResetItems", &R::ResetItems)
        .Method("ResetStataus", &R::ResetStataus)
        .Method("ResetPosition", &R::ResetPosition)
        .Method("Run",
                [](R& r, int id, std::optional<ScriptFunction> fn, std::optional<float> delay) {
                    Callback<> cb;
                    // Two tests are needed: the argument may be absent, or present but empty. In
                    // both cases cb stays empty and the reel stops without notifying anyone.
                    if (fn && *fn) cb = [f = *fn] { f.Call(); };
                    // A left-out delay becomes 0, for which LoopList arms no countdown. The script
                    // then has to call RunCheck itself to bring the reel to a stop.
                    r.Run(id, std::move(cb), delay.value_or(0));
                })
        .Method("RunCheck", &R::RunCheck)
        .Field("speed", &R::speed)
        .Field("accelete", &R::accelete)
        .Field("time", &R::time)
        .Field("changde_value", &R::changde_value)
        .Field("offsetY", &R::offsetY);
}

// Util.SetGuideUI(go, target, canvas, cen, cen2, silder) and Util.SetSquareGuideUI(go, target,
// canvas): the objects, or components of them.
void AddGuideCalls(Class<Util>& util) {
    util.Static("SetGuideUI",
                [](lua::Value go, lua::Value target, lua::Value canvas, std::optional<Vector2> cen,
                   std::optional<Vector2> cen2, std::optional<float> silder) {
                    auto* mask = Find<GuideHighlightMask>(go);
                    // The mask is checked before the other arguments, with a message of its own,
                    // so the log tells which one was wrong. Either failure returns before Execute,
                    // leaving the mask as it was.
                    if (!mask) {
                        Debug::LogError("GuideErrror::GuideHighlightMask is null");
                        return;
                    }
                    auto* image = Find<Image>(target);
                    auto* canv = Find<Canvas>(canvas);
                    if (!image || !canv) {
                        Debug::LogError("GuideErrror::target || canvas is null");
                        return;
                    }
                    mask->Execute(image, canv, cen.value_or(Vector2{}), cen2.value_or(Vector2{}),
                                  silder.value_or(0));
                });
    util.Static("SetSquareGuideUI", [](lua::Value go, lua::Value target, lua::Value canvas) {
        auto* mask = Find<GuideHighlightMask>(go);
        if (!mask) {
            Debug::LogError("MatchGuideErrror::GuideHighlightMask is null");
            return;
        }
        // The rectangle form needs only the objects, so it does not ask for an Image or a Canvas
        // component as the circle form does.
        if (!ObjectOf(target) || !ObjectOf(canvas)) {
            Debug::LogError("MatchGuideErrror::target || canvas is null");
            return;
        }
        mask->SquareExecute(ObjectOf(go), ObjectOf(target), ObjectOf(canvas));
    });
}

}  // namespace

void BindWidgets(lua_State* L) {
    BindScrollView(L);
    BindPages(L);
    BindListViews(L);
    BindGuide(L);
    BindSmall(L);
    BindReel(L);
}

void RegisterWidgetsBindings() {
    // Only function addresses are handed over, so no Lua state is needed here. The guide calls
    // extend the existing Util class, which is why they are added as a part of it and not in
    // BindWidgets.
    lua::Bindings::Add("widgets", &BindWidgets);
    AddUtilPart(&AddGuideCalls);
}

}  // namespace reef
