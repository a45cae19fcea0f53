/*
 * Checks LuaManager from creation through start, frames, scene loads, reset and destruction. Mode
 * flags and script files are put in place before the manager initialises, because that step
 * chooses the search paths; InitStart then runs Main.lua and calls its global Main. Scripts report
 * back through Hit, whose counts live on the C++ side and so survive a new Lua state. The
 * remaining checks evaluate Lua expressions or read the recorded log, and failed starts are judged
 * by startError and the logged errors.
 */
#include "script/script_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "binding/lua_engine.h"
#include "core/data_folders.h"
#include "engine/assets/scene_manager.h"
#include "engine/assets/templates.h"
#include "tests/script/script_host_fixture.h"
#include "tests/support/lua_run.h"

namespace reef::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

using LuaManagerTest = ScriptHostTest;

TEST_F(LuaManagerTest, InitSetsTheSearchPathsOfEachLayout) {
    struct Case {
        bool updateMode;
        std::vector<std::string> paths;
        bool devLine;
    };
    const std::string framework = AppConst::FrameworkRoot();
    const Case cases[] = {
        {true, {dir.str() + "/persistent/StreamingAssets/?.lua"}, false},
        {false, {framework + "/Lua/?.lua"}, true},
    };
    for (const Case& c : cases) {
        // Adding the component already runs the initialisation, so the flag has to be set before
        // AddComponent.
        AppConst::UpdateMode = c.updateMode;
        // The log is compared as a whole below, so messages of the previous round must be gone.
        logged.Clear();
        LuaManager* m = host->AddComponent<LuaManager>();
        ASSERT_TRUE(m->lua);
        EXPECT_EQ(m->loader->searchPaths, c.paths) << c.updateMode;
        std::vector<std::string> expected = {"LuaManager init : ",
                                             "LuaManager init : rootPath " + framework};
        if (c.devLine)
            expected.push_back("2222222222----------------LuaManager init : rootPath " + framework);
        EXPECT_EQ(Logged(LogType::Log), expected);
        // Initialising creates the Lua state and the loader but runs no entry script; that is left
        // to InitStart.
        EXPECT_FALSE(m->started());
        GameObject::DestroyImmediate(m);
    }
}

TEST_F(LuaManagerTest, InitStartRunsTheEntryAndDrivesFrames) {
    // The dot in "game.Clock" stands for a folder, so the module is read from game/Clock.lua. Its
    // functions are globals, which is where the frame loop finds them.
    Script("Main.lua", R"(
        require "game.Clock"
        function Main() Hit("Main"); started = true end
        function OnLevelWasLoaded(level) Hit("level " .. level) end
    )");
    Script("game/Clock.lua", R"(
        frames, late, fixed, lastDt = 0, 0, 0, 0
        function Update(dt, unscaled) frames = frames + 1; lastDt = unscaled end
        function LateUpdate() late = late + 1 end
        function FixedUpdate(step) fixed = fixed + 1; fixedStep = step end
    )");
    LuaManager* m = AddManager();
    ASSERT_TRUE(m->InitStart()) << m->startError();
    EXPECT_EQ(Hits()["Main"], 1);
    EXPECT_TRUE(m->started());
    ASSERT_TRUE(m->loop);
    EXPECT_TRUE(m->loop->running());
    EXPECT_THAT(Logged(LogType::Log), Contains("LuaManager InitStart!!!!--------"));
    EXPECT_THAT(Errors(), IsEmpty());

    Frame(0.05);
    Frame(0.05);
    EXPECT_EQ(m->lua->Eval<int>("return frames"), 2);
    EXPECT_EQ(m->lua->Eval<int>("return late"), 2);
    // Two frames of 0.05 s make 0.10 s, which holds five fixed steps of 0.02 s; asking for at
    // least four keeps the check independent of how the remainder rounds.
    EXPECT_GE(m->lua->Eval<int>("return fixed"), 4);
    // lastDt keeps the second argument of Update, the unscaled time, not the first.
    EXPECT_NEAR(m->lua->Eval<double>("return lastDt"), 0.05, 1e-6);
    EXPECT_NEAR(m->lua->Eval<double>("return fixedStep"), 0.02, 1e-6);

    World::Get().SceneLoaded(3);
    EXPECT_EQ(Hits()["level 3"], 1);
}

