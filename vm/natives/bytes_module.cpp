// Bytes: fixed-size byte buffers read and written as bytes, 16-bit words and
// 32-bit words (little-endian on the PC, as on the board).
#include "natives/bytes_module.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"

#include <cstdlib>
#include <cstring>

namespace {

// Frees the data before the record that points to it, passing the old sizes to the allocator.
// Clearing object->data makes a second call stop at the null test and lets the remaining object
// read as empty.
void free_bytes(ObjAbstract* object) {
    auto* record = static_cast<BytesBuffer*>(object->data);
    if (!record) return;
    if (record->data) ReallocAlloc(record->data, record->length, 0);
    ReallocAlloc(record, sizeof(BytesBuffer), 0);
    object->data = nullptr;
}

char* bytes_text(ObjAbstract*) {
    // Seven characters and the terminator make eight bytes. The text is a new block at each call,
    // or null when malloc fails.
    char* text = static_cast<char*>(std::malloc(8));
    if (text) std::memcpy(text, "<bytes>", 8);
    return text;
}

bool is_bytes_object(Value v) {
    return is_obj_kind(ObjType::Abstract, v) && as<ObjAbstract>(v)->subkind == AbstractKind::Bytes;
}

// A released buffer keeps its object but loses its record: it reads as empty.
uint32_t length_of(Value receiver) {
    BytesBuffer* b = bytes_buffer_of(receiver);
    return b ? b->length : 0;
}

// Requires a record, so callers first make sure that the length is not zero; a released buffer
// would be dereferenced as null.
uint8_t* data_of(Value receiver) { return bytes_buffer_of(receiver)->data; }

Value not_a_buffer(const char* method) {
    return vm_runtime_error(ERR_TYPE_MISMATCH, "Method '%s()' must be called on a Bytes object.", method);
}

// The shared checks of the indexed methods: receiver, count, index kind, index
// range. Returns true with the element index, or false with the error in *error.
bool checked_index(int argc, Value* slots, const char* method, int wanted, uint32_t width, uint32_t* index,
                   Value* error) {
    // The receiver is checked first because length_of would answer 0 for any other value and blame
    // the index instead.
    if (!is_bytes_object(slots[0])) {
        *error = not_a_buffer(method);
        return false;
    }
    if (argc != wanted) {
        *error = vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method '%s()' expects %d argument%s, but got %d.", method,
                                  wanted, wanted == 1 ? "" : "s", argc);
        return false;
    }
    if (!is_int(slots[1])) {
        *error = vm_runtime_error(ERR_TYPE_MISMATCH, "Index argument for '%s()' must be an integer.", method);
        return false;
    }
    // A negative index becomes a very large one, -1 turning into 4294967295, so the single test
    // below refuses it too.
    uint32_t i = static_cast<uint32_t>(as_int(slots[1]));
    // The index counts elements of width bytes, not bytes. Dividing the length avoids the overflow
    // of i * width and drops an incomplete tail: 7 bytes hold three 16-bit words, with indexes 0
    // to 2. An empty or released buffer has no valid index, so data_of is not reached for it.
    if (i >= length_of(slots[0]) / width) {
        *error = vm_runtime_error(ERR_INDEX_OUT_OF_RANGE, "Index %u is out of range in '%s()'.", i, method);
        return false;
    }
    *index = i;
    return true;
}

// Values are stored from their integer bits only; anything else is refused
// rather than written as bits of its encoding.
bool checked_value(Value v, const char* method, Value* error) {
    if (is_int(v)) return true;
    *error = vm_runtime_error(ERR_TYPE_MISMATCH, "Value argument for '%s()' must be an integer.", method);
    return false;
}

