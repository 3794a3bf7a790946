/*
 * Mirrors the sprites of a scene into a physics world, steps that world and copies the outcome
 * back into the sprites. In a step, each participating sprite finds or gets its body, the sprite
 * is copied in, and the body's slot is stamped with the number of this step. Bodies without the
 * stamp are destroyed, then the world steps, collision events go out and stamped bodies are
 * written back. The positions recorded last are the base from which the next step measures how far
 * the program moved a kinematic sprite, so that recording must stay at the end.
 */
#include "game/scene_physics.h"

#include "core/memory.h"
#include "game/collision_events.h"
#include "game/sprite_collider.h"
#include "physics/pair_keys.h"
#include "physics/world_step.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
constexpr float kMaxAngularVel = 12.566371f;   // 4 pi: 720 degrees per second
constexpr uint16_t kSyncFlagBits = 0x000F;     // enabled, collidable, sensor, bullet

struct Vec {
    float x, y;
};

// Turns the collider offset from sprite axes to world axes; angle is in radians. A zero angle or
// zero offset returns early and spares the cosine and sine.
Vec rotate(float angle, float x, float y) {
    if (angle == 0.0f || (x == 0.0f && y == 0.0f)) return {x, y};
    float c, s;
    physics_cos_sin(angle, &c, &s);
    return {c * x - s * y, s * x + c * y};
}

float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
bool differs(float a, float b, float tolerance) { return std::fabs(a - b) > tolerance; }

// A number that is none of the three moving or blocking types becomes VISUAL, so the narrowing to
// 8 bits cannot turn a large value into a valid type.
uint8_t engine_type(uint32_t bodyType) {
    return bodyType == BODY_DYNAMIC || bodyType == BODY_STATIC || bodyType == BODY_KINEMATIC
               ? static_cast<uint8_t>(bodyType)
               : static_cast<uint8_t>(BODY_VISUAL);
}

SpriteData* sprite_data(ObjAbstract* object) { return static_cast<SpriteData*>(object->data); }

bool takes_part(const SpriteData* s) { return s->body && s->bodyType != BODY_VISUAL; }

// Runs even when the scene has no world, so that a kinematic sprite's first step measures its move
// from the step before and not from an old position.
void sync_positions(SceneData* scene) {
    for (uint16_t i = 0; i < scene->spriteCount; ++i) {
        SpriteData* s = scene_sprite(scene, i);
        if (s->body) {
            s->body->syncX = s->x;
            s->body->syncY = s->y;
        }
    }
}

// The slot is read and its pair keys dropped while the index still names this body. Afterwards the
// index may name another body, so callers that loop look at the same index again instead of
// advancing.
void destroy_body(PhysicsWorld* w, uint32_t index) {
    const uint16_t slot = w->bodies[index].slot;
    world_drop_pair_keys(w, slot);
    world_destroy_body(w, {slot, w->slots[slot].generation});
}

// The body that belongs to the sprite: the one its record names when that is
// still valid and still its own, else the first one it owns.
BodyHandle find_body(PhysicsWorld* w, ObjAbstract* owner, const SpriteBody* sb) {
    const BodyHandle named = {sb->handleSlot, sb->handleGeneration};
    if (sb->worldId == w->worldId) {
        const PhysicsBody* b = world_body(w, named);
        if (b && b->userData == owner) return named;
    }
    for (uint32_t i = 0; i < w->bodyCount; ++i)
        if (w->bodies[i].userData == owner) return body_handle(w, &w->bodies[i]);
    return kInvalidHandle;
}

// The values set here only get the body started: sync_sprite_to_body runs next and replaces pose,
// shape and material with the sprite's own. Without a collider there is no body and the invalid
// handle is returned.
BodyHandle create_body(PhysicsWorld* w, ObjAbstract* owner, const SpriteData* s) {
    SpriteColliderShape shape;
    if (!sprite_collider_shape(s, &shape)) return kInvalidHandle;
    BodyDef def;
    std::memset(&def, 0, sizeof(def));
    def.type = engine_type(s->bodyType);
    def.shape = shape.kind;
    def.flags = BODY_ENABLED | BODY_COLLIDABLE;
    def.category = 1;
    def.mask = 0xFFFF;
    def.x = s->x;
    def.y = s->y;
    def.offsetX = shape.offsetX;
    def.offsetY = shape.offsetY;
    def.halfWidth = shape.halfWidth;
    def.halfHeight = shape.halfHeight;
    def.radius = shape.radius;
    def.mass = 1.0f;
    def.restitution = 0.5f;
    def.gravityScale = 1.0f;
    def.userData = owner;
    return world_create_body(w, &def);   // refuses a position that is not finite
}

