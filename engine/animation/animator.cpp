/*
 * Parses controllers from JSON into a flat list of states and plays them over time. Play, Rebind
 * and the end of a clip go through Enter, which sets the state index, remembers the controller it
 * belongs to and bumps an entry counter. Step advances the time and hands the interval it passed
 * to Fire, which sends due events through Dispatch to receivers and then listeners. These
 * callbacks may call back into the animator, so Step and Fire compare the entry counter afterwards
 * and stop when it has moved.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace reef {

using nlohmann::json;

namespace {
constexpr std::string_view kLayerPrefix = "Base Layer.";
constexpr int kMaxLoopsPerStep = 16;  // event passes per step for a very short looping clip
}  // namespace

// 32-bit FNV-1a over the bytes. The arithmetic is unsigned so that overflow wraps; after the cast,
// hashes of 2^31 and above come out negative.
int Animator::StringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    // Read as unsigned so that bytes of 128 and above, as in UTF-8 names, do not sign-extend into
    // the upper bits of the hash.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return int(h);
}

// Works in two passes: the first builds the states in order, the second turns "next" names into
// indices, because a state may name one listed after it. Any failure returns null and drops the
// half-built controller.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(std::string name, const json& doc,
                                                                 std::string* error) {
    auto fail = [&](std::string what) -> std::shared_ptr<AnimatorController> {
        if (error) *error = std::move(what);
        return nullptr;
    };
    if (!doc.is_object()) return fail("an animator controller must be a JSON object");
    auto states = doc.find("states");
    if (states == doc.end() || !states->is_array() || states->empty())
        return fail("\"states\" must be a non-empty array");
    auto ctl = std::make_shared<AnimatorController>(std::move(name));
    std::vector<std::string> nexts;
    std::unordered_map<std::string, int> byName;  // keeps parsing linear in the state count
    // A missing key yields the default and succeeds; a key that is present must hold a finite
    // number.
    auto number = [](const json& s, const char* key, float def, float* out) {
        auto it = s.find(key);
        if (it == s.end()) {
            *out = def;
            return true;
        }
        if (!it->is_number()) return false;
        *out = it->get<float>();
        return std::isfinite(*out);
    };
    // A missing key succeeds and leaves `out` untouched, which is how a clip keeps the state's
    // name preset below.
    auto text = [](const json& s, const char* key, std::string* out) {
        auto it = s.find(key);
        if (it == s.end()) return true;
        if (!it->is_string()) return false;
        *out = it->get<std::string>();
        return true;
    };
    for (std::size_t i = 0; i < states->size(); ++i) {
        const json& s = (*states)[i];
        const std::string where = "state " + std::to_string(i);
        if (!s.is_object()) return fail(where + " must be an object");
        State st;
        if (!text(s, "name", &st.name) || st.name.empty()) return fail(where + " needs a \"name\"");
        // The index stored here matches the position in states_, since each pass either appends
        // exactly one state or returns.
        if (!byName.emplace(st.name, int(i)).second)
            return fail("state '" + st.name + "' is listed twice");
        auto clip = std::make_shared<AnimationClip>();
        clip->name = st.name;
        std::string tag, next;
        if (!text(s, "clip", &clip->name) || !text(s, "tag", &tag) || !text(s, "next", &next))
            return fail("state '" + st.name + "': \"clip\", \"tag\" and \"next\" are strings");
        // Must be read before the events, whose times are checked against it.
        if (!number(s, "length", 1, &clip->length) || clip->length < 0)
            return fail("state '" + st.name + "': \"length\" must be a number of 0 or more");
        if (!number(s, "speed", 1, &st.speed))
            return fail("state '" + st.name + "': \"speed\" must be a number");
        if (auto it = s.find("loop"); it != s.end()) {
            if (!it->is_boolean())
                return fail("state '" + st.name + "': \"loop\" is true or false");
            clip->isLooping = it->get<bool>();
        }
        if (auto it = s.find("events"); it != s.end()) {
            if (!it->is_array()) return fail("state '" + st.name + "': \"events\" is an array");
            for (auto& e : *it) {
                AnimationEvent ev;
                float ip = 0;
                if (!e.is_object() || !text(e, "functionName", &ev.functionName) ||
                    ev.functionName.empty() || !number(e, "time", 0, &ev.time) ||
                    !text(e, "stringParameter", &ev.stringParameter) ||
                    !number(e, "floatParameter", 0, &ev.floatParameter) ||
                    !number(e, "intParameter", 0, &ip))
                    return fail("state '" + st.name + "': a malformed event");
                // Both ends are allowed: a clip of length 1 may have an event at exactly 1.0.
                if (ev.time < 0 || ev.time > clip->length)
                    return fail("state '" + st.name + "': event '" + ev.functionName +
                                "' lies outside the clip");
                ev.intParameter = int(ip);
                clip->events.push_back(std::move(ev));
            }
            // Fire stops at the first event past its interval, so the list must be sorted. The
            // stable sort keeps events with equal times in their JSON order.
            std::stable_sort(clip->events.begin(), clip->events.end(),
                             [](auto& a, auto& b) { return a.time < b.time; });
        }
        st.fullPath = std::string(kLayerPrefix) + st.name;
        st.shortNameHash = Animator::StringToHash(st.name);
        st.fullPathHash = Animator::StringToHash(st.fullPath);
        st.tagHash = Animator::StringToHash(tag);
        st.clip = std::move(clip);
        ctl->states_.push_back(std::move(st));
        nexts.push_back(std::move(next));
    }
    for (std::size_t i = 0; i < nexts.size(); ++i) {
        if (nexts[i].empty()) continue;
        std::string_view nextName = nexts[i];
        if (nextName.starts_with(kLayerPrefix)) nextName.remove_prefix(kLayerPrefix.size());
        // "Base Layer.Run" is looked up as "Run" first; the text as written is tried next, for a
        // state whose own name begins with the prefix.
        auto it = byName.find(std::string(nextName));
        if (it == byName.end()) it = byName.find(nexts[i]);
        ctl->states_[i].next = it == byName.end() ? -1 : it->second;
        if (ctl->states_[i].next < 0)
            return fail("state '" + ctl->states_[i].name + "': \"next\" names no state ('" +
                        nexts[i] + "')");
    }
    // Without the key the index stays 0, which is valid because an empty state list was refused
    // above.
    if (auto it = doc.find("defaultState"); it != doc.end()) {
        if (!it->is_string() || (ctl->defaultState_ = ctl->FindState(it->get<std::string>())) < 0)
            return fail("\"defaultState\" names no state");
    }
    return ctl;
}

// Accepts "Run" and "Base Layer.Run" alike. The scan is linear and the first match in state order
// wins.
int AnimatorController::FindState(std::string_view nameOrPath) const {
    std::string_view shortName = nameOrPath;
    if (shortName.starts_with(kLayerPrefix)) shortName.remove_prefix(kLayerPrefix.size());
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == shortName || states_[i].name == nameOrPath) return int(i);
    return -1;
}

int AnimatorController::FindStateByHash(int hash) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].shortNameHash == hash || states_[i].fullPathHash == hash) return int(i);
    return -1;
}

std::vector<std::shared_ptr<AnimationClip>> AnimatorController::animationClips() const {
    std::vector<std::shared_ptr<AnimationClip>> out;
    for (auto& s : states_) out.push_back(s.clip);
    return out;
}

// A fullPathHash of 0 marks the empty info returned when nothing is playing, so that it matches no
// name.
bool AnimatorStateInfo::IsName(std::string_view name) const {
    const int h = Animator::StringToHash(name);
    return fullPathHash != 0 && (h == fullPathHash || h == shortNameHash);
}

bool AnimatorStateInfo::IsTag(std::string_view tag) const {
    return fullPathHash != 0 && Animator::StringToHash(tag) == tagHash;
}

// A state already chosen by a Play call before Awake is kept.
void Animator::Awake() {
    if (current_ < 0) Rebind();
}

// Without a controller, or with one that has no states, the animator stays unbound at -1.
void Animator::Rebind() {
    current_ = -1;
    if (runtimeAnimatorController && !runtimeAnimatorController->states().empty())
        Enter(runtimeAnimatorController->defaultState(), 0);
}

// Needs a controller and a valid index; callers check both. A normalizedTime of 1.25 on a 2 second
// clip starts at 2.5, which for a loop is 0.5 seconds into its second cycle. Non-finite values
// start at 0.
void Animator::Enter(int state, float normalizedTime) {
    current_ = state;
    // Kept only for comparison in Bound and never dereferenced, so it may outlive the controller.
    boundTo_ = runtimeAnimatorController.get();
    // Counts re-entry of the same state too, so an event that restarts its own state is noticed.
    ++entered_;
    const float len = runtimeAnimatorController->states()[std::size_t(state)].clip->length;
    time_ = std::isfinite(normalizedTime) ? normalizedTime * len : 0;
    fresh_ = true;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    const int state =
        runtimeAnimatorController ? runtimeAnimatorController->FindState(stateName) : -1;
    if (layer > 0 || state < 0) {
        Debug::LogWarning("Animator.Play: " +
                          (layer > 0 ? "layer " + std::to_string(layer) + " does not exist"
                                     : "state '" + std::string(stateName) + "' not found") +
                          (gameObject() ? " (" + gameObject()->Path() + ")" : std::string()));
        return;
    }
    // Bound matters here: after a controller swap the same index means a state of another
    // controller and must be entered anew. An explicit time of 0 restarts a playing state, while
    // kKeepTime lets it run on.
    if (state == current_ && Bound() && normalizedTime == kKeepTime) return;
    Enter(state, normalizedTime == kKeepTime ? 0 : normalizedTime);
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
    const int state =
        runtimeAnimatorController ? runtimeAnimatorController->FindStateByHash(stateHash) : -1;
    if (layer > 0 || state < 0) {
        Debug::LogWarning("Animator.Play: state hash " + std::to_string(stateHash) +
                          " not found on layer " + std::to_string(layer < 0 ? 0 : layer));
        return;
    }
    if (state == current_ && Bound() && normalizedTime == kKeepTime) return;
    Enter(state, normalizedTime == kKeepTime ? 0 : normalizedTime);
}

bool Animator::HasState(int layer, int stateHash) const {
    return layer == 0 && runtimeAnimatorController &&
           runtimeAnimatorController->FindStateByHash(stateHash) >= 0;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (layer != 0 || !Bound()) return info;
    const auto& st = runtimeAnimatorController->states()[std::size_t(current_)];
    info.fullPathHash = st.fullPathHash;
    info.shortNameHash = st.shortNameHash;
    info.tagHash = st.tagHash;
    info.length = st.clip->length;
    info.loop = st.clip->isLooping;
    info.speed = st.speed;
    // 2.5 seconds into a clip of length 2 gives 1.25. A still pose reports 1, as if finished,
    // which also avoids dividing by zero.
    info.normalizedTime = st.clip->length > 0 ? time_ / st.clip->length : 1;
    return info;
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layer) const {
    if (layer != 0 || !Bound()) return {};
    return {{runtimeAnimatorController->states()[std::size_t(current_)].clip, 1}};
}

void Animator::Update() {
    Step(Time::deltaTime());
}

// Turns false once runtimeAnimatorController is reassigned, since boundTo_ still points to the one
// that was entered. The size check covers a controller whose states were cleared by ReleaseData.
bool Animator::Bound() const {
    return current_ >= 0 && runtimeAnimatorController &&
           runtimeAnimatorController.get() == boundTo_ &&
           std::size_t(current_) < runtimeAnimatorController->states().size();
}

void Animator::Step(float deltaTime) {
    if (!Bound()) Rebind();  // a new controller starts at its default state
    if (!Bound()) return;
    // Held for the step: an event may replace the controller.
    const std::shared_ptr<AnimatorController> ctl = runtimeAnimatorController;
    const auto& st = ctl->states()[std::size_t(current_)];
    // A reference of its own, so the clip and the events being walked stay alive even if the state
    // list is cleared during a callback.
    const std::shared_ptr<AnimationClip> held = st.clip;
    const AnimationClip& clip = *held;
    const float dt = deltaTime * speed * st.speed;
    const unsigned entered = entered_;
    const bool includeStart = fresh_;
    // Cleared before any event goes out, so that an Enter made by a callback can set it again
    // without being overwritten.
    fresh_ = false;
    if (!std::isfinite(dt) || dt < 0) {
        // Rewinding passes back through earlier loops and stops at 0; a non-finite step leaves the
        // time alone.
        if (std::isfinite(dt)) time_ = std::max(0.0f, time_ + dt);  // played backwards: no events
        return;
    }
    const float len = clip.length;
    // time_ is not wrapped, so each pass handles one cycle and converts to clip time. With length
    // 1, going from 0.9 to 1.2 fires the events after 0.9 up to 1.0, then those from 0 to 0.2.
    if (clip.isLooping && len > 0) {
        float from = time_;
        const float to = time_ + dt;
        bool first = includeStart;
        // The limit affects events only: a 1 second step over a 0.01 second clip sends events for
        // 16 cycles, yet time_ below still advances by the whole second.
        for (int pass = 0; pass < kMaxLoopsPerStep; ++pass) {
            const float cycleStart = std::floor(from / len) * len;
            const float cycleEnd = cycleStart + len;
            // A step that starts on a cycle boundary starts that cycle.
            Fire(clip, from - cycleStart, std::min(to, cycleEnd) - cycleStart,
                 first || (from > 0 && from == cycleStart));
            // Leaves time_ as it is, because Enter has already set it for the new state.
            if (entered_ != entered) return;  // an event changed the state
            if (to < cycleEnd) break;
            from = cycleEnd;
            first = true;
        }
        time_ = to;
        return;
    }
    const float from = time_;
    // Clamped so the clip holds its last moment. From then on both ends equal len, and the
    // excluded start keeps an event at the end from firing again on later steps.
    const float to = std::min(len, time_ + dt);
    Fire(clip, from, to, includeStart);
    if (entered_ != entered) return;
    time_ = to;
    // A paused animator does not move on, but a still pose does even with a zero step. Leftover
    // time is dropped: a 1 second clip at 0.9 stepped by 0.3 starts the next state at 0, whose
    // start events wait for the next Step.
    if (time_ >= len && st.next >= 0 && (dt > 0 || len == 0)) Enter(st.next, 0);
}

// Covers the interval after `from` up to and including `to`; includeFrom closes the start as well.
// An event exactly where one call ends is therefore not repeated by a call that starts there
// without includeFrom.
void Animator::Fire(const AnimationClip& clip, float from, float to, bool includeFrom) {
    if (clip.events.empty()) return;
    const unsigned entered = entered_;
    for (const auto& e : clip.events) {
        if (e.time > to) break;
        if (e.time < from || (e.time == from && !includeFrom)) continue;
        Dispatch(e);
        // The remaining events belong to a state that has been left.
        if (entered_ != entered) return;
    }
}

void Animator::Dispatch(const AnimationEvent& e) {
    if (GameObject* go = gameObject()) {
        for (auto* r : go->GetComponents<Component>()) {
            // A cross-cast: receivers do not derive from Component, so each component is asked at
            // run time whether it also implements the interface.
            auto* receiver = dynamic_cast<AnimationEventReceiver*>(r);
            if (!receiver) continue;
            // Caught per receiver, so one that throws does not keep the others, or the listeners,
            // from hearing the event.
            try {
                receiver->OnAnimationEvent(e);
            } catch (const std::exception& ex) {
                Debug::LogException("Animator event " + e.functionName + ": " + ex.what());
            }
        }
    }
    // Iterates over a copy because a callback may add or remove listeners. One removed during the
    // dispatch still hears this event; one added waits for the next.
    auto listeners = listeners_;
    for (auto& [id, fn] : listeners) {
        try {
            fn(e);
        } catch (const std::exception& ex) {
            Debug::LogException("Animator event " + e.functionName + ": " + ex.what());
        }
    }
}

// Ids start at 1 and only count up, so a removed listener's id is not handed out again.
int Animator::AddEventListener(std::function<void(const AnimationEvent&)> fn) {
    listeners_.emplace_back(++nextListener_, std::move(fn));
    return nextListener_;
}

void Animator::RemoveEventListener(int id) {
    std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

}  // namespace reef
