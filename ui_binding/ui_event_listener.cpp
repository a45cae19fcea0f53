/*
 * Passes engine callbacks on to script functions and detects canvas and canvas-group changes by
 * polling. Awake stores a snapshot of both, and CheckHierarchy compares fresh ones with it every
 * frame and after a parent change, calling the script only on a difference.
 */
#include "ui_binding/ui_event_listener.h"

#include <exception>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_canvas.h"

namespace reef {

namespace {
// Hierarchy and layout events come from inside engine operations (re-parenting, geometry
// reads): a failing handler is logged there instead of breaking the operation.
template <class... A>
void CallIfSet(const ScriptFunction& fn, A... args) {
    if (!fn) return;
    try {
        fn.Call(args...);
    } catch (const std::exception& e) {
        Debug::LogException(e.what());
    }
}
}  // namespace

UiEventListener* UiEventListener::Get(GameObject* go) {
    if (!go) return nullptr;
    if (auto* l = go->GetComponent<UiEventListener>()) return l;
    return go->AddComponent<UiEventListener>();
}

void UiEventListener::Awake() {
    // The snapshots are taken before onCreated runs, so changes its handler makes are reported at
    // the next check. Without them, the unset optionals would differ from any state and the first
    // check would report a change that never happened.
    groups_ = GroupState();
    canvases_ = CanvasChain();
    CallIfSet(onCreated, gameObject());
}

void UiEventListener::Start() {
    CallIfSet(onStarted, gameObject());
}

void UiEventListener::Update() {
    CheckHierarchy();
    CallIfSet(onFrame, gameObject());
}

void UiEventListener::OnDestroy() {
    CallIfSet(onRemoved);
}

void UiEventListener::OnRectTransformDimensionsChange() {
    CallIfSet(onRectSizeChanged);
}

void UiEventListener::OnBeforeTransformParentChanged() {
    CallIfSet(onBeforeParentChanged);
}

void UiEventListener::OnTransformParentChanged() {
    CallIfSet(onParentChanged);
    CheckHierarchy();
}

void UiEventListener::OnDidApplyAnimationProperties() {
    CallIfSet(onAnimationApplied);
}

std::vector<float> UiEventListener::GroupState() const {
    std::vector<float> state;
    // Walks from the object up to the root and adds five numbers per group. An enabled group with
    // alpha 0.5 that is interactable, blocks raycasts and does not ignore its parents gives 1,
    // 0.5, 1, 1, 0.
    for (const GameObject* go = gameObject(); go; go = go->parent())
        for (const CanvasGroup* g : go->GetComponents<CanvasGroup>())
            state.insert(state.end(), {float(g->enabled()), g->alpha, float(g->interactable),
                                       float(g->blocksRaycasts), float(g->ignoreParentGroups)});
    return state;
}

std::vector<const void*> UiEventListener::CanvasChain() const {
    std::vector<const void*> chain;
    // Disabled canvases are left out, so toggling one counts as a change. The pointers are only
    // compared, not dereferenced later.
    for (const GameObject* go = gameObject(); go; go = go->parent())
        for (const Canvas* c : go->GetComponents<Canvas>())
            if (c->enabled()) chain.push_back(c);
    return chain;
}

void UiEventListener::CheckHierarchy() {
    if (auto now = GroupState(); now != groups_) {
        // Stored before the call, so a handler that re-parents the object and re-enters this check
        // does not get the same change again.
        groups_ = std::move(now);
        CallIfSet(onGroupChanged);
    }
    if (auto now = CanvasChain(); now != canvases_) {
        canvases_ = std::move(now);
        CallIfSet(onCanvasChanged);
    }
}

}  // namespace reef
