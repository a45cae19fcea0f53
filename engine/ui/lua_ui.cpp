/*
 * Exposes the UI toolkit to Lua by describing each C++ class, with its fields, properties, methods
 * and enums, to the binding layer. RegisterUiBindings only records BindUi under the name "ui";
 * when BindUi later runs for a Lua state, it registers the field descriptions first and then binds
 * layout, canvas, control event and pointer event classes in turn. Members reach scripts in two
 * ways: written out by hand in the chains below, or added by BindRegisteredFields from the
 * descriptions. Small lambdas sit where a C++ signature does not suit a script, as with overloads,
 * out parameters and ignored arguments.
 */
#include "engine/ui/lua_ui.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "binding/component_fields.h"
#include "binding/script_ref.h"
#include "binding/value.h"
#include "engine/base/error.h"
#include "engine/base/rect.h"
#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/ui/lua_ui_event.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_event.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_pointer_event.h"
#include "engine/ui/ui_rect_transform.h"
#include "engine/ui/ui_registry.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef::lua {

namespace {

// Binds one script class for events that carry the arguments A. Every member goes through
// EventRef::get(), so each of them raises an error once the owning control is gone, even a plain
// read of listenerCount. The ids handed out by AddListener start at 1 and are not reused within an
// event, so a stale id makes RemoveListener return false and cannot remove a newer listener.
template <class... A>
void BindEvent(lua_State* L, std::string_view name) {
    using E = EventRef<A...>;
    Class<E>(L, name)
        .Method("AddListener",
                [](E& e, ScriptFunction fn) {
                    // Rejected here, while the faulty script call is still running; otherwise the
                    // mistake would show up only when the event is invoked.
                    if (!fn) throw Error("AddListener expects a function");
                    // The lambda captures fn by value, so the event's listener list keeps the
                    // script function referenced until the listener is removed and no running
                    // Invoke still holds its snapshot.
                    return e.get().AddListener([fn](A... args) { fn.Call(args...); });
                })
        .Method("RemoveListener", [](E& e, int id) { return e.get().RemoveListener(id); })
        .Method("RemoveAllListeners", [](E& e) { e.get().RemoveAllListeners(); })
        .Method("Invoke", [](E& e, A... args) { e.get().Invoke(args...); })
        .Property("listenerCount", [](E& e) { return e.get().listenerCount(); });
}

// Copies the fixed-size corner array into a vector for the script, keeping the order in which
// RectTransform lists the corners.
std::vector<Vector3> Corners(const std::array<Vector3, 4>& c) {
    return {c.begin(), c.end()};
}

void BindLayout(lua_State* L) {
    // Only x, y, width and height can be written; the other values are derived from them and have
    // no setter. For x 10, y 20, width 100 and height 40, size is (100, 40) and center is (60,
    // 40).
    Class<Rect>(L, "Rect")
        .Static("New", Ctor<Rect>{}, Ctor<Rect, float, float, float, float>{})
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height)
        .Property("xMin", &Rect::xMin)
        .Property("yMin", &Rect::yMin)
        .Property("xMax", &Rect::xMax)
        .Property("yMax", &Rect::yMax)
        .Property("size", [](const Rect& r) { return Vector2(r.width, r.height); })
        .Property("center",
                  [](const Rect& r) { return Vector2(r.x + r.width / 2, r.y + r.height / 2); })
        .Method("Contains", [](const Rect& r, Vector2 p) {
            // Half-open test: the edges at x and y belong to the rectangle, those at xMax and yMax
            // do not. With x at 0 and xMax at 10, a point at x = 0 is inside and one at x = 10 is
            // outside, so two rectangles that share an edge do not both claim a point on it. A
            // rectangle of zero width or height contains nothing.
            return p.x >= r.x && p.x < r.xMax() && p.y >= r.y && p.y < r.yMax();
        });

