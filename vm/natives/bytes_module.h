// Byte buffers of the Bytes module, for the code that reads them directly
// (drawing raw pixel rows). A buffer is an abstract object of subkind Bytes
// whose data is a BytesBuffer; the bytes are in the host's order.
#pragma once

#include "core/object.h"

#include <cstdint>

struct BytesBuffer {
    uint32_t length;  // fixed at creation
    uint8_t* data;    // VM allocator memory; null when length is 0
};

// The record of a live buffer, or null for anything else (a released buffer too).
BytesBuffer* bytes_buffer_of(Value value);
// A new zero-filled buffer of length bytes. Nothing holds it yet: the caller
// makes it reachable before allocating again.
ObjAbstract* new_bytes_object(uint32_t length);
