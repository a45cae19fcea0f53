/*
 * Reads recorded input from JSON and hands it to InputDriver at the right frames. Load checks and
 * reads the file and passes its text to Parse, which turns each array element into an Entry
 * through ReadEntry and sorts the entries by frame. Start copies them into the one process-wide
 * Running state; from then on the input pump calls FeedFrame once a frame, which posts the entries
 * that are due.
 */
#include "engine/input/input_replay.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "engine/base/error.h"
#include "engine/base/json_limits.h"

namespace reef {

using nlohmann::json;

namespace {

// Progress of the current replay: entries before `next` are already posted, and `frame` counts the
// FeedFrame calls since Start. Empty entries mean no replay.
struct Running {
    std::vector<InputReplay::Entry> entries;
    std::size_t next = 0;
    int frame = 0;
};

Running& R() {
    static Running r;
    return r;
}

// Typed access to one JSON entry, with errors that start with its place in the file. It keeps a
// reference to the JSON value, so it must not outlive the document.
class EntryReader {
public:
    EntryReader(const json& j, std::string where) : j_(j), where_(std::move(where)) {}

    [[noreturn]] void Fail(const std::string& what) const { throw Error(where_ + ": " + what); }

    const json& Need(const char* key) const {
        auto it = j_.find(key);
        if (it == j_.end()) Fail(std::string("missing \"") + key + "\"");
        return *it;
    }
    int Int(const char* key, std::optional<int> fallback = std::nullopt) const {
        // The fallback covers only an absent member; one that is present with a wrong type still
        // fails.
        if (fallback && !j_.contains(key)) return *fallback;
        const json& v = Need(key);
        // A value such as 3.0 is refused, because the parser stores it as a floating-point number.
        if (!v.is_number_integer() || v.get<std::int64_t>() < INT32_MIN ||
            v.get<std::int64_t>() > INT32_MAX)
            Fail(std::string("\"") + key + "\" must be a whole number, got " + DescribeJson(v));
        return v.get<int>();
    }
    float Number(const char* key) const {
        const json& v = Need(key);
        if (!v.is_number())
            Fail(std::string("\"") + key + "\" must be a number, got " + DescribeJson(v));
        return v.get<float>();
    }
    bool Bool(const char* key) const {
        const json& v = Need(key);
        if (!v.is_boolean())
            Fail(std::string("\"") + key + "\" must be true or false, got " + DescribeJson(v));
        return v.get<bool>();
    }
    std::string String(const char* key) const {
        const json& v = Need(key);
        if (!v.is_string())
            Fail(std::string("\"") + key + "\" must be a string, got " + DescribeJson(v));
        return v.get<std::string>();
    }

private:
    const json& j_;
    std::string where_;
};

InputReplay::Entry ReadEntry(const json& j, const std::string& where) {
    EntryReader r(j, where);
    // Tested before the first member is read; otherwise an entry such as 5 would be reported as
    // missing "frame".
    if (!j.is_object()) r.Fail(std::string("an object is expected, got ") + j.type_name());
    InputReplay::Entry out{r.Int("frame"), {}};
    if (out.frame < 0) r.Fail("\"frame\" must be >= 0");
    InputEvent& e = out.event;
    const std::string type = r.String("type");
    using T = InputEvent::Type;
    if (type == "pointerDown" || type == "pointerMove" || type == "pointerUp") {
        e.type = type == "pointerDown"   ? T::PointerDown
                 : type == "pointerMove" ? T::PointerMove
                                         : T::PointerUp;
        e.pointerId = r.Int("id", 0);
        e.position = {r.Number("x"), r.Number("y")};
    } else if (type == "key") {
        std::string name = r.String("key");
        auto key = KeyCodeFromName(name);
        if (!key) r.Fail("unknown key '" + name + "'");
        e.key = *key;
        e.type = r.Bool("down") ? T::KeyDown : T::KeyUp;
    } else if (type == "text") {
        e.type = T::Text;
        e.text = r.String("text");
    } else if (type == "pause") {
        e.type = T::Pause;
        e.flag = r.Bool("paused");
    } else if (type == "focus") {
        e.type = T::Focus;
        e.flag = r.Bool("focused");
    } else {
        r.Fail("unknown type '" + type + "'");
    }
    return out;
}

}  // namespace

InputReplay InputReplay::Parse(std::string_view text, std::string_view source) {
    const std::string file = "input file '" + std::string(source) + "'";
    json doc;
    try {
        doc = ParseJson(text);
    } catch (const json::exception& e) {
        throw Error(file + ": not valid JSON: " + e.what());
    } catch (const Error& e) {
        // An Error raised by ParseJson keeps its own message and only gains the file name. Entry
        // errors arise outside this try block, so they are not prefixed twice.
        throw Error(file + ": " + e.what());
    }
    if (!doc.is_array()) throw Error(file + ": a JSON array of events is expected");
    InputReplay replay;
    for (std::size_t i = 0; i < doc.size(); ++i)
        replay.entries_.push_back(ReadEntry(doc[i], file + " entry " + std::to_string(i)));
    // FeedFrame walks the entries once from front to back, so an early frame behind a later one
    // would be posted late. The stable sort keeps file order within a frame.
    std::stable_sort(replay.entries_.begin(), replay.entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
    return replay;
}

InputReplay InputReplay::Load(const std::string& path) {
    const std::string file = "input file '" + path + "'";
    std::error_code ec;
    // The error_code form does not throw on a failed lookup; the unknown status then counts as not
    // existing below.
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) throw Error(file + ": cannot be opened");
    if (!std::filesystem::is_regular_file(status)) throw Error(file + ": not a regular file");
    // A file of exactly 67108864 bytes still passes. If the size query fails it returns the
    // largest uintmax_t, so the file is refused here too.
    if (std::filesystem::file_size(path, ec) > kMaxFileBytes)
        throw Error(file + ": larger than " + std::to_string(kMaxFileBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(file + ": cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw Error("input file '" + path + "': cannot be read");
    return Parse(text.str(), path);
}

void InputReplay::Start() const {
    auto& r = R();
    // A copy, so the InputReplay object may be destroyed while its events are being fed. Events
    // already posted by an earlier replay stay in the driver's queue.
    r.entries = entries_;
    r.next = 0;
    r.frame = 0;
    InputDriver::EnsurePump();
}

void InputReplay::Stop() {
    R() = Running{};
}

bool InputReplay::running() {
    // Turns false as soon as the last entry is posted, even if the driver still holds that event
    // back for a later frame.
    return R().next < R().entries.size();
}

void InputReplay::FeedFrame() {
    auto& r = R();
    if (r.next >= r.entries.size()) return;
    // Counted up before the comparison, so the first call after Start is frame 1. With entries at
    // frames 0, 1 and 4, that call posts two, the next two calls none and the fourth the last.
    ++r.frame;
    while (r.next < r.entries.size() && r.entries[r.next].frame <= r.frame)
        InputDriver::Post(r.entries[r.next++].event);
}

}  // namespace reef
