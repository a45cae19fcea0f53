// Assets crossing into scripts: pushed as their most-derived bound class, and loads by a class
// that a script names.
#pragma once
#include <memory>
#include <typeinfo>

#include "engine/assets/asset_classes.h"
#include "engine/base/error.h"
#include "lua/convert.h"
#include "lua/lua_api.h"

namespace reef::lua {

// An asset result, pushed as its most-derived bound asset class (nil for none).
struct AnyAsset {
    std::shared_ptr<Asset> asset;
};
template <>
struct Convert<AnyAsset> {
    static int Push(lua_State* L, const AnyAsset& v);
};

// Calls load.template operator()<T>() for the asset class T that `type` names (one of
// AssetClasses) and returns what it loaded. Throws reef::Error for another class.
template <class F>
AnyAsset LoadAs(const Type& type, F&& load) {
    AnyAsset out;
    const bool matched = AssetClasses::FindFirst([&]<class T>() {
        if (!type.info || type.info->type != typeid(T)) return false;
        out.asset = load.template operator()<T>();
        return true;
    });
    if (!matched) throw Error((type.info ? type.info->name : "?") + " is not an asset class");
    return out;
}

}  // namespace reef::lua
