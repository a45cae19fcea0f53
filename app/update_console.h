// What `reef run` shows of a running update on the console.
#pragma once
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace reef {

class UpdateConsole {
public:
    // `terminal`: redraw one line in place, else print a plain line per change of phase or
    // tenth of progress. Each phase that completes ends at 100% with a line feed. Echoed log
    // messages go above the bar: it is cleared before each and drawn again on the next step,
    // and a phase that ended meanwhile is finished before the message. One at a time.
    UpdateConsole(std::FILE* out, bool terminal);
    ~UpdateConsole();
    UpdateConsole(const UpdateConsole&) = delete;
    UpdateConsole& operator=(const UpdateConsole&) = delete;

    // Once per frame, on the main thread.
    void Step();

    // Whether an update is under way (the run stops in the middle of it).
    bool CutOff() const;

    // "[#####.....]  50%" for a fraction 0..1 over `width` cells.
    static std::string Bar(float fraction, int width = 24);

private:
    void Show(const std::string& phase, std::optional<float> fraction, const std::string& text);
    static std::string Line(const std::string& phase, std::optional<float> fraction,
                            const std::string& text);
    // Ends the phase shown: its line at 100% (when it has a bar) and a line feed.
    void FinishPhase();
    void EndLine();
    // Before an echoed message on the main thread.
    void BeforeEchoOnMain();

    // What a message from any thread reads and clears; the hook keeps it alive.
    struct Redrawn {
        std::atomic<bool> open{false};    // a redrawn line waits for its line end
        std::atomic<bool> redraw{false};  // a message cleared the line: draw it again
    };

    std::FILE* out_;
    bool terminal_;
    std::string lastPhase_;
    int lastTenth_ = -1;
    std::string lastLine_;
    std::optional<float> lastFraction_;  // the bar of the phase shown, if it has one
    std::shared_ptr<Redrawn> line_ = std::make_shared<Redrawn>();
};

}  // namespace reef
