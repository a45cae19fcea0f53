/*
 * Checks rich text splitting and UTF-8 filtering as plain functions, then the renderer by drawing
 * scenes and reading the pixels back. A drawing test opens an offscreen RenderPass, builds
 * canvases or a camera with sprites, and calls Frame(), which steps the loop, draws and captures
 * the target. It then compares single pixels, golden images or the counters in lastFrameStats(),
 * which describe the latest frame alone. Pixel coordinates in captured frames and textures start
 * at the lower left with y going up, while the draw::Quad tests work on a target whose y goes
 * down. Tests that depend on real glyphs are skipped when the default font is absent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/material.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/draw/draw_context.h"
#include "engine/draw/render_pass.h"
#include "engine/draw/rich_text.h"
#include "engine/render/camera.h"
#include "engine/render/image_source.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"
#include "tests/support/engine_test.h"
#include "tests/support/golden_image.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_stage.h"

namespace reef {
namespace {

// --- Markup and text bytes ------------------------------------------------------------------

TEST(RichTextTest, SplitsRunsByMarkup) {
    const Color white = Color::white();
    const Color red{1, 0, 0, 1};
    // The eight-digit form carries alpha in its last two digits: 80 hex is 128 of 255, about
    // 0.502.
    const Color half{0, 1, 0, 0x80 / 255.f};
    struct Case {
        std::string text;
        // A run lists its text, size and colour, then the bold and italic flags, which are off
        // when left out.
        std::vector<TextRun> runs;
    };
    // A tag that cannot be read is kept as text, and parsing goes on right behind it. In
    // "<size=3<b>x</b>" the unfinished size tag becomes a run of its own at size 20, yet the bold
    // tag inside it still works on "x".
    const Case cases[] = {
        {"plain", {{"plain", 20, white}}},
        {"a<size=30>b</size>c", {{"a", 20, white}, {"b", 30, white}, {"c", 20, white}}},
        {"<color=#ff0000>r</color>", {{"r", 20, red}}},
        {"<color=red>r</color>", {{"r", 20, red}}},
        {"<color=#00ff0080>g</color>", {{"g", 20, half}}},
        {"<b>x</b><i>y</i>", {{"x", 20, white, true}, {"y", 20, white, false, true}}},
        {"<size=30><color=red>n</color>s</size>", {{"n", 30, red}, {"s", 30, white}}},
        // Markup that is not well formed stays text.
        {"<size=x>a", {{"<size=x>a", 20, white}}},
        {"a</size>", {{"a</size>", 20, white}}},
        {"<color=#12>a", {{"<color=#12>a", 20, white}}},
        {"1 < 2 <b", {{"1 < 2 <b", 20, white}}},
        {"<size=3<b>x</b>", {{"<size=3", 20, white}, {"x", 20, white, true}}},
        // A closing tag closes only the innermost one.
        {"<b><i>x</b>", {{"x</b>", 20, white, true, true}}},
        {"<b><i>x</i></b>y", {{"x", 20, white, true, true}, {"y", 20, white}}},
        // Still open at the end: applies to the rest; sizes are clamped.
        {"<size=9999>big", {{"big", 500, white}}},
        {"<size=0>s", {{"s", 1, white}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseRichText(c.text, 20, white), c.runs) << c.text;
}

TEST(RichTextTest, ValidUtf8KeepsOnlyWellFormedSequences) {
    // Bad bytes are dropped and the scan picks up again at the next good one, so "x" survives a
    // cut-off sequence in front of it. Some literals are split because a hex escape takes every
    // hex digit that follows: "\xffc" would be read as one escape, not as a byte and a "c".
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "abc"},
        {"\xe4\xbd\xa0\xe5\xa5\xbd", "\xe4\xbd\xa0\xe5\xa5\xbd"},  // 你好
        {"ab\xff"
         "c",
         "abc"},
        {"\xe4\xbd"
         "x",
         "x"},                                     // truncated sequence
        {"\xc0\xaf", ""},                          // overlong
        {"\xed\xa0\x80z", "z"},                    // surrogate
        {"\xf4\x90\x80\x80", ""},                  // above U+10FFFF
        {"\xf0\x9f\x90\x9f", "\xf0\x9f\x90\x9f"},  // 🐟
        {"end\xe4", "end"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ValidUtf8(in), out) << in;
}

// --- Drawing --------------------------------------------------------------------------------

// A texture of solid colour, or of a 2x2 grid of the four colours when given four.
std::shared_ptr<Texture2D> MakeTexture(int w, int h, const std::vector<Color32>& colors,
                                       std::string name = "tex") {
    auto tex = std::make_shared<Texture2D>(w, h, std::move(name));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The upper half adds 2 and the right half adds 1: in an 8x8 texture pixel (5, 2)
            // takes colour 1 and pixel (5, 6) colour 3. For any other number of colours the first
            // one is used, so the list must not be empty.
            const std::size_t i =
                colors.size() == 4 ? std::size_t((y >= h / 2) * 2 + (x >= w / 2)) : 0;
            tex->SetPixel(x, y, colors[i]);
        }
    return tex;
}
std::shared_ptr<Texture2D> SolidTexture(int w, int h, Color32 c, std::string name = "tex") {
    return MakeTexture(w, h, std::vector<Color32>{c}, std::move(name));
}

// Owns the pass and the font setting for one test. The font variable is taken out of the
// environment in SetUp, so a developer's own choice of font cannot change the results, and is put
// back in TearDown.
class RenderTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Copied into a string before unsetenv, since the pointer from getenv need not stay valid
        // after the environment changes.
        if (const char* f = std::getenv(RenderFont::kEnvVar)) savedFontEnv_ = f;
        unsetenv(RenderFont::kEnvVar);
    }
    void TearDown() override {
        // Runs also for tests that opened nothing or have closed the pass themselves, so Close
        // must accept being called with no pass open.
        RenderPass::Close();
        EngineTest::TearDown();
        if (savedFontEnv_) setenv(RenderFont::kEnvVar, savedFontEnv_->c_str(), 1);
    }

    // ASSERT_TRUE can only be used in a function returning void, so a failure is reported through
    // the test framework, with the pass's own message, and not by a return value.
    void Open(int w, int h) {
        std::string error;
        ASSERT_TRUE(RenderPass::Open(RenderPass::Target::Offscreen, w, h, &error)) << error;
    }
    // Steps one frame (which draws) and returns the frame.
    std::shared_ptr<Texture2D> Frame() {
        // Drawing happens inside the step, so changes made to the scene since the last call show
        // in the capture that follows.
        Loop::Step(1.0 / 30);
        std::string error;
        auto frame = RenderPass::Capture(&error);
        EXPECT_TRUE(frame) << error;
        return frame;
    }
    // The font the text goldens were made with; skips the test without it.
    bool UseGoldenFont() {
        // The goldens hold the glyph shapes of one font, so only the first default path will do
        // and no fallback is tried. SetPath then pins that font for the test.
        const std::string font = RenderFont::DefaultPaths().front();
        if (!std::filesystem::exists(font)) return false;
        RenderFont::SetPath(font);
        return true;
    }

    static GameObject* MakeCanvas(const std::string& name, int order = 0) {
        auto* go = GameObject::Create(name);
        // The RectTransform is put in place before the Canvas is added, and the helpers below
        // place their boxes under it.
        RectTransform::Ensure(go);
        go->AddComponent<Canvas>()->sortingOrder = order;
        return go;
    }
    static Image* ImageBox(GameObject* parent, const std::string& name, float x, float y, float w,
                           float h, Color c) {
        return test::ColorBox(parent, name, x, y, w, h, c);
    }
    static Text* TextBox(GameObject* parent, float x, float y, float w, float h,
                         const std::string& text, int size,
                         TextAnchor align = TextAnchor::UpperLeft) {
        auto* t = test::RectBox(parent, "Text", x, y, w, h)->AddComponent<Text>();
        t->text = text;
        t->fontSize = size;
        t->alignment = align;
        return t;
    }

    // Empty when the variable was not set at the start; TearDown then leaves it unset and does not
    // set it to an empty string.
    std::optional<std::string> savedFontEnv_;
};

TEST_F(RenderTest, RefusesSizesOutsideTheLimits) {
    // A zero width, a zero height, a negative width and one pixel over the upper limit: each must
    // fail with a message and leave no pass open.
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 10}, {kMaxRenderSize + 1, 10}}) {
        std::string error;
        EXPECT_FALSE(RenderPass::Open(RenderPass::Target::Offscreen, w, h, &error));
        EXPECT_NE(error.find("outside"), std::string::npos) << error;
        EXPECT_FALSE(RenderPass::isOpen());
    }
}

TEST_F(RenderTest, OpenSetsTheScreenAndCloseGivesItBack) {
    // Values that differ from the target's size, so that both the change on opening and the return
    // on closing can be seen.
    Screen::width = 1280;
    Screen::height = 720;
    Open(64, 32);
    EXPECT_EQ(Screen::width, 64);
    EXPECT_EQ(Screen::height, 32);
    EXPECT_EQ(RenderPass::rendererName(), "software");
    RenderPass::Close();
    EXPECT_EQ(Screen::width, 1280);
    EXPECT_EQ(Screen::height, 720);
    std::string error;
    // Without an open pass Capture gives no frame and fills in the error text.
    EXPECT_FALSE(RenderPass::Capture(&error));
    EXPECT_FALSE(error.empty());
}

TEST_F(RenderTest, CanvasWithImagesTintAndGroupAlpha) {
    Open(96, 64);
    auto* canvas = MakeCanvas("Canvas");
    ImageBox(canvas, "Background", 0, 0, 96, 64, {0.1f, 0.2f, 0.4f, 1});
    // A sprite of four colours, then the same one tinted and half transparent.
    auto tex = MakeTexture(
        8, 8, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
    auto sprite = Sprite::FromTexture(tex);
    ImageBox(canvas, "Plain", 4, 4, 24, 24, Color::white())->sprite = sprite;
    // The tint multiplies the texture: blue turns black and white turns yellow, and half of the
    // background shows through.
    ImageBox(canvas, "Tinted", 36, 4, 24, 24, {1, 1, 0, 0.5f})->sprite = sprite;
    // A canvas group fades its subtree: the raw image shows its texture's right half.
    auto* group = test::RectBox(canvas, "Group", 64, 0, 32, 64);
    group->AddComponent<CanvasGroup>()->alpha = 0.5f;
    auto* raw = test::RectBox(group, "Raw", 4, 4, 24, 24)->AddComponent<RawImage>();
    raw->texture = tex;
    // Starts at half the width and spans half of it, so the green and white quarters are stretched
    // over the box. The group's alpha of 0.5 reaches it from the parent.
    raw->uvRect = {0.5f, 0, 0.5f, 1};
    ImageBox(canvas, "Bar", 4, 40, 56, 12, {1, 0.5f, 0, 1});
    EXPECT_TRUE(test::MatchesGolden(*Frame(), "canvas_image"));
}

// Uploads are counted per texture and not per image: three images sharing one sprite cost one
// upload and three quads, and an unchanged texture costs nothing in the next frame.
TEST_F(RenderTest, PicturesUploadOnceAndAgainWhenTheyChange) {
    Open(32, 32);
    auto* canvas = MakeCanvas("Canvas");
    auto tex = SolidTexture(4, 4, {255, 0, 0, 255});
    auto sprite = Sprite::FromTexture(tex);
    for (int i = 0; i < 3; ++i)
        ImageBox(canvas, "I", float(i * 8), 0, 4, 4, Color::white())->sprite = sprite;
    Frame();
    EXPECT_EQ(RenderPass::lastFrameStats().uploads, 1);
    EXPECT_EQ(RenderPass::lastFrameStats().quads, 3);
    Frame();
    EXPECT_EQ(RenderPass::lastFrameStats().uploads, 0);
    // Writing a pixel must mark the texture as changed, or the copy uploaded before would go on
    // being drawn.
    tex->SetPixel(0, 0, {0, 0, 255, 255});
    auto frame = Frame();
    EXPECT_EQ(RenderPass::lastFrameStats().uploads, 1);
    // The first image draws 4x4 texels on 4x4 pixels at the origin, so texel (0, 0) is exactly
    // pixel (0, 0) and its neighbour keeps the old red.
    EXPECT_EQ(frame->GetPixel(0, 0), (Color32{0, 0, 255, 255}));  // the new pixel shows
    EXPECT_EQ(frame->GetPixel(1, 0), (Color32{255, 0, 0, 255}));
}

TEST_F(RenderTest, UndrawablePicturesShowAPlaceholderAndAreReportedOnce) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "StreamingAssets");
    // Present but not decodable, which sets it apart from "nowhere.png", which does not exist.
    dir.Write("Resources/broken.png", "not a picture");
    const std::string oldData = Application::streamingAssetsPath();
    Application::SetStreamingAssetsPath((dir / "StreamingAssets").string());
    test::LogRecorder log;
    Open(48, 16);
    auto* canvas = MakeCanvas("Canvas");
    // Two images of one corrupt file, one of a missing file, one empty texture (one too large
    // to draw cannot be made).
    for (int i = 0; i < 2; ++i) {
        auto* go = test::RectBox(canvas, "Broken", float(i * 12), 0, 8, 8);
        go->AddComponent<Image>();
        go->AddComponent<ImageSource>()->path = "broken.png";
    }
    auto* missing = test::RectBox(canvas, "Missing", 24, 0, 8, 8);
    missing->AddComponent<Image>();
    missing->AddComponent<ImageSource>()->path = "nowhere.png";
    auto* escape = test::RectBox(canvas, "Escape", 24, 8, 8, 8);
    escape->AddComponent<Image>();
    // A path that climbs out of the Resources folder is refused with its own message, and is not
    // reported as a missing file.
    escape->AddComponent<ImageSource>()->path = "../outside.png";
    ImageBox(canvas, "Huge", 36, 0, 8, 8, Color::white())->sprite =
        Sprite::FromTexture(std::make_shared<Texture2D>(0, 0, "empty"));
    auto frame = Frame();
    // The second frame draws the same bad pictures again; the error count below shows that they
    // are not reported a second time.
    Frame();
    for (int x : {0, 12, 24, 36}) {  // every one is the magenta and black checkerboard
        EXPECT_EQ(frame->GetPixel(x, 0), (Color32{255, 0, 255, 255})) << x;
        EXPECT_EQ(frame->GetPixel(x + 2, 0), (Color32{0, 0, 0, 255})) << x;
    }
    EXPECT_EQ(frame->GetPixel(24, 8), (Color32{255, 0, 255, 255}));
    const auto errors = log.Errors();
    // Five images but four errors: the two that share "broken.png" give one between them. The
    // errors come in the order the images were made.
    ASSERT_EQ(errors.size(), 4u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("\"broken.png\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("\"nowhere.png\""), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("relative to the Resources folder"), std::string::npos) << errors[2];
    EXPECT_NE(errors[3].find("\"empty\" of 0x0"), std::string::npos) << errors[3];
    EXPECT_NE(errors[3].find("it is empty"), std::string::npos) << errors[3];
    // The path is application-wide and would outlive this test, so the earlier one is put back if
    // there was one.
    if (!oldData.empty()) Application::SetStreamingAssetsPath(oldData);
}

TEST_F(RenderTest, PicturesFarLargerThanTheTargetDrawOnlyWhatShows) {
    Open(64, 64);
    auto* canvas = MakeCanvas("Canvas");
    const Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
        white{255, 255, 255, 255};
    auto sprite = Sprite::FromTexture(MakeTexture(8, 8, {red, green, blue, white}));
    auto* image = ImageBox(canvas, "Zoomed", 0, 0, 64, 64, Color::white());
    image->sprite = sprite;
    // Centred on the target, so its four quarters meet in the middle of the frame.
    for (float side : {64.f, 20000.f, 100000.f}) {
        SCOPED_TRACE(side);
        auto* rt = image->gameObject()->GetComponent<RectTransform>();
        rt->anchoredPosition = {32 - side / 2, 32 - side / 2};
        rt->sizeDelta = {side, side};
        auto frame = Frame();
        EXPECT_EQ(frame->GetPixel(16, 16), red);
        EXPECT_EQ(frame->GetPixel(48, 16), green);
        EXPECT_EQ(frame->GetPixel(16, 48), blue);
        EXPECT_EQ(frame->GetPixel(48, 48), white);
        // At 64 the box just fills the target and nothing is cut; the two larger ones must be cut
        // down to the part that shows before they are drawn.
        EXPECT_EQ(RenderPass::lastFrameStats().clippedQuads, side > 64 ? 1 : 0);
    }
}

// Each text puts a "W" on its first line and then makes the layout enormous, by line spacing, by
// width or by the number of lines. The visible corner must still be drawn.
TEST_F(RenderTest, HugeTextLayoutValuesAreClampedAndOnlyTheVisiblePartIsRastered) {
    if (!UseGoldenFont()) GTEST_SKIP() << "no font " << RenderFont::DefaultPaths().front();
    Open(64, 32);
    auto* canvas = MakeCanvas("Canvas");
    struct Case {
        const char* what;
        std::string text;
        float lineSpacing;
    };
    const Case cases[] = {
        {"spacing", "W\nW", 1e7f},  // overflowed an int
        {"a long unspaced line", "W" + std::string(200000, 'm'), 1},
        {"many lines", "W" + std::string(100000, '\n'), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* text = TextBox(canvas, 0, 0, 64, 32, c.text, 14);
        text->lineSpacing = c.lineSpacing;
        // Without wrapping, the 200,000 letters stay on one line that runs far past the right
        // edge.
        text->horizontalOverflow = Text::HorizontalWrapMode::Overflow;
        auto frame = Frame();
        EXPECT_EQ(RenderPass::lastFrameStats().texts, 1);
        int lit = 0;  // the first line's "W" shows at the top left
        // With y going up, rows 18 to 31 are the top 14 pixels of the 32-pixel target, where a
        // size 14 "W" aligned to the upper left falls. A few bright pixels are enough, so the
        // check does not hang on exact glyph shapes.
        for (int y = 18; y < 32; ++y)
            for (int x = 0; x < 14; ++x) lit += frame->GetPixel(x, y).r > 128;
        EXPECT_GT(lit, 5);
        // Removed at once, so that the next case's text is the only one drawn and the count of 1
        // holds.
        GameObject::DestroyImmediate(text->gameObject());
    }
}

// The loop ends after 40 frames, well inside the 120 for which unused rasters are kept, so age
// alone removes nothing. Some 40 times 4 MB would pile up unless the budget itself pushes old
// entries out.
TEST_F(RenderTest, TheTextCacheKeepsToItsBudget) {
    if (!UseGoldenFont()) GTEST_SKIP() << "no font " << RenderFont::DefaultPaths().front();
    Open(64, 32);
    auto* canvas = MakeCanvas("Canvas");
    auto* text = TextBox(canvas, 0, 0, 64, 32, "", 500);
    text->horizontalOverflow = Text::HorizontalWrapMode::Overflow;
    long long peak = 0;
    for (int i = 0; i < 40; ++i) {  // each some 4 MB of raster, kept 120 frames when unused
        // A new string and a new size in each frame make sure that no cached raster can be used
        // again.
        text->text = "WWWW" + std::to_string(i);
        text->fontSize = 400 + i;  // a font per size, too
        Frame();
        EXPECT_EQ(RenderPass::lastFrameStats().texts, 1);
        peak = std::max(peak, RenderPass::lastFrameStats().textCacheBytes);
    }
    EXPECT_LE(peak, RenderFont::kTextCacheBytes);
    // The lower bound shows that the cache really filled up; one that kept nothing would pass the
    // upper bound too.
    EXPECT_GT(peak, RenderFont::kTextCacheBytes / 2);
}

TEST_F(RenderTest, TextsInThreeLanguages) {
    if (!UseGoldenFont())
        GTEST_SKIP() << "the golden font " << RenderFont::DefaultPaths().front()
                     << " is not installed (Debian package fonts-wqy-microhei)";
    Open(160, 120);
    auto* canvas = MakeCanvas("Canvas");
    ImageBox(canvas, "Background", 0, 0, 160, 120, {0.15f, 0.15f, 0.2f, 1});
    TextBox(canvas, 4, 92, 152, 24, "简体中文：欢迎来到珊瑚礁", 12);
    TextBox(canvas, 4, 68, 152, 24, "繁體中文：歡迎來到珊瑚礁", 12, TextAnchor::MiddleCenter)
        ->color = {1, 0.9f, 0.5f, 1};
    TextBox(canvas, 4, 44, 152, 24, "English: welcome!", 14, TextAnchor::LowerRight);
    // Rich text, a line break and wrapping at the rectangle's width.
    TextBox(canvas, 4, 2, 152, 40,
            "<size=18>Big</size> <color=#ff4040>red</color> and a line that wraps\nnext", 11);
    EXPECT_TRUE(test::MatchesGolden(*Frame(), "text_languages", 8, 4));
    // Four text boxes, each counted once however many lines or differently styled runs it holds.
    EXPECT_EQ(RenderPass::lastFrameStats().texts, 4);
    Frame();
    // Nothing has changed since the first frame, so the cached rasters are drawn again without
    // another upload.
    EXPECT_EQ(RenderPass::lastFrameStats().uploads, 0);  // laid out once
}

TEST_F(RenderTest, InvalidUtf8DrawsTheValidPart) {
    if (!UseGoldenFont()) GTEST_SKIP() << "no font " << RenderFont::DefaultPaths().front();
    Open(64, 24);
    auto* canvas = MakeCanvas("Canvas");
    auto* text = TextBox(canvas, 0, 0, 64, 24, "abc", 14);
    auto valid = Frame();
    // A byte that is never valid, a sequence cut short and a lone lead byte are dropped, which
    // leaves "abc". The literal is split because "b" and "c" are hex digits and would be swallowed
    // by the escapes before them.
    text->text =
        "a\xff"
        "b\xe4\xbd"
        "c\xc0";
    auto invalid = Frame();
    // A tolerance of 0 asks for identical frames: the dropped bytes may leave neither a gap nor a
    // replacement mark.
    const auto diff = test::CompareImages(*valid, *invalid, 0);
    EXPECT_EQ(diff.differing, 0);
    // Guards against a hollow match, since two frames without any text would also be equal.
    EXPECT_GT(RenderPass::lastFrameStats().texts, 0);
}

TEST_F(RenderTest, WithoutAFontTextsAreLeftOutWithOneError) {
    RenderFont::SetPath("/nonexistent/font.ttf");
    test::LogRecorder log;
    Open(32, 16);
    auto* canvas = MakeCanvas("Canvas");
    TextBox(canvas, 0, 0, 32, 16, "hello", 12);
    // Comes after the text in the hierarchy, so it shows that drawing goes on past a text that has
    // no font.
    ImageBox(canvas, "After", 0, 0, 4, 4, {0, 1, 0, 1});
    auto frame = Frame();
    // A second frame without the font must not add a second error.
    Frame();
    EXPECT_EQ(frame->GetPixel(0, 0), (Color32{0, 255, 0, 255}));  // the rest is still drawn
    // Inside the text's box but off the green image: the target's black shows, so a missing font
    // leaves no placeholder.
    EXPECT_EQ(frame->GetPixel(20, 8), (Color32{0, 0, 0, 255}));
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("\"Render.font\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("/nonexistent/font.ttf"), std::string::npos) << errors[0];
}

TEST_F(RenderTest, MaskedScrollViewClipsItsContent) {
    Open(80, 80);
    auto* canvas = MakeCanvas("Canvas");
    ImageBox(canvas, "Background", 0, 0, 80, 80, {0.2f, 0.2f, 0.2f, 1});
    // A 40x40 viewport at (20, 20) holding a 40x120 column of three coloured rows, scrolled so
    // that the middle row fills the view with parts of its neighbours above and below.
    auto* view = ImageBox(canvas, "Scroll", 20, 20, 40, 40, Color::white())->gameObject();
    // The white image still gives the mask its shape but is not drawn itself; otherwise white
    // could show wherever the rows leave the view uncovered.
    view->AddComponent<Mask>()->showMaskGraphic = false;
    // Row1 starts 40 up in a content placed at -50, so it covers -10 to 30 in the view. The sample
    // at (40, 40) is 20 up in the view and therefore green.
    auto* content = test::RectBox(view, "Content", 0, -50, 40, 120);
    ImageBox(content, "Row0", 0, 80, 40, 40, {1, 0, 0, 1});
    ImageBox(content, "Row1", 0, 40, 40, 40, {0, 1, 0, 1});
    ImageBox(content, "Row2", 0, 0, 40, 40, {0, 0, 1, 1});
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    // A second view clipped by a RectMask2D, partly off its parent's clip.
    auto* side = test::RectBox(canvas, "Side", 64, 20, 12, 40);
    side->AddComponent<RectMask2D>();
    // Reaches from x = 44 to 104 on the target, but only 64 to 76 may show. The part cut on the
    // left would otherwise cover the scroll view, which ends at 60.
    ImageBox(side, "Wide", -20, 10, 60, 20, {1, 1, 0, 1});
    auto frame = Frame();
    EXPECT_TRUE(test::MatchesGolden(*frame, "masked_scroll"));
    EXPECT_EQ(frame->GetPixel(10, 10), (Color32{51, 51, 51, 255}));  // nothing leaks out
    EXPECT_EQ(frame->GetPixel(40, 40), (Color32{0, 255, 0, 255}));
}

TEST_F(RenderTest, SortingOrdersAndSpriteRenderers) {
    Open(80, 60);
    // A camera showing world units 0.8 x 0.6 (100 pixels per unit sprites: 1 sprite pixel per
    // screen pixel) on a dark blue background.
    auto* camGo = GameObject::Create("Camera");
    camGo->tag = "MainCamera";
    auto* cam = camGo->AddComponent<Camera>();
    // Half the visible height: 0.6 units over 60 pixels gives 100 pixels per unit, with the
    // world's origin at pixel (40, 30).
    cam->orthographicSize = 0.3f;
    cam->backgroundColor = {0, 0, 0.3f, 1};
    camGo->transform()->set_position({0, 0, -10});
    auto square = Sprite::FromTexture(SolidTexture(20, 20, {255, 255, 255, 255}, "square"));
    auto makeSprite = [&](const std::string& name, float x, float y, int order, Color c) {
        auto* go = GameObject::Create(name);
        go->transform()->set_position({x, y, 0});
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->sprite = square;
        sr->color = c;
        sr->sortingOrder = order;
        return sr;
    };
    // Made first but ordered on top; the material colour tints the second.
    makeSprite("Top", -0.2f, 0.0f, 5, {1, 0, 0, 1});
    auto* tinted = makeSprite("Under", -0.12f, 0.05f, 1, Color::white());
    auto mat = std::make_shared<Material>("Sprites/Default");
    mat->SetColor("_Color", {0, 1, 0, 0.5f});
    // The material's colour multiplies the renderer's white, which gives a half transparent green.
    tinted->set_sharedMaterial(mat);
    // Turned a quarter of a right angle and flipped: drawn as a turned copy.
    auto* turned = makeSprite("Turned", -0.3f, -0.18f, 7, {1, 1, 0, 1});
    turned->transform()->set_rotation(Quaternion::Euler(0, 0, 22.5f));
    turned->flipX = true;
    auto* culled = makeSprite("Culled", 0.2f, 0.1f, 9, {1, 1, 1, 1});
    culled->gameObject()->layer = 3;
    // All layers but 3, so the white sprite is skipped although its order, 9, is the highest.
    cam->cullingMask = ~(1 << 3);
    // Two overlapping canvases: the one made first has the higher order and draws on top.
    auto* high = MakeCanvas("High", 2);
    ImageBox(high, "A", 44, 4, 24, 24, {1, 0.6f, 0, 1});
    auto* low = MakeCanvas("Low", 1);
    ImageBox(low, "B", 56, 16, 20, 20, {0.6f, 0, 1, 1});
    // A nested canvas with its own order goes under both.
    auto* nested = test::RectBox(low, "Nested", 0, 0, 80, 60);
    auto* nc = nested->AddComponent<Canvas>();
    // Makes the nested canvas sort by its own order of 0, below "Low" (1) and "High" (2), although
    // it is a child of "Low".
    nc->overrideSorting = true;
    nc->sortingOrder = 0;
    ImageBox(nested, "C", 50, 0, 30, 10, {0, 1, 1, 1});
    auto frame = Frame();
    EXPECT_TRUE(test::MatchesGolden(*frame, "sorting"));
    // "Top" is centred on (20, 30) and "Under" on (28, 35), each 20 pixels wide, so this pixel
    // lies in both and the order decides.
    EXPECT_EQ(frame->GetPixel(20, 30), (Color32{255, 0, 0, 255}));    // red over the tinted one
    EXPECT_EQ(frame->GetPixel(10, 12), (Color32{255, 255, 0, 255}));  // the turned one
    EXPECT_EQ(frame->GetPixel(60, 40), (Color32{0, 0, 77, 255}));     // culled: background
    // (60, 20) lies in both A and B, and A wins with the higher canvas order; (70, 30) lies in B
    // alone.
    EXPECT_EQ(frame->GetPixel(60, 20), (Color32{255, 153, 0, 255}));
    EXPECT_EQ(frame->GetPixel(70, 30), (Color32{153, 0, 255, 255}));
}

// A quad of w x h pixels turned by `degrees` (clockwise on the target) about (cx, cy); with
// `mirrored`, its left and right corners swap places.
draw::Quad TurnedQuad(float cx, float cy, float w, float h, float degrees, bool mirrored = false) {
    const float a = degrees * std::numbers::pi_v<float> / 180, c = std::cos(a), s = std::sin(a);
    // The corners run lower left, upper left, upper right, lower right on a target whose y goes
    // down. Corners and texture coordinates share this order, and the checks on uv[1] and uv[2]
    // below rely on it.
    const float xs[4] = {-w / 2, -w / 2, w / 2, w / 2}, ys[4] = {h / 2, -h / 2, -h / 2, h / 2};
    const SDL_FPoint uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    draw::Quad q;
    for (int i = 0; i < 4; ++i) {
        // Only the positions are mirrored. The texture coordinates keep their corner, so the
        // picture's left edge lands on the right.
        const float x = mirrored ? -xs[i] : xs[i];
        // With y going down this rotation runs clockwise: at 90 degrees a point to the right of
        // the middle moves below it.
        q.p[i] = {cx + x * c - ys[i] * s, cy + x * s + ys[i] * c};
        q.uv[i] = uv[i];
    }
    return q;
}

TEST(TurnedRectangleTest, TellsTurnedRectanglesFromOtherQuads) {
    draw::Quad skewed = TurnedQuad(50, 50, 40, 20, 0);
    // Shifting both upper corners by the same amount keeps opposite sides parallel but spoils the
    // right angles.
    skewed.p[1].x += 6;
    skewed.p[2].x += 6;  // a parallelogram
    draw::Quad trapezoid = TurnedQuad(50, 50, 40, 20, 30);
    trapezoid.p[2].x += 3;
    draw::Quad fromTurnedSource = TurnedQuad(50, 50, 40, 20, 30);
    // The source's left edge now runs from u = 0 to u = 0.2, so the destination is a proper turned
    // rectangle but the source is not an upright one.
    fromTurnedSource.uv[1].x = 0.2f;
    struct Case {
        const char* name;
        draw::Quad q;
        bool turned;
        double angle = 0;
        bool flipped = false;  // drawn with its source's left and right swapped
    };
    const Case cases[] = {
        {"30 degrees", TurnedQuad(50, 40, 40, 20, 30), true, 30},
        {"upside down", TurnedQuad(50, 40, 40, 20, 180), true, 180},
        {"-100 degrees", TurnedQuad(50, 40, 40, 20, -100), true, -100},
        {"mirrored", TurnedQuad(50, 40, 40, 20, 30, true), true, 30, true},
        {"mirrored upright", TurnedQuad(50, 40, 40, 20, 0, true), true, 0, true},
        {"skewed", skewed, false},
        {"trapezoid", trapezoid, false},
        {"source not upright", fromTurnedSource, false},
        {"under a pixel", TurnedQuad(50, 40, 0.5f, 20, 30), false},
        {"larger than the target", TurnedQuad(50, 40, 200, 120, 30), false},
    };
    for (const Case& c : cases) {
        draw::TurnedCopy t{};
        // The target is 160x100, which the 200x120 case exceeds. The assertion ends the test on a
        // wrong answer, because the fields of t mean nothing for a quad that was refused.
        ASSERT_EQ(draw::AsTurnedRectangle(c.q, 160, 100, &t), c.turned) << c.name;
        if (!c.turned) continue;
        // Compares angles modulo a full turn, so 180 and -180, or -100 and 260, count as the same.
        EXPECT_NEAR(std::remainder(t.angle - c.angle, 360.0), 0, 1e-3) << c.name;
        // The rectangle before turning: the middle (50, 40) less half of 40x20 gives the corner
        // (30, 30), whatever the angle.
        EXPECT_EQ(t.dst.x, 30) << c.name;  // whole pixels about the middle
        EXPECT_EQ(t.dst.y, 30) << c.name;
        EXPECT_EQ(t.dst.w, 40) << c.name;
        EXPECT_EQ(t.dst.h, 20) << c.name;
        // uv[1] belongs to the upper left corner and uv[2] to the upper right, so a larger u on
        // the left means a swapped source.
        EXPECT_EQ(t.quad.uv[1].x > t.quad.uv[2].x, c.flipped) << c.name;
    }
}

// Turned sprites, drawn as turned copies (or as geometry when the hierarchy skews them): each
// quarter of a four-colour sprite lands where its transform puts it, with its flips, tint and
// alpha.
TEST_F(RenderTest, TurnedSpritesKeepTheirQuartersFlipsTintAndAlpha) {
    Open(80, 60);
    auto* camGo = GameObject::Create("Camera");
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographicSize = 0.3f;  // one sprite pixel per screen pixel, (0, 0) at (40, 30)
    cam->backgroundColor = {0, 0, 0.3f, 1};
    camGo->transform()->set_position({0, 0, -10});
    const Color32 quarters[4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    auto sprite = Sprite::FromTexture(
        MakeTexture(40, 20, std::vector<Color32>(std::begin(quarters), std::end(quarters))));
    auto* parent = GameObject::Create("Parent");
    auto* go = GameObject::Create("Fish");
    go->SetParent(parent);
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->sprite = sprite;
    struct Case {
        float degrees;
        bool flipX, flipY;
        Color tint;
        // Scales come through the transforms and not through the flip flags: -1 mirrors the
        // sprite, and an uneven parent scale over a turned child makes it a parallelogram.
        Vector3 scale{1, 1, 1}, parentScale{1, 1, 1};
    };
    const Case cases[] = {
        {30, false, false, Color::white()},
        {30, true, false, Color::white()},
        {120, false, true, {1, 0.5f, 1, 1}},
        {200, true, true, {1, 1, 1, 0.5f}},
        {90, false, false, {0.5f, 1, 1, 0.75f}, {-1, 1, 1}},  // mirrored by its scale
        {45, true, false, Color::white(), {1.5f, 2, 1}},
        {45, false, false, Color::white(), {1, 1, 1}, {1.5f, 1, 1}},  // skewed by its parent
    };
    const Color32 bg{0, 0, 77, 255};
    for (const Case& c : cases) {
        go->transform()->set_rotation(Quaternion::Euler(0, 0, c.degrees));
        go->transform()->localScale = c.scale;
        parent->transform()->localScale = c.parentScale;
        sr->flipX = c.flipX;
        sr->flipY = c.flipY;
        sr->color = c.tint;
        auto frame = Frame();
        for (int q = 0; q < 4; ++q) {
            // The middle of quarter q in the sprite's pixels from its centre.
            const float lx = q % 2 ? 10 : -10, ly = q / 2 ? 5 : -5;
            // Going through the whole transform takes in turns, mirroring scales and skew, so
            // those need no special case here; the sprite's flips are not part of it.
            const Vector3 w = go->transform()->TransformPoint({lx / 100, ly / 100, 0});
            const int x = int(std::floor(40 + w.x * 100)), y = int(std::floor(30 + w.y * 100));
            // A flip swaps the colours between places and leaves the places alone. With both
            // flips, quarter 0 at the lower left shows quarters[3], white.
            const Color32 src =
                quarters[(c.flipY ? 1 - q / 2 : q / 2) * 2 + (c.flipX ? 1 - q % 2 : q % 2)];
            // Tint and then alpha blending over the background. White at alpha 0.5 over the blue
            // of 77 gives 255 * 0.5 + 77 * 0.5 = 166.
            const auto mix = [&](std::uint8_t v, float tint, std::uint8_t under) {
                return float(v) * tint * c.tint.a + float(under) * (1 - c.tint.a);
            };
            const float want[3] = {mix(src.r, c.tint.r, bg.r), mix(src.g, c.tint.g, bg.g),
                                   mix(src.b, c.tint.b, bg.b)};
            const Color32 got = frame->GetPixel(x, y);
            const std::uint8_t have[3] = {got.r, got.g, got.b};
            // The allowance of 8 levels per channel covers rounding and filtering, and stays far
            // below the gap between a full and an empty channel.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(have[k], want[k], 8)
                    << c.degrees << " degrees, quarter " << q << ", channel " << k;
        }
    }
}

// A turned copy covers what its turned rectangle covers: its area within 3% and its middle
// within a pixel of where the camera puts it (whole-pixel placement and the software
// renderer's own rounding), at any angle and off the pixel grid.
TEST_F(RenderTest, TurnedCopiesCoverTheirRectangle) {
    Open(80, 60);
    auto* camGo = GameObject::Create("Camera");
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographicSize = 0.3f;  // one sprite pixel per screen pixel, (0, 0) at (40, 30)
    // Black adds nothing to the red channel, so the sum over the whole frame measures the white
    // bar alone.
    cam->backgroundColor = {0, 0, 0, 1};
    camGo->transform()->set_position({0, 0, -10});
    auto* go = GameObject::Create("Bar");
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->sprite = Sprite::FromTexture(SolidTexture(30, 12, {255, 255, 255, 255}, "bar"));
    const struct {
        float degrees, x, y;  // the middle in pixels from the screen's
    } cases[] = {{10, 0, 0},  {22.5f, 3.3f, -2.6f}, {45, 0, 0},   {-30, -5.5f, 4},
                 {100, 2, 2}, {135, 0.5f, 0.5f},    {200, -3, 1}, {300, 7.2f, -6.8f}};
    for (const auto& c : cases) {
        // Pixels to world units at 100 per unit: 3.3 pixels become 0.033.
        go->transform()->set_position({c.x / 100, c.y / 100, 0});
        go->transform()->set_rotation(Quaternion::Euler(0, 0, c.degrees));
        auto frame = Frame();
        double area = 0, sx = 0, sy = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                // A partly lit pixel counts by its brightness, so smoothed edges add their share
                // to the area.
                const double v = frame->GetPixel(x, y).r / 255.0;
                area += v;
                // Weighted by pixel centres, hence the half; divided by the area, the sums give
                // the middle of what was drawn.
                sx += v * (x + 0.5);
                sy += v * (y + 0.5);
            }
        // The bar is 30x12 = 360 pixels, so the drawn area may be off by 10.8 at every angle.
        EXPECT_NEAR(area, 30 * 12, 30 * 12 * 0.03) << c.degrees << " degrees";
        // The case at (3.3, -2.6) must have its middle within one pixel of (43.3, 27.4).
        EXPECT_NEAR(sx / area, 40 + c.x, 1.0) << c.degrees << " degrees";
        EXPECT_NEAR(sy / area, 30 + c.y, 1.0) << c.degrees << " degrees";
    }
}
}  // namespace
}  // namespace reef
