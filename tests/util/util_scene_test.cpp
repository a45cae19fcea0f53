/*
 * Checks the scene helpers of SceneUtil against a running engine: render orders, textures,
 * picking, pointer and camera conversions, screen setup and video. Every test shares one fixture,
 * which starts the engine and afterwards puts back the screen and platform settings that tests
 * change through statics. The tests build small object trees, feed pointer events through
 * InputDriver and advance frames with Loop::Step before reading results that depend on a frame.
 * Most expected positions come from a 200 by 100 pixel screen, where a default camera spans 20 by
 * 10 units, so one unit is 10 pixels.
 */
#include "util/util_scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sorting_layer.h"
#include "engine/render/video_player.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

// Stands in for the fish layer's controller: found by its type name.
struct FakeFishController : Component {
    // The lookup under test compares this string, so the struct needs no other behaviour; changing
    // the text makes the picking test return "0".
    std::string TypeName() const override { return "FishController"; }
};

// Keeps the global settings of one test from leaking into the next. A test that changes another
// static setting has to restore it here or by itself.
class UtilSceneTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Saved before the test body runs, because the pointer tests switch between a desktop and
        // a phone platform.
        platform_ = Application::platform();
    }
    void TearDown() override {
        // Platform and screen values are static, so they outlive the fixture; they are restored
        // before the base class shuts the engine down.
        Application::SetPlatform(platform_);
        Screen::width = 1280;
        Screen::height = 720;
        Screen::orientation = orientation_;
        Screen::autorotateToPortrait = Screen::autorotateToPortraitUpsideDown = true;
        Screen::autorotateToLandscapeLeft = Screen::autorotateToLandscapeRight = true;
        EngineTest::TearDown();
    }
    // A root with renderers (or a canvas for the first) of the given orders, the last one on an
    // inactive child.
    static GameObject* Orders(const std::vector<int>& orders) {
        // Each child carries exactly one order, and child i holds orders[i], so results can be
        // compared by position. An empty list gives a root without children.
        auto* root = GameObject::Create("root");
        for (std::size_t i = 0; i < orders.size(); ++i) {
            auto* go = GameObject::Create("n" + std::to_string(i));
            go->SetParent(root);
            // Mixing one Canvas with sprite renderers makes every non-empty tree cover both kinds
            // of order carrier.
            if (i == 0)
                go->AddComponent<Canvas>()->sortingOrder = orders[i];
            else
                go->AddComponent<SpriteRenderer>()->sortingOrder = orders[i];
        }
        return root;
    }
    // Reads the orders back in child order. It takes the last component of each child, so the
    // carrier must be the one added last; a component added after it would be read instead.
    static std::vector<int> OrdersOf(GameObject* root) {
        std::vector<int> out;
        for (GameObject* c : root->children())
            out.push_back(SceneUtil::GetRenderOrder(c->components().back().get()));
        return out;
    }
    RuntimePlatform platform_{};
    ScreenOrientation orientation_ = Screen::orientation;
};

