// Which pairs of bodies touch from one step to the next, so that the scene
// can tell a contact that begins from one that goes on. A pair is named by
// the key (smaller slot << 16) | larger slot; the world keeps the keys of the
// pairs touching after the last step, sorted and without duplicates.
#pragma once

#include "physics/physics_world.h"

#include <cstdint>

inline uint32_t pair_key(uint16_t slotA, uint16_t slotB) {
    uint16_t lo = slotA < slotB ? slotA : slotB, hi = slotA < slotB ? slotB : slotA;
    return (static_cast<uint32_t>(lo) << 16) | hi;
}

// -1, 0 or 1, the keys compared as unsigned numbers.
int compare_pair_keys(uint32_t a, uint32_t b);

// Whether the pair touched after the previous step (binary search).
bool world_pair_was_touching(const PhysicsWorld* world, uint32_t key);

// A pair that touched before the step and did not show up among its contacts
// only because the step skipped it (both at rest, asleep): still in contact.
bool world_pair_still_touching(PhysicsWorld* world, uint32_t key);

// The keys of this step's solid contacts and of the earlier pairs still
// touching, sorted and unique, into spareKeys; their number, or -1 when the
// spare keys cannot grow (pairKeys is then left as it was). *begun points at the indices,
// ascending, of the first solid contact of each pair that did not touch
// before (*begunCount of them), in the world's scratch memory: valid until
// the next step.
int64_t world_collect_pair_keys(PhysicsWorld* world, const uint16_t** begun, uint32_t* begunCount);

// Makes the keys collected by world_collect_pair_keys the touching pairs.
void world_take_pair_keys(PhysicsWorld* world, uint32_t count);

// Forgets every pair that holds the slot (its body is about to go).
void world_drop_pair_keys(PhysicsWorld* world, uint16_t slot);
