/*
 * Converts between JSON templates and live object trees, and finds templates by path. Builder
 * turns a tree into objects under an inactive root, while TreeJson does the reverse; copying an
 * object is one after the other. Resources looks a path up in a mutex-guarded store of embedded
 * texts and folders, and passes the parsed tree to the same Builder. The tree walks use explicit
 * stacks instead of recursion, so nesting depth does not use up the native stack.
 */
#include "engine/assets/templates.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/json_limits.h"
#include "engine/core/component_registry.h"
#include "engine/core/debug.h"
#include "engine/core/transform.h"

namespace reef {

using nlohmann::json;

namespace {

// Falls back to the type registered as "Transform" when the object's own type is not found. That
// registration must exist before templates are built or written.
const ComponentType& TransformType(const Transform& t) {
    const ComponentType* ct = ComponentRegistry::FindFor(t);
    return ct ? *ct : *ComponentRegistry::Find("Transform");
}

// Builds a template tree, node by node from an explicit stack (templates may nest far deeper
// than the native stack allows), in the order a depth-first walk visits them.
class Builder {
public:
    explicit Builder(std::string_view source) : source_(source) {}

    // Runs once per Builder, since the root and the name list are kept in members. Each pass
    // builds one object and queues its children; errors leave by exception, with the partial tree
    // still reachable through rootObject().
    GameObject* Build(const json& tmpl, GameObject* parent) {
        struct Pending {
            const json* node;
            GameObject* parent;
            int parentName;  // index in names_; -1 above the template's root
        };
        std::vector<Pending> stack{{&tmpl, parent, -1}};
        while (!stack.empty()) {
            const Pending p = stack.back();
            stack.pop_back();
            GameObject* go = Node(*p.node, p.parent, p.parentName);
            // Node adds exactly one entry to names_, so the last one belongs to the object just
            // built.
            const int here = int(names_.size()) - 1;
            if (auto it = p.node->find("children"); it != p.node->end()) {
                if (!it->is_array()) Fail(here, "\"children\" must be an array");
                // Pushed last to first so that they pop first to last. For children [A, B] where A
                // holds A1, the order built is A, A1, B, which also keeps siblings in template
                // order.
                for (auto child = it->rbegin(); child != it->rend(); ++child)
                    stack.push_back({&*child, go, here});
            }
        }
        rootObject_->SetActive(rootActive_);
        return rootObject_;
    }

    GameObject* rootObject() const { return rootObject_; }

private:
    // One object with its transform and components; its children come later.
    GameObject* Node(const json& node, GameObject* parent, int parentName) {
        // This node has no name yet, so the error points at its parent; for the template's root
        // that is -1 and no object path is given.
        if (!node.is_object())
            Fail(parentName, std::string("an object is expected, got ") + node.type_name());
        auto name = Get<std::string>(node, "name", "string", parentName, "GameObject");
        // Recorded before the other keys are read, so that an error in any of them names this
        // object.
        names_.push_back({name, parentName});
        const int here = int(names_.size()) - 1;
        bool active = Get<bool>(node, "active", "bool", here, true);
        auto tag = Get<std::string>(node, "tag", "string", here, "Untagged");
        int layer = Get<int>(node, "layer", "int", here, 0);
        // The basic keys have been checked by now, so a bad "tag" or "layer" throws before an
        // object exists for this node.
        auto* go = GameObject::Create(name);
        go->tag = std::move(tag);
        go->layer = layer;
        if (!rootObject_) {
            // Stored before any later step can throw, because Templates::Instantiate finds the
            // partial tree to destroy through this pointer.
            rootObject_ = go;
            rootActive_ = active;
            // Must come before SetParent, or joining an active parent would leave the root active
            // while its components are still being added.
            go->SetActive(false);
            go->SetParent(parent);
        } else {
            go->SetParent(parent);  // the inactive root keeps the subtree asleep
            go->SetActive(active);
        }

        if (auto it = node.find("transform"); it != node.end()) {
            if (!it->is_object()) Fail(here, "\"transform\" must be an object");
            Fields(TransformType(*go->transform()), *go->transform(), *it, here);
        }
        if (auto it = node.find("components"); it != node.end()) {
            if (!it->is_array()) Fail(here, "\"components\" must be an array");
            for (std::size_t i = 0; i < it->size(); ++i) Component(go, (*it)[i], here, i);
        }
        return go;
    }

    [[noreturn]] void Fail(int name, const std::string& what) const {
        throw Error(Where(name) + ": " + what);
    }

