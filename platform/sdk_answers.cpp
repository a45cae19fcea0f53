#include "platform/sdk_answers.h"

#include <deque>
#include <exception>
#include <mutex>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/base/error.h"
#include "engine/base/json_limits.h"
#include "engine/core/loop.h"
#include "engine/io/regular_file.h"
#include "log/log.h"
#include "platform/ad_sdk.h"
#include "platform/analytics_sdk.h"
#include "platform/host_activity.h"
#include "platform/social_sdk.h"

namespace reef {

namespace {

// A function-local static is built on first use, and C++ makes that thread-safe, so Queue works
// from any thread and even during static initialization.
std::mutex& Mutex() {
    static std::mutex mu;
    return mu;
}

// Touch the returned queue only while holding Mutex(); the function itself takes no lock.
std::deque<std::function<void()>>& Pending() {
    static std::deque<std::function<void()>> pending;
    return pending;
}

void DeliverHook(double) {
    SdkAnswers::Deliver();
}

using nlohmann::json;

// Reading the answers file: every wrong member names its path.
struct Reader {
    // A reference, not a copy: the origin string must outlive the Reader, as LoadText's parameter
    // does.
    const std::string& origin;

    // Joins file, path and complaint, for example "answers.json: ads.rewarded.show must be a
    // string".
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw Error(origin + ": " + where + " " + what);
    }
    const json& Object(const json& v, const std::string& where) const {
        if (!v.is_object()) Fail(where, "must be a JSON object");
        return v;
    }
    std::string String(const json& v, const std::string& where) const {
        if (!v.is_string()) Fail(where, "must be a string");
        return v.get<std::string>();
    }
    // A missing key gives an empty string, while a key that is present with another type, null
    // included, throws. Callers therefore can't tell a missing member from an empty one.
    std::string OptString(const json& o, const char* key, const std::string& where) const {
        auto it = o.find(key);
        return it == o.end() ? std::string() : String(*it, where + "." + key);
    }
    bool OptBool(const json& o, const char* key, const std::string& where) const {
        auto it = o.find(key);
        if (it == o.end()) return false;
        if (!it->is_boolean()) Fail(where + "." + key, "must be true or false");
        return it->get<bool>();
    }
    // Turns a misspelled member into an error; otherwise the optional lookups would treat it as
    // absent and quietly use the default.
    void OnlyKeys(const json& o, std::initializer_list<const char*> keys,
                  const std::string& where) const {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (const char* k : keys) known = known || it.key() == k;
            if (!known) Fail(where + "." + it.key(), "is not a known member");
        }
    }

    void Activity(const json& v) const {
        // Object returns the very reference it was given, so this begin() and v.end() belong to
        // the same container. The keys are free names here, which is why OnlyKeys is applied to
        // the entries and not to v.
        for (auto it = Object(v, "activity").begin(); it != v.end(); ++it) {
            const std::string where = "activity." + it.key();
            const json& a = Object(*it, where);
            OnlyKeys(a, {"result", "messages"}, where);
            HostActivity::Answer answer;
            answer.result = OptString(a, "result", where);
            if (auto m = a.find("messages"); m != a.end()) {
                if (!m->is_array()) Fail(where + ".messages", "must be a list");
                for (std::size_t i = 0; i < m->size(); ++i) {
                    const std::string at = where + ".messages[" + std::to_string(i) + "]";
                    const json& pair = (*m)[i];
                    // The size is tested before pair[0] and pair[1] are read, because indexing a
                    // const JSON array past its end is undefined.
                    if (!pair.is_array() || pair.size() != 2)
                        Fail(at, "must be a pair [method, value]");
                    answer.messages.emplace_back(String(pair[0], at), String(pair[1], at));
                }
            }
            HostActivity::SetAnswer(it.key(), std::move(answer));
        }
    }

    void Ads(const json& v) const {
        Object(v, "ads");
        OnlyKeys(v, {"interstitial", "rewarded"}, "ads");
        // Both ad kinds share one set of rules. A kind missing from the document is skipped and
        // keeps the outcomes it had.
        for (auto [name, kind] : {std::pair{"interstitial", AdKind::Interstitial},
                                  std::pair{"rewarded", AdKind::Rewarded}}) {
            auto it = v.find(name);
            if (it == v.end()) continue;
            const std::string where = std::string("ads.") + name;
            const json& o = Object(*it, where);
            OnlyKeys(o, {"loads", "show", "errorCode"}, where);
            // The list is checked to its end before it is handed over, so a bad element queues
            // none of its codes. Without "loads" the load outcomes stay untouched.
            if (auto loads = o.find("loads"); loads != o.end()) {
                std::vector<int> codes;
                if (!loads->is_array()) Fail(where + ".loads", "must be a list of error codes");
                for (const json& c : *loads) {
                    if (!c.is_number_integer()) Fail(where + ".loads", "must hold integers");
                    codes.push_back(c.get<int>());
                }
                AdSdk::QueueLoadOutcomes(kind, std::move(codes));
            }
            const std::string show = OptString(o, "show", where);
            int code = 0;
            // The type is checked whatever "show" says, but the code is passed on only for
            // "failed"; with "closed" or "rewarded" it has no effect.
            if (auto c = o.find("errorCode"); c != o.end()) {
                if (!c->is_number_integer()) Fail(where + ".errorCode", "must be an integer");
                code = c->get<int>();
            }
            // An entry without "show" still sets an outcome: "rewarded": {} makes that ad close
            // without a reward.
            if (show == "closed" || show.empty())
                AdSdk::SetShowOutcome(kind, AdSdk::ShowOutcome::Closed);
            else if (show == "rewarded")
                AdSdk::SetShowOutcome(kind, AdSdk::ShowOutcome::Rewarded);
            else if (show == "failed")
                AdSdk::SetShowOutcome(kind, AdSdk::ShowOutcome::DisplayFailed, code);
            else
                Fail(where + ".show", "must be \"closed\", \"rewarded\" or \"failed\"");
        }
    }

