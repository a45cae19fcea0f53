#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/binding.h"
#include "binding/register_binding.h"
#include "core/app_const.h"
#include "engine/animation/lua_tween.h"
#include "engine/assets/lua_assets.h"
#include "engine/controls/controls_registry.h"
#include "engine/controls/lua_controls.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/pool/lua_pool.h"
#include "engine/render/lua_render.h"
#include "engine/render/render_registry.h"
#include "engine/ui/lua_ui.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"
#include "engine/ui/ui_registry.h"
#include "script/script_manager.h"
#include "startup/app_facade.h"
#include "startup/manager_name.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_stage.h"
#include "ui_binding/register_ui_binding.h"
#include "util/lua_util.h"
#include "util/util_effects_bind.h"

namespace reef::test {

// A registered "LuaManager" whose started state has the script components bound (so Util's call
// helpers reach it), a screen-covering canvas with an event system, and the engine log
// captured.
class BehaviourTest : public test::EngineTest, public UiStage {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AppFacade::ResetForTests();
        AppConst::ResetToDefaults();
        Application::SetStreamingAssetsPath((dir / "game/StreamingAssets").string());
        Application::SetPersistentDataPath((dir / "persistent").string());
        RegisterUiComponents();
        RegisterControlComponents();
        RegisterRenderComponents();  // ImageSource
        RegisterBinding();
        RegisterUiBindings();
        RegisterControlsBindings();
        RegisterUtilBindings();  // the device class
        lua::RegisterTweenBindings();
        lua::RegisterPoolBindings();
        RegisterAssetsBindings();
        RegisterRenderBindings();
        AddUtilEffects();
        RegisterUiBinding();
        // The script host as the manager "LuaManager", with its state started but no game
        // scripts run.
        manager = GameObject::Create("Scripts")->AddComponent<LuaManager>();
        state = manager->lua.get();
        state->Start();
        AppFacade::Instance().AddManager(ManagerName::Lua, manager);

        BuildStage(800, 600);
    }
    void TearDown() override {
        EngineTest::TearDown();  // closes the state too
        AppFacade::ResetForTests();
        InputDriver::Reset();
        AppConst::ResetToDefaults();
        Screen::width = 1280;
        Screen::height = 720;
    }

    lua_State* L() const { return state->L(); }
    void Run(const std::string& code) { state->DoString(code, "=test"); }
    template <class R>
    R Eval(const std::string& code) {
        return state->Eval<R>(code);
    }
    // Hands a scene object to the scripts as the global `name`.
    void SetGlobal(const char* name, Object* obj) {
        lua::PushHandle(L(), obj);
        lua_setglobal(L(), name);
    }
    // The registry's sequence length: grows only when more references are alive at once.
    int RegistrySize() const { return int(lua_objlen(L(), LUA_REGISTRYINDEX)); }

    TempDir dir;
    LuaManager* manager = nullptr;
    lua::State* state = nullptr;
    LogRecorder logged;
};

// For RecordingBehaviourTest: `calls` collects one line per script call: the tag, then each
// argument (objects by name).
constexpr const char* kRecorder = R"lua(
calls = {}
function rec(tag, ...)
    local parts = {tag}
    for i = 1, select('#', ...) do
        local v = select(i, ...)
        if v == 0 then v = 0 end  -- no "-0"
        parts[#parts + 1] = type(v) == 'userdata' and v.name or tostring(v)
    end
    calls[#calls + 1] = table.concat(parts, ' ')
end
function recorder(tag) return function(...) rec(tag, ...) end end
)lua";

// With the script recorder: rec(tag, ...) and recorder(tag) log calls that Calls() hands back
// (and clears).
class RecordingBehaviourTest : public BehaviourTest {
protected:
    void SetUp() override {
        BehaviourTest::SetUp();
        Run(kRecorder);
    }
    std::vector<std::string> Calls() {
        return Eval<std::vector<std::string>>("local c = calls; calls = {}; return c");
    }
};

}  // namespace reef::test
