#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/assets/asset.h"

namespace reef {

class GameObject;

// A scene-object template (the JSON tree that Templates::Instantiate builds) kept in a bundle.
class TemplateAsset : public Asset {
public:
    TemplateAsset(std::string name, nlohmann::json tree)
        : Asset(std::move(name), AssetType::Template), tree_(std::move(tree)) {}
    std::string TypeName() const override { return "TemplateAsset"; }

    // nullptr with `error` set unless `text` is a JSON object.
    static std::shared_ptr<TemplateAsset> Parse(std::string name, std::string_view text,
                                                std::string* error);

    const nlohmann::json& json() const { return tree_; }
    // Templates::Instantiate of the tree, with the asset name as its source in errors. Throws
    // reef::Error for a malformed template or a destroyed asset.
    GameObject* Instantiate(GameObject* parent = nullptr) const;

    static bool Accepts(AssetType t) { return t == AssetType::Template; }

protected:
    void ReleaseData() override { tree_ = nlohmann::json(); }

private:
    nlohmann::json tree_;
};

}  // namespace reef
