/*
 * Feeds JSON path descriptions to ParsePathSource. Good input goes the whole way, through
 * EncodePathFile and into the path manager, and the loaded data is compared with what the text
 * said, shorthand forms included. Bad input stops at the parser, and the error text has to say
 * what was wrong.
 */
#include "tools/path_source.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "paths/path_file.h"
#include "paths/path_mgr.h"
#include "tests/paths/paths_fixture.h"

namespace reef::test {
namespace {

using PathFileTest = PathsTest;

TEST_F(PathFileTest, TheReadableSourceBuildsTheFile) {
    const auto paths = ParsePathSource(R"({"paths": [
        {"id": 5, "time": 3, "waypoints": [[0, 0, 0], [10, 5]], "speeds": 2},
        {"id": -9, "time": 1.5, "is3D": true, "waypoints": [[1, 2, 3], [4, 5, 6], [7, 8, 9]],
         "speeds": [1, 0.5, 1], "events": [null, "turn", ""]}]})");
    Mgr().InitByBytes(EncodePathFile(paths));
    auto a = Mgr().GetPathData(5);
    ASSERT_NE(a, nullptr);
    // The source gives this waypoint as [10, 5]; the missing third number becomes z = 0.
    EXPECT_EQ(a->wayPoints[1], Vector3(10, 5, 0));
    // The single number 2 is spread over both waypoints.
    EXPECT_EQ(a->animSpeeds, (std::vector<float>{2, 2}));
    EXPECT_TRUE(a->pathEvents.empty());
    EXPECT_FALSE(a->is3D);
    auto b = Mgr().GetPathData(-9);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->is3D);
    EXPECT_EQ(b->pathTime, 1.5f);
    // An empty event name loads the same as null: both come back as no event.
    EXPECT_EQ(b->pathEvents,
              (std::vector<std::optional<std::string>>{std::nullopt, "turn", std::nullopt}));

    struct Bad {
        const char* json;
        const char* message;
    };
    // Messages count paths from 1, so the second entry is #2. The id 4294967296 is 2^32, one more
    // than 32 bits can hold, and it is reported although that path also has too few waypoints. The
    // number 1e99999 is beyond the range of a double and counts as not JSON.
    for (
        const Bad& bad : std::vector<Bad>{
            {R"({"paths": [{"id": 1, "time": 1, "waypoints": [[0, 0, 0]]}]})",
             "path #1 (id 1): 1 waypoints, a path needs at least 2"},
            {R"({"paths": [{"id": 1, "time": 1, "waypoints": [[0, 0], [1, 0]], "speed": 1}]})",
             "unknown key 'speed'"},
            {R"({"paths": [{"id": 1, "time": 1, "waypoints": [[0, 0], [1, 0]], "speeds": [1]}]})",
             "1 speeds for 2 waypoints"},
            {R"({"paths": [{"id": 1, "time": 1, "waypoints": [[0, 0], [1, 0]], "events": ["a"]}]})",
             "1 events for 2 waypoints"},
            {R"({"paths": [{"id": 1, "time": 0, "waypoints": [[0, 0], [1, 0]]}]})",
             "'time' must be above 0"},
            {R"({"paths": [{"id": 1, "time": 1, "waypoints": [[0, 0], [1, 0]]},
                            {"id": 1, "time": 1, "waypoints": [[0, 0], [1, 0]]}]})",
             "path #2: id 1 is used twice"},
            {R"({"paths": [{"id": 4294967296, "time": 1, "waypoints": []}]})",
             "does not fit 32 bits"},
            {R"([1, 2])", "must be an object"},
            {"{", "not JSON"},
            {R"({"paths": [], "n": 1e99999})", "not JSON"},
        }) {
        SCOPED_TRACE(bad.json);
        try {
            ParsePathSource(bad.json);
            // Records a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace reef::test
