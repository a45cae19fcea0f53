#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/error.h"
#include "paths/path_file.h"
#include "paths/path_mgr.h"
#include "tests/paths/paths_fixture.h"

namespace reef::test {
namespace {

using PathFileTest = PathsTest;

TEST_F(PathFileTest, ReadsEveryFieldOfARecord) {
    const std::string longEvent(200, 'e');
    Bytes b;
    b.Header(1).I32(-5).F32(2.5f).I32(2).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
    // The prefix holds seven bits per byte, low bits first, with the top bit meaning that more
    // follow: C8 gives 72 and 01 gives 1 * 128, together 200. There are three events for two
    // waypoints here, and the extra one is kept; the refusal test further down covers too few.
    b.I32(3).U8(0).U8(4).Raw("turn").U8(0xC8).U8(0x01).Raw(longEvent);  // 200: two-byte prefix
    b.I32(2).F32(0.5f).F32(1.5f).U8(0x02);
    b.Raw("trailing bytes are ignored");
    Mgr().InitByBytes(b.str());

    auto d = Mgr().GetPathData(-5);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->pathTime, 2.5f);
    EXPECT_EQ(d->wayPoints, (std::vector<Vector3>{{1, 2, 3}, {4, 5, 6}}));
    ASSERT_EQ(d->pathEvents.size(), 3u);
    EXPECT_FALSE(d->pathEvents[0].has_value());  // length 0: no event
    EXPECT_EQ(d->pathEvents[1], "turn");
    EXPECT_EQ(d->pathEvents[2], longEvent);
    EXPECT_EQ(d->animSpeeds, (std::vector<float>{0.5f, 1.5f}));
    EXPECT_TRUE(d->is3D);          // any non-zero byte
    EXPECT_FALSE(Mgr().IsInit());  // InitByBytes leaves it alone
    EXPECT_TRUE(logged.Of(LogType::Error).empty());

