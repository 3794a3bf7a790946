// Collision events: after each scene physics step, every pair of bodies that
// begins to touch gives each of its two sprites with an onCollision callback
// (and an impulse reaching its minImpulse) one event in the VM's event ring.
// The callback runs later from the interpreter's event dispatch, never inside
// a step. Event records come from a fixed pool; when it or the ring is full the
// event is dropped.
#pragma once

#include "core/event_ring.h"
#include "core/object.h"
#include "physics/physics_world.h"

#include <cstdint>

constexpr int kCollisionPoolSize = 32;

struct CollisionInfo {
    ObjAbstract* self;     // sprite objects, kept alive by the collector while inUse
    ObjAbstract* other;
    float impulse;
    float normalX, normalY;   // from self towards other
    uint8_t inUse;
};

extern CollisionInfo collision_pool[kCollisionPoolSize];

// Compares the step's contacts with the pairs touching before it and queues
// the events of the pairs that begin; then the step's pairs become the
// touching ones. Bodies' userData must be their sprite objects.
void emit_collision_events(PhysicsWorld* world);
// EVENT_COLLISION taken off the ring: calls self's callback with (self, other,
// impulse, normalX, normalY) when self is still active and the callback takes
// five arguments. The record is released in every case. True when a callback
// frame started.
bool dispatch_collision_event(const VmEvent& event);
void mark_collision_roots();
// Releases every record (VM reset).
void collision_events_reset();
