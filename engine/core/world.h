#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace reef {

// Owner of every scene object, and the per-frame dispatch of the life events. Main thread only.
class World {
public:
    static World& Get();

    const std::vector<GameObject*>& roots() const { return roots_; }
    std::size_t objectCount() const { return objects_.size(); }
    std::size_t componentCount() const;
    // Counts objects and components marked destroyed so far: a pointer to a live object taken
    // while this count stays the same still points to a live object.
    std::uint64_t destroyCount() const { return destroyCount_; }

    // Frame phases, in the order the loop runs them.
    void RunFixedUpdate();
    void RunStart();
    void RunUpdate();
    void RunRoutines();
    void RunLateUpdate();
    void RunOnGUI();
    void EndFrame();  // deferred destroys

    void BroadcastPause(bool paused);
    void BroadcastFocus(bool focused);

    // Scene change: destroys every root that does not survive scene changes.
    void UnloadScene();

    // Scene loads. Whatever replaces the scene reports the loaded scene's index here once its
    // objects are awake: Time::timeSinceLevelLoad starts again, then every listener hears the
    // index, in the order they subscribed. A listener's exception is logged and the others
    // still hear it; a listener removed by an earlier one is not called.
    int AddSceneLoadedListener(std::function<void(int level)> listener);
    void RemoveSceneLoadedListener(int id);
    void SceneLoaded(int level);
    // Destroys everything at once (shutdown and tests).
    void Clear();

private:
    friend class GameObject;
    friend class Component;

    GameObject* NewObject(std::string name);
    void Register(Component* c);
    void AttachRoot(GameObject* go);
    void DetachRoot(GameObject* go);
    void Wake(Component* c);          // Awake once, then OnEnable if enabled
    void Activate(GameObject* go);    // subtree became active in hierarchy
    void Deactivate(GameObject* go);  // subtree became inactive in hierarchy
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void Destroy(Object* obj);
    void DestroyImmediate(Object* obj);
    void DestroyObject(GameObject* go);
    void DestroyComponent(Component* c, bool detach);
    // Inside a batch (the deferred destroys, scene unload, Clear), destroyed objects leave the
    // lists of roots, children and pending starts in one pass when the batch ends, so
    // destroying n objects costs O(n) rather than O(n * siblings).
    void BeginDestroyBatch() { ++destroyBatch_; }
    void EndDestroyBatch();
    void StopRoutinesOf(Component* c);

    RoutineId StartRoutine(Component* owner, Routine r);
    void StopRoutine(Component* owner, RoutineId id);

    template <class F>
    void ForEachActive(F&& f);

    struct RoutineEntry {
        Component* owner;
        RoutineId id;
        Routine routine;
        bool dead = false;
    };

    std::unordered_map<const GameObject*, std::shared_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<Component*> components_;  // dispatch order; null slots are compacted each frame
    std::vector<Component*> pendingStart_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<Ref<Object>> destroyQueue_;
    RoutineId nextRoutine_ = 1;
    std::vector<std::shared_ptr<Object>> graveyard_;  // destroyed, freed at the end of frame
    bool compactComponents_ = false;
    bool steppingRoutines_ = false;
    std::uint64_t destroyCount_ = 0;
    int destroyBatch_ = 0;
    bool rootsHaveDead_ = false;
    std::vector<GameObject*> parentsWithDead_;  // each once (GameObject::hasDeadChildren_)
    std::vector<std::pair<int, std::function<void(int)>>> sceneLoadedListeners_;
    int nextSceneLoadedListener_ = 1;
};

}  // namespace reef