    // The local position, scale and rotation are stored in the Transform inside a wrapper, so the
    // getters unwrap them with value() and the setters assign through the wrapper. The position
    // getter asks the rectangle itself, while its setter moves the transform.
    Class<RectTransform>(L, "RectTransform")
        .Base<Component>()
        .Property("rect", &RectTransform::rect)
        .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::set_offsetMin)
        .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::set_offsetMax)
        // The rectangle's transform values, as scripts written for the usual engine expect
        // them on the rectangle itself.
        .Property(
            "position", [](RectTransform& r) { return r.position(); },
            [](RectTransform& r, Vector3 p) { r.transform()->set_position(p); })
        .Property(
            "localPosition", [](RectTransform& r) { return r.transform()->localPosition.value(); },
            [](RectTransform& r, Vector3 p) { r.transform()->localPosition = p; })
        .Property(
            "localScale", [](RectTransform& r) { return r.transform()->localScale.value(); },
            [](RectTransform& r, Vector3 s) { r.transform()->localScale = s; })
        .Property(
            "localRotation", [](RectTransform& r) { return r.transform()->localRotation.value(); },
            [](RectTransform& r, Quaternion q) { r.transform()->localRotation = q; })
        .Method("GetWorldCorners", [](RectTransform& r) { return Corners(r.GetWorldCorners()); })
        .Method("GetLocalCorners", [](RectTransform& r) { return Corners(r.GetLocalCorners()); })
        .Method("TransformPoint", &RectTransform::TransformPoint)
        .Method("InverseTransformPoint", &RectTransform::InverseTransformPoint)
        .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors)
        .Method("SetInsetAndSizeFromParentEdge", &RectTransform::SetInsetAndSizeFromParentEdge);
    // Opens the class again under the same name to add the described fields to the hand-written
    // members above. The same pattern is used for Canvas and EventSystem.
    BindRegisteredFields(L, Class<RectTransform>(L, "RectTransform"));
    // Enum names are listed by hand here and below, so an enumerator added in C++ stays unknown to
    // scripts until it gets an entry in its table.
    Enum<RectTransform::Axis>(L, "RectTransform.Axis",
                              {{"Horizontal", RectTransform::Axis::Horizontal},
                               {"Vertical", RectTransform::Axis::Vertical}});
    Enum<RectTransform::Edge>(L, "RectTransform.Edge",
                              {{"Left", RectTransform::Edge::Left},
                               {"Right", RectTransform::Edge::Right},
                               {"Top", RectTransform::Edge::Top},
                               {"Bottom", RectTransform::Edge::Bottom}});

    // The camera arguments of the usual engine's signatures are accepted and ignored: every
    // canvas is a screen-space overlay.
    using RTU = RectTransformUtility;
    // The C++ call reports success and fills an out parameter. Lua has no out parameters, so both
    // come back together, the flag first; a script should check it before using the point.
    auto toLocal = [](RectTransform* rt, Vector2 p) {
        Vector2 local;
        const bool ok = RTU::ScreenPointToLocalPointInRectangle(rt, p, &local);
        return std::make_tuple(ok, local);
    };
    // Same shape as toLocal, but the point is a Vector3 in world space.
    auto toWorld = [](RectTransform* rt, Vector2 p) {
        Vector3 world;
        const bool ok = RTU::ScreenPointToWorldPointInRectangle(rt, p, &world);
        return std::make_tuple(ok, world);
    };
    // Each function has a form with just the arguments it uses and one or more that take extra
    // values, told apart by argument count. The ignored value follows the screen point, except in
    // WorldToScreenPoint, where it comes first.
    Class<RTU>(L, "RectTransformUtility")
        .Static("RectangleContainsScreenPoint", &RTU::RectangleContainsScreenPoint,
                [](RectTransform* rt, Vector2 p, const Value&) {
                    return RTU::RectangleContainsScreenPoint(rt, p);
                })
        .Static(
            "ScreenPointToLocalPointInRectangle", toLocal,
            [toLocal](RectTransform* rt, Vector2 p, const Value&) { return toLocal(rt, p); },
            [toLocal](RectTransform* rt, Vector2 p, const Value&, const Value&) {
                // The fourth argument is ignored as well: the result is returned as in the shorter
                // forms, and nothing is written into the value the script passed.
                return toLocal(rt, p);
            })
        .Static(
            "ScreenPointToWorldPointInRectangle", toWorld,
            [toWorld](RectTransform* rt, Vector2 p, const Value&) { return toWorld(rt, p); },
            [toWorld](RectTransform* rt, Vector2 p, const Value&, const Value&) {
                return toWorld(rt, p);
            })
        .Static(
            "WorldToScreenPoint", [](Vector3 w) { return RTU::WorldToScreenPoint(w); },
            [](const Value&, Vector3 w) { return RTU::WorldToScreenPoint(w); });

    // Has no members of its own; it stands between Component and the three concrete groups in the
    // class chain.
    Class<LayoutGroup>(L, "LayoutGroup").Base<Component>();
    // The layout groups and the size fitter have no hand-written members, so what they add to
    // their base class comes entirely from the field descriptions.
    BindRegisteredFields(
        L, Class<HorizontalLayoutGroup>(L, "HorizontalLayoutGroup").Base<LayoutGroup>());
    BindRegisteredFields(L,
                         Class<VerticalLayoutGroup>(L, "VerticalLayoutGroup").Base<LayoutGroup>());
    BindRegisteredFields(L, Class<GridLayoutGroup>(L, "GridLayoutGroup").Base<LayoutGroup>());
    BindRegisteredFields(L, Class<ContentSizeFitter>(L, "ContentSizeFitter").Base<Component>());
    // Layout otherwise runs at the start of a frame. A script that changes a layout and reads the
    // resulting sizes in the same frame has to force the rebuild in between.
    Class<LayoutRebuilder>(L, "LayoutRebuilder")
        .Static("ForceRebuildLayoutImmediate", &LayoutRebuilder::ForceRebuildLayoutImmediate);
}

