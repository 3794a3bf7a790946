// Memory manager and collector: one counting reallocation routine and a
// stop-the-world mark-and-sweep collector with an explicit gray stack.
//
// Objects alive when the program starts, and objects a native module makes
// while it registers, are frozen into the permanent list: kept marked, never
// traced again and never swept.
#pragma once

#include "core/object.h"

#include <cstddef>
#include <cstdint>

// The only allocator of VM memory. new_size 0 frees and returns null. A
// growing call may collect first. Three failed attempts end the process.
void* ReallocAlloc(void* pointer, size_t old_size, size_t new_size);
// Object records (allocate_object, free_heap_object): counted and collected
// like ReallocAlloc memory, but small ones come from size classes of their own.
// A record is freed with the size it was allocated with.
void* allocate_record(size_t size);
void free_record(void* record, size_t size);
// Gives the records' memory back to the C library once none is in use.
void release_pooled_blocks();
// Ends the process the way an exhausted allocation does.
[[noreturn]] void allocation_failed(size_t new_size);

// The heap limit: a growth that brings the allocated-bytes total above it
// collects first and, when still above, fails like an exhausted reallocation.
// On Linux malloc rarely fails, so without it the kernel would end the program.
// The default is a quarter of the physical memory (or of the cgroup's memory
// limit when that is lower), between 64 MiB and 16 GiB; KIVO_HEAP_LIMIT
// (bytes, optional K, M or G suffix, 0 for none) overrides it. A malformed
// value is reported once on standard error and ignored. Read at the first
// growing allocation. No limit reads as UINT64_MAX.
uint64_t heap_limit();
// Whether a growth of bytes stays within the limit, after a collection when
// it would not: a native that can refuse a huge request with an error the
// program catches asks first, rather than ending the process in the allocator.
bool heap_has_room(uint64_t bytes);
// Sets the limit (UINT64_MAX or 0 for none), replacing the default and the
// environment's value.
void set_heap_limit(uint64_t bytes);
// Parses a KIVO_HEAP_LIMIT value; false when it is malformed or too large.
bool parse_heap_limit(const char* text, uint64_t* bytes);

template <typename T>
inline T* grow_array(T* pointer, size_t old_count, size_t new_count) {
    return static_cast<T*>(ReallocAlloc(pointer, sizeof(T) * old_count, sizeof(T) * new_count));
}
template <typename T>
inline void free_array(T* pointer, size_t count) {
    ReallocAlloc(pointer, sizeof(T) * count, 0);
}

void collect_garbage();
void mark_object(Obj* object);
inline void mark_value(Value value) {
    if (is_obj(value) && !as_obj(value)->marked) mark_object(as_obj(value));
}
void free_heap_object(Obj* object);
// DELOBJ: empties a collection, closes a file, releases a native payload.
void release_object(Obj* object);

// Run start (collection already switched on): collects once, then the whole
// all-objects list becomes the permanent list. Only while nothing is frozen.
void freeze_heap();
// Freezes the objects made since old_head (the all-objects head remembered
// before a native module registered), when anything is frozen already.
void freeze_objects_since(Obj* old_head);

// The stress switch: every growing allocation collects.
bool gc_stress_requested();
