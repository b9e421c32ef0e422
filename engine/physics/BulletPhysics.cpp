#include "engine/physics/BulletPhysics.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/TriggerContacts.h"
#include "engine/physics/WheelModel.h"
#include "platform/Debug.h"
#include "platform/Physics.h"
#include "platform/Terrain.h"

namespace dl {

namespace {

// Collision groups. Static geometry and volumes never pair with each other, kinematic bodies never
// with static geometry, and the terrain is ground, never a trigger's contact. Wheel rays see only
// solid things, so a volume under a wheel is not ground.
enum Group : int {
    kStatic = 1,
    kDynamic = 2,
    kKinematic = 4,
    kTriggerStatic = 8,
    kTriggerBody = 16,
    kTerrain = 32,
};
constexpr int kMaskStatic = kDynamic | kTriggerBody;
constexpr int kMaskTerrain = kDynamic;
constexpr int kMaskDynamic = kStatic | kTerrain | kDynamic | kKinematic | kTriggerStatic | kTriggerBody;
constexpr int kMaskKinematic = kDynamic | kTriggerStatic | kTriggerBody;
constexpr int kMaskTriggerStatic = kDynamic | kKinematic | kTriggerBody;
constexpr int kMaskTriggerBody = kStatic | kDynamic | kKinematic | kTriggerStatic | kTriggerBody;
constexpr int kMaskWheelRay = kStatic | kTerrain | kDynamic | kKinematic;

// What a collision object stands for (its user index).
enum ObjectKind : int { kNone = 0, kBodyObject = 1, kSolidObject = 2, kTriggerObject = 3, kTerrainObject = 4 };

enum ShapeKind { kNoShape, kBox, kSphere, kWheel };

constexpr float kFriction = 0.6f;
// Colliders are numbered as they first arrive, for an order of contacts that does not depend on
// where in memory anything lives.
uint64_t g_arrivals = 0;
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat toQuat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
Vec3 absVec(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float maxAbs(Vec3 v) { return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z))); }

// World pose in one walk, with exactly the arithmetic of GameObject::position() and rotation(), so
// a pose the backend wrote compares equal until code changes it.
void worldPose(const GameObject& g, Vec3& p, Quat& q) {
    p = g.localPosition;
    q = g.localRotation;
    for (const GameObject* a = g.parent(); a; a = a->parent()) {
        p = a->localPosition + a->localRotation * scale(a->localScale, p);
        q = a->localRotation * q;
    }
}

// Pose of `g`'s frame inside `top`'s frame (top an ancestor of g, or g itself), with the scales
// between them applied to positions.
void poseUnder(const GameObject& g, const GameObject& top, Vec3& p, Quat& q) {
    p = Vec3{};
    q = Quat{};
    for (const GameObject* a = &g; a && a != &top; a = a->parent()) {
        p = a->localPosition + a->localRotation * scale(a->localScale, p);
        q = a->localRotation * q;
    }
}

btTransform transformOf(Vec3 p, Quat q) { return btTransform(toBt(q), toBt(p)); }

template <class T>
T* as(Component& c) {
    return c.type().isA(&T::staticType()) ? static_cast<T*>(&c) : nullptr;
}

struct BodyEntry;

struct ColliderEntry {
    Ref<Collider> ref;
    Collider* col = nullptr;
    ShapeKind kind = kNoShape;
    BodyEntry* owner = nullptr;  // the body it moves with; none: static
    bool trigger = false;
    // What it was built from, to notice changes.
    Vec3 center, size;
    float radius = 0;
    Vec3 ownPos, ownScale;
    Quat ownRot;
    btTransform rel;  // in the owner's object frame (before the centre of mass shift)
    Vec3 worldScale;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // static solids and triggers
    // Where it was last put; nothing compares equal to the start, so the first placement happens.
    Vec3 placedPos{std::nanf(""), 0, 0};
    Quat placedRot;
    bool moved = false;
    bool movesByCode = false;  // has moved since it was placed: its bounds are refreshed every step
    // Wheels.
    float omega = 0;
};

struct BodyEntry {
    Ref<Rigidbody> ref;
    Rigidbody* rb = nullptr;
    GameObject* obj = nullptr;
    int depth = 0;
    // The top-most body among its object and the object's ancestors: bodies of one rig (a rider
    // and its wheels) never collide with each other or their own volumes.
    BodyEntry* rig = this;
    std::unique_ptr<btRigidBody> body;
    // Its shape: one collider's own, one collider's moved off the centre of mass, or several.
    btCollisionShape* shape = nullptr;
    std::unique_ptr<btCollisionShape> offsetShape;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderEntry*> solids, wheels, triggers;
    bool inWorld = false, shapeDirty = true;
    // As simulated.
    bool kinematic = false;
    float mass = 1;
    int32_t constraints = 0;
    bool gravity = true;
    Vec3 com;
    Vec3 lastPos;
    Quat lastRot;
    Vec3 lastVel, lastAngVel;
    // Its hinge to the world, when its object has one: made as the body enters the world, kept
    // while it goes out and back in (a rebuilt shape), so its angles keep their zero.
    HingeJoint* joint = nullptr;
    Ref<HingeJoint> jointRef;
    std::unique_ptr<btHingeConstraint> hinge;
    bool hingeInWorld = false;
    Vec3 hingeCom;
    float hingeLower = 0, hingeUpper = 0;
    bool hingeLimited = false;
};

struct TerrainEntry {
    Ref<Terrain> ref;
    Terrain* terrain = nullptr;
    std::vector<float> heights;  // world units; the shape keeps a pointer to them
    std::unique_ptr<btHeightfieldTerrainShape> shape;
    std::unique_ptr<btCollisionObject> object;
    Vec3 size;
    int res = 0;
    int32_t revision = 0;
    size_t srcSize = 0;
    const float* srcData = nullptr;
    Vec3 pos;
};

// The rig a collision object belongs to, if any.
BodyEntry* rigOf(const btCollisionObject* o) {
    switch (o->getUserIndex()) {
        case kBodyObject: return static_cast<BodyEntry*>(o->getUserPointer())->rig;
        case kSolidObject:
        case kTriggerObject: {
            BodyEntry* owner = static_cast<ColliderEntry*>(o->getUserPointer())->owner;
            return owner ? owner->rig : nullptr;
        }
        default: return nullptr;
    }
}

