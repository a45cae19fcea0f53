/*
 * Keeps one Box2D world in step with scene transforms and uses it only to detect overlaps, never
 * to solve motion. Each listed collider with a usable shape owns one body, built or moved by Sync
 * from its transform, and the queries and Simulate sync before they read the world. Simulate moves
 * rigidbodies through their transforms, syncs, steps Box2D to find contacts, then delivers them;
 * contact callbacks merely queue events. The world is created lazily by an OnEnable, so the other
 * entry points check for a null instance first.
 */
#include "engine/physics/physics2d.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cfloat>
#include <cmath>
#include <exception>
#include <memory>
#include <sstream>

#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace reef {

Vector2 Physics2D::gravity{0, -9.81f};
bool Physics2D::autoSimulation = true;
bool Physics2D::queriesHitTriggers = true;
bool Physics2D::queriesStartInColliders = true;

namespace {

// The world steps after each fixed step's FixedUpdate while autoSimulation is on.
[[maybe_unused]] const bool kSteps = Loop::AddHook(Loop::Hook::FixedStep, [](double dt) {
    if (Physics2D::autoSimulation) Physics2D::Simulate(float(dt));
});

// Exclusive limit for a scaled half extent; Rebuild refuses a box that reaches it.
constexpr float kMaxExtent = 1e7f;
constexpr float kMaxRayLength = 1e6f;

// Kept symmetric by IgnoreLayerCollision, so ShouldCollide needs to look up one order only. It
// lives outside the world, so pairs set before the first collider exists still count.
std::array<std::bitset<32>, 32> g_ignored{};

// Rebuild stores the address as a Collider2D pointer, so casting back to that same type is exact.
// DropBody destroys the fixture before its collider leaves the list.
Collider2D* ColliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

// The angle of the object's x axis in the x-y plane, in radians.
float AngleZ(const Quaternion& r) {
    // A quarter turn about z takes the x axis to (0, 1, 0), and atan2(1, 0) gives pi/2. Tilt out
    // of the plane only matters through the x and y that remain.
    const Vector3 x = r * Vector3::right();
    return std::atan2(x.y, x.x);
}

bool InMask(const Collider2D* c, int mask) {
    const int layer = c->gameObject()->layer;
    // The range test comes first because shifting by a negative count or by 32 or more is
    // undefined. With DefaultRaycastLayers bit 2 is clear, so an object on layer 2 is skipped.
    return layer >= 0 && layer < 32 && (std::uint32_t(mask) >> layer & 1u);
}

std::string Describe(Vector2 v) {
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ")";
    return s.str();
}

// The try block sits inside the loop so that one throwing listener is logged and the remaining
// components still get the event.
template <class F>
void Deliver(GameObject* go, const char* event, F&& call) {
    for (Component* c : go->GetComponents<Component>()) {
        try {
            call(c);
        } catch (...) {
            Debug::LogException(c->TypeName() + "." + event + ": " +
                                ExceptionText(std::current_exception()));
        }
    }
}

}  // namespace

// The one physics world, created with the first collider or rigidbody.
struct PhysicsWorld2D : b2ContactListener, b2ContactFilter {
    // The references are weak because a collider may be destroyed between the callback that queues
    // the event and its delivery.
    struct Event {
        Ref<Collider2D> a, b;
        bool enter;
    };

    // Gravity is zero here because Integrate applies Physics2D::gravity to the transforms itself.
    b2World world{b2Vec2(0, 0)};
    std::vector<Collider2D*> colliders;
    std::vector<Ref<Rigidbody2D>> bodies;
    std::vector<Event> events;

    PhysicsWorld2D() {
        world.SetContactListener(this);
        world.SetContactFilter(this);
        world.SetAllowSleeping(false);  // transforms move bodies without waking them
    }
    ~PhysicsWorld2D() override {
        // Colliders can outlive the world when Reset drops it. Clearing their handles keeps a
        // later OnDisable or OverlapPoint from reaching freed bodies or a stale slot.
        for (Collider2D* c : colliders) {
            c->body_ = nullptr;
            c->fixture_ = nullptr;
            c->slot_ = SIZE_MAX;
        }
        // The event list is destroyed before the world member, so nothing may be queued from here
        // on.
        world.SetContactListener(nullptr);
    }

    static PhysicsWorld2D* instance;
    static PhysicsWorld2D& Get() {
        if (!instance) instance = new PhysicsWorld2D;
        return *instance;
    }