TEST_F(UtilSceneTest, UpdateRenderOrderRenumbersDenselyKeepingTies) {
    GameObject* root = Orders({5, 5, 9, 2});
    // The distinct orders 2, 5 and 9 become 11, 12 and 13, counted up from the given 10. The two
    // fives share 12, and the return value is the highest order handed out, ready to be the start
    // for the next tree.
    EXPECT_EQ(SceneUtil::UpdateRenderOrder(root, 10, false), 13);
    EXPECT_EQ(OrdersOf(root), (std::vector<int>{12, 12, 13, 11}));

    GameObject* empty = GameObject::Create("empty");
    // With nothing to number, the start value comes back unchanged, so chained calls keep their
    // count.
    EXPECT_EQ(SceneUtil::UpdateRenderOrder(empty, 7, true), 7);

    // Inactive carriers are left alone unless asked for; the layer variant sets layers too.
    SortingLayer::SetLayers({"Default", "Fish"});
    const int fish = SortingLayer::NameToID("Fish");
    GameObject* mixed = Orders({1, 4, 4});
    // Switches off one of the two carriers tied at 4, so the tie is split: the active one is
    // renumbered to 2 while this one keeps 4 and its old layer.
    mixed->children()[2]->SetActive(false);
    EXPECT_EQ(SceneUtil::UpdateRenderOrderAndLayer(mixed, fish, 0, false), 2);
    EXPECT_EQ(OrdersOf(mixed), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(mixed->children()[1]->GetComponent<Renderer>()->sortingLayerID, fish);
    EXPECT_EQ(mixed->children()[2]->GetComponent<Renderer>()->sortingLayerID, 0);
    EXPECT_EQ(mixed->children()[0]->GetComponent<Canvas>()->sortingLayerID, fish);
    // Now the inactive child counts too. The orders 1, 2 and 4 left by the previous call close up
    // to 1, 2 and 3.
    EXPECT_EQ(SceneUtil::UpdateRenderOrder(mixed, 0, true), 3);
    EXPECT_EQ(OrdersOf(mixed), (std::vector<int>{1, 2, 3}));
}

// The whole tree moves by one common amount, just enough to bring its lowest order up to the
// requested one. Orders 3 and 7 with a request of 5 move by 2 to 5 and 9; with a request of 1 the
// lowest is already high enough and nothing moves.
TEST_F(UtilSceneTest, AdjustRenderOrderShiftsOnlyUpKeepingDistances) {
    struct Case {
        std::vector<int> orders;
        int orderInLayer;
        // The requested order plus the shift, not the highest order in the tree: 5 + 2 = 7 in the
        // first case, 0 + 4 = 4 in the third, and the bare request when nothing moved.
        int returns;
        std::vector<int> after;
    };
    const Case cases[] = {
        {{3, 7}, 5, 7, {5, 9}},
        {{3, 7}, 1, 1, {3, 7}},
        {{-4, 0, 2}, 0, 4, {0, 4, 6}},
        {{}, 6, 6, {}},
    };
    for (const Case& c : cases) {
        GameObject* root = Orders(c.orders);
        EXPECT_EQ(SceneUtil::AdjustRenderOrder(root, c.orderInLayer, true), c.returns);
        EXPECT_EQ(OrdersOf(root), c.after);
        // Removes the tree at once, since no frame is stepped in this loop to finish a deferred
        // destroy.
        GameObject::DestroyImmediate(root);
    }
    GameObject* root = Orders({3, 7});
    // Unlike the adjusting call, this flattens the tree: both carriers get 4 and their distance is
    // lost.
    SceneUtil::SetRenderOrder(root, 4, true);
    EXPECT_EQ(OrdersOf(root), (std::vector<int>{4, 4}));
    SceneUtil::SetRenderOrder(root->transform(), 9);  // not a carrier: ignored
    EXPECT_EQ(SceneUtil::GetRenderOrder(root->transform()), 0);
}

// Results lie between -360 and 0. Straight up is 90 - 360 = -270 and straight down is 270 - 360 =
// -90, but a direction along positive x gives 0 rather than -360. Depth is ignored, as the case
// with z 5 and -5 shows, and coinciding points give 0.
TEST_F(UtilSceneTest, Angle2DIsTheCounterClockwiseAngleMinus360) {
    struct Case {
        Vector3 from, to;
        float angle;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 0}, -270},  {{0, 0, 0}, {1, 0, 0}, 0},    {{0, 0, 0}, {0, -1, 0}, -90},
        {{1, 1, 5}, {0, 1, -5}, -180}, {{0, 0, 0}, {1, 1, 0}, -315}, {{2, 2, 0}, {2, 2, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SceneUtil::Angle2D(c.from, c.to), c.angle, 1e-3f) << c.to.x << "," << c.to.y;
}

TEST_F(UtilSceneTest, RotateTextureTurnsEveryPixelAQuarterClockwise) {
    Texture2D tex(3, 2);
    // Each pixel stores its own coordinates as its colour, so a swapped or mirrored pixel can't go
    // unnoticed.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) tex.SetPixel(x, y, {std::uint8_t(x), std::uint8_t(y), 7, 255});
    auto turned = SceneUtil::RotateTexture(tex);
    ASSERT_EQ(turned->width(), 2);
    ASSERT_EQ(turned->height(), 3);
    // Source pixel (x, y) lands at (y, 2 - x), because row 0 is at the bottom. For example (2, 1),
    // the top-right corner, moves to (1, 0), the bottom-right one.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(turned->GetPixel(y, 3 - 1 - x),
                      (Color32{std::uint8_t(x), std::uint8_t(y), 7, 255}));
    // The bottom-left corner goes to the top-left.
    EXPECT_EQ(turned->GetPixel(0, 2), tex.GetPixel(0, 0));
    EXPECT_EQ(SceneUtil::RotateTexture(Texture2D(0, 0))->width(), 0);
}

