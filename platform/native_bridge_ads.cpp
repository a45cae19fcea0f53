// Interstitial and rewarded ads that keep themselves loaded: a failed load is tried again after
// a doubling delay (2, 4, ... 64 s), a closed ad loads the next one.
#include <algorithm>
#include <cmath>

#include "core/settings.h"
#include "log/log.h"
#include "platform/native_bridge_login.h"

namespace reef {

double NativeBridge::ReloadDelay(int failures) {
    return std::pow(2.0, std::min(6, std::max(0, failures)));
}

void NativeBridge::InitAPPLovin(const std::string& userId) {
    AdSdk::SetVerboseLogging(true);
    if (AdSdk::IsInitialized()) return;
    Ref<NativeBridge> self(this);
    const auto key = BridgeSetting(kAppLovinKey, "InitAPPLovin");
    AdSdk::SetSdkKey(key.value_or(""));
    LOG::Log("用户id：" + userId);
    AdSdk::SetUserId(userId);
    AdSdk::Initialize([self] {
        if (!self) return;
        self->InitializeInterstitialAds();
        self->InitializeRewardedAds();
    });
}

Routine NativeBridge::Reload(AdKind kind, double delay) {
    WaitForSecondsRealtime wait(delay);
    co_await wait;
    if (kind == AdKind::Interstitial)
        LoadInterstitial();
    else
        LoadRewarded();
}

void NativeBridge::LoadInterstitial() {
    if (auto unit = BridgeSetting(kInterstitialAdUnitId, "LoadInterstitial"))
        AdSdk::Load(AdKind::Interstitial, *unit);
}

void NativeBridge::LoadRewarded() {
    if (auto unit = BridgeSetting(kRewardedAdUnitId, "LoadRewardedAd"))
        AdSdk::Load(AdKind::Rewarded, *unit);
}

void NativeBridge::InitializeInterstitialAds() {
    Ref<NativeBridge> self(this);
    AdSdk::Events& e = AdSdk::events(AdKind::Interstitial);
    e.loaded = [self] {
        if (self) self->retryAttempt = 0;
    };
    e.loadFailed = [self](int code) {
        if (!self) return;
        ++self->retryAttempt;
        LOG::Warn("Interstitial failed to load with error code: " + std::to_string(code));
        self->StartCoroutine(self->Reload(AdKind::Interstitial, ReloadDelay(self->retryAttempt)));
    };
    e.displayFailed = [self](int code) {
        if (!self) return;
        LOG::Warn("Interstitial failed to load with error code: " + std::to_string(code));
        self->LoadInterstitial();
    };
    e.hidden = [self](const std::string& placement) {
        if (!self) return;
        LOG::Log("Interstitial dismissed " + placement);
        BridgeScriptCall("PlayAdCallback", self->currentPlacement);
        if (self) self->LoadInterstitial();
    };
    e.revenuePaid = [] { LOG::Log("Interstitial revenue paid"); };
    LoadInterstitial();
}

void NativeBridge::InitializeRewardedAds() {
    Ref<NativeBridge> self(this);
    AdSdk::Events& e = AdSdk::events(AdKind::Rewarded);
    e.loaded = [self] {
        LOG::Log("Rewarded ad loaded");
        if (self) self->rewardedRetryAttempt = 0;
    };
    e.loadFailed = [self](int code) {
        if (!self) return;
        ++self->rewardedRetryAttempt;
        LOG::Warn("Rewarded ad failed to load with error code: " + std::to_string(code));
        self->StartCoroutine(
            self->Reload(AdKind::Rewarded, ReloadDelay(self->rewardedRetryAttempt)));
    };
    e.displayFailed = [self](int code) {
        if (!self) return;
        LOG::Warn("Rewarded ad failed to display with error code: " + std::to_string(code));
        self->LoadRewarded();
    };
    e.displayed = [] { LOG::Log("Rewarded ad displayed"); };
    e.clicked = [] { LOG::Log("Rewarded ad clicked"); };
    e.hidden = [self](const std::string&) {
        if (self) self->LoadRewarded();
    };
    e.rewardReceived = [self] {
        if (!self) return;
        LOG::Log("Rewarded ad received reward");
        BridgeScriptCall("PlayAdCallback", self->currentPlacement);
    };
    e.revenuePaid = nullptr;
    LoadRewarded();
}

namespace {
void Answer(const std::optional<ScriptFunction>& callback, int code) {
    if (callback && *callback && !callback->closed()) callback->Call(code);
}
}  // namespace

void NativeBridge::PlayAd(const std::string& placement, std::optional<ScriptFunction> callback) {
    const auto unit = Settings::Find(kInterstitialAdUnitId).value_or("");
    if (!AdSdk::IsReady(AdKind::Interstitial, unit)) return Answer(callback, 2);
    Answer(callback, 1);
    currentPlacement = placement;
    AdSdk::Show(AdKind::Interstitial, unit, placement);
}

void NativeBridge::ShowRewardedAd(const std::string& placement,
                                  std::optional<ScriptFunction> callback) {
    const auto unit = Settings::Find(kRewardedAdUnitId).value_or("");
    if (!AdSdk::IsReady(AdKind::Rewarded, unit)) return Answer(callback, 2);
    Answer(callback, 1);
    currentPlacement = placement;
    AdSdk::Show(AdKind::Rewarded, unit, placement);
}

}  // namespace reef
