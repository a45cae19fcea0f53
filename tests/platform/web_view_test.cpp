/*
 * Checks the web view helper and the screen capture, mostly through the Lua interface that game
 * scripts use. BrowserHelper finds or creates a WebView below its object, and the pages it loads
 * are read back from WebView::loaded(). The capture is tested twice: its cropping on a frame
 * filled by hand, and its request path with a camera drawing to an offscreen target, where the
 * script callback is only looked at after frames have run.
 */
#include "platform/web_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/draw/render_pass.h"
#include "engine/render/camera.h"
#include "platform/screen_capture.h"
#include "tests/platform/bridge_fixture.h"

namespace reef::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using WebViewTest = BridgeTest;

TEST_F(WebViewTest, TheHelperFindsOrAddsTheViewAndLoadsPagesUnchanged) {
    auto* panel = GameObject::Create("panel");
    auto* embedded = GameObject::Create("embedded");
    embedded->SetParent(panel);
    auto* helper = panel->AddComponent<BrowserHelper>();
    // The object is active, so the helper has already set itself up when AddComponent returns.
    EXPECT_TRUE(helper->browserObj) << "no web view: one is added on a child";
    EXPECT_EQ(helper->browserObj->name, BrowserHelper::kWebViewName);
    ASSERT_TRUE(helper->webView);

    // The address mixes a raw space, an escape that would decode to "A" and a non-ASCII letter. It
    // must arrive unchanged, neither encoded nor decoded. The global view is kept for the Eval
    // below.
    Run("local h = GameObject.Find('panel'):GetComponent(BrowserHelper)\n"
        "h:LoadPage('https://pay.example/a b?x=%41&y=é')\n"
        "view = h:GetWebView()");
    EXPECT_EQ(helper->webView->url, "https://pay.example/a b?x=%41&y=é");
    EXPECT_TRUE(helper->webView->visible);
    EXPECT_FLOAT_EQ(helper->webView->showDuration, 0.4f);
    EXPECT_THAT(WebView::loaded(), ElementsAre("https://pay.example/a b?x=%41&y=é"));
    EXPECT_TRUE(Eval<bool>("view.url == 'https://pay.example/a b?x=%41&y=é' and view.visible"));

    // A template's own web view is used; its embedded browser is switched off.
    auto* other = GameObject::Create("other");
    auto* child = GameObject::Create("deep");
    child->SetParent(other);
    // Inactive on purpose: the search for an existing web view has to look at inactive children as
    // well.
    child->SetActive(false);
    auto* own = child->AddComponent<WebView>();
    auto* eb = embedded->AddComponent<EmbeddedBrowser>();
    // Held inactive while the helper is added, so that embeddedBrowser can be assigned before the
    // helper sets itself up. Activating the object again triggers that set-up.
    other->SetActive(false);
    auto* h2 = other->AddComponent<BrowserHelper>();
    h2->embeddedBrowser = Ref<EmbeddedBrowser>(eb);
    other->SetActive(true);
    EXPECT_EQ(h2->webView.get(), own);
    // Nothing was created, so the reference to a created object stays empty.
    EXPECT_FALSE(h2->browserObj);
    EXPECT_FALSE(embedded->activeSelf());
}