void BindCanvas(lua_State* L) {
    // isRootCanvas and rootCanvas are worked out from the hierarchy on each read. scaleFactor need
    // not read back what was written: the setter stores a value on this canvas, while the getter
    // asks the root canvas and prefers an enabled CanvasScaler there. Setting 2 on a nested canvas
    // therefore still reads the root's factor, and a value of 0 or less is stored as 1.
    Class<Canvas>(L, "Canvas")
        .Base<Component>()
        .Property("isRootCanvas", &Canvas::isRootCanvas)
        .Property("rootCanvas", &Canvas::rootCanvas)
        .Property("scaleFactor", &Canvas::scaleFactor, &Canvas::set_scaleFactor)
        .Static("ForceUpdateCanvases", &Canvas::ForceUpdateCanvases);
    BindRegisteredFields(L, Class<Canvas>(L, "Canvas"));
    Enum<RenderMode>(L, "RenderMode",
                     {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                      {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                      {"WorldSpace", RenderMode::WorldSpace}});

    BindRegisteredFields(L, Class<CanvasScaler>(L, "CanvasScaler").Base<Component>());
    Enum<CanvasScaler::ScaleMode>(
        L, "CanvasScaler.ScaleMode",
        {{"ConstantPixelSize", CanvasScaler::ScaleMode::ConstantPixelSize},
         {"ScaleWithScreenSize", CanvasScaler::ScaleMode::ScaleWithScreenSize},
         {"ConstantPhysicalSize", CanvasScaler::ScaleMode::ConstantPhysicalSize}});

    BindRegisteredFields(L, Class<CanvasGroup>(L, "CanvasGroup").Base<Component>());
    // Has no fields to describe, hence no BindRegisteredFields call; the same goes for RectMask2D.
    Class<GraphicRaycaster>(L, "GraphicRaycaster").Base<Component>();
    BindRegisteredFields(L, Class<Mask>(L, "Mask").Base<Component>());
    Class<RectMask2D>(L, "RectMask2D").Base<Component>();

    // Graphic and the classes derived from it are bound by hand throughout, without
    // BindRegisteredFields, so a new field on one of them needs a line here to reach scripts. What
    // Graphic binds is inherited by Image, RawImage and Text and is not repeated there.
    Class<Graphic>(L, "Graphic")
        .Base<Component>()
        .Field("color", &Graphic::color)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Field("material", &Graphic::material)
        .Property("rectTransform", &Graphic::rectTransform)
        .Property("canvas", &Graphic::canvas);
    Class<Image>(L, "Image")
        .Base<Graphic>()
        .Field("sprite", &Image::sprite)
        .Field("type", &Image::type)
        .Field("fillAmount", &Image::fillAmount)
        .Field("preserveAspect", &Image::preserveAspect);
    Enum<Image::Type>(L, "Image.Type",
                      {{"Simple", Image::Type::Simple},
                       {"Sliced", Image::Type::Sliced},
                       {"Tiled", Image::Type::Tiled},
                       {"Filled", Image::Type::Filled}});
    Class<RawImage>(L, "RawImage")
        .Base<Graphic>()
        .Field("texture", &RawImage::texture)
        .Field("uvRect", &RawImage::uvRect);
    Class<Text>(L, "Text")
        .Base<Graphic>()
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment);
    Enum<TextAnchor>(L, "TextAnchor",
                     {{"UpperLeft", TextAnchor::UpperLeft},
                      {"UpperCenter", TextAnchor::UpperCenter},
                      {"UpperRight", TextAnchor::UpperRight},
                      {"MiddleLeft", TextAnchor::MiddleLeft},
                      {"MiddleCenter", TextAnchor::MiddleCenter},
                      {"MiddleRight", TextAnchor::MiddleRight},
                      {"LowerLeft", TextAnchor::LowerLeft},
                      {"LowerCenter", TextAnchor::LowerCenter},
                      {"LowerRight", TextAnchor::LowerRight}});
}

// The event objects of the controls' events (lua_ui_event.h); the controls are bound by their
// room (engine/controls/lua_controls.cpp).
void BindControlEvents(lua_State* L) {
    // Each argument list makes EventRef a separate C++ type, so each needs its own script class. A
    // control whose event carries some other type needs another line here.
    BindEvent<>(L, "UiEvent");
    BindEvent<bool>(L, "UiEventBool");
    BindEvent<float>(L, "UiEventFloat");
    BindEvent<std::string>(L, "UiEventString");
    BindEvent<Vector2>(L, "UiEventVector2");
}

