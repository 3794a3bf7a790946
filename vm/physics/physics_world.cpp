/*
 * Creates, changes and destroys bodies in a dense array, with a slot table translating a handle
 * into the body's current index. Creation takes a slot off the free list and appends the body;
 * destruction wakes the bodies concerned, fills the hole with the last body and gives the slot
 * back. A slot's link field serves both the free list and the island forest, so it must be
 * rewritten whenever a slot changes hands. The setters write only their own fields: mass and
 * bounds keep their old values until body_compute_mass and body_update_bounds run. Growth happens
 * before a new body is stored, so a refused creation leaves no half-made one.
 */
#include "physics/physics_world.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// A replacement must return blocks that std::free accepts, since world_clear and the resize
// functions release them that way.
void* (*physics_realloc)(void* block, size_t bytes) = [](void* block, size_t bytes) { return std::realloc(block, bytes); };

namespace {

// Shared by all worlds. It starts at 1 and wraps back to 1, so id 0 is not given out.
uint32_t next_world_id = 1;

bool finite(float v) { return std::isfinite(v); }

// NaN fails both comparisons and comes back unchanged, so callers test for finite values first.
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float floor_at(float v, float lo) { return v < lo ? lo : v; }

// The first power-of-two multiple of capacity (4 when empty) that holds need.
uint16_t grown_capacity(uint16_t capacity, uint32_t need) {
    // Counting in 32 bits lets 32768 double to 65536 without wrapping to 0, which would loop
    // forever. Capacity 4 with need 5 gives 8.
    uint32_t c = capacity == 0 ? 4 : capacity;
    while (c < need) c *= 2;
    // 65536 does not fit the 16-bit capacity, hence the cap. It still holds every need, as
    // creation asks for at most 65534.
    return c > kMaxArray ? kMaxArray : static_cast<uint16_t>(c);
}

// The result stays at 4 or more, so shrinking does not bring an array down to nothing.
uint16_t halved_capacity(uint16_t capacity) { return capacity < 8 ? 4 : capacity / 2; }

bool grow_slots(PhysicsWorld* w) {
    uint16_t old = w->slotCapacity;
    // At this capacity the slots run from 0 to 65534, which keeps 0xFFFF free to mean kNoSlot.
    if (old == kMaxArray) return false;
    uint32_t c = old == 0 ? 4 : (old >= 32768 ? kMaxArray : old * 2u);
    void* p = w->slots;
    // The resize works on a copy of the pointer. On failure the old block and its capacity are
    // both still valid, so returning early loses nothing.
    if (!resize_array(w, &p, &w->slotCapacity, static_cast<uint16_t>(c), sizeof(HandleSlot))) return false;
    w->slots = static_cast<HandleSlot*>(p);
    // New slots join the free list in ascending order, in front of the old list.
    uint16_t next = w->freeSlot;
    // Walking downwards makes each slot link to the one above it. Growing from 4 to 8 links 7 to
    // the old list, 6 to 7, 5 to 6 and 4 to 5, and slot 4 is handed out first.
    for (uint32_t i = c; i-- > old;) {
        // Generation 0 is refused by world_handle_valid, so no handle can match a slot before its
        // first use.
        w->slots[i].generation = 0;
        w->slots[i].bodyIndex = kNoBody;
        w->slots[i].link = next;
        next = static_cast<uint16_t>(i);
    }
    w->freeSlot = next;
    return true;
}

void shrink_after_destroy(PhysicsWorld* w) {
    auto shrink = [&](void** array, uint16_t* capacity, size_t size) {
        // Shrinking waits for a quarter full but only halves, so the next creation does not have
        // to grow again: capacity 16 with 4 bodies becomes 8. The result is ignored because a
        // failed resize just leaves the larger array in place.
        if (*capacity > 4 && w->bodyCount <= *capacity / 4) resize_array(w, array, capacity, halved_capacity(*capacity), size);
    };
    void* p = w->bodies;
    shrink(&p, &w->bodyCapacity, sizeof(PhysicsBody));
    w->bodies = static_cast<PhysicsBody*>(p);
    p = w->bodyOrder;
    shrink(&p, &w->orderCapacity, sizeof(uint16_t));
    w->bodyOrder = static_cast<uint16_t*>(p);

    if (w->slotCapacity <= 4) return;
    // Handles name slots by number, so used slots cannot move and only the tail can be cut. With
    // 16 slots, a single body in slot 10 keeps them all; if slot 3 is the highest in use, the
    // table shrinks to 8.
    uint32_t used = 0;   // highest used slot + 1
    for (uint32_t i = w->slotCapacity; i-- > 0;) {
        if (w->slots[i].bodyIndex != kNoBody) {
            used = i + 1;
            break;
        }
    }
    uint16_t half = halved_capacity(w->slotCapacity);
    if (w->slotCapacity / 4 < used || half < used) return;
    p = w->slots;
    if (!resize_array(w, &p, &w->slotCapacity, half, sizeof(HandleSlot))) return;
    w->slots = static_cast<HandleSlot*>(p);
    // The old free list may run through slots that were just cut off, so it is rebuilt from the
    // remaining ones. Used slots are skipped because their link is an island parent.
    uint16_t next = kNoSlot;
    for (uint32_t i = w->slotCapacity; i-- > 0;) {
        if (w->slots[i].bodyIndex == kNoBody) {
            w->slots[i].link = next;
            next = static_cast<uint16_t>(i);
        }
    }
    w->freeSlot = next;
}

bool valid_slot(const PhysicsWorld* w, uint16_t slot) {
    return slot < w->slotCapacity && w->slots[slot].bodyIndex != kNoBody;
}

bool body_bounds_finite(const PhysicsBody* b) {
    return finite(b->minX) && finite(b->minY) && finite(b->maxX) && finite(b->maxY);
}

}  // namespace

