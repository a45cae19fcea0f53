/*
 * Checks when a video player reports its end and how it builds file paths. Playback is driven by
 * loop steps against the length given by the static lengthOf hook, so no video is decoded. A
 * length of 0 or less than known means there is no end to reach.
 */
#include "engine/render/video_player.h"

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "tests/support/engine_test.h"

namespace reef {
namespace {

class VideoPlayerTest : public test::EngineTest {};

TEST_F(VideoPlayerTest, ReachesItsLoopPointOnceTheLengthHasPlayed) {
    auto* player = GameObject::Create("video")->AddComponent<VideoPlayer>();
    int ends = 0;
    player->loopPointReached.AddListener([&](VideoPlayer* p) {
        EXPECT_EQ(p, player);
        ++ends;
    });
    EXPECT_FALSE(player->isPlaying());  // no source yet

    // Only this path has a length, 1 s. The player hands itself to the hook, so the length can
    // depend on its url.
    VideoPlayer::lengthOf = [](const VideoPlayer& p) { return p.url == "/abs/intro.mp4" ? 1 : 0; };
    player->OpenVideoFromFile(VideoPlayer::FileLocation::AbsolutePathOrURL, "/abs/intro.mp4");
    EXPECT_TRUE(player->isPlaying());
    for (int i = 0; i < 9; ++i) Loop::Step(0.1);
    EXPECT_EQ(ends, 0);
    // Ten steps of 0.1 can add up to slightly less than 1 in floating point, so an eleventh makes
    // sure the end is passed.
    Loop::Step(0.1);
    Loop::Step(0.1);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player->isPlaying());

    player->isLooping = true;
    // Stop puts the time back to 0, so the loop points below are counted from a fresh start.
    player->Stop();
    player->Play();
    // In 2.5 s the 1 s clip wraps twice, which adds 2 to the one end already counted.
    for (int i = 0; i < 25; ++i) Loop::Step(0.1);
    EXPECT_EQ(ends, 3);  // at 1 s and 2 s, still playing
    EXPECT_TRUE(player->isPlaying());

    player->Stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->time, 0);
}

TEST_F(VideoPlayerTest, UnknownLengthNeverEndsAndPathsResolveByLocation) {
    auto* player = GameObject::Create("video")->AddComponent<VideoPlayer>();
    int ends = 0;
    player->loopPointReached.AddListener([&](VideoPlayer*) { ++ends; });
    player->OpenVideoFromFile(VideoPlayer::FileLocation::RelativeToPersistentDataFolder, "a.mp4");
    EXPECT_EQ(player->url, Application::persistentDataPath() + "/a.mp4");
    // Twenty seconds pass, but without a known length there is no point at which to end, so the
    // player just keeps playing.
    for (int i = 0; i < 20; ++i) Loop::Step(1);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(VideoPlayer::ResolvePath(VideoPlayer::FileLocation::RelativeToStreamingAssetsFolder,
                                       "b.mp4"),
              Application::streamingAssetsPath() + "/b.mp4");
}

}  // namespace
}  // namespace reef