    // Box2D asks this for overlapping bounds and again after a Refilter. A pair passes with at
    // least one trigger, layers not ignored, and at least one simulated rigidbody. Colliders under
    // the same rigidbody are parts of one body and do not report each other; one with a body
    // against one without passes, since the pointers differ.
    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
        if (!fa->IsSensor() && !fb->IsSensor()) return false;
        const Collider2D* a = ColliderOf(fa);
        const Collider2D* b = ColliderOf(fb);
        const int la = a->gameObject()->layer, lb = b->gameObject()->layer;
        if (la >= 0 && la < 32 && lb >= 0 && lb < 32 && g_ignored[la][lb]) return false;
        const Rigidbody2D* ra = a->attachedRigidbody();
        const Rigidbody2D* rb = b->attachedRigidbody();
        if (ra && !ra->simulated) ra = nullptr;
        if (rb && !rb->simulated) rb = nullptr;
        if (!ra && !rb) return false;
        return ra != rb;
    }
    void BeginContact(b2Contact* c) override { Queue(c, true); }
    void EndContact(b2Contact* c) override { Queue(c, false); }
    // Box2D calls this in the middle of a step or of DestroyBody, when its world must not be
    // changed, so scripts are not run here. Events queued outside a step wait for the next
    // Dispatch.
    void Queue(b2Contact* c, bool enter) {
        events.push_back({Ref<Collider2D>(ColliderOf(c->GetFixtureA())),
                          Ref<Collider2D>(ColliderOf(c->GetFixtureB())), enter});
    }

    // The slot doubles as the listed flag, so a second call does nothing. No body is made yet; the
    // first Sync sees a null fixture and builds it.
    void Add(Collider2D& c) {
        if (c.slot_ != SIZE_MAX) return;
        c.slot_ = colliders.size();
        colliders.push_back(&c);
    }
    void Remove(Collider2D& c) {
        if (c.slot_ == SIZE_MAX) return;
        DropBody(c);
        // Fills the gap with the last entry, so removal takes constant time but changes the order:
        // taking B from A, B, C, D leaves A, D, C. The slot is cleared last because c may itself
        // be the last entry.
        colliders[c.slot_] = colliders.back();
        colliders[c.slot_]->slot_ = c.slot_;
        colliders.pop_back();
        c.slot_ = SIZE_MAX;
    }
    void DropBody(Collider2D& c) {
        if (c.body_) world.DestroyBody(c.body_);  // ends its contacts (EndContact)
        c.body_ = nullptr;
        c.fixture_ = nullptr;
    }

    // Rebuilds the shape when it changed, moves the body when the transform did.
    void Sync(Collider2D& c) {
        const Transform* t = c.transform();
        const Vector3 p = t->position();
        const Quaternion r = t->rotation();
        const Vector3 s = t->lossyScale();
        Vector2 center, half;
        c.LocalBox(center, half);
        const int layer = c.gameObject()->layer;

        const bool shapeChanged = !(s == c.syncedScale_) || !(center == c.syncedCenter_) ||
                                  !(half == c.syncedHalf_) || c.isTrigger != c.syncedTrigger_;
        // The second test builds a newly listed collider even if its shape equals the cached
        // values. A refused one is not retried until its shape inputs change.
        if (shapeChanged || (!c.fixture_ && !c.refused_)) {
            c.syncedScale_ = s;
            c.syncedCenter_ = center;
            c.syncedHalf_ = half;
            c.syncedTrigger_ = c.isTrigger;
            Rebuild(c, p, r, center, half, s);
            // A new fixture is filtered with the current layer anyway, so recording it avoids a
            // needless Refilter at the next sync.
            c.syncedLayer_ = layer;
            return;
        }
        if (!c.body_) return;
        // The body's origin is the object's position, while the collider's offset is baked into
        // the shape, so a move or turn needs no rebuild.
        if (!(p == c.syncedPosition_) || !(r == c.syncedRotation_)) {
            c.syncedPosition_ = p;
            c.syncedRotation_ = r;
            c.body_->SetTransform(b2Vec2(p.x, p.y), AngleZ(r));
        }
        // Box2D does not know about object layers; without the Refilter an existing contact would
        // keep the verdict made for the old layer.
        if (layer != c.syncedLayer_) {
            c.syncedLayer_ = layer;
            c.fixture_->Refilter();
        }
    }

    void Rebuild(Collider2D& c, Vector3 p, Quaternion r, Vector2 center, Vector2 half, Vector3 s) {
        // Ends current contacts too, so resizing a collider while it touches another queues an
        // exit, followed by an enter if they still touch at the next step.
        DropBody(c);
        // Negative scale mirrors the box, so extents lose their sign while the centre keeps it.
        // Size (2, 1) at scale (-3, 2) gives half extents 3 and 1, and offset (1, 0) lands at -3.
        const float hx = std::fabs(half.x * s.x), hy = std::fabs(half.y * s.y);
        const b2Vec2 at(center.x * s.x, center.y * s.y);
        // The product 4 * hx * hy is the full area, which must exceed about 1.19e-7. A box 0.0001
        // on each side has area 1e-8 and is refused, though both extents are positive.
        const bool usable = std::isfinite(hx) && std::isfinite(hy) && std::isfinite(at.x) &&
                            std::isfinite(at.y) && hx > 0 && hy > 0 && 4 * hx * hy > FLT_EPSILON &&
                            hx < kMaxExtent && hy < kMaxExtent && std::isfinite(p.x) &&
                            std::isfinite(p.y);
        if (!usable) {
            if (!c.refused_)
                Debug::LogError(c.TypeName() + " on '" + c.gameObject()->Path() + "': size " +
                                Describe({half.x * 2, half.y * 2}) + " at scale " +
                                Describe({s.x, s.y}) +
                                " is not a usable box; the collider reports no contacts");
            c.refused_ = true;
            return;
        }
        c.refused_ = false;
        b2BodyDef bd;
        bd.type = b2_dynamicBody;  // pairs need one dynamic body; nothing is solved
        bd.gravityScale = 0;
        bd.fixedRotation = true;
        bd.position.Set(p.x, p.y);
        bd.angle = AngleZ(r);
        c.body_ = world.CreateBody(&bd);
        b2PolygonShape box;
        // The angle is 0 because the body carries the rotation. CreateFixture copies the shape, so
        // a local one is enough.
        box.SetAsBox(hx, hy, at, 0);
        b2FixtureDef fd;
        fd.shape = &box;
        fd.isSensor = c.isTrigger;
        fd.density = 0;
        fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
        c.fixture_ = c.body_->CreateFixture(&fd);
        c.syncedPosition_ = p;
        c.syncedRotation_ = r;
    }

    // Pairs below a rigidbody that came or went are judged again.
    void RefilterBelow(const GameObject& go) {
        for (Collider2D* c : go.GetComponentsInChildren<Collider2D>(true))
            if (c->fixture_) c->fixture_->Refilter();
    }

    void RefilterAll() {
        for (Collider2D* c : colliders)
            if (c->fixture_) c->fixture_->Refilter();
    }

    void SyncAll() {
        for (std::size_t i = 0; i < colliders.size(); ++i) Sync(*colliders[i]);
    }

    void Integrate(float step) {
        // Must run first, since the loop below dereferences each reference without a check.
        std::erase_if(bodies, [](const Ref<Rigidbody2D>& r) { return !r; });
        for (const Ref<Rigidbody2D>& ref : bodies) {
            Rigidbody2D* rb = ref.get();
            if (!rb->simulated || !rb->isActiveAndEnabled() ||
                rb->bodyType == RigidbodyType2D::Static)
                continue;
            // Velocity changes before position. From rest with gravity -9.81, scale 1 and step
            // 0.02, velocity.y becomes -0.1962 and the object drops 0.003924 in this same step.
            if (rb->bodyType == RigidbodyType2D::Dynamic)
                rb->velocity += Physics2D::gravity * (rb->gravityScale * step);
            // A resting body leaves its transform unwritten, so its colliders do not look moved to
            // Sync.
            if (rb->velocity.x == 0 && rb->velocity.y == 0) continue;
            Transform* t = rb->transform();
            const Vector3 p = t->position();
            t->set_position({p.x + rb->velocity.x * step, p.y + rb->velocity.y * step, p.z});
        }
    }

    void Dispatch() {
        // Listeners may start or end more contacts (by disabling colliders): deliver in waves
        // until none is left. Past the limit the rest waits for the next step, never dropped.
        for (int wave = 0; !events.empty(); ++wave) {
            if (wave == Physics2D::kMaxContactWaves) {
                Debug::LogWarning("Physics2D: contact listeners caused more than " +
                                  std::to_string(Physics2D::kMaxContactWaves) +
                                  " waves of reports in one step; " +
                                  std::to_string(events.size()) + " wait for the next step");
                return;
            }
            // Listeners can append to the event list while this loop runs, so it walks a private
            // batch and leaves new events for the next wave.
            std::vector<Event> batch;
            batch.swap(events);
            for (const Event& e : batch) {
                Collider2D* a = e.a.get();
                Collider2D* b = e.b.get();
                if (!a || !b) continue;
                DeliverPair(a, b, e.enter);
                // The first delivery may have destroyed either collider, so both references are
                // read again before the other side is told.
                if ((a = e.a.get()) && (b = e.b.get())) DeliverPair(b, a, e.enter);
            }
        }
    }

    static void DeliverPair(Collider2D* self, Collider2D* other, bool enter) {
        // An inactive object gets no enter, but it still gets the exit, since deactivation may be
        // what ended the contact.
        if (!self->gameObject()->activeInHierarchy() && enter) return;
        const char* event = enter ? "OnTriggerEnter2D" : "OnTriggerExit2D";
        auto call = [&](Component* c) {
            if (enter)
                c->OnTriggerEnter2D(other);
            else
                c->OnTriggerExit2D(other);
        };
        GameObject* go = self->gameObject();
        Deliver(go, event, call);
        // A rigidbody on an ancestor hears about its child colliders too. The comparison prevents
        // a double delivery when it sits on the collider's own object.
        if (Rigidbody2D* rb = self->attachedRigidbody(); rb && rb->gameObject() != go)
            Deliver(rb->gameObject(), event, call);
    }
};

