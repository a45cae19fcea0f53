/*
 * Records the input events of a session and writes them out as a JSON list. Start checks the
 * destination and hooks a callback into InputDriver, which appends each event with its frame
 * number to entries_. Save takes the callback out again, turns the entries into text with Format
 * and writes them to the path Start stored. Nothing reaches the disk before Save, so the events
 * live in memory for the whole run.
 */
#include "app/input_record.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/time.h"
#include "engine/io/atomic_file.h"

namespace reef {

namespace fs = std::filesystem;

namespace {
// Pixels as recorded: whole numbers stay whole, fractions (a scaled window) keep two places.
nlohmann::json Pixel(float v) {
    // The sum runs in double so that the result prints as two short decimals: 33.333 gives 33.33,
    // where a float would carry stray digits into the JSON.
    const double r = std::round(double(v) * 100) / 100;
    // A double of 640.0 would print as 640.0; the integer prints as 640. The test comes after
    // rounding, so 639.998 is written as 640 too.
    if (r == std::floor(r)) return (long long)r;
    return r;
}
}  // namespace

bool InputRecord::Start(const std::string& path, std::string* error) {
    fs::path folder = fs::path(path).parent_path();
    // A bare file name has an empty parent path, which stands for the current folder.
    if (folder.empty()) folder = ".";
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        *error = "--record: " + path + " is a folder";
        return false;
    }
    // Creating a file in a folder takes both write and search permission on it, hence both bits.
    if (!fs::is_directory(folder, ec) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        *error = "--record: the folder " + folder.string() + " does not exist or is not writable";
        return false;
    }
    // Set after the checks, because a non-empty path_ is what recording() and Save go by.
    path_ = path;
    entries_.clear();
    // The callback holds this object's address, so the object must stay where it is until Save
    // removes the callback.
    InputDriver::SetRecorder([this](const InputEvent& e) {
        entries_.push_back({Time::frameCount(), e});
    });
    return true;
}

std::string InputRecord::Format(const std::vector<InputReplay::Entry>& entries) {
    using T = InputEvent::Type;
    // The opening bracket makes the length 1, which is how the loop tells the first entry from
    // later ones. With no entries the result is an empty list and a newline.
    std::string out = "[";
    for (const auto& [frame, e] : entries) {
        // The ordered variant keeps the keys as inserted, so each line starts with its frame.
        nlohmann::ordered_json j;
        j["frame"] = frame;
        switch (e.type) {
            case T::PointerDown:
            case T::PointerMove:
            case T::PointerUp:
                j["type"] = e.type == T::PointerDown ? "pointerDown"
                            : e.type == T::PointerUp ? "pointerUp"
                                                     : "pointerMove";
                j["id"] = e.pointerId;
                j["x"] = Pixel(e.position.x);
                j["y"] = Pixel(e.position.y);
                break;
            case T::KeyDown:
            case T::KeyUp:
                j["type"] = "key";
                j["key"] = KeyCodeName(e.key);
                j["down"] = e.type == T::KeyDown;
                break;
            case T::Text:
                j["type"] = "text";
                j["text"] = e.text;
                break;
            case T::Pause:
                j["type"] = "pause";
                j["paused"] = e.flag;
                break;
            case T::Focus:
                j["type"] = "focus";
                j["focused"] = e.flag;
                break;
        }
        // Each entry but the first is preceded by a comma, a line break and a space that lines it
        // up behind the bracket.
        out += (out.size() > 1 ? ",\n " : "") + j.dump();
    }
    return out + "]\n";
}

bool InputRecord::Save(std::string* error) const {
    // Without a successful Start there is nothing to write, and that counts as success.
    if (path_.empty()) return true;
    // Recording ends here whether or not the write succeeds, and entries_ no longer changes while
    // it is formatted.
    InputDriver::SetRecorder({});
    try {
        // Format belongs inside the try: dump throws on text that is not valid UTF-8, and that is
        // then reported like a failed write.
        WriteFileAtomically(path_, Format(entries_));
        return true;
    } catch (const std::exception& e) {
        *error = "--record: " + path_ + " cannot be written: " + e.what();
        return false;
    }
}

}  // namespace reef
