// Scenes: the application's scene list (template paths in build order) and loads by index or
// name. A load replaces every object that does not survive scene changes with the scene's
// template, then reports the loaded scene (World::SceneLoaded), once its objects are awake.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace reef {

class SceneManager {
public:
    // Template paths as Resources finds them ("Scenes/Hall"); a scene's name is the last
    // element of its path.
    static void SetSceneList(std::vector<std::string> templatePaths);
    static const std::vector<std::string>& sceneList();
    static int sceneCountInBuildSettings();
    // The index of the scene loaded last; -1 before the first load.
    static int activeSceneIndex();
    // The name of the scene loaded last (the last element of its path); before the first load,
    // the name of the scene the host built itself (SetStartSceneName), else "".
    static std::string activeSceneName();
    // Names the start scene a host builds without a scene list.
    static void SetStartSceneName(std::string name);

    // Throws reef::Error for an index or name not in the list, or a template that cannot be
    // built (the old scene is gone by then; the world holds only the survivors).
    static void LoadScene(int index);
    static void LoadScene(std::string_view name);

    static void Reset();  // tests

private:
    static inline std::vector<std::string> scenes_;
    static inline int active_ = -1;
    static inline std::string startName_;
};

}  // namespace reef
