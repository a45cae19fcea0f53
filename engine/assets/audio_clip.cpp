/*
 * Decodes WAV and Ogg Vorbis audio into interleaved little-endian samples and converts them to
 * floats on request. Decode keeps a copy of the encoded bytes in source_, and DecodeSource picks
 * the reader by the leading bytes and records the load state. Because source_ survives
 * UnloadAudioData, LoadAudioData can rebuild the samples later; ReleaseData drops both for good.
 */
#include "engine/assets/audio_clip.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/io/binary_io.h"
#include "engine/io/regular_file.h"

namespace reef {

namespace {

constexpr auto* U32 = &LoadLittleEndian<std::uint32_t>;
constexpr auto* U16 = &LoadLittleEndian<std::uint16_t>;

// Returns false so that a reader can report and leave in one statement; a null `error` discards
// the message.
bool Fail(std::string* error, const char* what) {
    if (error) *error = what;
    return false;
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Bytes 4 to 7 hold the RIFF size, which is not checked; the chunk walk goes by the real length
// instead.
bool IsWav(std::span<const std::uint8_t> b) {
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 &&
           std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}

}  // namespace

// Walks the chunks until the sample data is found. Format fields are written as they are read, so
// a failed call may leave them changed.
bool AudioClip::ReadWav(std::span<const std::uint8_t> wav, std::string* error) {
    if (!IsWav(wav)) return Fail(error, "not a RIFF/WAVE file");
    AudioClip* clip = this;
    bool haveFormat = false;
    std::uint16_t blockAlign = 0;
    std::size_t pos = 12;
    // pos never exceeds the size here, so the unsigned subtraction cannot wrap.
    while (wav.size() - pos >= 8) {
        const std::uint8_t* chunk = wav.data() + pos;
        const std::size_t remaining = wav.size() - pos - 8;
        std::size_t size = U32(chunk + 4);
        const std::uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > remaining) {
                return Fail(error, "format chunk is truncated");
            }
            std::uint16_t format = U16(body);
            clip->channels_ = U16(body + 2);
            // Dropping the top bit keeps the rate non-negative as an int.
            clip->frequency_ = int(U32(body + 4) & 0x7FFFFFFF);
            blockAlign = U16(body + 12);
            clip->bitsPerSample_ = U16(body + 14);
            if (format == kFormatExtensible) {
                if (size < 40) {
                    return Fail(error, "extensible format chunk is truncated");
                }
                format = U16(body + 24);  // the sub-format GUID starts with the format code
            }
            if (format != kFormatPcm && format != kFormatFloat) {
                return Fail(error, "only PCM and float WAV data is supported");
            }
            clip->float_ = format == kFormatFloat;
            const int bits = clip->bitsPerSample_;
            const bool bitsOk =
                clip->float_ ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            // Besides consistency, this guarantees a non-zero blockAlign for the divisions in the
            // data chunk. Stereo 16-bit needs 2 * 2 = 4 bytes.
            if (!bitsOk || clip->channels_ == 0 || clip->frequency_ == 0 ||
                blockAlign != clip->channels_ * (bits / 8)) {
                return Fail(error, "inconsistent WAV format (channels, rate, bits or block size)");
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                return Fail(error, "data chunk before the format chunk");
            }
            // Streaming writers leave the size open; take what the file holds.
            if (size > remaining) size = remaining;
            // Drops a partial last frame: with 4-byte frames, 1003 bytes become 1000, giving 250
            // samples per channel.
            size -= size % blockAlign;
            clip->pcm_.assign(body, body + size);
            clip->samples_ = std::int64_t(size / blockAlign);
            return true;
        }
        // Another chunk claiming more than the file holds ends the walk, which then fails below.
        if (size > remaining) break;
        // A 5-byte chunk advances 8 + 5 + 1 = 14 bytes.
        pos += 8 + size + (size & 1);  // chunks are padded to an even size
        // A missing pad byte after a last odd chunk puts pos one past the end, which would wrap
        // the loop's subtraction.
        if (pos > wav.size()) break;
    }
    return Fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

namespace {

// Reads a Vorbis stream from memory.
struct OggReader {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;