    void Social(const json& v) const {
        Object(v, "social");
        OnlyKeys(v, {"login", "share", "graph", "appLink"}, "social");
        if (auto it = v.find("login"); it != v.end()) {
            const json& o = Object(*it, "social.login");
            OnlyKeys(o, {"loggedIn", "cancelled", "error", "raw", "token"}, "social.login");
            SocialSdk::LoginResult r;
            r.loggedIn = OptBool(o, "loggedIn", "social.login");
            r.cancelled = OptBool(o, "cancelled", "social.login");
            r.error = OptString(o, "error", "social.login");
            r.raw = OptString(o, "raw", "social.login");
            // The token travels apart from the result because a login callback receives just the
            // result; the token is read through AccessToken once the login is delivered.
            SocialSdk::SetLogin(r, OptString(o, "token", "social.login"));
        }
        if (auto it = v.find("share"); it != v.end()) {
            const json& o = Object(*it, "social.share");
            OnlyKeys(o, {"cancelled", "error", "postId"}, "social.share");
            // Filled by position, so the order must stay that of ShareResult's fields: cancelled,
            // error, postId.
            SocialSdk::SetShare({OptBool(o, "cancelled", "social.share"),
                                 OptString(o, "error", "social.share"),
                                 OptString(o, "postId", "social.share")});
        }
        // The key is the complete query text and the value a string holding the raw answer. A
        // nested JSON object as value is refused, so JSON answers have to be written escaped
        // inside a string.
        if (auto it = v.find("graph"); it != v.end())
            for (auto q = Object(*it, "social.graph").begin(); q != it->end(); ++q)
                SocialSdk::SetGraphAnswer(q.key(), String(*q, "social.graph." + q.key()));
        if (auto it = v.find("appLink"); it != v.end()) {
            const json& o = Object(*it, "social.appLink");
            OnlyKeys(o, {"raw", "ref", "targetUrl", "url"}, "social.appLink");
            // By position again: raw, ref, targetUrl, url. All four are strings, so a swapped pair
            // would compile and mix up the values unnoticed.
            SocialSdk::SetAppLink({OptString(o, "raw", "social.appLink"),
                                   OptString(o, "ref", "social.appLink"),
                                   OptString(o, "targetUrl", "social.appLink"),
                                   OptString(o, "url", "social.appLink")});
        }
    }
};

}  // namespace

// Stores the callback without running it, even on the main thread. It will run on the thread that
// calls Deliver, so whatever it captures must stay valid until then.
void SdkAnswers::Queue(std::function<void()> answer) {
    std::lock_guard lock(Mutex());
    Pending().push_back(std::move(answer));
}

void SdkAnswers::Deliver() {
    std::deque<std::function<void()>> now;
    {
        std::lock_guard lock(Mutex());
        // Swapping under the lock and running without it lets an answer call Queue, which would
        // otherwise lock the same non-recursive mutex twice. It also bounds the pass: if the first
        // of two answers queues a third, these two run now and the third waits for the next
        // Deliver.
        now.swap(Pending());
    }
    for (auto& answer : now) {
        // Caught per answer, so one that throws doesn't keep those behind it in the queue from
        // running.
        try {
            answer();
        } catch (const std::exception& e) {
            LOG::Error(std::string("A platform answer failed: ") + e.what());
        }
    }
}

std::size_t SdkAnswers::pending() {
    std::lock_guard lock(Mutex());
    return Pending().size();
}

void SdkAnswers::Clear() {
    std::lock_guard lock(Mutex());
    Pending().clear();
}

void SdkAnswers::Install() {
    Loop::AddHook(Loop::Hook::AfterUpdate, &DeliverHook);
}

// Sections the document leaves out keep their present state, so several texts can be loaded one
// after another to build up a script.
void SdkAnswers::LoadText(const std::string& text, const std::string& origin) {
    json doc;
    try {
        doc = ParseJson(text);            // nesting bounded
    } catch (const json::exception& e) {  // a syntax error or a number out of range
        throw Error(origin + " is not valid JSON: " + e.what());
    }
    Reader r{origin};
    r.Object(doc, "the file");
    r.OnlyKeys(doc, {"activity", "analytics", "ads", "social"}, "the file:");
    // Sections are read in this fixed order, whatever their order in the text. With mistakes in
    // both "ads" and "social", the one in "ads" is reported.
    if (auto it = doc.find("activity"); it != doc.end()) r.Activity(*it);
    if (auto it = doc.find("ads"); it != doc.end()) r.Ads(*it);
    if (auto it = doc.find("social"); it != doc.end()) r.Social(*it);
    if (auto it = doc.find("analytics"); it != doc.end()) {
        const json& o = r.Object(*it, "analytics");
        r.OnlyKeys(o, {"dependencies"}, "analytics");
        if (o.contains("dependencies"))
            AnalyticsSdk::status = r.String(o["dependencies"], "analytics.dependencies");
    }
}

void SdkAnswers::LoadFile(const std::string& path) {
    std::string text;
    try {
        text = ReadRegularFile(path);
    } catch (const std::exception& e) {
        // Wraps just the reading step; errors from LoadText already begin with the path and pass
        // through unchanged.
        throw Error(std::string("cannot read the platform answers: ") + e.what());
    }
    LoadText(text, path);
}

}  // namespace reef
