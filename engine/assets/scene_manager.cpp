#include "engine/assets/scene_manager.h"

#include "engine/assets/templates.h"
#include "engine/core/error.h"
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

void SceneManager::LoadScene(int index) {
    if (index < 0 || index >= int(scenes_.size()))
        throw Error("SceneManager.LoadScene: no scene " + std::to_string(index) +
                    " (the list has " + std::to_string(scenes_.size()) + ")");
    const std::string& path = scenes_[std::size_t(index)];
    auto tmpl = Resources::Load(path);
    if (!tmpl) throw Error("SceneManager.LoadScene: the scene template " + path + " is not found");
    World::Get().UnloadScene();
    Templates::Instantiate(*tmpl, nullptr, path);
    active_ = index;
    World::Get().SceneLoaded(index);
}

void SceneManager::LoadScene(std::string_view name) {
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
        std::string_view path = scenes_[i];
        const std::size_t slash = path.rfind('/');
        if (path == name || path.substr(slash == std::string_view::npos ? 0 : slash + 1) == name)
            return LoadScene(int(i));
    }
    throw Error("SceneManager.LoadScene: no scene named '" + std::string(name) + "'");
}

void SceneManager::Reset() {
    scenes_.clear();
    active_ = -1;
    startName_.clear();
}

}  // namespace reef
