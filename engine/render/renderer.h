// Components that draw in the world: each has materials, a sorting layer and an order in it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/material.h"
#include "engine/assets/material_property_block.h"
#include "engine/assets/sprite.h"
#include "engine/base/math.h"
#include "engine/base/ui_color.h"
#include "engine/core/component.h"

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

    // This renderer's own copy of slot 0, made on first use ("<name> (Instance)") and reused
    // after; null without materials. Setting it puts the material itself in slot 0.
    std::shared_ptr<Material> material();
    void set_material(std::shared_ptr<Material> m);
    // Own copies of every slot (null slots stay null), as `material` makes them.
    std::vector<std::shared_ptr<Material>> materials();
    void set_materials(std::vector<std::shared_ptr<Material>> list) {
        sharedMaterials = std::move(list);
    }
    // Whether `m` is a copy this renderer made for itself.
    bool IsInstance(const Material* m) const;

    // The per-renderer overrides: Get copies them out, Set copies them in (an empty block
    // removes them).
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
    void SetPropertyBlock(const MaterialPropertyBlock& block) {
        block_ = block;
        ++blockVersion_;
    }
    bool HasPropertyBlock() const { return !block_.isEmpty(); }
    const MaterialPropertyBlock& propertyBlock() const { return block_; }
    // Grows with every SetPropertyBlock (the draw pass sees changes without comparing).
    unsigned blockVersion() const { return blockVersion_; }

private:
    std::shared_ptr<Material> InstanceOf(std::shared_ptr<Material>& slot);
    std::vector<std::weak_ptr<Material>> instances_;
    MaterialPropertyBlock block_;
    unsigned blockVersion_ = 0;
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

// A shared mesh: only its name and size matter here (no geometry is drawn from it).
class Mesh : public Asset {
public:
    explicit Mesh(std::string name = {}, int vertexCount = 0)
        : Asset(std::move(name), AssetType::Data), vertexCount(vertexCount) {}
    std::string TypeName() const override { return "Mesh"; }
    int vertexCount = 0;
    Vector3 boundsSize{1, 1, 1};

    // { "vertexCount": 120, "boundsSize": [1, 1, 1] } (both optional).
    static std::shared_ptr<Mesh> FromJson(std::string name, const nlohmann::json& doc,
                                          std::string* error);

protected:
    void ReleaseData() override { vertexCount = 0; }
};

// The mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component {
public:
    std::string TypeName() const override { return "MeshFilter"; }
    std::shared_ptr<Mesh> sharedMesh;
};

class MeshRenderer : public Renderer {
public:
    std::string TypeName() const override { return "MeshRenderer"; }
};

// A mesh deformed by bones; the bones are not modelled, the mesh is a stand-in.
class SkinnedMeshRenderer : public Renderer {
public:
    std::string TypeName() const override { return "SkinnedMeshRenderer"; }
    std::shared_ptr<Mesh> sharedMesh;
};

}  // namespace reef
