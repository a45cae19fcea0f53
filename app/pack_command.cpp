/*
 * Builds resource bundles from a source folder, or lists the assets of one bundle file when --list
 * is given. PackCommand checks the arguments and then takes one of the two routes: List reads the
 * bundle itself, while packing is left to PackBundles, with callbacks that print its progress and
 * warnings. Both routes share BundleHeader::kKey: packing passes it as the prefix, and listing
 * skips its length by default. Wrong usage is thrown to the caller, and failed work returns 1.
 */
#include "app/pack_command.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <string>

#include "core/app_const.h"
#include "core/bundle_header.h"
#include "engine/base/error.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/asset_bundle_writer.h"
#include "engine/core/debug.h"

namespace reef {

namespace {

constexpr const char* kPackHelp =
    "usage: reef pack SRC OUT\n"
    "       reef pack --list FILE [--offset N]\n"
    "\n"
    "Builds the resource bundles of a source folder. Every folder below SRC that directly\n"
    "holds files becomes one bundle file, OUT/NAME, where NAME is the folder's path relative\n"
    "to SRC with every '/' replaced by '_', lower-cased (SRC/arts/PathBin -> OUT/arts_pathbin).\n"
    "It holds the folder's files (not its subfolders, which are bundles of their own), each\n"
    "loadable by its file name (\"paths.bytes\") or by that name without the extension\n"
    "(\"paths\"). The type of each asset comes from its extension: .png .jpg .jpeg texture,\n"
    ".wav .ogg audio, .mat material, .prefab .template template, .asset data, .mp4 .webm video,\n"
    "anything else (.txt .json .bytes .lua ...) text.\n"
    "\n"
    "Dependencies: a file named deps.txt in a bundle folder lists the bundles that bundle\n"
    "depends on, one per line, as bundle names (arts_common) or folder paths (arts/common);\n"
    "blank lines and lines starting with '#' are ignored. deps.txt is not packed. Naming a\n"
    "bundle that SRC does not hold, or the bundle itself, is an error.\n"
    "\n"
    "The manifest bundle OUT/StreamingAssets holds the asset \"AssetBundleManifest\": every\n"
    "bundle with its direct dependencies.\n"
    "\n"
    "Every file written starts with the 8-byte header \"Tormiksx\". Skipped: files named\n"
    "*.meta, files and folders whose names start with '.', files directly in SRC (they have no\n"
    "bundle name) and OUT when it lies inside SRC. Everything is checked before the first\n"
    "file is written; each file is written to a temporary name and renamed into place, so a\n"
    "failed pack leaves no half-written bundle. Bundles already in OUT that SRC no longer\n"
    "holds are left alone. One line is printed per bundle written.\n"
    "\n"
    "options:\n"
    "  --list FILE   print the assets of a bundle file: name, type and size in bytes\n"
    "  --offset N    with --list: where the bundle data starts in FILE (default 8, after the\n"
    "                header; 0 for bundle data without it)\n"
    "  -h, --help    show this text\n"
    "\n"
    "exit status: 0 on success, 1 when packing or listing fails, 2 for a usage error.\n";

// Prints the engine's errors while a command runs (the bundle reader logs its faults).
class ErrorEcho {
public:
    // Registers a listener that passes errors and exceptions on to stderr and drops the other log
    // types.
    ErrorEcho()
        : id_(Debug::AddAnyThreadListener([](const std::string& m, const std::string&, LogType t) {
              if (t == LogType::Error || t == LogType::Exception)
                  std::fprintf(stderr, "reef pack: %s\n", m.c_str());
          })) {}
    // Ends the echo with the scope, on early returns as well.
    ~ErrorEcho() { Debug::RemoveListener(id_); }

private:
    // The listener's handle, which the destructor needs to remove this listener and no other.
    int id_;
};

// Prints a table of the assets with a total line. The echo has to exist before the load, because a
// null bundle returns 1 here without a message of its own.
int List(const std::string& file, std::uint64_t offset) {
    ErrorEcho echo;
    auto bundle = AssetBundle::LoadFromFile(file, offset);
    if (!bundle) return 1;
    // Starts at the length of the heading "name", so short asset names do not make the column
    // narrower than its title. With paths.bytes as the longest name the width becomes 11.
    std::size_t width = 4;
    for (auto& a : bundle->assets()) width = std::max(width, a.name.size());
    std::printf("%-*s  %-8s  %s\n", int(width), "name", "type", "bytes");
    std::uint64_t total = 0;
    for (auto& a : bundle->assets()) {
        std::printf("%-*s  %-8s  %" PRIu64 "\n", int(width), a.name.c_str(), AssetTypeName(a.type),
                    a.size);
        total += a.size;
    }
    std::printf("%zu assets, %" PRIu64 " bytes\n", bundle->assets().size(), total);
    // Comes last, after the final use of the bundle's asset list.
    bundle->Unload(false);
    return 0;
}

}  // namespace

int PackCommand(cli::Args& args) {
    if (args.Help()) {
        std::fputs(kPackHelp, stdout);
        return 0;
    }
    auto list = args.Value("--list");
    // The lower bound of 0 keeps the later cast to an unsigned type from changing the value.
    auto offset = args.Integer("--offset", 0, (1ll << 62));
    auto rest = args.Rest();
    if (list) {
        if (!rest.empty()) throw cli::UsageError{"unexpected argument " + rest[0]};
        // The test asks whether the option was given, not whether it is non-zero: --offset 0 reads
        // from the first byte, and leaving it out skips the header.
        return List(*list, offset ? std::uint64_t(*offset) : BundleHeader::kKey.size());
    }
    // List has returned by now, so an offset here has no file to apply to.
    if (offset) throw cli::UsageError{"--offset goes with --list"};
    if (rest.size() != 2) throw cli::UsageError{"pack wants SRC and OUT"};
    PackOptions options;
    // The same key whose size List uses as its default offset, so files packed here can be listed
    // without --offset.
    options.prefix = std::string(BundleHeader::kKey);
    options.progress = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        // Flushed per line so that progress shows at once even when stdout is a pipe or a file,
        // which the C library buffers in blocks.
        std::fflush(stdout);
    };
    // Warnings go to stderr and leave the list of bundles on stdout undisturbed.
    options.warning = [](const std::string& line) {
        std::fprintf(stderr, "reef pack: warning: %s\n", line.c_str());
    };
    // Usage errors are thrown before this block; an exception from the packing itself ends as
    // status 1.
    try {
        auto result = PackBundles(rest[0], rest[1], options);
        std::printf("packed %zu bundles into %s\n", result.bundles.size(), rest[1].c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reef pack: %s\n", e.what());
        return 1;
    }
}

}  // namespace reef
