// Table: open addressing with linear probing over Value keys, power-of-two
// capacity, tombstones, load (tombstones included) at most 0.75. One container
// for interning, globals, modules, member and method tables, fields and maps.
//
// Slot states: empty = (EMPTY_VAL, nil), tombstone = (EMPTY_VAL, true),
// occupied = any other key. Live keys = count - tombstones.
//
// Lookups with an object key (names are interned strings) take an inline
// path that compares key bits only; numbers, booleans and nil go through the
// general probe, where 1 and 1.0 are one key and 0.0 and -0.0 are two.
#pragma once

#include "core/value.h"

#include <cstddef>
#include <cstdint>

struct Entry {
    Value key;
    Value value;
};

// borrowed sits in the padding after tombstones: 24 bytes, and an instance
// carries two of these.
struct Table {
    int32_t count;       // occupied slots, tombstones included
    int32_t capacity;    // 0 or a power of two
    int32_t tombstones;
    uint8_t borrowed;    // entries belong to the owner: never freed here
    Entry* entries;      // null while capacity is 0
};

// The inline lookups read a string key's stored hash: object.h defines the
// string record before it includes this header, and this header pulls in
// object.h after Table, so either include order sees both complete.
#include "core/object.h"

inline void init_table(Table* table) {
    table->count = 0;
    table->capacity = 0;
    table->tombstones = 0;
    table->borrowed = 0;
    table->entries = nullptr;
}
// Gives the slot array back; the table keeps its fields.
void table_free_entries(Table* table);
// Gives the slot array back (unless borrowed) and zeroes the table.
inline void free_table(Table* table) {
    if (table->entries && !table->borrowed) table_free_entries(table);
    init_table(table);
}

// The slot holding key, else where it would go (first tombstone on the probe
// path, or the empty slot that ended it). capacity > 0.
inline Entry* table_find_entry(Entry* entries, int32_t capacity, Value key);
// table_find_entry by the general key rules (any key; used for non-objects).
Entry* table_find_value_entry(Entry* entries, int32_t capacity, Value key);
inline bool table_get(const Table* table, Value key, Value* out);
bool table_get_at(const Table* table, int32_t index, Value* key, Value* value);
// True when the key was not present.
inline bool table_set(Table* table, Value key, Value value);
// table_set without the inline path for object keys already present.
bool table_set_slow(Table* table, Value key, Value value);
// Stores an absent key at slot, the insertion point that table_find_entry
// gave for it in the current slot array (null: not probed yet); grows first
// when the load demands it. Returns true.
bool table_insert_at(Table* table, Entry* slot, Value key, Value value);
bool table_delete(Table* table, Value key);
void table_add_all(const Table* from, Table* to);
void table_adjust_capacity(Table* table, int32_t requested);
ObjString* table_find_string(const Table* table, const char* chars, size_t length, uint32_t hash);
// The string set keeps each string's hash in its slot's value, so that a
// look-up reads only the strings whose hash is the one it looks for.
inline Value interned_hash_value(uint32_t hash) { return make_int(static_cast<int32_t>(hash)); }
// In the string set: the slot holding the string of those bytes, else where
// it would go (as table_find_entry); capacity > 0. Interning looks and
// inserts in one probe.
Entry* table_find_interned_entry(Entry* entries, int32_t capacity, const char* chars, size_t length, uint32_t hash);
// The same for the bytes of a followed by those of b, as they lie.
Entry* table_find_joined_entry(Entry* entries, int32_t capacity, const char* a, size_t a_length, const char* b,
                               size_t b_length, uint32_t hash);
// Tombstones every key that is an unmarked object; returns how many.
int32_t table_remove_white(Table* table);
void mark_table(Table* table);

inline int32_t table_live_count(const Table* table) { return table->count - table->tombstones; }
inline bool entry_is_occupied(const Entry* e) { return !is_empty(e->key); }

// False for lists and maps: they cannot be map keys. Asked on every map
// read and write, so it stays inline.
inline bool is_hashable(Value value) {
    return !(is_obj(value) && (as_obj(value)->type == ObjType::List || as_obj(value)->type == ObjType::Map));
}

// ---- object keys -----------------------------------------------------------

// A string's stored hash; lists and upvalues 0; any other object its address.
inline uint32_t hash_object_key(const Obj* o) {
    if (o->type == ObjType::String) return static_cast<const ObjString*>(o)->hash;
    if (o->type == ObjType::List || o->type == ObjType::Upvalue) return 0;
    int32_t p = static_cast<int32_t>(reinterpret_cast<uintptr_t>(o));
    uint32_t h = static_cast<uint32_t>(p >> 3) * 2654435761u;
    return h ^ (h >> 16);
}