TEST_F(LuaManagerTest, SceneLoadsCallTheOnLevelWasLoadedFoundAtTheStart) {
    Script("Main.lua", R"(
        function OnLevelWasLoaded(level) Hit("level " .. level) end
        function Main() end
    )");
    LuaManager* m = AddManager();
    World::Get().SceneLoaded(1);  // before the start: nothing to call
    ASSERT_TRUE(m->InitStart()) << m->startError();
    World::Get().SceneLoaded(2);
    // The function stored at the start is called, not what the global names later.
    m->lua->DoString("function OnLevelWasLoaded(level) Hit('later ' .. level) end", "=test");
    World::Get().SceneLoaded(3);
    // Comparing the whole map also proves absence: a "level 1" or "later 3" call would appear as
    // an extra key. It has to come before lookups with [], which insert a zero entry for an
    // unknown name.
    EXPECT_EQ(Hits(), (std::map<std::string, int>{{"level 2", 1}, {"level 3", 1}}));

    // A reset finds it again; a destroyed manager hears no more scene loads.
    m->ResetLua();
    // The reset ran Main.lua again, so its own function replaces the redefinition made above and
    // the hit reads "level 4", not "later 4".
    World::Get().SceneLoaded(4);
    EXPECT_EQ(Hits()["level 4"], 1);
    GameObject::DestroyImmediate(m);
    World::Get().SceneLoaded(5);
    EXPECT_EQ(Hits()["level 5"], 0);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(LuaManagerTest, AScriptsSceneLoadReachesOnLevelWasLoaded) {
    Resources::AddBuiltin("Scenes/Start", R"({"name": "StartRoot"})");
    Resources::AddBuiltin("Scenes/Hall", R"({"name": "HallRoot"})");
    SceneManager::SetSceneList({"Scenes/Start", "Scenes/Hall"});
    // The manager lives on this object; without the exemption, the scene load would destroy it
    // along with the Lua state that is making the call.
    GameObject::DontDestroyOnLoad(host);
    Script("Main.lua", R"(
        function OnLevelWasLoaded(level)
            Hit("level " .. level .. " " .. tostring(GameObject.Find("HallRoot") ~= nil))
        end
        function Main() end
    )");
    LuaManager* m = AddManager();
    ASSERT_TRUE(m->InitStart()) << m->startError();
    m->lua->DoString("SceneManager.LoadScene('Hall')", "=test");
    // The level is the index in the scene list, here 1 for Hall. "true" shows that the new scene's
    // objects already exist when the script is called.
    EXPECT_EQ(Hits()["level 1 true"], 1);
    EXPECT_EQ(m->lua->Eval<int>("return SceneManager.activeSceneIndex"), 1);
    m->lua->DoString("SceneManager.LoadScene(0)", "=test");
    EXPECT_EQ(Hits()["level 0 false"], 1);  // the hall went with its scene
    EXPECT_TRUE(Ref<GameObject>(host));     // the managers' object survives
    try {
        // The list has two scenes, so 0 and 1 are the valid indices. The failure passes through
        // Lua and reaches C++ as a ScriptError.
        m->lua->DoString("SceneManager.LoadScene(5)", "=test");
        FAIL() << "loaded a scene that is not in the list";
    } catch (const ScriptError& e) {
        EXPECT_THAT(e.message(), HasSubstr("no scene 5 (the list has 2)"));
    }
}

TEST_F(LuaManagerTest, BundleModeOpensTheListedBundlesAndResetReopensThem) {
    AppConst::LuaBundleMode = true;
    // The list mixes CRLF and LF endings and has a blank line. It must yield just lua_a_b, lua_ui
    // and lua_missing; a stray "\r" or an empty name would show up as a further load error.
    Bundle("lua", {{"luabundle.txt", "lua_a_b\r\nlua_ui\n\nlua_missing\n"},
                   {"Main.lua",
                    "require 'A.B.Cat'; require 'ui.Panel'; function Main() Hit('Main') end"}});
    Bundle("lua_a_b", {{"Cat.lua", "Hit('Cat')"}});
    Bundle("lua_ui", {{"Panel.lua", "Hit('Panel')"}});
    LuaManager* m = AddManager();
    ASSERT_TRUE(m->InitStart()) << m->startError();
    // 'A.B.Cat' becomes A/B/Cat, hence asset Cat.lua in bundle lua_a_b; 'ui.Panel' reaches lua_ui
    // in the same way.
    EXPECT_EQ(Hits(), (std::map<std::string, int>{{"Cat", 1}, {"Main", 1}, {"Panel", 1}}));
    // A listed bundle that is missing is reported; the others are open.
    EXPECT_THAT(Errors(), ElementsAre("load fail lua_missing"));
    EXPECT_THAT(Logged(LogType::Log),
                AllOf(Contains("----InitLuaBundle-----"),
                      Contains("----11111111111111111111-----" + DataFolders::DataPath()),
                      Contains("----222222222222222222-----" + DataFolders::DataPath())));
    EXPECT_TRUE(m->IsLuaBundle("lua_a_b"));
    EXPECT_TRUE(m->IsLuaBundle("lua"));
    EXPECT_FALSE(m->IsLuaBundle("LUA_A_B"));
    EXPECT_FALSE(m->IsLuaBundle("lua_missing"));

    // Holding the pointer keeps the old bundle object alive across the reset, so its state can
    // still be asked and its address cannot be reused by the new one.
    std::shared_ptr<AssetBundle> before = m->loader->zipMap.at("lua_a_b");
    m->ResetLua();
    EXPECT_FALSE(before->isOpen());
    ASSERT_TRUE(m->loader);
    std::shared_ptr<AssetBundle> after = m->loader->zipMap.at("lua_a_b");
    EXPECT_NE(after, before);
    EXPECT_TRUE(after->isOpen());
    // The second count comes from running the scripts again in the new state; requiring Cat runs
    // it once per state.
    EXPECT_EQ(Hits()["Main"], 2);
    EXPECT_EQ(Hits()["Cat"], 2);
    EXPECT_TRUE(m->started());
    Frame();
    ASSERT_TRUE(m->loop);
    EXPECT_TRUE(m->loop->running());
    // The reset must not leave the former looper on the host beside the new one.
    EXPECT_EQ(host->GetComponents<LuaLooper>().size(), 1u);
}

TEST_F(LuaManagerTest, StartStopsWithAClearError) {
    struct Case {
        const char* name;
        bool bundleMode;
        std::vector<std::pair<std::string, std::string>> rootBundle;  // none: no root bundle
        std::string main;
        // Compared in the order of Errors(), which puts all Error messages before the Exception
        // ones, whatever order they were logged in.
        std::vector<std::string> errors;  // substrings, one per logged error
    };
    const Case cases[] = {
        {"root bundle missing", true, {}, "", {"load fail lua", "\"lua\" cannot be opened"}},
        {"no bundle list",
         true,
         {{"Main.lua", "function Main() Hit('Main') end"}},
         "",
         {"holds no luabundle.txt"}},
        {"no Main", false, {}, "x = 1", {"'Main' does not exist", "no global function \"Main\""}},
        {"error in Main",
         false,
         {},
         "function OnLevelWasLoaded() end\nfunction Main()\n  error('boom')\nend",
         {"Main.lua:3: boom\nstack traceback:"}},
        {"syntax error", false, {}, "function Main(", {"Main.lua:1:"}},
        {"module missing",
         false,
         {},
         "require 'net.Proto'\nfunction Main() end",
         {"module 'net.Proto' not found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case rebuilds the world, the facade, the
        // host and the data folder itself. A Main.lua or root bundle left from an earlier case
        // would otherwise be found and change the outcome.
        World::Get().Clear();
        AppFacade::ResetForTests();
        std::filesystem::remove_all(DataFolders::DataPath());
        std::filesystem::create_directories(DataFolders::DataPath());
        host = GameObject::Create("GameManager");
        Hits().clear();
        AppConst::LuaBundleMode = c.bundleMode;
        if (!c.rootBundle.empty()) Bundle("lua", c.rootBundle);
        if (!c.main.empty()) Script("Main.lua", c.main);
        LuaManager* m = AddManager();
        // Cleared after the manager is added, so that only what InitStart logs is counted.
        logged.Clear();

        EXPECT_FALSE(m->InitStart());
        EXPECT_FALSE(m->started());
        EXPECT_FALSE(m->startError().empty());
        // A failed start leaves no looper behind, neither in the manager nor on the host, so no
        // frames are driven into a half-started script.
        EXPECT_FALSE(m->loop);
        EXPECT_EQ(host->GetComponent<LuaLooper>(), nullptr);
        EXPECT_EQ(Hits()["Main"], 0);
        const std::vector<std::string> errors = Errors();
        // This has to be an ASSERT: the loop below indexes both lists with the same i.
        ASSERT_EQ(errors.size(), c.errors.size()) << ::testing::PrintToString(errors);
        for (std::size_t i = 0; i < errors.size(); ++i)
            EXPECT_THAT(errors[i], HasSubstr(c.errors[i]));
    }
}

TEST_F(LuaManagerTest, AMissingModuleListsThePlacesSearched) {
    Script("Main.lua", "require 'net.Proto'");
    LuaManager* m = AddManager();
    EXPECT_FALSE(m->InitStart());
    // The game's folders first, the base scripts last.
    const std::string& error = m->startError();
    const std::size_t game = error.find("no file '" + DataFolders::DataPath() + "/net/Proto.lua'");
    const std::size_t base = error.find("no base script 'net/Proto' in the host");
    ASSERT_NE(game, std::string::npos) << error;
    ASSERT_NE(base, std::string::npos) << error;
    EXPECT_LT(game, base);

    // In bundle mode: the bundle the module would come from.
    m->Close();
    AppConst::LuaBundleMode = true;
    // The root bundle needs its luabundle.txt, or the start would stop before Main.lua.
    // 'net.Proto' has the directory "net", so the bundle to report is lua_net.
    Bundle("lua", {{"luabundle.txt", ""}, {"Main.lua", "require 'net.Proto'"}});
    m->Init();
    EXPECT_FALSE(m->InitStart());
    EXPECT_THAT(m->startError(), HasSubstr("no script bundle 'lua_net' is open"));
}

TEST_F(LuaManagerTest, TheGamesOwnBaseScriptsWinOverTheHosts) {
    // The game ships its own Vector3; Mathf and the others still come from the host.
    const std::string vector3 = "Vector3 = {fromGame = true}; return Vector3";
    const std::string main = "function Main() Hit('Main') end";
    for (const bool bundleMode : {false, true}) {
        SCOPED_TRACE(bundleMode ? "bundles" : "loose files");
        World::Get().Clear();
        AppFacade::ResetForTests();
        std::filesystem::remove_all(DataFolders::DataPath());
        std::filesystem::create_directories(DataFolders::DataPath());
        host = GameObject::Create("GameManager");
        AppConst::LuaBundleMode = bundleMode;
        if (bundleMode) {
            // Vector3 has no directory part, so the game's copy belongs in the root bundle, next
            // to Main.lua.
            Bundle("lua", {{"luabundle.txt", ""}, {"Vector3.lua", vector3}, {"Main.lua", main}});
        } else {
            Script("Vector3.lua", vector3);
            Script("Main.lua", main);
        }
        LuaManager* m = AddManager();
        logged.Clear();
        ASSERT_TRUE(m->InitStart()) << m->startError();
        // The fromGame field exists only in the script written here, so it tells the two Vector3
        // versions apart.
        EXPECT_TRUE(m->lua->Eval<bool>("return Vector3.fromGame == true"));
        test::ExpectFacts(*m->lua, {"Mathf.Clamp(5, 0, 1) == 1", "Vector2 ~= nil"});
        // Base scripts that the bundles lack are no error.
        EXPECT_TRUE(Errors().empty());  // OnLevelWasLoaded is optional
    }
}

TEST_F(LuaManagerTest, AddSearchPathTakesRootedFoldersOnce) {
    LuaManager* m = AddManager();
    const std::size_t n = m->loader->searchPaths.size();
    m->AddSearchPath("/opt\\game\\Lua");
    // Both spellings reduce to "/opt/game/Lua/?.lua": backslashes become slashes, the trailing
    // slash is dropped and the pattern is appended. The second call is then a duplicate, hence n +
    // 1 and not n + 2.
    m->AddSearchPath("/opt/game/Lua/");
    EXPECT_EQ(m->loader->searchPaths.size(), n + 1);
    EXPECT_EQ(m->loader->searchPaths.back(), "/opt/game/Lua/?.lua");
    // A relative folder is refused with an exception and is not resolved against the working
    // directory.
    EXPECT_THROW(m->AddSearchPath("relative/Lua"), Error);
}

}  // namespace
}  // namespace reef::test
