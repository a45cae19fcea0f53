/*
 * Runs the build and show commands for path files as functions and checks their return code, their
 * printed text and what they leave on disk. The fixture passes two string streams to the tool, and
 * after every run its helpers move the text into plain strings for the checks. The tests cover
 * inputs that are not regular files, builds that fail on a bad source or a full disk, and drawings
 * refused because a curve overflows.
 */
#include "tools/path_tool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/paths/paths_fixture.h"
#include "tests/support/disk_full.h"
#include "tests/support/temp_dir.h"

namespace reef::test {
namespace {

constexpr const char* kSource =
    R"({"paths": [{"id": 5, "time": 3, "waypoints": [[0, 0, 0], [10, 5]], "speeds": 2}]})";

class PathToolTest : public PathsTest {
protected:
    // The parameter out hides the member of that name here; the printed text still lands in the
    // member, because Done sets it.
    int Build(const std::filesystem::path& src, const std::filesystem::path& out) {
        return Done(BuildPathFile(src.string(), out.string(), log, err));
    }
    int Show(const std::filesystem::path& file, std::optional<std::string> png = std::nullopt) {
        return Done(ShowPathFile(file.string(), png, PathPictureOptions{}, log, err));
    }
    // Called with the tool's return code, so the run is over by then. It copies both streams into
    // out and error and empties them, so the strings hold the latest run only: check them before
    // the next Build or Show.
    int Done(int rc) {
        out = log.str();
        error = err.str();
        log.str("");
        err.str("");
        return rc;
    }
    // The names in the folder.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted for comparison with a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    std::ostringstream log, err;
    std::string out, error;
};

// A FIFO would block a plain read forever; a folder used to give a misleading message.
TEST_F(PathToolTest, FoldersAndFifosAreRefusedAtOnceForWhatTheyAre) {
    const auto fifo = dir / "paths.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto folder = dir / "folder.bytes";
    std::filesystem::create_directory(folder);
    struct Case {
        std::filesystem::path input;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{{fifo, "is not a regular file (a FIFO)"},
                                           {folder, "is a directory, not a file"},
                                           {dir / "missing.json", "does not exist"}}) {
        SCOPED_TRACE(c.input.string());
        EXPECT_EQ(Build(c.input, dir / "out.bytes"), 1);
        EXPECT_NE(error.find("reef paths build: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(Show(c.input), 1);
        EXPECT_NE(error.find("reef paths show: '" + c.input.string() + "' "), std::string::npos)
            << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(out.empty()) << out;
    }
    // Checked once after the loop: not one of the refused builds may have created the output.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.bytes"));
}

TEST_F(PathToolTest, AFailedBuildKeepsTheOldFileAndLeavesNoTemporary) {
    const auto src = dir.Write("paths.json", kSource);
    const auto outFile = dir / "paths.bytes";
    ASSERT_EQ(Build(src, outFile), 0) << error;
    EXPECT_EQ(out, "wrote 1 paths to " + outFile.string() + " (61 bytes)\n");
    const std::string old = ReadFile(outFile);

    // A source with an error writes nothing.
    const auto bad = dir.Write("bad.json", R"({"paths": [{"id": 1, "time": 0, "waypoints": []}]})");
    EXPECT_EQ(Build(bad, outFile), 1);
    EXPECT_NE(error.find("bad.json: "), std::string::npos) << error;
    // A write that fails (a full disk) keeps the old file.
    const auto bigger = dir.Write(
        "bigger.json",
        R"({"paths": [{"id": 6, "time": 3, "waypoints": [[0, 0], [1, 1], [2, 2], [3, 3]]}]})");
    {
        // The old file has 61 bytes, so the limit is 69. The bigger source has two more waypoints,
        // which take at least 24 more bytes as three 32-bit floats each, so the write starts but
        // can't finish.
        DiskFull full(old.size() + 8);
        EXPECT_EQ(Build(bigger, outFile), 1);
    }
    EXPECT_NE(error.find(outFile.string()), std::string::npos) << error;
    EXPECT_EQ(ReadFile(outFile), old);
    // Three sources and one output; a leftover temporary would show up as an extra name.
    EXPECT_EQ(Listing(),
              (std::vector<std::string>{"bad.json", "bigger.json", "paths.bytes", "paths.json"}));
}

TEST_F(PathToolTest, ShowRefusesToDrawPathsThatAreNotFinite) {
    // A file of a hundred-odd bytes whose coordinates reach +-3e38: its picture used to take
    // minutes.
    Bytes b;
    // One record written by hand: id 9, one second, eight waypoints with x equal to y. The step
    // from 3e38 to -3e38 spans 6e38, more than a 32-bit float can hold (about 3.4e38), so the
    // curve already fails between waypoints 0 and 1.
    b.Header(1).I32(9).F32(1).I32(8);
    for (float x : {3e38f, -3e38f, 0.0f, 1e9f, -1e9f, 3e38f, 1.0f, -3e38f}) b.F32(x).F32(x).F32(0);
    b.I32(0).I32(2).F32(1).F32(1).U8(0);
    const auto file = dir.Write("hostile.bytes", b.str());
    const auto png = (dir / "hostile.png").string();
    EXPECT_EQ(Show(file, png), 1);
    // The listing is printed before drawing starts, so it is there although the run fails.
    EXPECT_NE(out.find("id 9: 2D, 1 s, 8 waypoints"), std::string::npos) << out;
    EXPECT_NE(error.find("reef paths show: path 9: the Catmull-Rom curve is not finite between "
                         "waypoints 0 and 1"),
              std::string::npos)
        << error;
    EXPECT_FALSE(std::filesystem::exists(png));

    // A sane file draws.
    const auto good =
        dir.Write("good.bytes", Bytes().Header(1).Record(3, 2, {{0, 0, 0}, {5, 5, 0}}).str());
    EXPECT_EQ(Show(good, png), 0) << error;
    EXPECT_NE(out.find("drew 1 paths into " + png + " (1280x720)"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(png));
}

}  // namespace
}  // namespace reef::test