PhysicsWorld2D* PhysicsWorld2D::instance = nullptr;

Rigidbody2D* Collider2D::attachedRigidbody() const {
    for (const GameObject* go = gameObject(); go; go = go->parent())
        if (auto* rb = go->GetComponent<Rigidbody2D>()) return rb;
    return nullptr;
}

bool Collider2D::OverlapPoint(Vector2 point) const {
    // The slot test must precede Sync, which would otherwise build a body for a collider that is
    // not listed.
    if (!PhysicsWorld2D::instance || slot_ == SIZE_MAX) return false;
    PhysicsWorld2D::instance->Sync(const_cast<Collider2D&>(*this));
    return fixture_ && fixture_->TestPoint(b2Vec2(point.x, point.y));
}

void Collider2D::OnEnable() {
    PhysicsWorld2D::Get().Add(*this);
}

void Collider2D::OnDisable() {
    if (PhysicsWorld2D::instance) PhysicsWorld2D::instance->Remove(*this);
    // Enabling the collider again then retries the shape, and logs again if it is still unusable.
    refused_ = false;
}

void BoxCollider2D::LocalBox(Vector2& center, Vector2& halfExtents) const {
    center = offset;
    halfExtents = size * 0.5f;
}

Transform* RaycastHit2D::transform() const {
    return collider ? collider->transform() : nullptr;
}

