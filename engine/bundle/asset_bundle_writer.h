#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"

namespace reef {

// Builds bundle data in the layout AssetBundle reads. Blobs come from memory or from files
// that are streamed when the bundle is written.
class AssetBundleWriter {
public:
    // Adds an asset stored under `name` (a file name such as "paths.bytes"), of the type its
    // extension gives unless `type` is given. Throws reef::Error for an empty name, a name
    // longer than 65535 bytes or one already added.
    void Add(std::string name, std::string bytes);
    void Add(std::string name, AssetType type, std::string bytes);
    // Adds the content of `file`, read when the bundle is written.
    void AddFile(std::string name, std::filesystem::path file);
    void AddFile(std::string name, AssetType type, std::filesystem::path file);

    std::size_t count() const { return entries_.size(); }

    // The bundle data, without any file prefix. Throws reef::Error when a file cannot be read.
    std::string ToBytes() const;
    // Writes `prefix` and the bundle data to `path` through a temporary file in the same folder
    // that is renamed into place, so `path` is either the old file or the whole new one.
    // Returns the bytes written. Throws reef::Error (naming the path) on failure.
    std::uint64_t WriteFile(const std::filesystem::path& path, std::string_view prefix = {}) const;

private:
    struct Entry {
        std::string name;
        AssetType type;
        std::string bytes;
        std::filesystem::path file;  // when not empty, the content is read from here
    };
    void Push(Entry e);
    void Emit(const std::function<void(const char*, std::size_t)>& out) const;

    std::vector<Entry> entries_;
    std::set<std::string, std::less<>> names_;
};

// The bundle name of a folder below the pack source: its relative path with every "/"
// replaced by "_", lower-cased ("arts/PathBin" -> "arts_pathbin").
std::string BundleNameForFolder(std::string_view relativePath);

struct PackOptions {
    // Written in front of every bundle file.
    std::string prefix;
    // One line per bundle written.
    std::function<void(const std::string&)> progress;
    // Notes about skipped files.
    std::function<void(const std::string&)> warning;
};

struct PackResult {
    std::vector<std::string> bundles;  // bundle names written, sorted
    std::uint64_t bytes = 0;           // all files written, manifest included
};

// Packs a source tree: every folder below `src` that directly holds files becomes the bundle
// `out`/<BundleNameForFolder(relative path)> holding those files under their file names, and
// `out`/StreamingAssets becomes the manifest bundle. A folder's optional "deps.txt" (not
// packed) lists the bundles it depends on, one per line, as bundle names or folder paths;
// blank lines and lines starting with '#' are ignored. Files named *.meta or starting with '.'
// are skipped, as are files directly in `src` (no bundle name) and `out` when it lies inside
// `src`. Everything is checked before the first file is written. Throws reef::Error for an
// unreadable source, two folders with the same bundle name, a dependency on a bundle that does
// not exist, or a failed write (a file that was not written whole is never left behind).
PackResult PackBundles(const std::filesystem::path& src, const std::filesystem::path& out,
                       const PackOptions& options);

// The file name of a pack's dependency list.
inline constexpr const char* kBundleDepsFile = "deps.txt";

}  // namespace reef
