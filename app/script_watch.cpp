/*
 * Turns inotify events into the path of a script to reload. Add() registers a folder and, through
 * AddTree(), each folder below it on one shared descriptor, and folders_ maps each watch back to
 * its path. Poll() drains the queue, adds folders that appear, and keeps the latest script change
 * in pending_ until the debounce time has passed. It must be called regularly, since both the
 * events and the delay are handled there.
 */
#include "app/script_watch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace reef {

namespace fs = std::filesystem;

namespace {
// IN_CREATE is here for new folders; a new script is taken at its close instead. IN_ONLYDIR makes
// the watch fail on a path that is not a folder.
constexpr uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                   IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool EndsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}
}  // namespace

ScriptWatch::~ScriptWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool ScriptWatch::IsScriptName(const std::string& name) {
    // The empty test must come first, as name[0] and back() need a character. "main.lua~" and
    // ".main.lua.swp" are refused, "main.lua" passes.
    if (name.empty() || name[0] == '.' || name[0] == '#' || name.back() == '~') return false;
    return EndsWith(name, ".lua");
}

bool ScriptWatch::Add(const std::string& folder, std::string* error) {
    if (fd_ < 0) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        *error = std::string("inotify is not available: ") + std::strerror(errno);
        return false;
    }
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), kFolderEvents);
    if (wd < 0) {
        *error = "cannot watch " + folder + ": " + std::strerror(errno);
        return false;
    }
    // The watch exists before the folder is listed, so a subfolder created in between shows up in
    // the listing or as an event. If it shows up in both, inotify returns the same descriptor and
    // the entry is simply written again.
    folders_[wd] = folder;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec)) AddTree(it->path().string());
    return true;
}

void ScriptWatch::AddTree(const std::string& folder) {
    std::string ignored;
    Add(folder, &ignored);  // a folder gone or unreadable meanwhile is not watched
}

std::string ScriptWatch::Poll(Clock::time_point now, std::vector<std::string>* notes) {
    if (fd_ >= 0) {
        // The buffer is read as inotify_event records, hence the alignment.
        alignas(inotify_event) char buf[16 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            // The descriptor is non-blocking, so an empty queue makes read() fail and ends the
            // loop.
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                // Moves on before any `continue` below; `len` includes the padding after the name.
                at += ssize_t(sizeof(inotify_event) + e->len);
                auto folder = folders_.find(e->wd);
                if (folder == folders_.end()) continue;
                if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                    notes->push_back("the watched folder " + folder->second +
                                     " was removed or moved: its scripts are no longer watched");
                    continue;
                }
                if (e->mask & IN_IGNORED) {
                    folders_.erase(folder);
                    continue;
                }
                const std::string name = e->len ? std::string(e->name) : std::string();
                const std::string path = folder->second + "/" + name;
                if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO))) {
                    AddTree(path);
                    continue;
                }
                if (!IsScriptName(name)) continue;
                // A save in place ends with its close; a save through a temporary name with
                // the rename onto the script; a removal changes what loads too.
                if (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) {
                    // Each change replaces the path and restarts the delay. Saves read at 0 ms and
                    // 50 ms give one report, of the second file, from 130 ms on.
                    pending_ = path;
                    lastChange_ = now;
                }
            }
        }
    }
    if (pending_.empty() || now - lastChange_ < kDebounce) return {};
    std::string due;
    // Emptying pending_ makes each change due only once.
    due.swap(pending_);
    return due;
}

}  // namespace reef
