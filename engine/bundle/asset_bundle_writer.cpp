/*
 * Turns named assets into bundle data and packs a folder tree into one bundle per folder. Add and
 * AddFile queue entries through Push; Emit later serialises the queue into a callback, so ToBytes
 * and WriteFile differ only in where the bytes go. PackBundles runs the tree through
 * CollectFolders, NameBundles and ReadDependencies, which fill in the SourceBundles step by step,
 * and then gives each one its own writer. Faults are thrown as Error and end the pack there;
 * bundles committed earlier stay in the output folder.
 */
#include "engine/bundle/asset_bundle_writer.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

#include "engine/assets/asset_manifest.h"
#include "engine/base/error.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/io/atomic_file.h"
#include "engine/io/binary_io.h"

namespace reef {

namespace fs = std::filesystem;

void AssetBundleWriter::Add(std::string name, std::string bytes) {
    // Taken before the braces below, which are evaluated left to right and would already have
    // moved the name away.
    AssetType type = AssetTypeForFile(name);
    Push({std::move(name), type, std::move(bytes), {}});
}

void AssetBundleWriter::Add(std::string name, AssetType type, std::string bytes) {
    Push({std::move(name), type, std::move(bytes), {}});
}

void AssetBundleWriter::AddFile(std::string name, fs::path file) {
    AssetType type = AssetTypeForFile(name);
    Push({std::move(name), type, {}, std::move(file)});
}

void AssetBundleWriter::AddFile(std::string name, AssetType type, fs::path file) {
    Push({std::move(name), type, {}, std::move(file)});
}

void AssetBundleWriter::Push(Entry e) {
    if (e.name.empty()) throw Error("a bundle asset needs a name");
    // The table stores the length as a u16; a longer name would be cut by the cast in Emit and
    // shift all fields after it.
    if (e.name.size() > 0xFFFF)
        throw Error("the asset name '" + e.name.substr(0, 40) + "...' is longer than 65535 bytes");
    if (!IsStoredAssetType(std::uint8_t(e.type)))
        throw Error("asset '" + e.name + "': the type " + AssetTypeName(e.type) +
                    " cannot be stored");
    if (entries_.size() >= 0xFFFFFFFFu) throw Error("a bundle holds at most 2^32-1 assets");
    // The insert is also the duplicate test. It comes after the other checks, so an entry they
    // reject does not reserve its name.
    if (!names_.insert(e.name).second) throw Error("the asset '" + e.name + "' is added twice");
    entries_.push_back(std::move(e));
}

// Works in two passes, because the table precedes the blobs yet holds their sizes and offsets.
// Bytes may already have reached `out` when a later file throws, so a caller must discard partial
// output.
void AssetBundleWriter::Emit(const std::function<void(const char*, std::size_t)>& out) const {
    const std::size_t count = entries_.size();
    std::vector<std::uint64_t> sizes(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto& e = entries_[i];
        if (e.file.empty()) {
            sizes[i] = e.bytes.size();
            continue;
        }
        std::error_code ec;
        sizes[i] = fs::file_size(e.file, ec);
        if (ec) throw Error("cannot read '" + e.file.string() + "': " + ec.message());
    }
    std::uint64_t tableSize = 0;
    // The fixed size includes both index slots. A lone "paths.bytes" gives 27 + 11 = 38, so its
    // blob starts at 24 + 38 = 62.
    for (auto& e : entries_) tableSize += AssetBundle::kEntryFixedSize + e.name.size();

    ByteWriter head;
    head.Bytes(std::string_view(AssetBundle::kMagic, 4));
    head.U32(AssetBundle::kFormatVersion);
    head.U32(std::uint32_t(count));
    head.U32(0);
    head.U64(tableSize);
    std::uint64_t offset = AssetBundle::kPreambleSize + tableSize;
    for (std::size_t i = 0; i < count; ++i) {
        auto& e = entries_[i];
        head.U16(std::uint16_t(e.name.size()));
        head.Bytes(e.name);
        head.U8(std::uint8_t(e.type));
        head.U64(offset);
        head.U64(sizes[i]);
        offset += sizes[i];
    }
    // Table positions are sorted instead of the entries, so table and blobs both keep the order of
    // adding.
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](auto a, auto b) { return entries_[a].name < entries_[b].name; });
    for (auto i : order) head.U32(i);
    // This is a different order from the first: by name "a-b.txt" precedes "a.txt", by stem "a"
    // precedes "a-b". Equal stems fall back to the name, which is unique, so the result is fully
    // determined.
    std::sort(order.begin(), order.end(), [&](auto a, auto b) {
        auto sa = AssetStem(entries_[a].name), sb = AssetStem(entries_[b].name);
        return sa != sb ? sa < sb : entries_[a].name < entries_[b].name;
    });
    for (auto i : order) head.U32(i);
    out(head.bytes().data(), head.size());

    std::vector<char> chunk;
    for (std::size_t i = 0; i < count; ++i) {
        auto& e = entries_[i];
        if (e.file.empty()) {
            out(e.bytes.data(), e.bytes.size());
            continue;
        }
        std::ifstream in(e.file, std::ios::binary);
        if (!in) throw Error("cannot read '" + e.file.string() + "'");
        chunk.resize(1 << 20);
        std::uint64_t copied = 0;
        while (in) {
            // The read that meets the end fails but still delivers its bytes, so gcount decides
            // what is passed on. A file of 2500000 bytes arrives as 1048576, 1048576 and 402848.
            in.read(chunk.data(), std::streamsize(chunk.size()));
            std::size_t got = std::size_t(in.gcount());
            if (got == 0) break;
            // Never emits more than the size in the table, since the next blob must start at its
            // recorded offset.
            if (copied + got > sizes[i]) break;
            out(chunk.data(), got);
            copied += got;
        }
        // With too few bytes copied, every later blob would sit before its recorded offset.
        if (copied != sizes[i] || in.bad() || in.peek() != std::ifstream::traits_type::eof())
            throw Error("'" + e.file.string() + "' changed while it was being packed");
    }
}