    // The encoder writes the same layout (the 200-byte event with the prefix C8 01), with 1
    // for true.
    const std::string encoded = EncodePathFile({d});
    ASSERT_FALSE(encoded.empty());
    // The last encoded byte is left out on both sides because it is the 3D flag, which was 02 in
    // the input and is written as 01. Cutting the input to that length also drops its trailing
    // text.
    EXPECT_EQ(encoded.substr(0, encoded.size() - 1), b.str().substr(0, encoded.size() - 1));
    EXPECT_EQ(encoded.back(), '\x01');
}

TEST_F(PathFileTest, StretchesOneAxisAsPathsAreRead) {
    struct Case {
        Vector2 ratio;
        bool stretch;
        Vector3 stored;
    };
    // Only the axis with the larger ratio is scaled, and x wins a tie. For the point (2, 3, 4), a
    // ratio of (1.5, 1.2) gives x = 2 * 1.5 = 3, and (1.2, 1.5) gives y = 3 * 1.5 = 4.5. Depth is
    // untouched.
    for (const Case& c : std::vector<Case>{{{1.5f, 1.2f}, true, {3, 3, 4}},
                                           {{1.2f, 1.5f}, true, {2, 4.5f, 4}},
                                           {{1.5f, 1.5f}, true, {3, 3, 4}},
                                           {{1.5f, 1.2f}, false, {2, 3, 4}}}) {
        SCOPED_TRACE(std::to_string(c.ratio.x) + " " + std::to_string(c.ratio.y));
        // All cases reuse id 1, and loading keeps the first path with an id, so without clearing
        // the later cases would check the first result again.
        Mgr().Clear();
        PathMgr::screenRatio = c.ratio;
        PathMgr::isStretchPath = c.stretch;
        Mgr().InitByBytes(Bytes().Header(1).Record(1, 1, {{2, 3, 4}, {0, 0, 0}}).str());
        ExpectNear(Mgr().GetPathData(1)->wayPoints[0], c.stored, 1e-6f);
    }
    // Paths added by scripts are never stretched.
    PathMgr::isStretchPath = true;
    auto added = Mgr().AddPath(2, 1, {{2, 3, 4}, {0, 0, 0}}, {}, {1, 1}, false);
    EXPECT_EQ(added->wayPoints[0], Vector3(2, 3, 4));
}

TEST_F(PathFileTest, UpsideDownHandsOutFlippedWaypointsAndCurves) {
    auto d = Mgr().AddPath(3, 2, {{1, 2, 3}, {5, -1, 0}, {9, 4, 2}}, {}, {1, 1, 1}, false);
    ASSERT_NE(d, nullptr);
    // Set after the path was added: the flag is read when waypoints or curves are asked for, not
    // when the path is created. Flipping negates x and y and keeps z.
    PathMgr::s_upSideDown = true;
    const auto& flipped = d->GetCurWayPoints();
    EXPECT_EQ(flipped.front(), Vector3(-1, -2, 3));
    EXPECT_EQ(&d->GetCurWayPoints(), &flipped);  // the same array every time
    EXPECT_EQ(d->wayPoints.front(), Vector3(1, 2, 3));
    auto flipCurve = d->GetCurve();
    auto flipCatmull = d->GetCatmullRomCurve();
    EXPECT_EQ(flipCurve, d->flipCurve);
    ExpectNear(flipCatmull->GetPoint(0), {-1, -2, 3}, 1e-5f);

    PathMgr::s_upSideDown = false;
    EXPECT_EQ(&d->GetCurWayPoints(), &d->wayPoints);
    // The two orientations have separate curves, so switching the flag back never returns the
    // flipped one.
    EXPECT_NE(d->GetCurve(), flipCurve);
    ExpectNear(d->GetCatmullRomCurve()->GetPoint(0), {1, 2, 3}, 1e-5f);
    EXPECT_EQ(d->GetCurve(), d->GetCurve());  // built once

    // The curve settings are read when a curve is first built.
    PathMgr::curveInterpolationMode = 2;
    PathMgr::subdivisionsXSegment = 4;
    auto fresh = Mgr().AddPath(4, 2, {{0, 0, 0}, {10, 0, 0}}, {}, {1, 1}, false);
    EXPECT_EQ(fresh->GetCurve()->interpolationMode(), InterpolationMode::BSpline);
    EXPECT_EQ(fresh->GetCatmullRomCurve()->timesTable.size(), 8u);
    // The older path keeps its Hermite curve, because that was built before the mode changed.
    EXPECT_EQ(d->GetCurve()->interpolationMode(), InterpolationMode::Hermite);
}

TEST_F(PathFileTest, TheFirstPathWithAnIdWinsUntilAddPathReplacesIt) {
    Bytes b;
    // Three loads compete for id 7, told apart by their times 1, 9 and 3. Time 1 must survive both
    // the duplicate in the same file and the later file.
    b.Header(2).Record(7, 1, {{1, 0, 0}, {2, 0, 0}}).Record(7, 9, {{5, 0, 0}, {6, 0, 0}});
    Mgr().InitByBytes(b.str());
    EXPECT_EQ(Mgr().GetPathData(7)->pathTime, 1.0f);
    EXPECT_EQ(logged.Of(LogType::Error), std::vector<std::string>{"alread exist pathID = 7"});
    // Loading is additive and keeps earlier paths.
    Mgr().InitByBytes(Bytes().Header(1).Record(7, 3, {{0, 0, 0}, {1, 0, 0}}).str());
    EXPECT_EQ(Mgr().GetPathData(7)->pathTime, 1.0f);

    auto added = Mgr().AddPath(7, 4, {{0, 0, 0}, {3, 0, 0}}, {"", "end"}, {1, 1}, true);
    // Compares pointers: AddPath returns the very object it registers, so a caller can go on
    // changing the stored path.
    EXPECT_EQ(Mgr().GetPathData(7), added);
    EXPECT_EQ(logged.Of(LogType::Warning), std::vector<std::string>{"AddPath Alread exist id = 7"});
    EXPECT_FALSE(added->pathEvents[0].has_value());  // an empty name is stored as absent

    Mgr().Clear();
    EXPECT_EQ(Mgr().GetPathData(7), nullptr);
}

TEST_F(PathFileTest, AWrongSignatureIsLoggedAndReadingGoesOn) {
    Mgr().InitByBytes(Bytes().Header(1, 0x12AB34CD).Record(1, 1, {{0, 0, 0}, {1, 0, 0}}).str());
    EXPECT_EQ(logged.Of(LogType::Error),
              std::vector<std::string>{"PathList parse sig ERROR sig = 12AB34CD"});
    EXPECT_NE(Mgr().GetPathData(1), nullptr);
    // A count of zero or less means no records.
    Mgr().InitByBytes(Bytes().Header(-3).str());
    // The one path is left from the load above. A negative record count is accepted as empty,
    // unlike a negative count inside a record, which throws.
    EXPECT_EQ(Mgr().m_pathDataDic.size(), 1u);
}

TEST_F(PathFileTest, PathsAFollowerCannotUseAreRefused) {
    Bytes b;
    b.Header(4);
    b.Record(1, 1, {{0, 0, 0}});                                       // one waypoint
    // Spelled out field by field in file order: id, time, waypoint count and coordinates, event
    // count and events, speed count and speeds, 3D flag.
    b.I32(2).F32(1).I32(2).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0);  // one speed for two
    b.I32(0).I32(1).F32(1).U8(0);
    b.I32(3).F32(1).I32(2).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0);  // one event for two
    b.I32(1).U8(1).Raw("a").I32(2).F32(1).F32(1).U8(0);
    // A usable record behind three refused ones shows that those are still read to their last
    // byte. Otherwise this one would be parsed from the wrong offset.
    b.Record(4, 1, {{0, 0, 0}, {1, 0, 0}});
    Mgr().InitByBytes(b.str());
    EXPECT_EQ(Mgr().m_pathDataDic.size(), 1u);
    EXPECT_NE(Mgr().GetPathData(4), nullptr);
    const auto errors = logged.Of(LogType::Error);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "PathList path id = 1 refused: 1 waypoint, a path needs at least 2");
    EXPECT_EQ(errors[1],
              "PathList path id = 2 refused: 1 animation speed for 2 waypoints, it needs one per "
              "waypoint");
    EXPECT_EQ(errors[2],
              "PathList path id = 3 refused: 1 event for 2 waypoints, it needs none or one per "
              "waypoint");

    // AddPath refuses the same way and keeps what was there.
    EXPECT_EQ(Mgr().AddPath(4, 1, {{0, 0, 0}, {1, 0, 0}}, {}, {1}, false), nullptr);
    EXPECT_TRUE(LoggedContaining(LogType::Error, "AddPath id = 4 refused: 1 animation speed"));
    // Two speeds means the path from the file is still there, since the refused one had a single
    // speed.
    EXPECT_EQ(Mgr().GetPathData(4)->animSpeeds.size(), 2u);
}

