/*
 * Turns pairs of bodies that begin to touch into script callbacks, in two phases.
 * emit_collision_events fills a free record of the shared collision_pool for each sprite that
 * wants the event and pushes that record's index into the event ring; dispatch_collision_event
 * later finds the record by its index, frees it and starts the callback. Between the two,
 * mark_collision_roots keeps the sprites in waiting records reachable for the collector.
 */
#include "game/collision_events.h"

#include "core/memory.h"
#include "game/sprite.h"
#include "physics/pair_keys.h"
#include "runtime/interpreter.h"


CollisionInfo collision_pool[kCollisionPoolSize];

namespace {

bool is_callback(Value v) {
    return is_string(v) || is_obj_kind(ObjType::Closure, v) || is_obj_kind(ObjType::BoundMethod, v);
}

void release(CollisionInfo& info) {
    info.self = nullptr;
    info.other = nullptr;
    info.inUse = 0;
}

void queue_event(ObjAbstract* self, ObjAbstract* other, float impulse, float nx, float ny) {
    const SpriteData* s = static_cast<const SpriteData*>(self->data);
    // The negated comparison also turns away a NaN impulse, which a plain less-than test would let
    // through.
    if (!s || !is_callback(s->collisionCallback) || !(impulse >= s->minImpulse)) return;
    for (int i = 0; i < kCollisionPoolSize; i++) {
        CollisionInfo& info = collision_pool[i];
        if (info.inUse) continue;
        info = {self, other, impulse, nx, ny, 1};
        VmEvent event{};
        event.type = EVENT_COLLISION;
        event.timestamp_us = event_timestamp_us();
        event.word1 = static_cast<uint64_t>(i);
        // When the ring is full no dispatch will come for this index, so the record is freed here
        // or it would stay taken until a reset.
        if (!event_ring_push(event)) release(info);
        return;
    }
}

}  // namespace

void emit_collision_events(PhysicsWorld* w) {
    const uint16_t* begun = nullptr;
    uint32_t begunCount = 0;
    const int64_t count = world_collect_pair_keys(w, &begun, &begunCount);
    if (count < 0) return;
    // In contact order; a pair met twice in a step (a bullet's impact found
    // again by the search) begins once.
    for (uint32_t i = 0; i < begunCount; i++) {
        const ContactRecord& c = w->contacts[begun[i]];
        PhysicsBody* a = world_body(w, {c.slotA, c.generationA});
        PhysicsBody* b = world_body(w, {c.slotB, c.generationB});
        if (!a || !b || !a->userData || !b->userData) continue;
        // The second impulse counts when the contact has two points: 3 and 2 give 5, while a
        // one-point contact gives 3 whatever the other field holds.
        const float impulse = c.normalImpulse0 + (c.pointCount == 2 ? c.normalImpulse1 : 0.0f);
        auto* sa = static_cast<ObjAbstract*>(a->userData);
        auto* sb = static_cast<ObjAbstract*>(b->userData);
        queue_event(sa, sb, impulse, c.normalX, c.normalY);
        queue_event(sb, sa, impulse, -c.normalX, -c.normalY);
    }
    world_take_pair_keys(w, static_cast<uint32_t>(count));
}

bool dispatch_collision_event(const VmEvent& event) {
    if (event.word1 >= static_cast<uint64_t>(kCollisionPoolSize)) return false;
    CollisionInfo& info = collision_pool[event.word1];
    if (!info.inUse) return false;
    if (info.self && info.other) {
        const SpriteData* s = static_cast<const SpriteData*>(info.self->data);
        // The sprite may have changed since the event was queued, so its state and callback are
        // looked at again.
        if (s && s->active && is_callback(s->collisionCallback)) {
            const Value args[5] = {make_obj(info.self), make_obj(info.other), make_float(info.impulse),
                                   make_float(info.normalX), make_float(info.normalY)};
            const Value callback = s->collisionCallback;
            // The callback may queue new events: the record goes back first.
            release(info);
            return call_callback(args, 5, callback);
        }
    }
    release(info);
    return false;
}

void mark_collision_roots() {
    for (const CollisionInfo& info : collision_pool) {
        if (!info.inUse) continue;
        if (info.self) mark_object(info.self);
        if (info.other) mark_object(info.other);
    }
}

void collision_events_reset() {
    for (CollisionInfo& info : collision_pool) release(info);
}
