#include "core/table.h"

#include "core/memory.h"
#include "core/object.h"
#include "core/vm.h"

#include <cmath>
#include <cstring>

#include <sys/mman.h>

// The interpreter remembers where globals live; see VM::globals_layout.
static void slots_moved(const Table* table) {
    if (table == &vm.globals) ++vm.globals_layout;
}

void table_free_entries(Table* table) {
    slots_moved(table);
    free_array(table->entries, static_cast<size_t>(table->capacity));
}

static uint32_t hash_other_key(Value key) {
    if (key == FALSE_VAL) return 0;
    if (key == TRUE_VAL) return 1;
    if (key == NIL_VAL) return 2;
    if (is_int(key)) return static_cast<uint32_t>(as_int(key));
    if (is_float(key)) {
        double d = as_float(key);
        // A whole-number float hashes like the equal integer.
        if (std::isfinite(d) && d > -9223372036854775808.0 && d < 9223372036854775808.0)
            return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)));
        return static_cast<uint32_t>(key) ^ static_cast<uint32_t>(key >> 32);
    }
    return 0;
}

// Objects and integers, nearly every key, hash inline.
static inline uint32_t hash_key(Value key) {
    if (is_obj(key)) return hash_object_key(as_obj(key));
    if (is_int(key)) return static_cast<uint32_t>(as_int(key));
    return hash_other_key(key);
}

static bool keys_match(Value slot_key, Value key) {
    if (is_bool(slot_key)) return slot_key == key;
    if (is_bool(key)) return false;
    if (slot_key == key) return true;
    if (is_float(slot_key) && is_float(key)) return false;  // 0.0 and -0.0 stay apart
    return values_equal(slot_key, key);
}

// Any key by the general rules, where 1 and 1.0 are one key.
struct ValueKeyMatch {
    Value key;
    bool same(Value slot) const { return slot == key; }
    bool equal(Value slot) const { return keys_match(slot, key); }
};

