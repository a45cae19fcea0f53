// The path file: the reader and the round trip of what it reads through the writer, then the
// registry's parse (stretch and refusals) and the curves a follower builds on every path.
#include <cstdint>
#include <span>

#include "engine/base/error.h"
#include "fuzz_support.h"
#include "paths/catmull_rom_curve.h"
#include "paths/curve.h"
#include "paths/path_file.h"
#include "paths/path_mgr.h"

using namespace reef;

namespace {

// Builds and samples both curves of each registered path in both orientations. The results are
// dropped: the run is only after crashes and sanitizer reports.
void FollowEveryPath() {
    for (const auto& [id, path] : PathMgr::Instance().m_pathDataDic) {
        for (bool flipped : {false, true}) {
            PathMgr::s_upSideDown = flipped;
            auto curve = path->GetCurve();
            auto catmull = path->GetCatmullRomCurve();
            // -0.5 and 2.0 lie beyond the two ends, 0.0 and 1.0 on them, and 0.999 just before the
            // last.
            for (float at : {-0.5f, 0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 2.0f}) {
                if (curve) curve->GetPositionOnCurve(at);
                if (catmull) catmull->GetPoint(catmull->ConvertToConstantPathPerc(at));
            }
        }
    }
    // The flag is static, so it is put back for the next input.
    PathMgr::s_upSideDown = false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    // An uneven ratio, so that the stretch is not the trivial 1 to 1 case.
    PathMgr::screenRatio = Vector2{1.25f, 1.0f};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    PathFileContents contents;
    try {
        contents = ReadPathFile(bytes);
    } catch (const Error&) {
        // Refused input goes on as an empty file, so the writer is also tried with no records.
        contents = {};
    }
    const std::string written = EncodePathFile(contents.paths);
    PathFileContents again;
    try {
        again = ReadPathFile(
            std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()));
    } catch (const Error& e) {
        std::fprintf(stderr, "fuzz: %s\n", e.what());
        fuzz::Broken("a written path file does not read back");
    }
    if (again.paths.size() != contents.paths.size())
        fuzz::Broken("a written path file reads back with another record count");

    // The registry outlives one input, so leftovers would make a run depend on earlier ones.
    PathMgr::Instance().Clear();
    try {
        PathMgr::Instance().InitByBytes(bytes);
    } catch (const Error&) {
    }
    FollowEveryPath();
    PathMgr::Instance().Clear();
    return 0;
}
