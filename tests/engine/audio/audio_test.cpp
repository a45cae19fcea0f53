/*
 * Covers decoding of audio clips and their playback through a source component. The Ogg Vorbis
 * input is encoded in memory by a helper, so length, channel count and loudness are known in
 * advance and no sound file is needed. The clip tests follow the sample data through decode,
 * unload, reload and destroy, and check the error text for input that is not audio; the source
 * test then plays such a clip and destroys objects during playback.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/assets/asset.h"
#include "engine/assets/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"

namespace reef::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// An Ogg Vorbis stream of a stereo 441 Hz sine at `amplitude`, encoded here.
std::string OggSine(double seconds, float amplitude) {
    // Follows the libvorbis encoding order: set up the encoder, write three header packets, submit
    // the samples, then drain blocks into packets and packets into pages. Bytes are gathered page
    // by page in the returned string.
    vorbis_info vi;
    vorbis_info_init(&vi);
    EXPECT_EQ(vorbis_encode_init_vbr(&vi, 2, 44100, 0.4f), 0);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    std::string out;
    ogg_page page;
    auto append = [&] {
        out.append(reinterpret_cast<const char*>(page.header), std::size_t(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), std::size_t(page.body_len));
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    // The three headers must be the first packets, in this order. The flush after them ends the
    // page early, because Ogg Vorbis requires the audio data to begin on a new page.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    while (ogg_stream_flush(&os, &page)) append();
    // 0.5 seconds gives 22050 frames, the number the clip must report after decoding.
    const int frames = int(seconds * 44100);
    float** buffer = vorbis_analysis_buffer(&vd, frames);
    for (int i = 0; i < frames; ++i)
        buffer[0][i] = buffer[1][i] = amplitude * float(std::sin(2 * M_PI * 441 * i / 44100.0));
    vorbis_analysis_wrote(&vd, frames);
    // Writing zero samples marks the end of the stream; without it the encoder would keep its last
    // samples waiting for more input.
    vorbis_analysis_wrote(&vd, 0);
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&vd, &packet)) {
            ogg_stream_packetin(&os, &packet);
            while (ogg_stream_pageout(&os, &page)) append();
        }
    }
    while (ogg_stream_flush(&os, &page)) append();
    // Taken down in the reverse order of setup, as the block refers to the encoder state and that
    // state to the info.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

TEST(AudioClipTest, OggVorbisDecodesUnloadsAndLoadsAgain) {
    std::string error;
    auto clip = AudioClip::Decode("sine", OggSine(0.5, 0.5f), &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 44100);
    EXPECT_EQ(clip->samples(), 22050);
    float peak = 0;
    for (float v : clip->GetData()) peak = std::max(peak, std::abs(v));
    // Vorbis is lossy, so the peak is only near the amplitude that went in.
    EXPECT_NEAR(peak, 0.5f, 0.05f);
    EXPECT_EQ(AssetTypeForFile("Shot.OGG"), AssetType::Audio);

    // Unloading frees the samples but keeps the description, so the frame count still answers.
    // Reloading restores 22050 frames of two 16-bit channels, 4 bytes a frame. After Destroy a
    // reload must fail.
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_EQ(clip->loadState(), AudioDataLoadState::Unloaded);
    EXPECT_TRUE(clip->pcm().empty());
    EXPECT_EQ(clip->samples(), 22050);
    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_EQ(clip->pcm().size(), 22050u * 4);
    clip->Destroy();
    EXPECT_FALSE(clip->LoadAudioData());
}

TEST(AudioClipTest, FilesThatAreNotAudioOrDoNotDecodeSayWhy) {
    const std::string ogg = OggSine(0.5, 0.5f);
    // The WAV bytes hold zeros, so their length of 12 is given; otherwise the string would end at
    // the first zero.
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"text", "hello, not a sound", "not audio"},
        {"empty", "", "not audio"},
        {"Ogg page of garbage", "OggS" + std::string(200, '\x11'), "not an Ogg Vorbis stream"},
        {"headers only", ogg.substr(0, 300), "Ogg Vorbis"},
        {"broken WAV", std::string("RIFF\x04\0\0\0WAVE", 12), "no format chunk"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(AudioClip::Decode("x", c.bytes, &error)) << c.what;
        EXPECT_THAT(error, HasSubstr(c.error)) << c.what;
    }

    TempDir dir;
    std::string error;
    auto clip = AudioClip::LoadFromFile(dir.Write("sfx/Shot.ogg", ogg).string(), &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name(), "Shot");
    EXPECT_FALSE(AudioClip::LoadFromFile((dir / "none.wav").string(), &error));
    EXPECT_THAT(error, HasSubstr("none.wav"));
    EXPECT_FALSE(AudioClip::LoadFromFile(dir.Write("a.wav", "text").string(), &error));
    EXPECT_THAT(error, HasSubstr("a.wav: not audio"));
}

class AudioSourceTest : public EngineTest {
protected:
    LogRecorder logged;
    // Null if decoding fails, which is why the test asserts it first.
    std::shared_ptr<AudioClip> clip = AudioClip::Decode("sine", OggSine(0.5, 0.5f), nullptr);
};

TEST_F(AudioSourceTest, PlaysOnTheDummyDriverAndStopsWhenDestroyedWhilePlaying) {
    ASSERT_TRUE(clip);
    auto* go = GameObject::Create("speaker");
    auto* source = go->AddComponent<AudioSource>();
    source->Play();  // no clip
    EXPECT_THAT(logged.Errors(), ::testing::ElementsAre(HasSubstr("'speaker' has no clip")));
    source->set_clip(clip);
    source->set_loop(true);
    source->set_volume(2);
    EXPECT_EQ(source->volume(), 1.0f);
    source->Play();
    EXPECT_TRUE(AudioDevice::isOpen());
    EXPECT_TRUE(source->isPlaying());
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    clip->UnloadAudioData();  // the source keeps its converted copy
    EXPECT_TRUE(source->isPlaying());
    // Destroying the object during looped playback must end the use of its sound before the clip
    // is destroyed on the next line.
    GameObject::DestroyImmediate(go);
    clip->Destroy();  // nothing left to play from
    auto* again = GameObject::Create("again")->AddComponent<AudioSource>();
    again->set_clip(clip);
    // The clip is destroyed, so this logs the second error; the first came from playing without a
    // clip.
    again->Play();
    EXPECT_FALSE(again->isPlaying());
    EXPECT_EQ(logged.Errors().size(), 2u);
}

}  // namespace
}  // namespace reef::test
