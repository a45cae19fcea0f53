// The Android activity that hosts the game, as the native bridge calls it: methods by name with
// string arguments, and static methods of the plug-in's Java classes. On the desktop this is a
// stand-in: it records each call and answers from a script (tests, or the --sdk file). An
// answer is a string result and result messages, which reach the bridge on a later frame the
// way the plug-in's messages do.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace reef {

class HostActivity {
public:
    struct CallRecord {
        std::string javaClass;  // empty for a method of the activity
        std::string method;
        std::vector<std::string> args;
    };
    struct Answer {
        std::string result;
        // (method named by the plug-in, value), sent to the bridge in this order.
        std::vector<std::pair<std::string, std::string>> messages;
    };

    // A method of the activity; its string result ("" unless answered).
    static std::string Call(const std::string& method, std::vector<std::string> args = {});
    // A static method of a Java class, called with the activity first.
    static void CallStatic(const std::string& javaClass, const std::string& method,
                           std::vector<std::string> args = {});

    static void SetAnswer(const std::string& method, Answer answer);
    static const std::vector<CallRecord>& calls();
    // Where result messages go (the bridge sets it).
    static inline std::function<void(const std::string& method, const std::string& value)>
        sendMessage;
    // Pictures handed to "ShareImage" are copied here ("<persistent>/Shared" when empty).
    static inline std::string sharedFolder;
    static void Reset();

private:
    static std::map<std::string, Answer>& answers();
};

}  // namespace reef
