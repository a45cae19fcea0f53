/*
 * Drives the LoadingStage panel through its life on the PanelTest scene: DisplayLoading builds the
 * panel and binds its nodes, UpdateProgress, UpdateDecompress and UpdateInstall switch the visible
 * group, and CloseProgress lets go of it. The node references are shared static state, which the
 * tests read directly, so a test that needs a new panel closes the old one first and steps the
 * loop. Other tests swap the template source through PanelTemplate::loader or Resources. The
 * Abonormal dialog appears where both panels rely on the same language setting or template lookup.
 */
#include "startup/loading_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/app_const.h"
#include "crypto/crypto_prefs.h"
#include "crypto/digest.h"
#include "engine/assets/templates.h"
#include "engine/controls/ui_slider.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/io/prefs.h"
#include "engine/io/regular_file.h"
#include "engine/ui/ui_graphic.h"
#include "startup/abonormal.h"
#include "startup/panel_template.h"
#include "tests/startup/panel_fixture.h"

namespace reef::test {
namespace {

using LoadingStageTest = PanelTest;

// A stored language wins over the system one. "ChineseTraditional" on an English system gives the
// traditional texts, and "French" on a simplified Chinese system gives English instead of falling
// through to the system's Chinese.
struct LanguageCase {
    const char* stored;  // "cur_language_save_key"
    SystemLanguage system;
    const char* checking;
    const char* updating;
    const char* decompressing;
};

TEST_F(LoadingStageTest, StateTextsFollowTheLanguage) {
    const LanguageCase cases[] = {
        {"", SystemLanguage::ChineseSimplified, "正在检查更新中~", "正在更新......",
         "正在进行解压（解压时不消耗任何流量）"},
        {"ChineseTraditional", SystemLanguage::English, "正在檢查更新中~", "正在更新......",
         "正在進行解壓（解壓時不消耗任何流量）"},
        // Neither simplified nor traditional: English.
        {"", SystemLanguage::Chinese, "Checking for updates~", "Updating......",
         "Decompressing (no data will be consumed when decompressing)"},
        {"French", SystemLanguage::ChineseSimplified, "Checking for updates~", "Updating......",
         "Decompressing (no data will be consumed when decompressing)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + "/" + std::to_string(int(c.system)));
        // Both language inputs are in place before DisplayLoading, because the texts checked below
        // are those of the panel it builds.
        CryptoPrefs::SetString("cur_language_save_key", c.stored);
        Application::SetSystemLanguage(c.system);
        LoadingStage::DisplayLoading();
        ASSERT_TRUE(LoadingStage::panel);
        EXPECT_EQ(LoadingStage::checkText->text, c.checking);
        EXPECT_EQ(LoadingStage::updating->text, c.updating);
        EXPECT_EQ(LoadingStage::decompressText->text, c.decompressing);
        EXPECT_EQ(LoadingStage::version->text, AppConst::AppVersion());
        // DisplayLoading reuses an open panel, so without this close the next row would be checked
        // against the panel built for the previous language. The step lets the closed panel be
        // destroyed before the next one is built.
        LoadingStage::CloseProgress();
        Loop::Step(0.02);
    }
}

TEST_F(LoadingStageTest, ADamagedStoredLanguageFallsBackToEnglishForEveryPanel) {
    // Writes plain text directly under the hashed key, past the encoding CryptoPrefs::SetString
    // would apply, so the later read finds an entry that it cannot decode.
    PlayerPrefs::SetString(Md5Hex("cur_language_save_key"), "not Base64 at all!");
    // With a simplified Chinese system, the English text below can only come from the fallback for
    // damaged entries, not from the system language.
    Application::SetSystemLanguage(SystemLanguage::ChineseSimplified);
    LoadingStage::DisplayLoading();
    ASSERT_TRUE(LoadingStage::panel);
    EXPECT_EQ(LoadingStage::checkText->text, "Checking for updates~");
    Abonormal::Show("the message", {}, {});
    ASSERT_TRUE(Abonormal::titleLable);
    EXPECT_EQ(Abonormal::titleLable->text, "Tips");
    // A repeated display with the panel still open is part of the check: it must not add a second
    // report either.
    LoadingStage::DisplayLoading();
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << "one report for the damaged entry, whoever reads it";
    EXPECT_NE(errors[0].find("using English"), std::string::npos) << errors[0];
    Abonormal::Close();
    LoadingStage::CloseProgress();
    Loop::Step(0.02);
}

TEST_F(LoadingStageTest, BuildsOnceUnderTheNoticeLayer) {
    LoadingStage::DisplayLoading();
    // Kept as a plain pointer so that the second display can be compared with the first by
    // identity.
    GameObject* panel = LoadingStage::panel.get();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->parent(), notice);
    EXPECT_EQ(panel->transform()->localScale, Vector3::one());
    EXPECT_TRUE(LoadingStage::check->activeSelf());
    EXPECT_FALSE(LoadingStage::update->activeSelf());
    EXPECT_FALSE(LoadingStage::decompress->activeSelf());
    // The scene's background picture goes onto the panel's.
    EXPECT_EQ(panel->FindChild("BG")->GetComponent<Image>()->sprite, backgroundSprite);

    // With the panel already open, the call must keep the same object, and the notice layer must
    // still have a single child.
    LoadingStage::DisplayLoading();
    EXPECT_EQ(LoadingStage::panel.get(), panel);
    EXPECT_EQ(notice->children().size(), 1u);
}

// The text and the slider treat the same input differently: 0.999 moves the slider to 0.999, but
// the text is cut to "99%" instead of being rounded up to "100%".
TEST_F(LoadingStageTest, ProgressShowsTheWholePercentAndTheSizeText) {
    struct Case {
        float precent;
        const char* text;
        float slider;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.29f is stored as slightly less than 0.29, so cutting the exact product with 100 would give
    // 28; the row demands 29. Values outside 0 to 1 are clamped for both text and slider, as 1.5
    // gives "100%" and 1.0, and NaN counts as 0.
    const Case cases[] = {{0.5f, "50%", 0.5f}, {0.999f, "99%", 0.999f}, {0.29f, "29%", 0.29f},
                          {0.0f, "0%", 0.0f},  {1.0f, "100%", 1.0f},    {1.5f, "100%", 1.0f},
                          {-0.2f, "0%", 0.0f}, {nan, "0%", 0.0f}};
    LoadingStage::DisplayLoading();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.precent);
        LoadingStage::UpdateProgress(c.precent, "3.5M/12.0M");
        EXPECT_EQ(LoadingStage::progress->text, c.text);
        EXPECT_EQ(LoadingStage::size->text, "3.5M/12.0M");
        EXPECT_FLOAT_EQ(LoadingStage::slider->value(), c.slider);
        // UpdateProgress changes the group by itself: the panel opens on check, and the first call
        // is enough to hide it and show update.
        EXPECT_FALSE(LoadingStage::check->activeSelf());
        EXPECT_TRUE(LoadingStage::update->activeSelf());
    }
}

TEST_F(LoadingStageTest, DecompressAndInstallShowOneGroupEach) {
    LoadingStage::DisplayLoading();
    // Brings up the update group first, so the next check also proves that UpdateDecompress hides
    // it.
    LoadingStage::UpdateProgress(0.3f, "1M/3M");
    // Reads the active flags in the order check, update, decompress, install; the expected vectors
    // below follow that order.
    auto shown = [] {
        std::vector<bool> v;
        for (auto* g : {&LoadingStage::check, &LoadingStage::update, &LoadingStage::decompress,
                        &LoadingStage::install})
            v.push_back(g->get()->activeSelf());
        return v;
    };
    LoadingStage::UpdateDecompress();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true, false}));
    LoadingStage::UpdateInstall();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, true}));
    LoadingStage::DisplayLoading();  // install is left as it is
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, true}));
}

