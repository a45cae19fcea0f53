/*
 * Plays the part of an ad SDK on one static AdState, which holds a Slot for each kind of ad. Load
 * and Show update the slot's records at once, then queue their answer on SdkAnswers, which later
 * calls the handlers in Events. The scripted outcome is taken when the request is made, so it must
 * be set before Load or Show, whereas handlers are looked up when the answer runs.
 */
#include "platform/ad_sdk.h"

#include <map>
#include <utility>

#include "platform/sdk_answers.h"

namespace reef {

namespace {

struct Unit {
    bool ready = false;
};

struct Slot {
    AdSdk::Events events;
    // Used up from the front, one code for each Load. In contrast, show and showError stay in
    // force until they are set again.
    std::deque<int> loadOutcomes;
    AdSdk::ShowOutcome show = AdSdk::ShowOutcome::Closed;
    int showError = 0;
    int loads = 0;
    std::vector<std::string> shown;
    std::map<std::string, Unit> units;
};

struct AdState {
    bool initialized = false;
    bool initializing = false;
    bool verbose = false;
    bool hasKey = false;
    std::string userId;
    Slot slots[2];
};

AdState& Ads() {
    static AdState s;
    return s;
}

Slot& SlotOf(AdKind kind) {
    return Ads().slots[kind == AdKind::Interstitial ? 0 : 1];
}

// Runs an event handler on a later frame, if the bridge registered one then.
template <class F>
void Later(AdKind kind, F fire) {
    // The lambda holds the kind, not the Events, so a handler replaced between request and answer
    // is called in its new form.
    SdkAnswers::Queue([kind, fire] { fire(SlotOf(kind).events); });
}

}  // namespace

bool AdSdk::IsInitialized() {
    return Ads().initialized;
}

void AdSdk::Initialize(std::function<void()> onInitialized) {
    // A call during or after initialization is dropped with its callback; only the first call's
    // onInitialized runs.
    if (Ads().initialized || Ads().initializing) return;
    Ads().initializing = true;
    SdkAnswers::Queue([done = std::move(onInitialized)] {
        Ads().initializing = false;
        // Set before the callback, so that IsInitialized is already true inside it.
        Ads().initialized = true;
        if (done) done();
    });
}

void AdSdk::SetSdkKey(const std::string& key) {
    Ads().hasKey = !key.empty();
}

void AdSdk::SetUserId(const std::string& userId) {
    Ads().userId = userId;
}

void AdSdk::SetVerboseLogging(bool on) {
    Ads().verbose = on;
}

AdSdk::Events& AdSdk::events(AdKind kind) {
    return SlotOf(kind).events;
}

void AdSdk::Load(AdKind kind, const std::string& unitId) {
    Slot& slot = SlotOf(kind);
    ++slot.loads;
    // With codes {3, 0} queued, the first load fails with 3, the second succeeds, and the third
    // finds the queue empty and succeeds too.
    int code = 0;
    if (!slot.loadOutcomes.empty()) {
        code = slot.loadOutcomes.front();
        slot.loadOutcomes.pop_front();
    }
    SdkAnswers::Queue([kind, unitId, code] {
        Slot& s = SlotOf(kind);
        // Written before the handler runs, so IsReady gives the new answer inside it. A failed
        // load also clears a unit that was ready before.
        s.units[unitId].ready = code == 0;
        if (code == 0) {
            if (s.events.loaded) s.events.loaded();
        } else if (s.events.loadFailed) {
            s.events.loadFailed(code);
        }
    });
}

bool AdSdk::IsReady(AdKind kind, const std::string& unitId) {
    auto& units = SlotOf(kind).units;
    // Uses find because indexing the map would add an entry for a unit that was merely asked
    // about.
    auto it = units.find(unitId);
    return it != units.end() && it->second.ready;
}

void AdSdk::Show(AdKind kind, const std::string& unitId, const std::string& placement) {
    Slot& slot = SlotOf(kind);
    // A show uses up the loaded ad, even when the display then fails; the unit needs another Load
    // to be ready.
    slot.units[unitId].ready = false;
    slot.shown.push_back(placement);
    const ShowOutcome outcome = slot.show;
    const int code = slot.showError;
    Later(kind, [outcome, code, placement](Events& e) {
        // A failed display fires displayFailed alone. Otherwise hidden comes last, after any
        // reward, so its handler can tell whether one was earned.
        if (outcome == ShowOutcome::DisplayFailed) {
            if (e.displayFailed) e.displayFailed(code);
            return;
        }
        if (e.displayed) e.displayed();
        if (e.revenuePaid) e.revenuePaid();
        if (outcome == ShowOutcome::Rewarded && e.rewardReceived) e.rewardReceived();
        if (e.hidden) e.hidden(placement);
    });
}

void AdSdk::QueueLoadOutcomes(AdKind kind, std::vector<int> codes) {
    for (int c : codes) SlotOf(kind).loadOutcomes.push_back(c);
}

void AdSdk::SetShowOutcome(AdKind kind, ShowOutcome outcome, int errorCode) {
    SlotOf(kind).show = outcome;
    SlotOf(kind).showError = errorCode;
}

int AdSdk::loadCount(AdKind kind) {
    return SlotOf(kind).loads;
}

const std::vector<std::string>& AdSdk::shown(AdKind kind) {
    return SlotOf(kind).shown;
}

const std::string& AdSdk::userId() {
    return Ads().userId;
}

bool AdSdk::hasSdkKey() {
    return Ads().hasKey;
}

void AdSdk::Reset() {
    Ads() = AdState{};
}

}  // namespace reef
