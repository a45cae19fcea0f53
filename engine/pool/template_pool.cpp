/*
 * Lends out copies of template objects and takes them back. Each template keeps a spawned and a
 * despawned list, while one map per pool leads from a copy to its template and its place in the
 * spawned list. Spawn reuses or makes a copy, Despawn files it back and may set a cull time, and a
 * hook after Update destroys spares once that time has come. The place stored in the map must
 * agree with the spawned list, so code that moves a copy updates both.
 */
#include "engine/pool/template_pool.h"

#include <algorithm>
#include <map>

#include "engine/assets/templates.h"
#include "engine/core/debug.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"

namespace reef {
namespace {

// Built on the first call, so it is ready even during static initialisation. The transparent
// comparator lets Get and Destroy look up a string_view without building a string.
std::map<std::string, std::shared_ptr<TemplatePool>, std::less<>>& Pools() {
    static std::map<std::string, std::shared_ptr<TemplatePool>, std::less<>> pools;
    return pools;
}

// Initialising this constant is what installs the hook; its value is not read, hence maybe_unused.
[[maybe_unused]] const bool kCulls =
    Loop::AddHook(Loop::Hook::AfterUpdate, [](double) { TemplatePools::Update(); });

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

}  // namespace

TemplatePool::TemplatePool(std::string name, GameObject* holder)
    : name_(std::move(name)), holder_(holder) {}

TemplatePool::~TemplatePool() = default;

// The pointer returned points into entries_ and dangles once another template is added.
TemplatePool::Entry* TemplatePool::Find(std::string_view templateName) {
    if (templateName.empty()) return entries_.empty() ? nullptr : &entries_.front();
    for (auto& e : entries_)
        if (e.name == templateName) return &e;
    return nullptr;
}

const TemplatePool::Entry* TemplatePool::Find(std::string_view templateName) const {
    return const_cast<TemplatePool*>(this)->Find(templateName);
}

// An empty name is ruled out first, since Find would answer it with the first template.
bool TemplatePool::HasTemplate(std::string_view templateName) const {
    return !templateName.empty() && Find(templateName) != nullptr;
}

// The template's name is copied into the entry, so renaming the object later does not change the
// name Spawn looks for.
bool TemplatePool::AddTemplate(GameObject* tmpl, const PoolTemplateOptions& options) {
    if (!tmpl || !tmpl->alive()) {
        Debug::LogError("Pool " + Quoted(name_) + ": no template object to add");
        return false;
    }
    if (HasTemplate(tmpl->name)) {
        Debug::LogError("Pool " + Quoted(name_) + " already has the template " +
                        Quoted(tmpl->name));
        return false;
    }
    entries_.push_back({tmpl->name, Ref<GameObject>(tmpl), options, {}, {}, -1});
    const int entry = int(entries_.size()) - 1;
    // A failed copy ends the preload early, but the template stays registered and the result is
    // still true.
    for (int i = 0; i < options.preloadAmount; ++i) {
        GameObject* copy = MakeCopy(entry);
        if (!copy) break;
        entries_[entry].despawned.emplace_back(copy);
    }
    return true;
}

// The new copy is inactive and in neither list; its slot says -1 until the caller files it.
GameObject* TemplatePool::MakeCopy(int entry) {
    Entry& e = entries_[entry];
    GameObject* tmpl = e.tmpl.get();
    GameObject* holder = holder_.get();
    if (!tmpl || !holder) {
        Debug::LogError("Pool " + Quoted(name_) + ": the template " + Quoted(e.name) +
                        (tmpl ? " has lost its pool's holder object" : " was destroyed"));
        return nullptr;
    }
    GameObject* copy = Templates::Copy(tmpl, holder);
    copy->SetActive(false);
    // Assigning overwrites any slot left by a destroyed copy that had the same address.
    slots_[copy] = {Ref<GameObject>(copy), entry, -1};
    return copy;
}

void TemplatePool::Forget(const GameObject* copy) {
    slots_.erase(copy);
}

// Destroyed copies leave null references behind. Once these are removed the later ones shift down,
// so places are renumbered: in [A, destroyed, C], C goes from 2 to 1. The last step sweeps the
// slots of the whole pool, not just this template's.
void TemplatePool::Compact(Entry& e) {
    std::erase_if(e.spawned, [](const Ref<GameObject>& r) { return !r; });
    for (int i = 0; i < int(e.spawned.size()); ++i) slots_[e.spawned[i].get()].index = i;
    std::erase_if(slots_, [](auto& kv) { return !kv.second.copy; });
}

GameObject* TemplatePool::Spawn(std::string_view templateName) {
    Entry* e = Find(templateName);
    if (!e) {
        Debug::LogError("Pool " + Quoted(name_) + " has no template " +
                        Quoted(templateName.empty() ? "(any)" : templateName));
        return nullptr;
    }
    // Kept as an index because a pointer into entries_ would not survive the vector growing; e is
    // taken afresh after MakeCopy.
    const int entry = int(e - entries_.data());
    GameObject* copy = nullptr;
    // Takes the copy that came back last, and ends with a live copy or an empty list.
    while (!e->despawned.empty() && !copy) {
        copy = e->despawned.back().get();  // copies destroyed while in the pool are dropped
        e->despawned.pop_back();
    }
    if (!copy) {
        // Compacting comes before counting, or destroyed copies would still use up the limit.
        Compact(*e);
        const int total = int(e->spawned.size() + e->despawned.size());
        if (e->options.limitAmount > 0 && total >= e->options.limitAmount) {
            Debug::LogError("Pool " + Quoted(name_) + ": every copy of " + Quoted(e->name) +
                            " is in use (limit " + std::to_string(e->options.limitAmount) + ")");
            return nullptr;
        }
        copy = MakeCopy(entry);
        if (!copy) return nullptr;
        e = &entries_[entry];
    }
    // The slot and list are updated before SetActive, so code run by the activation already sees
    // the copy as spawned.
    Slot& slot = slots_[copy];
    slot.index = int(e->spawned.size());
    e->spawned.emplace_back(copy);
    copy->SetActive(true);
    return copy;
}

// An index below 0 refuses a second despawn. Comparing the reference with the pointer refuses a
// new object that sits at a destroyed copy's address.
bool TemplatePool::Despawn(GameObject* copy) {
    auto it = copy ? slots_.find(copy) : slots_.end();
    if (it == slots_.end() || it->second.index < 0 || it->second.copy.get() != copy) {
        Debug::LogError("Pool " + Quoted(name_) + ": " +
                        (copy ? Quoted(copy->name) + " is not a spawned copy of this pool"
                              : std::string("no object to despawn")));
        return false;
    }
    Slot& slot = it->second;
    Entry& e = entries_[slot.entry];
    // Swap-remove from the spawned list, keeping the moved copy's slot index right.
    const int i = slot.index;
    // With four copies out and the one at 1 coming back, the copy at 3 moves to 1 and the last
    // place is popped, so no other copy shifts.
    if (i != int(e.spawned.size()) - 1) {
        e.spawned[i] = e.spawned.back();
        if (GameObject* moved = e.spawned[i].get()) slots_[moved].index = i;
    }
    e.spawned.pop_back();
    slot.index = -1;
    copy->SetActive(false);
    if (GameObject* holder = holder_.get(); holder && copy->parent() != holder)
        copy->SetParent(holder);
    e.despawned.emplace_back(copy);
    // Each despawn that leaves the total above cullAbove restarts the wait. With cullAbove 10, 8
    // out and 3 back make 11; at time 100 with a delay of 60, the cull is due at 160.
    if (e.options.cullDespawned && int(e.spawned.size() + e.despawned.size()) > e.options.cullAbove)
        e.cullAt = Time::time() + e.options.cullDelay;
    return true;
}

// Despawn shortens the list itself when it succeeds; the pop here covers destroyed or refused
// copies, so the loop ends.
void TemplatePool::DespawnAll() {
    for (auto& e : entries_)
        while (!e.spawned.empty()) {
            GameObject* copy = e.spawned.back().get();
            if (!copy || !Despawn(copy)) e.spawned.pop_back();
        }
}

bool TemplatePool::IsSpawned(const GameObject* copy) const {
    auto it = copy ? slots_.find(copy) : slots_.end();
    return it != slots_.end() && it->second.index >= 0 && it->second.copy.get() == copy;
}

// Counts live references, so destroyed copies still in the list are left out. An empty name adds
// up the templates here, whereas in Spawn it picks the first.
int TemplatePool::spawnedCount(std::string_view templateName) const {
    int n = 0;
    for (auto& e : entries_)
        if (templateName.empty() || e.name == templateName)
            n += int(
                std::count_if(e.spawned.begin(), e.spawned.end(), [](auto& r) { return bool(r); }));
    return n;
}

int TemplatePool::despawnedCount(std::string_view templateName) const {
    int n = 0;
    for (auto& e : entries_)
        if (templateName.empty() || e.name == templateName)
            n += int(std::count_if(e.despawned.begin(), e.despawned.end(),
                                   [](auto& r) { return bool(r); }));
    return n;
}

// A negative cullAt means no cull is due. Spares go from the front, longest in the pool first:
// with cullAbove 10, 8 out and 5 back, three are destroyed. Copies in use are not touched, even
// when they alone exceed the amount.
void TemplatePool::Cull(double now) {
    for (auto& e : entries_) {
        if (e.cullAt < 0 || now < e.cullAt) continue;
        e.cullAt = -1;
        while (!e.despawned.empty() &&
               int(e.spawned.size() + e.despawned.size()) > e.options.cullAbove) {
            GameObject* copy = e.despawned.front().get();
            e.despawned.erase(e.despawned.begin());
            if (!copy) continue;
            Forget(copy);
            GameObject::Destroy(copy);
        }
    }
}

// The name is checked before the holder is created, so a refused call leaves no stray object in
// the world.
std::shared_ptr<TemplatePool> TemplatePools::Create(const std::string& name, GameObject* parent) {
    if (Pools().count(name)) return nullptr;
    GameObject* holder = GameObject::Create(name);
    if (parent) holder->SetParent(parent);
    auto pool = std::make_shared<TemplatePool>(name, holder);
    Pools().emplace(name, pool);
    return pool;
}

std::shared_ptr<TemplatePool> TemplatePools::Get(std::string_view name) {
    auto it = Pools().find(name);
    return it == Pools().end() ? nullptr : it->second;
}

// A caller still holding the shared pointer keeps the pool object itself alive after this.
bool TemplatePools::Destroy(std::string_view name) {
    auto it = Pools().find(name);
    if (it == Pools().end()) return false;
    if (GameObject* holder = it->second->holder()) GameObject::Destroy(holder);
    Pools().erase(it);
    return true;
}

void TemplatePools::DestroyAll() {
    for (auto& [name, pool] : Pools())
        if (GameObject* holder = pool->holder()) GameObject::Destroy(holder);
    Pools().clear();
}

int TemplatePools::count() {
    return int(Pools().size());
}

void TemplatePools::Update() {
    if (Pools().empty()) return;
    const double now = Time::time();
    for (auto& [name, pool] : Pools()) pool->Cull(now);
}

// Unlike DestroyAll, this leaves the holder objects in the world.
void TemplatePools::Reset() {
    Pools().clear();
}

}  // namespace reef
