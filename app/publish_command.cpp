#include "app/publish_command.h"

#include <cstdio>
#include <exception>
#include <limits>
#include <string>

#include "tools/publish.h"

namespace reef {

namespace {

constexpr const char* kUsage =
    "usage: reef publish PACKAGES_DIR OUT_DIR [--modules FILE] [--version-num N]\n"
    "                    [--base OLD_DIR] [--quiet]\n"
    "\n"
    "Builds the hot-resource tree that clients update from, out of the zip packages directly\n"
    "inside PACKAGES_DIR. Every file there must be a package: a zip file whose name ends in\n"
    "\".zip\" and holds only ASCII letters, digits, \". _ - + ~\" or UTF-8 beyond ASCII (names\n"
    "travel unescaped in URLs); each package is read as clients unpack it, and one whose\n"
    "entries do not unpack or would leave the data folder is refused. Subfolders are refused.\n"
    "\n"
    "Everything is checked before the first byte is written; the files are then written into\n"
    "a staging folder inside OUT_DIR and moved into place only once all of them are complete,\n"
    "so a failed publish leaves OUT_DIR as it was. Files in OUT_DIR that are not part of the\n"
    "new tree are left alone. One line is printed per package and a summary at the end.\n"
    "\n"
    "options:\n"
    "  --modules FILE     module bits per package: one \"<name>.zip <bits>\" per line, bits a\n"
    "                     whole number from 0 to 2147483647 (decimal or 0x hexadecimal; 0 is\n"
    "                     base content, 2047 every module); blank lines and lines starting\n"
    "                     with '#' are skipped. Naming a package that is not in PACKAGES_DIR\n"
    "                     is an error. Packages it does not name keep the base tree's bits,\n"
    "                     else 0.\n"
    "  --version-num N    the version number (default: the base tree's + 1, else 1); with\n"
    "                     --base it must be greater than the base tree's\n"
    "  --base OLD_DIR     the tree published before (may be OUT_DIR itself): packages whose\n"
    "                     MD5 and size are unchanged keep its check, so clients do not unpack\n"
    "                     them again\n"
    "  --quiet            print only the summary\n"
    "  -h, --help         show this text\n"
    "\n";

}  // namespace

int PublishCommand(cli::Args& args) {
    if (args.Help()) {
        std::printf(
            "%s%s\nexit status: 0 on success, 1 when publishing fails, 2 for a usage "
            "error.\n",
            kUsage, PublishTreeText());
        return 0;
    }
    PublishOptions options;
    if (auto m = args.Value("--modules")) options.modulesFile = *m;
    if (auto n = args.Integer("--version-num", 0, std::numeric_limits<long long>::max()))
        options.versionNum = *n;
    if (auto b = args.Value("--base")) options.baseDir = *b;
    const bool quiet = args.Flag("--quiet");
    auto rest = args.Rest();
    if (rest.size() != 2) throw cli::UsageError{"publish wants PACKAGES_DIR and OUT_DIR"};
    options.packagesDir = rest[0];
    options.outDir = rest[1];
    options.progress = [quiet](const std::string& line) {
        if (quiet && line.rfind("published ", 0) != 0) return;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    try {
        Publish(options);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reef publish: %s\n", e.what());
        return 1;
    }
}

}  // namespace reef
