/*
 * Helpers that scripts use to bind control events, find controls by name, shift transforms,
 * animate an anchored position and scale particle effects. Bindings check the object and its
 * control, log an error and stop if either is missing, and otherwise add a listener that owns the
 * function and the user value. Buttons are the exception, being added when absent. Binding again
 * adds a listener beside the old one; for clicks, RemoveClick drops them all.
 */
#include "ui_binding/ui_utility.h"

#include <cmath>
#include <functional>
#include <utility>

#include "engine/animation/tween.h"
#include "engine/controls/ui_input_field.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/controls/ui_selectable.h"
#include "engine/controls/ui_slider.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"  // ui_scroll_rect.h uses it inline
#include "script/script_manager.h"
#include "startup/manager_lookup.h"
#include "startup/manager_name.h"

namespace reef {

namespace {

template <class T>
T* AddOrGet(GameObject* go) {
    if (auto* c = go->GetComponent<T>()) return c;
    return go->AddComponent<T>();
}

// A shared handle, so that the listeners of one binding hold one reference.
std::shared_ptr<ScriptFunction> Share(ScriptFunction fn) {
    return std::make_shared<ScriptFunction>(std::move(fn));
}

// Calls a global script function by name through the Lua manager.
void CallByName(const std::string& functionName, GameObject* go, const lua::Value& userInfo) {
    // The lookup object is created once and shared by all calls, but the manager is requested on
    // each click, so a missing one costs that click an error line and nothing more.
    static ManagerLookup<LuaManager> lookup(ManagerName::Lua);
    LuaManager* mgr = lookup.Get();
    if (!mgr) {
        Debug::LogError("Util AddClick luamgr is nil");
        return;
    }
    mgr->CallFunctionNoRet(DottedName(functionName), go, userInfo);
}

// Stores the function's name, not the function. It is resolved at each click, so the global may be
// defined or replaced after binding.
void BindNamedClick(GameObject* go, const std::string& functionName, lua::Value userInfo) {
    AddOrGet<Button>(go)->onClick.AddListener(
        [functionName, userInfo = std::move(userInfo), target = Ref<GameObject>(go)] {
            CallByName(functionName, target.get(), userInfo);
        });
}

// Holds the function itself, so redefining a global of the same name later has no effect on this
// binding. An empty function still adds a listener, which then does nothing.
void BindClickEvent(GameObject* go, ScriptFunction luafunc, lua::Value userinfo) {
    AddOrGet<Button>(go)->onClick.AddListener([fn = Share(std::move(luafunc)),
                                               userinfo = std::move(userinfo),
                                               target = Ref<GameObject>(go)] {
        if (*fn) fn->Call(target.get(), userinfo);
    });
}

template <class T>
T* FindNamed(GameObject* parent, const std::string& name) {
    if (!parent) return nullptr;
    // Looks at objects that carry a T and then compares names, so an object with the right name
    // but no T is passed over and a later match can still be found. With several matches, the
    // first in the returned order wins.
    for (T* c : parent->GetComponentsInChildren<T>(true))
        if (c->gameObject()->name == name) return c;
    return nullptr;
}

}  // namespace

void UIUtility::AddClick(GameObject* go, const std::string& functionName, lua::Value userInfo) {
    if (!go) return Debug::LogError("Util AddClick go is nil...");
    BindNamedClick(go, functionName, std::move(userInfo));
}

void UIUtility::AddChildClick(GameObject* parentGo, const std::string& childName,
                              const std::string& functionName, lua::Value userInfo) {
    if (!parentGo) return Debug::LogError("Util AddClick parentGo is nil...");
    // The function later receives the child, not parentGo, since the child is what gets bound.
    GameObject* child = parentGo->FindChild(childName);
    if (!child) return Debug::LogError("Util AddClick can't find " + childName);
    BindNamedClick(child, functionName, std::move(userInfo));
}

void UIUtility::AddClickEvent(GameObject* go, ScriptFunction luafunc, lua::Value userinfo) {
    if (!go) return Debug::LogError("Util AddClickEvent go is nil...");
    BindClickEvent(go, std::move(luafunc), std::move(userinfo));
}

void UIUtility::AddChildClickEvent(GameObject* parent, const std::string& objName,
                                   ScriptFunction luafunc, lua::Value userinfo) {
    if (!parent) return Debug::LogError("Util AddChildClickEvent parent is nil...");
    GameObject* child = parent->FindChild(objName);
    if (!child) return Debug::LogError("Util AddChildClickEvent go is nil... objName = " + objName);
    BindClickEvent(child, std::move(luafunc), std::move(userinfo));
}

void UIUtility::AddInputChangeEvent(GameObject* go, ScriptFunction luafunc, lua::Value userInfo) {
    if (!go) return Debug::LogError("Util.AddInputChangeEvent go is null");
    auto* input = go->GetComponent<InputField>();
    if (!input) return Debug::LogError("Util.AddInputChangeEvent UIInput is null");
    // Attached to onEndEdit, so the function runs when editing ends, not on each change of the
    // text; AddInputValueChange uses the other event. The script gets the object, the text and the
    // user value.
    input->onEndEdit.AddListener([fn = Share(std::move(luafunc)), userInfo = std::move(userInfo),
                                  target = Ref<GameObject>(go)](const std::string& text) {
        if (*fn) fn->Call(target.get(), text, userInfo);
    });
}

void UIUtility::AddChildInputChangeEvent(GameObject* parent, const std::string& objName,
                                         ScriptFunction luafunc) {
    if (!parent) return Debug::LogError("Util.AddInputChangeEvent parent is null");
    GameObject* child = parent->FindChild(objName);
    if (!child)
        return Debug::LogError("Util.AddInputChangeEvent objName is null objName = " + objName);
    auto* input = child->GetComponent<InputField>();
    if (!input) return Debug::LogError("Util.AddInputChangeEvent UIInput is null");
    // Same event as AddInputChangeEvent, but the script gets two arguments, the child and the
    // text, with no user value.
    input->onEndEdit.AddListener(
        [fn = Share(std::move(luafunc)), target = Ref<GameObject>(child)](const std::string& text) {
            if (*fn) fn->Call(target.get(), text);
        });
}

void UIUtility::AddInputValueChange(GameObject* go, ScriptFunction luafunc) {
    if (!go) return Debug::LogError("Util.AddInputValueChange go is null");
    auto* input = go->GetComponent<InputField>();
    if (!input) return Debug::LogError("Util.AddInputValueChange UIInput is null");
    // The new text is dropped and only the object is passed, so the script has to read the text
    // from the field. The slider, scroll and toggle bindings below work the same way with their
    // values.
    input->onValueChanged.AddListener(
        [fn = Share(std::move(luafunc)), target = Ref<GameObject>(go)](const std::string&) {
            if (*fn) fn->Call(target.get());
        });
}

void UIUtility::AddSliderEvent(GameObject* go, ScriptFunction luafunc) {
    if (!go) return Debug::LogError("Util.AddSliderEvent go is null");
    auto* slider = go->GetComponent<Slider>();
    if (!slider) return Debug::LogError("Util.AddSliderEvent sliderComp is null");
    slider->onValueChanged.AddListener(
        [fn = Share(std::move(luafunc)), target = Ref<GameObject>(go)](float) {
            if (*fn) fn->Call(target.get());
        });
}

void UIUtility::AddScrollValueChange(GameObject* go, ScriptFunction luafunc) {
    if (!go) return Debug::LogError("Util.AddScrollValueChange go is null");
    auto* scroll = go->GetComponent<ScrollRect>();
    if (!scroll) return Debug::LogError("Util.AddScrollValueChange scrollRect is null");
    scroll->onValueChanged.AddListener(
        [fn = Share(std::move(luafunc)), target = Ref<GameObject>(go)](Vector2) {
            if (*fn) fn->Call(target.get());
        });
}

void UIUtility::AddToggleEvent(GameObject* go, ScriptFunction luafunc) {
    if (!go) return Debug::LogError("Util.AddToggleEvent go is null");
    auto* toggle = go->GetComponent<Toggle>();
    if (!toggle) return Debug::LogError("Util.AddToggleEvent toggleComp is null");
    toggle->onValueChanged.AddListener(
        [fn = Share(std::move(luafunc)), target = Ref<GameObject>(go)](bool) {
            if (*fn) fn->Call(target.get());
        });
}

void UIUtility::RemoveClick(GameObject* go) {
    if (!go) return;
    // Clears every listener on the button, including those LuaBehaviour::AddClick attached; that
    // component's buttons table is not updated from here.
    if (auto* button = go->GetComponent<Button>()) button->onClick.RemoveAllListeners();
}

GameObject* UIUtility::FindSceneObject(GameObject* parent, const std::string& name) {
    return parent ? parent->FindChild(name) : nullptr;
}

Text* UIUtility::FindText(GameObject* parent, const std::string& name) {
    return FindNamed<Text>(parent, name);
}
Image* UIUtility::FindImage(GameObject* parent, const std::string& name) {
    return FindNamed<Image>(parent, name);
}
Button* UIUtility::FindButton(GameObject* parent, const std::string& name) {
    return FindNamed<Button>(parent, name);
}
InputField* UIUtility::FindInput(GameObject* parent, const std::string& name) {
    return FindNamed<InputField>(parent, name);
}

void UIUtility::SetWorldOffset(Transform* t, Vector3 offset) {
    if (t) t->set_position(t->position() + offset);
}

void UIUtility::SetRelativeOffset(Transform* t, Transform* r, Vector3 offset) {
    // The result depends only on r and the offset; where t stood before does not matter.
    if (t && r) t->set_position(r->position() + offset);
}

void UIUtility::SetRelativeLocalOffset(Transform* t, Transform* r, Vector3 offset) {
    if (!t || !r) return;
    // The order matters: setting the world position rewrites localPosition, to which the offset is
    // then added in the space of t's parent. With r at world x 10 and a parent at the origin
    // scaled by 2, local x becomes 5, and an offset of 1 makes it 6, which is world x 12;
    // SetRelativeOffset would give 11.
    t->set_position(r->position());
    t->localPosition = t->localPosition + offset;
}

void UIUtility::SetLocalPositionOffset(Transform* t, Vector3 offset) {
    if (t) t->localPosition = t->localPosition + offset;
}

// Moves on x and y only; endValue.z is ignored. Callers must expect null when the target is null
// or has no RectTransform.
std::shared_ptr<Tween> UIUtility::DoMoveAnchorPos(Transform* target, Vector3 endValue,
                                                  float duration, bool snapping) {
    RectTransform* rect = target ? target->GetComponent<RectTransform>() : nullptr;
    if (!rect) {
        Debug::LogError("UIUtility.DoMoveAnchorPos: the target has no RectTransform");
        return nullptr;
    }
    // The start point is fixed here, so each step computes the position afresh from both ends, and
    // anything else that moves the rect meanwhile is overwritten at the next step.
    const Vector2 from = rect->anchoredPosition;
    const Vector2 to{endValue.x, endValue.y};
    return Tweens::Start(target, duration,
                         [ref = Ref<RectTransform>(rect), from, to, snapping](float t) {
                             // The rect may be gone before the tween ends, so it is looked up
                             // again at each step.
                             RectTransform* r = ref.get();
                             if (!r) return;
                             Vector2 p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
                             // Rounds each step, not just the end. From (0, 0) to (100, 50) at t
                             // 0.25 the point is (25, 12.5), which snaps to (25, 13), as
                             // std::round takes halves away from zero.
                             if (snapping) p = {std::round(p.x), std::round(p.y)};
                             r->anchoredPosition = p;
                         });
}

void UIUtility::ScaleParticles(GameObject* go, float scaleFactor) {
    if (!go) return;
    for (ParticleSystem* ps : go->GetComponentsInChildren<ParticleSystem>(true)) {
        Transform* t = ps->transform();
        // Multiplies the current scale, so calls compound: a factor of 2 applied twice gives 4. A
        // factor of 0 cannot be undone by a later call.
        t->localScale = t->localScale * scaleFactor;
    }
}

void UIUtility::ScaleParticlesWithSize(GameObject* go, float x, float y, float z) {
    if (!go) return;
    for (ParticleSystem* ps : go->GetComponentsInChildren<ParticleSystem>(true)) {
        // Systems with separate sizes per axis have their start size multiplied and their
        // transform left alone; the others have their local scale multiplied instead. With x 1.5,
        // a start size multiplier of 2 becomes 3 in the first case, and a local scale of 2 becomes
        // 3 in the second. As above, repeated calls compound.
        if (ps->startSize3D) {
            ps->startSizeXMultiplier *= x;
            ps->startSizeYMultiplier *= y;
            ps->startSizeZMultiplier *= z;
        } else {
            const Vector3 s = ps->transform()->localScale;
            ps->transform()->localScale = {s.x * x, s.y * y, s.z * z};
        }
    }
}

}  // namespace reef
