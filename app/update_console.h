// What `reef run` shows of a running update on the console.
#pragma once
#include <cstdio>
#include <optional>
#include <string>

namespace reef {

class UpdateConsole {
public:
    // `terminal`: redraw one line in place, else print a plain line per change of phase or
    // tenth of progress. Each phase that completes ends at 100% with a line feed.
    UpdateConsole(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}
    ~UpdateConsole() { EndLine(); }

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

    std::FILE* out_;
    bool terminal_;
    std::string lastPhase_;
    int lastTenth_ = -1;
    std::string lastLine_;
    std::optional<float> lastFraction_;  // the bar of the phase shown, if it has one
    bool open_ = false;                  // a redrawn line waits for its line end
};

}  // namespace reef
