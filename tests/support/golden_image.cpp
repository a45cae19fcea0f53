/*
 * Compares rendered frames with stored PNG files pixel by pixel and leaves pictures on disk when
 * they do not match. MatchesGolden either rewrites the golden file or reads it, saves the actual
 * frame, and hands both textures to CompareImages. A match deletes the saved frame again; a
 * mismatch adds a difference picture and names the files in the failure message.
 */
#include "tests/support/golden_image.h"

#include <algorithm>
#include <cstdlib>

#include "engine/io/atomic_file.h"
#include "engine/io/regular_file.h"

namespace reef::test {

namespace fs = std::filesystem;

ImageDiff CompareImages(const Texture2D& expected, const Texture2D& actual, int tolerance) {
    ImageDiff d;
    d.sameSize = expected.width() == actual.width() && expected.height() == actual.height();
    // With different sizes there is nothing to compare pixel by pixel: `picture` stays null and
    // the counts stay 0, so callers check `sameSize` first.
    if (!d.sameSize) return d;
    d.picture = std::make_shared<Texture2D>(actual.width(), actual.height(), "diff");
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const Color32 a = expected.GetPixel(x, y), b = actual.GetPixel(x, y);
            // A pixel is judged by its worst channel, alpha included. With a tolerance of 8, red
            // 100 against 108 passes, while 100 against 109 counts as differing.
            const int delta = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g),
                                        std::abs(a.b - b.b), std::abs(a.a - b.a)});
            // Differences within the tolerance count here too, so the maximum can be above 0 when
            // no pixel differs.
            d.maxDelta = std::max(d.maxDelta, delta);
            if (delta > tolerance) {
                ++d.differing;
                d.picture->SetPixel(x, y, {255, 0, 0, 255});
            } else {
                // A third of the brightness (240 becomes 80) makes the red pixels stand out; alpha
                // is set to opaque.
                d.picture->SetPixel(
                    x, y,
                    {std::uint8_t(b.r / 3), std::uint8_t(b.g / 3), std::uint8_t(b.b / 3), 255});
            }
        }
    return d;
}

std::shared_ptr<Texture2D> ReadPng(const fs::path& file, std::string* error) {
    try {
        // A read failure arrives as an exception and is turned into the same null and `error`
        // result that decoding gives.
        const std::string bytes = ReadRegularFile(file);
        return Texture2D::Decode(
            file.filename().string(),
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, error);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

namespace {
void WritePng(const fs::path& file, const Texture2D& tex) {
    // The output folder may not exist yet on a first run.
    fs::create_directories(file.parent_path());
    const auto png = tex.EncodeToPNG();
    WriteFileAtomically(file, std::string(png.begin(), png.end()));
}
}  // namespace

::testing::AssertionResult MatchesGolden(const Texture2D& frame, const std::string& name,
                                         int tolerance, int maxBadPixels) {
    const fs::path golden = fs::path(REEF_SOURCE_DIR) / "tests/engine/golden" / (name + ".png");
    // Only the first character is looked at; an unset variable, an empty one or "0" leads to a
    // comparison.
    if (const char* update = std::getenv("REEF_UPDATE_GOLDENS"); update && *update == '1') {
        WritePng(golden, frame);
        return ::testing::AssertionSuccess() << "wrote " << golden;
    }
    std::string error;
    auto expected = ReadPng(golden, &error);
    const char* tmp = std::getenv("REEF_TEST_TMP");
    // An empty REEF_TEST_TMP counts as unset.
    const fs::path out = fs::path(tmp && *tmp ? tmp : "/tmp") / "golden";
    // Saved before the golden is checked, so that a missing golden or a wrong size also leaves the
    // frame to look at.
    WritePng(out / (name + ".actual.png"), frame);
    if (!expected)
        return ::testing::AssertionFailure()
               << "no golden " << golden << " (" << error << "); the frame is at "
               << out / (name + ".actual.png") << " (REEF_UPDATE_GOLDENS=1 writes goldens)";
    const ImageDiff d = CompareImages(*expected, frame, tolerance);
    if (!d.sameSize)
        return ::testing::AssertionFailure()
               << name << ": the frame is " << frame.width() << "x" << frame.height()
               << ", the golden " << expected->width() << "x" << expected->height();
    // The limit is inclusive: with the default of 0, a single differing pixel fails.
    if (d.differing <= maxBadPixels) {
        fs::remove(out / (name + ".actual.png"));
        return ::testing::AssertionSuccess();
    }
    WritePng(out / (name + ".diff.png"), *d.picture);
    return ::testing::AssertionFailure()
           << name << ": " << d.differing << " pixels differ by more than " << tolerance
           << " (largest difference " << d.maxDelta << "); see " << out / (name + ".actual.png")
           << " and " << out / (name + ".diff.png");
}

}  // namespace reef::test
