// png_diff EXPECTED.png ACTUAL.png [TOLERANCE [MAX_BAD_PIXELS [DIFF.png]]]: exit 0 when every
// channel is within TOLERANCE (default 8) except at most MAX_BAD_PIXELS pixels (default 0);
// otherwise 1, writing the difference picture to DIFF.png when given.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/io/atomic_file.h"
#include "tests/support/golden_image.h"

// Reads both pictures, lets CompareImages count the pixels beyond the tolerance and turns that
// count into the exit status. A wrong command line or an unreadable picture ends with 2, so a
// caller can tell it from a real difference, which ends with 1.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: png_diff EXPECTED ACTUAL [TOLERANCE [MAX_BAD [DIFF]]]\n");
        return 2;
    }
    std::string error;
    auto a = reef::test::ReadPng(argv[1], &error);
    if (!a) return std::fprintf(stderr, "png_diff: %s: %s\n", argv[1], error.c_str()), 2;
    auto b = reef::test::ReadPng(argv[2], &error);
    if (!b) return std::fprintf(stderr, "png_diff: %s: %s\n", argv[2], error.c_str()), 2;
    const int tolerance = argc > 3 ? std::atoi(argv[3]) : 8;
    const int maxBad = argc > 4 ? std::atoi(argv[4]) : 0;
    const auto d = reef::test::CompareImages(*a, *b, tolerance);
    // Pictures of different sizes fail here whatever MAX_BAD_PIXELS says, before the count or the
    // difference picture is used.
    if (!d.sameSize) {
        std::printf("png_diff: sizes differ: %dx%d and %dx%d\n", a->width(), a->height(),
                    b->width(), b->height());
        return 1;
    }
    std::printf("png_diff: %d pixels differ by more than %d (largest difference %d)\n", d.differing,
                tolerance, d.maxDelta);
    // The limit is inclusive: with a limit of 5, five bad pixels pass and six fail. A pass returns
    // before any picture is written.
    if (d.differing <= maxBad) return 0;
    if (argc > 5) {
        const auto png = d.picture->EncodeToPNG();
        reef::WriteFileAtomically(argv[5], std::string(png.begin(), png.end()));
        std::printf("png_diff: the difference picture is %s\n", argv[5]);
    }
    return 1;
}
