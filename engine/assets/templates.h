#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"

namespace reef {

// Templates are JSON object trees:
//   { "name": "Panel", "active": true, "tag": "Untagged", "layer": 0,
//     "transform": { "position": [x, y, z], "rotation": [x, y, z, w], "scale": [x, y, z] },
//     "components": [ { "type": "Name", "enabled": true, "fields": { "field": value } } ],
//     "children": [ ...the same shape... ] }
// Every key is optional ("name" defaults to "GameObject", "active" and "enabled" to true, "tag"
// to "Untagged", "layer" to 0). Component types and their fields come from ComponentRegistry;
// "rotation" also reads Euler degrees [x, y, z]. A field name the type does not describe is
// skipped with a warning. Main thread only.
class Templates {
public:
    // Builds the tree (under `parent`, or as a new root) with the root held inactive while
    // components are added and their fields set; then the root takes its "active" flag, so
    // Awake and OnEnable run once, after every field of the tree is set. Throws reef::Error
    // naming `source` (a template path, when given) and the object path for a malformed
    // template, an unknown component type or a bad field value; nothing is left built then.
    static GameObject* Instantiate(const nlohmann::json& tmpl, GameObject* parent = nullptr,
                                   std::string_view source = {});

    // The template of an existing object and its subtree. Components whose type is not
    // registered are skipped with a warning.
    static nlohmann::json ToJson(const GameObject& go);

    // A deep copy of `original` (names, flags, transforms, registered components with their
    // fields and enabled flags, children), placed under `parent` or as a new root. Names are
    // kept as they are. Throws reef::Error for a null or destroyed original.
    static GameObject* Copy(const GameObject* original, GameObject* parent = nullptr);
};

// The built-in template set, addressed by path without extension ("Prefabs/GameManager").
// A path is looked up first among the embedded templates, then in the folders in the order
// they were added (file <folder>/<path>.json). Paths are relative and may not step out of a
// folder ("..", "." or empty segments, backslashes): such a path is never found.
class Resources {
public:
    // Embeds a template given as JSON text; a path added again replaces the older text.
    static void AddBuiltin(std::string path, std::string jsonText);
    // Adds a folder to search (once; adding it again keeps its place).
    static void AddFolder(std::string dir);
    // The added folders, in search order.
    static std::vector<std::string> Folders();
    // Whether `path` names something inside a resources folder: relative, "/"-separated, no
    // empty, "." or ".." segment, no backslash or NUL.
    static bool IsSafePath(std::string_view path);
    // Forgets every embedded template and folder (tests).
    static void Clear();

    // The template at `path`, or nothing when absent. A template that does not parse logs an
    // error naming the path and the parse error and yields nothing.
    static std::optional<nlohmann::json> Load(std::string_view path);
    // Loads and instantiates; on failure logs an error ("Resources.Load failed: <path>" for an
    // absent template) and returns null.
    static GameObject* Instantiate(std::string_view path, GameObject* parent = nullptr);
};

}  // namespace reef
