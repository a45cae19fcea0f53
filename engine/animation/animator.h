// The state-machine animator: a controller asset lists states, each playing one clip (length,
// loop, speed, events); the animator plays one state at a time on layer 0 ("Base Layer").
#pragma once
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/component.h"

namespace reef {

// How a clip continues past its end. Only Loop repeats it.
enum class WrapMode { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

// A call the clip makes when its time passes `time` (seconds into the clip).
struct AnimationEvent {
    std::string functionName;
    float time = 0;
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
};

struct AnimationClip {
    std::string name;
    float length = 0;  // seconds; 0 is a still pose
    bool isLooping = false;
    std::vector<AnimationEvent> events;  // by time
    WrapMode wrapMode() const { return isLooping ? WrapMode::Loop : WrapMode::Once; }
};

// The states of layer 0. JSON form (every key but the state names is optional):
//   { "defaultState": "Idle",
//     "states": [ { "name": "Idle", "clip": "fish_idle", "length": 1.0, "loop": true,
//                   "speed": 1, "tag": "", "next": "",
//                   "events": [ { "time": 1.0, "functionName": "OnAnimationEnd",
//                                 "stringParameter": "Idle", "floatParameter": 0,
//                                 "intParameter": 0 } ] } ] }
// "clip" defaults to the state name; "next" is the state played once a clip that does not loop
// has ended (none: it holds its last moment); "defaultState" defaults to the first state.
class AnimatorController : public Asset {
public:
    struct State {
        std::string name;
        std::string fullPath;  // "Base Layer.<name>"
        int shortNameHash = 0;
        int fullPathHash = 0;
        int tagHash = 0;
        float speed = 1;
        std::shared_ptr<AnimationClip> clip;
        int next = -1;  // state index
    };

    explicit AnimatorController(std::string name = {}) : Asset(std::move(name), AssetType::Data) {}
    std::string TypeName() const override { return "AnimatorController"; }

    // nullptr with `error` set for a malformed controller (unknown keys are ignored): no states,
    // a state without a name, a name used twice, a length below 0 or not finite, a speed that
    // is not finite, an event time outside the clip, a "next" or "defaultState" naming no state.
    static std::shared_ptr<AnimatorController> FromJson(std::string name, const nlohmann::json& doc,
                                                        std::string* error);

    const std::vector<State>& states() const { return states_; }
    int defaultState() const { return defaultState_; }
    // By name, full path ("Base Layer.Idle") or either hash; -1 when absent.
    int FindState(std::string_view nameOrPath) const;
    int FindStateByHash(int hash) const;
    // Every clip, in state order.
    std::vector<std::shared_ptr<AnimationClip>> animationClips() const;

protected:
    void ReleaseData() override { states_.clear(); }

private:
    std::vector<State> states_;
    int defaultState_ = 0;
};

struct AnimatorStateInfo {
    int fullPathHash = 0;
    int shortNameHash = 0;
    int tagHash = 0;
    float normalizedTime = 0;  // whole part: completed loops
    float length = 0;
    float speed = 1;
    bool loop = false;
    // The name or "Base Layer.<name>" of this state.
    bool IsName(std::string_view name) const;
    bool IsTag(std::string_view tag) const;
};

struct AnimatorClipInfo {
    std::shared_ptr<AnimationClip> clip;
    float weight = 1;
};

// Components on the animator's object that hear its clip events.
class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    virtual void OnAnimationEvent(const AnimationEvent& e) = 0;
};

class Animator : public Component {
public:
    std::string TypeName() const override { return "Animator"; }
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    std::shared_ptr<AnimatorController> runtimeAnimatorController;
    float speed = 1;

    static int StringToHash(std::string_view name);

    // Plays a state of layer 0 (layer -1 means the same). With the default time a state that
    // is already playing goes on; otherwise it starts at `normalizedTime` (0 by default). An
    // unknown state or another layer logs a warning and changes nothing.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = kKeepTime);
    void Play(int stateHash, int layer = -1, float normalizedTime = kKeepTime);
    bool HasState(int layer, int stateHash) const;
    // Back to the default state at its start.
    void Rebind();

    // Empty info for a missing controller or another layer.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer) const;
    // The current state's index in the controller, -1 without one.
    int currentState() const { return Bound() ? current_ : -1; }
    bool isInitialized() const { return runtimeAnimatorController != nullptr; }

    // Advances by `deltaTime` seconds (times `speed` and the state's speed); Update does so by
    // the frame's scaled time while enabled.
    void Step(float deltaTime);
    void Update() override;
    void Awake() override;

    // Listeners hear every clip event after the receivers on the object.
    int AddEventListener(std::function<void(const AnimationEvent&)> fn);
    void RemoveEventListener(int id);

private:
    void Enter(int state, float normalizedTime);
    void Fire(const AnimationClip& clip, float from, float to, bool includeFrom);
    void Dispatch(const AnimationEvent& e);

    bool Bound() const;

    int current_ = -1;
    const AnimatorController* boundTo_ = nullptr;
    float time_ = 0;        // seconds into the current state (loops add up)
    bool fresh_ = true;     // events at the state's start are still due
    unsigned entered_ = 0;  // counts state entries (an event may play another state)
    int nextListener_ = 0;
    std::vector<std::pair<int, std::function<void(const AnimationEvent&)>>> listeners_;
};

}  // namespace reef
