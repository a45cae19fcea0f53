// A component that forwards its object's life and layout events to script functions.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "binding/script_ref.h"
#include "engine/core/component.h"

namespace reef {

class GameObject;

class UiEventListener : public Component {
public:
    std::string TypeName() const override { return "UiEventListener"; }

    // The object's listener, added when missing.
    static UiEventListener* Get(GameObject* go);

    ScriptFunction onCreated;  // (object)
    ScriptFunction onStarted;  // (object)
    ScriptFunction onFrame;    // (object), every frame
    ScriptFunction onRemoved;
    ScriptFunction onRectSizeChanged;
    ScriptFunction onBeforeParentChanged;
    ScriptFunction onParentChanged;
    ScriptFunction onAnimationApplied;
    ScriptFunction onGroupChanged;   // a canvas group on the object or above it changed
    ScriptFunction onCanvasChanged;  // the canvases above the object changed

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnRectTransformDimensionsChange() override;
    void OnBeforeTransformParentChanged() override;
    void OnTransformParentChanged() override;
    void OnDidApplyAnimationProperties() override;

private:
    // What the object's canvas groups and canvases are now, to notice changes.
    std::vector<float> GroupState() const;
    std::vector<const void*> CanvasChain() const;
    void CheckHierarchy();

    std::optional<std::vector<float>> groups_;
    std::optional<std::vector<const void*>> canvases_;
};

}  // namespace reef
