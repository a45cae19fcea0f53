/*
 * Exercises the static Abonormal dialog through its handles, labels and callbacks. Show fills one
 * panel under the notice object and wires its buttons: confirm and cancel when a cancel callback
 * is given, confirm2 alone when it is not. A press runs the callback and closes the dialog unless
 * Show was told to stay; Close also puts the texts and the anchor back to their defaults. Since
 * that state is static, what one Show or setter leaves behind is what the next one starts from.
 */
#include "startup/abonormal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/crypto_prefs.h"
#include "engine/controls/ui_selectable.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/ui/ui_graphic.h"
#include "tests/startup/panel_fixture.h"

namespace reef::test {
namespace {

class AbonormalTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // A stored language fixes the default texts to "Tips", "Sure" and "Cancel", which later
        // tests expect whatever the system language is.
        CryptoPrefs::SetString("cur_language_save_key", "English");
    }
    // The buttons showing, in the order confirm, confirm2, cancel.
    static std::vector<std::string> Shown() {
        std::vector<std::string> out;
        // The dialog must be up when this runs, as each handle is dereferenced without a check.
        for (auto* b : {&Abonormal::confirm, &Abonormal::confirm2, &Abonormal::cancel})
            if (b->get()->gameObject()->activeSelf()) out.push_back(b->get()->gameObject()->name);
        return out;
    }
    // Fires the listeners directly, so it works on a hidden button as well.
    static void Press(const Ref<Button>& b) { b->onClick.Invoke(); }

    std::vector<std::string> calls;
    Abonormal::Callback Record(std::string what) {
        // The text is copied into the callback, but calls is reached through this, so a callback
        // must not run after the fixture is gone.
        return [this, what] { calls.push_back(what); };
    }
};

TEST_F(AbonormalTest, TextsFollowTheLanguage) {
    struct Case {
        const char* stored;
        SystemLanguage system;
        const char *title, *confirm, *cancel;
    };
    // Rows 1 and 3 differ just in the system language: ChineseSimplified gives Chinese texts,
    // plain Chinese the English ones. In rows 2 and 4 the stored language wins over a different
    // system language.
    const Case cases[] = {
        {"", SystemLanguage::ChineseSimplified, "提示", "确定", "取消"},
        {"ChineseTraditional", SystemLanguage::English, "提示", "確定", "取消"},
        {"", SystemLanguage::Chinese, "Tips", "Sure", "Cancel"},
        {"English", SystemLanguage::ChineseTraditional, "Tips", "Sure", "Cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        CryptoPrefs::SetString("cur_language_save_key", c.stored);
        Application::SetSystemLanguage(c.system);
        Abonormal::Show("the message", Record("ok"), Record("no"));
        EXPECT_EQ(Abonormal::titleLable->text, c.title);
        EXPECT_EQ(Abonormal::confirmLable->text, c.confirm);
        EXPECT_EQ(Abonormal::confirm2Lable->text, c.confirm);
        EXPECT_EQ(Abonormal::cancelLable->text, c.cancel);
        EXPECT_EQ(Abonormal::content->text, "the message");
        // Closing and stepping a frame gets rid of the old panel, so the next row starts from a
        // new dialog.
        Abonormal::Close();
        Loop::Step(0.02);
    }
}

TEST_F(AbonormalTest, ACancelCallbackGivesTwoButtonsAndBothClose) {
    for (bool pressConfirm : {true, false}) {
        SCOPED_TRACE(pressConfirm);
        calls.clear();
        Abonormal::Show("retry?", Record("confirm"), Record("cancel"));
        EXPECT_EQ(Shown(), (std::vector<std::string>{"confirm", "cancel"}));
        EXPECT_EQ(Abonormal::panel->parent(), notice);
        Press(pressConfirm ? Abonormal::confirm : Abonormal::cancel);
        EXPECT_EQ(calls, std::vector<std::string>{pressConfirm ? "confirm" : "cancel"});
        // The handle is empty as soon as the press returns; the object itself has left the notice
        // layer after the frame step below.
        EXPECT_FALSE(Abonormal::panel);
        EXPECT_FALSE(Abonormal::IsShowing());
        Loop::Step(0.02);
        EXPECT_TRUE(notice->children().empty());
    }
}

TEST_F(AbonormalTest, WithoutCancelOnlyConfirm2Shows) {
    Abonormal::Show("done", Record("confirm"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"confirm2"});
    EXPECT_EQ(Abonormal::confirm2Lable->text, "Sure");
    Press(Abonormal::confirm2);
    EXPECT_EQ(calls, std::vector<std::string>{"confirm"});
    EXPECT_FALSE(Abonormal::panel);
}

TEST_F(AbonormalTest, StayKeepsTheDialogUpAndTheNextShowReusesIt) {
    Abonormal::Show("wait", Record("first"), {}, true);
    // Held to compare identity, since the second Show has to fill this same panel.
    Ref<GameObject> panel = Abonormal::panel;
    Press(Abonormal::confirm2);
    Press(Abonormal::confirm2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));
    EXPECT_TRUE(Abonormal::IsShowing());
    // This Show does not ask to stay, and that replaces the earlier setting: the next press closes
    // the reused panel.
    Abonormal::Show("again", Record("second"));
    EXPECT_EQ(Abonormal::panel.get(), panel.get());
    Press(Abonormal::confirm2);
    EXPECT_EQ(calls.back(), "second");
    EXPECT_FALSE(Abonormal::panel);
}