TEST(ScreenCaptureTest, TheBottomCentreOfTheFrame) {
    Texture2D frame(1280, 720);
    auto& px = frame.pixels();
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            // Each pixel records where it came from: x in the first two bytes, low byte first, and
            // the low byte of y in the third. The alpha of 7 is there to be replaced.
            std::uint8_t* p = &px[(std::size_t(y) * 1280 + x) * 4];
            p[0] = std::uint8_t(x & 255);
            p[1] = std::uint8_t(x >> 8);
            p[2] = std::uint8_t(y & 255);
            p[3] = 7;
        }
    auto column = [](const Texture2D& t, int x, int y) {
        const std::uint8_t* p = &t.pixels()[(std::size_t(y) * t.width() + x) * 4];
        return int(p[0]) + 256 * int(p[1]);
    };
    // A width of 720 centred in 1280 leaves (1280 - 720) / 2 = 280 columns on each side, so column
    // 0 comes from 280 and column 719 from 999.
    auto shot = CaptrueScreenShot::BottomCentre(frame, 720, 720);
    ASSERT_EQ(shot->width(), 720);
    ASSERT_EQ(shot->height(), 720);
    EXPECT_EQ(column(*shot, 0, 0), 280);
    EXPECT_EQ(column(*shot, 719, 719), 999);
    EXPECT_EQ(shot->pixels()[(std::size_t(719) * 720) * 4 + 2], 719 & 255);  // row 719 at the top
    EXPECT_EQ(shot->pixels()[3], 255);                                       // opaque
    // At full size the crop starts at column 0. The second pixel is compared without its alpha,
    // which is 7 in the frame but 255 in a capture.
    auto whole = CaptrueScreenShot::BottomCentre(frame, 1280, 720);
    EXPECT_TRUE(std::equal(whole->pixels().begin() + 4, whole->pixels().begin() + 7,
                           frame.pixels().begin() + 4));
}

class CaptureShotTest : public WebViewTest {
protected:
    void SetUp() override {
        WebViewTest::SetUp();
        std::string error;
        ASSERT_TRUE(RenderPass::Open(RenderPass::Target::Offscreen, 1280, 720, &error)) << error;
        auto* cam = GameObject::Create("cam");
        cam->AddComponent<Camera>();
        GameObject::Create("shooter")->AddComponent<CaptrueScreenShot>();
    }
    void TearDown() override {
        // Closed before the base class tears down, the reverse of the order in SetUp.
        RenderPass::Close();
        WebViewTest::TearDown();
    }
};

TEST_F(CaptureShotTest, TwoCapturesInOneFrameBothReachTheLastFunction) {
    // Both requests are pending when the frame ends, and both textures go to the function given
    // last, in the order asked for. The width 720.9 is cut to 720. With a height of 720, an offset
    // of 10 would run past the frame, yet the capture is made: only the width and height of the
    // rectangle count.
    Run("shooter = GameObject.Find('shooter'):GetComponent(CaptrueScreenShot)\n"
        "cam = GameObject.Find('cam'):GetComponent(Camera)\n"
        "first, second = {}, {}\n"
        "shooter:CaptureShot(cam, Rect.New(10, 10, 720.9, 720), function(t) first[#first + 1] = t "
        "end)\n"
        "shooter:CaptureShot(cam, Rect.New(0, 0, 1280, 720), function(t) second[#second + 1] = t "
        "end)");
    Frame();
    Frame();
    EXPECT_EQ(Eval<int>("#first"), 0);
    ASSERT_EQ(Eval<int>("#second"), 2);
    EXPECT_TRUE(Eval<bool>("second[1].width == 720 and second[1].height == 720"));
    EXPECT_TRUE(Eval<bool>("second[2].width == 1280 and second[2].height == 720"));
}

TEST_F(CaptureShotTest, RectanglesThatDoNotFitAreRefused) {
    // One column wider than the frame, a negative height, a width that is not a number (0/0 in
    // Lua), and a width of 0.5 that is cut to 0.
    for (const char* rect : {"Rect.New(0, 0, 1281, 720)", "Rect.New(0, 0, 100, -5)",
                             "Rect.New(0, 0, 0/0, 10)", "Rect.New(0, 0, 0.5, 10)"}) {
        SCOPED_TRACE(rect);
        logged.Clear();
        // The script state lasts through the loop, so called is set back to false in each round.
        Run(std::string("called = false\n"
                        "GameObject.Find('shooter'):GetComponent(CaptrueScreenShot):CaptureShot("
                        "GameObject.Find('cam'):GetComponent(Camera), ") +
            rect + ", function() called = true end)");
        Frame();
        Frame();
        EXPECT_FALSE(Eval<bool>("called"));
        EXPECT_THAT(Errors(), Contains(HasSubstr("CaptrueScreenShot.CaptureShot on shooter")));
    }
}

}  // namespace
}  // namespace reef::test
