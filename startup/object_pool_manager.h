#pragma once
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "log/log.h"
#include "startup/manager.h"
#include "startup/object_pool.h"

namespace reef {

// A fixed set of inactive copies of a template, parented to the pool root. It never grows:
// `maxSize` is kept for callers but makes no difference.
class SceneObjectPool {
public:
    // Makes `initSize` copies of the template at once, each inactive under `poolRoot`.
    SceneObjectPool(std::string poolName, int initSize, int maxSize, GameObject* poolObjectTemplate,
                    GameObject* poolRoot);

    int maxSize = 0;
    int poolSize = 0;
    std::string poolName;
    Ref<GameObject> poolRoot;
    Ref<GameObject> poolObjectTemplate;
    std::vector<Ref<GameObject>> availableObjStack;  // top at the back

    // Pops the next available instance and activates it; null (with a warning) when none is
    // left. Instances destroyed while in the pool are dropped.
    GameObject* NextAvailableObject();
    // Takes `po` back (inactive, under the root) if `pool` is this pool's name; an instance that
    // is already in the pool is refused with an error.
    void ReturnObjectToPool(const std::string& pool, GameObject* po);
    // Destroys every inactive instance.
    void Clear();

private:
    void AddObjectToPool(GameObject* go);
};

// "ObjectPoolManager": named pools of template copies and typed pools.
class ObjectPoolManager : public Manager {
public:
    std::string TypeName() const override { return "ObjectPoolManager"; }

    // Creates a pool under the pool root and registers it under `poolName`. An older pool of
    // that name is replaced and its inactive instances destroyed. Null (with an error) for a
    // null or destroyed template.
    SceneObjectPool* CreatePool(const std::string& poolName, int initSize, int maxSize,
                                GameObject* poolObjectTemplate);
    // The pool, or null. Valid until the pool is replaced or the manager destroyed.
    SceneObjectPool* GetPool(const std::string& poolName);
    // The next available instance of the pool, or null.
    GameObject* Get(const std::string& poolName);
    // Returns an instance to the pool.
    void Release(const std::string& poolName, GameObject* go);

    // Typed pools, a separate set of names. CreatePool replaces an older pool of that name.
    template <class T>
    ObjectPool<T>* CreatePool(const std::string& poolName,
                              typename ObjectPool<T>::Action actionOnGet = {},
                              typename ObjectPool<T>::Action actionOnRelease = {}) {
        auto pool =
            std::make_shared<ObjectPool<T>>(std::move(actionOnGet), std::move(actionOnRelease));
        ObjectPool<T>* raw = pool.get();
        m_ObjectPools.insert_or_assign(poolName, TypedPool{typeid(T), std::move(pool)});
        return raw;
    }
    // The typed pool, or null when there is none of that name and type.
    template <class T>
    ObjectPool<T>* GetPool(const std::string& poolName) {
        auto it = m_ObjectPools.find(poolName);
        if (it == m_ObjectPools.end() || it->second.type != typeid(T)) return nullptr;
        return static_cast<ObjectPool<T>*>(it->second.pool.get());
    }
    template <class T>
    T Get(const std::string& poolName) {
        if (auto* pool = GetPool<T>(poolName)) return pool->Get();
        LOG::Error("Invalid pool name specified: " + poolName);
        return T{};
    }
    template <class T>
    void Release(const std::string& poolName, T obj) {
        if (auto* pool = GetPool<T>(poolName))
            pool->Release(std::move(obj));
        else
            LOG::Warn("No pool available with name: " + poolName);
    }

    // The "ObjectPool" object under the manager's object, created on first use.
    GameObject* PoolRootObject();

private:
    struct TypedPool {
        std::type_index type;
        std::shared_ptr<void> pool;
    };
    Ref<GameObject> m_PoolRootObject;
    std::map<std::string, std::unique_ptr<SceneObjectPool>> m_SceneObjectPools;
    std::map<std::string, TypedPool> m_ObjectPools;
};

}  // namespace reef
