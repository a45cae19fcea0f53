// The sound manager's main-thread cost per frame with 32 effect channels playing on the dummy
// driver (mixed on SDL's audio thread, never heard). "Wait": every channel is asked again with
// `wait` (a shot sound fired each frame while it still plays) and the volumes are refreshed;
// "Restart": every channel restarts its clip (far more than a game does in one frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/io/binary_io.h"
#include "engine/io/prefs.h"
#include "resources/sound_manager.h"

namespace reef {
namespace {

constexpr int kChannels = 32;

std::shared_ptr<AudioClip> Tone(const std::string& name) {
    const std::uint32_t frames = 44100 * 2;
    ByteWriter w;
    w.Bytes("RIFF");
    w.U32(36 + frames * 2);
    w.Bytes("WAVEfmt ");
    w.U32(16);
    w.U16(1);
    w.U16(1);
    w.U32(44100);
    w.U32(44100 * 2);
    w.U16(2);
    w.U16(16);
    w.Bytes("data");
    w.U32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i)
        w.U16(std::uint16_t(std::int16_t(8000 * std::sin(i * 0.06))));
    return AudioClip::Decode(name, w.Take(), nullptr);
}

struct Fixture {
    Fixture() {
        MainThread::Claim();
        AudioDevice::Configure("dummy");
        PlayerPrefs::SetFloat("SoundVal", 0.5f);
        manager = GameObject::Create("GameManager")->AddComponent<SoundManager>();
        for (int i = 0; i < kChannels; ++i) {
            clips.push_back(Tone("sfx" + std::to_string(i)));
            manager->PlayAudio(clips.back(), i + 1, true, false);
        }
    }
    ~Fixture() {
        World::Get().Clear();
        AudioDevice::Close();
    }
    SoundManager* manager = nullptr;
    std::vector<std::shared_ptr<AudioClip>> clips;
};

void BM_SoundManagerFrameWait(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        for (int i = 0; i < kChannels; ++i) f.manager->PlayAudio(f.clips[i], i + 1, true, true);
        f.manager->UpdateAudioVal();
        benchmark::DoNotOptimize(f.manager->AudioIsTrue("sfx7"));
    }
    state.counters["channels"] = kChannels;
}
BENCHMARK(BM_SoundManagerFrameWait)->Unit(benchmark::kMicrosecond);

void BM_SoundManagerFrameRestart(benchmark::State& state) {
    Fixture f;
    for (auto _ : state)
        for (int i = 0; i < kChannels; ++i) f.manager->PlayAudio(f.clips[i], i + 1, true, false);
    state.counters["channels"] = kChannels;
}
BENCHMARK(BM_SoundManagerFrameRestart)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace reef
