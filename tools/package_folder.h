// One hot-update package out of a folder of files (`reef package`).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace reef {

struct PackageFolderResult {
    std::size_t files = 0;
    std::uint64_t bytes = 0;  // the files' bytes, before compression
};

// Writes every file below `source` into the zip file `zip` (deflate), named by its path relative
// to `source` with '/' separators, in name order, so that the unpacker writes each file at that
// path below the data folder. Empty folders are left out. The package is then read back with the
// unpacker's own checks and only then gets its name (written whole or not at all). Throws
// reef::Error naming the file at fault: a symbolic link or special file, a name the unpacker
// would refuse, a zip inside `source`, an empty folder, a read or write failure.
PackageFolderResult PackageFolder(const std::filesystem::path& source,
                                  const std::filesystem::path& zip);

}  // namespace reef