    // The fallback stands in for a missing key alone. A key that is present goes through the type
    // check, and a value of the wrong type is an error, not a default.
    template <class T>
    T Get(const json& node, const char* key, const char* type, int name, T fallback) const {
        auto it = node.find(key);
        if (it == node.end()) return fallback;
        if (auto p = field_detail::Problem<T>(*it))
            Fail(name, "\"" + std::string(key) + "\" expects " + type + ", " + *p);
        return it->get<T>();
    }

    void Component(GameObject* go, const json& entry, int name, std::size_t i) {
        if (!entry.is_object())
            Fail(name, "components[" + std::to_string(i) + "] must be an object");
        auto typeIt = entry.find("type");
        if (typeIt == entry.end() || !typeIt->is_string())
            Fail(name, "components[" + std::to_string(i) + "] needs a string \"type\"");
        const std::string type = typeIt->get<std::string>();
        const ComponentType* ct = ComponentRegistry::Find(type);
        if (!ct) Fail(name, "unknown component type '" + type + "'");
        bool enabled = Get<bool>(entry, "enabled", "bool", name, true);
        // The class needs its namespace here because inside Builder the plain name means this
        // method.
        reef::Component* c = ct->Add(*go);
        // Done while the root is still inactive, so the flag is in place before the tree wakes.
        if (!enabled) c->set_enabled(false);
        if (auto it = entry.find("fields"); it != entry.end()) {
            if (!it->is_object()) Fail(name, "\"fields\" of '" + type + "' must be an object");
            Fields(*ct, *c, *it, name);
        }
    }

    // Shared by transforms and components. An unknown field is skipped with a warning so the rest
    // still loads, but a value the setter refuses ends the build.
    void Fields(const ComponentType& ct, reef::Component& c, const json& fields, int name) const {
        for (auto& [key, value] : fields.items()) {
            const FieldInfo* f = ct.FindField(key);
            if (!f) {
                Debug::LogWarning(Where(name) + ": component '" + ct.name() + "' has no field '" +
                                  key + "'; skipped");
                continue;
            }
            // The setter does not know where the component sits, so its Error is thrown again with
            // the template and object path in front. Other exception types pass through unchanged.
            try {
                f->set(c, value);
            } catch (const Error& e) {
                Fail(name, e.what());
            }
        }
    }

    // The object path within the template ("Root/Child") of a built name.
    std::string PathOf(int name) const {
        std::vector<const std::string*> parts;
        // Climbs from the object to the root, then joins the names in reverse. With entries Root
        // (-1), Child (0) and Leaf (1), index 2 gives "Root/Child/Leaf".
        for (int i = name; i >= 0; i = names_[std::size_t(i)].parent)
            parts.push_back(&names_[std::size_t(i)].name);
        std::string path;
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            if (it != parts.rbegin()) path += '/';
            path += **it;
        }
        return path;
    }

    // "Template 'Prefabs/X' at 'Root/Child'", each part when known.
    std::string Where(int name) const {
        std::string msg = "Template";
        if (!source_.empty()) msg += " '" + std::string(source_) + "'";
        if (name >= 0) msg += " at '" + PathOf(name) + "'";
        return msg;
    }

    // Parents are indices, not pointers, because names_ may reallocate as it grows. Entries are
    // not removed during a build, so an index stays valid.
    struct Name {
        std::string name;
        int parent;
    };

