/*
 * Loads picture files as shared sprites and hands them to the graphic components on an object.
 * Load tries the cache, then the Resources folders, then the data path, and falls back to the
 * placeholder on failure. The component applies its path in Awake and again in Start if the path
 * has changed since.
 */
#include "engine/render/image_source.h"

#include <filesystem>
#include <map>

#include "engine/assets/templates.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/io/regular_file.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_graphic.h"

namespace reef {

namespace fs = std::filesystem;

namespace {
// Pictures stay loaded while something shows them; a failed path keeps the placeholder (held
// below), so its error is logged once.
std::map<std::string, std::weak_ptr<Sprite>>& Cache() {
    // Weak references let a picture go once nothing uses it; the next Load decodes it again.
    static std::map<std::string, std::weak_ptr<Sprite>> c;
    return c;
}
// This strong reference keeps the placeholder alive, so cached failures stay cached until
// ClearCache.
std::shared_ptr<Sprite>& PlaceholderSlot() {
    static std::shared_ptr<Sprite> s;
    return s;
}
}  // namespace

std::shared_ptr<Sprite> ImageSource::Placeholder() {
    auto& s = PlaceholderSlot();
    if (!s) {
        auto tex = std::make_shared<Texture2D>(8, 8, "placeholder");
        // Halving the coordinates makes squares two pixels wide: (0, 0) and (1, 1) are magenta,
        // (2, 0) is black.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                tex->SetPixel(
                    x, y,
                    ((x / 2 + y / 2) % 2) ? Color32{0, 0, 0, 255} : Color32{255, 0, 255, 255});
        s = Sprite::FromTexture(tex);
    }
    return s;
}

// Failures of the path check, the read and the decoder all end with a null sprite and a text in
// error, handled in one place below.
std::shared_ptr<Sprite> ImageSource::Load(const std::string& path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end())
        if (auto kept = it->second.lock()) return kept;
    std::shared_ptr<Sprite> sprite;
    std::string error;
    const fs::path rel(path);
    if (!Resources::IsSafePath(path)) {
        error = "the path must be relative to the Resources folder";
    } else {
        fs::path file;
        std::error_code ec;
        // The error_code form of the test does not throw for a folder that is missing, so the
        // search moves on to the next one.
        for (const auto& dir : Resources::Folders())
            if (fs::is_regular_file(fs::path(dir) / rel, ec)) {
                file = fs::path(dir) / rel;
                break;
            }
        if (file.empty()) file = fs::path(Application::dataPath()) / "Resources" / rel;
        try {
            const std::string bytes = ReadRegularFile(file);
            auto tex = Texture2D::Decode(
                rel.stem().string(),
                {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, &error);
            if (tex) sprite = Sprite::FromTexture(tex);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    if (!sprite) {
        Debug::LogError("ImageSource: cannot load the picture \"" + path + "\": " + error +
                        " (drawn as a placeholder)");
        sprite = Placeholder();
    }
    // Stored for failures too, so the next Load of a bad path returns the placeholder without a
    // second error.
    cache[path] = sprite;
    return sprite;
}

// Clearing both also means a path that failed is tried, and logged, again.
void ImageSource::ClearCache() {
    Cache().clear();
    PlaceholderSlot().reset();
}

void ImageSource::Awake() {
    Apply();
}

void ImageSource::Start() {
    if (path != applied_) Apply();
}

// Recording the path first lets Start skip work already done. An empty path leaves the components
// as they are.
void ImageSource::Apply() {
    applied_ = path;
    if (path.empty()) return;
    auto sprite = Load(path);
    if (auto* image = GetComponent<Image>()) image->sprite = sprite;
    // RawImage takes a texture, so it gets the one behind the sprite.
    if (auto* raw = GetComponent<RawImage>()) raw->texture = sprite->texture();
    if (auto* sr = GetComponent<SpriteRenderer>()) sr->sprite = sprite;
}

}  // namespace reef
