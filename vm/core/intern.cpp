#include "core/intern.h"

#include "core/memory.h"
#include "core/object.h"
#include "core/vm.h"

#include <cstring>

uint32_t hash_string(const char* chars, size_t length) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
        hash ^= static_cast<uint8_t>(chars[i]);
        hash *= 16777619u;
    }
    return hash;
}

ObjString* allocate_string(const char* chars, size_t length, uint32_t hash) {
    if (length > UINT32_MAX - 1) allocation_failed(length);
    ObjString* string = static_cast<ObjString*>(allocate_object(sizeof(ObjString) + length + 1, ObjType::String));
    string->length = static_cast<uint32_t>(length);
    string->hash = hash;
    if (length) std::memcpy(string->chars(), chars, length);
    string->chars()[length] = '\0';
    if (vm.permanent) vm.new_string_count++;
    if (vm.gc_enabled) {
        push(make_obj(string));
        table_set(&vm.strings, make_obj(string), NIL_VAL);
        pop();
    } else {
        table_set(&vm.strings, make_obj(string), NIL_VAL);
    }
    return string;
}

ObjString* copy_string(const char* chars, size_t length) {
    uint32_t hash = hash_string(chars, length);
    ObjString* interned = table_find_string(&vm.strings, chars, length, hash);
    if (interned) return interned;
    return allocate_string(chars, length, hash);
}

ObjString* copy_string(const char* chars) { return copy_string(chars, std::strlen(chars)); }

ObjString* take_string(char* buffer, size_t length) {
    uint32_t hash = hash_string(buffer, length);
    ObjString* string = table_find_string(&vm.strings, buffer, length, hash);
    if (!string) string = allocate_string(buffer, length, hash);
    ReallocAlloc(buffer, length + 1, 0);
    return string;
}

ObjString* concat_strings(const char* a, size_t a_length, const char* b, size_t b_length) {
    const size_t length = a_length + b_length;
    char small[256];
    if (length < sizeof small) {
        std::memcpy(small, a, a_length);
        std::memcpy(small + a_length, b, b_length);
        return copy_string(small, length);
    }
    char* buffer = static_cast<char*>(ReallocAlloc(nullptr, 0, length + 1));
    std::memcpy(buffer, a, a_length);
    std::memcpy(buffer + a_length, b, b_length);
    buffer[length] = '\0';
    return take_string(buffer, length);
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
