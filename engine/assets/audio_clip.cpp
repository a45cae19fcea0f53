#include "engine/assets/audio_clip.h"

#include <cstring>

#include "engine/io/binary_io.h"

namespace reef {

namespace {

constexpr auto* U32 = &LoadLittleEndian<std::uint32_t>;
constexpr auto* U16 = &LoadLittleEndian<std::uint16_t>;

bool Fail(std::string* error, const char* what) {
    if (error) *error = what;
    return false;
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string name, std::span<const std::uint8_t> wav,
                                              std::string* error) {
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 ||
        std::memcmp(wav.data() + 8, "WAVE", 4) != 0) {
        Fail(error, "not a RIFF/WAVE file");
        return nullptr;
    }
    std::shared_ptr<AudioClip> clip(new AudioClip(std::move(name)));
    bool haveFormat = false;
    std::uint16_t blockAlign = 0;
    std::size_t pos = 12;
    while (wav.size() - pos >= 8) {
        const std::uint8_t* chunk = wav.data() + pos;
        const std::size_t remaining = wav.size() - pos - 8;
        std::size_t size = U32(chunk + 4);
        const std::uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > remaining) {
                Fail(error, "format chunk is truncated");
                return nullptr;
            }
            std::uint16_t format = U16(body);
            clip->channels_ = U16(body + 2);
            clip->frequency_ = int(U32(body + 4) & 0x7FFFFFFF);
            blockAlign = U16(body + 12);
            clip->bitsPerSample_ = U16(body + 14);
            if (format == kFormatExtensible) {
                if (size < 40) {
                    Fail(error, "extensible format chunk is truncated");
                    return nullptr;
                }
                format = U16(body + 24);  // the sub-format GUID starts with the format code
            }
            if (format != kFormatPcm && format != kFormatFloat) {
                Fail(error, "only PCM and float WAV data is supported");
                return nullptr;
            }
            clip->float_ = format == kFormatFloat;
            const int bits = clip->bitsPerSample_;
            const bool bitsOk =
                clip->float_ ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            if (!bitsOk || clip->channels_ == 0 || clip->frequency_ == 0 ||
                blockAlign != clip->channels_ * (bits / 8)) {
                Fail(error, "inconsistent WAV format (channels, rate, bits or block size)");
                return nullptr;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                Fail(error, "data chunk before the format chunk");
                return nullptr;
            }
            // Streaming writers leave the size open; take what the file holds.
            if (size > remaining) size = remaining;
            size -= size % blockAlign;
            clip->pcm_.assign(body, body + size);
            clip->samples_ = std::int64_t(size / blockAlign);
            return clip;
        }
        if (size > remaining) break;
        pos += 8 + size + (size & 1);  // chunks are padded to an even size
        if (pos > wav.size()) break;
    }
    Fail(error, haveFormat ? "no data chunk" : "no format chunk");
    return nullptr;
}

std::vector<float> AudioClip::GetData() const {
    std::vector<float> out;
    if (bitsPerSample_ == 0) return out;
    const std::size_t step = std::size_t(bitsPerSample_ / 8);
    const std::size_t n = pcm_.size() / step;
    out.reserve(n);
    const std::uint8_t* p = pcm_.data();
    for (std::size_t i = 0; i < n; ++i, p += step) {
        float v = 0;
        switch (bitsPerSample_) {
            case 8: v = (float(p[0]) - 128.0f) / 128.0f; break;
            case 16: v = float(std::int16_t(U16(p))) / 32768.0f; break;
            case 24: {
                const std::uint32_t u = std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                        std::uint32_t(p[2]) << 24;
                v = float(std::int32_t(u) >> 8) / 8388608.0f;  // sign-extended from 24 bits
                break;
            }
            case 32:
                if (float_) {
                    v = LoadLittleEndian<float>(p);
                } else {
                    v = float(double(std::int32_t(U32(p))) / 2147483648.0);
                }
                break;
        }
        out.push_back(v);
    }
    return out;
}

void AudioClip::ReleaseData() {
    std::vector<std::uint8_t>().swap(pcm_);
    samples_ = 0;
}

}  // namespace reef
