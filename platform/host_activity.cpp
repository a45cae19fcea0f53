/*
 * Stands in for the Android activity by recording each call and replying from a table of scripted
 * answers. Call looks an answer up by method name, CallStatic by class and method. The result
 * string is returned at once, while messages go through SdkAnswers to sendMessage later.
 * InstallAPK and ShareImage also have a real effect on the desktop, carried out before the
 * scripted answer is looked up.
 */
#include "platform/host_activity.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "engine/core/application.h"
#include "engine/io/atomic_file.h"
#include "engine/io/regular_file.h"
#include "log/log.h"
#include "platform/sdk_answers.h"

namespace reef {

namespace {

std::vector<HostActivity::CallRecord>& Calls() {
    static std::vector<HostActivity::CallRecord> calls;
    return calls;
}

void Send(const HostActivity::Answer& answer) {
    // Queues one item per message, in list order. Each holds copies of its strings, because the
    // answer may be replaced or cleared before it runs.
    for (const auto& [method, value] : answer.messages)
        SdkAnswers::Queue([method, value] {
            // Checked on delivery, not on queuing, so messages still waiting after a Reset are
            // dropped unless a new receiver has been set.
            if (HostActivity::sendMessage) HostActivity::sendMessage(method, value);
        });
}

// What the desktop does for the plug-in's calls that have a desktop meaning.
void DesktopCall(const std::string& method, const std::vector<std::string>& args) {
    if (method == "InstallAPK") {
        // A real install replaces the running application.
        LOG::Log(
            "NativeBridge.InstallAPK {0}: no package installer on this platform; the run "
            "ends",
            args.empty() ? std::string() : args[0]);
        Application::Quit();
    } else if (method == "ShareImage" && !args.empty()) {
        namespace fs = std::filesystem;
        const fs::path folder = HostActivity::sharedFolder.empty()
                                    ? fs::path(Application::persistentDataPath()) / "Shared"
                                    : fs::path(HostActivity::sharedFolder);
        // The error_code form does not throw; if the folder could not be made, the write below
        // fails and is logged.
        std::error_code ec;
        fs::create_directories(folder, ec);
        // Keeps just the file name: "/a/b/pic.png" is copied to pic.png in the shared folder.
        const fs::path to = folder / fs::path(args[0]).filename();
        try {  // whole or not at all: a reader never sees half a picture
            WriteFileAtomically(to, ReadRegularFile(args[0]));
        } catch (const std::exception& e) {
            LOG::Error(std::string("HostActivity.ShareImage: cannot share ") + e.what());
            return;
        }
        LOG::Log("HostActivity.ShareImage: shared " + to.string());
        // Sent only once the copy is complete, so the path in the message names a finished file.
        Send({{}, {{"OnShareCallBack", to.string()}}});
    }
}

}  // namespace

std::map<std::string, HostActivity::Answer>& HostActivity::answers() {
    static std::map<std::string, Answer> answers;
    return answers;
}

std::string HostActivity::Call(const std::string& method, std::vector<std::string> args) {
    // Recorded before the call has any effect, and with a copy of args, which DesktopCall still
    // needs.
    Calls().push_back({{}, method, args});
    // Runs first, so a ShareImage message from the desktop is queued ahead of any scripted ones.
    DesktopCall(method, args);
    auto it = answers().find(method);
    if (it == answers().end()) return {};
    Send(it->second);
    return it->second.result;
}

void HostActivity::CallStatic(const std::string& javaClass, const std::string& method,
                              std::vector<std::string> args) {
    Calls().push_back({javaClass, method, std::move(args)});
    // The key joins class and method with a dot: class "A" and method "b" are answered by an entry
    // for "A.b". Only its messages are used, as there is no result to return.
    if (auto it = answers().find(javaClass + "." + method); it != answers().end()) Send(it->second);
}

void HostActivity::SetAnswer(const std::string& method, Answer answer) {
    answers()[method] = std::move(answer);
}

const std::vector<HostActivity::CallRecord>& HostActivity::calls() {
    return Calls();
}

void HostActivity::Reset() {
    Calls().clear();
    answers().clear();
    // The receiver goes too, so it must be set again before messages can arrive.
    sendMessage = nullptr;
    sharedFolder.clear();
}

}  // namespace reef
