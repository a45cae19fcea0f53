#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/asset.h"

namespace reef {

// A sound decoded from a WAV file: its format and its interleaved PCM data, unchanged.
class AudioClip : public Asset {
public:
    std::string TypeName() const override { return "AudioClip"; }

    // Reads a RIFF/WAVE file (PCM 8/16/24/32-bit or 32-bit float, also in the extensible
    // format). nullptr with `error` set for anything else.
    static std::shared_ptr<AudioClip> FromWav(std::string name, std::span<const std::uint8_t> wav,
                                              std::string* error);

    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    int bitsPerSample() const { return bitsPerSample_; }
    bool isFloat() const { return float_; }
    // Sample frames per channel.
    std::int64_t samples() const { return samples_; }
    // Seconds.
    double length() const { return frequency_ > 0 ? double(samples_) / frequency_ : 0.0; }
    // The data chunk, cut to whole frames.
    const std::vector<std::uint8_t>& pcm() const { return pcm_; }
    // The samples as floats in [-1, 1], interleaved by channel.
    std::vector<float> GetData() const;

    static bool Accepts(AssetType t) { return t == AssetType::Audio; }

protected:
    void ReleaseData() override;

private:
    explicit AudioClip(std::string name) : Asset(std::move(name), AssetType::Audio) {}

    int channels_ = 0, frequency_ = 0, bitsPerSample_ = 0;
    bool float_ = false;
    std::int64_t samples_ = 0;
    std::vector<std::uint8_t> pcm_;
};

}  // namespace reef
