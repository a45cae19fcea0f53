// Reading files that must be plain files: a folder, a FIFO or a device given where a file is
// expected is refused at once (a FIFO would block the reader forever).
#pragma once
#include <filesystem>
#include <string>

namespace reef {

// Opens the file for reading (O_RDONLY | O_CLOEXEC) and returns the descriptor, which the
// caller closes. Throws reef::Error "'<path>' does not exist", "'<path>' is a directory, not a
// file", "'<path>' is not a regular file (<kind>)" or "cannot read '<path>': <cause>".
int OpenRegularFile(const std::filesystem::path& path);

// The whole file, read through OpenRegularFile.
std::string ReadRegularFile(const std::filesystem::path& path);

}  // namespace reef