// Marks the slot as seen in this step, growing the array by doubling from 16: slot 40 gives 16,
// 32, 64. False means the array could not grow, and the slot then counts as unstamped.
bool stamp(PhysicsWorld* w, uint16_t slot) {
    if (slot >= w->touchStampCapacity) {
        uint32_t c = w->touchStampCapacity ? w->touchStampCapacity : 16;
        while (c <= slot) c *= 2;
        // The old capacity is kept because the resize is handed the address of the field. New
        // entries are zeroed from there on, and zero never equals a current stamp.
        const uint32_t old = w->touchStampCapacity;
        void* p = w->touchStamps;
        if (!resize_array32(w, &p, &w->touchStampCapacity, c, sizeof(uint32_t))) return false;
        w->touchStamps = static_cast<uint32_t*>(p);
        std::memset(w->touchStamps + old, 0, (c - old) * sizeof(uint32_t));
    }
    w->touchStamps[slot] = w->touchStamp;
    return true;
}

bool stamped(const PhysicsWorld* w, uint16_t slot) {
    return slot < w->touchStampCapacity && w->touchStamps[slot] == w->touchStamp;
}

// A new number makes all earlier stamps stale without touching the array. When the 32-bit counter
// wraps to 0 the array is cleared and counting restarts at 1, otherwise very old stamps could
// match again.
void next_touch_stamp(PhysicsWorld* w) {
    if (++w->touchStamp == 0) {
        if (w->touchStamps) std::memset(w->touchStamps, 0, w->touchStampCapacity * sizeof(uint32_t));
        w->touchStamp = 1;
    }
}

void write_back(SceneData* scene, SpriteData* s, PhysicsWorld* w, bool firstStep, float dt) {
    SpriteBody* sb = s->body;
    if (!sb || sb->worldId != w->worldId) return;
    const PhysicsBody* b = world_body(w, {sb->handleSlot, sb->handleGeneration});
    // A sprite listed twice is written back once: its per-update sums count
    // each step once. The stamps are not read again in this step.
    if (!b || !stamped(w, b->slot)) return;
    w->touchStamps[b->slot] = w->touchStamp - 1;
    SpriteColliderShape shape;
    const bool hasShape = sprite_collider_shape(s, &shape);
    const float ox = hasShape ? shape.offsetX : 0.0f, oy = hasShape ? shape.offsetY : 0.0f;
    // The body sits at the collider's centre, so the rotated offset is taken off again to get the
    // sprite's position. With offset (10, 0) and a body at (100, 60) turned 90 degrees, the
    // rotated offset is (0, 10) and the sprite lands at (100, 50).
    if (b->type == BODY_DYNAMIC) {
        const Vec o = rotate(b->angle, ox, oy);
        s->x = b->x - o.x;
        s->y = b->y - o.y;
        sb->vx = b->vx;
        sb->vy = b->vy;
        // Forces and torque last for one step; the program has to set them again to keep pushing.
        sb->forceX = sb->forceY = sb->torque = 0.0f;
        sb->onGround = (b->flags & BODY_GROUNDED) ? 1 : 0;
        // These sums run over all steps of an update, and the first step drops the old sum. With
        // gravity -10 and two steps of 0.01, stepGravity ends at -0.2 and stepGravityAbs at 0.2.
        sb->stepGravityAbs = std::fabs(scene->gravity) * dt + (firstStep ? 0.0f : sb->stepGravityAbs);
        sb->stepGravity = scene->gravity * dt + (firstStep ? 0.0f : sb->stepGravity);
        sb->angularVel = clamp(b->angularVel, -kMaxAngularVel, kMaxAngularVel);
        const float degrees = b->angle * kRadToDeg;
        if (degrees != s->angle) {
            s->angle = degrees;
            // The version tells the sprite's cached cosine and sine that the angle moved on; it
            // changes only with the angle, so a still sprite keeps its cache.
            s->transformVersion++;
        }
    } else if (b->type == BODY_KINEMATIC) {
        float angle = s->angle * kDegToRad;
        // Without a spin of its own the sprite keeps the angle the program gave it, so no rounding
        // from the trip through radians creeps in.
        if (sb->angularVel != 0.0f && dt > 0.0f) {
            angle = b->angle;
            const float degrees = angle * kRadToDeg;
            if (degrees != s->angle) {
                s->angle = degrees;
                s->transformVersion++;
            }
        }
        const Vec o = rotate(angle, ox, oy);
        s->x = b->x - o.x;
        s->y = b->y - o.y;
    }
}

}  // namespace