// The record is zeroed without freeing anything, so it must not own arrays at this point. Gravity
// and sleeping start out as zero. Generations start at 1 because 0 marks an unused slot.
void world_init(PhysicsWorld* world) {
    std::memset(world, 0, sizeof(*world));
    world->maxStep = 0.05f;
    world->slop = 0.01f;
    world->correctionRate = 0.8f;
    world->maxCorrection = 4.0f;
    world->restThreshold = 0.1f;
    world->iterations = 6;
    world->bulletsOn = 1;
    world->nextGeneration = 1;
    world->freeSlot = kNoSlot;
    world->worldId = next_world_id;
    next_world_id = next_world_id == 0xFFFFFFFFu ? 1 : next_world_id + 1;
}

// nextGeneration is deliberately absent from the resets: it keeps counting, so a handle from
// before the clear does not match a body created afterwards in the same slot. Calling this twice
// is harmless, since the pointers are null by then.
void world_clear(PhysicsWorld* world) {
    std::free(world->bodies);
    std::free(world->bodyOrder);
    std::free(world->slots);
    std::free(world->contacts);
    std::free(world->sensorContacts);
    std::free(world->impulseCache);
    std::free(world->touchStamps);
    std::free(world->pairKeys);
    std::free(world->spareKeys);
    std::free(world->scratch);
    world->bodies = nullptr;
    world->bodyOrder = nullptr;
    world->slots = nullptr;
    world->contacts = nullptr;
    world->sensorContacts = nullptr;
    world->impulseCache = nullptr;
    world->touchStamps = nullptr;
    world->pairKeys = nullptr;
    world->spareKeys = nullptr;
    world->scratch = nullptr;
    world->scratchBytes = 0;
    world->bodyCount = world->bodyCapacity = world->orderCapacity = world->slotCapacity = 0;
    world->contactCapacity = world->sensorCapacity = 0;
    world->freeSlot = kNoSlot;
    world->contactCount = world->sensorCount = world->firstSolverContact = 0;
    world->contactShrinkTicks = world->sensorShrinkTicks = 0;
    world->cacheCount = world->cacheCapacity = world->cacheCursor = world->cacheShrinkTicks = 0;
    world->lastStepTime = 0.0f;
    world->touchStampCapacity = world->touchStamp = 0;
    world->pairKeyCount = world->pairKeyCapacity = 0;
    world->spareKeyCapacity = 0;
}

