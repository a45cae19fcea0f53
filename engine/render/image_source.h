#pragma once
#include <memory>
#include <string>

#include "engine/assets/sprite.h"
#include "engine/core/component.h"

namespace reef {

// Gives the Image, RawImage or SpriteRenderer on its object a picture file of the game's
// Resources folders (the first of Resources::Folders() holding <path>, else
// <dataPath>/Resources/<path>; e.g. "Textures/fish.png"), at Awake (and at Start when the
// path was set after Awake).
class ImageSource : public Component {
public:
    std::string TypeName() const override { return "ImageSource"; }

    std::string path;

    void Awake() override;
    void Start() override;

    // The picture at `path` as a sprite, decoded once and shared by every caller. A missing,
    // unsafe (absolute, "..") or undecodable file gives the placeholder, with one logged error
    // per path.
    static std::shared_ptr<Sprite> Load(const std::string& path);
    // A small magenta and black checkerboard.
    static std::shared_ptr<Sprite> Placeholder();
    static void ClearCache();

private:
    void Apply();
    std::string applied_;
};

}  // namespace reef
