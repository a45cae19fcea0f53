/*
 * Checks that a C++ vector bound with ArrayGet and ArraySet acts in Lua as a live, 1-based,
 * type-checked view. One Roster is shared by the test and the script global r, so what either side
 * writes the other must see. The second test makes sure that ipairs and pairs keep their usual
 * results and errors once the array support is opened.
 */
#include "binding/array_ref.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/binding/binding_fixture.h"

namespace reef {
namespace {

using ::testing::HasSubstr;

struct Roster : std::enable_shared_from_this<Roster> {
    std::vector<std::string> names{"ann", "bo"};
    std::vector<int> scores{3, 4};
};

class ArrayRefTest : public test::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        lua::OpenArrayRefs(L());
        lua::Class<Roster>(L(), "Roster")
            .Static("New", lua::Ctor<Roster>{})
            .Property("names", lua::ArrayGet(&Roster::names), lua::ArraySet(&Roster::names))
            .Property("scores", lua::ArrayGet(&Roster::scores), lua::ArraySet(&Roster::scores));
        roster = std::make_shared<Roster>();
        lua::Push(L(), roster);
        lua_setglobal(L(), "r");
    }
    std::shared_ptr<Roster> roster;
};

TEST_F(ArrayRefTest, ViewsShareTheVectorAndCheckWhatIsWritten) {
    // The first score becomes 3 plus the length 2, which is 5.
    Run("r.names[2] = 'cy'; r.scores[1] = r.scores[1] + #r.scores");
    EXPECT_EQ(roster->names, (std::vector<std::string>{"ann", "cy"}));
    EXPECT_EQ(roster->scores, (std::vector<int>{5, 4}));
    EXPECT_THAT(ErrorOf("r.scores[2] = 1.5"),
                HasSubstr("bad value for element 2 of an integer array (integer expected, got "
                          "non-integral number 1.5)"));
    EXPECT_THAT(ErrorOf("return r.names[3]"),
                HasSubstr("index 3 out of range for a string array of 2 (1..2)"));
    // Growing the vector from the host shows in the same view.
    Run("v = r.scores");
    roster->scores.push_back(9);
    // rawequal gives true only for the same view object, and then the sum is 3 + 9 = 12.
    EXPECT_EQ(Eval<int>("return rawequal(v, r.scores) and #v + v[3]"), 12);
    EXPECT_THAT(Eval<std::string>("return tostring(v)"), HasSubstr("integer[3]: "));
}

TEST_F(ArrayRefTest, IpairsAndPairsStillBehaveForEverythingElse) {
    // The view adds 1ann2bo, the plain table adds x and stops at its nil, and the empty table adds
    // nothing.
    EXPECT_EQ(Eval<std::string>(R"(
        local s = ""
        for i, n in ipairs(r.names) do s = s .. i .. n end
        for i, n in ipairs({"x", nil, "z"}) do s = s .. n end
        for k in pairs({}) do s = s .. k end
        return s)"),
              "1ann2box");
    // The functions they wrap still name themselves in their errors.
    EXPECT_THAT(ErrorOf("ipairs(nil)"), HasSubstr("bad argument #1 to 'ipairs'"));
    EXPECT_THAT(ErrorOf("pairs(5)"), HasSubstr("bad argument #1 to 'pairs'"));
    // Opening again changes nothing.
    lua::OpenArrayRefs(L());
    EXPECT_EQ(Eval<int>("local n = 0 for _ in ipairs(r.scores) do n = n + 1 end return n"), 2);
}

}  // namespace
}  // namespace reef
