/*
 * Shows the progress of the game's update on a terminal or in a log. Step() reads the current
 * phase and its progress and passes them to Show(), which redraws one line in place on a terminal
 * and otherwise prints a new line per tenth. A hook into Debug clears the open line before a
 * message is echoed, possibly on another thread; the state it shares with the drawing code is
 * line_. The constructor installs this hook and the phase hook, and the destructor removes both.
 */
#include "app/update_console.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/ui/ui_graphic.h"
#include "startup/abonormal.h"
#include "update/check_game_version.h"
#include "update/update_manager.h"

namespace reef {

std::string UpdateConsole::Bar(float fraction, int width) {
    // Written as a negation so that NaN becomes 0 too.
    if (!(fraction >= 0)) fraction = 0;
    fraction = std::min(fraction, 1.0f);
    const int filled = int(std::floor(fraction * float(width)));
    std::string out = "[" + std::string(std::size_t(filled), '#') +
                      std::string(std::size_t(width - filled), '.') + "] ";
    // Padded to four characters, so "7%" and "100%" end in the same column.
    const std::string pct = std::to_string(int(fraction * 100)) + "%";
    return out + std::string(4 - std::min<std::size_t>(4, pct.size()), ' ') + pct;
}

UpdateConsole::UpdateConsole(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {
    // A phase that begins and ends within one frame is shown too.
    Version::CheckGameVersion::onPhase = [this] { Step(); };
    // A thread may still run the hook after the destructor removed it: it holds `line` then.
    Debug::SetBeforeEcho([this, out, terminal, line = line_] {
        // The phase fields are used on the main thread only; other threads touch nothing but
        // `line` and the stream.
        if (MainThread::IsCurrent()) BeforeEchoOnMain();
        // exchange() lets just one thread clear the line when several echo at once. `redraw` then
        // makes Show() draw again even if the text is unchanged.
        if (terminal && line->open.exchange(false)) {
            std::fputs("\r\033[K", out);
            std::fflush(out);
            line->redraw = true;
        }
    });
}

UpdateConsole::~UpdateConsole() {
    // Both hooks capture `this`, so they go before the last line is closed.
    Version::CheckGameVersion::onPhase = nullptr;
    Debug::SetBeforeEcho({});
    EndLine();
}

void UpdateConsole::BeforeEchoOnMain() {
    // The phase may have ended within this frame (the scripts start in the frame the update
    // completes): it is finished before their messages.
    if (!lastPhase_.empty() && Version::CheckGameVersion::phase != lastPhase_)
        Show("", std::nullopt, "");
}

void UpdateConsole::Step() {
    const std::string phase = Version::CheckGameVersion::phase;
    const auto& m = UpdateManager::Instance();
    if (phase == "download")
        Show(phase, m.percent, m.description);
    else if (phase == "unpack")
        Show(phase, m.decompressPercent.load(), "");
    else if (phase == "verify" || phase == "install")
        Show(phase, std::nullopt, "");
    else if (!lastPhase_.empty())
        Show("", std::nullopt, "");
}

void UpdateConsole::Show(const std::string& phase, std::optional<float> fraction,
                         const std::string& text) {
    // The old phase is completed first, while lastFraction_ and lastTenth_ still describe it.
    if (phase != lastPhase_ && !lastPhase_.empty()) FinishPhase();
    if (phase.empty()) {
        lastPhase_.clear();
        lastTenth_ = -1;
        return;
    }
    const std::string line = Line(phase, fraction, text);
    lastFraction_ = fraction;
    if (terminal_) {
        if (line == lastLine_ && phase == lastPhase_ && !line_->redraw) return;
        line_->redraw = false;
        std::fprintf(out_, "\r\033[K%s", line.c_str());
        std::fflush(out_);
        line_->open = true;
    } else {
        // 0.37 gives 3, so the next log line comes at 0.4; -1 stands for a phase without a
        // fraction.
        const int tenth = fraction ? int(std::clamp(*fraction, 0.0f, 1.0f) * 10) : -1;
        if (phase == lastPhase_ && tenth == lastTenth_) return;
        lastTenth_ = tenth;
        std::fprintf(out_, "%s\n", line.c_str());
        std::fflush(out_);
    }
    lastPhase_ = phase;
    lastLine_ = line;
}

std::string UpdateConsole::Line(const std::string& phase, std::optional<float> fraction,
                                const std::string& text) {
    std::string line = "update: " + phase;
    // Pads "update: download", 16 characters, by one space and shorter phases to the same width,
    // so the bars line up. A longer name is not cut.
    line.resize(std::max<std::size_t>(line.size(), 17), ' ');
    if (fraction) line += Bar(*fraction);
    if (!text.empty()) line += " " + text;
    return line;
}

void UpdateConsole::FinishPhase() {
    // The next phase (or the end of the update) means this one is complete.
    if (lastFraction_ && (terminal_ || lastTenth_ != 10)) {
        if (terminal_) std::fprintf(out_, "\r\033[K");
        // A phase last drawn at 95% still ends with a full bar. In a log this is skipped when the
        // line for 100% has already been printed.
        std::fprintf(out_, "%s\n", Line(lastPhase_, 1.0f, "").c_str());
        std::fflush(out_);
        // The newline is already out, so EndLine() must not add another.
        line_->open = false;
    }
    EndLine();
    lastFraction_.reset();
}

bool UpdateConsole::CutOff() const {
    return !Version::CheckGameVersion::phase.empty();
}

void UpdateConsole::EndLine() {
    if (!line_->open) return;
    std::fputc('\n', out_);
    std::fflush(out_);
    line_->open = false;
}

}  // namespace reef