    static std::size_t Read(void* out, std::size_t size, std::size_t count, void* self) {
        auto* r = static_cast<OggReader*>(self);
        if (size == 0) return 0;
        // Like fread, counts whole items and copies no partial one.
        const std::size_t n = std::min(count, (r->bytes.size() - r->pos) / size);
        std::memcpy(out, r->bytes.data() + r->pos, n * size);
        r->pos += n * size;
        return n;
    }
    static int Seek(void* self, ogg_int64_t offset, int whence) {
        auto* r = static_cast<OggReader*>(self);
        ogg_int64_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? ogg_int64_t(r->pos)
                                                : ogg_int64_t(r->bytes.size());
        const ogg_int64_t to = base + offset;
        // The end itself is a valid position; a refused seek leaves pos as it was.
        if (to < 0 || to > ogg_int64_t(r->bytes.size())) return -1;
        r->pos = std::size_t(to);
        return 0;
    }
    static long Tell(void* self) { return long(static_cast<OggReader*>(self)->pos); }
};

bool IsOgg(std::span<const std::uint8_t> b) {
    return b.size() >= 4 && std::memcmp(b.data(), "OggS", 4) == 0;
}

}  // namespace

// Decodes into a local buffer and sets the clip's fields only after everything succeeded.
bool AudioClip::ReadOgg(std::span<const std::uint8_t> ogg, std::string* error) {
    if (!IsOgg(ogg)) return Fail(error, "not an Ogg stream");
    OggReader reader{ogg};
    // No close callback, as the reader owns nothing.
    const ov_callbacks callbacks{&OggReader::Read, &OggReader::Seek, nullptr, &OggReader::Tell};
    OggVorbis_File file;
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0)
        return Fail(error, "not an Ogg Vorbis stream");
    // Set up only after a successful open, so that each later return clears the file once.
    struct Closer {
        OggVorbis_File* f;
        ~Closer() { ov_clear(f); }
    } closer{&file};
    const vorbis_info* info = ov_info(&file, -1);
    if (!info || info->channels < 1 || info->channels > 255 || info->rate < 1)
        return Fail(error, "Ogg Vorbis stream with a bad format");
    std::vector<std::uint8_t> pcm;
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    // Only a hint to avoid regrowth. An unknown length is negative and is skipped, and dividing
    // the limit avoids overflow in the product.
    if (total > 0 && total < (ogg_int64_t(1) << 31) / info->channels)
        pcm.reserve(std::size_t(total) * std::size_t(info->channels) * 2);
    char buffer[8192];
    for (;;) {
        int section = 0;
        // Asks for little-endian, 2-byte, signed samples, the layout GetData expects for 16 bits.
        const long n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
        if (n == 0) break;
        // A gap in the stream also comes back negative, so it fails the clip instead of being
        // skipped.
        if (n < 0) return Fail(error, "damaged Ogg Vorbis data");
        // A chained file may switch format between sections, but the clip holds a single rate and
        // channel count.
        const vorbis_info* now = ov_info(&file, section);
        if (!now || now->channels != info->channels || now->rate != info->rate)
            return Fail(error, "Ogg Vorbis stream changes its format");
        pcm.insert(pcm.end(), buffer, buffer + n);
    }
    const std::size_t frame = std::size_t(info->channels) * 2;
    pcm.resize(pcm.size() - pcm.size() % frame);
    if (pcm.empty()) return Fail(error, "Ogg Vorbis stream without samples");
    channels_ = info->channels;
    frequency_ = int(info->rate);
    bitsPerSample_ = 16;
    float_ = false;
    samples_ = std::int64_t(pcm.size() / frame);
    pcm_ = std::move(pcm);
    return true;
}

