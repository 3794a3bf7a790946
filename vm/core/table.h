// Table: open addressing with linear probing over Value keys, power-of-two
// capacity, tombstones, load (tombstones included) at most 0.75. One container
// for interning, globals, modules, member and method tables, fields and maps.
//
// Slot states: empty = (EMPTY_VAL, nil), tombstone = (EMPTY_VAL, true),
// occupied = any other key. Live keys = count - tombstones.
#pragma once

#include "core/value.h"

#include <cstddef>
#include <cstdint>

struct ObjString;

struct Entry {
    Value key;
    Value value;
};

struct Table {
    int32_t count;       // occupied slots, tombstones included
    int32_t capacity;    // 0 or a power of two
    int32_t tombstones;
    Entry* entries;      // null while capacity is 0
    uint8_t borrowed;    // entries belong to the owner: never freed here
};

// 32-bit FNV-1a.
uint32_t hash_string(const char* chars, size_t length);

void init_table(Table* table);
// Gives the slot array back (unless borrowed) and zeroes the table.
void free_table(Table* table);

// The slot holding key, else where it would go (first tombstone on the probe
// path, or the empty slot that ended it). capacity > 0.
Entry* table_find_entry(Entry* entries, int32_t capacity, Value key);
bool table_get(const Table* table, Value key, Value* out);
bool table_get_at(const Table* table, int32_t index, Value* key, Value* value);
// True when the key was not present.
bool table_set(Table* table, Value key, Value value);
bool table_delete(Table* table, Value key);
void table_add_all(const Table* from, Table* to);
void table_adjust_capacity(Table* table, int32_t requested);
ObjString* table_find_string(const Table* table, const char* chars, size_t length, uint32_t hash);
// Tombstones every key that is an unmarked object; returns how many.
int32_t table_remove_white(Table* table);
void mark_table(Table* table);
// False for lists and maps: they cannot be map keys.
bool is_hashable(Value value);

inline int32_t table_live_count(const Table* table) { return table->count - table->tombstones; }
inline bool entry_is_occupied(const Entry* e) { return !is_empty(e->key); }
