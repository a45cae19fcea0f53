#include "app/paths_command.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/atomic_file.h"
#include "engine/error.h"
#include "paths/path_file.h"
#include "paths/path_picture.h"
#include "paths/path_source.h"

namespace reef {

namespace {

constexpr const char* kHelp =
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
    "written to a temporary name and renamed into place (folders are created).\n"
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
    "                   arrows in the direction of travel\n"
    "  --size WxH       picture size in pixels (default 1280x720)\n"
    "  --screen WxH     also draw a screen of that size centred on the origin\n"
    "  -h, --help       show this text\n"
    "\n"
    "exit status: 0 on success, 1 when the input is bad or a file cannot be written, 2 for a\n"
    "usage error.\n";

std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error("cannot read " + file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Vector2 Size(const std::string& option, const std::string& value) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(value.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') ||
        w < 1 || h < 1 || w > 16384 || h > 16384)
        throw cli::UsageError{option + " wants WxH in pixels (1..16384), got '" + value + "'"};
    return {float(w), float(h)};
}

std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

std::string Point(const Vector3& p) {
    return "(" + Num(p.x) + ", " + Num(p.y) + ", " + Num(p.z) + ")";
}

int Build(const std::string& src, const std::string& out) {
    try {
        auto paths = ParsePathSource(ReadAll(src));
        const std::string bytes = EncodePathFile(paths);
        WriteFileAtomically(out, bytes);
        std::printf("wrote %zu paths to %s (%zu bytes)\n", paths.size(), out.c_str(), bytes.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reef paths build: %s: %s\n", src.c_str(), e.what());
        return 1;
    }
}

void PrintSummary(PathData& d, bool duplicate) {
    const auto& w = d.wayPoints;
    std::printf("id %d: %s, %s s, %zu waypoints", d.id, d.is3D ? "3D" : "2D",
                Num(d.pathTime).c_str(), w.size());
    if (!d.animSpeeds.empty()) {
        auto [lo, hi] = std::minmax_element(d.animSpeeds.begin(), d.animSpeeds.end());
        std::printf(", %zu speeds %s", d.animSpeeds.size(),
                    *lo == *hi ? Num(*lo).c_str() : (Num(*lo) + ".." + Num(*hi)).c_str());
    } else {
        std::printf(", no speeds");
    }
    std::string names;
    std::size_t named = 0;
    for (const auto& e : d.pathEvents)
        if (e) names += (named++ ? ", " : "") + *e;
    if (d.pathEvents.empty())
        std::printf(", no events\n");
    else
        std::printf(", events at %zu of %zu%s\n", named, d.pathEvents.size(),
                    named ? (" (" + names + ")").c_str() : "");
    if (w.size() >= 2) {
        std::printf("    from %s to %s; length %s (Catmull-Rom), %s (spline)\n",
                    Point(w.front()).c_str(), Point(w.back()).c_str(),
                    Num(d.GetCatmullRomCurve()->length).c_str(),
                    Num(d.GetCurve()->curveLength->lengthOfCurve).c_str());
    }
    if (std::string problem = d.Problem(); !problem.empty())
        std::printf("    refused by the game: %s\n", problem.c_str());
    if (duplicate) std::printf("    ignored by the game: an earlier path has this id\n");
}

int Show(const std::string& file, const std::optional<std::string>& png,
         const PathPictureOptions& picture) {
    std::string bytes;
    try {
        bytes = ReadAll(file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reef paths show: %s\n", e.what());
        return 1;
    }
    PathFileReader reader({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    std::vector<std::shared_ptr<PathData>> paths;
    int status = 0;
    try {
        const std::uint32_t sig = reader.ReadSignature();
        std::printf("%s: signature 0x%08X%s", file.c_str(), unsigned(sig),
                    sig == kPathFileSignature ? " (\"_pat\")" : " (wrong: not \"_pat\")");
        const std::int32_t count = reader.ReadPathCount();
        std::printf(", %d paths, %zu bytes\n", std::max(count, 0), bytes.size());
        std::map<std::int32_t, int> seen;
        for (int i = 0; i < count; ++i) {
            auto d = reader.ReadRecord(i);
            const bool duplicate = seen[d->id]++ > 0;
            PrintSummary(*d, duplicate);
            paths.push_back(std::move(d));
        }
        if (reader.remaining() > 0)
            std::printf("%zu bytes after the last record (ignored)\n", reader.remaining());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reef paths show: %s\n", e.what());
        status = 1;
    }
    if (png) {
        std::vector<std::shared_ptr<PathData>> drawable;
        for (auto& d : paths)
            if (d->wayPoints.size() >= 2) drawable.push_back(d);
        try {
            WritePathsPicture(drawable, picture, *png);
            std::printf("drew %zu paths into %s (%dx%d)\n", drawable.size(), png->c_str(),
                        picture.width, picture.height);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "reef paths show: %s\n", e.what());
            status = 1;
        }
    }
    return status;
}

}  // namespace

int PathsCommand(cli::Args& args) {
    if (args.Help()) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    auto png = args.Value("--png");
    auto size = args.Value("--size");
    auto screen = args.Value("--screen");
    auto rest = args.Rest();
    if (rest.empty()) throw cli::UsageError{"paths wants build or show"};
    if (rest[0] == "build") {
        if (png || size || screen) throw cli::UsageError{"--png, --size and --screen go with show"};
        if (rest.size() != 3) throw cli::UsageError{"paths build wants SRC.json and OUT.bytes"};
        return Build(rest[1], rest[2]);
    }
    if (rest[0] == "show") {
        if (rest.size() != 2) throw cli::UsageError{"paths show wants FILE.bytes"};
        if ((size || screen) && !png) throw cli::UsageError{"--size and --screen go with --png"};
        PathPictureOptions picture;
        if (size) {
            Vector2 s = Size("--size", *size);
            picture.width = int(s.x);
            picture.height = int(s.y);
        }
        if (screen) picture.screen = Size("--screen", *screen);
        return Show(rest[1], png, picture);
    }
    throw cli::UsageError{"unknown paths command '" + rest[0] + "' (build or show)"};
}

}  // namespace reef