// Group and mask as usual, and never two parts of one rig.
struct RigFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) || !(b->m_collisionFilterGroup & a->m_collisionFilterMask)) return false;
        BodyEntry* ra = rigOf(static_cast<const btCollisionObject*>(a->m_clientObject));
        return !ra || ra != rigOf(static_cast<const btCollisionObject*>(b->m_clientObject));
    }
};

// A wheel's ray ignores its own body.
struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
    const btCollisionObject* self;
    WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* s) : ClosestRayResultCallback(from, to), self(s) {
        m_collisionFilterGroup = kDynamic;
        m_collisionFilterMask = kMaskWheelRay;
    }
    bool needsCollision(btBroadphaseProxy* p) const override {
        if (p->m_clientObject == self) return false;
        return ClosestRayResultCallback::needsCollision(p);
    }
};

}  // namespace

struct BulletPhysics::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btEmptyShape emptyShape;
    RigFilter rigFilter;

    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::vector<BodyEntry*> writeOrder;  // parents before children
    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    std::vector<std::unique_ptr<TerrainEntry>> terrains;
    std::vector<Ref<Component>> pending;
    std::vector<Collider*> scratchColliders;
    std::vector<HingeJoint*> scratchJoints;
    bool dirty = false;
    bool scanned = false;
    Vec3 gravity{0, -9.81f, 0};
    TriggerContacts contacts;

    Impl() {
        world.setGravity(toBt(gravity));
        world.setForceUpdateAllAabbs(false);
        world.getPairCache()->setOverlapFilterCallback(&rigFilter);
        bodies.reserve(32);
        colliders.reserve(64);
        pending.reserve(64);
        scratchJoints.reserve(8);
        warmUp();
    }
    // Bullet grows its pair cache, its hash tables and its list of contact manifolds the first
    // time that many contacts exist, and never shrinks them. Growing them once here, with
    // throwaway spheres that all touch each other far below the world, keeps a race's frames
    // free of allocations when new contacts appear mid-race.
    void warmUp() {
        constexpr int kSpheres = 48;  // 1 128 pairs
        btSphereShape sphere(1);
        std::vector<std::unique_ptr<btCollisionObject>> objs;
        objs.reserve(kSpheres);
        for (int i = 0; i < kSpheres; ++i) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(&sphere);
            o->getWorldTransform().setOrigin(btVector3(0.01f * static_cast<float>(i), -1.0e5f, 0));
            world.addCollisionObject(o.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            objs.push_back(std::move(o));
        }
        world.performDiscreteCollisionDetection();
        for (auto& o : objs) world.removeCollisionObject(o.get());
        // The solver's pools and the island lists grow the same way, the first time a body
        // touches something: once here, with throwaway bodies heaped on one another.
        constexpr int kBodies = 24;
        std::vector<std::unique_ptr<btRigidBody>> heap;
        heap.reserve(kBodies);
        for (int i = 0; i < kBodies; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &sphere, btVector3(0.4f, 0.4f, 0.4f));
            info.m_startWorldTransform.setOrigin(btVector3(0.05f * static_cast<float>(i), -1.0e5f, 0.03f * static_cast<float>(i % 5)));
            heap.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(heap.back().get());
        }
        // Hinges, held at their limits, grow the solver's rows for joints the same way.
        constexpr int kHinges = 8;
        std::vector<std::unique_ptr<btHingeConstraint>> hinges;
        hinges.reserve(kHinges);
        for (int i = 0; i < kHinges; ++i) {
            btRigidBody& b = *heap[static_cast<size_t>(i)];
            btTransform frame(btQuaternion::getIdentity(), btVector3(0.5f, 0, 0));
            hinges.push_back(std::make_unique<btHingeConstraint>(b, btTypedConstraint::getFixedBody(), frame, b.getWorldTransform() * frame));
            hinges.back()->setLimit(0, 0);
            world.addConstraint(hinges.back().get(), true);
        }
        heap[0]->setAngularVelocity(btVector3(0, 0, 1));
        world.stepSimulation(1.0f / 60.0f, 0);
        for (auto& h : hinges) world.removeConstraint(h.get());
        for (auto& b : heap) world.removeRigidBody(b.get());
        world.clearForces();
    }
    ~Impl() {
        // Components may outlive the backend (it can be replaced); they must not point into it.
        for (auto& b : bodies) {
            if (Rigidbody* rb = b->ref.get()) rb->link_.entry = nullptr;
            dropHinge(*b);
            takeOut(*b);
        }
        for (auto& c : colliders) {
            if (Collider* col = c->ref.get()) col->link_.entry = nullptr;
            if (c->object) world.removeCollisionObject(c->object.get());
        }
        for (auto& t : terrains) {
            if (Terrain* tr = t->ref.get()) tr->link_.entry = nullptr;
            if (t->object) world.removeCollisionObject(t->object.get());
        }
        bodies.clear();
        colliders.clear();
        terrains.clear();
    }

    // ---- structure ------------------------------------------------------------------------------

    void scanWorld() {
        scanned = true;
        if (!Engine::exists()) return;
        Engine::current().world().forEachObject([&](GameObject* g) {
            for (auto& c : g->components())
                if (c->isActiveAndEnabled() && c->engineState().enabledNotified &&
                    (as<Rigidbody>(*c) || as<Collider>(*c) || as<Terrain>(*c) || as<HingeJoint>(*c)))
                    pending.push_back(c.get());
            return true;
        }, false);
        dirty = !pending.empty();
    }

    BodyEntry* ownerFor(Collider& c) {
        Rigidbody* rb = c.attachedRigidbody();
        return rb ? static_cast<BodyEntry*>(rb->link_.entry) : nullptr;
    }

    void rebuild() {
        dirty = false;
        scratchColliders.clear();
        bool bodiesAdded = false;
        for (size_t i = 0; i < pending.size(); ++i) {
            Component* c = pending[i].get();
            if (!c || !c->isActiveAndEnabled() || c->engineState().destroyed) continue;
            if (auto* rb = as<Rigidbody>(*c)) {
                if (!rb->link_.entry) { createBody(*rb); bodiesAdded = true; }
            } else if (auto* t = as<Terrain>(*c)) {
                if (!t->link_.entry) createTerrain(*t);
            } else if (auto* col = as<Collider>(*c)) {
                if (!col->link_.entry) scratchColliders.push_back(col);
            } else if (auto* j = as<HingeJoint>(*c)) {
                scratchJoints.push_back(j);
            }
        }
        pending.clear();
        if (bodiesAdded) {
            // A new body takes over the colliders below it that were static or another body's.
            for (size_t i = 0; i < colliders.size();) {
                ColliderEntry* e = colliders[i].get();
                if (ownerFor(*e->col) != e->owner) {
                    scratchColliders.push_back(e->col);
                    destroyCollider(e);
                } else {
                    ++i;
                }
            }
            writeOrder.clear();
            for (auto& b : bodies) writeOrder.push_back(b.get());
            std::stable_sort(writeOrder.begin(), writeOrder.end(), [](BodyEntry* a, BodyEntry* b) { return a->depth < b->depth; });
            assignRigs();
        }
        for (Collider* c : scratchColliders)
            if (!c->link_.entry) createCollider(*c);
        scratchColliders.clear();
        for (auto& b : bodies)
            if (b->shapeDirty) buildBody(*b);
        // A hinge that came after its body was put in the world.
        for (HingeJoint* j : scratchJoints)
            if (Rigidbody* rb = j->gameObject().getComponent<Rigidbody>(); rb && rb->link_.entry) {
                auto* b = static_cast<BodyEntry*>(rb->link_.entry);
                if (b->inWorld && !b->hingeInWorld) attachHinge(*b);
            }
        scratchJoints.clear();
    }

    void assignRigs() {
        for (BodyEntry* b : writeOrder) {
            b->rig = b;
            for (GameObject* g = b->obj->parent(); g; g = g->parent())
                if (Rigidbody* up = g->getComponent<Rigidbody>(); up && up->link_.entry)
                    b->rig = static_cast<BodyEntry*>(up->link_.entry)->rig;  // parents come first
        }
    }

    void createBody(Rigidbody& rb) {
        auto e = std::make_unique<BodyEntry>();
        e->ref = &rb;
        e->rb = &rb;
        e->obj = &rb.gameObject();
        for (GameObject* g = e->obj->parent(); g; g = g->parent()) ++e->depth;
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &emptyShape, btVector3(1, 1, 1));
        info.m_friction = kFriction;
        info.m_linearSleepingThreshold = kSleepLinear;
        info.m_angularSleepingThreshold = kSleepAngular;
        e->body = std::make_unique<btRigidBody>(info);
        e->body->setUserIndex(kBodyObject);
        e->body->setUserPointer(e.get());
        rb.link_.entry = e.get();
        bodies.push_back(std::move(e));
    }

    // Shapes and the body's place in the world, from the components as they are now.
    void buildBody(BodyEntry& b) {
        takeOut(b);
        Rigidbody& rb = *b.rb;
        b.com = rb.centerOfMass;
        b.compound.reset();
        b.offsetShape.reset();
        b.shape = nullptr;
        btTransform shift(btQuaternion::getIdentity(), toBt(-b.com));
        if (b.solids.size() == 1) {
            // One collider needs no compound (whose collision state costs memory with each new
            // contact pair): its own shape, or a copy of it moved off the centre of mass.
            ColliderEntry& e = *b.solids[0];
            btTransform t = shift * e.rel;
            bool centred = t.getOrigin().fuzzyZero() && t.getRotation() == btQuaternion::getIdentity();
            if (centred) b.shape = e.shape.get();
            else if (e.kind == kSphere) {
                btVector3 at = t.getOrigin();
                btScalar r = static_cast<btSphereShape*>(e.shape.get())->getRadius();
                b.offsetShape = std::make_unique<btMultiSphereShape>(&at, &r, 1);
            } else {
                // A box as the hull of its corners, pulled in by the hull's margin so the outside
                // stays where the box's is.
                auto hull = std::make_unique<btConvexHullShape>();
                const btScalar margin = 0.01f;
                btVector3 h = static_cast<btBoxShape*>(e.shape.get())->getHalfExtentsWithMargin();
                h = btVector3(std::max(h.x() - margin, margin), std::max(h.y() - margin, margin), std::max(h.z() - margin, margin));
                for (int i = 0; i < 8; ++i)
                    hull->addPoint(t * btVector3((i & 1) ? h.x() : -h.x(), (i & 2) ? h.y() : -h.y(), (i & 4) ? h.z() : -h.z()), false);
                hull->recalcLocalAabb();
                hull->setMargin(margin);
                b.offsetShape = std::move(hull);
            }
            if (b.offsetShape) b.shape = b.offsetShape.get();
        } else if (b.solids.size() > 1) {
            // Without its own bounding tree a small compound is walked child by child, which
            // needs no scratch memory in collision and ray tests.
            b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.solids.size()));
            for (ColliderEntry* e : b.solids) b.compound->addChildShape(shift * e->rel, e->shape.get());
            b.shape = b.compound.get();
        }
        b.body->setCollisionShape(b.shape ? b.shape : &emptyShape);
        b.shapeDirty = false;
        insertBody(b);
    }

    void insertBody(BodyEntry& b) {
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        b.kinematic = rb.isKinematic || (rb.constraints & FreezeAll) == FreezeAll;
        body.setFlags(BT_DISABLE_WORLD_GRAVITY);  // no gyroscopic term; gravity per body
        body.setDamping(0, 0);                    // drag is applied by us, as the components define it
        Vec3 p;
        Quat q;
        worldPose(*b.obj, p, q);
        btTransform t = transformOf(p + q * b.com, q);
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
        b.lastPos = p;
        b.lastRot = q;
        int group, mask;
        if (b.kinematic) {
            // A mass of 0 marks a body static; the kinematic flag goes on after it.
            body.setMassProps(0, btVector3(0, 0, 0));
            body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) & ~btCollisionObject::CF_STATIC_OBJECT);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
            body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
            body.forceActivationState(DISABLE_DEACTIVATION);
            group = kKinematic;
            mask = kMaskKinematic;
        } else {
            body.setCollisionFlags(body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
            updateMass(b);
            body.setLinearVelocity(toBt(rb.velocity));
            body.setAngularVelocity(toBt(rb.angularVelocity));
            body.forceActivationState(rb.asleep_ ? ISLAND_SLEEPING : ACTIVE_TAG);
            body.setDeactivationTime(0);
            group = kDynamic;
            mask = kMaskDynamic;
        }
        b.lastVel = rb.velocity;
        b.lastAngVel = rb.angularVelocity;
        if (b.solids.empty()) mask = 0;  // a body without colliders only moves
        world.addRigidBody(&body, group, mask);
        // Moved by code and touching nothing (an AI rider's spinning wheel): its bounds need no
        // refreshing, which the broadphase would otherwise do and re-sort its tree for every step.
        if (b.kinematic && b.solids.empty()) body.forceActivationState(DISABLE_SIMULATION);
        b.inWorld = true;
        attachHinge(b);
    }

    // Out of the world, its hinge first (a constraint must not outlive its body's place there).
    void takeOut(BodyEntry& b) {
        if (b.hingeInWorld) world.removeConstraint(b.hinge.get());
        b.hingeInWorld = false;
        if (b.inWorld) world.removeRigidBody(b.body.get());
        b.inWorld = false;
    }

    void dropHinge(BodyEntry& b) {
        if (b.hingeInWorld) world.removeConstraint(b.hinge.get());
        b.hingeInWorld = false;
        b.hinge.reset();
        if (HingeJoint* j = b.jointRef.get()) j->link_.entry = nullptr;
        b.joint = nullptr;
        b.jointRef = nullptr;
    }

    // Puts the body's hinge in the world with it: the one it had, or a new one whose zero is the
    // pose the body has now.
    void attachHinge(BodyEntry& b) {
        HingeJoint* j = b.obj->getComponent<HingeJoint>();
        bool wanted = j && j->isActiveAndEnabled() && j->engineState().enabledNotified && !j->engineState().destroyed && !b.kinematic;
        if (!wanted || j != b.joint || !(b.com == b.hingeCom)) dropHinge(b);
        if (!wanted) return;
        if (!b.hinge) {
            btRigidBody& body = *b.body;
            Vec3 axis = j->axis.length() > 1e-6f ? j->axis.normalized() : Vec3{1, 0, 0};
            btVector3 z = toBt(axis), x, y;
            btPlaneSpace1(z, x, y);
            btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
            // The anchor is in the object's frame; the body's frame sits at its centre of mass.
            Vec3 anchor = scale(b.obj->lossyScale(), j->anchor) - b.com;
            btTransform inBody(basis, toBt(anchor));
            b.hinge = std::make_unique<btHingeConstraint>(body, btTypedConstraint::getFixedBody(), inBody,
                                                          body.getWorldTransform() * inBody);
            b.joint = j;
            b.jointRef = j;
            b.hingeCom = b.com;
            j->link_.entry = &b;
            b.hingeLimited = !j->useLimits;  // so the limits are set below
        }
        setHingeLimits(b);
        world.addConstraint(b.hinge.get(), true);
        b.hingeInWorld = true;
    }

    void setHingeLimits(BodyEntry& b) {
        HingeJoint& j = *b.joint;
        if (j.useLimits == b.hingeLimited && j.lowerLimit == b.hingeLower && j.upperLimit == b.hingeUpper) return;
        b.hingeLimited = j.useLimits;
        b.hingeLower = j.lowerLimit;
        b.hingeUpper = j.upperLimit;
        // No bounce off a limit: a plank that swings onto it stays there.
        if (j.useLimits) b.hinge->setLimit(j.lowerLimit * kDeg2Rad, j.upperLimit * kDeg2Rad, 0.9f, 0.3f, 0.0f);
        else b.hinge->setLimit(1, -1);  // a lower limit above the upper one frees it
        b.body->activate(true);
    }

    void updateMass(BodyEntry& b) {
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        b.mass = rb.mass;
        b.constraints = rb.constraints;
        b.gravity = rb.useGravity;
        float m = std::max(rb.mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        if (b.shape) b.shape->calculateLocalInertia(m, inertia);
        else inertia = btVector3(m, m, m) * btScalar(1.0 / 6.0);  // a unit cube, so it can still turn
        body.setMassProps(m, inertia);
        body.setCollisionFlags(body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
        body.updateInertiaTensor();
        int32_t c = rb.constraints;
        body.setLinearFactor(btVector3((c & FreezePositionX) ? 0 : 1, (c & FreezePositionY) ? 0 : 1, (c & FreezePositionZ) ? 0 : 1));
        body.setAngularFactor(btVector3((c & FreezeRotationX) ? 0 : 1, (c & FreezeRotationY) ? 0 : 1, (c & FreezeRotationZ) ? 0 : 1));
        body.setGravity(rb.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
    }

    ShapeKind kindOf(Collider& c) {
        if (as<WheelCollider>(c)) return kWheel;
        if (as<BoxCollider>(c)) return kBox;
        if (as<SphereCollider>(c)) return kSphere;
        return kNoShape;
    }

    void createCollider(Collider& c) {
        auto owned = std::make_unique<ColliderEntry>();
        ColliderEntry* e = owned.get();
        e->ref = &c;
        e->col = &c;
        c.link_.entry = e;
        if (c.link_.serial == 0) c.link_.serial = ++g_arrivals;
        colliders.push_back(std::move(owned));
        e->kind = kindOf(c);
        e->trigger = c.isTrigger && e->kind != kWheel;
        e->center = c.center;
        GameObject& g = c.gameObject();
        e->ownPos = g.localPosition;
        e->ownRot = g.localRotation;
        e->ownScale = g.localScale;
        e->worldScale = absVec(g.lossyScale());
        e->owner = ownerFor(c);
        if (e->kind == kNoShape) return;
        if (e->owner) {
            Vec3 p;
            Quat q;
            poseUnder(g, *e->owner->obj, p, q);
            p = scale(e->owner->obj->lossyScale(), p);
            e->rel = transformOf(p + q * scale(e->worldScale, c.center), q);
        }
        if (e->kind == kWheel) {
            if (e->owner) e->owner->wheels.push_back(e);
            return;
        }
        if (e->kind == kBox) {
            e->size = static_cast<BoxCollider&>(c).size;
            e->shape = std::make_unique<btBoxShape>(toBt(scale(absVec(e->size), e->worldScale) * 0.5f));
        } else {
            e->radius = static_cast<SphereCollider&>(c).radius;
            e->shape = std::make_unique<btSphereShape>(std::fabs(e->radius) * maxAbs(e->worldScale));
        }
        if (e->owner && !e->trigger) {
            e->owner->solids.push_back(e);
            e->owner->shapeDirty = true;
            return;
        }
        e->object = std::make_unique<btCollisionObject>();
        e->object->setCollisionShape(e->shape.get());
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (e->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        e->object->setCollisionFlags(flags);
        e->object->setFriction(kFriction);
        e->object->setUserIndex(e->trigger ? kTriggerObject : kSolidObject);
        e->object->setUserPointer(e);
        int group, mask;
        if (e->trigger && e->owner) {
            e->owner->triggers.push_back(e);
            group = kTriggerBody;
            mask = kMaskTriggerBody;
        } else if (e->trigger) {
            group = kTriggerStatic;
            mask = kMaskTriggerStatic;
        } else {
            group = kStatic;
            mask = kMaskStatic;
        }
        placeStatic(*e);
        world.addCollisionObject(e->object.get(), group, mask);
        e->object->forceActivationState(ISLAND_SLEEPING);
    }

    // Puts a static solid or a volume where its object is; notes whether it moved.
    void placeStatic(ColliderEntry& e) {
        Vec3 p;
        Quat q;
        if (e.owner) {
            // A volume on a body rides with the body's object as the step begins.
            worldPose(*e.owner->obj, p, q);
            btTransform t = transformOf(p, q) * e.rel;
            p = toVec(t.getOrigin());
            q = toQuat(t.getRotation());
        } else {
            worldPose(e.col->gameObject(), p, q);
            p = p + q * scale(e.worldScale, e.center);
        }
        e.moved = !(p == e.placedPos && q == e.placedRot);
        if (!e.moved) return;
        e.placedPos = p;
        e.placedRot = q;
        e.object->setWorldTransform(transformOf(p, q));
        e.object->setInterpolationWorldTransform(e.object->getWorldTransform());
    }

    void destroyCollider(ColliderEntry* e) {
        if (e->object) world.removeCollisionObject(e->object.get());
        if (BodyEntry* b = e->owner) {
            auto drop = [e](std::vector<ColliderEntry*>& v) { v.erase(std::remove(v.begin(), v.end(), e), v.end()); };
            size_t before = b->solids.size();
            drop(b->solids);
            drop(b->wheels);
            drop(b->triggers);
            if (b->solids.size() != before) {
                // The compound still holds the shape: take the body out until it is rebuilt.
                takeOut(*b);
                b->body->setCollisionShape(&emptyShape);
                b->compound.reset();
                b->offsetShape.reset();
                b->shape = nullptr;
                b->shapeDirty = true;
                dirty = true;
            }
        }
        if (Collider* c = e->ref.get()) c->link_.entry = nullptr;
        for (size_t i = 0; i < colliders.size(); ++i)
            if (colliders[i].get() == e) {
                colliders.erase(colliders.begin() + static_cast<long>(i));
                break;
            }
    }

    void destroyBody(BodyEntry* b) {
        dropHinge(*b);
        takeOut(*b);
        // Its colliders are built again, as static ones or another body's.
        for (size_t i = 0; i < colliders.size();) {
            ColliderEntry* e = colliders[i].get();
            if (e->owner == b) {
                pending.push_back(e->col);
                e->owner = nullptr;  // the body is going: nothing to take out of it
                destroyCollider(e);
            } else {
                ++i;
            }
        }
        if (Rigidbody* rb = b->ref.get()) rb->link_.entry = nullptr;
        writeOrder.erase(std::remove(writeOrder.begin(), writeOrder.end(), b), writeOrder.end());
        for (BodyEntry* other : writeOrder)
            if (other->rig == b) other->rig = other;
        assignRigs();
        for (size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i].get() == b) {
                bodies.erase(bodies.begin() + static_cast<long>(i));
                break;
            }
        dirty = true;
    }

    void createTerrain(Terrain& t) {
        auto e = std::make_unique<TerrainEntry>();
        e->ref = &t;
        e->terrain = &t;
        t.link_.entry = e.get();
        buildTerrain(*e);
        terrains.push_back(std::move(e));
    }

    void buildTerrain(TerrainEntry& e) {
        if (e.object) world.removeCollisionObject(e.object.get());
        const TerrainData& d = e.terrain->terrainData;
        int res = std::max(2, d.heightmapResolution);
        size_t n = static_cast<size_t>(res) * static_cast<size_t>(res);
        if (d.heights.size() != n && d.heights.size() != e.srcSize)
            Debug::warning("Terrain '" + e.terrain->gameObject().name + "' has " + std::to_string(d.heights.size()) +
                           " heights for a resolution of " + std::to_string(res) + "; the rest are 0");
        e.heights.assign(n, 0.0f);
        float lo = kFloatMax, hi = -kFloatMax;
        for (size_t i = 0; i < n; ++i) {
            float h = i < d.heights.size() ? d.heights[i] * d.size.y : 0.0f;
            e.heights[i] = h;
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
        if (hi - lo < 1e-3f) hi = lo + 1e-3f;
        e.size = d.size;
        e.res = res;
        e.revision = d.heightsRevision;
        e.srcSize = d.heights.size();
        e.srcData = d.heights.data();
        e.shape = std::make_unique<btHeightfieldTerrainShape>(res, res, e.heights.data(), lo, hi, 1, false);
        float sx = d.size.x / static_cast<float>(res - 1), sz = d.size.z / static_cast<float>(res - 1);
        e.shape->setLocalScaling(btVector3(sx, 1, sz));
        e.object = std::make_unique<btCollisionObject>();
        e.object->setCollisionShape(e.shape.get());
        e.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        e.object->setFriction(kFriction);
        e.object->setUserIndex(kTerrainObject);
        e.object->setUserPointer(&e);
        Quat q;
        worldPose(e.terrain->gameObject(), e.pos, q);
        // The shape is centred on its bounds: its origin is the middle of the grid and of the heights.
        Vec3 origin = e.pos + Vec3{d.size.x * 0.5f, (lo + hi) * 0.5f, d.size.z * 0.5f};
        e.object->setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(origin)));
        world.addCollisionObject(e.object.get(), kTerrain, kMaskTerrain);
        e.object->forceActivationState(ISLAND_SLEEPING);
    }

    void destroyTerrain(TerrainEntry* e) {
        if (e->object) world.removeCollisionObject(e->object.get());
        if (Terrain* t = e->ref.get()) t->link_.entry = nullptr;
        for (size_t i = 0; i < terrains.size(); ++i)
            if (terrains[i].get() == e) {
                terrains.erase(terrains.begin() + static_cast<long>(i));
                break;
            }
    }

    // ---- before the step ---------------------------------------------------------------------------

    // A collider whose shape settings, trigger flag or own pose under its body changed is built again.
    void checkColliders() {
        for (size_t i = 0; i < colliders.size();) {
            ColliderEntry* e = colliders[i].get();
            Collider& c = *e->col;
            bool changed = (c.isTrigger && e->kind != kWheel) != e->trigger || !(c.center == e->center);
            if (e->kind == kBox) changed = changed || !(static_cast<BoxCollider&>(c).size == e->size);
            else if (e->kind == kSphere) changed = changed || static_cast<SphereCollider&>(c).radius != e->radius;
            if (e->owner && !changed) {
                const GameObject& g = c.gameObject();
                changed = !(g.localPosition == e->ownPos) || !(g.localRotation == e->ownRot) || !(g.localScale == e->ownScale);
                // The body's own object moving is the body moving, not the collider.
                if (&g == e->owner->obj) changed = !(g.localScale == e->ownScale);
            }
            if (changed) {
                pending.push_back(&c);
                destroyCollider(e);
                dirty = true;
            } else {
                ++i;
            }
        }
        for (auto& t : terrains) {
            const TerrainData& d = t->terrain->terrainData;
            Vec3 p;
            Quat q;
            worldPose(t->terrain->gameObject(), p, q);
            if (!(d.size == t->size) || std::max(2, d.heightmapResolution) != t->res || d.heightsRevision != t->revision ||
                d.heights.size() != t->srcSize || d.heights.data() != t->srcData || !(p == t->pos))
                buildTerrain(*t);
        }
    }

    void syncBody(BodyEntry& b, float dt) {
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        bool kin = rb.isKinematic || (rb.constraints & FreezeAll) == FreezeAll;
        if (kin != b.kinematic || !(rb.centerOfMass == b.com)) {
            if (!(rb.centerOfMass == b.com)) buildBody(b);
            else {
                takeOut(b);
                insertBody(b);
            }
        } else if (!kin && (rb.mass != b.mass || rb.constraints != b.constraints || rb.useGravity != b.gravity)) {
            updateMass(b);
        }
        if (b.hingeInWorld) setHingeLimits(b);
        Vec3 p;
        Quat q;
        worldPose(*b.obj, p, q);
        if (!(p == b.lastPos && q == b.lastRot)) {
            // Moved by code: a teleport, carrying no velocity of its own.
            btTransform t = transformOf(p + q * b.com, q);
            body.setWorldTransform(t);
            body.setInterpolationWorldTransform(t);
            if (!b.kinematic) body.activate(true);
            b.lastPos = p;
            b.lastRot = q;
        }
        Rigidbody::Pending& pd = rb.pending;
        if (b.kinematic) {
            pd = Rigidbody::Pending{};
            rb.sleepRequested_ = rb.wakeRequested_ = false;
            return;
        }
        Vec3 v = rb.velocity, w = rb.angularVelocity;
        bool setByCode = !(v == b.lastVel && w == b.lastAngVel);
        if (rb.drag > 0) v = v * (1.0f / (1.0f + rb.drag * dt));
        if (rb.angularDrag > 0) w = w * (1.0f / (1.0f + rb.angularDrag * dt));
        int32_t c = rb.constraints;
        if (c & FreezePositionX) v.x = 0;
        if (c & FreezePositionY) v.y = 0;
        if (c & FreezePositionZ) v.z = 0;
        if (c & FreezeRotationX) w.x = 0;
        if (c & FreezeRotationY) w.y = 0;
        if (c & FreezeRotationZ) w.z = 0;
        body.setLinearVelocity(toBt(v));
        body.setAngularVelocity(toBt(w));
        if (setByCode && !(v == Vec3{} && w == Vec3{})) body.activate(true);
        if (rb.wakeRequested_) {
            body.activate(true);
            rb.wakeRequested_ = false;
        }
        bool pushed = !(pd.force == Vec3{} && pd.torque == Vec3{} && pd.impulse == Vec3{} && pd.angularImpulse == Vec3{} &&
                        pd.angularAcceleration == Vec3{} && pd.angularVelocityChange == Vec3{});
        if (pushed) {
            body.activate(true);
            btMatrix3x3 inertia = inertiaWorld(body);
            body.applyCentralForce(toBt(pd.force));
            body.applyTorque(toBt(pd.torque) + inertia * toBt(pd.angularAcceleration));
            body.applyCentralImpulse(toBt(pd.impulse));
            body.applyTorqueImpulse(toBt(pd.angularImpulse) + inertia * toBt(pd.angularVelocityChange));
            pd = Rigidbody::Pending{};
        }
        if (rb.sleepRequested_) {
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.forceActivationState(ISLAND_SLEEPING);
            rb.sleepRequested_ = false;
        }
    }

    static btMatrix3x3 inertiaWorld(const btRigidBody& body) {
        const btMatrix3x3& r = body.getWorldTransform().getBasis();
        btVector3 inv = body.getInvInertiaDiagLocal();
        btVector3 diag(inv.x() != 0 ? 1 / inv.x() : 0, inv.y() != 0 ? 1 / inv.y() : 0, inv.z() != 0 ? 1 / inv.z() : 0);
        return r.scaled(diag) * r.transpose();
    }

    GameObject* objectOf(const btCollisionObject* o) {
        switch (o->getUserIndex()) {
            case kBodyObject: return static_cast<BodyEntry*>(o->getUserPointer())->obj;
            case kSolidObject:
            case kTriggerObject: return &static_cast<ColliderEntry*>(o->getUserPointer())->col->gameObject();
            case kTerrainObject: return &static_cast<TerrainEntry*>(o->getUserPointer())->terrain->gameObject();
            default: return nullptr;
        }
    }

    // Casts each wheel's ray, shares the body's weight among the grounded ones, and pushes.
    void driveWheels(BodyEntry& b, float dt) {
        if (b.wheels.empty()) return;
        btRigidBody& body = *b.body;
        bool simulate = !b.kinematic && b.inWorld;
        btTransform objT = body.getWorldTransform() * btTransform(btQuaternion::getIdentity(), toBt(-b.com));
        struct Cast {
            WheelContact c;
            btVector3 mount;
        };
        Cast casts[8];
        btRigidBody* under[8] = {};  // a body the wheel stands on, which takes the wheel's push back
        int n = std::min<int>(static_cast<int>(b.wheels.size()), 8);
        int grounded = 0;
        for (int i = 0; i < n; ++i) {
            ColliderEntry& e = *b.wheels[static_cast<size_t>(i)];
            auto& w = static_cast<WheelCollider&>(*e.col);
            btTransform wt = objT * e.rel;
            Quat wq = toQuat(wt.getRotation());
            Vec3 up = wq * Vec3::up();
            Cast& k = casts[i];
            k.mount = wt.getOrigin();
            k.c.up = up;
            k.c.forward = wq * (Quat::angleAxis(w.steerAngle, Vec3::up()) * Vec3::forward());
            k.c.dt = dt;
            float travel = std::max(w.suspensionDistance, 0.0f) + std::max(w.radius, 0.01f);
            btVector3 to = k.mount - toBt(up) * travel;
            WheelRay ray(k.mount, to, &body);
            world.rayTest(k.mount, to, ray);
            k.c.hit = ray.hasHit();
            w.groundObject = nullptr;
            if (k.c.hit) {
                ++grounded;
                k.c.distance = ray.m_closestHitFraction * travel;
                k.c.point = toVec(ray.m_hitPointWorld);
                k.c.normal = toVec(ray.m_hitNormalWorld).normalized();
                btVector3 center = ray.m_hitPointWorld + toBt(up) * std::max(w.radius, 0.01f);
                k.c.velocity = simulate ? toVec(body.getVelocityInLocalPoint(center - body.getCenterOfMassPosition())) : Vec3{};
                if (ray.m_collisionObject->getUserIndex() == kBodyObject) {
                    auto* ground = static_cast<BodyEntry*>(ray.m_collisionObject->getUserPointer());
                    if (!ground->kinematic && ground->inWorld) {
                        // Moving ground (a see-saw's plank): the wheel rolls on it at their difference.
                        under[i] = ground->body.get();
                        k.c.velocity = k.c.velocity - toVec(under[i]->getVelocityInLocalPoint(center - under[i]->getCenterOfMassPosition()));
                    }
                }
                w.groundObject = objectOf(ray.m_collisionObject);
                w.contactPoint = k.c.point;
            }
            w.isGrounded = k.c.hit;
        }
        bool awake = body.isActive();
        const btMatrix3x3& inv = body.getInvInertiaTensorWorld();
        for (int i = 0; i < n; ++i) {
            ColliderEntry& e = *b.wheels[static_cast<size_t>(i)];
            auto& w = static_cast<WheelCollider&>(*e.col);
            Cast& k = casts[i];
            k.c.invMass = body.getInvMass();
            for (int r = 0; r < 3; ++r) k.c.invInertia[r] = toVec(inv.getRow(r));
            k.c.centerOfMass = toVec(body.getCenterOfMassPosition());
            k.c.sharedBy = std::max(1, grounded);
            if (btRigidBody* g = under[i]) {
                const btMatrix3x3& ginv = g->getInvInertiaTensorWorld();
                k.c.groundMoves = true;
                k.c.groundInvMass = g->getInvMass();
                for (int r = 0; r < 3; ++r) k.c.groundInvInertia[r] = toVec(ginv.getRow(r));
                k.c.groundCenterOfMass = toVec(g->getCenterOfMassPosition());
            }
            if (!simulate) {
                e.omega = 0;
                w.rpm = 0;
                continue;
            }
            if (!awake && w.motorTorque == 0) {
                w.rpm = 0;
                continue;  // at rest on its wheels: nothing to push
            }
            if (w.motorTorque != 0) body.activate(true);
            WheelResult r = wheelForces(w, k.c, e.omega);
            e.omega = r.angularVelocity;
            w.rpm = r.angularVelocity * 60.0f / (2.0f * kPi);
            if (!r.grounded) continue;
            btVector3 com = body.getCenterOfMassPosition();
            body.applyForce(toBt(r.suspension), toBt(k.c.point) - com);
            body.applyForce(toBt(r.grip), toBt(r.gripPoint) - com);
            if (btRigidBody* g = under[i]) {
                btVector3 gc = g->getCenterOfMassPosition();
                g->activate(true);
                g->applyForce(-toBt(r.suspension), toBt(k.c.point) - gc);
                g->applyForce(-toBt(r.grip), toBt(r.gripPoint) - gc);
            }
        }
    }

    // ---- after the step ----------------------------------------------------------------------------

    void writeBack() {
        for (BodyEntry* b : writeOrder) {
            if (!b->inWorld) continue;
            Rigidbody& rb = *b->rb;
            if (b->kinematic) {
                rb.velocity = Vec3{};
                rb.angularVelocity = Vec3{};
                rb.asleep_ = false;
            } else if (b->body->isActive()) {
                const btTransform& t = b->body->getWorldTransform();
                Quat q = toQuat(t.getRotation());
                Vec3 p = toVec(t.getOrigin()) - q * b->com;
                // What is frozen stays as the object holds it, without a round trip through the
                // parent's frame that could creep by a rounding step each time.
                if ((b->constraints & FreezePosition) != FreezePosition) b->obj->setPosition(p);
                if ((b->constraints & FreezeRotation) != FreezeRotation) b->obj->setRotation(q);
                worldPose(*b->obj, b->lastPos, b->lastRot);
                rb.velocity = toVec(b->body->getLinearVelocity());
                rb.angularVelocity = toVec(b->body->getAngularVelocity());
                rb.asleep_ = false;
            } else {
                rb.velocity = Vec3{};
                rb.angularVelocity = Vec3{};
                rb.asleep_ = true;
            }
            b->lastVel = rb.velocity;
            b->lastAngVel = rb.angularVelocity;
            if (b->hingeInWorld) b->joint->angle = b->hinge->getHingeAngle() * kRad2Deg;
        }
    }

    Collider* colliderOf(const btCollisionObject* o, int childIndex) {
        switch (o->getUserIndex()) {
            case kBodyObject: {
                auto* b = static_cast<BodyEntry*>(o->getUserPointer());
                if (!b->compound && b->solids.size() == 1) return b->solids[0]->col;
                if (childIndex < 0 || childIndex >= static_cast<int>(b->solids.size())) return nullptr;
                return b->solids[static_cast<size_t>(childIndex)]->col;
            }
            case kSolidObject:
            case kTriggerObject: return static_cast<ColliderEntry*>(o->getUserPointer())->col;
            default: return nullptr;
        }
    }

    // Real overlaps only: a pair's bounds meeting is not enough, a contact must reach into it.
    void collectTriggers() {
        contacts.beginStep();
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject* o0 = m->getBody0();
            const btCollisionObject* o1 = m->getBody1();
            int k0 = o0->getUserIndex(), k1 = o1->getUserIndex();
            if (k0 != kTriggerObject && k1 != kTriggerObject) continue;
            BodyEntry* r0 = rigOf(o0);
            if (r0 && r0 == rigOf(o1)) continue;  // a rig's parts do not touch each other
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                if (pt.getDistance() > 0) continue;
                Collider* c0 = colliderOf(o0, pt.m_index0);
                Collider* c1 = colliderOf(o1, pt.m_index1);
                if (!c0 || !c1) continue;
                if (k0 == kTriggerObject) contacts.overlap(*c0, *c1);
                else contacts.overlap(*c1, *c0);
            }
        }
        contacts.endStep();
    }

    void step(float dt) {
        if (!scanned) scanWorld();
        checkColliders();
        if (dirty) rebuild();
        for (auto& b : bodies)
            if (b->inWorld) syncBody(*b, dt);
        for (auto& c : colliders) {
            ColliderEntry& e = *c;
            if (!e.object) continue;
            placeStatic(e);
            // Trigger volumes, volumes on bodies and any that has moved once are refreshed every
            // step, so the broadphase keeps them among the moving ones instead of shuffling them
            // between its trees (which allocates) each time one stops and starts again.
            e.movesByCode = e.movesByCode || e.moved || e.owner || e.trigger;
            if (e.movesByCode) world.updateSingleAabb(e.object.get());
            // A volume that moved is tested this step even against bodies at rest.
            e.object->forceActivationState(e.moved && e.trigger ? ACTIVE_TAG : ISLAND_SLEEPING);
        }
        for (auto& b : bodies)
            if (b->inWorld) driveWheels(*b, dt);
        world.stepSimulation(dt, 0, dt);
        writeBack();
        collectTriggers();
    }
};

