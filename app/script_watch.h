// `reef run --watch`: reloads the scripts when a script file of the game changes on disk.
#pragma once
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace reef {

// Watches folders (and the folders below them) through inotify. Poll() reads what the kernel
// has queued without blocking; once no script change has come for the debounce time, it
// reports the last file changed. Editor temporaries (hidden files, "~" backups, swap files)
// and files other than ".lua" are ignored. Main thread.
class ScriptWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kDebounce{80};

    ScriptWatch() = default;
    ~ScriptWatch();
    ScriptWatch(const ScriptWatch&) = delete;
    ScriptWatch& operator=(const ScriptWatch&) = delete;

    // Starts watching `folder` and the folders below it. False with `error` set when it
    // cannot be watched.
    bool Add(const std::string& folder, std::string* error);
    // The file whose change is due for a reload ("" when none is); `notes` gets a line for
    // each watched folder that went away.
    std::string Poll(Clock::time_point now, std::vector<std::string>* notes);

    // Whether `name` (a file name without folder) is a script an editor saved.
    static bool IsScriptName(const std::string& name);

private:
    void AddTree(const std::string& folder);

    int fd_ = -1;
    std::map<int, std::string> folders_;  // watch descriptor -> folder
    std::string pending_;                 // the last script changed, not reloaded yet
    Clock::time_point lastChange_{};
};

}  // namespace reef