// The first and the last sizeof(Word) bytes of n (sizeof(Word) <= n) at a
// and b are the same.
template <typename Word>
static inline bool same_ends(const char* a, const char* b, size_t n) {
    Word a0, a1, b0, b1;
    std::memcpy(&a0, a, sizeof a0);
    std::memcpy(&b0, b, sizeof b0);
    std::memcpy(&a1, a + n - sizeof a1, sizeof a1);
    std::memcpy(&b1, b + n - sizeof b1, sizeof b1);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Whether n bytes at a and b are the same. Most strings looked up are
// short: two overlapping loads of a fixed width each, in place of a library
// call, and never a byte past either end.
static inline bool same_bytes(const char* a, const char* b, size_t n) {
    if (n >= 8 && n <= 16) return same_ends<uint64_t>(a, b, n);
    if (n >= 4 && n < 8) return same_ends<uint32_t>(a, b, n);
    // first, middle and last: every byte of one to three
    if (n < 4) return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
    return std::memcmp(a, b, n) == 0;
}

// A string of the given bytes; only strings are compared.
struct StringKeyMatch {
    const char* chars;
    size_t length;
    uint32_t hash;
    static constexpr bool same(Value) { return false; }
    bool equal(Value slot) const {
        if (!is_string(slot)) return false;
        const ObjString* s = as_string(slot);
        // Keys alike in length differ first in their hash.
        return s->hash == hash && s->length == length && same_bytes(s->chars(), chars, length);
    }
};

Entry* table_find_value_entry(Entry* entries, int32_t capacity, Value key) {
    const uint32_t hash = hash_key(key);
    if (is_int(key)) return table_probe<true>(entries, capacity, hash, IntKeyMatch(key));
    return table_probe<true>(entries, capacity, hash, ValueKeyMatch{key});
}

bool table_get_at(const Table* table, int32_t index, Value* key, Value* value) {
    if (index < 0 || index >= table->capacity) return false;
    const Entry* entry = &table->entries[index];
    if (is_empty(entry->key)) return false;
    *key = entry->key;
    *value = entry->value;
    return true;
}

// A big slot array is written end to end as soon as it is made: asking for
// huge pages spares the kernel a fault for every 4 KiB of it.
static Entry* new_slot_array(int32_t capacity) {
    Entry* entries = grow_array<Entry>(nullptr, 0, static_cast<size_t>(capacity));
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(entries) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(entries + capacity)) & ~(kHuge - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
    // Every growth writes the whole array: unrolled, a slot costs little more
    // than its one store.
#pragma GCC unroll 8
    for (int32_t i = 0; i < capacity; ++i) {
        entries[i].key = EMPTY_VAL;
        entries[i].value = NIL_VAL;
    }
    return entries;
}

constexpr int32_t kRehashAhead = 8, kRehashFetchFrom = 4096;

void table_adjust_capacity(Table* table, int32_t requested) {
    int32_t capacity = requested;
    if (table->capacity > 0) {
        float live = static_cast<float>(table->count - table->tombstones) / static_cast<float>(table->capacity);
        if (live < 0.25f && requested > 64)
            capacity = requested / 4;
        else if (live < 0.75f)
            capacity = table->capacity;
    }
    Entry* entries = new_slot_array(capacity);
    // The allocation above may have collected: read the old slots only now.
    // The keys are distinct and the new array has no tombstones: each goes
    // to the first empty slot on its probe path, where a probe would put it.
    const uint32_t mask = static_cast<uint32_t>(capacity) - 1;
    int32_t count = 0;
    const auto move_all = [&](auto hash_of) {
        for (int32_t i = 0; i < table->capacity; ++i) {
            const Entry* old = &table->entries[i];
            if (is_empty(old->key)) continue;
            uint32_t index = hash_of(old, i) & mask;
            while (!is_empty(entries[index].key)) index = (index + 1) & mask;
            entries[index] = *old;
            ++count;
        }
    };
    // The string set has its hashes in its slots. Elsewhere a string key's
    // hash is in the string: the slots lie in hash order, the strings in no
    // order, so in a table past the caches the one some slots ahead is
    // fetched meanwhile.
    if (table == &vm.strings) {
        move_all([](const Entry* old, int32_t) { return static_cast<uint32_t>(as_int(old->value)); });
    } else {
        const int32_t fetched = table->capacity < kRehashFetchFrom ? 0 : table->capacity - kRehashAhead;
        move_all([fetched](const Entry* old, int32_t i) {
            if (is_int(old->key)) return static_cast<uint32_t>(as_int(old->key));
            if (!is_obj(old->key)) return hash_key(old->key);
            if (i < fetched) {
                const Value ahead = old[kRehashAhead].key;
                if (is_obj(ahead)) __builtin_prefetch(as_obj(ahead));
            }
            return hash_object_key(as_obj(old->key));
        });
    }
    if (table->entries && !table->borrowed) free_array(table->entries, table->capacity);
    slots_moved(table);
    table->borrowed = 0;
    table->entries = entries;
    table->capacity = capacity;
    table->count = count;
    table->tombstones = 0;
}

bool table_set_slow(Table* table, Value key, Value value) {
    Entry* entry = nullptr;
    if (table->count > 0) {
        entry = table_find_entry(table->entries, table->capacity, key);
        if (!is_empty(entry->key)) {
            entry->key = key;
            entry->value = value;
            return false;
        }
    }
    return table_insert_at(table, entry, key, value);
}

// The 0.75 load limit in integers: count + 1 > capacity * 0.75 exactly.
static inline bool over_load(int32_t count, int32_t capacity) {
    return 4 * (static_cast<int64_t>(count) + 1) > 3 * static_cast<int64_t>(capacity);
}

[[gnu::noinline]] static Entry* grow_for(Table* table, Value key) {
    table_adjust_capacity(table, table->capacity < 8 ? 8 : table->capacity * 2);
    return table_find_entry(table->entries, table->capacity, key);
}

bool table_insert_at(Table* table, Entry* slot, Value key, Value value) {
    if (over_load(table->count, table->capacity)) [[unlikely]]
        slot = grow_for(table, key);
    else if (!slot)
        slot = table_find_entry(table->entries, table->capacity, key);
    if (is_nil(slot->value)) {
        table->count++;
    } else if (table->tombstones > 0) {
        table->tombstones--;
    }
    slot->key = key;
    slot->value = value;
    return true;
}

bool table_delete(Table* table, Value key) {
    if (table->count == 0) return false;
    Entry* entry = table_find_live(table, key);
    if (!entry) return false;
    entry->key = EMPTY_VAL;
    entry->value = TRUE_VAL;
    table->tombstones++;
    slots_moved(table);
    return true;
}

void table_add_all(const Table* from, Table* to) {
    for (int32_t i = 0; i < from->capacity; ++i) {
        const Entry* entry = &from->entries[i];
        if (!is_empty(entry->key)) table_set(to, entry->key, entry->value);
    }
}

ObjString* table_find_string(const Table* table, const char* chars, size_t length, uint32_t hash) {
    if (table->count == 0) return nullptr;
    const Entry* entry = table_probe<false>(table->entries, table->capacity, hash, StringKeyMatch{chars, length, hash});
    return entry ? as_string(entry->key) : nullptr;
}

// The probe of both: a slot whose value is the hash holds a string, which
// only then is read, as chars followed by the more_length bytes of more.
template <bool joined>
static Entry* find_interned(Entry* entries, int32_t capacity, uint32_t hash, const char* chars, size_t length,
                            const char* more, size_t more_length) {
    // An empty slot or a tombstone holds nil or true, never an integer.
    const Value stored = interned_hash_value(hash);
    const uint32_t mask = static_cast<uint32_t>(capacity) - 1;
    Entry* tombstone = nullptr;
    for (uint32_t index = hash & mask;; index = (index + 1) & mask) {
        Entry* entry = &entries[index];
        if (entry->value == stored) {
            const ObjString* s = as_string(entry->key);
            if (s->length == length + more_length && same_bytes(s->chars(), chars, length) &&
                (!joined || same_bytes(s->chars() + length, more, more_length)))
                return entry;
        } else if (entry->key == EMPTY_VAL) {
            if (entry->value == NIL_VAL) return tombstone ? tombstone : entry;
            if (!tombstone) tombstone = entry;
        }
    }
}

Entry* table_find_interned_entry(Entry* entries, int32_t capacity, const char* chars, size_t length, uint32_t hash) {
    return find_interned<false>(entries, capacity, hash, chars, length, nullptr, 0);
}

Entry* table_find_joined_entry(Entry* entries, int32_t capacity, const char* a, size_t a_length, const char* b,
                               size_t b_length, uint32_t hash) {
    return find_interned<true>(entries, capacity, hash, a, a_length, b, b_length);
}

int32_t table_remove_white(Table* table) {
    int32_t removed = 0;
    for (int32_t i = 0; i < table->capacity; ++i) {
        Entry* entry = &table->entries[i];
        if (is_obj(entry->key) && !as_obj(entry->key)->marked) {
            entry->key = EMPTY_VAL;
            entry->value = TRUE_VAL;
            table->tombstones++;
            ++removed;
        }
    }
    if (removed) slots_moved(table);
    return removed;
}

// Most keys are frozen strings and most values immediates: test the mark
// here and call the collector only for an object it has not reached yet.
static inline void mark_if_white(Value value) {
    if (is_obj(value)) {
        Obj* object = as_obj(value);
        if (!object->marked) mark_object(object);
    }
}

void mark_table(Table* table) {
    Entry* entry = table->entries;
    Entry* end = entry + table->capacity;
    for (; entry < end; ++entry) {
        // Empty slots and tombstones hold nil or true: nothing to mark.
        if (is_empty(entry->key)) continue;
        mark_if_white(entry->key);
        mark_if_white(entry->value);
    }
}