PhysicsWorld* scene_get_world(SceneData* scene) {
    if (!scene) return nullptr;
    if (!scene->world) {
        auto* w = static_cast<PhysicsWorld*>(ReallocAlloc(nullptr, 0, sizeof(PhysicsWorld)));
        world_init(w);
        scene->world = w;
    }
    return scene->world;
}

void scene_free_world(SceneData* scene) {
    if (!scene->world) return;
    world_clear(scene->world);   // also the pair-key and stamp arrays
    ReallocAlloc(scene->world, sizeof(PhysicsWorld), 0);
    scene->world = nullptr;
}

// Works in three stages: all target values are computed into locals and checked, then compared
// with the body to decide what must wake, and only then written. The comparisons need the body's
// old values, so no setter may move above them.
bool sync_sprite_to_body(PhysicsWorld* w, ObjAbstract* owner, float dt, bool created, BodyHandle handle) {
    PhysicsBody* body = world_body(w, handle);
    const SpriteData* s = sprite_data(owner);
    const SpriteBody* sb = s->body;
    SpriteColliderShape shape;
    if (!body || !sb || !sprite_collider_shape(s, &shape)) return false;
    const uint8_t type = engine_type(s->bodyType);

    const float a = s->angle * kDegToRad;
    const Vec o = rotate(a, shape.offsetX, shape.offsetY);
    // The previous position gets the offset of the current angle, so a turn alone does not show up
    // as a move between the two.
    const Vec prev = {s->prevX + o.x, s->prevY + o.y};
    Vec pos = {s->x + o.x, s->y + o.y};
    Vec vel = {sb->vx, sb->vy};
    float angle = a, prevAngle = a, angularVel = 0.0f, torque = 0.0f;
    if (type == BODY_KINEMATIC && dt > 0.0f) {
        // Driven towards where the program put the sprite, so that it pushes
        // what it meets with the speed of that move.
        float turn = 0.0f;
        // A body just made has no earlier angle to turn from, so its turn stays 0.
        if (!created) {
            turn = a - body->angle;
            // Brings the turn into the range from -pi up to pi, so the body goes the short way
            // round: from 10 to 350 degrees the difference of 340 becomes -20.
            turn -= std::floor((turn + kPhysicsPi) / kPhysicsTwoPi) * kPhysicsTwoPi;
            if (std::fabs(turn) <= 0.00001f) turn = 0.0f;
        }
        const float w = sb->angularVel;
        if (turn != 0.0f || w != 0.0f) {
            // The collider's centre swings when the sprite turns about its own position, so the
            // velocity must cover that too. The start uses the offset at the old angle, the target
            // the offset after the spin of this step, and the body covers the distance between
            // them in dt.
            const Vec so = rotate(a - turn, shape.offsetX, shape.offsetY);
            const Vec to = rotate(a + w * dt, shape.offsetX, shape.offsetY);
            const Vec start = {sb->syncX + so.x, sb->syncY + so.y};
            const Vec target = {s->x + to.x, s->y + to.y};
            vel = {(sb->vx * dt + target.x - start.x) / dt, (sb->vy * dt + target.y - start.y) / dt};
            angularVel = turn / dt + w;
            pos = start;
            angle = prevAngle = a - turn;
        } else {
            // The body starts where the last step left the sprite and gets the speed to catch up.
            // With syncX 100, x 103, vx 0 and dt 0.5, it moves at 6 units per second and ends at
            // 103.
            pos = {sb->syncX + o.x, sb->syncY + o.y};
            vel = {sb->vx + (s->x - sb->syncX) / dt, sb->vy + (s->y - sb->syncY) / dt};
        }
    } else if (type == BODY_DYNAMIC) {
        angularVel = sb->angularVel;
        torque = sb->torque;
    }
    const float friction = clamp(sb->friction, 0.0f, 1.0f);
    const float restitution = clamp(sb->elasticity, 0.0f, 1.0f);
    const float damping = sb->damping > 0.0f ? sb->damping : 0.0f;
    const float angularDamping = sb->angularDamping > 0.0f ? sb->angularDamping : 0.0f;
    // A mass that is zero, negative or not a number counts as 1, and an infinite one is cut to the
    // upper limit. The result is always finite, which is why mass is missing from the check below.
    const float mass = clamp(sb->mass > 0.0f ? sb->mass : 1.0f, 0.0001f, 1000000.0f);
    // An inverse mass of 0 means that no force or impulse can move the body, as static and
    // kinematic bodies require.
    const float invMass = type == BODY_DYNAMIC ? 1.0f / mass : 0.0f;

    // Nothing that is not finite reaches the body: the sprite is skipped.
    const float values[] = {pos.x, pos.y, prev.x, prev.y, angle, prevAngle, vel.x, vel.y, angularVel,
                            sb->forceX, sb->forceY, torque, friction, restitution, sb->gravityScale,
                            damping, angularDamping};
    for (float v : values)
        if (!std::isfinite(v)) return false;

    const uint16_t flags = static_cast<uint16_t>((s->active ? BODY_ENABLED : 0) |
                                                 (s->isCollidable ? BODY_COLLIDABLE : 0) |
                                                 (sb->bullet && type == BODY_DYNAMIC ? BODY_BULLET : 0));
    const float wrapped = physics_wrap_angle(angle);
    // Any offset still on the body counts as a change: create_body sets one, while from here on
    // the offset is folded into the position and the body's own is zero.
    const bool shapeChanged = body->shape != shape.kind || differs(body->halfWidth, shape.halfWidth, 0.0001f) ||
                              differs(body->halfHeight, shape.halfHeight, 0.0001f) ||
                              differs(body->radius, shape.radius, 0.00001f) ||
                              std::fabs(body->offsetX) > 0.0001f || std::fabs(body->offsetY) > 0.0001f;
    // Compared after wrapping, so a sprite angle a full turn away, such as 370 against 10 degrees,
    // does not count as a change and wake the body.
    const bool angleChanged = differs(body->angle, wrapped, 0.00001f);
    const bool poseChanged =
        differs(body->x, pos.x, 0.0001f) || differs(body->y, pos.y, 0.0001f) || angleChanged;
    const bool motionChanged = differs(body->vx, vel.x, 0.0001f) || differs(body->vy, vel.y, 0.0001f) ||
                               differs(body->forceX, sb->forceX, 0.0001f) ||
                               differs(body->forceY, sb->forceY, 0.0001f) ||
                               differs(body->angularVel, angularVel, 0.00001f) ||
                               differs(body->torque, torque, 0.00001f);
    const bool materialChanged = differs(body->friction, friction, 0.00001f) ||
                                 differs(body->restitution, restitution, 0.00001f) ||
                                 differs(body->gravityScale, sb->gravityScale, 0.00001f) ||
                                 differs(body->linearDamping, damping, 0.00001f) ||
                                 differs(body->angularDamping, angularDamping, 0.00001f);
    const bool filterChanged = (body->flags & kSyncFlagBits) != flags || body->category != sb->category ||
                               body->mask != sb->collideWith;
    // An inverse inertia of 0 stands for fixed rotation. When that disagrees with the sprite's
    // setting the mass is recomputed, which is how a body gets its inertia back once fixedRotation
    // is switched off.
    const bool massChanged = differs(body->invMass, invMass, 0.00001f) ||
                             (type == BODY_DYNAMIC && (body->invInertia == 0.0f) != (sb->fixedRotation != 0));
    const bool typeChanged = body->type != type;
    const bool changed = shapeChanged || poseChanged || motionChanged || materialChanged || filterChanged ||
                         massChanged || typeChanged || body->userData != owner;

    const bool sleeping = w->sleepingOn != 0;
    // A change to or from static wakes the whole world, since bodies at rest against it may belong
    // to many islands. A kinematic body does the same only for changes such as shape or filter;
    // one that merely moves wakes nothing here. A dynamic body wakes its own island.
    if (sleeping && changed) {
        const uint8_t old = body->type;
        if (old == BODY_STATIC || type == BODY_STATIC) {
            world_wake_all(w);
        } else if (!created && (old == BODY_KINEMATIC || type == BODY_KINEMATIC) &&
                   (shapeChanged || angleChanged || materialChanged || filterChanged ||
                    (massChanged && !typeChanged))) {
            world_wake_all(w);
        } else if (old == BODY_DYNAMIC || type == BODY_DYNAMIC) {
            world_wake_island(w, handle);
        }
    }
    // Read after the waking above, so a body that was just woken goes on to the setters. An
    // unchanged sleeper returns true, which lets the caller stamp it and keep it.
    const bool asleep = (body->flags & BODY_ASLEEP) != 0;
    if (sleeping && asleep && !changed) return true;

    body_set_shape(body, shape.kind, shape.halfWidth, shape.halfHeight, shape.radius, 0.0f, 0.0f);
    body_set_pose(body, pos.x, pos.y, angle, prev.x, prev.y, prevAngle);
    body_set_motion(body, vel.x, vel.y, angularVel, sb->forceX, sb->forceY, torque);
    body_set_material(body, friction, restitution, sb->gravityScale, damping, angularDamping);
    body->userData = owner;
    body_set_type_flags(body, type, flags, sb->category, sb->collideWith, sleeping && asleep);
    // The cos and sin cache is kept: it is keyed by the angle it holds.

    if (massChanged || shapeChanged || typeChanged) {
        if (std::fabs(body->invMass - invMass) > 1e-7f && ((body->flags & BODY_ASLEEP) || body->sleepTime))
            world_wake_island(w, handle);
        // On false the caller leaves the body unstamped and the step destroys it.
        if (!body_compute_mass(body, mass)) return false;
    }
    // Has to come after the mass computation, which can give the body an inertia again.
    if (sb->fixedRotation) body->invInertia = 0.0f;
    return true;
}