bool resize_array(PhysicsWorld*, void** array, uint16_t* capacity, uint16_t newCapacity, size_t elementSize) {
    if (*capacity == newCapacity) return true;
    // Freed explicitly, because what realloc does with a size of 0 depends on the implementation.
    if (newCapacity == 0) {
        std::free(*array);
        *array = nullptr;
        *capacity = 0;
        return true;
    }
    void* p = physics_realloc(*array, static_cast<size_t>(newCapacity) * elementSize);
    // Array and capacity change together or not at all, so a caller can go on with the old block.
    if (!p) return false;
    *array = p;
    *capacity = newCapacity;
    return true;
}

bool resize_array32(PhysicsWorld*, void** array, uint32_t* capacity, uint32_t newCapacity, size_t elementSize) {
    if (*capacity == newCapacity) return true;
    if (newCapacity == 0) {
        std::free(*array);
        *array = nullptr;
        *capacity = 0;
        return true;
    }
    // A 32-bit capacity times the element size can overflow where size_t has 32 bits: with 4-byte
    // elements the limit there is 1073741823.
    if (newCapacity > SIZE_MAX / elementSize) return false;
    void* p = physics_realloc(*array, static_cast<size_t>(newCapacity) * elementSize);
    if (!p) return false;
    *array = p;
    *capacity = newCapacity;
    return true;
}

// The block only grows, and growing may move it, so pointers from an earlier call are valid only
// until a larger request. A first request for 3000 bytes goes from 1024 through 2048 to 4096.
void* world_scratch(PhysicsWorld* world, size_t bytes) {
    if (bytes <= world->scratchBytes) return world->scratch;
    size_t n = world->scratchBytes ? world->scratchBytes : 1024;
    while (n < bytes) n *= 2;
    for (int left = 3; left > 0;) {
        // A failed realloc leaves the old block alive, so each attempt can pass the same pointer
        // again.
        if (void* p = physics_realloc(world->scratch, n)) {
            world->scratch = p;
            world->scratchBytes = n;
            return p;
        }
        --left;
        std::printf("Reattempting realloc: %zu. Remaining attempts: %d\n", n, left);
    }
    std::printf("ReallocAlloc failed : NULL( %zu)\n", n);
    std::fflush(stdout);
    std::exit(1);
}

float physics_wrap_angle(float angle) {
    // Angles already in range, both ends included, come back with their bits unchanged.
    if (angle >= -kPhysicsPi && angle <= kPhysicsPi) return angle;
    float r = std::fmod(angle + kPhysicsPi, kPhysicsTwoPi);
    // fmod keeps the sign of its first argument, so a negative remainder needs one more turn. For
    // example 4.0 becomes about -2.283, and -4.0 becomes about 2.283.
    if (r < 0.0f) r += kPhysicsTwoPi;
    return r - kPhysicsPi;
}

void body_rotation(const PhysicsBody* body, float angle, float* c, float* s) {
    // The cache is only read here; body_refresh_cache fills it. Comparing the angles means a
    // setter may change angle without clearing the cache.
    if (angle == body->cachedAngle) {
        *c = body->cosAngle;
        *s = body->sinAngle;
    } else if (angle == 0.0f) {
        *c = 1.0f;
        *s = 0.0f;
    } else {
        physics_cos_sin(angle, c, s);
    }
}