TEST_F(LoadingStageTest, CloseForgetsThePanelAndTheNextDisplayBuildsANewOne) {
    LoadingStage::DisplayLoading();
    // This Ref is separate from the static one that CloseProgress clears, so it can still tell
    // whether the object itself is gone after the loop step.
    Ref<GameObject> first = LoadingStage::panel;
    LoadingStage::CloseProgress();
    EXPECT_FALSE(LoadingStage::panel);
    EXPECT_FALSE(LoadingStage::progress);
    LoadingStage::UpdateProgress(0.5f, "x");  // no panel: nothing happens
    LoadingStage::UpdateDecompress();
    LoadingStage::UpdateInstall();
    Loop::Step(0.02);
    EXPECT_FALSE(first);

    LoadingStage::DisplayLoading();
    ASSERT_TRUE(LoadingStage::panel);
    EXPECT_NE(LoadingStage::panel.get(), first.get());
    EXPECT_TRUE(LoadingStage::check->activeSelf());
}

TEST_F(LoadingStageTest, WithoutTheNoticeLayerNothingIsBuilt) {
    GameObject::DestroyImmediate(notice);
    // Counted after the notice layer is destroyed, so its removal cannot disturb the comparison
    // and an extra root could only come from a panel built without a parent.
    const std::size_t roots = World::Get().roots().size();
    LoadingStage::DisplayLoading();
    LoadingStage::UpdateProgress(0.5f, "1M/2M");
    LoadingStage::UpdateDecompress();
    LoadingStage::UpdateInstall();
    LoadingStage::CloseProgress();
    EXPECT_FALSE(LoadingStage::panel);
    EXPECT_EQ(World::Get().roots().size(), roots);
    // A missing notice layer is accepted silently: each call returns without logging an error.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(LoadingStageTest, TheInstalledLoaderComesFirstAndTheTemplateSetBacksItUp) {
    std::vector<std::string> asked;
    // Stands in for a bundle that holds the loading template only. Returning null for another name
    // hands the request on to the template set, and asked records what was requested and in which
    // order.
    PanelTemplate::loader = [&](const std::string& path, const std::string& name,
                                GameObject* parent) -> GameObject* {
        asked.push_back(path + "|" + name);
        if (name != "LoadingPanel") return nullptr;
        GameObject* go = GameObject::Create("FromBundle");
        go->SetParent(parent);
        // A position other than zero, so the check below shows that DisplayLoading resets the
        // position whatever the template carries.
        go->transform()->localPosition = {5, 6, 7};
        return go;
    };
    LoadingStage::DisplayLoading();
    ASSERT_TRUE(LoadingStage::panel);
    EXPECT_EQ(LoadingStage::panel->name, "FromBundle");
    EXPECT_EQ(LoadingStage::panel->transform()->localPosition, Vector3::zero());
    EXPECT_FALSE(LoadingStage::check);        // that template has no groups: calls still do nothing
    LoadingStage::UpdateProgress(0.5f, "x");  // without the nodes: nothing is made or bound
    EXPECT_TRUE(LoadingStage::panel->children().empty());
    EXPECT_FALSE(LoadingStage::update);
    EXPECT_FALSE(LoadingStage::progress);

    Abonormal::Show("msg", [] {});
    ASSERT_TRUE(Abonormal::panel);
    EXPECT_EQ(Abonormal::panel->name, "AbnormalPanel");  // the loader had none: the template set
    // The loader receives folder and name as two arguments and is asked once per panel, even when
    // it has nothing to give.
    EXPECT_EQ(asked, (std::vector<std::string>{"Prefabs/Loading|LoadingPanel",
                                               "Prefabs/Update|AbnormalPanel"}));
}