void scene_world_step(SceneData* scene, bool firstStep, float dt) {
    // Looks for one sprite that has a body record and a collider. When there is none the world is
    // freed instead of being stepped empty, and a pending request to put all to sleep is dropped.
    bool found = false;
    for (uint16_t i = 0; i < scene->spriteCount && !found; ++i) {
        SpriteData* s = scene_sprite(scene, i);
        SpriteColliderShape shape;
        found = takes_part(s) && sprite_collider_shape(s, &shape);
    }
    if (!found) {
        if (scene->sleeping && scene->sleepAllRequest) scene->sleepAllRequest = 0;
        scene_free_world(scene);
        sync_positions(scene);
        return;
    }

    PhysicsWorld* w = scene_get_world(scene);
    w->gravityX = 0.0f;
    w->gravityY = scene->gravity;
    w->maxStep = scene->maxDelta;
    w->restThreshold = 0.1f;
    // A setting of 0 would leave the solver without a pass, so at least one is made.
    w->iterations = scene->iters ? scene->iters : 1;
    w->bulletsOn = 0;
    w->sleepingOn = scene->sleeping ? 1 : 0;
    w->maxCorrection = 1000000000.0f;
    // Must come before the first stamp of this step, or the bodies of the last step would still
    // look current and none would be removed.
    next_touch_stamp(w);

    // Bodies for the sprites, found or made, with the sprites copied in.
    const uint16_t count = scene->spriteCount;
    bool bulletMet = false;
    for (uint16_t i = 0; i < count; ++i) {
        ObjAbstract* owner = scene->sprites[i];
        SpriteData* s = sprite_data(owner);
        if (!takes_part(s)) continue;
        SpriteBody* sb = s->body;
        BodyHandle handle = find_body(w, owner, sb);
        const bool created = !world_handle_valid(w, handle);
        if (created) {
            handle = create_body(w, owner, s);
            if (!world_handle_valid(w, handle)) continue;
        }
        // Refreshed in each step, so find_body can take the direct way next time instead of
        // searching all bodies.
        sb->handleSlot = handle.slot;
        sb->handleGeneration = handle.generation;
        sb->worldId = w->worldId;
        if (!sync_sprite_to_body(w, owner, dt, created, handle)) continue;
        // The body's flag is asked as well because only dynamic bodies get it: a static sprite
        // with bullet set does not switch bullet handling on.
        if (!bulletMet && sb->bullet) {
            const PhysicsBody* b = world_body(w, handle);
            bulletMet = b && (b->flags & BODY_BULLET);
        }
        // A body left unstamped is removed below, as for a sprite that left.
        stamp(w, handle.slot);
    }

    // Bodies whose sprites left the scene (or were skipped) go.
    for (uint32_t i = 0; i < w->bodyCount;) {
        if (stamped(w, w->bodies[i].slot)) ++i;
        else destroy_body(w, i);
    }
    // Reached when sprites were found but each was skipped, for example because its position was
    // not finite.
    if (w->bodyCount == 0) {
        scene_free_world(scene);
        sync_positions(scene);
        return;
    }

    w->bulletsOn = bulletMet ? 1 : 0;
    // The request stays set until a step reports that it was carried out.
    if (world_step(w, dt, scene->sleepAllRequest != 0)) scene->sleepAllRequest = 0;
    // Events go out before the write-back, so at this point the sprites still hold their values
    // from before the step while the bodies hold the new ones.
    emit_collision_events(w);

    for (uint16_t i = 0; i < count; ++i) write_back(scene, scene_sprite(scene, i), w, firstStep, dt);
    sync_positions(scene);
}

