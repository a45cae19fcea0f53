#include "util/lua_util.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "log/gm_easter_egg.h"
#include "tests/binding/binding_fixture.h"

namespace reef::test {
namespace {

class LuaDiagnosticsTest : public BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        BindUtil(L());
    }
};

TEST_F(LuaDiagnosticsTest, AddGMEasterEggPutsOneComponentOnTheObject) {
    Run(R"(hall = GameObject.New("hall"); Util.AddGMEasterEgg(hall); Util.AddGMEasterEgg(hall))");
    GameObject* hall = GameObject::Find("hall");
    ASSERT_TRUE(hall);
    EXPECT_EQ(hall->GetComponents<GMEasterEgg>().size(), 1u);
    EXPECT_NE(ErrorOf("Util.AddGMEasterEgg(nil)").find("expects a scene object"),
              std::string::npos);
}

}  // namespace
}  // namespace reef::test
