// `reef run --record FILE`: the session's input events written in the `--input` format.
#pragma once
#include <string>
#include <vector>

#include "engine/input/input_replay.h"

namespace reef {

// Collects every input event as it applies (pointer, key, text, pause, focus), under the frame
// it applies to, and writes them at the end of the run as a JSON list that `--input` replays.
class InputRecord {
public:
    // Checks that `path` can be written (its folder exists and is writable) and starts
    // recording. False with `error` set otherwise; nothing is recorded then.
    bool Start(const std::string& path, std::string* error);
    // Writes the file atomically (a failed write leaves no half file). False with `error`.
    bool Save(std::string* error) const;
    bool recording() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    // The events as `--input` text, one event a line.
    static std::string Format(const std::vector<InputReplay::Entry>& entries);

private:
    std::string path_;
    std::vector<InputReplay::Entry> entries_;
};

}  // namespace reef
