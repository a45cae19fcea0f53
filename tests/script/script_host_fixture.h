#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "binding/register_binding.h"
#include "core/app_const.h"
#include "core/data_folders.h"
#include "engine/assets/register_assets.h"
#include "engine/bundle/asset_bundle_writer.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "script/register_script.h"
#include "script/script_manager.h"
#include "startup/app_facade.h"
#include "startup/main_thread_dispatcher.h"
#include "startup/manager_factories.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"

namespace reef::test {

// Counts calls of the script function Hit(name) per name, for checks across state resets.
inline std::map<std::string, int>& Hits() {
    static std::map<std::string, int> hits;
    return hits;
}

// Fresh folders (UpdateMode on: the data folder is <persistent>/StreamingAssets), a
// "GameManager" object with the main-thread dispatcher, the script host registered, and the
// engine log recorded.
class ScriptHostTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AppConst::ResetToDefaults();
        AppFacade::ResetForTests();
        MainThreadDispatcher::Clear();
        Application::SetStreamingAssetsPath((dir / "game/StreamingAssets").string());
        Application::SetPersistentDataPath((dir / "persistent").string());
        std::filesystem::create_directories(DataFolders::DataPath());
        Hits().clear();
        lua::Bindings::Clear();
        lua::Bindings::AddForTests("test", [](lua_State* L) {
            lua_pushcfunction(L, [](lua_State* L) {
                ++Hits()[luaL_checkstring(L, 1)];
                return 0;
            });
            lua_setglobal(L, "Hit");
        });
        RegisterBinding();
        RegisterScriptHost();
        RegisterEngineAssets();  // SceneManager
        host = GameObject::Create("GameManager");
        host->AddComponent<MainThreadDispatcher>();
    }
    void TearDown() override {
        EngineTest::TearDown();
        AppFacade::ResetForTests();
        MainThreadDispatcher::Clear();
        ManagerFactories::Clear();
        lua::Bindings::Clear();
        AppConst::ResetToDefaults();
    }

    // A loose script in the data folder.
    void Script(const std::string& name, const std::string& code) {
        dir.Write("persistent/StreamingAssets/" + name, code);
    }
    // A script bundle in the data folder.
    void Bundle(const std::string& name, std::vector<std::pair<std::string, std::string>> assets) {
        AssetBundleWriter w;
        for (auto& [file, bytes] : assets) w.Add(file, bytes);
        w.WriteFile(std::filesystem::path(DataFolders::DataPath()) / name, AppConst::binKey);
    }
    // The manager as the start-up command adds it (Init runs).
    LuaManager* AddManager() { return AppFacade::Instance().AddManager<LuaManager>("LuaManager"); }

    void Frame(double dt = 0.05) { Loop::Step(dt); }

    // The messages of one type, each with its stack trace.
    std::vector<std::string> Logged(LogType type) const {
        std::vector<std::string> out;
        for (const auto& e : logged.entries())
            if (e.type == type) out.push_back(e.WithStack());
        return out;
    }
    std::vector<std::string> Errors() const {
        auto out = Logged(LogType::Error);
        for (auto& m : Logged(LogType::Exception)) out.push_back(m);
        return out;
    }

    TempDir dir;
    GameObject* host = nullptr;
    LogRecorder logged;
};

}  // namespace reef::test
