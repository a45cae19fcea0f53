/*
 * Tests SoundManager from stored volume to mixed samples. Clips are generated in memory as WAV
 * data. Channel 0 is the music source with the "BgmVal" volume, and other channel numbers are
 * effect sources, made on first use, with the "SoundVal" volume. Most tests only look at the state
 * of the sources. The last fixture plays through SDL's disk driver from a script and measures the
 * loudest sample written to the file.
 */
#include "resources/sound_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "binding/lua_engine.h"
#include "binding/state.h"
#include "engine/assets/audio_clip.h"
#include "engine/assets/lua_assets.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/lua_audio.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/io/binary_io.h"
#include "engine/io/prefs.h"
#include "resources/lua_sound.h"
#include "tests/startup/startup_fixture.h"

namespace reef::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A stereo 16-bit WAV tone at 44.1 kHz: a square wave of `amplitude` (0 to 1).
std::shared_ptr<AudioClip> Tone(const std::string& name, double seconds, double amplitude) {
    // Each frame is 4 bytes, two channels of 16 bits. Two seconds are 88200 frames, or 352800
    // bytes of data.
    const std::uint32_t frames = std::uint32_t(seconds * 44100);
    ByteWriter w;
    w.Bytes("RIFF");
    // The RIFF size counts all that follows this field: 36 bytes of headers plus the samples.
    w.U32(36 + frames * 4);
    w.Bytes("WAVEfmt ");
    // The format chunk: 16 bytes long, PCM, two channels, 44100 frames a second, 176400 bytes a
    // second, 4 bytes a frame and 16 bits a sample.
    w.U32(16);
    w.U16(1);
    w.U16(2);
    w.U32(44100);
    w.U32(44100 * 4);
    w.U16(4);
    w.U16(16);
    w.Bytes("data");
    w.U32(frames * 4);
    // An amplitude of 0.5 gives 16383.5, which lround takes away from zero to 16384.
    const auto level = std::int16_t(std::lround(amplitude * 32767));
    for (std::uint32_t i = 0; i < frames; ++i) {
        // 50 frames low, then 50 high: a period of 100 frames, or 441 Hz.
        const std::int16_t v = (i / 50) % 2 ? level : std::int16_t(-level);
        w.U16(std::uint16_t(v));
        w.U16(std::uint16_t(v));
    }
    std::string error;
    auto clip = AudioClip::Decode(name, w.Take(), &error);
    EXPECT_TRUE(clip) << error;
    return clip;
}

class SoundManagerTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        RegisterSoundManager();
        sm = GameObject::Create("GameManager")->AddComponent<SoundManager>();
        Loop::Step(0.02);  // Start adds the music source
    }
    // at throws for an unknown channel, so a wrong number fails the test instead of adding an
    // empty entry.
    AudioSource* Channel(int id) { return sm->sourceList.at(id).get(); }

    SoundManager* sm = nullptr;
    // Built anew for each test, because some tests unload or destroy their clips.
    std::shared_ptr<AudioClip> hit = Tone("hit", 2, 0.5), coin = Tone("coin", 2, 0.5),
                               music = Tone("music", 2, 0.5);
};