// ---- the probe ---------------------------------------------------------------

// Walks the probe path from hash and stops at the slot whose key matches, or
// at the empty slot that ends the path: a lookup (insert false) gives null
// there, an insertion the first tombstone it passed, else that empty slot.
// Each lookup instantiates it with its key match: same(k) tests a slot's key
// bits (never true for an empty slot or a tombstone, so it comes first), and
// equal(k) the looser rules, for occupied slots only. Forced inline: the
// interpreter's loop is past the compiler's growth limits, and a lookup there
// must stay as tight as a loop written out by hand.
template <bool insert, typename Match>
[[gnu::always_inline]] inline Entry* table_probe(Entry* entries, int32_t capacity, uint32_t hash, const Match& match) {
    const uint32_t mask = static_cast<uint32_t>(capacity) - 1;
    uint32_t index = hash & mask;
    Entry* tombstone = nullptr;
    for (;;) {
        Entry* entry = &entries[index];
        if (match.same(entry->key)) return entry;
        if (entry->key == EMPTY_VAL) {
            if (entry->value == NIL_VAL) {
                if constexpr (insert) return tombstone ? tombstone : entry;
                return nullptr;
            }
            if (insert && !tombstone) tombstone = entry;
        } else if (match.equal(entry->key)) {
            return entry;
        }
        index = (index + 1) & mask;
    }
}

// An object equals nothing but itself: a slot matches exactly when its key
// has the same bits.
struct ObjectKeyMatch {
    Value key;
    bool same(Value slot) const { return slot == key; }
    static constexpr bool equal(Value) { return false; }
};

// The general key rules narrowed to an integer key: the same bits, or a
// float slot holding the same number.
struct IntKeyMatch {
    Value key;
    double number;
    explicit IntKeyMatch(Value k) : key(k), number(static_cast<double>(as_int(k))) {}
    bool same(Value slot) const { return slot == key; }
    bool equal(Value slot) const { return is_float(slot) && as_float(slot) == number; }
};

// table_find_entry for an object key.
inline Entry* table_find_object_entry(Entry* entries, int32_t capacity, Value key) {
    return table_probe<true>(entries, capacity, hash_object_key(as_obj(key)), ObjectKeyMatch{key});
}

// The slot holding the object key, or null: a lookup needs no insertion
// point, so tombstones are only stepped over.
inline Entry* table_find_object(const Table* table, Value key) {
    return table_probe<false>(table->entries, table->capacity, hash_object_key(as_obj(key)), ObjectKeyMatch{key});
}

// The slot holding an integer key, or null.
inline Entry* table_find_int(const Table* table, Value key) {
    return table_probe<false>(table->entries, table->capacity, static_cast<uint32_t>(as_int(key)), IntKeyMatch(key));
}

// table_find_entry for an integer key.
inline Entry* table_find_int_entry(Entry* entries, int32_t capacity, Value key) {
    return table_probe<true>(entries, capacity, static_cast<uint32_t>(as_int(key)), IntKeyMatch(key));
}

inline Entry* table_find_entry(Entry* entries, int32_t capacity, Value key) {
    if (is_obj(key)) return table_find_object_entry(entries, capacity, key);
    if (is_int(key)) return table_find_int_entry(entries, capacity, key);
    return table_find_value_entry(entries, capacity, key);
}

// The slot holding key, or null; count > 0. Objects and integers, the keys
// of nearly every map, probe inline.
inline Entry* table_find_live(const Table* table, Value key) {
    if (is_obj(key)) return table_find_object(table, key);
    if (is_int(key)) return table_find_int(table, key);
    Entry* entry = table_find_value_entry(table->entries, table->capacity, key);
    return is_empty(entry->key) ? nullptr : entry;
}

inline bool table_get(const Table* table, Value key, Value* out) {
    if (table->count == 0) return false;
    const Entry* entry = table_find_live(table, key);
    if (!entry) return false;
    *out = entry->value;
    return true;
}

inline bool table_set(Table* table, Value key, Value value) {
    // An empty table with slots (an instance's inline ones) takes this path
    // too: its probe ends at the home slot, as the first insertion's would.
    if (table->capacity == 0) return table_set_slow(table, key, value);
    Entry* entry;
    if (is_obj(key)) {
        entry = table_find_object_entry(table->entries, table->capacity, key);
        if (entry->key != key) return table_insert_at(table, entry, key, value);
    } else if (is_int(key)) {
        // An equal float key is overwritten, key and all.
        entry = table_find_int_entry(table->entries, table->capacity, key);
        if (is_empty(entry->key)) return table_insert_at(table, entry, key, value);
        entry->key = key;
    } else {
        return table_set_slow(table, key, value);
    }
    entry->value = value;
    return false;
}