    // A view, not a copy: the caller's text must outlive the Builder. The temporary string made in
    // Templates::Copy does, as it lives until that call returns.
    std::string_view source_;
    std::vector<Name> names_;  // every object begun, with the index of its parent's name
    GameObject* rootObject_ = nullptr;
    bool rootActive_ = true;
};

// The template of one object without its children.
json ObjectJson(const GameObject& go) {
    // A list of pairs that each start with a string becomes a JSON object, not an array.
    json node = {
        {"name", go.name}, {"active", go.activeSelf()}, {"tag", go.tag}, {"layer", go.layer}};
    json transform = json::object();
    if (auto* t = go.transform())
        for (auto& f : TransformType(*t).fields()) transform[f.name] = f.get(*t);
    node["transform"] = std::move(transform);
    json comps = json::array();
    for (auto* c : go.GetComponents<Component>()) {
        // The transform has its own key above. Listing it here too would make a rebuilt object add
        // it a second time.
        if (c == go.transform()) continue;
        const ComponentType* ct = ComponentRegistry::FindFor(*c);
        if (!ct) {
            Debug::LogWarning("Templates: component type '" + c->TypeName() + "' on '" + go.Path() +
                              "' is not registered; skipped");
            continue;
        }
        json fields = json::object();
        for (auto& f : ct->fields()) fields[f.name] = f.get(*c);
        comps.push_back({{"type", ct->name()}, {"enabled", c->enabled()}, {"fields", fields}});
    }
    node["components"] = std::move(comps);
    // Present even for an object without children, because TreeJson takes this value by reference
    // as an array.
    node["children"] = json::array();
    return node;
}

// The template of an object tree, built without recursion: every object in depth-first order,
// then each moved into its parent's "children", deepest first.
json TreeJson(const GameObject& root) {
    // One finished object waiting to be moved into its parent. The root's own parent and slot are
    // placeholders that are not read.
    struct Item {
        std::size_t parent;  // index in `items`
        std::size_t slot;    // index in the parent's children
        json node;
    };
    struct Todo {
        const GameObject* go;
        std::size_t parent, slot;
    };
    std::vector<Item> items;
    std::vector<Todo> todo{{&root, 0, 0}};
    std::vector<const GameObject*> children;
    while (!todo.empty()) {
        const Todo t = todo.back();
        todo.pop_back();
        const std::size_t index = items.size();
        items.push_back({t.parent, t.slot, ObjectJson(*t.go)});
        children.clear();
        for (auto* ch : t.go->children())
            if (ch->alive()) children.push_back(ch);
        // Sized up front so that each child can be moved into its own slot, in whatever order the
        // slots are filled. Objects no longer alive were left out of the count.
        items[index].node["children"].get_ref<json::array_t&>().resize(children.size());
        for (std::size_t k = children.size(); k-- > 0;) todo.push_back({children[k], index, k});
    }
    // A child's index is higher than its parent's, so going backwards completes each node before
    // it is moved. With Root 0, A 1, A1 2 and B 3: B goes into Root, A1 into A, then A with A1
    // inside it into Root. The loop stops before 0, the root itself.
    for (std::size_t i = items.size(); i-- > 1;)
        items[items[i].parent].node["children"][items[i].slot] = std::move(items[i].node);
    return std::move(items[0].node);
}

// A deep copy made without recursion (json's own copy recurses once per nesting level).
json CopyTree(const json& from) {
    json out;
    std::vector<std::pair<const json*, json*>> stack{{&from, &out}};
    while (!stack.empty()) {
        auto [src, dst] = stack.back();
        stack.pop_back();
        if (src->is_object()) {
            *dst = json::object();
            // Inserts a null under each key and queues its address to be filled later. The default
            // JSON object is a std::map, which keeps those addresses valid while more keys are
            // added.
            for (auto& [key, value] : src->items()) stack.emplace_back(&value, &(*dst)[key]);
        } else if (src->is_array()) {
            *dst = json::array();
            auto& array = dst->get_ref<json::array_t&>();
            array.resize(src->size());  // no reallocation from here on
            for (std::size_t i = 0; i < array.size(); ++i)
                stack.emplace_back(&(*src)[i], &array[i]);
        } else {
            *dst = *src;
        }
    }
    return out;
}

}  // namespace

GameObject* Templates::Instantiate(const json& tmpl, GameObject* parent, std::string_view source) {
    Builder b(source);
    try {
        return b.Build(tmpl, parent);
    } catch (...) {
        // There is no root if the template failed before its first object was created. Otherwise
        // destroying the root takes the partly built subtree with it, and the caller still gets
        // the first error.
        if (b.rootObject()) GameObject::DestroyImmediate(b.rootObject());
        throw;
    }
}

json Templates::ToJson(const GameObject& go) {
    return TreeJson(go);
}

GameObject* Templates::Copy(const GameObject* original, GameObject* parent) {
    if (!original || !original->alive())
        throw Error("Templates.Copy: the object is null or destroyed");
    // Going through JSON means the copy carries what a template can express: state that is not a
    // registered field is not copied.
    return Instantiate(ToJson(*original), parent, "copy of " + original->Path());
}

// ---------------------------------------------------------------------------------------------