TEST_F(SoundManagerTest, ChannelsTakeTheStoredVolumesAndWaitLeavesAPlayingClip) {
    ASSERT_TRUE(sm->BgmSource);
    sm->PlayAudio(hit, 3, false, true);  // no "SoundVal" stored: silent
    AudioSource* three = Channel(3);
    EXPECT_TRUE(three->isPlaying());
    EXPECT_EQ(three->volume(), 0.0f);

    PlayerPrefs::SetFloat("SoundVal", 0.75f);
    PlayerPrefs::SetFloat("BgmVal", 0.25f);
    sm->PlayAudio(hit, 3, false, true);  // still playing: left alone
    EXPECT_EQ(three->volume(), 0.0f);
    sm->PlayAudio(hit, 3, true, false);  // restarted
    EXPECT_EQ(three->volume(), 0.75f);
    EXPECT_TRUE(three->loop());
    // Restarting reuses the channel's source, so pointers to it stay valid.
    EXPECT_EQ(Channel(3), three);

    // Channel 0 goes to BgmSource and takes "BgmVal" instead of "SoundVal".
    sm->PlayAudio(music, 0, true, false);
    EXPECT_EQ(sm->BgmSource->clip(), music);
    EXPECT_EQ(sm->BgmSource->volume(), 0.25f);
    EXPECT_TRUE(sm->BgmSource->isPlaying());
    sm->PlayAudio(music, 0, true, false);  // the same music restarts
    EXPECT_TRUE(sm->BgmSource->enabled() && sm->BgmSource->isPlaying());

    // A number already in use is refused, and 0 is refused because it belongs to the music.
    EXPECT_THROW(sm->AddSource(3), Error);
    EXPECT_THROW(sm->AddSource(0), Error);
    sm->PlayAudio(coin, 7, false, false);
    // A null clip is reported and leaves no channel behind.
    sm->PlayAudio(nullptr, 8, false, false);
    EXPECT_EQ(sm->sourceList.count(8), 0u);
    EXPECT_THAT(Errors(), ::testing::ElementsAre(HasSubstr("no clip for channel 8")));

    sm->SetAudioValue("BgmVal", 0.5f);
    EXPECT_EQ(sm->BgmSource->volume(), 0.5f);
    EXPECT_EQ(Channel(7)->volume(), 0.75f);
    // Any name other than "BgmVal" sets the effect channels and leaves the music alone.
    sm->SetAudioValue("anything", 0.125f);
    EXPECT_EQ(sm->BgmSource->volume(), 0.5f);
    EXPECT_EQ(Channel(3)->volume(), 0.125f);
    EXPECT_EQ(Channel(7)->volume(), 0.125f);
    sm->UpdateAudioVal();  // effects follow "SoundVal", not the music's value
    EXPECT_EQ(Channel(3)->volume(), 0.75f);
    EXPECT_EQ(sm->BgmSource->volume(), 0.5f);
}

TEST_F(SoundManagerTest, StopAudioAudioIsTrueAndDeleteAudioGoByClipName) {
    sm->PlayAudio(hit, 1, false, false);
    sm->PlayAudio(hit, 2, false, false);
    sm->PlayAudio(coin, 3, false, false);
    // The flag chooses the direction: true stops every channel holding a clip of this name, false
    // plays them again.
    sm->StopAudio("hit", true);
    EXPECT_FALSE(Channel(1)->isPlaying());
    EXPECT_FALSE(Channel(2)->isPlaying());
    EXPECT_TRUE(Channel(3)->isPlaying());
    sm->StopAudio("hit", false);
    EXPECT_TRUE(Channel(1)->isPlaying() && Channel(2)->isPlaying());
    Channel(3)->Stop();
    EXPECT_TRUE(sm->AudioIsTrue("coin"));  // held, not playing
    EXPECT_FALSE(sm->AudioIsTrue("Coin"));

    AudioSource* kept = Channel(3);
    sm->DeleteAudio("hit");
    // A frame lets the destruction of the removed sources finish before the survivors are checked.
    Loop::Step(0.02);
    EXPECT_EQ(sm->sourceList.size(), 1u);
    EXPECT_FALSE(sm->AudioIsTrue("hit"));
    EXPECT_EQ(Channel(3), kept);
    EXPECT_TRUE(sm->alive() && sm->BgmSource);
    sm->PlayAudio(hit, 1, false, false);  // a new channel 1
    EXPECT_TRUE(Channel(1)->isPlaying());
}

TEST_F(SoundManagerTest, StopAllUnloadsAndLoadAllReportsWhatCannotLoad) {
    sm->PlayAudio(music, 0, true, false);
    sm->PlayAudio(hit, 1, false, false);
    sm->StopAll();
    // StopAll also releases the sample data and takes the clips off their sources, so the next use
    // has to load them again.
    EXPECT_EQ(hit->loadState(), AudioDataLoadState::Unloaded);
    EXPECT_EQ(music->loadState(), AudioDataLoadState::Unloaded);
    EXPECT_FALSE(Channel(1)->clip() || sm->BgmSource->clip());
    EXPECT_TRUE(hit->LoadAudioData());  // the data comes back from the kept file bytes
    EXPECT_EQ(hit->pcm().size(), std::size_t(2 * 44100 * 4));

    sm->PlayAudio(coin, 2, false, false);
    // The channel still holds the destroyed clip, so LoadAll has one failure to report. Channel 1,
    // emptied by StopAll, adds none.
    coin->Destroy();
    sm->LoadAll();
    EXPECT_THAT(Errors(), ::testing::ElementsAre(HasSubstr("load item clip failed")));
}

