// Value: one 64-bit word, NaN-boxed.
//
//   float      bits 50..62 not all set: the IEEE double itself
//   immediate  top 14 bits == 0x7FFC << 48: tag in bits 0..2 of the low word
//   object     top 14 bits == 0xFFFC << 48: the pointer in the 50 bits below
//
// Immediates: 1 nil, 2 false, 3 true, 4 integer (32 bits in bits 3..34),
// 5 error code (signed 16 bits in bits 3..18), 6 empty-slot marker (table keys).
// Object pointers keep the low 50 bits of the address: x86-64 and AArch64
// user-space addresses fit, 32 bits would not.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

typedef uint64_t Value;

struct Obj;

constexpr uint64_t kFloatTagMask = 0x7FFC000000000000ULL;   // bits 50..62
constexpr uint64_t kClassMask = 0xFFFC000000000000ULL;      // top 14 bits
constexpr uint64_t kImmediateBits = 0x7FFC000000000000ULL;
constexpr uint64_t kObjectBits = 0xFFFC000000000000ULL;
constexpr uint64_t kPayloadMask = 0x0003FFFFFFFFFFFFULL;
constexpr uint64_t kImmTagMask = kClassMask | 7;

enum ImmediateTag : uint64_t {
    TAG_NIL = 1,
    TAG_FALSE = 2,
    TAG_TRUE = 3,
    TAG_INT = 4,
    TAG_ERROR = 5,
    TAG_EMPTY = 6,
};

constexpr Value NIL_VAL = kImmediateBits | TAG_NIL;
constexpr Value FALSE_VAL = kImmediateBits | TAG_FALSE;
constexpr Value TRUE_VAL = kImmediateBits | TAG_TRUE;
constexpr Value EMPTY_VAL = kImmediateBits | TAG_EMPTY;

// The double NaN-boxing stores for every NaN (sign kept): an empty payload,
// so it never falls into the immediate or object ranges.
constexpr uint64_t kQuietNaN = 0x7FF8000000000000ULL;

inline bool is_float(Value v) { return (v & kFloatTagMask) != kFloatTagMask; }
inline bool is_immediate(Value v) { return (v & kClassMask) == kImmediateBits; }
// An object's class bits are all the top bits: one compare tells it.
static_assert(kObjectBits == kClassMask);
inline bool is_obj(Value v) { return v >= kObjectBits; }
inline bool is_nil(Value v) { return v == NIL_VAL; }
inline bool is_bool(Value v) { return (v | 1) == TRUE_VAL; }
inline bool is_true(Value v) { return v == TRUE_VAL; }
inline bool is_false(Value v) { return v == FALSE_VAL; }
inline bool is_int(Value v) { return (v & kImmTagMask) == (kImmediateBits | TAG_INT); }
inline bool is_error(Value v) { return (v & kImmTagMask) == (kImmediateBits | TAG_ERROR); }
inline bool is_empty(Value v) { return v == EMPTY_VAL; }
inline bool is_number(Value v) { return is_int(v) || is_float(v); }

inline double as_float(Value v) {
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}
inline int32_t as_int(Value v) { return static_cast<int32_t>(static_cast<uint32_t>(v >> 3)); }
inline int16_t as_error(Value v) { return static_cast<int16_t>(static_cast<uint16_t>(v >> 3)); }
inline bool as_bool(Value v) { return v == TRUE_VAL; }
inline Obj* as_obj(Value v) { return reinterpret_cast<Obj*>(static_cast<uintptr_t>(v & kPayloadMask)); }
// Integers and floats as a double (callers have checked is_number).
inline double as_number(Value v) { return is_int(v) ? as_int(v) : as_float(v); }

// The Value with the same bits as the double.
inline Value box_double(double d) {
    Value v;
    std::memcpy(&v, &d, sizeof v);
    return v;
}
// As box_double, but a NaN becomes the quiet NaN with an empty payload.
inline Value make_float(double d) {
    if (std::isnan(d)) return kQuietNaN | (box_double(d) & 0x8000000000000000ULL);
    return box_double(d);
}
inline Value make_int(int32_t i) {
    return kImmediateBits | TAG_INT | (static_cast<uint64_t>(static_cast<uint32_t>(i)) << 3);
}

// Integer arithmetic wraps at 32 bits, like the board's.
inline int32_t wrap_add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t wrap_sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t wrap_mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

// The same on boxed integers. Sums without unboxing: the payloads add in
// bits 3..34, a carry or borrow lands in bit 35, which the wrap clears. One
// step fewer than unbox, add and box on the chain a counting loop waits on.
constexpr uint64_t kIntPayloadBits = 0xFFFFFFFFULL << 3;
constexpr uint64_t kIntCarryBit = 1ULL << 35;
inline Value int_value_add(Value a, Value b) { return (a + (b & kIntPayloadBits)) & ~kIntCarryBit; }
inline Value int_value_sub(Value a, Value b) { return ((a | kIntCarryBit) - (b & kIntPayloadBits)) & ~kIntCarryBit; }
inline Value int_value_mul(Value a, Value b) { return make_int(wrap_mul(as_int(a), as_int(b))); }
inline Value make_error(int32_t code) {
    return kImmediateBits | TAG_ERROR | (static_cast<uint64_t>(static_cast<uint16_t>(code)) << 3);
}
inline Value make_bool(bool b) { return b ? TRUE_VAL : FALSE_VAL; }
inline Value make_obj(const void* o) {
    return kObjectBits | (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(o)) & kPayloadMask);
}
// An object pointer that does not fit the payload cannot be boxed.
inline bool fits_obj_payload(const void* o) {
    return (reinterpret_cast<uintptr_t>(o) & ~kPayloadMask) == 0;
}
