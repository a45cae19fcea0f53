/*
 * Keeps the analytics calls as lines of text in one static list, and answers the dependency check
 * with the scripted status by way of the thread pool and SdkAnswers.
 */
#include "platform/analytics_sdk.h"

#include <mutex>
#include <utility>

#include "engine/io/thread_pool.h"
#include "platform/sdk_answers.h"

namespace reef {

namespace {
std::vector<std::string>& Record() {
    static std::vector<std::string> record;
    return record;
}
}  // namespace

void AnalyticsSdk::CheckDependencies(std::function<void(const std::string& status)> done) {
    // The check finishes on a worker; its answer is handed back to the main thread.
    std::string answer = status;
    // Holds a copy of the status taken on the calling thread, so the worker does not read the
    // static string while a test changes it.
    auto deliver = [done = std::move(done), answer] {
        SdkAnswers::Queue([done, answer] {
            if (done) done(answer);
        });
    };
    // When the pool does not take the work, the answer is queued from this thread instead, so done
    // still gets it later.
    if (!ThreadPool::QueueUserWorkItem(deliver)) deliver();
}

void AnalyticsSdk::SetCollectionEnabled(bool on) {
    Record().push_back(on ? "collection on" : "collection off");
}

void AnalyticsSdk::SetUserProperty(const std::string& name, const std::string& value) {
    Record().push_back("user property " + name + "=" + value);
}

void AnalyticsSdk::SetSessionTimeoutMinutes(int minutes) {
    Record().push_back("session timeout " + std::to_string(minutes));
}

void AnalyticsSdk::DisposeDefaultApp() {
    Record().push_back("disposed");
}

const std::vector<std::string>& AnalyticsSdk::record() {
    return Record();
}

void AnalyticsSdk::Reset() {
    Record().clear();
    status = "Available";
}

}  // namespace reef
