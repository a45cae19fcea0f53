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

#include "install/file_entity.h"

namespace reef {

// The files of a published tree, beside one file per package.
inline constexpr const char* kPublishVersionList = "version.txt";
inline constexpr const char* kPublishVersionNum = "version_num.txt";
inline constexpr const char* kPublishMergedFile = "res_bundle_data.dat";
inline constexpr const char* kPublishSignature = "version.txt.sig";
// In a versioned output: the symbolic link to the current version's folder.
inline constexpr const char* kPublishCurrent = "current";

enum class PublishLayout {
    Flat,       // the tree directly in outDir, files replaced one by one
    Versioned,  // the tree in outDir/<version number>/, then outDir/current pointed at it
};

struct PublishOptions {
    std::filesystem::path packagesDir;                 // the zip packages, directly inside
    std::filesystem::path outDir;                      // the tree; created when missing
    std::optional<std::filesystem::path> modulesFile;  // ParseModules format
    std::optional<std::int64_t> versionNum;            // default: base + 1, else 1
    std::optional<std::filesystem::path> baseDir;      // the previous tree
    // startPos and endPos are 32-bit: the merged file holds at most this many bytes. Lowered
    // by tests only.
    std::uint64_t maxMergedBytes = std::uint64_t(1) << 32;
    PublishLayout layout = PublishLayout::Flat;
    // Versioned: the version folders kept (the current one included); older ones are removed.
    // Empty: all are kept.
    std::optional<std::size_t> keep;
    // An Ed25519 private key (PEM): version.txt gets its detached signature.
    std::optional<std::filesystem::path> signKey;
    // Two packages holding the same file: a warning instead of an error.
    bool allowOverlap = false;
    // One line per package and a summary. Empty: silent.
    std::function<void(const std::string&)> progress;
};

struct PublishResult {
    std::vector<FileEntity> records;  // as written to version.txt
    std::int64_t versionNum = 0;
    std::uint64_t mergedBytes = 0;
    std::size_t added = 0, changed = 0, unchanged = 0;  // against the base tree
    std::filesystem::path tree;                         // the folder holding the new tree
    std::vector<std::string> overlaps;                  // "path (a.zip, b.zip)", when allowed
    std::vector<std::int64_t> removed;                  // version folders pruned by `keep`
};

// Checks every input first (names, zip contents as clients unpack them, overlaps between
// packages, modules, base tree, size limit, signing key) and then writes the whole tree into a
// staging folder inside outDir, moving it into place only when every file is complete: on any
// failure outDir keeps what it held. Versioned, the base defaults to the current version and an
// existing version folder is never written again. Throws reef::Error naming the input at fault.
PublishResult Publish(const PublishOptions& options);

// The current version of a versioned output (its folder name), or nullopt when outDir has none.
std::optional<std::int64_t> CurrentPublishedVersion(const std::filesystem::path& outDir);

// The detached Ed25519 signature (64 bytes) of `data` with the PEM private key in `keyFile`.
// Throws reef::Error naming the file when it is no Ed25519 private key.
std::string SignEd25519(const std::filesystem::path& keyFile, std::string_view data);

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
