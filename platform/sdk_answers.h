// The desktop stand-ins of the phone's platform (the host activity and the analytics, social
// and advertising SDKs) answer on a later frame, as the real ones do: their answers wait in
// one queue that the frame loop empties after Update. Any thread may queue.
#pragma once
#include <functional>
#include <string>

namespace reef {

class SdkAnswers {
public:
    static void Queue(std::function<void()> answer);
    // Runs what is queued now (the frame hook calls it); an answer that throws is logged.
    static void Deliver();
    static std::size_t pending();
    static void Clear();
    // Installs the frame hook (once).
    static void Install();
    // Reads a JSON file of answers for the stand-ins (the form is in ARCHITECTURE.md, "Platform
    // stand-ins"). Throws reef::Error naming the file and the member that is wrong.
    static void LoadFile(const std::string& path);
    static void LoadText(const std::string& json, const std::string& origin);
};

}  // namespace reef