std::string AssetBundleWriter::ToBytes() const {
    std::string data;
    Emit([&](const char* p, std::size_t n) { data.append(p, n); });
    return data;
}

std::uint64_t AssetBundleWriter::WriteFile(const fs::path& path, std::string_view prefix) const {
    AtomicFile file(path);
    file.Write(prefix);
    Emit([&](const char* p, std::size_t n) { file.Write(p, n); });
    // Reached only if Emit did not throw.
    file.Commit();
    return file.written();
}

std::string BundleNameForFolder(std::string_view relativePath) {
    std::string name(relativePath);
    // Different folders can map to one name: "a/b" and "a_b" both give "a_b", which NameBundles
    // rejects. The cast keeps UTF-8 bytes above 0x7F within the range tolower accepts.
    for (char& c : name) c = c == '/' ? '_' : char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

namespace {

// Filled in stages: CollectFolders sets dir, files and depsFile, NameBundles sets rel and sorts
// files, ReadDependencies sets deps. An empty depsFile means the folder has no list.
struct SourceBundle {
    fs::path dir;
    std::string rel;
    std::vector<fs::path> files;
    fs::path depsFile;
    std::vector<std::string> deps;
};

std::string Trim(std::string s) {
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && space(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && space(s[i])) ++i;
    return s.substr(i);
}

std::vector<std::string> ReadDeps(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error("cannot read '" + file.string() + "'");
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        // The stream is binary, so a CRLF line still ends in '\r' here; trimming removes it.
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        while (line.size() > 1 && line.back() == '/') line.pop_back();
        // Bundle names and folder paths meet in one form: "arts/PathBin/" loses its slash and
        // becomes "arts_pathbin", while "arts_pathbin" passes unchanged.
        out.push_back(BundleNameForFolder(line));
    }
    if (in.bad()) throw Error("cannot read '" + file.string() + "'");
    return out;
}

bool Hidden(const fs::path& p) {
    auto n = p.filename().string();
    return !n.empty() && n[0] == '.';
}

// Lets callers report without testing for unset callbacks. It holds a reference, so the options
// must outlive it.
struct Reporter {
    const PackOptions& options;
    void Progress(const std::string& s) const {
        if (options.progress) options.progress(s);
    }
    void Warning(const std::string& s) const {
        if (options.warning) options.warning(s);
    }
};

// Every folder below srcDir that directly holds packable files, with those files and its
// dependency list; `outDir` and hidden folders are not entered.
std::map<fs::path, SourceBundle> CollectFolders(const fs::path& srcDir, const fs::path& outDir,
                                                const Reporter& report) {
    std::map<fs::path, SourceBundle> byDir;
    try {
        for (auto it = fs::recursive_directory_iterator(srcDir);
             it != fs::recursive_directory_iterator(); ++it) {
            const fs::path& p = it->path();
            if (it->is_directory()) {
                // The path comparison is purely textual; it works because PackBundles resolves
                // both folders beforehand.
                if (Hidden(p) || p == outDir) it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file() || Hidden(p) || p.extension() == ".meta") continue;
            if (p.parent_path() == srcDir) {
                report.Warning("skipped " + p.string() +
                               ": files directly in the source folder belong to no bundle");
                continue;
            }
            // Creates the entry on first use, even for a dependency list alone, which yields a
            // bundle of no assets. Folders holding only subfolders get none.
            auto& b = byDir[p.parent_path()];
            b.dir = p.parent_path();
            if (p.filename() == kBundleDepsFile)
                b.depsFile = p;
            else
                b.files.push_back(p);
        }
    } catch (const fs::filesystem_error& e) {
        throw Error("cannot read the source folder '" + srcDir.string() + "': " + e.what());
    }
    return byDir;
}

// The bundles by name; two folders giving one name are an error, assets sharing a short name
// a warning.
std::map<std::string, SourceBundle> NameBundles(std::map<fs::path, SourceBundle> byDir,
                                                const fs::path& srcDir, const Reporter& report) {
    std::map<std::string, SourceBundle> bundles;
    for (auto& [dir, b] : byDir) {
        b.rel = fs::relative(dir, srcDir).generic_string();
        std::string name = BundleNameForFolder(b.rel);
        if (auto other = bundles.find(name); other != bundles.end())
            throw Error("the folders '" + other->second.rel + "' and '" + b.rel +
                        "' both give the bundle name '" + name + "'");
        // Directory iteration has no specified order; sorting makes the stored order repeatable
        // between runs.
        std::sort(b.files.begin(), b.files.end());
        std::map<std::string, std::string> stems;
        for (auto& f : b.files) {
            std::string fn = f.filename().string();
            // The first file keeps the stem, so "a.json", "a.png" and "a.txt" give two warnings,
            // both naming "a.json".
            auto [it, fresh] = stems.emplace(std::string(AssetStem(fn)), fn);
            if (!fresh)
                report.Warning(name + ": '" + it->second + "' and '" + fn + "' share the name '" +
                               it->first + "'; load them by file name or by type");
        }
        bundles.emplace(name, std::move(b));
    }
    return bundles;
}

// Each bundle's dependencies from its "deps.txt": bundles of this pack, not itself, each once.
void ReadDependencies(std::map<std::string, SourceBundle>& bundles, const fs::path& src) {
    // Needs the complete map, since a list may name a bundle that sorts later.
    for (auto& [name, b] : bundles) {
        if (b.depsFile.empty()) continue;
        const std::string where = b.rel + "/" + kBundleDepsFile;
        std::set<std::string> seen;
        for (auto& dep : ReadDeps(b.depsFile)) {
            if (dep == name) throw Error("bundle '" + name + "' (" + where + ") depends on itself");
            if (!bundles.count(dep))
                throw Error("bundle '" + name + "' (" + where + ") depends on '" + dep +
                            "', which is not a bundle in '" + src.string() + "'");
            // The set filters repeats while deps keeps the order of the list.
            if (seen.insert(dep).second) b.deps.push_back(dep);
        }
    }
}

std::uint64_t WriteBundle(const std::string& name, const SourceBundle& b, const fs::path& out,
                          const PackOptions& options, const Reporter& report) {
    AssetBundleWriter writer;
    for (auto& f : b.files) writer.AddFile(f.filename().string(), f);
    const std::uint64_t n = writer.WriteFile(out / name, options.prefix);
    report.Progress(name + ": " + std::to_string(writer.count()) + " assets, " + std::to_string(n) +
                    " bytes");
    return n;
}

// The manifest is itself a bundle with a single asset, so it has the same layout and prefix as the
// others.
std::uint64_t WriteManifest(AssetBundleManifest::Graph graph, const fs::path& out,
                            const PackOptions& options, const Reporter& report) {
    // Read before the graph is moved into the manifest.
    const std::size_t count = graph.size();
    AssetBundleManifest manifest(std::move(graph));
    AssetBundleWriter writer;
    writer.Add(AssetBundleManifest::kAssetName, AssetType::Manifest, manifest.ToJson());
    const std::uint64_t n =
        writer.WriteFile(out / AssetBundleManifest::kBundleFileName, options.prefix);
    report.Progress(std::string(AssetBundleManifest::kBundleFileName) + ": manifest of " +
                    std::to_string(count) + " bundles, " + std::to_string(n) + " bytes");
    return n;
}

}  // namespace

