/*
 * Wraps a parsed JSON template as a bundle asset: Parse accepts nothing but a JSON object, and
 * Instantiate hands the stored tree to Templates::Instantiate.
 */
#include "engine/assets/template_asset.h"

#include "engine/assets/templates.h"
#include "engine/base/error.h"
#include "engine/base/json_limits.h"

namespace reef {

std::shared_ptr<TemplateAsset> TemplateAsset::Parse(std::string name, std::string_view text,
                                                    std::string* error) {
    std::string why;
    auto tree = ParseJsonOrDiscard(text, &why, kMaxTemplateJsonDepth);
    if (tree.is_discarded() || !tree.is_object()) {
        if (error) *error = tree.is_discarded() ? why : "a template must be a JSON object";
        return nullptr;
    }
    return std::make_shared<TemplateAsset>(std::move(name), std::move(tree));
}

GameObject* TemplateAsset::Instantiate(GameObject* parent) const {
    // ReleaseData empties the tree, so this check comes first to report the real cause instead of
    // a malformed template.
    if (!alive()) throw Error("template '" + name() + "' was destroyed with its bundle");
    return Templates::Instantiate(tree_, parent, name());
}

}  // namespace reef
