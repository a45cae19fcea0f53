#pragma once
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/math.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "paths/path_comp.h"
#include "paths/path_mgr.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"

namespace reef::test {

// Little-endian bytes written field by field, independently of the path file encoder.
class Bytes {
public:
    Bytes& U32(std::uint32_t v) {
        // The lowest byte goes first on any host: 9 becomes 09 00 00 00.
        for (int i = 0; i < 4; ++i) s_.push_back(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& I32(std::int32_t v) { return U32(std::uint32_t(v)); }
    // The bit pattern is written unchanged, so infinities and NaN can be put in a file too.
    Bytes& F32(float f) { return U32(std::bit_cast<std::uint32_t>(f)); }
    Bytes& U8(std::uint8_t v) {
        s_.push_back(char(v));
        return *this;
    }
    Bytes& Raw(const std::string& raw) {
        s_ += raw;
        return *this;
    }
    // The count is written as given and not compared with the records that follow, and sig can be
    // replaced, so a test can also build a header that does not fit its file.
    Bytes& Header(std::int32_t count, std::uint32_t sig = 0x7461705F) {
        return U32(sig).I32(count);
    }
    // A record with no events, one speed per waypoint.
    Bytes& Record(std::int32_t id, float time, const std::vector<Vector3>& points,
                  std::uint8_t is3D = 0) {
        // A record takes 21 bytes plus 16 per point: two points give 53, or 61 with the 8-byte
        // header.
        I32(id).F32(time).I32(std::int32_t(points.size()));
        for (auto& p : points) F32(p.x).F32(p.y).F32(p.z);
        I32(0).I32(std::int32_t(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) F32(1);
        return U8(is3D);
    }
    const std::string& str() const { return s_; }
    std::size_t size() const { return s_.size(); }

private:
    std::string s_;
};

// Registry and follower settings at their defaults, a manual clock, a log recorder.
class PathsTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ResetSettings();
    }
    void TearDown() override {
        EngineTest::TearDown();
        ResetSettings();
    }
    static void ResetSettings() {
        PathMgr::ResetForTests();
        PathComp::curveType = CurveType::CatmullRom;
        PathComp::s_RotSpeed = 250;
        PathComp::extraRot = Quaternion::Euler(0, -90, 0);
    }
    static PathMgr& Mgr() { return PathMgr::Instance(); }
    bool LoggedContaining(LogType type, const std::string& part) const {
        for (auto& m : logged.Of(type))
            if (m.find(part) != std::string::npos) return true;
        return false;
    }

    LogRecorder logged;
};

// The tolerance applies to each axis on its own, not to the distance between the points.
inline void ExpectNear(const Vector3& a, const Vector3& b, float eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace reef::test
