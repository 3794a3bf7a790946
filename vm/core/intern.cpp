#include "core/intern.h"

#include "core/memory.h"
#include "core/object.h"
#include "core/vm.h"

#include <cstring>

// FNV-1a goes byte by byte: a string's stored hash is the state after its
// bytes, and a concatenation's hash carries on from its left part's.
static uint32_t hash_more(uint32_t hash, const char* chars, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        hash ^= static_cast<uint8_t>(chars[i]);
        hash *= 16777619u;
    }
    return hash;
}

uint32_t hash_string(const char* chars, size_t length) { return hash_more(2166136261u, chars, length); }

// A new string of those bytes (chars, then the more_length bytes of more),
// entered into the set at slot: where the look-up for them ended (null: not
// probed).
static ObjString* new_string(const char* chars, size_t length, uint32_t hash, Entry* slot, const char* more = nullptr,
                             size_t more_length = 0) {
    // Callers refuse a longer string first.
    if (length > kMaxStringLength || more_length > kMaxStringLength - length)
        allocation_failed(length + more_length);
    Entry* const probed = vm.strings.entries;
    ObjString* string =
        static_cast<ObjString*>(allocate_object(sizeof(ObjString) + length + more_length + 1, ObjType::String));
    string->length = static_cast<uint32_t>(length + more_length);
    string->hash = hash;
    if (length) std::memcpy(string->chars(), chars, length);
    if (more_length) std::memcpy(string->chars() + length, more, more_length);
    string->chars()[length + more_length] = '\0';
    if (vm.permanent) vm.new_string_count++;
    // A collection only turns occupied slots into tombstones, so the slot
    // still takes the string unless the set's slots have moved.
    if (vm.strings.entries != probed) slot = nullptr;
    // Growing the set may collect: the string stays reachable meanwhile.
    if (vm.gc_enabled) push(make_obj(string));
    table_insert_at(&vm.strings, slot, make_obj(string), interned_hash_value(hash));
    if (vm.gc_enabled) pop();
    return string;
}

ObjString* allocate_string(const char* chars, size_t length, uint32_t hash) {
    return new_string(chars, length, hash, nullptr);
}

// The string of those bytes under their hash: the interned one, else a new one.
static ObjString* intern(const char* chars, size_t length, uint32_t hash) {
    Entry* slot = nullptr;
    if (vm.strings.capacity > 0) {
        slot = table_find_interned_entry(vm.strings.entries, vm.strings.capacity, chars, length, hash);
        if (!is_empty(slot->key)) return as_string(slot->key);
    }
    return new_string(chars, length, hash, slot);
}

ObjString* copy_string(const char* chars, size_t length) { return intern(chars, length, hash_string(chars, length)); }

ObjString* copy_string(const char* chars) { return copy_string(chars, std::strlen(chars)); }

ObjString* take_string(char* buffer, size_t length) {
    ObjString* string = intern(buffer, length, hash_string(buffer, length));
    ReallocAlloc(buffer, length + 1, 0);
    return string;
}

// Copies the first and the last sizeof(Word) bytes of n (sizeof(Word) <= n).
template <typename Word>
static inline void copy_ends(char* to, const char* from, size_t n) {
    Word head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies n bytes; short runs, most joins' parts, by two overlapping moves
// of a fixed width in place of a library call.
static inline void copy_bytes(char* to, const char* from, size_t n) {
    if (n >= 8 && n <= 16) {
        copy_ends<uint64_t>(to, from, n);
    } else if (n >= 4 && n < 8) {
        copy_ends<uint32_t>(to, from, n);
    } else if (n > 0 && n < 4) {
        // first, middle and last: every byte of one to three
        const char first = from[0], middle = from[n / 2], last = from[n - 1];
        to[0] = first;
        to[n / 2] = middle;
        to[n - 1] = last;
    } else if (n > 0) {
        std::memcpy(to, from, n);
    }
}

// a's bytes followed by b's, a's hash given; key_of as append_to_string's.
// Short joins are made on the stack; a long one is looked up in its two
// pieces and copied once, straight into the new string.
static ObjString* join(const char* a, size_t a_length, uint32_t a_hash, const char* b, size_t b_length,
                       const Table* key_of = nullptr) {
    const size_t length = a_length + b_length;
    const uint32_t hash = hash_more(a_hash, b, b_length);
    if (key_of && key_of->capacity > 0)
        __builtin_prefetch(&key_of->entries[hash & static_cast<uint32_t>(key_of->capacity - 1)]);
    char small[256];
    if (length < sizeof small) {
        copy_bytes(small, a, a_length);
        copy_bytes(small + a_length, b, b_length);
        return intern(small, length, hash);
    }
    Entry* slot = nullptr;
    if (vm.strings.capacity > 0) {
        slot = table_find_joined_entry(vm.strings.entries, vm.strings.capacity, a, a_length, b, b_length, hash);
        if (!is_empty(slot->key)) return as_string(slot->key);
    }
    return new_string(a, a_length, hash, slot, b, b_length);
}

ObjString* concat_strings(const char* a, size_t a_length, const char* b, size_t b_length) {
    return join(a, a_length, hash_string(a, a_length), b, b_length);
}

ObjString* append_to_string(const ObjString* left, const char* b, size_t b_length, const Table* key_of) {
    return join(left->chars(), left->length, left->hash, b, b_length, key_of);
}

// Permanent strings are always marked; once the program is frozen only the
// strings made since can be white, and with none of them the walk is skipped.
void intern_remove_white() {
    if (!vm.permanent) {
        table_remove_white(&vm.strings);
    } else if (vm.new_string_count > 0) {
        vm.new_string_count -= table_remove_white(&vm.strings);
        if (vm.new_string_count < 0) vm.new_string_count = 0;
    }
}

void intern_note_frozen(const Obj* object) {
    if (object->type == ObjType::String && vm.new_string_count > 0) vm.new_string_count--;
}
