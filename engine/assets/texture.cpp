/*
 * Decodes PNG and JPEG bytes into RGBA8 pixels stored bottom row first, encodes them back, and
 * keeps a process-wide count of pixel bytes held against a budget. Decode and LoadImage both go
 * through DecodeImage, which asks RefusalFor about the header's size before any pixels are
 * decoded. The result is moved into the texture, and Account then brings the shared count in step.
 * Code that replaces or frees pixels_ must therefore call Account afterwards, since the destructor
 * gives back only what was last accounted.
 */
#include "engine/assets/texture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "engine/assets/sprite.h"
#include "engine/base/error.h"
#include "engine/core/debug.h"

namespace reef {

// Row y lands at row rows - 1 - y: with 3 rows of 8 bytes, row 0 is written at offset 16. The two
// buffers must not overlap, because memcpy does not allow it and an in-place flip would overwrite
// rows still to be read.
void FlipRows(const std::uint8_t* src, std::uint8_t* dst, int rows, std::size_t rowBytes) {
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst + std::size_t(rows - 1 - y) * rowBytes, src + std::size_t(y) * rowBytes,
                    rowBytes);
}

namespace {

// Sum of accounted_ over the live textures, in bytes.
std::atomic<std::int64_t> g_textureMemory{0};
std::atomic<std::int64_t> g_textureBudget{Texture2D::kDefaultMemoryBudget};

struct Decoded {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // bottom to top
};

bool DecodeImage(std::span<const std::uint8_t> bytes, Decoded& out, std::string* error) {
    // stb_image takes the length as an int, so a longer input would not survive the casts below.
    if (bytes.size() > std::size_t(std::numeric_limits<int>::max())) {
        if (error) *error = "image too large";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels)) {
        if (error) *error = std::string("not a PNG or JPEG image (") + stbi_failure_reason() + ")";
        return false;
    }
    // The header is checked before decoding: a small file may claim a huge picture.
    if (std::string why = Texture2D::RefusalFor(w, h); !why.empty()) {
        // LoadImage recognises a size refusal by the prefix "image of ", so the two texts must
        // change together.
        if (error) *error = "image of " + std::to_string(w) + "x" + std::to_string(h) + ": " + why;
        return false;
    }
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count
    // and is not used for sizing.
    stbi_uc* data = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        if (error) *error = std::string("not a PNG or JPEG image (") + stbi_failure_reason() + ")";
        return false;
    }
    out.width = w;
    out.height = h;
    out.pixels.resize(std::size_t(w) * std::size_t(h) * 4);
    // stb_image returns the top row first, while textures keep the bottom row first.
    FlipRows(data, out.pixels.data(), h, std::size_t(w) * 4);
    stbi_image_free(data);
    return true;
}

// Write callback for stb_image_write. The context is the output vector of the encoding method, and
// the data is appended because an encoder may deliver its file in several pieces.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

void Texture2D::SetMemoryBudget(std::int64_t bytes) {
    // A budget of 0 refuses every non-empty picture. Lowering the budget frees nothing; it only
    // affects later checks.
    g_textureBudget = std::max<std::int64_t>(bytes, 0);
}
std::int64_t Texture2D::memoryBudget() {
    return g_textureBudget;
}
std::int64_t Texture2D::memoryInUse() {
    return g_textureMemory;
}

// The side is checked first, which also keeps the product small: at most 16384 * 16384. A picture
// of 8192x4096 has exactly kMaxPixels and passes, needing 134217728 bytes, so the default budget
// holds eight of them. A picture without pixels is accepted even when the budget is used up.
std::string Texture2D::RefusalFor(std::int64_t width, std::int64_t height) {
    if (width > kMaxSide || height > kMaxSide)
        return "larger than " + std::to_string(kMaxSide) + " pixels per side";
    const std::int64_t pixels =
        std::max<std::int64_t>(width, 0) * std::max<std::int64_t>(height, 0);
    if (pixels > kMaxPixels)
        return "more than " + std::to_string(kMaxPixels) + " pixels in one picture";
    if (pixels > 0 && g_textureMemory + pixels * 4 > g_textureBudget)
        return "the texture memory budget of " + std::to_string(g_textureBudget) +
               " bytes would be exceeded (" + std::to_string(g_textureMemory) + " in use)";
    return {};
}