void Physics2D::SyncTransforms() {
    if (PhysicsWorld2D::instance) PhysicsWorld2D::instance->SyncAll();
}

void Physics2D::Simulate(float step) {
    if (!PhysicsWorld2D::instance) return;  // no collider or rigidbody yet
    PhysicsWorld2D& w = *PhysicsWorld2D::instance;
    // Integrate only writes transforms, so SyncAll must follow it and precede Step for contacts to
    // reflect this step's movement. Dispatch comes last, once the world is unlocked and listeners
    // may destroy bodies by disabling colliders.
    w.Integrate(step);
    w.SyncAll();
    w.world.Step(step, 1, 1);
    w.Dispatch();
}

void Rigidbody2D::OnEnable() {
    PhysicsWorld2D& w = PhysicsWorld2D::Get();
    w.bodies.emplace_back(this);
    w.RefilterBelow(*gameObject());
}

void Rigidbody2D::OnDisable() {
    if (!PhysicsWorld2D::instance) return;
    PhysicsWorld2D& w = *PhysicsWorld2D::instance;
    std::erase_if(w.bodies, [this](const Ref<Rigidbody2D>& r) { return !r || r.get() == this; });
    w.RefilterBelow(*gameObject());
}

namespace {
// The colliders at the point, nearest (lowest z) first, against the bodies as last synced.
std::vector<Collider2D*> CollidersAt(PhysicsWorld2D& w, Vector2 point, int layerMask) {
    std::vector<Collider2D*> out;
    struct Query : b2QueryCallback {
        b2Vec2 p;
        int mask;
        std::vector<Collider2D*>* out;
        bool ReportFixture(b2Fixture* f) override {
            Collider2D* c = ColliderOf(f);
            if ((Physics2D::queriesHitTriggers || !f->IsSensor()) && InMask(c, mask) &&
                f->TestPoint(p))
                out->push_back(c);
            return true;
        }
    } q;
    q.p = b2Vec2(point.x, point.y);
    q.mask = layerMask;
    q.out = &out;
    // A tiny box around the point picks candidates from the broad phase; TestPoint then makes the
    // exact decision. Callers must have synced first.
    b2AABB box;
    box.lowerBound = q.p - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = q.p + b2Vec2(1e-4f, 1e-4f);
    w.world.QueryAABB(&q, box);
    // Stable, so colliders at equal z keep the order in which Box2D reported them.
    std::stable_sort(out.begin(), out.end(), [](Collider2D* a, Collider2D* b) {
        return a->transform()->position().z < b->transform()->position().z;
    });
    return out;
}
}  // namespace

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, int layerMask) {
    if (!PhysicsWorld2D::instance) return {};
    PhysicsWorld2D& w = *PhysicsWorld2D::instance;
    w.SyncAll();
    return CollidersAt(w, point, layerMask);
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, int layerMask) {
    auto all = OverlapPointAll(point, layerMask);
    return all.empty() ? nullptr : all.front();
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask) {
    RaycastHit2D hit;
    if (!PhysicsWorld2D::instance) return hit;
    const float len = direction.magnitude();
    // The comparisons are negated so that NaN fails them as well and yields an empty hit.
    if (!(len > 0) || !std::isfinite(len) || !(distance >= 0) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y))
        return hit;
    const Vector2 dir = direction / len;
    // The default 1e30 would overflow a float when squared. The reported fraction refers to the
    // clamped length: a hit 500 away under the default gives 0.0005.
    distance = std::min(distance, kMaxRayLength);
    PhysicsWorld2D& w = *PhysicsWorld2D::instance;
    w.SyncAll();

    // Distance and fraction stay 0 for such a hit, and the normal points back along the ray. Among
    // several containing colliders the lowest z wins.
    if (queriesStartInColliders)
        if (auto inside = CollidersAt(w, origin, layerMask); !inside.empty()) {
            hit.collider = inside.front();
            hit.point = origin;
            hit.normal = -dir;
            return hit;
        }
    // Only the start point was left to test, and Box2D needs a ray whose ends differ.
    if (distance == 0) return hit;
    struct Cast : b2RayCastCallback {
        int mask;
        RaycastHit2D* hit;
        float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal,
                            float fraction) override {
            Collider2D* c = ColliderOf(f);
            // Returning -1 makes Box2D ignore this fixture and carry on with the ray unclipped.
            if ((!queriesHitTriggers && f->IsSensor()) || !InMask(c, mask)) return -1;
            hit->collider = c;
            hit->point = {point.x, point.y};
            hit->normal = {normal.x, normal.y};
            hit->fraction = fraction;
            // Clips the ray here, so later reports are no farther and the last one stored is the
            // nearest: 0.6 followed by 0.2 ends as 0.2.
            return fraction;  // keep looking for a nearer one
        }
    } cast;
    cast.mask = layerMask;
    cast.hit = &hit;
    const b2Vec2 p1(origin.x, origin.y);
    const b2Vec2 p2(origin.x + dir.x * distance, origin.y + dir.y * distance);
    w.world.RayCast(&cast, p1, p2);
    if (hit) hit.distance = hit.fraction * distance;
    return hit;
}