// Bodies are matched by owner and not by the stored handle, so the removal works even when the
// sprite's record is stale or gone. The loop runs to the end and takes out each body the sprite
// owns.
void scene_remove_sprite_body(SceneData* scene, SpriteData* sprite) {
    PhysicsWorld* w = scene->world;
    if (!w) return;
    // Every body's owner is a listed sprite, so userData is a live sprite object.
    for (uint32_t i = 0; i < w->bodyCount;) {
        const auto* owner = static_cast<const ObjAbstract*>(w->bodies[i].userData);
        if (owner && owner->data == sprite) destroy_body(w, i);
        else ++i;
    }
    // The handle is cleared only when it belongs to this world; a record that names another world
    // is left as it is.
    if (sprite->body && sprite->body->worldId == w->worldId) {
        sprite->body->handleSlot = kNoSlot;
        sprite->body->handleGeneration = 0;
        sprite->body->worldId = 0;
    }
    if (w->bodyCount == 0) scene_free_world(scene);
}

// A sleeping body would not notice the new gravity, so the bodies are woken at once. Setting the
// same value again returns early and lets them sleep.
void scene_gravity_changed(SceneData* scene, float oldGravity) {
    if (scene->gravity == oldGravity || !scene->world) return;
    world_wake_all(scene->world);
    scene->world->gravityX = 0.0f;
    scene->world->gravityY = scene->gravity;
    scene->world->sleepingOn = scene->world->sleepingWas = scene->sleeping ? 1 : 0;
}

// Acts only on the change from on to off. Switching sleeping on needs nothing here, since the next
// step passes the setting to the world.
void scene_sleeping_changed(SceneData* scene, bool wasSleeping) {
    if (!wasSleeping || scene->sleeping || !scene->world) return;
    world_wake_all(scene->world);
    scene->world->gravityX = 0.0f;
    scene->world->gravityY = scene->gravity;
    scene->world->sleepingOn = scene->world->sleepingWas = 0;
}