TEST_F(AbonormalTest, ASecondShowReplacesEveryEarlierHandler) {
    Abonormal::Show("one", Record("old confirm"), Record("old cancel"));
    Abonormal::Show("two", Record("new confirm"));
    // The two buttons of the first Show are hidden and wired to nothing.
    EXPECT_EQ(Shown(), std::vector<std::string>{"confirm2"});
    // A listener left on a hidden button could still run an old callback.
    EXPECT_EQ(Abonormal::confirm->onClick.listenerCount(), 0);
    EXPECT_EQ(Abonormal::cancel->onClick.listenerCount(), 0);
    EXPECT_EQ(notice->children().size(), 1u);

    Abonormal::Show("three", Record("newest confirm"), Record("newest cancel"));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"confirm", "cancel"}));
    EXPECT_EQ(Abonormal::confirm2->onClick.listenerCount(), 0);
    Press(Abonormal::cancel);
    EXPECT_EQ(calls, std::vector<std::string>{"newest cancel"});
}

TEST_F(AbonormalTest, SetTextsHoldUntilCloseAndATitleAloneIsReplaced) {
    Abonormal::SetTitle("Update");
    Abonormal::Show("a", Record("ok"));
    EXPECT_EQ(Abonormal::titleLable->text, "Tips");  // no button names set: the defaults

    Abonormal::SetTitle("Update");
    // The cancel text comes first: "Quit" lands on cancel and "Retry" on confirm.
    Abonormal::SetButtonName("Quit", "Retry");
    Abonormal::SetTextAnchor(TextAnchor::UpperLeft);
    Abonormal::Show("b", Record("ok"), Record("no"));
    EXPECT_EQ(Abonormal::titleLable->text, "Update");
    EXPECT_EQ(Abonormal::confirmLable->text, "Retry");
    EXPECT_EQ(Abonormal::cancelLable->text, "Quit");
    EXPECT_EQ(Abonormal::content->alignment, TextAnchor::UpperLeft);
    EXPECT_TRUE(Abonormal::isSetTitle);
    EXPECT_TRUE(Abonormal::isSetButton);

    Abonormal::Close();
    EXPECT_FALSE(Abonormal::isSetTitle);
    EXPECT_FALSE(Abonormal::isSetButton);
    EXPECT_EQ(Abonormal::anchor, TextAnchor::MiddleCenter);
    EXPECT_EQ(Abonormal::titleStr, "Tips");
    EXPECT_EQ(Abonormal::confirmStr, "Sure");
    EXPECT_EQ(Abonormal::cancelStr, "Cancel");
    Abonormal::Show("c", Record("ok"));
    EXPECT_EQ(Abonormal::content->alignment, TextAnchor::MiddleCenter);
}

TEST_F(AbonormalTest, TheDialogGoesInFrontOfItsSiblings) {
    Abonormal::Show("first", Record("ok"), {}, true);
    GameObject* later = GameObject::Create("later");
    later->SetParent(notice);
    EXPECT_EQ(Abonormal::panel->GetSiblingIndex(), 0);
    // Reusing the panel also moves it past "later" in the child order, from index 0 to 1, and the
    // last sibling is the one in front.
    Abonormal::Show("second", Record("ok"));
    EXPECT_EQ(Abonormal::panel->GetSiblingIndex(), 1);
}

TEST_F(AbonormalTest, AnswerPressesTheButtonAPlayerWould) {
    struct Case {
        bool twoButtons;
        bool confirmIt;
        const char* fired;
    };
    const Case cases[] = {{true, true, "confirm"},
                          {true, false, "cancel"},
                          {false, true, "confirm"},
                          {false, false, "confirm"}};  // the only button there is
    for (const auto& c : cases) {
        calls.clear();
        Abonormal::Show("q", Record("confirm"),
                        c.twoButtons ? Record("cancel") : Abonormal::Callback{});
        // With no cancel button, answering false has to press confirm2 too, which is why the last
        // row expects "confirm".
        EXPECT_TRUE(Abonormal::Answer(c.confirmIt));
        EXPECT_EQ(calls, std::vector<std::string>{c.fired});
        EXPECT_FALSE(Abonormal::Answer(c.confirmIt));  // closed: nothing to answer
    }
}

TEST_F(AbonormalTest, WithoutTheNoticeLayerShowLogsAndFiresNothing) {
    GameObject::DestroyImmediate(notice);
    Abonormal::Show("lost message", Record("confirm"), Record("cancel"));
    EXPECT_FALSE(Abonormal::panel);
    EXPECT_FALSE(Abonormal::IsShowing());
    EXPECT_FALSE(Abonormal::Answer(true));
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("lost message"), std::string::npos);
    EXPECT_NE(Errors()[0].find("FX_NOTICE"), std::string::npos);
}

}  // namespace
}  // namespace reef::test
