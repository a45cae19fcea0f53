/*
 * Makes one zip package out of a folder by handing the two paths to PackageFolder. The command
 * itself checks the argument count, prints the totals and turns an exception into a message and
 * status 1.
 */
#include "app/package_command.h"

#include <cstdio>
#include <exception>
#include <string>

#include "tools/package_folder.h"

namespace reef {

namespace {

constexpr const char* kPackageHelp =
    "usage: reef package SRC_DIR OUT.zip\n"
    "\n"
    "Makes one hot-update package: every file below SRC_DIR goes into the zip file OUT.zip\n"
    "under its path relative to SRC_DIR, which is where the client unpacks it below its data\n"
    "folder (SRC_DIR/Lua/Main.lua becomes Lua/Main.lua). Put the packages of a version in one\n"
    "folder and publish that with 'reef publish'.\n"
    "\n"
    "Symbolic links and special files are refused, and so are names the client refuses (a\n"
    "backslash, a segment over 255 bytes, a name over 1024). The package is read back with the\n"
    "client's unpacker before it gets its name; an existing OUT.zip is replaced only then.\n"
    "\n"
    "exit status: 0 on success, 1 when the package cannot be made, 2 for a usage error.\n";

}  // namespace

int PackageCommand(cli::Args& args) {
    if (args.Help()) {
        std::fputs(kPackageHelp, stdout);
        return 0;
    }
    const auto rest = args.Rest();
    // Thrown outside the try block, so that wrong usage reaches the caller and ends with status 2
    // instead of 1.
    if (rest.size() != 2) throw cli::UsageError{"package wants SRC_DIR and OUT.zip"};
    try {
        const PackageFolderResult r = PackageFolder(rest[0], rest[1]);
        // The cast makes the byte count match %llu whatever integer type the result uses.
        std::printf("packed %zu files (%llu bytes) into %s\n", r.files,
                    static_cast<unsigned long long>(r.bytes), rest[1].c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reef package: %s\n", e.what());
        return 1;
    }
}

}  // namespace reef
