/*
 * Publishes a folder of zip packages as the tree that clients update from. PublishCommand
 * translates the command line into PublishOptions and leaves the building to Publish, which
 * reports through a progress callback and signals failure by throwing. Combinations and counts of
 * arguments are checked before Publish is called, so wrong usage does not touch the output folder.
 */
#include "app/publish_command.h"

#include <cstdio>
#include <exception>
#include <limits>
#include <string>

#include "tools/publish.h"

namespace reef {

namespace {

// Holds the help up to the options. The exit status is absent here because PublishCommand prints
// the text of PublishTreeText between the two.
constexpr const char* kUsage =
    "usage: reef publish PACKAGES_DIR OUT_DIR [--modules FILE] [--version-num N]\n"
    "                    [--base OLD_DIR] [--keep N] [--flat] [--sign KEY.pem]\n"
    "                    [--allow-overlap] [--quiet]\n"
    "\n"
    "Builds the hot-resource tree that clients update from, out of the zip packages directly\n"
    "inside PACKAGES_DIR. Every file there must be a package: a zip file whose name ends in\n"
    "\".zip\" and holds only ASCII letters, digits, \". _ - + ~\" or UTF-8 beyond ASCII (names\n"
    "travel unescaped in URLs); each package is read with the clients' unpacker and the same\n"
    "rules, and one that clients would refuse is refused naming the entry: a damaged archive\n"
    "or central directory, an entry leaving the data folder, a symbolic link, a backslash or\n"
    "NUL in a stored name, a file where a folder is (or the reverse), a name segment over 255\n"
    "bytes or a name over 1024. Two packages holding the same file are refused (see\n"
    "--allow-overlap). Subfolders are refused.\n"
    "\n"
    "Each version goes to a folder of its own, OUT_DIR/<version number>/, which is never\n"
    "written again; the symbolic link OUT_DIR/current then turns to it in one step. A client\n"
    "fetching the previous version meanwhile finishes it unchanged, and every file there may\n"
    "be cached for ever. 'reef serve-update --root OUT_DIR' serves the current version. A\n"
    "static server serves OUT_DIR/current/ where it served the tree before (nginx:\n"
    "\"alias /srv/reef/tree/current/;\"), or --flat keeps the former layout.\n"
    "\n"
    "Everything is checked before the first byte is written; the files are then written into\n"
    "a staging folder inside OUT_DIR and moved into place only once all of them are complete,\n"
    "so a failed publish leaves OUT_DIR as it was. One line is printed per package and a\n"
    "summary at the end.\n"
    "\n"
    "options:\n"
    "  --modules FILE     module bits per package: one \"<name>.zip <bits>\" per line, bits a\n"
    "                     whole number from 0 to 2147483647 (decimal or 0x hexadecimal; 0 is\n"
    "                     base content, 2047 every module); blank lines and lines starting\n"
    "                     with '#' are skipped. Naming a package that is not in PACKAGES_DIR\n"
    "                     is an error. Packages it does not name keep the base tree's bits,\n"
    "                     else 0.\n"
    "  --version-num N    the version number (default: the base tree's + 1, else 1); with\n"
    "                     a base it must be greater than the base tree's\n"
    "  --base OLD_DIR     the tree published before (default: OUT_DIR's current version,\n"
    "                     or OUT_DIR itself when it holds a flat tree):\n"
    "                     packages whose MD5 and size are unchanged keep its check, so\n"
    "                     clients do not unpack them again\n"
    "  --keep N           keep the N newest version folders (the current one included) and\n"
    "                     remove older ones; keep at least 2 so that clients still fetching\n"
    "                     the previous version can finish it\n"
    "  --flat             write the tree directly into OUT_DIR as before, replacing its files\n"
    "                     one by one (version_num.txt last); a client fetching meanwhile may\n"
    "                     see a mix, fail its check and retry\n"
    "  --sign KEY.pem     write version.txt.sig beside version.txt: the 64-byte Ed25519\n"
    "                     signature of its exact bytes. Clients whose deployment settings hold\n"
    "                     \"Update.publicKey\" refuse a list without a valid one. Make a key and\n"
    "                     its public half with\n"
    "                       openssl genpkey -algorithm ed25519 -out key.pem\n"
    "                       openssl pkey -in key.pem -pubout -out public.pem\n"
    "                     and put public.pem's text in \"Update.publicKey\"; keep key.pem out\n"
    "                     of the game folder and of version control\n"
    "  --allow-overlap    publish packages that hold the same file, with a warning per file\n"
    "                     (which copy a client keeps is not defined)\n"
    "  --quiet            print only the summary\n"
    "  -h, --help         show this text\n"
    "\n";

}  // namespace

int PublishCommand(cli::Args& args) {
    if (args.Help()) {
        // The texts are passed as arguments to %s, so a percent sign in them would be printed and
        // not read as a format.
        std::printf(
            "%s%s\nexit status: 0 on success, 1 when publishing fails, 2 for a usage "
            "error.\n",
            kUsage, PublishTreeText());
        return 0;
    }
    // Options that take a value are copied in when they are present; otherwise the field keeps the
    // default that PublishOptions gives it.
    PublishOptions options;
    if (auto m = args.Value("--modules")) options.modulesFile = *m;
    // The condition tests whether a number was given, so --version-num 0 is passed on like other
    // numbers.
    if (auto n = args.Integer("--version-num", 0, std::numeric_limits<long long>::max()))
        options.versionNum = *n;
    if (auto b = args.Value("--base")) options.baseDir = *b;
    // At least 1, so a given --keep cannot ask for zero versions. The check against --flat below
    // counts on that too.
    if (auto k = args.Integer("--keep", 1, 1000000)) options.keep = std::size_t(*k);
    if (auto key = args.Value("--sign")) options.signKey = *key;
    options.allowOverlap = args.Flag("--allow-overlap");
    // The versioned layout is the default, and --flat is the one way to leave it.
    options.layout = args.Flag("--flat") ? PublishLayout::Flat : PublishLayout::Versioned;
    // --keep counts version folders, and the flat layout has none to count.
    if (options.keep && options.layout == PublishLayout::Flat)
        throw cli::UsageError{"--keep and --flat do not go together"};
    const bool quiet = args.Flag("--quiet");
    // Asked for after the last option has been read, so that options and their values are not
    // taken for folders.
    auto rest = args.Rest();
    if (rest.size() != 2) throw cli::UsageError{"publish wants PACKAGES_DIR and OUT_DIR"};
    options.packagesDir = rest[0];
    options.outDir = rest[1];
    // Captures quiet by value, so the callback does not depend on this function's local variable.
    options.progress = [quiet](const std::string& line) {
        // rfind with position 0 matches at the start of the line and nowhere else. Under --quiet a
        // line starting with "published " or "warning: " still gets through, and the rest are
        // dropped. The two prefixes must agree with the wording Publish uses, or its summary would
        // vanish in quiet mode.
        if (quiet && line.rfind("published ", 0) != 0 && line.rfind("warning: ", 0) != 0) return;
        std::printf("%s\n", line.c_str());
        // Shows each line as it comes, even when the output goes to a pipe or a file.
        std::fflush(stdout);
    };
    try {
        // Returning without an exception means success. The summary has come through the callback,
        // so there is nothing more to print.
        Publish(options);
        return 0;
    } catch (const std::exception& e) {
        // The message goes to stderr regardless of --quiet, which filters progress lines and not
        // failures.
        std::fprintf(stderr, "reef publish: %s\n", e.what());
        return 1;
    }
}

}  // namespace reef
