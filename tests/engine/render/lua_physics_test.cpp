/*
 * Drives the physics and video bindings from Lua. Each test runs a script that leaves its results
 * in globals, then checks Lua expressions on those globals with ExpectFacts; C++ steps the loop or
 * destroys objects in between. The tables must be bound in SetUp before a script names them.
 */
#include "engine/physics/lua_physics.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/lua_assets.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/render/lua_video.h"
#include "engine/render/video_player.h"
#include "tests/binding/binding_fixture.h"

namespace reef {
namespace {

class LuaPhysicsTest : public test::BindingTest {
protected:
    LuaPhysicsTest() : BindingTest(test::TestClock::Manual) {}
    void SetUp() override {
        BindingTest::SetUp();
        Time::setFixedDeltaTime(0.02f);
        lua::BindAssets(L());
        lua::BindPhysics(L());
        lua::BindVideo(L());
    }
};

TEST_F(LuaPhysicsTest, ScriptsBuildCollidersQueryThemAndHoldHitsWeakly) {
    // The 2 x 2 box at x = 3 covers x from 2 to 4 and y from -1 to 1, so the ray along x hits at 2
    // and the one along y misses.
    Run(R"(
        fish = GameObject.New("fish")
        fish.transform.position = Vector3.New(3, 0, 0)
        box = fish:AddComponent(BoxCollider2D)
        box.size = Vector2.New(2, 2)
        hit = Physics2D.Raycast(Vector2.New(0, 0), Vector2.New(1, 0))
        miss = Physics2D.Raycast(Vector2.New(0, 0), Vector2.New(0, 1), 10, Physics2D.AllLayers)
        body = fish:AddComponent(Rigidbody2D)
        body.bodyType = RigidbodyType2D.Kinematic
        cube = GameObject.New("cube")
        cube.transform.position = Vector3.New(0, 0, 10)
        cube:AddComponent(BoxCollider)
        ok, hit3 = Physics.Raycast(Ray.New(Vector3.New(0, 0, 0), Vector3.New(0, 0, 1)))
        nok, none3 = Physics.Raycast(Ray.New(Vector3.New(0, 0, 0), Vector3.New(0, 1, 0)), 100, -1)
    )");
    // Mask 2 is bit 1, meaning layer 1, which the fish is not on. The default mask -5 has each bit
    // set but bit 2, so it skips layer 2. The cube's near face is at 10 - 0.5 = 9.5.
    ExpectFacts({
        "hit.collider == box",
        "hit.transform == fish.transform",
        "math.abs(hit.distance - 2) < 1e-4 and math.abs(hit.point.x - 2) < 1e-4",
        "miss.collider == nil",
        "Physics2D.OverlapPoint(Vector2.New(3.5, 0.5)) == box",
        "Physics2D.OverlapPoint(Vector2.New(3.5, 0.5), 2) == nil",
        "box:OverlapPoint(Vector2.New(2.1, -0.9))",
        "box.attachedRigidbody == body and body.isKinematic",
        "Physics2D.DefaultRaycastLayers == -5",
        "ok == true and math.abs(hit3.distance - 9.5) < 1e-4 and hit3.collider.gameObject == cube",
        "nok == false and none3 == nil",
    });
    // The script still holds the hit, but its collider and transform must now read as nil instead
    // of pointing at destroyed objects.
    Run("Object.DestroyImmediate(fish)");
    ExpectFacts({"hit.collider == nil", "hit.transform == nil"});
}

TEST_F(LuaPhysicsTest, VideoPlayerEventsAndTextureAdditions) {
    // The player asks this hook for the clip's length, so no real video file is needed.
    VideoPlayer::lengthOf = [](const VideoPlayer&) { return 0.5; };
    Run(R"(
        player = GameObject.New("video"):AddComponent(VideoPlayer)
        ends = 0
        player.loopPointReached:AddListener(function(p) ends = ends + 1; last = p end)
        player:OpenVideoFromFile(VideoPlayer.FileLocation.AbsolutePathOrURL, "/v/intro.mp4")
        rt = RenderTexture.New(64, 32, 0)
        rt.filterMode = FilterMode.Point
    )");
    // One second passes, twice the clip's length. The player isn't looping, so the end is reported
    // once and it stops.
    for (int i = 0; i < 10; ++i) Loop::Step(0.1);
    ExpectFacts({
        "ends == 1 and last == player and not player.isPlaying",
        "player.url == '/v/intro.mp4'",
        "rt.depth == 0",
        "rt.filterMode == FilterMode.Point",
    });
}

}  // namespace
}  // namespace reef
