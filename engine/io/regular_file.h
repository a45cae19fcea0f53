// Reading files that must be plain files: a folder, a FIFO or a device given where a file is
// expected is refused at once (a FIFO would block the reader forever).
#pragma once
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

namespace reef {

// Opens the file for reading (O_RDONLY | O_CLOEXEC) and returns the descriptor, which the
// caller closes. Throws reef::Error "'<path>' does not exist", "'<path>' is a directory, not a
// file", "'<path>' is not a regular file (<kind>)" or "cannot read '<path>': <cause>".
int OpenRegularFile(const std::filesystem::path& path);

// The whole file, read through OpenRegularFile. A file of more than `maxBytes` is refused
// ("'<path>' is larger than N bytes").
std::string ReadRegularFile(const std::filesystem::path& path,
                            std::uintmax_t maxBytes = std::numeric_limits<std::uintmax_t>::max());

}  // namespace reef