Texture2D::Texture2D(int width, int height, std::string name)
    : Asset(std::move(name), AssetType::Texture),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)) {
    // Checked before the pixels are allocated. When this throws, the destructor does not run, and
    // nothing has been counted yet. The name parameter was already moved into the base, hence
    // this->name().
    if (std::string why = RefusalFor(width_, height_); !why.empty())
        throw Error("Texture2D '" + this->name() + "' of " + std::to_string(width_) + "x" +
                    std::to_string(height_) + ": " + why);
    pixels_.assign(std::size_t(width_) * std::size_t(height_) * 4, 0);
    Account();
}

Texture2D::~Texture2D() {
    g_textureMemory -= accounted_;
}

// Adds only the difference from the last call, so repeating it is harmless: going from 2x2 (16
// bytes) to 4x4 (64 bytes) adds 48, and released pixels give a negative difference.
void Texture2D::Account() {
    const auto bytes = std::int64_t(pixels_.size());
    g_textureMemory += bytes - accounted_;
    accounted_ = bytes;
}

std::shared_ptr<Texture2D> Texture2D::Decode(std::string name, std::span<const std::uint8_t> bytes,
                                             std::string* error) {
    Decoded d;
    if (!DecodeImage(bytes, d, error)) return nullptr;
    // A 0x0 texture passes the constructor's check and allocates nothing; DecodeImage has already
    // checked the real size.
    auto tex = std::make_shared<Texture2D>(0, 0, std::move(name));
    tex->width_ = d.width;
    tex->height_ = d.height;
    tex->pixels_ = std::move(d.pixels);
    tex->Account();
    return tex;
}

Color32 Texture2D::GetPixel(int x, int y) const {
    if (width_ == 0 || height_ == 0) return {};
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // Four bytes per pixel, row by row: in a texture 4 wide, pixel (1, 2) starts at byte (2 * 4 +
    // 1) * 4 = 36.
    const std::uint8_t* p = &pixels_[(std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
    // Returns before version_ grows, so an ignored write does not cause a new upload.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    ++version_;
    std::uint8_t* p = &pixels_[(std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes) {
    Decoded d;
    std::string error;
    // The pixels replaced are not counted against the budget while the new ones decode.
    g_textureMemory -= accounted_;
    const bool ok = DecodeImage(bytes, d, &error);
    // Restored whether or not decoding succeeded, because Account below adds only the change from
    // accounted_.
    g_textureMemory += accounted_;
    if (!ok) {
        if (error.starts_with("image of "))
            Debug::LogError("Texture2D '" + name() + "'.LoadImage: " + error);
        return false;
    }
    width_ = d.width;
    height_ = d.height;
    pixels_ = std::move(d.pixels);
    Account();
    ++version_;
    return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<std::uint8_t> out;
    if (width_ == 0 || height_ == 0) return out;
    // The encoder sizes its buffers in int: (w * 4 + 1) * h must fit, computed in 64 bits.
    if ((std::int64_t(width_) * 4 + 1) * std::int64_t(height_) >
        std::int64_t(std::numeric_limits<int>::max()) / 2)
        return out;
    std::vector<std::uint8_t> topDown(pixels_.size());
    FlipRows(pixels_.data(), topDown.data(), height_, std::size_t(width_) * 4);
    stbi_write_png_to_func(AppendBytes, &out, width_, height_, 4, topDown.data(), width_ * 4);
    return out;
}

std::vector<std::uint8_t> Texture2D::EncodeToJPG(int quality) const {
    std::vector<std::uint8_t> out;
    if (width_ == 0 || height_ == 0) return out;
    std::vector<std::uint8_t> topDown(pixels_.size());
    FlipRows(pixels_.data(), topDown.data(), height_, std::size_t(width_) * 4);
    // JPEG has no alpha channel, so the encoder ignores the fourth byte of each pixel.
    stbi_write_jpg_to_func(AppendBytes, &out, width_, height_, 4, topDown.data(),
                           std::clamp(quality, 1, 100));
    return out;
}

void Texture2D::ReleaseData() {
    // Swapping with an empty vector gives the storage back, which clear() would not guarantee.
    // Account then sees size 0 and returns the bytes to the budget.
    std::vector<std::uint8_t>().swap(pixels_);
    Account();
    width_ = height_ = 0;
    ++version_;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect,
                                       Vector2 pivot) {
    if (!texture) return nullptr;
    // Copied out first: within one call, the move of texture could happen before its name is read.
    std::string name = texture->name();
    return std::shared_ptr<Sprite>(new Sprite(std::move(name), std::move(texture), rect, pivot));
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture2D> texture) {
    if (!texture) return nullptr;
    Rect whole(0, 0, float(texture->width()), float(texture->height()));
    return Create(std::move(texture), whole, {0.5f, 0.5f});
}

}  // namespace reef
