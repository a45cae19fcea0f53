#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/lua_assets.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/physics/lua_physics.h"
#include "engine/render/lua_render.h"
#include "engine/render/lua_video.h"
#include "engine/render/render_registry.h"
#include "engine/render/video_player.h"
#include "engine/ui/lua_ui.h"
#include "tests/binding/binding_fixture.h"
#include "util/lua_util.h"

namespace reef {
namespace {

class LuaUtilSceneTest : public test::BindingTest {
protected:
    LuaUtilSceneTest() : BindingTest(test::TestClock::Manual) {}
    void SetUp() override {
        BindingTest::SetUp();
        RegisterRenderComponents();
        lua::BindAssets(L());
        lua::BindUi(L());
        lua::BindRender(L());
        lua::BindPhysics(L());
        lua::BindVideo(L());
        BindUtil(L());
    }
};

TEST_F(LuaUtilSceneTest, ScriptsFindObjectsRenumberAndReplaceComponents) {
    Run(R"(
        root = GameObject.New("root")
        local function child(name, order)
            local go = GameObject.New(name)
            go.transform:SetParent(root.transform)
            go:AddComponent(SpriteRenderer).sortingOrder = order
            return go
        end
        a, b, c, d = child("a", 5), child("b", 5), child("c", 9), child("d", 2)
        last = Util.UpdateRenderOrder(root, 10, true)
        shifted = Util.AdjustRenderOrder(root, 20, true)
        found = Util.Get(root, "c", SpriteRenderer)
        viaComponent = Util.Child(a.transform, "..") -- no such child
        peer = Util.Peer(a, "d")
        first = a:AddComponent(BoxCollider2D)
        second = Util.Add(a, BoxCollider2D)
    )");
    ExpectFacts({
        "last == 13",
        "Util.GetRenderOrder(d:GetComponent(SpriteRenderer)) == 20",
        "Util.GetRenderOrder(c:GetComponent(SpriteRenderer)) == 22",
        "shifted == 29",
        "found == c:GetComponent(SpriteRenderer)",
        "viaComponent == nil and peer == d",
        "second ~= first and a:GetComponent(BoxCollider2D) == second",
        "math.abs(Util.Angle2D(Vector3.New(0, 0, 0), Vector3.New(0, 1, 0)) + 270) < 1e-3",
        "Util.Url2QRCode('', 8, 8) == nil",
        "Util.Url2QRCode('x', 21, 29) ~= nil",
        "Util.CreatRender().depth == 0",
        "Util.GeTexByData('nope') == nil",
    });
}

TEST_F(LuaUtilSceneTest, VideoLoopPointReachedCallsTheScript) {
    VideoPlayer::lengthOf = [](const VideoPlayer&) { return 0.2; };
    Run(R"(
        screen = GameObject.New("screen")
        player = screen:AddComponent(VideoPlayer)
        ends = 0
        Util.VideoLoopPointReached(player, function() ends = ends + 1 end)
        Util.VedioPlay(screen, VideoPlayer.FileLocation.AbsolutePathOrURL, "/v.mp4")
    )");
    for (int i = 0; i < 3; ++i) Loop::Step(0.1);
    ExpectFacts({"ends == 1", "not player.isPlaying"});
    Run("Util.VedioPlay(screen, 0, '/v.mp4'); Util.VedioStop(screen)");
    ExpectFacts({"not player.isPlaying"});
}

}  // namespace
}  // namespace reef