TEST_F(SoundManagerTest, ASourceDestroyedWhilePlayingIsForgotten) {
    sm->PlayAudio(hit, 4, true, false);
    // Only the source goes, behind the manager's back. The manager has to drop its entry, and the
    // next play on channel 4 makes a new source.
    GameObject::DestroyImmediate(Channel(4));
    EXPECT_FALSE(sm->AudioIsTrue("hit"));
    EXPECT_EQ(sm->sourceList.count(4), 0u);
    sm->PlayAudio(hit, 4, true, false);
    EXPECT_TRUE(Channel(4)->isPlaying());
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(SoundManagerTest, WithoutADeviceTheGameRunsSilentByTheClock) {
    AudioDevice::Configure("no-such-driver");
    sm->PlayAudio(hit, 1, false, false);
    sm->PlayAudio(coin, 2, false, false);
    EXPECT_FALSE(AudioDevice::isOpen());
    EXPECT_TRUE(Channel(1)->isPlaying());
    // Two clips were started but one warning is expected, so the missing device is reported once
    // and not for each play.
    EXPECT_THAT(logged.Warnings(),
                ::testing::ElementsAre(HasSubstr("no output device (driver no-such-driver")));
    // The clip is still playing and the last argument asks to wait, so this does not restart its
    // clock. After steps of 1.5 and 1.0 seconds channel 1 is past its 2 seconds. Channel 2 is
    // paused during the second step and has half a second left.
    sm->PlayAudio(hit, 1, false, true);
    Loop::Step(1.5);
    Channel(2)->Pause();
    Loop::Step(1.0);
    EXPECT_FALSE(Channel(1)->isPlaying());  // its 2 seconds are over
    Channel(2)->UnPause();
    EXPECT_TRUE(Channel(2)->isPlaying());  // 1.5 of its 2 seconds played
    EXPECT_THAT(Errors(), IsEmpty());
}

// Scripts play a clip through the manager on SDL's disk driver; the mixed samples are read back.
class SoundOnDiskTest : public SoundManagerTest {
protected:
    void SetUp() override {
        SoundManagerTest::SetUp();
        state = std::make_unique<lua::State>();
        lua::BindEngine(state->L());
        state->Start();
        lua::BindAssets(state->L());
        lua::BindAudio(state->L());
        BindSound(state->L());
    }
    void TearDown() override {
        // The state holds references to clips and sources, so it goes before the base class tears
        // the world down.
        state.reset();
        SoundManagerTest::TearDown();
    }
    // The loudest output sample while the script's clip plays for a fifth of a second.
    int PeakWhilePlaying(float storedVolume) {
        // Each run writes its own file, so samples from an earlier volume cannot be read by
        // mistake.
        const std::string file = (dir / ("out" + std::to_string(++runs) + ".raw")).string();
        AudioDevice::Configure("disk", file);
        PlayerPrefs::SetFloat("SoundVal", storedVolume);
        lua_State* L = state->L();
        lua::Push(L, hit);
        lua_setglobal(L, "clip");
        state->DoString(R"(
            local sm = GameObject.Find("GameManager"):GetComponent(SoundManager)
            sm:PlayAudio(clip, 5, true, false)
            assert(sm.sourceList[5].isPlaying)
        )",
                        "=sound");
        // A real wait and not Loop::Step: the device takes its samples in real time.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Closed before reading, so that the file is complete.
        AudioDevice::Close();
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_GT(bytes.size(), 4096u) << "the disk driver wrote too little";
        int peak = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            // Samples are stored low byte first. The casts to an unsigned byte keep a negative
            // char from spreading its sign into the upper half; the outer cast then restores the
            // sample's own sign.
            const auto s = std::int16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
            peak = std::max(peak, std::abs(int(s)));
        }
        return peak;
    }
    std::unique_ptr<lua::State> state;
    int runs = 0;
};

TEST_F(SoundOnDiskTest, MixedSamplesFollowTheStoredVolume) {
    const int full = 16384;  // the clip's level (0.5)
    const int half = PeakWhilePlaying(0.5f);
    // The tolerance is a twentieth of full level: 8192 give or take 819.
    EXPECT_NEAR(half, full / 2, full / 20);
    EXPECT_NEAR(PeakWhilePlaying(1.0f), full, full / 20);
    EXPECT_EQ(PeakWhilePlaying(0.0f), 0);
    EXPECT_THAT(Errors(), IsEmpty());
}

}  // namespace
}  // namespace reef::test