// ---- the backend ---------------------------------------------------------------------------------

BulletPhysics::BulletPhysics() : impl_(std::make_unique<Impl>()) {}
BulletPhysics::~BulletPhysics() = default;

BulletPhysics* BulletPhysics::current() {
    if (!Engine::exists()) return nullptr;
    return dynamic_cast<BulletPhysics*>(Engine::current().physics());
}

void BulletPhysics::step(float dt) { impl_->step(dt); }
void BulletPhysics::deliverTriggers() { impl_->contacts.deliver(); }

void BulletPhysics::added(Component& c) {
    if (auto* col = as<Collider>(c); col && col->link_.serial == 0) col->link_.serial = ++g_arrivals;
    impl_->pending.push_back(&c);
    impl_->dirty = true;
}

void BulletPhysics::removed(Component& c) {
    Impl& m = *impl_;
    if (auto* rb = as<Rigidbody>(c)) {
        if (rb->link_.entry) m.destroyBody(static_cast<BodyEntry*>(rb->link_.entry));
    } else if (auto* t = as<Terrain>(c)) {
        if (t->link_.entry) m.destroyTerrain(static_cast<TerrainEntry*>(t->link_.entry));
    } else if (auto* col = as<Collider>(c)) {
        if (col->link_.entry) m.destroyCollider(static_cast<ColliderEntry*>(col->link_.entry));
        if (auto* w = as<WheelCollider>(*col)) {
            w->isGrounded = false;
            w->groundObject = nullptr;
        }
        m.contacts.colliderGone(*col);
    } else if (auto* j = as<HingeJoint>(c)) {
        if (j->link_.entry) m.dropHinge(*static_cast<BodyEntry*>(j->link_.entry));
    }
}

