// UIUtility: static helpers the scripts use to bind controls to their functions, find
// controls by name and place objects.
#pragma once
#include <memory>
#include <string>

#include "binding/script_ref.h"
#include "binding/value.h"
#include "engine/base/math.h"

namespace reef {

class Button;
class GameObject;
class InputField;
class Image;
class Text;
class Transform;
class Tween;

class UIUtility {
public:
    // Click bindings: the object's button (added when missing) calls, on each click, the
    // global function `functionName`(go, userInfo) through the "LuaManager" manager ...
    static void AddClick(GameObject* go, const std::string& functionName, lua::Value userInfo);
    static void AddChildClick(GameObject* parentGo, const std::string& childName,
                              const std::string& functionName, lua::Value userInfo);
    // ... or the function itself, luafunc(go, userinfo).
    static void AddClickEvent(GameObject* go, ScriptFunction luafunc, lua::Value userinfo);
    static void AddChildClickEvent(GameObject* parent, const std::string& objName,
                                   ScriptFunction luafunc, lua::Value userinfo);

    // Value bindings: the control must be on the object already.
    static void AddInputChangeEvent(GameObject* go, ScriptFunction luafunc, lua::Value userInfo);
    static void AddChildInputChangeEvent(GameObject* parent, const std::string& objName,
                                         ScriptFunction luafunc);
    static void AddInputValueChange(GameObject* go, ScriptFunction luafunc);
    static void AddSliderEvent(GameObject* go, ScriptFunction luafunc);
    static void AddScrollValueChange(GameObject* go, ScriptFunction luafunc);
    static void AddToggleEvent(GameObject* go, ScriptFunction luafunc);
    static void RemoveClick(GameObject* go);

    // The child at the path, or null (also for a null parent).
    static GameObject* FindSceneObject(GameObject* parent, const std::string& name);
    // The first such component on `parent` or below (inactive ones too, depth first, the
    // parent first) whose object is named exactly `name`.
    static Text* FindText(GameObject* parent, const std::string& name);
    static Image* FindImage(GameObject* parent, const std::string& name);
    static Button* FindButton(GameObject* parent, const std::string& name);
    static InputField* FindInput(GameObject* parent, const std::string& name);

    static void SetWorldOffset(Transform* t, Vector3 offset);
    static void SetRelativeOffset(Transform* t, Transform* r, Vector3 offset);
    static void SetRelativeLocalOffset(Transform* t, Transform* r, Vector3 offset);
    static void SetLocalPositionOffset(Transform* t, Vector3 offset);
    // Moves the rectangle's anchored position to endValue's x and y over `duration`
    // seconds (whole units with `snapping`); the tween's target is `target`.
    static std::shared_ptr<Tween> DoMoveAnchorPos(Transform* target, Vector3 endValue,
                                                  float duration, bool snapping);
    // Every particle system on `go` and below, inactive ones too: local scale times the factor.
    static void ScaleParticles(GameObject* go, float scaleFactor);
    // The same with per-axis start sizes scaled instead, for systems that have them.
    static void ScaleParticlesWithSize(GameObject* go, float x, float y, float z);
};

}  // namespace reef
