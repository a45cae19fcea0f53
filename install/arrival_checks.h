// Packages checked against their digest as they arrived and written by this process since: the
// verifier need not read them again while each file is still the one written.
#pragma once
#include <string>
#include <string_view>

namespace reef::ArrivalChecks {

// After `path` was written from bytes whose MD5 matched `md5` and synced (any thread).
void Record(const std::string& path, std::string_view md5);
// Whether `path` is the file recorded with that digest: the same file (device and inode),
// size and modification time. Any change, or another digest, means it must be read again.
bool Holds(const std::string& path, std::string_view md5);
// Forgets every record (tests).
void Clear();

}  // namespace reef::ArrivalChecks
