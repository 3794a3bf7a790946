// The rigid-body world: bodies kept by value in one dense array and named by
// generation-checked handles, the mass and bounding-box rules, the island
// forest used by sleeping, and the grow/shrink policy of the world's arrays.
// Everything is 32-bit float, pixels and seconds, y down, angles in radians.
// No VM objects: userData is opaque, and the caller allocates the world record.
#pragma once

#include <cstddef>
#include <cstdint>

enum BodyType : uint8_t {
    BODY_VISUAL = 0,
    BODY_DYNAMIC = 1,
    BODY_STATIC = 2,
    BODY_KINEMATIC = 3,
};

enum ShapeKind : uint8_t {
    SHAPE_BOX = 1,
    SHAPE_CIRCLE = 2,
};

enum BodyFlags : uint16_t {
    BODY_ENABLED = 0x0001,
    BODY_COLLIDABLE = 0x0002,
    BODY_SENSOR = 0x0004,
    BODY_BULLET = 0x0008,
    BODY_GROUNDED = 0x0010,
    BODY_ASLEEP = 0x0020,
    BODY_ISLAND_MARK = 0x4000,
};

constexpr uint16_t kBodyCreateFlagMask = 0xBFCF;
constexpr uint16_t kNoSlot = 0xFFFF;
constexpr uint16_t kNoBody = 0xFFFF;
constexpr uint16_t kMaxBodies = 65534;     // creation needs bodyCount below 65534
constexpr uint16_t kMaxArray = 65535;
constexpr float kPhysicsPi = 3.1415927f;
constexpr float kPhysicsTwoPi = 6.2831855f;

struct PhysicsBody {
    float x, y;
    float prevX, prevY;
    float vx, vy;
    float forceX, forceY;
    float offsetX, offsetY;
    float halfWidth, halfHeight;
    float minX, minY, maxX, maxY;
    float radius;
    float angle;
    float prevAngle;
    float angularVel;
    float torque;
    float invMass;
    float invInertia;
    float friction;
    float restitution;
    float gravityScale;
    float linearDamping;
    float angularDamping;
    float cachedAngle;     // FLT_MAX: nothing cached
    float cosAngle, sinAngle;
    void* userData;
    uint16_t slot;
    uint16_t category;
    uint16_t mask;
    uint16_t flags;
    uint8_t type;
    uint8_t shape;
    uint16_t sleepTime;    // ms nearly at rest, saturating
};

struct HandleSlot {
    uint32_t generation;   // 0: never used
    uint16_t bodyIndex;    // kNoBody when free
    uint16_t link;         // free: next free slot; used: island parent
};

struct BodyHandle {
    uint16_t slot;
    uint32_t generation;
};

constexpr BodyHandle kInvalidHandle = {kNoSlot, 0};

struct BodyDef {
    uint8_t type;
    uint8_t shape;
    uint16_t flags;
    uint16_t category;
    uint16_t mask;
    float x, y, vx, vy, offsetX, offsetY, halfWidth, halfHeight, radius, angle,
        angularVel, angularDamping, mass, friction, restitution, gravityScale, linearDamping;
    void* userData;
};

struct ContactRecord {
    uint16_t slotA;
    uint32_t generationA;
    uint16_t slotB;
    uint32_t generationB;
    float normalX, normalY;
    float point0X, point0Y, point1X, point1Y;
    float depth;
    float normalImpulse0, normalImpulse1;
    float tangentImpulse0, tangentImpulse1;
    float bias0, bias1;
    uint8_t pointCount;
    uint8_t kind;          // bit 0 sensor, bit 1 continuous collision
};

enum ContactKind : uint8_t {
    CONTACT_SENSOR = 0x01,
    CONTACT_CCD = 0x02,
};

struct ImpulseCacheEntry {
    uint16_t slotA, slotB;
    uint32_t generationA, generationB;
    float point0X, point0Y, point1X, point1Y;
    float normalImpulse0, normalImpulse1;
    float tangentImpulse0, tangentImpulse1;
    uint8_t pointCount;
};

