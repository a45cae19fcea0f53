#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"

namespace reef {

// Copies `rows` rows of `rowBytes` from `src` to `dst` in reverse order (bottom-to-top rows to
// top-to-bottom and back).
void FlipRows(const std::uint8_t* src, std::uint8_t* dst, int rows, std::size_t rowBytes);

// One RGBA pixel, 8 bits per channel.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };

// An RGBA8 image. Pixel (0, 0) is the lower-left corner; rows are stored bottom to top, so an
// image file's first (top) row is the texture's last.
class Texture2D : public Asset {
public:
    // Limits on one picture: its side, and its pixels in total (a 16384 x 16384 RGBA8 picture
    // would be 1 GiB). Larger pictures are refused where they are made or decoded.
    static constexpr int kMaxSide = 16384;
    static constexpr std::int64_t kMaxPixels = std::int64_t(8192) * 4096;
    // Pixel memory all textures of the process may hold together (default 1 GiB).
    static constexpr std::int64_t kDefaultMemoryBudget = std::int64_t(1) << 30;
    static void SetMemoryBudget(std::int64_t bytes);
    static std::int64_t memoryBudget();
    static std::int64_t memoryInUse();
    // Why a texture of this size cannot be made now (the limits above, the budget); empty
    // when it can.
    static std::string RefusalFor(std::int64_t width, std::int64_t height);

    // A transparent black texture; sizes below 0 count as 0. Throws reef::Error (naming the
    // texture) for a size the limits or the memory budget refuse.
    Texture2D(int width, int height, std::string name = {});
    ~Texture2D() override;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;
    std::string TypeName() const override { return "Texture2D"; }

    // Decodes a PNG or JPEG image; nullptr with `error` set when it cannot be decoded.
    static std::shared_ptr<Texture2D> Decode(std::string name, std::span<const std::uint8_t> bytes,
                                             std::string* error);

    // How the drawing samples it: nearest pixel (Point) or blended.
    FilterMode filterMode = FilterMode::Bilinear;

    int width() const { return width_; }
    int height() const { return height_; }

    // Coordinates outside the texture are clamped to its edge; an empty texture reads as
    // transparent black.
    Color32 GetPixel(int x, int y) const;
    // A pixel outside the texture is ignored.
    void SetPixel(int x, int y, Color32 c);
    // width * height * 4 bytes, rows bottom to top. The writable form counts as a change (see
    // version()).
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::vector<std::uint8_t>& pixels() {
        ++version_;
        return pixels_;
    }

    // Grows whenever the pixels may have changed (SetPixel, LoadImage, writable pixels(),
    // Apply()), so a drawing cache knows when to upload again.
    std::uint64_t version() const { return version_; }
    // Marks the pixels as changed.
    void Apply() { ++version_; }

    // Replaces size and pixels with a decoded PNG or JPEG; false (texture unchanged) when the
    // bytes cannot be decoded (a picture the limits refuse is also logged, naming the texture).
    bool LoadImage(std::span<const std::uint8_t> bytes);
    // The texture as a PNG file; empty for an empty texture or one too large for the encoder.
    std::vector<std::uint8_t> EncodeToPNG() const;
    // The texture as a JPEG file (quality 1..100); empty for an empty texture.
    std::vector<std::uint8_t> EncodeToJPG(int quality = 75) const;

    static bool Accepts(AssetType t) { return t == AssetType::Texture; }

protected:
    void ReleaseData() override;

private:
    // Keeps the process-wide count of pixel memory in step with pixels_.
    void Account();
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_ = 0;
    std::int64_t accounted_ = 0;  // bytes of pixels_ in the process-wide count
};

// An off-screen drawing target (a camera's targetTexture), with the bits of its depth buffer
// (0: none).
class RenderTexture : public Texture2D {
public:
    RenderTexture(int width, int height, int depth, std::string name = {})
        : Texture2D(width, height, std::move(name)), depth(depth) {}
    std::string TypeName() const override { return "RenderTexture"; }
    int depth = 0;
};

// A QR code of the UTF-8 text (8-bit mode, error correction level L, a quiet zone of 4
// modules) drawn black on white, scaled to width x height; nullptr with `error` set for an
// empty text, a text too long for any symbol version, or a size below 1.
std::shared_ptr<Texture2D> EncodeQrCode(std::string_view text, int width, int height,
                                        std::string* error);

}  // namespace reef
