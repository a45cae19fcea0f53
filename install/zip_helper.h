// Unpacking of resource packages: zip archives with deflate or stored entries.
#pragma once
#include <string>
#include <unordered_set>
#include <vector>

namespace reef {

struct ZipHelper {
    // Unpacks the zip file into the folder, reading the entries in stream order (local headers).
    // Entry names are UTF-8 paths below outputPath. Missing folders (outputPath included) are
    // created; each file is copied through a 4096-byte buffer into a temporary name that is then
    // renamed over any existing file, so a file is either whole or untouched.
    //
    // Throws reef::Error naming the zip file, the entry and the cause, and unpacks no further
    // (the entries before it stay written), when an entry would leave the folder (an absolute
    // name, a ".." segment, a backslash or NUL byte in the name, a symbolic link, a path through
    // a symbolic link already in the folder), a file where an earlier entry made a folder or the
    // reverse, a name segment longer than 255 bytes or a name longer than 1024, when the
    // archive is damaged, or on a file-system error. Nothing is ever written outside
    // outputPath. An archive whose central directory cannot be read is refused before anything
    // is written. Safe on worker threads.
    static void Decompression(const std::string& zipFilePath, const std::string& outputPath);

    // What a package would unpack: its files and its folders (those of the files included), as
    // paths below the output folder ("a/b.txt"), in stream order.
    struct Contents {
        std::vector<std::string> files, folders;
    };
    // Reads the zip exactly as Decompression does (central directory, stored names, every
    // entry's data and CRC, the same refusals) and writes nothing. Throws reef::Error as
    // Decompression does.
    static Contents Check(const std::string& zipFilePath);
    // The same, but files whose path below the folder (as FilePaths gives it) is in `skip` are
    // checked and not written.
    // With `sync` false the written files are not made durable here: the caller syncs them
    // (once for many packages) before it relies on them.
    static void Decompression(const std::string& zipFilePath, const std::string& outputPath,
                              const std::unordered_set<std::string>& skip, bool sync = true);

    // The paths below the output folder ("a/b.txt") of the archive's file entries, from its
    // central directory; empty when that cannot be read (the unpacking then fails on its own).
    static std::vector<std::string> FilePaths(const std::string& zipFilePath);
};

}  // namespace reef
