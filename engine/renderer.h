// Components that draw in the world: each has materials, a sorting layer and an order in it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/material.h"
#include "engine/sprite.h"
#include "engine/ui_color.h"

namespace reef {

class Renderer : public Component {
public:
    std::string TypeName() const override { return "Renderer"; }

    int sortingLayerID = 0;
    int sortingOrder = 0;
    // The materials shared with other renderers (slot 0 is `sharedMaterial`).
    std::vector<std::shared_ptr<Material>> sharedMaterials;

    std::shared_ptr<Material> sharedMaterial() const;
    void set_sharedMaterial(std::shared_ptr<Material> m);
    std::string sortingLayerName() const;
    void set_sortingLayerName(const std::string& name);

    // The drawing rank within the sorting layers: (layer value, order).
    int sortingLayerValue() const;
};

// A sprite drawn at its transform, tinted by `color` and the material's "_Color".
class SpriteRenderer : public Renderer {
public:
    std::string TypeName() const override { return "SpriteRenderer"; }

    std::shared_ptr<Sprite> sprite;
    Color color;
    bool flipX = false;
    bool flipY = false;
};

}  // namespace reef
