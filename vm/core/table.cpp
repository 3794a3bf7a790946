#include "core/table.h"

#include "core/memory.h"
#include "core/object.h"

#include <cmath>
#include <cstring>

uint32_t hash_string(const char* chars, size_t length) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
        hash ^= static_cast<uint8_t>(chars[i]);
        hash *= 16777619u;
    }
    return hash;
}

void init_table(Table* table) {
    table->count = 0;
    table->capacity = 0;
    table->tombstones = 0;
    table->entries = nullptr;
    table->borrowed = 0;
}

void free_table(Table* table) {
    if (table->entries && !table->borrowed) free_array(table->entries, table->capacity);
    init_table(table);
}

static uint32_t hash_key(Value key) {
    if (is_obj(key)) {
        Obj* o = as_obj(key);
        if (o->type == ObjType::String) return static_cast<ObjString*>(o)->hash;
        if (o->type == ObjType::List || o->type == ObjType::Upvalue) return 0;
        int32_t p = static_cast<int32_t>(reinterpret_cast<uintptr_t>(o));
        uint32_t h = static_cast<uint32_t>(p >> 3) * 2654435761u;
        return h ^ (h >> 16);
    }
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

static bool keys_match(Value slot_key, Value key) {
    if (is_bool(slot_key)) return slot_key == key;
    if (is_bool(key)) return false;
    if (slot_key == key) return true;
    if (is_float(slot_key) && is_float(key)) return false;  // 0.0 and -0.0 stay apart
    return values_equal(slot_key, key);
}

Entry* table_find_entry(Entry* entries, int32_t capacity, Value key) {
    uint32_t mask = static_cast<uint32_t>(capacity) - 1;
    uint32_t index = hash_key(key) & mask;
    Entry* tombstone = nullptr;
    for (;;) {
        Entry* entry = &entries[index];
        if (is_empty(entry->key)) {
            if (is_nil(entry->value)) return tombstone ? tombstone : entry;
            if (!tombstone) tombstone = entry;
        } else if (keys_match(entry->key, key)) {
            return entry;
        }
        index = (index + 1) & mask;
    }
}

bool table_get(const Table* table, Value key, Value* out) {
    if (table->count == 0) return false;
    Entry* entry = table_find_entry(table->entries, table->capacity, key);
    if (is_empty(entry->key)) return false;
    *out = entry->value;
    return true;
}

bool table_get_at(const Table* table, int32_t index, Value* key, Value* value) {
    if (index < 0 || index >= table->capacity) return false;
    const Entry* entry = &table->entries[index];
    if (is_empty(entry->key)) return false;
    *key = entry->key;
    *value = entry->value;
    return true;
}

void table_adjust_capacity(Table* table, int32_t requested) {
    int32_t capacity = requested;
    if (table->capacity > 0) {
        float live = static_cast<float>(table->count - table->tombstones) / static_cast<float>(table->capacity);
        if (live < 0.25f && requested > 64)
            capacity = requested / 4;
        else if (live < 0.75f)
            capacity = table->capacity;
    }
    Entry* entries = grow_array<Entry>(nullptr, 0, static_cast<size_t>(capacity));
    for (int32_t i = 0; i < capacity; ++i) {
        entries[i].key = EMPTY_VAL;
        entries[i].value = NIL_VAL;
    }
    // The allocation above may have collected: read the old slots only now.
    int32_t count = 0;
    for (int32_t i = 0; i < table->capacity; ++i) {
        Entry* old = &table->entries[i];
        if (is_empty(old->key)) continue;
        Entry* dest = table_find_entry(entries, capacity, old->key);
        dest->key = old->key;
        dest->value = old->value;
        ++count;
    }
    if (table->entries && !table->borrowed) free_array(table->entries, table->capacity);
    table->borrowed = 0;
    table->entries = entries;
    table->capacity = capacity;
    table->count = count;
    table->tombstones = 0;
}

bool table_set(Table* table, Value key, Value value) {
    Entry* entry = nullptr;
    if (table->count > 0) {
        entry = table_find_entry(table->entries, table->capacity, key);
        if (!is_empty(entry->key)) {
            entry->key = key;
            entry->value = value;
            return false;
        }
    }
    if (static_cast<double>(table->count + 1) > static_cast<double>(table->capacity) * 0.75) {
        table_adjust_capacity(table, table->capacity < 8 ? 8 : table->capacity * 2);
        entry = table_find_entry(table->entries, table->capacity, key);
    } else if (!entry) {
        entry = table_find_entry(table->entries, table->capacity, key);
    }
    if (is_nil(entry->value)) {
        table->count++;
    } else if (table->tombstones > 0) {
        table->tombstones--;
    }
    entry->key = key;
    entry->value = value;
    return true;
}

bool table_delete(Table* table, Value key) {
    if (table->count == 0) return false;
    Entry* entry = table_find_entry(table->entries, table->capacity, key);
    if (is_empty(entry->key)) return false;
    entry->key = EMPTY_VAL;
    entry->value = TRUE_VAL;
    table->tombstones++;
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
    uint32_t mask = static_cast<uint32_t>(table->capacity) - 1;
    uint32_t index = hash & mask;
    for (;;) {
        const Entry* entry = &table->entries[index];
        if (is_empty(entry->key)) {
            if (is_nil(entry->value)) return nullptr;
        } else if (is_string(entry->key)) {
            ObjString* s = as_string(entry->key);
            if (s->length == length && s->hash == hash && std::memcmp(s->chars(), chars, length) == 0) return s;
        }
        index = (index + 1) & mask;
    }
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
    return removed;
}

void mark_table(Table* table) {
    for (int32_t i = 0; i < table->capacity; ++i) {
        Entry* entry = &table->entries[i];
        mark_value(entry->key);
        mark_value(entry->value);
    }
}

bool is_hashable(Value value) {
    return !(is_obj(value) && (as_obj(value)->type == ObjType::List || as_obj(value)->type == ObjType::Map));
}