void BindEvents(lua_State* L) {
    // The graphic that was hit is part of the C++ result but is not exposed; scripts get the
    // object that carries it.
    Class<RaycastResult>(L, "RaycastResult")
        .Field("gameObject", &RaycastResult::gameObject)
        .Field("sortingOrder", &RaycastResult::sortingOrder)
        .Field("depth", &RaycastResult::depth)
        .Field("screenPosition", &RaycastResult::screenPosition)
        .Property("isValid", &RaycastResult::isValid);

    // selectedObject is not stored in the event: it asks the event system for its selection at the
    // moment of reading, so its value can change while a script holds the event.
    Class<BaseEventData>(L, "BaseEventData")
        .Property("used", &BaseEventData::used)
        .Property("selectedObject", &BaseEventData::selectedObject)
        .Method("Use", &BaseEventData::Use)
        .Method("Reset", &BaseEventData::Reset);
    // The fields can be written, but a write lands in the script's copy. Clearing useDragThreshold
    // in a script handler, for example, leaves the threshold of the gesture in progress as it was.
    Class<PointerEventData>(L, "PointerEventData")
        .Base<BaseEventData>()
        .Field("pointerId", &PointerEventData::pointerId)
        .Field("position", &PointerEventData::position)
        .Field("delta", &PointerEventData::delta)
        .Field("pressPosition", &PointerEventData::pressPosition)
        .Field("button", &PointerEventData::button)
        .Field("clickCount", &PointerEventData::clickCount)
        .Field("clickTime", &PointerEventData::clickTime)
        .Field("dragging", &PointerEventData::dragging)
        .Field("useDragThreshold", &PointerEventData::useDragThreshold)
        .Field("eligibleForClick", &PointerEventData::eligibleForClick)
        .Field("pointerEnter", &PointerEventData::pointerEnter)
        .Field("pointerPress", &PointerEventData::pointerPress)
        .Field("rawPointerPress", &PointerEventData::rawPointerPress)
        .Field("lastPress", &PointerEventData::lastPress)
        .Field("pointerDrag", &PointerEventData::pointerDrag)
        .Field("pointerCurrentRaycast", &PointerEventData::pointerCurrentRaycast)
        .Field("pointerPressRaycast", &PointerEventData::pointerPressRaycast)
        .Method("IsPointerMoving", &PointerEventData::IsPointerMoving);
    // EventSystem::ProcessTouch marks every pointer it handles as Left, so the events it routes do
    // not carry the other two values.
    Enum<PointerEventData::InputButton>(L, "PointerEventData.InputButton",
                                        {{"Left", PointerEventData::InputButton::Left},
                                         {"Right", PointerEventData::InputButton::Right},
                                         {"Middle", PointerEventData::InputButton::Middle}});

    // current is null while no event system is enabled. SetSelectedGameObject is wrapped in a
    // lambda to choose the overload without event data; a null object clears the selection.
    Class<EventSystem>(L, "EventSystem")
        .Base<Component>()
        .StaticProperty("current", &EventSystem::current)
        .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
        .Property("alreadySelecting", &EventSystem::alreadySelecting)
        .Method("SetSelectedGameObject",
                [](EventSystem& es, GameObject* go) { es.SetSelectedGameObject(go); })
        .Method(
            "IsPointerOverGameObject",
            [](const EventSystem& es) { return es.IsPointerOverGameObject(); },
            [](const EventSystem& es, int pointerId) {
                // A negative id tests the mouse position, and the id of a finger that is not down
                // gives false.
                return es.IsPointerOverGameObject(pointerId);
            })
        .Method("RaycastAll", [](const EventSystem& es, Vector2 screenPoint) {
            // Chooses the overload that returns the list, topmost hit first, over the one that
            // fills a vector from pointer data.
            return es.RaycastAll(screenPoint);
        });
    BindRegisteredFields(L, Class<EventSystem>(L, "EventSystem"));
}

}  // namespace

void BindUi(lua_State* L) {
    // The field descriptions drive part of the properties below.
    RegisterUiComponents();
    // All of these but BindControlEvents call BindRegisteredFields, so they must stay below the
    // registration.
    BindLayout(L);
    BindCanvas(L);
    BindControlEvents(L);
    BindEvents(L);
}

}  // namespace reef::lua

namespace reef {

// Stores just the function; no class is bound until Bindings calls it with a Lua state.
void RegisterUiBindings() {
    lua::Bindings::Add("ui", &lua::BindUi);
}

}  // namespace reef