TEST_F(UtilSceneTest, ImagesThatFailAreLoggedAndLeaveNothingBehind) {
    test::LogRecorder logs;
    EXPECT_EQ(SceneUtil::GeTexByData("not a picture"), nullptr);
    auto* raw = GameObject::Create("panel")->AddComponent<RawImage>();
    // A texture and a partial uvRect are set first, so the checks can tell a real reset from
    // values that were never touched.
    raw->texture = std::make_shared<Texture2D>(4, 4);
    raw->uvRect = {0.5f, 0.5f, 0.5f, 0.5f};
    SceneUtil::SetRawImageByData(raw, "");
    EXPECT_EQ(raw->texture, nullptr);
    EXPECT_EQ(SceneUtil::Url2QRCode(std::string(4000, 'a'), 64, 64), nullptr);
    EXPECT_EQ(SceneUtil::Url2QRCode("", 64, 64), nullptr);  // no picture, no complaint
    auto errors = logs.Errors();
    // The errors are compared by index, so the order of the failing calls above matters: decoding,
    // then the raw image, then the QR text.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("Util.GeTexByData"), std::string::npos);
    EXPECT_NE(errors[1].find("'panel'"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("too long"), std::string::npos) << errors[2];

    // Good bytes show over the whole rectangle.
    Texture2D red(2, 1);
    red.SetPixel(0, 0, {255, 0, 0, 255});
    const auto png = red.EncodeToPNG();
    // The length is passed along because PNG data contains zero bytes, which would cut it short if
    // it were read as a C string.
    SceneUtil::SetRawImageByData(raw, {reinterpret_cast<const char*>(png.data()), png.size()});
    ASSERT_NE(raw->texture, nullptr);
    EXPECT_EQ(raw->texture->GetPixel(0, 0), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(raw->uvRect, (Rect{0, 0, 1, 1}));
    // Width and height differ on purpose: the picture takes the requested size even though a QR
    // code itself is square.
    auto qr = SceneUtil::Url2QRCode("https://example.invalid/x", 50, 40);
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->width(), 50);
    EXPECT_EQ(qr->height(), 40);
}

TEST_F(UtilSceneTest, EncodeTextureToPNGWritesToTheFolderOrThePath) {
    test::TempDir dir;
    Texture2D tex(2, 2);
    tex.SetPixel(1, 0, {1, 2, 3, 4});
    const std::string folder = (dir / "shots/new").string() + "/";
    // The test never creates shots/new, so this call also has to make the missing folders. The
    // folder string ends in a slash, and the name is passed separately; the next call passes the
    // complete file path instead.
    EXPECT_TRUE(SceneUtil::EncodeTextureToPNG(tex, folder, "a.png"));
    EXPECT_TRUE(SceneUtil::EncodeTextureToPNG(tex, (dir / "b.png").string(), ""));
    for (auto p : {dir / "shots/new/a.png", dir / "b.png"}) {
        const std::string bytes = test::ReadFile(p);
        auto back = Texture2D::Decode(
            "", {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, nullptr);
        ASSERT_NE(back, nullptr) << p;
        // The colour survives an alpha of 4, which shows that it is stored unmultiplied; scaling
        // 1, 2, 3 by 4/255 would round them to 0.
        EXPECT_EQ(back->GetPixel(1, 0), (Color32{1, 2, 3, 4}));
    }
    // Recording starts only here, so the count of one belongs to the failing write alone.
    test::LogRecorder logs;
    EXPECT_FALSE(SceneUtil::EncodeTextureToPNG(Texture2D(0, 0), (dir / "c.png").string(), ""));
    EXPECT_FALSE(std::filesystem::exists(dir / "c.png"));
    EXPECT_EQ(logs.Errors().size(), 1u);
}

TEST_F(UtilSceneTest, GetColliderNameFindsTheFishControllerAboveTheColliderUnderThePointer) {
    Screen::width = 200;
    Screen::height = 100;
    auto* camGo = GameObject::Create("Main Camera");
    // GetColliderName takes no camera, so the scene has to offer one marked as the main camera.
    camGo->tag = "MainCamera";
    camGo->AddComponent<Camera>();  // 20 x 10 world units around the origin

    auto* fish = GameObject::Create("fish_17");
    fish->AddComponent<FakeFishController>();
    auto* body = GameObject::Create("body");
    // The collider sits two levels below the controller, so the search must climb past body, which
    // has neither. The name returned is that of the controller's object, not of the collider's.
    body->SetParent(fish);
    auto* hitbox = GameObject::Create("hitbox");
    hitbox->SetParent(body);
    hitbox->AddComponent<BoxCollider2D>();
    auto* rock = GameObject::Create("rock");
    rock->transform()->set_position({5, 0, 0});
    rock->AddComponent<BoxCollider2D>();

    Application::SetPlatform(RuntimePlatform::LinuxPlayer);
    InputDriver::PointerMove(0, {100, 50});  // the origin
    // The step lets the engine take in the pointer event before the lookup; the same pairing
    // follows every move below.
    Loop::Step(0.02);
    EXPECT_EQ(SceneUtil::GetColliderName(), "fish_17");
    InputDriver::PointerMove(0, {150, 50});  // x = 5: no controller above
    Loop::Step(0.02);
    EXPECT_EQ(SceneUtil::GetColliderName(), "0");
    InputDriver::PointerMove(0, {100, 90});  // nothing there
    Loop::Step(0.02);
    EXPECT_EQ(SceneUtil::GetColliderName(), "0");

    // On this platform the position of pointer 0 alone is not enough: the lookup finds the fish
    // only once a touch is down, though the point is the same.
    Application::SetPlatform(RuntimePlatform::Android);
    InputDriver::PointerMove(0, {100, 50});
    Loop::Step(0.02);
    EXPECT_EQ(SceneUtil::GetColliderName(), "0");  // no touch
    InputDriver::PointerDown(1, {100, 50});
    Loop::Step(0.02);
    EXPECT_EQ(SceneUtil::GetColliderName(), "fish_17");
    InputDriver::PointerUp(1, {100, 50});
    Loop::Step(0.02);
    Loop::Step(0.02);
    EXPECT_TRUE(SceneUtil::IsPointerOverUIObject());  // no event system
    InputDriver::Reset();
}

TEST_F(UtilSceneTest, SceneHelpersFindArrangeAndMoveOut) {
    auto* root = GameObject::Create("root");
    auto* a = GameObject::Create("a");
    a->SetParent(root);
    auto* b = GameObject::Create("b");
    b->SetParent(a);
    auto* c = GameObject::Create("c");
    c->SetParent(root);
    EXPECT_EQ(SceneUtil::Child(root, "a/b"), b);
    EXPECT_EQ(SceneUtil::Child(nullptr, "a"), nullptr);
    EXPECT_EQ(SceneUtil::Peer(a, "c"), c);
    // Peer searches among the children of the parent. The root has no parent, so it yields null
    // even though "a" exists below it.
    EXPECT_EQ(SceneUtil::Peer(root, "a"), nullptr);
    SceneUtil::SetLayer(root, 5);
    EXPECT_EQ(b->layer, 5);
    EXPECT_EQ(c->layer, 5);

    SceneUtil::ClearChild(root);
    // Code that refills the root in the same frame still finds the old children beside the new
    // ones.
    EXPECT_EQ(root->children().size(), 2u);  // at the end of the frame
    Loop::Step(0.02);
    EXPECT_TRUE(root->children().empty());

    Screen::width = 200;
    Screen::height = 100;
    auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
    auto* fish = GameObject::Create("fish")->transform();
    struct Case {
        Vector3 at;
        int bodyWidth;
        float offset;
        float screenX;
    };
    // A bodyWidth of 2 forces the right side and 1 the left, while 0 picks the side the fish is
    // on. The offset counts from the screen edge, 200 + 30 = 230 or 0 - 30 = -30. A fish already
    // outside moves on from where it is: x = 15 is pixel 250, so an offset of 10 gives 260.
    const Case cases[] = {
        {{0, 0, 0}, 2, 30, 230},  {{0, 0, 0}, 1, 30, -30},  {{2, 0, 0}, 0, 30, 230},
        {{-2, 0, 0}, 0, 30, -30}, {{15, 0, 0}, 0, 10, 260}, {{-15, 0, 0}, 0, 10, -60},
    };
    for (const Case& k : cases) {
        fish->set_position(k.at);
        const Vector3 out = SceneUtil::PointToOutScreen(cam, fish, k.bodyWidth, false, k.offset);
        const Vector3 s = cam->WorldToScreenPoint(out);
        EXPECT_NEAR(s.x, k.screenX, 1e-3f) << k.at.x << " " << k.bodyWidth;
        EXPECT_NEAR(s.y, 50, 1e-3f);
    }
    // Replaces the random source with one that returns the highest value, so the vertical result
    // is repeatable: with no offset, the point lies on the top edge, pixel row 100.
    SceneUtil::randomInt = [](int n) { return n - 1; };
    const Vector3 up = SceneUtil::PointToOutScreen(cam, fish, 2, true, 0);
    EXPECT_NEAR(cam->WorldToScreenPoint(up).y, 100, 1e-3f);
}

TEST_F(UtilSceneTest, PointerWorldPointsThroughCamerasAndOnOverlays) {
    test::LogRecorder logs;
    Screen::width = 200;
    Screen::height = 100;
    Application::SetPlatform(RuntimePlatform::LinuxPlayer);
    InputDriver::PointerMove(0, {150, 75});
    Loop::Step(0.02);

    // A world-space rectangle on the plane z = 10, seen by a camera at the origin.
    auto* board = GameObject::Create("board");
    auto* canvas = board->AddComponent<Canvas>();
    canvas->renderMode = RenderMode::WorldSpace;
    auto* rt = RectTransform::Ensure(board);
    board->transform()->set_position({0, 0, 10});
    auto* cam = GameObject::Create("cam")->AddComponent<Camera>();  // 20 x 10 units, orthographic
    // Pixel (150, 75) is 50 right and 25 above the screen centre, which at 10 pixels per unit is
    // (5, 2.5); z comes from the plane of the board.
    const Vector3 p = SceneUtil::PointerToWorldInRect(rt, cam);
    EXPECT_NEAR(p.x, 5, 1e-4f);
    EXPECT_NEAR(p.y, 2.5f, 1e-4f);
    EXPECT_NEAR(p.z, 10, 1e-4f);

    // On an overlay canvas the camera is ignored: the point is in screen pixels.
    auto* panel = GameObject::Create("panel");
    panel->AddComponent<Canvas>();
    auto* overlay = RectTransform::Ensure(panel);
    const Vector3 o = SceneUtil::PointerToWorldInRect(overlay, cam);
    EXPECT_EQ(o, SceneUtil::PointerToWorldInRect(overlay, nullptr));
    EXPECT_NEAR(o.x, 150, 1e-3f);

    // The same screen point through two cameras: the depth carries over.
    auto* cam2 = GameObject::Create("cam2")->AddComponent<Camera>();
    cam2->orthographicSize = 10;  // 40 x 20 units
    // The point passes through pixel (150, 75) of the first camera. The second shows twice the
    // area, 5 pixels per unit, so 50 and 25 pixels from the centre become 10 and 5 units.
    const Vector3 q = SceneUtil::Pos2DTo3D(cam, cam2, {5, 2.5f, 4});
    EXPECT_NEAR(q.x, 10, 1e-4f);
    EXPECT_NEAR(q.y, 5, 1e-4f);
    EXPECT_NEAR(q.z, 4, 1e-4f);

    // Check2DHit3D only sees boxes on the layer named "3D".
    LayerMask::SetLayerName(9, "3D");
    // Stands in front of the other box on the same ray, so a cast without the layer filter would
    // stop here first.
    auto* near = GameObject::Create("near");
    near->transform()->set_position({10, 5, 20});
    near->AddComponent<BoxCollider>();
    auto* far = GameObject::Create("far");
    far->layer = 9;
    far->transform()->set_position({10, 5, 40});
    far->AddComponent<BoxCollider>();
    const RaycastHit hit = SceneUtil::Check2DHit3D({5, 2.5f, 0}, cam, cam2);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject(), far);
    // The box at z = 40 has its front face at 39.5, and the distance is measured from the near
    // clip plane, not from the camera's position.
    EXPECT_NEAR(hit.distance, 39.5f - cam2->nearClipPlane, 1e-3f);
    InputDriver::Reset();
}

TEST_F(UtilSceneTest, CreatRenderKeepsTheScreenShapeWithoutDepth) {
    struct Case {
        int w, h, rw, rh;
    };
    // Landscape screens up to 16:9 and the square one get 1920 by 1080. Wider ones keep the height
    // of 1080 and grow in width, as with 2400 by 1080, and a 1080 by 1920 screen gets an upright
    // texture. A screen of size zero falls back to 1920 by 1080.
    const Case cases[] = {
        {1920, 1080, 1920, 1080}, {1280, 720, 1920, 1080},  {1024, 768, 1920, 1080},
        {1920, 1200, 1920, 1080}, {1080, 1080, 1920, 1080}, {2160, 1080, 2160, 1080},
        {2400, 1080, 2400, 1080}, {1080, 1920, 1080, 1920}, {0, 0, 1920, 1080}};
    for (const Case& c : cases) {
        Screen::width = c.w;
        Screen::height = c.h;
        auto rt = SceneUtil::CreatRender();
        EXPECT_EQ(rt->width(), c.rw);
        EXPECT_EQ(rt->height(), c.rh);
        EXPECT_EQ(rt->depth, 0);
    }
    SceneUtil::ChangeScreen(false);
    EXPECT_EQ(Screen::orientation, ScreenOrientation::AutoRotation);
    EXPECT_FALSE(Screen::autorotateToPortrait);
    EXPECT_TRUE(Screen::autorotateToLandscapeRight);
    SceneUtil::ChangeScreen(true);
    EXPECT_EQ(Screen::orientation, ScreenOrientation::Portrait);
}

TEST_F(UtilSceneTest, VideoHelpersPlayStopAndReportTheEnd) {
    // Fixes every clip at 0.3 seconds, so the end can be timed without decoding a real video.
    VideoPlayer::lengthOf = [](const VideoPlayer&) { return 0.3; };
    auto* target = GameObject::Create("screen");
    auto* player = target->AddComponent<VideoPlayer>();
    int ends = 0;
    // The counter is captured by reference, so it has to outlive every step that may fire the
    // callback.
    SceneUtil::VideoLoopPointReached(player, [&] { ++ends; });
    SceneUtil::VideoLoopPointReached(player, nullptr);  // no callback: nothing to call
    SceneUtil::VedioPlay(target, int(VideoPlayer::FileLocation::RelativeToStreamingAssetsFolder),
                         "v/intro.mp4");
    EXPECT_EQ(player->url, Application::streamingAssetsPath() + "/v/intro.mp4");
    EXPECT_TRUE(player->isPlaying());
    // Four steps of 0.1 pass the end at 0.3 once, with a step to spare for rounding. The null
    // registration above did not displace the first callback, or the count would stay at 0.
    for (int i = 0; i < 4; ++i) Loop::Step(0.1);
    EXPECT_EQ(ends, 1);
    SceneUtil::VedioPlay(target, 0, "/abs.mp4");
    SceneUtil::VedioStop(target);
    EXPECT_FALSE(player->isPlaying());
    SceneUtil::VedioPlay(nullptr, 0, "x");  // nothing to play on
}

}  // namespace
}  // namespace reef