Value bytes_fill(int argc, Value* slots) {
    if (!is_bytes_object(slots[0])) return not_a_buffer("fill");
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'fill()' expects 1 argument, but got %d.", argc);
    if (!is_int(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'fill()' must be an integer.");
    uint32_t n = length_of(slots[0]);
    // Only the low 8 bits are used, so 300 fills with 44. The length test also keeps data_of from
    // a missing record.
    if (n) std::memset(data_of(slots[0]), static_cast<uint8_t>(as_int(slots[1])), n);
    return NIL_VAL;
}

Value bytes_size(int argc, Value* slots) {
    if (!is_bytes_object(slots[0])) return not_a_buffer("size");
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'size()' expects 0 arguments, but got %d.", argc);
    return make_int(static_cast<int32_t>(length_of(slots[0])));
}

Value bytes_read(int argc, Value* slots) {
    uint32_t i;
    Value error;
    if (!checked_index(argc, slots, "read", 1, 1, &i, &error)) return error;
    return make_int(data_of(slots[0])[i]);
}

Value bytes_write(int argc, Value* slots) {
    uint32_t i;
    Value error;
    // The index is checked before the value, so a call with both wrong reports the index, and the
    // buffer is unchanged after either error.
    if (!checked_index(argc, slots, "write", 2, 1, &i, &error) || !checked_value(slots[2], "write", &error)) return error;
    // Keeps the low 8 bits: -1 is stored as 255, and read gives back 255, since bytes are
    // unsigned.
    data_of(slots[0])[i] = static_cast<uint8_t>(as_int(slots[2]));
    return NIL_VAL;
}

Value bytes_read16(int argc, Value* slots) {
    uint32_t i;
    Value error;
    if (!checked_index(argc, slots, "read16", 1, 2, &i, &error)) return error;
    const uint8_t* p = data_of(slots[0]) + 2 * static_cast<size_t>(i);
    // The low byte comes first: 0x34 followed by 0x12 reads as 0x1234. The result lies in 0..65535
    // and is never negative, even when write16 stored a negative number.
    return make_int(p[0] | p[1] << 8);
}

Value bytes_write16(int argc, Value* slots) {
    uint32_t i;
    Value error;
    if (!checked_index(argc, slots, "write16", 2, 2, &i, &error) || !checked_value(slots[2], "write16", &error))
        return error;
    uint32_t v = static_cast<uint32_t>(as_int(slots[2]));
    uint8_t* p = data_of(slots[0]) + 2 * static_cast<size_t>(i);
    // Written byte by byte, so the layout does not depend on the machine's byte order, and the
    // address needs no alignment. Bits above the low 16 are dropped.
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    return NIL_VAL;
}

Value bytes_read32(int argc, Value* slots) {
    uint32_t i;
    Value error;
    if (!checked_index(argc, slots, "read32", 1, 4, &i, &error)) return error;
    const uint8_t* p = data_of(slots[0]) + 4 * static_cast<size_t>(i);
    // The top byte is made unsigned before its shift; as a plain int, a byte of 128 or more would
    // be shifted into the sign bit.
    uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    // All 32 bits are returned as a signed integer, so four bytes of 255 read as -1 and every
    // value given to write32 comes back unchanged.
    return make_int(static_cast<int32_t>(v));
}

Value bytes_write32(int argc, Value* slots) {
    uint32_t i;
    Value error;
    if (!checked_index(argc, slots, "write32", 2, 4, &i, &error) || !checked_value(slots[2], "write32", &error))
        return error;
    uint32_t v = static_cast<uint32_t>(as_int(slots[2]));
    uint8_t* p = data_of(slots[0]) + 4 * static_cast<size_t>(i);
    // Lowest byte first: 0x11223344 is stored as 44 33 22 11, the order read32 expects.
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
    return NIL_VAL;
}

Value bytes_new(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'Bytes.new()' expects 1 argument, but got %d.", argc);
    if (!is_int(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Size argument for 'Bytes.new()' must be an integer.");
    int32_t size = as_int(slots[1]);
    // Refused before the cast, which would turn -1 into a request for 4294967295 bytes. A size of
    // 0 is allowed and makes an empty buffer.
    if (size < 0) return vm_runtime_error(ERR_INVALID_VALUE, "Size for 'Bytes.new()' can't be negative.");
    return make_obj(new_bytes_object(static_cast<uint32_t>(size)));
}

Value bytes_clone(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'Bytes.clone()' expects 1 argument, but got %d.", argc);
    if (!is_bytes_object(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'Bytes.clone()' must be a Bytes object.");
    // A released source has length 0, so its clone is a new empty buffer and neither data pointer
    // is touched.
    uint32_t n = length_of(slots[1]);
    ObjAbstract* copy = new_bytes_object(n);
    // The source stays in its argument slot, so the collection a new buffer may
    // start cannot take it.
    if (n) std::memcpy(static_cast<BytesBuffer*>(copy->data)->data, data_of(slots[1]), n);
    return make_obj(copy);
}

}  // namespace

// Null has two causes, a value of another kind and a released buffer. A caller that must tell them
// apart has to test the kind itself.
BytesBuffer* bytes_buffer_of(Value value) {
    if (!is_bytes_object(value)) return nullptr;
    return static_cast<BytesBuffer*>(as<ObjAbstract>(value)->data);
}

ObjAbstract* new_bytes_object(uint32_t length) {
    ObjAbstract* object = new_abstract(AbstractKind::Bytes);
    object->free_fn = free_bytes;
    object->to_text_fn = bytes_text;
    // Keeps the new object reachable while the two allocations below run, since either may start a
    // collection.
    push(make_obj(object));
    auto* record = static_cast<BytesBuffer*>(ReallocAlloc(nullptr, 0, sizeof(BytesBuffer)));
    // The record is made a valid empty buffer before it is attached, so free_bytes and length_of
    // can work on the object even if the data is never allocated.
    record->length = 0;
    record->data = nullptr;
    object->data = record;
    if (length > 0) {
        auto* data = static_cast<uint8_t*>(ReallocAlloc(nullptr, 0, length));
        // New buffers read as zero, never as leftovers of freed memory.
        std::memset(data, 0, length);
        // Pointer and length are set together once the bytes are ready, so the record never
        // announces bytes it does not have.
        record->data = data;
        record->length = length;
    }
    // From here the object is no longer held by the stack; the caller has to make it reachable
    // before allocating anything else.
    pop();
    return object;
}

ObjModule* register_bytes_module() {
    ObjString* name = copy_string("Bytes");
    // The name and then the module stay on the stack while the tables grow, because defining
    // natives may allocate and start a collection.
    push(make_obj(name));
    ObjModule* module = new_module(name);
    push(make_obj(module));
    // Buffers share this table's slots, so it is complete before the first buffer.
    Table* shared = abstract_member_table(AbstractKind::Bytes);
    define_native(shared, "fill", bytes_fill);
    define_native(shared, "read", bytes_read);
    define_native(shared, "write", bytes_write);
    define_native(shared, "read16", bytes_read16);
    define_native(shared, "write16", bytes_write16);
    define_native(shared, "read32", bytes_read32);
    define_native(shared, "write32", bytes_write32);
    define_native(shared, "size", bytes_size);
    // new and clone belong to the module itself, as they are called without a buffer as receiver.
    define_native(&module->members, "new", bytes_new);
    define_native(&module->members, "clone", bytes_clone);
    // Releases both temporary roots at once, the module and its name, so this count must match the
    // pushes above.
    drop(2);
    return module;
}
