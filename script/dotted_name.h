#pragma once
#include <string>
#include <string_view>

namespace reef {

// The dotted name of a script function ("Game.CheckApplicationQuit"), given whole or as module
// and function to be joined with ".". The parts are read in place; the joined text is only made
// when it is shown (ToString, also used by the log's argument formatting). It views the text
// it is given and lives no longer than that text (a call's argument).
class DottedName {
public:
    DottedName(const std::string& whole) : head_(whole) {}
    DottedName(const char* whole) : head_(whole) {}
    DottedName(std::string_view whole) : head_(whole) {}
    DottedName(std::string_view module, std::string_view func)
        : head_(module), tail_(func), joined_(true) {}

    // The whole name; the joined form is module + "." + func.
    std::string ToString() const;

    // Walks the dot-separated parts in order: Next(part) yields each and returns false after
    // the last. Reading starts again with a new cursor.
    class Cursor {
    public:
        explicit Cursor(const DottedName& n) : rest_(n.head_), tail_(n.tail_), joined_(n.joined_) {}
        bool Next(std::string_view& part);

    private:
        std::string_view rest_, tail_;
        bool joined_;
        bool done_ = false;
    };

private:
    std::string_view head_, tail_;
    bool joined_ = false;
};

inline bool DottedName::Cursor::Next(std::string_view& part) {
    if (done_) return false;
    std::size_t dot = 0;
    while (dot < rest_.size() && rest_[dot] != '.') ++dot;
    part = rest_.substr(0, dot);
    if (dot < rest_.size()) {
        rest_.remove_prefix(dot + 1);
    } else if (joined_) {
        rest_ = tail_;
        joined_ = false;
    } else {
        done_ = true;
    }
    return true;
}

}  // namespace reef
