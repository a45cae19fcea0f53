// Assets that templates name: materials, animator controllers and other data assets authored as
// JSON. A name is looked up among the registered assets first, then as a template path
// (Resources::Load: "Materials/FishGlow" is <folder>/Materials/FishGlow.json, or a built-in
// text) parsed as the asked type; what a path yields is registered under it, so every template
// that names it shares one asset. Main thread only.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/assets/asset.h"
#include "engine/base/error.h"

namespace reef {

class AssetLookup {
public:
    // Registers `asset` under `name` (its own name when empty); a name registered again for
    // the same asset type is replaced.
    static void Add(std::shared_ptr<Asset> asset, std::string name = {});
    // Forgets every registered asset (tests).
    static void Reset();

    // The asset of type T named `name`, or null. T has
    //   static std::shared_ptr<T> FromJson(std::string name, const nlohmann::json&, std::string*)
    // for loading it from a template path.
    template <class T>
    static std::shared_ptr<T> Find(std::string_view name) {
        if (auto a = std::dynamic_pointer_cast<T>(FindRegistered(typeid(T), name))) return a;
        if constexpr (!requires(std::string n, const nlohmann::json& j, std::string* e) {
                          T::FromJson(n, j, e);
                      }) {
            return nullptr;  // registered only (sprites, textures)
        } else {
            auto json = LoadJson(name);
            if (!json) return nullptr;
            std::string error;
            std::shared_ptr<T> made = T::FromJson(std::string(name), *json, &error);
            if (!made) throw Error("asset '" + std::string(name) + "': " + error);
            Add(made, std::string(name));
            return made;
        }
    }
    // Find, throwing reef::Error "no <what> named '<name>'" when there is none.
    template <class T>
    static std::shared_ptr<T> Require(std::string_view name, std::string_view what) {
        auto a = Find<T>(name);
        if (!a) throw Error("no " + std::string(what) + " named '" + std::string(name) + "'");
        return a;
    }

    // A template field naming an asset: null is no asset, a string is Require'd, anything else
    // throws reef::Error "expects the name of a <what> or null".
    template <class T>
    static std::shared_ptr<T> FromField(const nlohmann::json& j, std::string_view what) {
        if (j.is_null()) return nullptr;
        if (!j.is_string()) throw Error("expects the name of a " + std::string(what) + " or null");
        return Require<T>(j.get<std::string>(), what);
    }

    // The name a template uses for `asset` (null: JSON null). Assets made at run time are
    // remembered under their name, so a copy of the object finds the same asset again.
    static nlohmann::json NameOf(const std::shared_ptr<Asset>& asset);

private:
    // Assets are registered under their own type and name: one name may name a material and an
    // animator controller at once.
    static std::shared_ptr<Asset> FindRegistered(std::type_index type, std::string_view name);
    static std::optional<nlohmann::json> LoadJson(std::string_view name);
};

}  // namespace reef