// Bad data stops the parse with an error to the caller; records read before it stay.
TEST_F(PathFileTest, DataThatEndsInsideARecordOrHasANegativeCountStopsTheParse) {
    const std::string good = Bytes().Record(1, 1, {{0, 0, 0}, {1, 0, 0}}).str();
    auto start = [] {
        return Bytes().I32(2).F32(1);  // id 2, time 1
    };
    struct Case {
        const char* name;
        std::string record;  // the second record
        const char* message;
    };
    const std::vector<Case> cases{
        {"ends in a waypoint", start().I32(2).F32(0).F32(0).F32(0).F32(1).str(), "ends inside"},
        {"ends before the flag",
         start().I32(2).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).I32(0).I32(0).str(),
         "the 3D flag"},
        {"ends in the id", Bytes().U8(2).U8(0).str(), "the id"},
        {"negative waypoint count", start().I32(-1).str(), "negative waypoint count (-1)"},
        {"negative event count", start().I32(0).I32(-2).str(), "negative event count"},
        {"negative speed count", start().I32(0).I32(0).I32(-7).str(), "negative animation speed"},
        {"huge waypoint count", start().I32(0x7FFFFFFF).F32(1).str(), "waypoint count 2147483647"},
        {"huge event count", start().I32(0).I32(0x7FFFFFF0).U8(0).str(), "event count"},
        {"huge speed count", start().I32(0).I32(0).I32(0x40000000).str(), "animation speed count"},
        {"huge string", start().I32(0).I32(1).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x7F).str(),
         "an event needs 268435455 bytes"},
        {"endless length prefix", start().I32(0).I32(1).Raw(std::string(8, '\xFF')).str(),
         "malformed length prefix for an event"},
        {"length prefix past 32 bits", start().I32(0).I32(1).Raw("\x80\x80\x80\x80\x10").str(),
         "malformed length prefix for an event"},
        {"missing record", "", "record 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathMgr::ResetForTests();
        const std::string bytes = Bytes().Header(3).Raw(good).Raw(c.record).str();
        try {
            Mgr().InitByBytes(bytes);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_NE(Mgr().GetPathData(1), nullptr);
        EXPECT_EQ(Mgr().m_pathDataDic.size(), 1u);
    }
    // A header cut short is an error too.
    EXPECT_THROW(Mgr().InitByBytes(std::string("_pa")), Error);
    EXPECT_THROW(Mgr().InitByBytes(std::string("_pat\x01")), Error);
}

}  // namespace
}  // namespace reef::test