struct PhysicsWorld {
    PhysicsBody* bodies;
    uint16_t* bodyOrder;
    HandleSlot* slots;
    ContactRecord* contacts;
    ContactRecord* sensorContacts;
    ImpulseCacheEntry* impulseCache;
    float gravityX, gravityY;
    float maxStep;
    float slop;
    float correctionRate;
    float maxCorrection;
    float restThreshold;
    uint8_t iterations;
    uint8_t bulletsOn;
    uint8_t sleepingOn;
    uint8_t sleepingWas;
    uint32_t nextGeneration;
    uint16_t bodyCount, bodyCapacity, orderCapacity, slotCapacity;
    uint16_t contactCapacity, sensorCapacity;
    uint16_t freeSlot;
    uint16_t contactCount, sensorCount;
    uint16_t firstSolverContact;
    uint16_t contactShrinkTicks, sensorShrinkTicks;
    uint16_t cacheCount, cacheCapacity, cacheCursor, cacheShrinkTicks;
    float gravityStep;
    float lastStepTime;
    uint32_t worldId;
    uint32_t* touchStamps;
    uint32_t touchStampCapacity, touchStamp;
    uint32_t* pairKeys;
    uint32_t pairKeyCount, pairKeyCapacity;
    uint32_t* spareKeys;
    uint32_t spareKeyCapacity;
    // Scratch of the step, never read across steps; grown like the rest.
    void* scratch;
    size_t scratchBytes;
};

struct BodyBounds {
    float minX, minY, maxX, maxY;
};

// Fills a zeroed world with the defaults and takes the next world id. The
// caller owns the record itself (the scene allocates it through the VM).
void world_init(PhysicsWorld* world);
// Frees every array (also the scene's key and stamp arrays) and resets all
// counts, capacities and the free list; the parameters and the id stay.
void world_clear(PhysicsWorld* world);

BodyHandle world_create_body(PhysicsWorld* world, const BodyDef* def);
bool world_destroy_body(PhysicsWorld* world, BodyHandle handle);
bool world_handle_valid(const PhysicsWorld* world, BodyHandle handle);
// The body a handle names, or null for a stale or invalid handle. The pointer
// lasts until the next creation or destruction.
PhysicsBody* world_body(PhysicsWorld* world, BodyHandle handle);
// The body whose handle slot is given, or null when the slot is free.
PhysicsBody* world_body_at_slot(PhysicsWorld* world, uint16_t slot);
BodyHandle body_handle(const PhysicsWorld* world, const PhysicsBody* body);

bool body_compute_mass(PhysicsBody* body, float mass);

// Setters through which a caller copies its state into a body. Each refuses
// (false, body unchanged) a value that is not finite or not allowed, so the
// world never stores one; the sizes are floored at 0.0001 as at creation.
bool body_set_shape(PhysicsBody* body, uint8_t shape, float halfWidth, float halfHeight,
                    float radius, float offsetX, float offsetY);
bool body_set_pose(PhysicsBody* body, float x, float y, float angle, float prevX,
                   float prevY, float prevAngle);
bool body_set_motion(PhysicsBody* body, float vx, float vy, float angularVel, float forceX,
                     float forceY, float torque);
bool body_set_material(PhysicsBody* body, float friction, float restitution, float gravityScale,
                       float linearDamping, float angularDamping);
// Type and flags together: the bullet flag is kept for DYNAMIC bodies only,
// and the step's own bits (grounded, asleep, island mark) are not taken from
// flags. With keepSleep the body keeps its grounded and asleep bits (a body
// left asleep), else they are cleared. Mass is recomputed by the caller.
bool body_set_type_flags(PhysicsBody* body, uint8_t type, uint16_t flags, uint16_t category, uint16_t mask,
                         bool keepSleep);

float physics_wrap_angle(float angle);
// cos and sin in float, the same bits on every build and machine.
void physics_cos_sin(float angle, float* c, float* s);
// cos and sin of an angle, from the body's cache when it holds that angle.
void body_rotation(const PhysicsBody* body, float angle, float* c, float* s);
BodyBounds body_shape_bounds(const PhysicsBody* body, float angle, float x, float y);
void body_update_bounds(PhysicsBody* body, bool swept);
void body_refresh_cache(PhysicsBody* body);

uint16_t island_find_root(PhysicsWorld* world, uint16_t slot);
void world_wake_island(PhysicsWorld* world, BodyHandle handle);
void world_wake_all(PhysicsWorld* world);
// world_wake_island that also appends the body indices of the bodies it woke
// from sleep (room for bodyCount entries).
void world_wake_island_into(PhysicsWorld* world, BodyHandle handle, uint16_t* woken, uint32_t* wokenCount);

bool resize_array(PhysicsWorld* world, void** array, uint16_t* capacity, uint16_t newCapacity,
                  size_t elementSize);
// The same for the 32-bit capacities of the scene's key and stamp arrays.
bool resize_array32(PhysicsWorld* world, void** array, uint32_t* capacity, uint32_t newCapacity,
                    size_t elementSize);
// Scratch memory of at least the given size (contents undefined). A step
// cannot go on without it, so it fails as the VM's own allocator does: three
// attempts, then "ReallocAlloc failed" and exit code 1.
void* world_scratch(PhysicsWorld* world, size_t bytes);

// The system heap's reallocation behind every array and the scratch (null on
// failure); a seam through which the tests make it fail.
extern void* (*physics_realloc)(void* block, size_t bytes);

