// Scenes: the application's scene list (template paths in build order) and loads by index or
// name. A load replaces every object that does not survive scene changes with the scene's
// template, then reports the loaded scene (World::SceneLoaded), once its objects are awake.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/routine.h"

namespace reef {

// A scene load spread over frames. The template is read in the frame after the load starts
// (progress 0.9); the scene replaces the old one in the first frame after that in which
// allowSceneActivation is set (progress 1, isDone). A template that cannot be read or built
// ends the load with `error` set and the error logged; the old scene then stays (or, when the
// template fails while being built, only the survivors remain).
class AsyncSceneLoad : public AsyncOperation {
public:
    bool isDone() const override { return done_; }
    float progress() const override { return progress_; }
    bool allowSceneActivation = true;
    int sceneIndex() const { return index_; }
    const std::string& error() const { return error_; }

private:
    friend class SceneManager;
    void Step();
    int index_ = -1;
    int pump_ = -1;
    bool read_ = false;
    bool done_ = false;
    float progress_ = 0;
    std::string error_;
};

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
    // Starts a load over frames (see AsyncSceneLoad); the same errors as LoadScene for an index
    // or name not in the list, at once.
    static std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(int index);
    static std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(std::string_view name);

    static void Reset();  // tests

private:
    friend class AsyncSceneLoad;
    static int IndexOf(std::string_view name);
    static void CheckIndex(int index);
    static inline std::vector<std::string> scenes_;
    static inline int active_ = -1;
    static inline std::string startName_;
};

}  // namespace reef
