/*
 * Keeps the process-wide scene list and swaps scenes, either at once or over frames. Both routes
 * end in LoadScene(int), which reads the template, unloads the old scene, builds the new one and
 * then announces it; a name is first turned into an index. A load over frames is an AsyncSceneLoad
 * whose Step runs as a frame pump until the load succeeds or fails.
 */
#include "engine/assets/scene_manager.h"

#include "engine/assets/templates.h"
#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/core/loop.h"
#include "engine/core/world.h"

namespace reef {

void SceneManager::SetSceneList(std::vector<std::string> templatePaths) {
    scenes_ = std::move(templatePaths);
}

const std::vector<std::string>& SceneManager::sceneList() {
    return scenes_;
}

int SceneManager::sceneCountInBuildSettings() {
    return int(scenes_.size());
}

int SceneManager::activeSceneIndex() {
    return active_;
}

std::string SceneManager::activeSceneName() {
    if (active_ < 0 || std::size_t(active_) >= scenes_.size()) return startName_;
    const std::string& path = scenes_[std::size_t(active_)];
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SceneManager::SetStartSceneName(std::string name) {
    startName_ = std::move(name);
}

void SceneManager::CheckIndex(int index) {
    if (index < 0 || index >= int(scenes_.size()))
        throw Error("SceneManager.LoadScene: no scene " + std::to_string(index) +
                    " (the list has " + std::to_string(scenes_.size()) + ")");
}

int SceneManager::IndexOf(std::string_view name) {
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
        std::string_view path = scenes_[i];
        const std::size_t slash = path.rfind('/');
        // Either the full path or its last element matches: "Scenes/Hall" is found by
        // "Scenes/Hall" and by "Hall". With duplicates the first in list order wins.
        if (path == name || path.substr(slash == std::string_view::npos ? 0 : slash + 1) == name)
            return int(i);
    }
    throw Error("SceneManager.LoadScene: no scene named '" + std::string(name) + "'");
}

void SceneManager::LoadScene(int index) {
    CheckIndex(index);
    const std::string& path = scenes_[std::size_t(index)];
    auto tmpl = Resources::Load(path);
    if (!tmpl) throw Error("SceneManager.LoadScene: the scene template " + path + " is not found");
    // Unloading waits until the template is in hand, so a missing one leaves the old scene in
    // place.
    World::Get().UnloadScene();
    Templates::Instantiate(*tmpl, nullptr, path);
    // Set after the build, so a template that throws leaves the old index, and before SceneLoaded,
    // so code run by that call sees the new one.
    active_ = index;
    World::Get().SceneLoaded(index);
}

void SceneManager::LoadScene(std::string_view name) {
    LoadScene(IndexOf(name));
}

std::shared_ptr<AsyncSceneLoad> SceneManager::LoadSceneAsync(int index) {
    CheckIndex(index);
    auto op = std::make_shared<AsyncSceneLoad>();
    op->index_ = index;
    op->pump_ = Loop::AddFramePump([op] { op->Step(); });
    return op;
}

std::shared_ptr<AsyncSceneLoad> SceneManager::LoadSceneAsync(std::string_view name) {
    return LoadSceneAsync(IndexOf(name));
}

void AsyncSceneLoad::Step() {
    if (done_) return;
    try {
        if (!read_) {
            // The list may have changed since the load began.
            SceneManager::CheckIndex(index_);
            const std::string& path = SceneManager::scenes_[std::size_t(index_)];
            // The tree is dropped here: this step finds a missing template early, and LoadScene
            // reads it again on activation.
            if (!Resources::Load(path))
                throw Error("SceneManager.LoadSceneAsync: the scene template " + path +
                            " is not found");
            read_ = true;
            progress_ = 0.9f;
            return;
        }
        if (!allowSceneActivation) return;
        SceneManager::LoadScene(index_);
        progress_ = 1;
    } catch (const std::exception& e) {
        error_ = e.what();
        Debug::LogError(error_);
    }
    // Reached on success and on failure, so a failed load also reports isDone, with its progress
    // left at 0 or 0.9.
    done_ = true;
    Loop::RemoveFramePump(pump_);  // the pump's copy of this frame keeps `this` alive
}

void SceneManager::Reset() {
    scenes_.clear();
    active_ = -1;
    startName_.clear();
}

}  // namespace reef
