#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/texture.h"
#include "paths/path_picture.h"
#include "tests/paths/paths_fixture.h"
#include "tests/support/disk_full.h"
#include "tests/support/temp_dir.h"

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

}  // namespace
}  // namespace reef::test
