/*
 * Imitates the social SDK with one process-wide State that the Set functions script and the record
 * functions expose. Requests with a callback go through SdkAnswers::Queue, so their results arrive
 * when the queue is next delivered, while LogOut, ActivateApp and LogAppEvent act at once. Login,
 * share and app-link answers are read from the state at delivery, but a graph answer is picked
 * when the query is made. State has no lock of its own.
 */
#include "platform/social_sdk.h"

#include <utility>

#include "core/settings.h"
#include "platform/sdk_answers.h"

namespace reef {

namespace {

struct State {
    bool initialized = false;
    bool loggedIn = false;
    std::string token;
    SocialSdk::LoginResult login{false, true, "", "{\"cancelled\":true}"};  // unscripted: cancelled
    std::string loginToken;
    SocialSdk::ShareResult share;
    std::map<std::string, std::string> graph;
    SocialSdk::AppLink appLink;
    int activations = 0;
    std::vector<std::string> appEvents, permissions, queries;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

bool SocialSdk::IsInitialized() {
    return S().initialized;
}

// IsInitialized stays false until the answer is delivered, so a second Init before then queues a
// second answer and both callbacks run. The second parameter is ignored.
void SocialSdk::Init(std::function<void()> onInitComplete, std::function<void(bool)>) {
    SdkAnswers::Queue([done = std::move(onInitComplete)] {
        S().initialized = true;
        if (done) done();
    });
}

void SocialSdk::ActivateApp() {
    ++S().activations;
}

std::string SocialSdk::AppId() {
    return Settings::Find("Facebook.appId").value_or("");
}

std::string SocialSdk::GraphApiVersion() {
    return "v12.0";
}

bool SocialSdk::IsLoggedIn() {
    return S().loggedIn;
}

std::string SocialSdk::AccessToken() {
    return S().token;
}

void SocialSdk::LogInWithReadPermissions(std::vector<std::string> permissions,
                                         std::function<void(const LoginResult&)> done) {
    S().permissions = std::move(permissions);
    SdkAnswers::Queue([done = std::move(done)] {
        // A copy, so the callback's argument stays intact even if the callback scripts another
        // login or calls Reset.
        const LoginResult r = S().login;
        S().loggedIn = r.loggedIn;
        // State is updated before the callback, which can therefore already use IsLoggedIn and
        // AccessToken. A failed or cancelled login also ends an earlier session and empties its
        // token.
        S().token = r.loggedIn ? S().loginToken : std::string();
        if (done) done(r);
    });
}

void SocialSdk::LogOut() {
    S().loggedIn = false;
    S().token.clear();
}

void SocialSdk::ShareLink(const std::string&, const std::string&, const std::string&,
                          const std::string&, std::function<void(const ShareResult&)> done) {
    SdkAnswers::Queue([done = std::move(done)] {
        if (done) done(S().share);
    });
}

void SocialSdk::Graph(const std::string& query, std::function<void(const std::string&)> done) {
    S().queries.push_back(query);
    // Matches the exact text: an answer scripted for "/me" doesn't serve "/me?fields=name". Since
    // the lookup happens now, a SetGraphAnswer made before delivery comes too late for this query.
    auto it = S().graph.find(query);
    std::string raw = it != S().graph.end()
                          ? it->second
                          : "{\"error\":{\"message\":\"no answer for this query\"}}";
    SdkAnswers::Queue([done = std::move(done), raw = std::move(raw)] {
        if (done) done(raw);
    });
}

void SocialSdk::GetAppLink(std::function<void(const AppLink&)> done) {
    SdkAnswers::Queue([done = std::move(done)] {
        if (done) done(S().appLink);
    });
}

void SocialSdk::LogAppEvent(const std::string& name) {
    S().appEvents.push_back(name);
}

void SocialSdk::SetLogin(LoginResult result, std::string token) {
    S().login = std::move(result);
    S().loginToken = std::move(token);
}

void SocialSdk::SetShare(ShareResult result) {
    S().share = std::move(result);
}

void SocialSdk::SetGraphAnswer(const std::string& query, std::string raw) {
    S().graph[query] = std::move(raw);
}

void SocialSdk::SetAppLink(AppLink link) {
    S().appLink = std::move(link);
}

int SocialSdk::activations() {
    return S().activations;
}

const std::vector<std::string>& SocialSdk::appEvents() {
    return S().appEvents;
}

const std::vector<std::string>& SocialSdk::permissionsAsked() {
    return S().permissions;
}

const std::vector<std::string>& SocialSdk::graphQueries() {
    return S().queries;
}

// Answers already queued are kept by SdkAnswers and survive this; clear them there too, or they
// will act on the new state.
void SocialSdk::Reset() {
    S() = State{};
}

}  // namespace reef
