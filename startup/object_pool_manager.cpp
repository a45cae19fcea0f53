/*
 * Keeps idle scene objects in named stacks so callers can borrow and return them instead of
 * building new ones. CreatePool fills a stack with copies of a template, Get pops and activates an
 * instance, and Release looks the pool up by name and pushes the instance back deactivated. Idle
 * instances are held through Ref, so one destroyed elsewhere reads as null and is passed over.
 */
#include "startup/object_pool_manager.h"

#include <algorithm>
#include <exception>

#include "engine/assets/templates.h"
#include "engine/base/math.h"
#include "engine/core/transform.h"

namespace reef {

SceneObjectPool::SceneObjectPool(std::string name, int initSize, int max, GameObject* tmpl,
                                 GameObject* root)
    : maxSize(max),
      poolSize(initSize),
      poolName(std::move(name)),
      poolRoot(root),
      poolObjectTemplate(tmpl) {
    for (int i = 0; i < initSize; ++i) {
        GameObject* go = nullptr;
        try {
            go = Templates::Copy(poolObjectTemplate.get(), poolRoot.get());
        } catch (const std::exception& e) {
            LOG::Error("Pool {0}: copying the template failed: {1}", poolName, e.what());
            // Stops at the first failure and keeps the copies made so far: with initSize 5 and a
            // throw on the third copy, the pool holds two instances while poolSize still reads 5.
            break;
        }
        AddObjectToPool(go);
    }
}

void SceneObjectPool::AddObjectToPool(GameObject* go) {
    go->SetActive(false);
    go->SetParent(poolRoot.get());
    availableObjStack.emplace_back(go);
}

GameObject* SceneObjectPool::NextAvailableObject() {
    // Takes from the back, so the instance returned last goes out first. With a live A below a
    // destroyed B, B is popped and dropped and A is returned.
    while (!availableObjStack.empty()) {
        GameObject* go = availableObjStack.back().get();
        availableObjStack.pop_back();
        if (!go) continue;  // destroyed while pooled
        go->SetActive(true);
        return go;
    }
    LOG::Warn("No object available & cannot grow pool: " + poolName);
    return nullptr;
}

void SceneObjectPool::ReturnObjectToPool(const std::string& pool, GameObject* po) {
    if (pool != poolName) {
        LOG::Error("Trying to add object to incorrect pool {0} ", poolName);
        return;
    }
    if (!po || !po->alive()) return;
    Ref<GameObject> ref(po);
    // Searches the whole stack, not just its top, because a second entry for the same object would
    // hand it to two callers.
    if (std::find(availableObjStack.begin(), availableObjStack.end(), ref) !=
        availableObjStack.end()) {
        LOG::Error("Pool {0}: the object {1} is already in the pool", poolName, po->name);
        return;
    }
    AddObjectToPool(po);
}

void SceneObjectPool::Clear() {
    // Instances that are handed out are not on the stack, so they survive this call.
    for (auto& ref : availableObjStack)
        if (GameObject* go = ref.get()) GameObject::Destroy(go);
    availableObjStack.clear();
}

GameObject* ObjectPoolManager::PoolRootObject() {
    if (!m_PoolRootObject) {
        GameObject* root = GameObject::Create("ObjectPool");
        root->SetParent(gameObject());
        root->transform()->localScale = Vector3::one();
        root->transform()->localPosition = Vector3::zero();
        m_PoolRootObject = Ref<GameObject>(root);
    }
    return m_PoolRootObject.get();
}

SceneObjectPool* ObjectPoolManager::CreatePool(const std::string& poolName, int initSize,
                                               int maxSize, GameObject* poolObjectTemplate) {
    if (!poolObjectTemplate || !poolObjectTemplate->alive()) {
        LOG::Error("CreatePool {0}: the template is null or destroyed", poolName);
        return nullptr;
    }
    // The new copies are made before the old pool is cleared, so a template that itself sits idle
    // in the old pool is still alive while it is copied.
    auto pool = std::make_unique<SceneObjectPool>(poolName, initSize, maxSize, poolObjectTemplate,
                                                  PoolRootObject());
    SceneObjectPool* raw = pool.get();
    auto& slot = m_SceneObjectPools[poolName];
    // The slot is empty for a new name. Instances the old pool had handed out can still be
    // released into the new one, since only the name is compared.
    if (slot) slot->Clear();
    slot = std::move(pool);
    return raw;
}

SceneObjectPool* ObjectPoolManager::GetPool(const std::string& poolName) {
    auto it = m_SceneObjectPools.find(poolName);
    return it == m_SceneObjectPools.end() ? nullptr : it->second.get();
}

GameObject* ObjectPoolManager::Get(const std::string& poolName) {
    SceneObjectPool* pool = GetPool(poolName);
    if (!pool) {
        LOG::Error("Invalid pool name specified: " + poolName);
        return nullptr;
    }
    GameObject* result = pool->NextAvailableObject();
    if (!result)
        LOG::Warn("No object available in pool. Consider setting fixedSize to false.: " + poolName);
    return result;
}

void ObjectPoolManager::Release(const std::string& poolName, GameObject* go) {
    if (SceneObjectPool* pool = GetPool(poolName))
        pool->ReturnObjectToPool(poolName, go);
    else
        LOG::Warn("No pool available with name: " + poolName);
}

}  // namespace reef
