#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/texture.h"

namespace reef::test {

struct ImageDiff {
    bool sameSize = false;
    int differing = 0;  // pixels with a channel off by more than the tolerance
    int maxDelta = 0;   // the largest channel difference
    // Differing pixels red, the others a faded copy of `actual`.
    std::shared_ptr<Texture2D> picture;
};

ImageDiff CompareImages(const Texture2D& expected, const Texture2D& actual, int tolerance);

// Null (with `error`) when the file cannot be read or decoded.
std::shared_ptr<Texture2D> ReadPng(const std::filesystem::path& file, std::string* error);

// Compares `frame` with tests/engine/golden/<name>.png: every channel within `tolerance`,
// except at most `maxBadPixels` pixels. On a mismatch the frame and the difference picture
// are written to <REEF_TEST_TMP or /tmp>/golden/<name>.actual.png and .diff.png. With
// REEF_UPDATE_GOLDENS=1 the golden file is written instead.
::testing::AssertionResult MatchesGolden(const Texture2D& frame, const std::string& name,
                                         int tolerance = 8, int maxBadPixels = 0);

}  // namespace reef::test
