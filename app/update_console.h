// What `reef run` shows of a running update on the console.
#pragma once
#include <cstdio>
#include <optional>
#include <string>

namespace reef {

class UpdateConsole {
public:
    // `terminal`: redraw one line in place, else print a plain line per change of phase or
    // tenth of progress.
    UpdateConsole(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}
    ~UpdateConsole() { EndLine(); }

    // Once per frame, on the main thread.
    void Step();

    // "[#####.....]  50%" for a fraction 0..1 over `width` cells.
    static std::string Bar(float fraction, int width = 24);

private:
    void Show(const std::string& phase, std::optional<float> fraction, const std::string& text);
    void EndLine();

    std::FILE* out_;
    bool terminal_;
    std::string lastPhase_;
    int lastTenth_ = -1;
    std::string lastLine_;
    bool open_ = false;  // a redrawn line waits for its line end
};

}  // namespace reef