Vec3 BulletPhysics::gravity() const { return impl_->gravity; }

void BulletPhysics::setGravity(Vec3 g) {
    impl_->gravity = g;
    impl_->world.setGravity(toBt(g));
    for (auto& b : impl_->bodies)
        if (!b->kinematic) b->body->setGravity(b->gravity ? toBt(g) : btVector3(0, 0, 0));
}

namespace {
// The nearest hit the filter lets count: a solid it turns down is left behind as if not there.
struct FilteredRay : btCollisionWorld::ClosestRayResultCallback {
    FilteredRay(const btVector3& a, const btVector3& b, BulletPhysics::RayFilter f, const void* c)
        : ClosestRayResultCallback(a, b), counts(f), context(c) {}
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        const btCollisionObject* o = r.m_collisionObject;
        if (counts && o->getUserIndex() == kSolidObject) {
            const Collider* c = static_cast<const ColliderEntry*>(o->getUserPointer())->col;
            if (c && !counts(*c, context)) return m_closestHitFraction;
        }
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
    BulletPhysics::RayFilter counts;
    const void* context;
};
}  // namespace

bool BulletPhysics::raycastStatic(Vec3 from, Vec3 to, float* fraction, RayFilter counts, const void* context) const {
    btVector3 a = toBt(from), b = toBt(to);
    FilteredRay ray(a, b, counts, context);
    ray.m_collisionFilterGroup = kDynamic;
    ray.m_collisionFilterMask = kStatic | kTerrain;
    impl_->world.rayTest(a, b, ray);
    if (!ray.hasHit()) return false;
    if (fraction) *fraction = ray.m_closestHitFraction;
    return true;
}

int BulletPhysics::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int BulletPhysics::triggerPairCount() const { return impl_->contacts.pairCount(); }

BulletPhysics& useBulletPhysics(Engine& engine) {
    auto p = std::make_unique<BulletPhysics>();
    BulletPhysics& ref = *p;
    engine.setPhysics(std::move(p));
    return ref;
}

}  // namespace dl
