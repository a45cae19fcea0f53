#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/base/error.h"
#include "tests/paths/paths_fixture.h"
#include "tests/support/disk_full.h"
#include "tests/support/temp_dir.h"
#include "tools/path_picture.h"

namespace reef::test {
namespace {

using PathPictureTest = PathsTest;

TEST_F(PathPictureTest, WritesADecodablePngOfTheAskedSize) {
    auto a = std::make_shared<PathData>(
        1, 2.0f, std::vector<Vector3>{{-600, 0, 0}, {0, 200, 0}, {600, -100, 0}},
        std::vector<std::optional<std::string>>{}, std::vector<float>(3, 1.0f), false);
    auto b = std::make_shared<PathData>(
        2, 2.0f, std::vector<Vector3>{{0, -300, 50}, {100, 300, -50}},
        std::vector<std::optional<std::string>>{}, std::vector<float>(2, 1.0f), true);
    TempDir dir;
    const auto file = dir / "paths.png";
    PathPictureOptions options;
    options.width = 320;
    options.height = 200;
    options.screen = Vector2(1280, 720);
    WritePathsPicture({a, b}, options, file.string());

    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::string error;
    auto png = Texture2D::Decode("paths", bytes, &error);
    ASSERT_NE(png, nullptr) << error;
    EXPECT_EQ(png->width(), 320);
    EXPECT_EQ(png->height(), 200);
    // Something was drawn: the picture is not all background.
    const Color32 corner = png->GetPixel(0, 0);
    int drawn = 0;
    for (int y = 0; y < png->height(); ++y)
        for (int x = 0; x < png->width(); ++x) drawn += !(png->GetPixel(x, y) == corner);
    EXPECT_GT(drawn, 500);

    // Nothing to draw still makes a picture; an unwritable file is an error.
    EXPECT_EQ(DrawPaths({}, options)->width(), 320);
    const auto notAFolder = dir.Write("plain.txt", "text");
    EXPECT_THROW(WritePathsPicture({a}, options, (notAFolder / "x.png").string()), Error);

    // A write that fails on a full disk keeps the picture that was there.
    const auto old = ReadFile(file);
    {
        DiskFull full(100);
        EXPECT_THROW(WritePathsPicture({a}, options, file), Error);
    }
    EXPECT_EQ(ReadFile(file), old);
}

std::shared_ptr<PathData> Path(std::int32_t id, std::vector<Vector3> points) {
    const std::size_t n = points.size();
    return std::make_shared<PathData>(id, 1.0f, std::move(points),
                                      std::vector<std::optional<std::string>>{},
                                      std::vector<float>(n, 1.0f), false);
}

TEST_F(PathPictureTest, PointsThatAreNotFiniteAreRefusedByPathAndWaypoint) {
    const float inf = INFINITY, nan = NAN;
    struct Case {
        std::vector<Vector3> points;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {{{0, 0, 0}, {inf, 0, 0}}, "path 4: waypoint 1 (inf, 0, 0) is not a finite point"},
             {{{0, nan, 0}, {1, 0, 0}}, "path 4: waypoint 0 (0, nan, 0) is not a finite point"},
             {{{0, 0, 0}, {1, 1, -inf}}, "path 4: waypoint 1 (1, 1, -inf) is not a finite"},
             // Finite, but the curves through them overflow 32-bit floats.
             {{{0, 0, 0}, {1, 0, 0}, {3e38f, 0, 0}, {-3e38f, 0, 0}},
              "path 4: the Catmull-Rom curve is not finite between waypoints 2 and 3 (the "
              "waypoints are too far apart for 32-bit floats)"},
         }) {
        SCOPED_TRACE(c.message);
        try {
            DrawPaths({Path(1, {{0, 0, 0}, {1, 1, 0}}), Path(4, c.points)}, {});
            ADD_FAILURE() << "drawn";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Coordinates near the float range are fitted into the picture (in double precision): every
// point lands inside it, and the work stays bounded by the picture's pixels.
TEST_F(PathPictureTest, PathsFarApartAreFittedIntoThePicture) {
    PathPictureOptions options;
    options.width = 200;
    options.height = 100;
    auto tex = DrawPaths({Path(1, {{-1e37f, 0, 0}, {-9e36f, 1e36f, 0}}),
                          Path(2, {{1e37f, 0, 0}, {9e36f, -1e36f, 0}, {0, 0, 0}})},
                         options);
    // The first waypoint of each path is a disc, one near each side of the picture.
    const Color32 background = tex->GetPixel(0, 0);
    int left = 0, right = 0;
    for (int y = 0; y < tex->height(); ++y)
        for (int x = 0; x < tex->width(); ++x)
            if (!(tex->GetPixel(x, y) == background)) {
                left += x < 50;
                right += x >= 150;
            }
    EXPECT_GT(left, 20);
    EXPECT_GT(right, 20);

    // A picture smaller than the margins once fell back to one pixel per unit: a path 1e9 units
    // long became a line of 1e9 dots.
    options.width = options.height = 10;
    tex = DrawPaths({Path(1, {{0, 0, 0}, {1e9f, 1e9f, 0}})}, options);
    int white = 0;  // the square of the last waypoint, in view
    for (int y = 0; y < tex->height(); ++y)
        for (int x = 0; x < tex->width(); ++x)
            white += tex->GetPixel(x, y) == Color32{255, 255, 255, 255};
    EXPECT_GT(white, 0);
}

}  // namespace
}  // namespace reef::test
