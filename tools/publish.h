// Building a hot-resource tree from a folder of zip packages (`reef publish`).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/file_entity.h"

namespace reef {

// The files of a published tree, beside one file per package.
inline constexpr const char* kPublishVersionList = "version.txt";
inline constexpr const char* kPublishVersionNum = "version_num.txt";
inline constexpr const char* kPublishMergedFile = "res_bundle_data.dat";

struct PublishOptions {
    std::filesystem::path packagesDir;                 // the zip packages, directly inside
    std::filesystem::path outDir;                      // the tree; created when missing
    std::optional<std::filesystem::path> modulesFile;  // ParseModules format
    std::optional<std::int64_t> versionNum;            // default: base + 1, else 1
    std::optional<std::filesystem::path> baseDir;      // the previous tree
    // startPos and endPos are 32-bit: the merged file holds at most this many bytes. Lowered
    // by tests only.
    std::uint64_t maxMergedBytes = std::uint64_t(1) << 32;
    // One line per package and a summary. Empty: silent.
    std::function<void(const std::string&)> progress;
};

struct PublishResult {
    std::vector<FileEntity> records;  // as written to version.txt
    std::int64_t versionNum = 0;
    std::uint64_t mergedBytes = 0;
    std::size_t added = 0, changed = 0, unchanged = 0;  // against the base tree
};

// Checks every input first (names, zip contents, modules, base tree, size limit) and then
// writes the whole tree into a staging folder inside outDir, moving it into place only when
// every file is complete: on any failure outDir keeps what it held. Throws reef::Error naming
// the input at fault.
PublishResult Publish(const PublishOptions& options);

// The modules file: one "<package name> <module bits>" per line, the bits a whole number from 0
// to 2147483647 (decimal, or hexadecimal after "0x"); blank lines and lines starting with '#'
// are skipped. Throws reef::Error naming the line of a malformed or repeated entry.
std::map<std::string, std::int32_t> ParseModules(std::string_view text);

// Empty when the name can be a package name (a plain file name: ASCII letters, digits, ". _ -
// + ~" or UTF-8 beyond ASCII, not starting with '.', ending in ".zip"); otherwise the reason.
std::string PackageNameFault(std::string_view name);

// The tree, the record fields and the serving requirements, as `reef publish --help` shows.
const char* PublishTreeText();

}  // namespace reef