PackResult PackBundles(const fs::path& src, const fs::path& out, const PackOptions& options) {
    const Reporter report{options};
    std::error_code ec;
    if (!fs::is_directory(src, ec)) throw Error("'" + src.string() + "' is not a folder");
    // Resolving links and ".." lets the walk recognise the output folder inside the source. The
    // output may not exist yet, hence weakly_canonical for it, while canonical requires an
    // existing path.
    const fs::path srcDir = fs::canonical(src);

    // Everything is checked before the first file is written.
    auto bundles =
        NameBundles(CollectFolders(srcDir, fs::weakly_canonical(out), report), srcDir, report);
    ReadDependencies(bundles, src);

    fs::create_directories(out, ec);
    if (ec) throw Error("cannot create '" + out.string() + "': " + ec.message());
    PackResult result;
    AssetBundleManifest::Graph graph;
    for (auto& [name, b] : bundles) {
        result.bytes += WriteBundle(name, b, out, options, report);
        result.bundles.push_back(name);
        // Bundles without dependencies get an entry too, so the manifest covers the whole pack.
        graph[name] = b.deps;
    }
    // Written last, so a bundle that fails leaves any earlier manifest in place instead of a new
    // one naming bundles not yet written.
    result.bytes += WriteManifest(std::move(graph), out, options, report);
    return result;
}

}  // namespace reef
