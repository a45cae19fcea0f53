/*
 * Carries out two commands on path files. BuildPathFile turns a JSON source into the binary form
 * and writes it whole or not at all. ShowPathFile reads such a file record by record, prints a
 * summary of each and can draw the paths it read; a failure part way keeps what came before.
 * Results go to `log` and errors to `err`, and both return 0 for success and 1 for failure.
 */
#include "tools/path_tool.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <vector>

#include "engine/io/atomic_file.h"
#include "engine/io/regular_file.h"
#include "paths/path_file.h"
#include "tools/path_source.h"

namespace reef {

namespace {

// Six significant digits without trailing zeros, so 0.1f prints as 0.1 and not as 0.100000001.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

std::string Point(const Vector3& p) {
    return "(" + Num(p.x) + ", " + Num(p.y) + ", " + Num(p.z) + ")";
}

// Takes the path as non-const because asking for its curves below may build them. The caller
// decides `duplicate`, since one record cannot tell.
void PrintSummary(std::ostream& log, PathData& d, bool duplicate) {
    const auto& w = d.wayPoints;
    log << "id " << d.id << ": " << (d.is3D ? "3D" : "2D") << ", " << Num(d.pathTime) << " s, "
        << w.size() << " waypoints";
    if (!d.animSpeeds.empty()) {
        auto [lo, hi] = std::minmax_element(d.animSpeeds.begin(), d.animSpeeds.end());
        // One number if all speeds are equal, otherwise the range, such as "4 speeds 1..1.5".
        log << ", " << d.animSpeeds.size() << " speeds "
            << (*lo == *hi ? Num(*lo) : Num(*lo) + ".." + Num(*hi));
    } else {
        log << ", no speeds";
    }
    std::string names;
    std::size_t named = 0;
    // `named` counts the entries that are set, and its old value decides on the comma. Null,
    // "turn", "dive" gives "events at 2 of 3 (turn, dive)".
    for (const auto& e : d.pathEvents)
        if (e) names += (named++ ? ", " : "") + *e;
    if (d.pathEvents.empty())
        log << ", no events\n";
    else
        log << ", events at " << named << " of " << d.pathEvents.size()
            << (named ? " (" + names + ")" : "") << "\n";
    // Curves are only asked for with two or more points, which front and back need to differ in
    // any case.
    if (w.size() >= 2) {
        log << "    from " << Point(w.front()) << " to " << Point(w.back()) << "; length "
            << Num(d.GetCatmullRomCurve()->length) << " (Catmull-Rom), "
            << Num(d.GetCurve()->curveLength->lengthOfCurve) << " (spline)\n";
    }
    if (std::string problem = d.Problem(); !problem.empty())
        log << "    refused by the game: " << problem << "\n";
    if (duplicate) log << "    ignored by the game: an earlier path has this id\n";
}

}  // namespace

int BuildPathFile(const std::string& src, const std::string& out, std::ostream& log,
                  std::ostream& err) {
    try {
        // Parsing and encoding both finish before the output is opened, so a faulty source leaves
        // an existing file as it was.
        auto paths = ParsePathSource(ReadRegularFile(src));
        const std::string bytes = EncodePathFile(paths);
        WriteFileAtomically(out, bytes);
        log << "wrote " << paths.size() << " paths to " << out << " (" << bytes.size()
            << " bytes)\n";
        return 0;
    } catch (const std::exception& e) {
        err << "reef paths build: " << src << ": " << e.what() << "\n";
        return 1;
    }
}

int ShowPathFile(const std::string& file, const std::optional<std::string>& png,
                 const PathPictureOptions& picture, std::ostream& log, std::ostream& err) {
    // Without the bytes there is nothing to print or draw, so this failure returns at once, unlike
    // those below.
    std::string bytes;
    try {
        bytes = ReadRegularFile(file);
    } catch (const std::exception& e) {
        err << "reef paths show: " << e.what() << "\n";
        return 1;
    }
    // `bytes` is handed over as pointer and size, so it must stay alive and unchanged while the
    // reader is in use.
    PathFileReader reader({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    std::vector<std::shared_ptr<PathData>> paths;
    int status = 0;
    try {
        // The reads follow the order of the file: signature, count, records. A wrong signature is
        // only reported and reading goes on, so that a damaged file can still be looked at.
        const std::uint32_t sig = reader.ReadSignature();
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", unsigned(sig));
        log << file << ": signature " << hex
            << (sig == kPathFileSignature ? " (\"_pat\")" : " (wrong: not \"_pat\")");
        const std::int32_t count = reader.ReadPathCount();
        // A negative count is printed as 0, and the loop below then does not run.
        log << ", " << std::max(count, 0) << " paths, " << bytes.size() << " bytes\n";
        std::map<std::int32_t, int> seen;
        for (int i = 0; i < count; ++i) {
            auto d = reader.ReadRecord(i);
            // The count before the increment: for ids 5, 7, 5 only the third record is a
            // duplicate.
            const bool duplicate = seen[d->id]++ > 0;
            PrintSummary(log, *d, duplicate);
            // Kept one by one, so if the third record throws, the first two can still be drawn.
            paths.push_back(std::move(d));
        }
        if (reader.remaining() > 0)
            log << reader.remaining() << " bytes after the last record (ignored)\n";
    } catch (const std::exception& e) {
        err << "reef paths show: " << e.what() << "\n";
        // No return here: the picture is still made from the records read so far, and the status
        // stays 1 even if that works.
        status = 1;
    }
    if (png) {
        std::vector<std::shared_ptr<PathData>> drawable;
        // Paths with fewer than two waypoints have no curve and are left out. Duplicates are
        // drawn.
        for (auto& d : paths)
            if (d->wayPoints.size() >= 2) drawable.push_back(d);
        // Has its own handler, so a failed picture adds an error of its own after the summaries
        // are printed.
        try {
            WritePathsPicture(drawable, picture, *png);
            log << "drew " << drawable.size() << " paths into " << *png << " (" << picture.width
                << "x" << picture.height << ")\n";
        } catch (const std::exception& e) {
            err << "reef paths show: " << e.what() << "\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace reef
