#include <gtest/gtest.h>

#include "boot/game_manager.h"
#include "boot/lua_boot.h"
#include "binding/lua_engine.h"
#include "binding/state.h"
#include "tests/startup/startup_fixture.h"

namespace reef::test {
namespace {

using LuaBootTest = StartupTest;

TEST_F(LuaBootTest, ScriptsReachTheBootManager) {
    lua::State state;
    lua::BindEngine(state.L());
    BindBoot(state.L());
    GameManager::initialize = false;
    dir.Write("bundle", "Tor");
    state.DoString(
        "assert(GameManager.GetBuffKeyLen() == 8)\n"
        "assert(GameManager.initialize == false)\n"
        "GameManager.isUpdateModulChange = true\n"
        "local ok, err = pcall(GameManager.LoadAndDecode, '" +
            (dir / "bundle").string() +
            "')\n"
            "assert(not ok and err:find('shorter than'), err)\n",
        "boot");
    EXPECT_TRUE(GameManager::isUpdateModulChange);
    GameManager::isUpdateModulChange = false;
}

}  // namespace
}  // namespace reef::test
