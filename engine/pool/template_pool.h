// Named pools of reusable copies of template objects. A pool is a holder object; each template
// registered with it has its copies under the holder, inactive while they are back in the pool.
// Spawn hands out a copy (a new one when none is back), Despawn takes it back. Copies above a
// template's cull amount that are back in the pool are destroyed once its cull delay has passed
// since the last one came back. Once warm, spawning and despawning allocate nothing in the
// pool's own books. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace reef {

struct PoolTemplateOptions {
    int preloadAmount = 0;       // copies made when the template is added
    bool cullDespawned = false;  // destroy spare copies above cullAbove
    int cullAbove = 0;
    float cullDelay = 60;  // seconds after the last despawn
    int limitAmount = 0;   // most copies at once; 0: no limit
};

class TemplatePool {
public:
    TemplatePool(std::string name, GameObject* holder);
    ~TemplatePool();
    TemplatePool(const TemplatePool&) = delete;
    TemplatePool& operator=(const TemplatePool&) = delete;

    const std::string& name() const { return name_; }
    GameObject* holder() const { return holder_.get(); }

    // Registers a template under its object's name; false (with an error) for a null object or
    // a name already registered.
    bool AddTemplate(GameObject* tmpl, const PoolTemplateOptions& options);
    bool HasTemplate(std::string_view templateName) const;

    // An active copy of the named template (the first template for an empty name), or null
    // with an error naming the pool and the template when it is not registered or its limit
    // is reached.
    GameObject* Spawn(std::string_view templateName = {});
    // Takes a spawned copy back (inactive, under the holder); false with an error naming the
    // object when it is not a spawned copy of this pool.
    bool Despawn(GameObject* copy);
    void DespawnAll();
    bool IsSpawned(const GameObject* copy) const;

    int spawnedCount(std::string_view templateName = {}) const;
    int despawnedCount(std::string_view templateName = {}) const;

    // Destroys spare copies whose cull time has come (`now` in seconds of game time).
    void Cull(double now);

private:
    struct Entry {
        std::string name;
        Ref<GameObject> tmpl;
        PoolTemplateOptions options;
        std::vector<Ref<GameObject>> spawned;
        std::vector<Ref<GameObject>> despawned;  // the next copy handed out is at the back
        double cullAt = -1;
    };
    struct Slot {
        Ref<GameObject> copy;
        int entry;
        int index;  // in spawned, or -1 while back in the pool
    };
    Entry* Find(std::string_view templateName);
    const Entry* Find(std::string_view templateName) const;
    GameObject* MakeCopy(int entry);
    void Forget(const GameObject* copy);
    // Drops destroyed copies from the spawned list.
    void Compact(Entry& e);

    std::string name_;
    Ref<GameObject> holder_;
    std::vector<Entry> entries_;
    std::unordered_map<const GameObject*, Slot> slots_;  // every copy ever made and not culled
};

// The process-wide pools by name.
struct TemplatePools {
    // A new pool whose holder object (named `name`) is put under `parent` (a root when null);
    // null when a pool of that name exists.
    static std::shared_ptr<TemplatePool> Create(const std::string& name, GameObject* parent);
    static std::shared_ptr<TemplatePool> Get(std::string_view name);
    // Destroys the pool and its holder object (with every copy still under it).
    static bool Destroy(std::string_view name);
    static void DestroyAll();
    static int count();
    // Culls every pool (the frame loop calls it after Update).
    static void Update();
    static void Reset();
};

}  // namespace reef
