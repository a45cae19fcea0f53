/*
 * Builds fish path files from a JSON source, or prints and draws existing ones. PathsCommand
 * collects the options first, takes the first remaining argument as the subcommand, and refuses
 * options that do not belong to it. The work is done by BuildPathFile and ShowPathFile, which get
 * the standard streams to write to and whose return value becomes the exit status. Size turns the
 * text of --size and --screen into numbers.
 */
#include "app/paths_command.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "tools/path_picture.h"
#include "tools/path_tool.h"

namespace reef {

namespace {

constexpr const char* kPathsHelp =
    "usage: reef paths build SRC.json OUT.bytes\n"
    "       reef paths show FILE.bytes [--png OUT.png] [--size WxH] [--screen WxH]\n"
    "\n"
    "build: writes the path file OUT.bytes (the fish paths the game loads from the bundle\n"
    "arts/pathbin, asset paths.bytes) from the readable source SRC.json:\n"
    "\n"
    "  {\"paths\": [\n"
    "    {\"id\": 101,                        32-bit integer, unique in the file\n"
    "     \"time\": 12.5,                     seconds for the whole path at time scale 1, > 0\n"
    "     \"is3D\": false,                    optional, default false (turned in the screen\n"
    "                                       plane only)\n"
    "     \"waypoints\": [[-760, 200, 0], [0, 250, 0], [760, 180]],\n"
    "                                       [x, y, z] or [x, y] (z = 0), at least 2, in\n"
    "                                       travel order, world units\n"
    "     \"speeds\": [1, 1.2, 1],            optional: the animation speed at each waypoint,\n"
    "                                       one per waypoint or one number for all; default 1\n"
    "     \"events\": [null, \"turn\", \"\"]},    optional: the event name sent at each waypoint,\n"
    "                                       one per waypoint, null or \"\" for none; omitted:\n"
    "                                       the path has no events\n"
    "    ...]}\n"
    "\n"
    "Unknown keys are errors. Nothing is written when the source has an error; the file is\n"
    "written to a temporary name and renamed into place (folders are created). Input files\n"
    "must be plain files: a folder or a FIFO is refused.\n"
    "\n"
    "show: prints the signature and one summary per path record in file order (time, 2D or\n"
    "3D, waypoints, speeds, events, start and end, the length of both curves), notes the\n"
    "records the game would refuse or ignore (too few waypoints, speeds or events; a repeated\n"
    "id), and stops with an error at data that ends inside a record.\n"
    "\n"
    "options (show):\n"
    "  --png OUT.png    draw every path into a picture, seen from +z (x right, y up): the\n"
    "                   Catmull-Rom curve the fish follow by default (solid), the spline curve\n"
    "                   (dotted), the waypoints (the first one a disc, with the path id),\n"
    "                   arrows in the direction of travel; a path whose waypoints or curves\n"
    "                   are not finite numbers is refused (by id and waypoint), and then\n"
    "                   nothing is drawn\n"
    "  --size WxH       picture size in pixels (default 1280x720)\n"
    "  --screen WxH     also draw a screen of that size centred on the origin\n"
    "  -h, --help       show this text\n"
    "\n"
    "exit status: 0 on success, 1 when the input is bad or a file cannot be written, 2 for a\n"
    "usage error.\n";

// Parses a size such as 1280x720. The option's name is passed in so that the error can say which
// of the two options was wrong.
Vector2 Size(const std::string& option, const std::string& value) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // Exactly three conversions must succeed. The fourth exists to catch trailing text: 1280x720
    // gives 3, 1280x720p gives 4 and 1280x gives 2, so the last two are refused. Both sides must
    // lie in 1 to 16384, which also rules out negative numbers.
    if (std::sscanf(value.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') ||
        w < 1 || h < 1 || w > 16384 || h > 16384)
        throw cli::UsageError{option + " wants WxH in pixels (1..16384), got '" + value + "'"};
    // Whole numbers up to 16384 are exact in a float, so converting back to int gives the same
    // value.
    return {float(w), float(h)};
}

}  // namespace

int PathsCommand(cli::Args& args) {
    if (args.Help()) {
        std::fputs(kPathsHelp, stdout);
        return 0;
    }
    // The options are read before Rest, which leaves the subcommand and its files as the remaining
    // arguments. They are read for both subcommands, and build then refuses them.
    auto png = args.Value("--png");
    auto size = args.Value("--size");
    auto screen = args.Value("--screen");
    auto rest = args.Rest();
    if (rest.empty()) throw cli::UsageError{"paths wants build or show"};
    if (rest[0] == "build") {
        // Refused rather than ignored, so that nobody expects a picture from build.
        if (png || size || screen) throw cli::UsageError{"--png, --size and --screen go with show"};
        if (rest.size() != 3) throw cli::UsageError{"paths build wants SRC.json and OUT.bytes"};
        return BuildPathFile(rest[1], rest[2], std::cout, std::cerr);
    }
    if (rest[0] == "show") {
        if (rest.size() != 2) throw cli::UsageError{"paths show wants FILE.bytes"};
        // Both options describe the picture and would have no effect without one.
        if ((size || screen) && !png) throw cli::UsageError{"--size and --screen go with --png"};
        // Keeps its default width and height unless --size is given.
        PathPictureOptions picture;
        if (size) {
            Vector2 s = Size("--size", *size);
            picture.width = int(s.x);
            picture.height = int(s.y);
        }
        // Unlike the picture size this stays a vector, and it is left unset when no screen outline
        // is wanted.
        if (screen) picture.screen = Size("--screen", *screen);
        // The optional PNG path is passed on as it is; when it is empty, the check above ensures
        // that the picture options still hold their defaults.
        return ShowPathFile(rest[1], png, picture, std::cout, std::cerr);
    }
    // Both known subcommands have returned by now, so the first argument is some other word.
    throw cli::UsageError{"unknown paths command '" + rest[0] + "' (build or show)"};
}

}  // namespace reef
