/*
 * Remembers, per path, the file identity that stat gave and the digest its bytes matched, so that
 * Holds answers with one stat and a map lookup instead of reading the file. Both functions call
 * stat before they take the mutex, which guards the map alone.
 */
#include "install/arrival_checks.h"

#include <sys/stat.h>

#include <mutex>
#include <unordered_map>

#include "install/md5_hex.h"

namespace reef::ArrivalChecks {

namespace {

struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    bool operator==(const Identity& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

struct Entry {
    Identity id;
    std::string md5;
};

std::mutex g_mutex;
std::unordered_map<std::string, Entry> g_entries;

bool Stat(const std::string& path, Identity& id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return true;
}

}  // namespace

void Record(const std::string& path, std::string_view md5) {
    Identity id;
    const bool known = Stat(path, id);
    std::lock_guard lock(g_mutex);
    // A path that is no regular file, or a digest that is not 32 hex digits, also erases the older
    // entry, so Holds cannot answer from a record of an earlier write.
    if (known && IsMd5Hex(md5))
        g_entries[path] = {id, std::string(md5)};
    else
        g_entries.erase(path);
}

bool Holds(const std::string& path, std::string_view md5) {
    Identity id;
    if (!Stat(path, id)) return false;
    std::lock_guard lock(g_mutex);
    const auto it = g_entries.find(path);
    return it != g_entries.end() && it->second.id == id && SameMd5Hex(it->second.md5, md5);
}

void Clear() {
    std::lock_guard lock(g_mutex);
    g_entries.clear();
}

}  // namespace reef::ArrivalChecks