// cos and sin of our own, so that every build and every machine gets the same
// bits (a C library picks its own variant per processor). Cody-Waite reduction
// by pi/2 and Taylor polynomials in double on [-pi/4, pi/4], then rounded to
// float; plain double arithmetic is the same everywhere without contraction.
void physics_cos_sin(float angle, float* c, float* s) {
    // This has to come first, because converting a NaN quadrant to int further down would be
    // undefined.
    if (!std::isfinite(angle)) {
        *c = *s = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    const double x = angle;
    // k is the nearest whole number of quarter turns. For angle 3, k is 2 and r about -0.1416;
    // quadrant 2 negates both results, giving cos -0.98999 and sin 0.14112.
    const double k = std::nearbyint(x * 0.63661977236758134308);
    // Pi/2 is subtracted in two pieces, so that the small second one restores digits that a single
    // rounded constant would lose.
    const double r = (x - k * 1.57079632673412561417e+00) - k * 6.07710050650619224932e-11;
    const double r2 = r * r;
    // Both series are evaluated from the highest power down, the sine to r^15 and the cosine to
    // r^16. The order of operations decides the rounding, so regrouping terms can change the
    // resulting bits.
    double sn = -1.0 / 1307674368000.0;
    sn = sn * r2 + 1.0 / 6227020800.0;
    sn = sn * r2 - 1.0 / 39916800.0;
    sn = sn * r2 + 1.0 / 362880.0;
    sn = sn * r2 - 1.0 / 5040.0;
    sn = sn * r2 + 1.0 / 120.0;
    sn = sn * r2 - 1.0 / 6.0;
    sn = r + r * r2 * sn;
    double cs = 1.0 / 20922789888000.0;
    cs = cs * r2 - 1.0 / 87178291200.0;
    cs = cs * r2 + 1.0 / 479001600.0;
    cs = cs * r2 - 1.0 / 3628800.0;
    cs = cs * r2 + 1.0 / 40320.0;
    cs = cs * r2 - 1.0 / 720.0;
    cs = cs * r2 + 1.0 / 24.0;
    cs = cs * r2 - 0.5;
    cs = 1.0 + r2 * cs;
    // The remainder is taken in double because k can be far beyond the range of int for large
    // angles. A negative k gives a negative remainder: -1 becomes quadrant 3.
    int quadrant = static_cast<int>(std::fmod(k, 4.0));
    if (quadrant < 0) quadrant += 4;
    double cv, sv;
    switch (quadrant) {
    case 0: cv = cs; sv = sn; break;
    case 1: cv = -sn; sv = cs; break;
    case 2: cv = -cs; sv = -sn; break;
    default: cv = sn; sv = -cs; break;
    }
    *c = static_cast<float>(cv);
    *s = static_cast<float>(sv);
}

BodyBounds body_shape_bounds(const PhysicsBody* body, float angle, float x, float y) {
    float c, s;
    body_rotation(body, angle, &c, &s);
    // The offset turns with the body, so the shape's centre circles around x, y, even for a
    // circle.
    float cx = x + (c * body->offsetX - s * body->offsetY);
    float cy = y + (s * body->offsetX + c * body->offsetY);
    float ex, ey;
    if (body->shape == SHAPE_CIRCLE) {
        ex = ey = body->radius;
    } else {
        // These are the half sizes of the upright box around the turned one. Half sizes 2 by 1 at
        // a quarter turn give ex 1 and ey 2.
        float as = std::fabs(s), ac = std::fabs(c);
        ex = body->halfHeight * as + body->halfWidth * ac;
        ey = body->halfWidth * as + body->halfHeight * ac;
    }
    return {cx - ex, cy - ey, cx + ex, cy + ey};
}

void body_refresh_cache(PhysicsBody* body) {
    if (body->cachedAngle == body->angle) return;
    float c, s;
    body_rotation(body, body->angle, &c, &s);
    body->cosAngle = c;
    body->sinAngle = s;
    body->cachedAngle = body->angle;
}

void body_update_bounds(PhysicsBody* body, bool swept) {
    body_refresh_cache(body);
    BodyBounds b = body_shape_bounds(body, body->angle, body->x, body->y);
    // Joins the boxes of the previous and the current pose. The previous angle usually misses the
    // cache, so its cos and sin are computed afresh.
    if (swept) {
        BodyBounds p = body_shape_bounds(body, body->prevAngle, body->prevX, body->prevY);
        b.minX = std::fmin(b.minX, p.minX);
        b.minY = std::fmin(b.minY, p.minY);
        b.maxX = std::fmax(b.maxX, p.maxX);
        b.maxY = std::fmax(b.maxY, p.maxY);
    }
    body->minX = b.minX;
    body->minY = b.minY;
    body->maxX = b.maxX;
    body->maxY = b.maxY;
}

// Bodies that are not dynamic get zero inverses, which makes them immovable to impulses. The body
// is written only once both values are known to be finite.
bool body_compute_mass(PhysicsBody* body, float mass) {
    float invMass = 0.0f, invInertia = 0.0f;
    if (body->type == BODY_DYNAMIC && mass > 0.0f) {
        invMass = 1.0f / mass;
        float inertia;
        if (body->shape == SHAPE_CIRCLE) {
            inertia = mass * 0.5f * body->radius * body->radius;
        } else {
            float w = 2.0f * body->halfWidth, h = 2.0f * body->halfHeight;
            // A box with half sizes 2 by 1 and mass 3 gives 3 * (4 + 16) / 12 = 5, so invInertia
            // is 0.2.
            inertia = mass * (h * h + w * w) / 12.0f;
        }
        // Parallel axis theorem: the body turns about x, y and not about the shape's centre. An
        // offset of 1 with mass 3 adds 3.
        inertia += mass * (body->offsetX * body->offsetX + body->offsetY * body->offsetY);
        // A tiny inertia would give a huge inverse, so such a body gets 0 and does not turn under
        // impulses.
        invInertia = inertia > 1e-9f ? 1.0f / inertia : 0.0f;
    }
    if (!finite(invMass) || !finite(invInertia)) return false;
    body->invMass = invMass;
    body->invInertia = invInertia;
    return true;
}

// A freed slot keeps its last generation, so the bodyIndex test is what rejects a stale handle
// until the slot is reused; after that the generation differs.
bool world_handle_valid(const PhysicsWorld* world, BodyHandle h) {
    return h.slot < world->slotCapacity && h.generation != 0 && world->slots[h.slot].bodyIndex != kNoBody &&
           world->slots[h.slot].generation == h.generation;
}

PhysicsBody* world_body(PhysicsWorld* world, BodyHandle handle) {
    if (!world_handle_valid(world, handle)) return nullptr;
    return &world->bodies[world->slots[handle.slot].bodyIndex];
}

PhysicsBody* world_body_at_slot(PhysicsWorld* world, uint16_t slot) {
    if (!valid_slot(world, slot)) return nullptr;
    return &world->bodies[world->slots[slot].bodyIndex];
}

BodyHandle body_handle(const PhysicsWorld* world, const PhysicsBody* body) {
    if (!valid_slot(world, body->slot)) return kInvalidHandle;
    return {body->slot, world->slots[body->slot].generation};
}

BodyHandle world_create_body(PhysicsWorld* w, const BodyDef* def) {
    if (!def) return kInvalidHandle;
    if (def->shape != SHAPE_BOX && def->shape != SHAPE_CIRCLE) return kInvalidHandle;
    if (def->type > BODY_KINEMATIC) return kInvalidHandle;
    // Creation refuses a bullet that is not dynamic, whereas body_set_type_flags quietly drops the
    // flag.
    if ((def->flags & BODY_BULLET) && def->type != BODY_DYNAMIC) return kInvalidHandle;
    const float values[] = {def->x, def->y, def->vx, def->vy, def->offsetX, def->offsetY,
                            def->halfWidth, def->halfHeight, def->radius, def->angle,
                            def->angularVel, def->angularDamping, def->mass, def->friction,
                            def->restitution, def->gravityScale, def->linearDamping};
    for (float v : values) {
        if (!finite(v)) return kInvalidHandle;
    }
    if (def->shape == SHAPE_BOX && !(def->halfWidth > 0.0f && def->halfHeight > 0.0f)) return kInvalidHandle;
    if (def->shape == SHAPE_CIRCLE && !(def->radius > 0.0f)) return kInvalidHandle;
    float mass = def->mass;
    // Zero or negative mass means the default of 1, but a positive mass outside 0.0001 to 1000000
    // is refused: 0 is accepted, 0.00005 is not.
    if (!(mass > 0.0f)) mass = 1.0f;
    else if (mass < 0.0001f || mass > 1000000.0f) return kInvalidHandle;
    if (w->bodyCount >= kMaxBodies) return kInvalidHandle;

    // All growth comes before the slot is taken. If a later resize fails, only some spare capacity
    // remains from the attempt.
    if (w->freeSlot == kNoSlot && !grow_slots(w)) return kInvalidHandle;
    uint32_t need = w->bodyCount + 1u;
    if (w->bodyCapacity < need) {
        void* p = w->bodies;
        if (!resize_array(w, &p, &w->bodyCapacity, grown_capacity(w->bodyCapacity, need), sizeof(PhysicsBody)))
            return kInvalidHandle;
        w->bodies = static_cast<PhysicsBody*>(p);
    }
    if (w->orderCapacity < need) {
        void* p = w->bodyOrder;
        if (!resize_array(w, &p, &w->orderCapacity, grown_capacity(w->orderCapacity, need), sizeof(uint16_t)))
            return kInvalidHandle;
        w->bodyOrder = static_cast<uint16_t*>(p);
    }

    uint16_t slot = w->freeSlot;
    PhysicsBody b;
    std::memset(&b, 0, sizeof(b));
    // Previous and current pose start out equal, so the new body does not appear to have moved.
    b.x = b.prevX = def->x;
    b.y = b.prevY = def->y;
    b.vx = def->vx;
    b.vy = def->vy;
    b.offsetX = def->offsetX;
    b.offsetY = def->offsetY;
    b.halfWidth = floor_at(def->halfWidth, 0.0001f);
    b.halfHeight = floor_at(def->halfHeight, 0.0001f);
    b.radius = floor_at(def->radius, 0.0001f);
    b.angle = b.prevAngle = physics_wrap_angle(def->angle);
    b.angularVel = def->angularVel;
    b.friction = clamp01(def->friction);
    b.restitution = clamp01(def->restitution);
    b.gravityScale = def->gravityScale;
    b.linearDamping = floor_at(def->linearDamping, 0.0f);
    b.angularDamping = floor_at(def->angularDamping, 0.0f);
    // The wrapped angle cannot equal FLT_MAX, so body_update_bounds below is sure to compute cos
    // and sin.
    b.cachedAngle = FLT_MAX;
    b.cosAngle = 1.0f;
    b.sinAngle = 0.0f;
    b.userData = def->userData;
    b.slot = slot;
    b.category = def->category;
    b.mask = def->mask;
    b.flags = def->flags & kBodyCreateFlagMask;
    b.type = def->type;
    b.shape = def->shape;
    if (!body_compute_mass(&b, mass)) return kInvalidHandle;
    body_update_bounds(&b, false);
    // Finite inputs can still overflow once added: x 3e38 with radius 1e38 has no finite maxX. The
    // slot is still on the free list here, so refusing needs no undoing.
    if (!body_bounds_finite(&b)) return kInvalidHandle;

    HandleSlot& s = w->slots[slot];
    // The link must be read as the next free slot before it is overwritten below with the slot
    // itself, which makes the body an island of its own.
    w->freeSlot = s.link;
    // The counter belongs to the world and not to the slot, so a slot that was cut off and grown
    // again does not repeat its earlier generations.
    s.generation = w->nextGeneration;
    w->nextGeneration = w->nextGeneration == 0xFFFFFFFFu ? 1 : w->nextGeneration + 1;
    s.bodyIndex = w->bodyCount;
    s.link = slot;
    w->bodies[w->bodyCount] = b;
    // The order list holds slots, not indices, so it stays right when destruction moves a body
    // within the dense array.
    w->bodyOrder[w->bodyCount] = slot;
    w->bodyCount++;
    return {slot, s.generation};
}

bool world_destroy_body(PhysicsWorld* w, BodyHandle handle) {
    if (!world_handle_valid(w, handle)) return false;
    uint16_t index = w->slots[handle.slot].bodyIndex;
    uint8_t type = w->bodies[index].type;
    // Waking comes first, while the body and its island links are still in place. A static or
    // kinematic body wakes everything, as the islands do not tell who rests on it; a visual one
    // wakes nobody.
    if (type == BODY_DYNAMIC) world_wake_island(w, handle);
    else if (type == BODY_STATIC || type == BODY_KINEMATIC) world_wake_all(w);

    for (uint32_t i = 0; i < w->bodyCount; i++) {
        if (w->bodyOrder[i] == handle.slot) {
            // Closing the gap, instead of swapping, keeps the remaining bodies in creation order.
            std::memmove(&w->bodyOrder[i], &w->bodyOrder[i + 1], (w->bodyCount - 1 - i) * sizeof(uint16_t));
            break;
        }
    }
    uint16_t last = static_cast<uint16_t>(w->bodyCount - 1);
    if (index != last) {
        // With five bodies, destroying index 1 copies body 4 there and points that body's slot at
        // 1. Its handle stays valid, but direct pointers to it do not.
        w->bodies[index] = w->bodies[last];
        w->slots[w->bodies[index].slot].bodyIndex = index;
    }
    w->bodyCount--;
    HandleSlot& s = w->slots[handle.slot];
    s.bodyIndex = kNoBody;
    // The slot goes to the front of the free list, so the next creation reuses it under a new
    // generation.
    s.link = w->freeSlot;
    w->freeSlot = handle.slot;
    // Must follow the last use of s, because shrinking may move the slot table.
    shrink_after_destroy(w);
    return true;
}

bool body_set_shape(PhysicsBody* b, uint8_t shape, float halfWidth, float halfHeight, float radius,
                    float offsetX, float offsetY) {
    if (shape != SHAPE_BOX && shape != SHAPE_CIRCLE) return false;
    if (!finite(halfWidth) || !finite(halfHeight) || !finite(radius) || !finite(offsetX) || !finite(offsetY))
        return false;
    if (shape == SHAPE_BOX && !(halfWidth > 0.0f && halfHeight > 0.0f)) return false;
    if (shape == SHAPE_CIRCLE && !(radius > 0.0f)) return false;
    // Nothing is written until every check has passed. Sizes the shape does not use are stored
    // too, floored like the others.
    b->shape = shape;
    b->halfWidth = floor_at(halfWidth, 0.0001f);
    b->halfHeight = floor_at(halfHeight, 0.0001f);
    b->radius = floor_at(radius, 0.0001f);
    b->offsetX = offsetX;
    b->offsetY = offsetY;
    return true;
}

bool body_set_pose(PhysicsBody* b, float x, float y, float angle, float prevX, float prevY, float prevAngle) {
    if (!finite(x) || !finite(y) || !finite(angle) || !finite(prevX) || !finite(prevY) || !finite(prevAngle))
        return false;
    b->x = x;
    b->y = y;
    b->angle = physics_wrap_angle(angle);
    b->prevX = prevX;
    b->prevY = prevY;
    // The previous angle shifts by the same whole turns, so the rotation between the two poses
    // survives: 4.0 after 3.9 becomes about -2.283 after -2.383, still 0.1 apart.
    b->prevAngle = prevAngle + (b->angle - angle);
    // Extreme finite angles can overflow in that shift; the body then counts as not having turned.
    if (!finite(b->prevAngle)) b->prevAngle = b->angle;
    return true;
}

bool body_set_motion(PhysicsBody* b, float vx, float vy, float angularVel, float forceX, float forceY,
                     float torque) {
    if (!finite(vx) || !finite(vy) || !finite(angularVel) || !finite(forceX) || !finite(forceY) || !finite(torque))
        return false;
    b->vx = vx;
    b->vy = vy;
    b->angularVel = angularVel;
    // Force and torque are replaced, not added to what the body already had.
    b->forceX = forceX;
    b->forceY = forceY;
    b->torque = torque;
    return true;
}

bool body_set_material(PhysicsBody* b, float friction, float restitution, float gravityScale, float linearDamping,
                       float angularDamping) {
    if (!finite(friction) || !finite(restitution) || !finite(gravityScale) || !finite(linearDamping) ||
        !finite(angularDamping))
        return false;
    // Friction and restitution are clamped to 0..1 and damping cannot go below 0, but gravityScale
    // may be negative.
    b->friction = clamp01(friction);
    b->restitution = clamp01(restitution);
    b->gravityScale = gravityScale;
    b->linearDamping = floor_at(linearDamping, 0.0f);
    b->angularDamping = floor_at(angularDamping, 0.0f);
    return true;
}

bool body_set_type_flags(PhysicsBody* b, uint8_t type, uint16_t flags, uint16_t category, uint16_t mask,
                         bool keepSleep) {
    if (type > BODY_KINEMATIC) return false;
    if (type != BODY_DYNAMIC) flags &= static_cast<uint16_t>(~BODY_BULLET);
    // kBodyCreateFlagMask strips the grounded, asleep and island mark bits from flags, so the
    // first two survive only through kept. The island mark is cleared in either case.
    uint16_t kept = keepSleep ? static_cast<uint16_t>(b->flags & (BODY_GROUNDED | BODY_ASLEEP)) : 0;
    b->type = type;
    b->flags = static_cast<uint16_t>((flags & kBodyCreateFlagMask) | kept);
    b->category = category;
    b->mask = mask;
    return true;
}

uint16_t island_find_root(PhysicsWorld* w, uint16_t slot) {
    // A link that leaves the used slots ends the walk: that slot is a root.
    uint16_t root = slot;
    // The guard bounds the walk even if the links form a cycle. The starting slot itself is not
    // checked and must lie below slotCapacity.
    for (uint32_t guard = 0; guard <= w->slotCapacity; guard++) {
        uint16_t next = w->slots[root].link;
        if (next == root || !valid_slot(w, next)) break;
        root = next;
    }
    uint16_t s = slot;
    // Path compression: with links 5 to 3 to 1, both 5 and 3 point straight at 1 afterwards, so
    // later searches are short.
    while (s != root) {
        uint16_t next = w->slots[s].link;
        w->slots[s].link = root;
        if (!valid_slot(w, next) || next == s) break;
        s = next;
    }
    return root;
}

void world_wake_island(PhysicsWorld* w, BodyHandle handle) { world_wake_island_into(w, handle, nullptr, nullptr); }

void world_wake_island_into(PhysicsWorld* w, BodyHandle handle, uint16_t* woken, uint32_t* wokenCount) {
    PhysicsBody* b = world_body(w, handle);
    if (!b) return;
    if (b->type != BODY_DYNAMIC) {
        w->slots[handle.slot].link = handle.slot;
        return;
    }
    uint16_t root = island_find_root(w, handle.slot);
    PhysicsBody* bodies = w->bodies;
    // Every dynamic body is linked directly to its root before any link is reset. In one pass,
    // resetting 3 in the chain 5 to 3 to 1 would cut 5 off, and it would stay asleep.
    for (uint32_t i = 0; i < w->bodyCount; i++) {
        if (bodies[i].type == BODY_DYNAMIC) island_find_root(w, bodies[i].slot);
    }
    for (uint32_t i = 0; i < w->bodyCount; i++) {
        PhysicsBody& o = bodies[i];
        if (o.type != BODY_DYNAMIC || w->slots[o.slot].link != root) continue;
        // Only bodies that were asleep are listed. The count is added to, not reset, so the caller
        // sets it beforehand and must pass it whenever woken is given.
        if (woken && (o.flags & BODY_ASLEEP)) woken[(*wokenCount)++] = static_cast<uint16_t>(i);
        o.flags &= static_cast<uint16_t>(~(BODY_ASLEEP | BODY_ISLAND_MARK));
        o.sleepTime = 0;
        w->slots[o.slot].link = o.slot;
    }
}

void world_wake_all(PhysicsWorld* w) {
    for (uint32_t i = 0; i < w->bodyCount; i++) {
        PhysicsBody& b = w->bodies[i];
        if (b.type == BODY_DYNAMIC) {
            b.flags &= static_cast<uint16_t>(~(BODY_ASLEEP | BODY_ISLAND_MARK));
            b.sleepTime = 0;
        }
        // Links are reset for every type of body, so each one is its own island afterwards.
        w->slots[b.slot].link = b.slot;
    }
}
