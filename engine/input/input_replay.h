#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"

namespace reef {

// Recorded input, replayed into InputDriver frame by frame (the runner's `--input FILE`).
//
// The file is a JSON array of events, each an object with a "frame" and a "type":
//   {"frame": 3, "type": "pointerDown", "id": 0, "x": 100, "y": 200}
//   {"frame": 4, "type": "pointerMove", "id": 0, "x": 130, "y": 200}
//   {"frame": 5, "type": "pointerUp",   "id": 0, "x": 130, "y": 200}
//   {"frame": 5, "type": "key",   "key": "Escape", "down": true}
//   {"frame": 6, "type": "text",  "text": "hello"}
//   {"frame": 9, "type": "pause", "paused": true}
//   {"frame": 9, "type": "focus", "focused": false}
// "frame" is a whole number >= 0: frames are counted from Start(), the first frame stepped after
// it being frame 1 (so a replay started before the first frame lands each event in the frame
// whose Time::frameCount equals "frame"); frame 0 lands in frame 1 too. Events of one frame apply
// in file order (and, like every driver event, an event that would undo one of the same frame
// waits a frame). "id" (pointer id) defaults to 0; "x", "y" are screen pixels from the lower
// left; "key" is a KeyCode name (KeyCodeFromName). Other members are ignored.
class InputReplay {
public:
    struct Entry {
        int frame;
        InputEvent event;
    };

    // The largest replay file read.
    static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
    // Throws reef::Error naming the file, and the entry index for a malformed entry. Only a
    // regular file of at most kMaxFileBytes is read (a FIFO or a device is refused unopened).
    static InputReplay Load(const std::string& path);
    // The same from text; `source` names it in errors.
    static InputReplay Parse(std::string_view text, std::string_view source);

    // Entries sorted by frame (file order within a frame).
    const std::vector<Entry>& entries() const { return entries_; }
    // The last frame holding an event (0 for an empty replay).
    int lastFrame() const { return entries_.empty() ? 0 : entries_.back().frame; }

    // Starts feeding these events, replacing a replay already running.
    void Start() const;
    static void Stop();
    // True while events remain to be fed.
    static bool running();

private:
    friend class InputDriver;
    static void FeedFrame();  // once per frame, by the input pump, before it applies events
    std::vector<Entry> entries_;
};

}  // namespace reef