namespace {
// `parsed` stays empty until a Lookup parses the text successfully; adding the path again drops it
// together with the old text.
struct Builtin {
    std::string text;
    std::optional<json> parsed;  // parsed on first load
};

// `mu` guards both containers. The transparent comparison lets a lookup use a string_view without
// building a string.
struct Store {
    std::mutex mu;
    std::map<std::string, Builtin, std::less<>> builtins;
    std::vector<std::string> folders;
};

Store& store() {
    // Created on first use, so templates can be added from static initialisers whatever order they
    // run in.
    static Store s;
    return s;
}

// Checks segment by segment: "Prefabs/X" passes, while "a//b", "a/" and "../x" fail on an empty or
// dotted segment. Lookup relies on this before it joins the path to a folder.
bool SafePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    while (true) {
        auto slash = path.find('/');
        auto seg = path.substr(0, slash);
        if (seg.empty() || seg == "." || seg == "..") return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

}  // namespace

bool Resources::IsSafePath(std::string_view path) {
    return SafePath(path);
}

namespace {

// Broken means the error has been logged already; Absent means nothing has been logged, so the
// caller decides whether to report it.
enum class Found { Absent, Broken, Ok };

// Embedded templates come first and hide files of the same path. A broken template ends the
// search, so a later folder is not tried in its place. `out` is meaningful for Ok alone.
Found Lookup(std::string_view path, json& out) {
    if (!SafePath(path)) return Found::Absent;
    std::vector<std::string> folders;
    std::optional<std::string> text;  // an embedded template not parsed yet
    {
        auto& s = store();
        std::lock_guard lock(s.mu);
        if (auto it = s.builtins.find(path); it != s.builtins.end()) {
            if (it->second.parsed) {
                // Copied while the lock is held, since another thread could replace or clear the
                // entry once it is released.
                out = CopyTree(*it->second.parsed);
                return Found::Ok;
            }
            text = it->second.text;
        }
        folders = s.folders;
    }
    if (text) {  // parsed and logged outside the lock: a log listener may load templates
        try {
            out = ParseJson(*text, kMaxTemplateJsonDepth);
        } catch (const json::exception& e) {
            Debug::LogError("Resources.Load: '" + std::string(path) +
                            "' is not valid JSON: " + e.what());
            return Found::Broken;
        }
        auto& s = store();
        std::lock_guard lock(s.mu);
        // The lock was released during parsing, so the entry may have been replaced or cleared
        // meanwhile. Comparing the text keeps an old tree from being cached under new text.
        if (auto it = s.builtins.find(path); it != s.builtins.end() && it->second.text == *text)
            it->second.parsed = CopyTree(out);
        return Found::Ok;
    }
    for (auto& dir : folders) {
        std::filesystem::path file = std::filesystem::path(dir) / (std::string(path) + ".json");
        std::error_code ec;
        // With an error code this overload returns false instead of throwing, so a folder that
        // cannot be queried is passed over like one without the file.
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // Catches a file that could not be opened. An empty file sets the failure flag on `text`,
        // not on `in`, and so goes on to the parser.
        if (!in) {
            Debug::LogError("Resources.Load: cannot read '" + file.string() + "'");
            return Found::Broken;
        }
        try {
            // Trees from folders are not cached, so a changed file is picked up by the next load.
            out = ParseJson(text.str(), kMaxTemplateJsonDepth);
        } catch (const json::exception& e) {
            Debug::LogError("Resources.Load: '" + std::string(path) + "' (" + file.string() +
                            ") is not valid JSON: " + e.what());
            return Found::Broken;
        }
        return Found::Ok;
    }
    return Found::Absent;
}
}  // namespace

void Resources::AddBuiltin(std::string path, std::string jsonText) {
    auto& s = store();
    std::lock_guard lock(s.mu);
    // Starting with no parsed tree makes the next Lookup parse the new text. Bad JSON is therefore
    // reported on loading, not here.
    s.builtins.insert_or_assign(std::move(path), Builtin{std::move(jsonText), std::nullopt});
}

void Resources::AddFolder(std::string dir) {
    auto& s = store();
    std::lock_guard lock(s.mu);
    if (std::find(s.folders.begin(), s.folders.end(), dir) == s.folders.end())
        s.folders.push_back(std::move(dir));
}

std::vector<std::string> Resources::Folders() {
    auto& s = store();
    std::lock_guard lock(s.mu);
    return s.folders;
}

void Resources::Clear() {
    auto& s = store();
    std::lock_guard lock(s.mu);
    s.builtins.clear();
    s.folders.clear();
}

std::optional<json> Resources::Load(std::string_view path) {
    json out;
    // Absent and Broken both become an empty result, so a caller cannot tell them apart except by
    // the log.
    if (Lookup(path, out) != Found::Ok) return std::nullopt;
    return out;
}

GameObject* Resources::Instantiate(std::string_view path, GameObject* parent) {
    json tmpl;
    // Absent is logged here because Lookup stays silent about it; logging Broken as well would
    // report the same failure twice.
    switch (Lookup(path, tmpl)) {
        case Found::Absent:
            Debug::LogError("Resources.Load failed: " + std::string(path));
            return nullptr;
        case Found::Broken: return nullptr;
        case Found::Ok: break;
    }
    // Standard exceptions from the build become a log line and null, unlike a direct call to
    // Templates::Instantiate, which lets them out. The partial tree is already destroyed when the
    // handler runs.
    try {
        return Templates::Instantiate(tmpl, parent, path);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Resources.Instantiate failed: ") + e.what());
        return nullptr;
    }
}

}  // namespace reef