bool AudioClip::DecodeSource(std::string* error) {
    const std::span<const std::uint8_t> bytes(source_);
    const bool ok = IsOgg(bytes) ? ReadOgg(bytes, error) : ReadWav(bytes, error);
    // Swapping with an empty vector frees the memory, which clear() need not do.
    if (!ok) std::vector<std::uint8_t>().swap(pcm_);
    loadState_ = ok ? AudioDataLoadState::Loaded : AudioDataLoadState::Failed;
    return ok;
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string name, std::span<const std::uint8_t> wav,
                                              std::string* error) {
    // Decode takes either container, so Ogg data has to be refused here.
    if (!IsWav(wav)) {
        Fail(error, "not a RIFF/WAVE file");
        return nullptr;
    }
    return Decode(std::move(name), std::string(wav.begin(), wav.end()), error);
}

std::shared_ptr<AudioClip> AudioClip::FromOgg(std::string name, std::span<const std::uint8_t> ogg,
                                              std::string* error) {
    if (!IsOgg(ogg)) {
        Fail(error, "not an Ogg stream");
        return nullptr;
    }
    return Decode(std::move(name), std::string(ogg.begin(), ogg.end()), error);
}

std::shared_ptr<AudioClip> AudioClip::Decode(std::string name, std::string bytes,
                                             std::string* error) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::span<const std::uint8_t> span(data, bytes.size());
    if (!IsWav(span) && !IsOgg(span)) {
        Fail(error, "not audio: neither a RIFF/WAVE file nor an Ogg Vorbis stream");
        return nullptr;
    }
    std::shared_ptr<AudioClip> clip(new AudioClip(std::move(name)));
    clip->source_.assign(data, data + bytes.size());
    // A clip that fails its first decode is not handed out.
    if (!clip->DecodeSource(error)) return nullptr;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadFromFile(const std::string& path, std::string* error) {
    std::string bytes;
    try {
        bytes = ReadRegularFile(path);
    } catch (const std::exception& e) {
        Fail(error, e.what());
        return nullptr;
    }
    std::string name = std::filesystem::path(path).filename().string();
    name = std::string(AssetStem(name));
    auto clip = Decode(std::move(name), std::move(bytes), error);
    // Only decoding errors get the path in front; read errors are passed on as thrown.
    if (!clip && error) *error = path + ": " + *error;
    return clip;
}

bool AudioClip::LoadAudioData() {
    if (!alive()) return false;
    if (loadState_ == AudioDataLoadState::Loaded) return true;
    // Also retries after an earlier failure; the reason is not reported, only the state.
    return DecodeSource(nullptr);
}

// Format and sample count stay readable, as only the decoded data goes.
bool AudioClip::UnloadAudioData() {
    if (!alive()) return false;
    std::vector<std::uint8_t>().swap(pcm_);
    playback_.reset();
    loadState_ = AudioDataLoadState::Unloaded;
    return true;
}

std::vector<float> AudioClip::GetData() const {
    std::vector<float> out;
    // No format has been read yet, and a step of 0 would divide by zero below.
    if (bitsPerSample_ == 0) return out;
    const std::size_t step = std::size_t(bitsPerSample_ / 8);
    const std::size_t n = pcm_.size() / step;
    out.reserve(n);
    const std::uint8_t* p = pcm_.data();
    for (std::size_t i = 0; i < n; ++i, p += step) {
        float v = 0;
        switch (bitsPerSample_) {
            // 8-bit WAV is unsigned with silence at 128, so 0 gives -1 and 255 about 0.992.
            case 8: v = (float(p[0]) - 128.0f) / 128.0f; break;
            case 16: v = float(std::int16_t(U16(p))) / 32768.0f; break;
            case 24: {
                // The three bytes go to the top of the word so that the shift back copies the
                // sign: 00 00 C0 becomes -4194304, which gives -0.5.
                const std::uint32_t u = std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                        std::uint32_t(p[2]) << 24;
                v = float(std::int32_t(u) >> 8) / 8388608.0f;  // sign-extended from 24 bits
                break;
            }
            case 32:
                if (float_) {
                    // Float samples pass through unclamped and may lie outside -1 to 1.
                    v = LoadLittleEndian<float>(p);
                } else {
                    // Divides as double because a float cannot hold every 32-bit integer; rounding
                    // happens once, at the end.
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
    std::vector<std::uint8_t>().swap(source_);
    playback_.reset();
    samples_ = 0;
    loadState_ = AudioDataLoadState::Unloaded;
}

}  // namespace reef