TEST_F(LoadingStageTest, AMissingTemplateIsLoggedAndBuildsNothing) {
    PanelTemplate::loader = [](const std::string&, const std::string&, GameObject*) {
        return static_cast<GameObject*>(nullptr);
    };
    // The loader yields null and this built-in entry is not a usable template, so both sources
    // fail for the loading panel.
    Resources::AddBuiltin("Prefabs/Loading/LoadingPanel", "not a template");
    LoadingStage::DisplayLoading();
    EXPECT_FALSE(LoadingStage::panel);
    EXPECT_TRUE(notice->children().empty());
    ASSERT_FALSE(Errors().empty());
    // Only the last error is compared, which leaves room for earlier ones about the unusable text.
    // The message names the joined path, folder plus template name.
    EXPECT_NE(Errors().back().find("Prefabs/Loading/LoadingPanel not found"), std::string::npos);
}

// The sample game's own templates carry every node both panels bind.
TEST_F(LoadingStageTest, TheSampleGameTemplatesHaveEveryNode) {
    // Reads the templates from the source tree, so the test needs that tree at run time. Folder
    // "Prefabs/Loading" and name "LoadingPanel" become
    // game/Resources/Prefabs/Loading/LoadingPanel.json.
    PanelTemplate::loader = [](const std::string& path, const std::string& name,
                               GameObject* parent) {
        const std::string file =
            std::string(REEF_SOURCE_DIR) + "/game/Resources/" + path + "/" + name + ".json";
        return Templates::Instantiate(nlohmann::json::parse(ReadRegularFile(file)), parent, file);
    };
    LoadingStage::DisplayLoading();
    for (bool bound :
         {bool(LoadingStage::check), bool(LoadingStage::checkText), bool(LoadingStage::update),
          bool(LoadingStage::decompress), bool(LoadingStage::decompressText),
          bool(LoadingStage::install), bool(LoadingStage::version), bool(LoadingStage::slider),
          bool(LoadingStage::progress), bool(LoadingStage::size), bool(LoadingStage::updating)})
        EXPECT_TRUE(bound);
    // Two callbacks ask for the two-button form, yet confirm2, the button of the one-button form,
    // must be bound as well.
    Abonormal::Show(
        "sample", [] {}, [] {});
    for (bool bound :
         {bool(Abonormal::confirm), bool(Abonormal::confirm2), bool(Abonormal::cancel),
          bool(Abonormal::confirmLable), bool(Abonormal::confirm2Lable),
          bool(Abonormal::cancelLable), bool(Abonormal::content), bool(Abonormal::titleLable)})
        EXPECT_TRUE(bound);
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

}  // namespace
}  // namespace reef::test
