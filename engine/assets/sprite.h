#pragma once
#include <memory>
#include <string>

#include "engine/assets/asset.h"
#include "engine/assets/texture.h"
#include "engine/base/math.h"
#include "engine/base/rect.h"

namespace reef {

// A rectangle of a texture with a pivot (normalised within the rectangle: (0.5, 0.5) is its
// centre).
class Sprite : public Asset {
public:
    // nullptr for a null texture. The rectangle is used as given.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect,
                                          Vector2 pivot = {0.5f, 0.5f});
    // The whole texture, pivot at its centre; named after the texture.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture2D> texture);
    std::string TypeName() const override { return "Sprite"; }

    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    const Rect& rect() const { return rect_; }
    const Vector2& pivot() const { return pivot_; }

    // A bundle's texture entries load as sprites.
    static bool Accepts(AssetType t) { return t == AssetType::Texture; }

protected:
    void ReleaseData() override { texture_.reset(); }

private:
    Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot)
        : Asset(std::move(name), AssetType::Sprite),
          texture_(std::move(texture)),
          rect_(rect),
          pivot_(pivot) {}

    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
};

}  // namespace reef
