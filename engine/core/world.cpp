/*
 * Creates and owns the scene objects, runs their components' life events phase by phase, and
 * destroys them in steps that tolerate events changing the scene while they run. A new component
 * is listed for dispatch and for a pending start; once it has started, the phase loops reach it
 * whenever it is enabled and its object is active. Destroying first marks things dead, then fires
 * their events, then moves the memory to a graveyard that EndFrame or Clear empties, so raw
 * pointers held by a running loop stay readable. Loops therefore work on copies or fixed counts
 * and recheck each entry before use.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <exception>

#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace reef {

namespace {

// Calls one life event; an exception is logged and does not stop the frame.
template <class F>
void Guarded(Component* c, const char* event, F&& f) {
    try {
        f();
    } catch (...) {
        Debug::LogException(c->TypeName() + "." + event + ": " +
                            ExceptionText(std::current_exception()));
    }
}

// The object and everything below it, parents before children, siblings in order. Walks with
// an explicit stack: hierarchies may be far deeper than the native stack allows.
void Subtree(GameObject* go, std::vector<GameObject*>& out) {
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        out.push_back(o);
        // Children go on in reverse so that the first one is popped first: for children a, b the
        // stack receives b, a and the output lists a with its whole subtree before b.
        stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
    }
}

// Vectors lent for the length of a walk and then kept, so that walks reuse their memory; a walk
// started inside another (an event activating another object) borrows its own.
template <class T>
class Scratch {
public:
    Scratch() {
        auto& free = Free();
        if (!free.empty()) {
            v_ = std::move(free.back());
            free.pop_back();
        }
    }
    ~Scratch() {
        // Clearing before the return keeps the capacity but drops the contents, so a borrower
        // starts with an empty vector and the pool holds no shared ownership of components.
        v_.clear();
        Free().push_back(std::move(v_));
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::vector<T>& operator*() { return v_; }

private:
    static std::vector<std::vector<T>>& Free() {
        static auto* free = new std::vector<std::vector<T>>;  // kept to the end: late walks
        return *free;
    }
    std::vector<T> v_;
};

// A depth-first walk, parents before children, on an explicit stack. Each level keeps the
// children it had when it was visited, and a child is visited only if `admit(parent, child)`
// still holds when its turn comes: the order of a recursive walk whose events may change the
// hierarchy on the way.
template <class Visit, class Admit>
void WalkDown(GameObject* go, Visit&& visit, Admit&& admit) {
    // Example: A has children B and C, and B has child D. Entering A makes kids B, C with range 0
    // to 2; entering B appends D with range 2 to 3. When B is done, kids shrinks back to 2 entries
    // and A goes on with C.
    struct Level {
        GameObject* go;
        std::size_t first, end;  // its children in `kids`
        std::size_t next;
    };
    Scratch<Level> levels;
    Scratch<GameObject*> kidsBuffer;  // the levels' children, one run after another
    std::vector<Level>& stack = *levels;
    std::vector<GameObject*>& kids = *kidsBuffer;
    auto enter = [&](GameObject* o) {
        visit(o);
        const std::size_t first = kids.size();
        kids.insert(kids.end(), o->children().begin(), o->children().end());
        stack.push_back({o, first, kids.size(), first});
    };
    enter(go);
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.end) {
            kids.resize(top.first);
            stack.pop_back();
            continue;
        }
        // Both pointers are copied out of the level first, because entering the child pushes to
        // both vectors and may reallocate them.
        GameObject* parent = top.go;
        GameObject* child = kids[top.next++];
        if (admit(parent, child)) enter(child);  // `top` may move from here on
    }
}

// The components of `o` as they are now: events may add or remove components.
std::vector<std::shared_ptr<Component>>& ComponentsNow(
    GameObject* o, Scratch<std::shared_ptr<Component>>& buffer) {
    *buffer = o->components();
    // The buffer holds shared pointers, so a component stays in memory while its own event removes
    // it. One buffer serves a whole walk because visits do not nest: an object's visit ends before
    // its first child is entered.
    return *buffer;
}
}  // namespace

World& World::Get() {
    static World w;
    return w;
}

// Skips the null slots that DestroyComponent leaves behind until the list is compacted, so the
// count is right in the middle of a frame too.
std::size_t World::componentCount() const {
    return std::count_if(components_.begin(), components_.end(), [](auto* c) { return c; });
}

GameObject* World::NewObject(std::string name) {
    auto go = std::make_shared<GameObject>();
    // The raw pointer is taken before the shared one is moved into the map, where it serves as the
    // key. The object starts as a root and gets a Transform at once, which DestroyObject relies on
    // when it reports the move.
    GameObject* raw = go.get();
    raw->name = std::move(name);
    objects_.emplace(raw, std::move(go));
    roots_.push_back(raw);
    raw->AddComponent<Transform>();
    return raw;
}

void World::Register(Component* c) {
    // The slot is the component's index in the dispatch list, so that DestroyComponent can blank
    // its entry without a search. EndFrame must renumber the slots whenever it compacts the list.
    c->slot_ = components_.size();
    components_.push_back(c);
    pendingStart_.push_back(c);
}

void World::AttachRoot(GameObject* go) {
    roots_.push_back(go);
}
void World::DetachRoot(GameObject* go) {
    std::erase(roots_, go);
}

// Can be called repeatedly: Awake runs once per component, and OnEnable only when the component is
// not already enabled in this sense.
void World::Wake(Component* c) {
    if (!c->alive()) return;
    if (!c->awoken_) {
        // Set before the call, so that an Awake which leads back here does not run a second time,
        // and one that throws is not retried.
        c->awoken_ = true;
        Guarded(c, "Awake", [c] { c->Awake(); });
    }
    // Everything is tested again after Awake, which may have destroyed or disabled the component
    // or deactivated its object.
    if (c->alive() && c->enabled_ && !c->onEnableCalled_ && c->owner_->activeInHierarchy_)
        EnableComponent(c);
}

void World::EnableComponent(Component* c) {
    if (c->onEnableCalled_) return;
    // The flag changes before the event and stays changed if the event throws. Each OnEnable is
    // thus matched by at most one OnDisable, even when the handler itself toggles the component.
    c->onEnableCalled_ = true;
    Guarded(c, "OnEnable", [c] { c->OnEnable(); });
}

void World::DisableComponent(Component* c) {
    if (!c->onEnableCalled_) return;
    c->onEnableCalled_ = false;
    Guarded(c, "OnDisable", [c] { c->OnDisable(); });
}

void World::Activate(GameObject* go) {
    Scratch<std::shared_ptr<Component>> comps;
    WalkDown(
        go,
        [this, &comps](GameObject* o) {
            o->activeInHierarchy_ = true;
            for (auto& c : ComponentsNow(o, comps)) Wake(c.get());
        },
        [](GameObject* parent, GameObject* ch) {
            // An event earlier in the walk may have activated the child already, and its subtree
            // was then walked by that call; or it may have deactivated the parent, and then the
            // rest of the parent's children must stay inactive.
            return ch->alive() && ch->activeSelf_ && !ch->activeInHierarchy_ &&
                   parent->activeInHierarchy_;
        });
}

void World::Deactivate(GameObject* go) {
    Scratch<std::shared_ptr<Component>> comps;
    WalkDown(
        go,
        [this, &comps](GameObject* o) {
            // Cleared before the events run, so that a handler sees its object as inactive and
            // StartRoutine refuses new routines on it.
            o->activeInHierarchy_ = false;
            for (auto& c : ComponentsNow(o, comps)) {
                DisableComponent(c.get());
                StopRoutinesOf(c.get());
            }
        },
        [](GameObject*, GameObject* ch) { return ch->alive() && ch->activeInHierarchy_; });
}

// Only queues the object; EndFrame does the work. The pending flag keeps a second call from
// queueing the same object twice, and the object goes on receiving events until the frame ends.
void World::Destroy(Object* obj) {
    if (!obj || !obj->alive()) return;
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        if (go->pendingDestroy_) return;
        go->pendingDestroy_ = true;
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        if (dynamic_cast<Transform*>(c)) {
            Debug::LogError("Destroying the Transform of '" + c->gameObject()->name +
                            "' is not allowed; destroy the GameObject instead.");
            return;
        }
        if (c->pendingDestroy_) return;
        c->pendingDestroy_ = true;
    }
    destroyQueue_.emplace_back(obj);
}

// Runs the destroy events before returning. The memory still stays in the graveyard, so a
// component may destroy itself from within its own method.
void World::DestroyImmediate(Object* obj) {
    if (!obj || !obj->alive()) return;
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        DestroyObject(go);
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        if (dynamic_cast<Transform*>(c)) {
            Debug::LogError("Destroying the Transform of '" + c->gameObject()->name +
                            "' is not allowed; destroy the GameObject instead.");
            return;
        }
        DestroyComponent(c, true);
    }
}

// With detach, the component leaves its owner's list as well. DestroyObject passes false because
// the whole object goes, and its list must stay intact while the remaining components are handled.
void World::DestroyComponent(Component* c, bool detach) {
    if (!c->alive()) return;
    if (c->owner_->activeInHierarchy_) DisableComponent(c);
    // OnDestroy is paired with Awake: a component on an object that was never active gets neither.
    if (c->awoken_) Guarded(c, "OnDestroy", [c] { c->OnDestroy(); });
    StopRoutinesOf(c);
    c->destroyed_ = true;
    ++destroyCount_;
    // The slot is blanked rather than erased, since ForEachActive may be walking the list by index
    // and erasing would shift the entries behind it.
    if (c->slot_ < components_.size() && components_[c->slot_] == c)
        components_[c->slot_] = nullptr;
    compactComponents_ = true;
    // A whole object tree leaves the start list in one pass, in DestroyObject.
    if (detach && !c->started_ && destroyBatch_ == 0) std::erase(pendingStart_, c);
    if (detach) {
        auto& list = c->owner_->components_;
        auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
        if (it != list.end()) {
            // Ownership moves to the graveyard before the list entry is erased, otherwise the
            // component could be freed while its caller still uses it.
            graveyard_.push_back(std::move(*it));
            list.erase(it);
        }
    }
}

void World::DestroyObject(GameObject* go) {
    if (!go->alive()) return;
    std::vector<GameObject*> tree;
    Subtree(go, tree);
    // The whole tree is marked before any event runs, so no handler can mistake a doomed object
    // for a live one, and a nested destroy of an object in the tree returns at once.
    for (auto* o : tree) o->destroyed_ = true;  // reads as null from here on
    // Counts the objects only; DestroyComponent adds one for each component.
    destroyCount_ += tree.size();
    // An object's components go in the reverse order they were added, so one added later (a
    // manager that shuts the others down) still finds the earlier ones while it goes.
    for (auto* o : tree)
        if (o->activeInHierarchy_) {
            // Copied because handlers may add or remove components. All OnDisable calls in the
            // tree come before its first OnDestroy; the second loop finds these components already
            // disabled and does not repeat the event.
            const auto components = o->components_;
            for (auto c = components.rbegin(); c != components.rend(); ++c)
                DisableComponent(c->get());
        }
    for (auto* o : tree) {
        const auto components = o->components_;
        for (auto c = components.rbegin(); c != components.rend(); ++c)
            DestroyComponent(c->get(), false);
    }
    // In a batch the parent is only noted, once, and EndDestroyBatch sweeps its child list. Only
    // the top of the tree has to leave a list, as the links below it die with it.
    if (destroyBatch_ > 0) {
        if (!go->parent_) {
            rootsHaveDead_ = true;
        } else if (!go->parent_->hasDeadChildren_) {
            go->parent_->hasDeadChildren_ = true;
            parentsWithDead_.push_back(go->parent_);
        }
    } else {
        std::erase_if(pendingStart_, [](Component* c) { return !c->alive(); });
        if (go->parent_)
            std::erase(go->parent_->children_, go);
        else
            DetachRoot(go);
    }
    // Cut only after the parent has been used to unlink the object above.
    go->parent_ = nullptr;
    transform_detail::Moved(*go->transform());
    for (auto* o : tree) {
        auto it = objects_.find(o);
        if (it != objects_.end()) {
            // The object leaves the map now, so objectCount drops at once, but its memory lasts
            // until the graveyard is emptied.
            graveyard_.push_back(std::move(it->second));
            objects_.erase(it);
        }
    }
}

template <class F>
void World::ForEachActive(F&& f) {
    // The count is fixed up front and the list is read by index: a handler that adds components
    // may reallocate the vector, and the new ones wait for the next phase. Conditions are tested
    // at each turn, so a component disabled by an earlier one is skipped.
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->enabled_ && c->started_ && c->owner_->activeInHierarchy_) f(c);
    }
}

void World::RunFixedUpdate() {
    ForEachActive([](Component* c) { Guarded(c, "FixedUpdate", [c] { c->FixedUpdate(); }); });
}

void World::RunStart() {
    if (pendingStart_.empty()) return;
    // The list is taken over, so components created by a Start collect in pendingStart_ and start
    // in the next call, not in this one.
    auto list = std::move(pendingStart_);
    pendingStart_.clear();
    std::vector<Component*> waiting;
    for (auto* c : list) {
        if (!c->alive() || c->started_) continue;
        if (c->isActiveAndEnabled()) {
            // Set before Start, so a Start that throws is not repeated and the component still
            // gets its updates.
            c->started_ = true;
            Guarded(c, "Start", [c] { c->Start(); });
        } else {
            waiting.push_back(c);
        }
    }
    // A later Start may have destroyed a component already put aside here, where DestroyComponent
    // cannot find it.
    std::erase_if(waiting, [](Component* c) { return !c->alive(); });
    // Those still waiting keep their place ahead of newcomers: with A inactive and B's Start
    // adding C, the list becomes A, C.
    waiting.insert(waiting.end(), pendingStart_.begin(), pendingStart_.end());
    pendingStart_ = std::move(waiting);
}

void World::RunUpdate() {
    ForEachActive([](Component* c) { Guarded(c, "Update", [c] { c->Update(); }); });
}

void World::RunLateUpdate() {
    ForEachActive([](Component* c) { Guarded(c, "LateUpdate", [c] { c->LateUpdate(); }); });
}

void World::RunOnGUI() {
    ForEachActive([](Component* c) { Guarded(c, "OnGUI", [c] { c->OnGUI(); }); });
}

void World::BroadcastPause(bool paused) {
    ForEachActive([paused](Component* c) {
        Guarded(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    });
}

void World::BroadcastFocus(bool focused) {
    ForEachActive([focused](Component* c) {
        Guarded(c, "OnApplicationFocus", [c, focused] { c->OnApplicationFocus(focused); });
    });
}

RoutineId World::StartRoutine(Component* owner, Routine r) {
    // Zero means that no routine was started; real ids count up from 1.
    if (!r.valid()) return 0;
    if (!owner->alive() || !owner->owner_->activeInHierarchy_) {
        Debug::LogError("Coroutine couldn't be started because the game object '" +
                        owner->owner_->name + "' is inactive!");
        return 0;
    }
    auto entry = std::make_unique<RoutineEntry>(RoutineEntry{owner, nextRoutine_++, std::move(r)});
    // The entry lives on the heap, so this pointer survives when Begin starts further routines and
    // the vector grows.
    RoutineEntry* e = entry.get();
    routines_.push_back(std::move(entry));
    e->routine.Begin();
    if (e->routine.done()) {
        e->dead = true;
        if (auto err = e->routine.error())
            Debug::LogException(owner->TypeName() + " routine: " + ExceptionText(err));
    }
    return e->id;
}

void World::StopRoutine(Component* owner, RoutineId id) {
    // Entries are only marked here, because RunRoutines may be stepping through the vector; it or
    // EndFrame removes them later.
    for (auto& e : routines_)
        if (e->owner == owner && e->id == id) e->dead = true;
}

void World::StopRoutinesOf(Component* c) {
    for (auto& e : routines_)
        if (e->owner == c) e->dead = true;
}

void World::RunRoutines() {
    steppingRoutines_ = true;
    // Routines started during this pass lie at or beyond n and take their first step in the next
    // one. Dead entries stay in place until the loop ends, which keeps the indices valid.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->dead) continue;
        bool finished;
        try {
            finished = e->routine.Step();
        } catch (...) {  // a throwing wait condition ends the routine
            e->routine = Routine();
            Debug::LogException(e->owner->TypeName() +
                                " routine: " + ExceptionText(std::current_exception()));
            finished = true;
        }
        if (finished) {
            e->dead = true;
            if (auto err = e->routine.error())
                Debug::LogException(e->owner->TypeName() + " routine: " + ExceptionText(err));
        }
    }
    steppingRoutines_ = false;
    std::erase_if(routines_, [](auto& e) { return e->dead; });
}

void World::EndDestroyBatch() {
    // Batches may nest; only the outermost end sweeps the lists.
    if (--destroyBatch_ > 0) return;
    auto dead = [](const Object* o) { return !o->alive(); };
    std::erase_if(pendingStart_, dead);
    if (rootsHaveDead_) std::erase_if(roots_, dead);
    rootsHaveDead_ = false;
    // Parents destroyed in the batch are still in memory (the graveyard) until the frame ends.
    for (GameObject* p : parentsWithDead_) {
        std::erase_if(p->children_, dead);
        p->hasDeadChildren_ = false;
    }
    parentsWithDead_.clear();
}

void World::EndFrame() {
    BeginDestroyBatch();
    // An OnDestroy may queue more objects, which the next pass takes. The limit of 16 ends a chain
    // that keeps feeding itself; what is left stays queued for the next frame.
    for (int pass = 0; pass < 16 && !destroyQueue_.empty(); ++pass) {
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : queue)
            if (auto* obj = ref.get()) DestroyImmediate(obj);
    }
    EndDestroyBatch();
    if (compactComponents_) {
        std::erase(components_, nullptr);
        // After compaction the indices have shifted: from A, null, B the last one moves from slot
        // 2 to slot 1.
        for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = i;
        compactComponents_ = false;
    }
    if (!steppingRoutines_) std::erase_if(routines_, [](auto& e) { return e->dead; });
    // Comes last, since the sweeps above still read destroyed objects and components.
    graveyard_.clear();
}

void World::UnloadScene() {
    // A copy, because handlers may create new roots while the old ones go. A root destroyed by an
    // earlier one's events is still readable and fails the alive test.
    auto roots = roots_;
    BeginDestroyBatch();
    for (auto* r : roots)
        if (r->alive() && !r->dontDestroyOnLoad_) DestroyObject(r);
    EndDestroyBatch();
}

int World::AddSceneLoadedListener(std::function<void(int level)> listener) {
    const int id = nextSceneLoadedListener_++;
    sceneLoadedListeners_.emplace_back(id, std::move(listener));
    return id;
}

void World::RemoveSceneLoadedListener(int id) {
    std::erase_if(sceneLoadedListeners_, [id](const auto& l) { return l.first == id; });
}

void World::SceneLoaded(int level) {
    Time::MarkLevelLoaded();
    // Ids are collected first and looked up again at each turn, so a listener added during the
    // calls waits for the next load and a removed one is passed over.
    std::vector<int> ids;
    ids.reserve(sceneLoadedListeners_.size());
    for (const auto& l : sceneLoadedListeners_) ids.push_back(l.first);
    for (int id : ids) {
        auto it = std::find_if(sceneLoadedListeners_.begin(), sceneLoadedListeners_.end(),
                               [id](const auto& l) { return l.first == id; });
        if (it == sceneLoadedListeners_.end()) continue;
        // A copy: the listener may subscribe or unsubscribe while it runs.
        std::function<void(int)> listener = it->second;
        try {
            listener(level);
        } catch (...) {
            Debug::LogException("World.SceneLoaded: " + ExceptionText(std::current_exception()));
        }
    }
}

void World::Clear() {
    // Newest root first: the start-up object, made first, goes last (it closes the log).
    auto roots = roots_;
    BeginDestroyBatch();
    for (auto r = roots.rbegin(); r != roots.rend(); ++r)
        if ((*r)->alive()) DestroyObject(*r);
    EndDestroyBatch();
    destroyQueue_.clear();
    pendingStart_.clear();
    // A running RunRoutines still indexes this vector; it drops the dead entries itself when its
    // loop ends.
    if (!steppingRoutines_) routines_.clear();
    std::erase(components_, nullptr);
    compactComponents_ = false;
    graveyard_.clear();
}

}  // namespace reef
