/*
 * Runs the LoadingStage and Abonormal panels from Lua on the PanelTest scene. The fixture binds
 * the engine, the UI and the loading classes into a script state; tests run chunks that open
 * panels, press buttons from C++ through onClick.Invoke and read the outcome from both sides.
 * Script callbacks live in that state, so it has to exist for as long as buttons may be pressed.
 */
#include "startup/lua_loading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "binding/lua_engine.h"
#include "binding/state.h"
#include "engine/controls/ui_selectable.h"
#include "engine/ui/lua_ui.h"
#include "engine/ui/ui_graphic.h"
#include "startup/abonormal.h"
#include "startup/loading_stage.h"
#include "tests/startup/panel_fixture.h"

namespace reef::test {
namespace {

class LuaLoadingTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Fixes the language so that default texts such as "Sure" are known.
        CryptoPrefs::SetString("cur_language_save_key", "English");
        state = std::make_unique<lua::State>();
        lua::BindEngine(state->L());
        lua::BindUi(state->L());
        state->Start();
        BindLoading(state->L());
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the state was built on top of the base scene, so it goes before
        // the scene does.
        state.reset();
        PanelTest::TearDown();
    }
    void Run(const std::string& code) { state->DoString(code, "=test"); }
    template <class R>
    R Eval(const std::string& code) {
        return state->Eval<R>(code);
    }
    std::unique_ptr<lua::State> state;
};

TEST_F(LuaLoadingTest, ScriptsOpenTheDialogWithTheirOwnFunctions) {
    // The two calls take their pairs in opposite order. SetButtonName has the cancel text first,
    // so "Buy" lands on confirmLable, while Show has the confirm function first, so pressing
    // cancel records "later".
    Run(R"(
        pressed = {}
        Abonormal.SetTitle("Shop")
        Abonormal.SetButtonName("Later", "Buy")
        Abonormal.SetTextAnchor(TextAnchor.LowerRight)
        Abonormal.Show("buy it?", function() pressed[#pressed + 1] = "buy" end,
                       function() pressed[#pressed + 1] = "later" end)
    )");
    EXPECT_EQ(Eval<std::string>("return Abonormal.titleLable.text"), "Shop");
    EXPECT_EQ(Eval<std::string>("return Abonormal.confirmLable.text"), "Buy");
    EXPECT_EQ(Abonormal::content->alignment, TextAnchor::LowerRight);
    EXPECT_TRUE(Eval<bool>("return Abonormal.isSetButton"));
    Abonormal::cancel->onClick.Invoke();
    EXPECT_EQ(Eval<std::string>("return table.concat(pressed, ',')"), "later");
    EXPECT_TRUE(Eval<bool>("return Abonormal.panel == nil"));

    // One button, held open by `stay`.
    Run(R"(Abonormal.Show("saved", function() pressed[#pressed + 1] = "ok" end, nil, true))");
    // A dialog with one function uses confirm2. The label "Sure" below shows that the names set
    // for the earlier dialog do not carry over.
    Abonormal::confirm2->onClick.Invoke();
    EXPECT_EQ(Eval<std::string>("return table.concat(pressed, ',')"), "later,ok");
    EXPECT_TRUE(Eval<bool>("return Abonormal.panel ~= nil"));
    EXPECT_EQ(Eval<std::string>("return Abonormal.confirm2Lable.text"), "Sure");
}

TEST_F(LuaLoadingTest, AScriptErrorInACallbackReachesThePresser) {
    Run(R"(Abonormal.Show("x", function() error("no shop today") end))");
    // The Lua error must leave Invoke as a ScriptError that still carries its text; a normal
    // return would mean that it was swallowed.
    try {
        Abonormal::confirm2->onClick.Invoke();
        FAIL() << "the script error was lost";
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("no shop today"), std::string::npos);
    }
    EXPECT_FALSE(Abonormal::panel);  // closed before the callback ran
}

TEST_F(LuaLoadingTest, ScriptsDriveTheLoadingPanel) {
    Run(R"(
        LoadingStage.DisplayLoading()
        LoadingStage.UpdateProgress(0.5, "6M/12M")
    )");
    EXPECT_EQ(Eval<std::string>("return LoadingStage.progress.text"), "50%");
    EXPECT_EQ(Eval<std::string>("return LoadingStage.size.text"), "6M/12M");
    EXPECT_FALSE(Eval<bool>("return LoadingStage.check.activeSelf"));
    Run("LoadingStage.CloseProgress()");
    // Once closed, the panel and its nodes read as nil in scripts, so a script can test for them
    // with a plain comparison.
    EXPECT_TRUE(Eval<bool>("return LoadingStage.panel == nil and LoadingStage.progress == nil"));
}

}  // namespace
}  // namespace reef::test
