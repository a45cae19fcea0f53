#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "binding/lua_engine.h"
#include "binding/state.h"
#include "boot/game_manager.h"
#include "boot/lua_boot.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "tests/startup/startup_fixture.h"
#include "tests/support/lua_run.h"

namespace reef::test {
namespace {

namespace fs = std::filesystem;

using LuaBootTest = StartupTest;

TEST_F(LuaBootTest, ScriptsReachTheBootManager) {
    lua::State state;
    lua::BindEngine(state.L());
    BindBoot(state.L());
    GameManager::initialize = false;
    dir.Write("bundle", "Tor");
    // The file has three bytes, so LoadAndDecode throws in C++. pcall must receive that as an
    // ordinary Lua error with its message intact.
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
    // The field is static and would keep the script's value for later tests.
    GameManager::isUpdateModulChange = false;
}

// The sample's style: a script coroutine starts the extraction and steps frames until it is done.
TEST_F(LuaBootTest, ScriptsWaitForExtractFileInACoroutine) {
    lua::State state;
    lua::BindEngine(state.L());
    BindBoot(state.L());
    // Stock Lua has no coroutine.start or coroutine.step, and the script below uses both, so the
    // state is started before it runs.
    state.Start();
    auto* gm = GameObject::Create("GameManager")->AddComponent<GameManager>();
    lua::PushHandle(state.L(), gm);
    lua_setglobal(state.L(), "gm");
    // The explicit length of 9 keeps the zero byte in the text. Together with the CRLF it shows
    // whether the copy is binary.
    const std::string bytes("one\0two\r\n", 9);
    const std::string src = dir.Write("game/StreamingAssets/a/one.bin", bytes).string();
    const fs::path dst = dir / "persistent/StreamingAssets/a/one.bin";
    const fs::path failed = dir / "persistent/StreamingAssets/missing.bin";
    for (auto [name, value] : {std::pair{"src", src},
                               {"dst", dst.string()},
                               {"missing", (dir / "game/StreamingAssets/missing.bin").string()},
                               {"failed", failed.string()}}) {
        lua::Push(state.L(), value);
        lua_setglobal(state.L(), name);
    }
    // isDone is read right after the call to show that the extraction does not finish inside it.
    // The loop then gives up one frame at a time. Each result records its target because either
    // extraction may end first.
    state.DoString(R"(
        results = {}
        local function extract(from, to)
            coroutine.start(function()
                local op = gm:ExtractFile(from, to)
                local doneAtOnce = op.isDone
                while not op.isDone do coroutine.step() end
                results[#results + 1] = {to = to, doneAtOnce = doneAtOnce, ok = op.ok}
            end)
        end
        extract(src, dst)
        extract(missing, failed)
    )",
                   "=test");
    // Stops once both results are in or after 300 rounds, so a stuck extraction fails the check
    // below instead of hanging the test.
    for (int i = 0; i < 300 && state.Eval<int>("return #results") < 2; ++i) {
        Loop::Step(1.0 / 30);
        state.OnFrame(1.0 / 30, 1.0 / 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // file reads are async
    }
    ASSERT_EQ(state.Eval<int>("return #results"), 2);
    // The results are told apart by target, not by position: the copy to dst must succeed and the
    // other must not.
    for (const char* check :
         {"for _, r in ipairs(results) do assert(not r.doneAtOnce) end",
          "for _, r in ipairs(results) do assert(r.ok == (r.to == dst), r.to) end"})
        state.DoString(check, "=test");
    EXPECT_EQ(ReadFile(dst), bytes);
    EXPECT_FALSE(fs::exists(failed));

    // An extraction whose manager goes first ends too, without a file.
    state.DoString("pending = gm:ExtractFile(src, failed)", "=test");
    GameObject::DestroyImmediate(gm->gameObject());
    Loop::Step(1.0 / 30);  // the stopped routine is dropped by the end of the frame
    // The script still holds the operation after its manager is destroyed. It must report done, or
    // a coroutine waiting for it would never go on.
    test::ExpectFacts(state, {"pending.isDone", "not pending.ok"});
    EXPECT_FALSE(fs::exists(failed));
}

}  // namespace
}  // namespace reef::test
