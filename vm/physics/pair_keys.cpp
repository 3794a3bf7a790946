/*
 * Remembers which body pairs touch from one step to the next, as a sorted array of 32-bit keys
 * with one slot in each half. world_collect_pair_keys merges this step's contacts with the
 * previous keys into a spare array and lists the contacts that begin a pair; world_take_pair_keys
 * then makes that array current. The binary search and the merge both depend on the sort order,
 * which every change keeps.
 */
#include "physics/pair_keys.h"

#include "physics/contact_tests.h"
#include "physics/physics_internal.h"
#include "physics/world_step.h"

#include <algorithm>

using namespace physics_detail;

int compare_pair_keys(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

bool world_pair_was_touching(const PhysicsWorld* w, uint32_t key) {
    // Searches the half-open range [lo, hi), so an empty list gives false without a read.
    uint32_t lo = 0, hi = w->pairKeyCount;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        int c = compare_pair_keys(w->pairKeys[mid], key);
        if (c == 0) return true;
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    return false;
}

bool world_pair_still_touching(PhysicsWorld* w, uint32_t key) {
    uint16_t sa = static_cast<uint16_t>(key >> 16), sb = static_cast<uint16_t>(key & 0xFFFF);
    if (sa == sb) return false;
    PhysicsBody* a = world_body_at_slot(w, sa);
    PhysicsBody* b = world_body_at_slot(w, sb);
    if (!a || !b) return false;
    for (const PhysicsBody* p : {a, b}) {
        if (!has(*p, BODY_ENABLED) || !has(*p, BODY_COLLIDABLE) || has(*p, BODY_SENSOR)) return false;
        // An awake dynamic body lives on in the list only through a contact of this step; without
        // one, the pair has ended. Only pairs at rest are tested again.
        if (p->type == BODY_DYNAMIC && !has(*p, BODY_ASLEEP)) return false;
        if (p->type == BODY_KINEMATIC && kinematic_moving(*p)) return false;
    }
    if (!filters_match(*a, *b)) return false;
    if (a->type != BODY_DYNAMIC && b->type != BODY_DYNAMIC) return false;
    if (a->maxX < b->minX || b->maxX < a->minX || a->maxY < b->minY || b->maxY < a->minY) return false;
    return collide_bodies(a, b, nullptr);
}

int64_t world_collect_pair_keys(PhysicsWorld* w, const uint16_t** begun, uint32_t* begunCount) {
    *begun = nullptr;
    *begunCount = 0;
    const uint32_t prevCount = w->pairKeyCount;
    // Upper bound for the merged list: each contact and each previous key adds at most one entry,
    // so the writes to out need no check.
    uint32_t need = uint32_t(w->contactCount) + w->sensorCount + prevCount;
    if (w->spareKeyCapacity < need) {
        uint32_t c = w->spareKeyCapacity ? w->spareKeyCapacity : 16;
        while (c < need) c *= 2;
        void* p = w->spareKeys;
        // On failure the previous keys remain current and *begun stays null.
        if (!resize_array32(w, &p, &w->spareKeyCapacity, c, sizeof(uint32_t))) return -1;
        w->spareKeys = static_cast<uint32_t*>(p);
    }
    // Key and contact index together: sorted, each pair's first contact
    // comes first, and one walk beside the previous keys finds the new pairs.
    const uint32_t contacts = w->contactCount;
    // The 64-bit entries come first for alignment. *begun will point into this scratch memory, so
    // it must be read before the memory is used again.
    auto* scratch = static_cast<uint8_t*>(
        world_scratch(w, contacts * (sizeof(uint64_t) + sizeof(uint16_t)) + sizeof(uint64_t)));
    auto* order = reinterpret_cast<uint64_t*>(scratch);
    auto* fresh = reinterpret_cast<uint16_t*>(scratch + contacts * sizeof(uint64_t));
    uint32_t n = 0;
    for (uint32_t i = 0; i < contacts; i++) {
        const ContactRecord& c = w->contacts[i];
        if ((c.kind & CONTACT_SENSOR) || c.slotA == kNoSlot || c.slotB == kNoSlot) continue;
        // Key 0x00020005 at index 7 becomes 0x0002000500000007: sorted by pair, then by contact.
        order[n++] = (uint64_t(pair_key(c.slotA, c.slotB)) << 32) | i;
    }
    std::sort(order, order + n);

    const uint32_t* prev = w->pairKeys;
    uint32_t* out = w->spareKeys;
    uint32_t m = 0, p = 0, freshCount = 0;
    auto keep_earlier = [&](uint32_t below, bool all) {
        for (; p < prevCount && (all || compare_pair_keys(prev[p], below) < 0); p++)
            if (world_pair_still_touching(w, prev[p])) out[m++] = prev[p];
    };
    for (uint32_t j = 0; j < n; j++) {
        const uint32_t key = uint32_t(order[j] >> 32);
        // A further contact of the pair just written.
        if (m > 0 && out[m - 1] == key) continue;
        keep_earlier(key, false);
        // A key on both sides was touching before, so it is kept but does not begin.
        if (p < prevCount && prev[p] == key) p++;
        else fresh[freshCount++] = uint16_t(order[j] & 0xFFFF);
        out[m++] = key;
    }
    keep_earlier(0, true);
    // Back from key order to contact order.
    std::sort(fresh, fresh + freshCount);
    *begun = fresh;
    *begunCount = freshCount;
    return m;
}

void world_take_pair_keys(PhysicsWorld* w, uint32_t count) {
    // The old array becomes the next spare, so its capacity must move with it.
    std::swap(w->pairKeys, w->spareKeys);
    std::swap(w->pairKeyCapacity, w->spareKeyCapacity);
    w->pairKeyCount = count;
}

void world_drop_pair_keys(PhysicsWorld* w, uint16_t slot) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < w->pairKeyCount; i++) {
        uint32_t k = w->pairKeys[i];
        // Compacts in place and keeps the order.
        if ((k >> 16) != slot && (k & 0xFFFF) != slot) w->pairKeys[n++] = k;
    }
    w->pairKeyCount = n;
}