void Physics2D::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (layer1 < 0 || layer1 >= 32 || layer2 < 0 || layer2 >= 32) return;
    g_ignored[layer1][layer2] = ignore;
    g_ignored[layer2][layer1] = ignore;
    // The table is already updated, so a world created later obeys it. In an existing world,
    // touching pairs that become ignored end at the next step.
    if (!PhysicsWorld2D::instance) return;
    PhysicsWorld2D::instance->RefilterAll();
}

bool Physics2D::GetIgnoreLayerCollision(int layer1, int layer2) {
    if (layer1 < 0 || layer1 >= 32 || layer2 < 0 || layer2 >= 32) return false;
    return g_ignored[layer1][layer2];
}

// Rigidbodies add nothing to this count, and a collider enabled since the last sync is not in it
// yet.
int Physics2D::bodyCount() {
    if (!PhysicsWorld2D::instance) return 0;
    return PhysicsWorld2D::instance->world.GetBodyCount();
}

void Physics2D::Reset() {
    // Colliders still enabled are unlisted by the destructor and stay out of physics until they
    // are enabled again.
    delete PhysicsWorld2D::instance;
    PhysicsWorld2D::instance = nullptr;
    g_ignored = {};
    gravity = {0, -9.81f};
    autoSimulation = true;
    queriesHitTriggers = true;
    queriesStartInColliders = true;
}

}  // namespace reef
