// Math: 15 natives and 7 float constants. Which natives give integers and
// which give floats is part of the language, so each result kind is fixed.
#include "core/error.h"
#include "core/native.h"

#include <cmath>
#include <cstdint>

namespace {

// Numeric natives for programs running in the VM: arguments arrive from slots[1] onward, are
// checked, widened to double for the arithmetic and wrapped again as an integer or float value. A
// rejected call returns what vm_runtime_error gives, before any result is computed. average, max
// and min accept any argument count and share one view of their input, while the others insist on
// an exact count. Nothing is remembered between calls, and rotateBatch is the one native that
// writes into its argument. The registration function at the end binds the natives and constants
// to the module's member table.
double number_of(Value v) { return as_number(v); }

// floor/ceil results: truncated to 64 bits, the low 32 kept. Values beyond
// the 64-bit range, NaN and infinities give 0.
Value low_bits_of(double d) {
    // Written as a negated "less than" so that NaN, which fails every comparison, also lands here.
    // The bound sits just under 2^63 (about 9.22e18), because converting a double outside the
    // int64 range is undefined. Past it, 3000000000.0 keeps its low 32 bits and becomes
    // -1294967296.
    if (!(std::fabs(d) < 9.2e18)) return make_int(0);
    return make_int(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)))));
}

// The result has the argument's kind: -3 gives the integer 3, -3.5 the float 3.5. The integer
// negation is done unsigned because negating INT32_MIN as a signed value would overflow.
Value math_abs(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'abs' expects 1 argument, but got %d.", argc);
    Value v = slots[1];
    if (is_int(v)) {
        int32_t i = as_int(v);
        // INT32_MIN has no positive counterpart and comes back unchanged.
        return make_int(i < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(i)) : i);
    }
    if (is_float(v)) return make_float(std::fabs(as_float(v)));
    return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'abs' must be a number.");
}

Value math_sqrt(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'sqrt' expects 1 argument, but got %d.", argc);
    Value v = slots[1];
    if (!is_number(v)) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'sqrt' must be a number.");
    double d = number_of(v);
    // NaN and -0.0 are not below zero, so both pass this test and std::sqrt returns them as they
    // are.
    if (d < 0) return vm_runtime_error(ERR_INVALID_VALUE, "Cannot calculate the square root of a negative number.");
    return make_float(std::sqrt(d));
}

// The numbers average, max and min work on: the items of a sole list
// argument, else the arguments themselves.
struct NumberSource {
    // Borrowed from the list or the argument slots, so it is valid only while that storage stays
    // in place.
    const Value* items;
    int32_t count;
    // Only selects the wording of the type error.
    bool from_list;
};

// A list is unpacked only when it is the sole argument: max([1, 5]) compares 1 and 5, but in
// max([1, 5], 3) the list is itself an item and fails the number check. An empty list and a call
// without arguments both give a count of 0.
NumberSource source_of(int argc, Value* slots) {
    if (argc == 1 && is_list(slots[1])) {
        ObjList* list = as<ObjList>(slots[1]);
        return {list->items, list->count, true};
    }
    return {slots + 1, argc, false};
}

// Must pass before number_of is applied to the items. It is true for an empty source, so callers
// deal with a count of 0 first.
bool all_numbers(const NumberSource& s) {
    for (int32_t i = 0; i < s.count; ++i)
        if (!is_number(s.items[i])) return false;
    return true;
}

Value math_average(int argc, Value* slots) {
    NumberSource s = source_of(argc, slots);
    // Avoids dividing by zero. This empty case gives an integer, unlike the float returned below.
    if (s.count == 0) return make_int(0);
    if (!all_numbers(s))
        return vm_runtime_error(ERR_TYPE_MISMATCH, s.from_list ? "All items in the list for 'average' must be numbers."
                                                               : "All arguments for 'average' must be numbers.");
    // Summing in double keeps large integers from overflowing, and the division keeps the
    // fraction: 1 and 2 give 1.5.
    double sum = 0;
    for (int32_t i = 0; i < s.count; ++i) sum += number_of(s.items[i]);
    return make_float(sum / s.count);
}

// Shared body of max and min. The winner is returned as a float even when every input is an
// integer, so 3 and 7 give 7.0 for max; with no items the result is the integer 0.
Value extreme(int argc, Value* slots, bool want_max) {
    NumberSource s = source_of(argc, slots);
    if (s.count == 0) return make_int(0);
    if (!all_numbers(s)) {
        if (s.from_list)
            return vm_runtime_error(ERR_TYPE_MISMATCH, want_max ? "All items in the list for 'max' must be numbers."
                                                                : "All items in the list for 'min' must be numbers.");
        return vm_runtime_error(ERR_TYPE_MISMATCH, want_max ? "All arguments for 'max' must be numbers."
                                                            : "All arguments for 'min' must be numbers.");
    }
    // Strict comparisons: ties keep the earlier value and a later NaN never wins.
    double best = number_of(s.items[0]);
    // Item 0 is the starting best, which the count check above guarantees exists. If it is NaN, no
    // comparison succeeds and NaN is the result.
    for (int32_t i = 1; i < s.count; ++i) {
        double d = number_of(s.items[i]);
        if (want_max ? d > best : d < best) best = d;
    }
    return make_float(best);
}

Value math_max(int argc, Value* slots) { return extreme(argc, slots, true); }
Value math_min(int argc, Value* slots) { return extreme(argc, slots, false); }

Value math_floor(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'floor' expects 1 argument, but got %d.", argc);
    if (!is_number(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'floor' must be a number.");
    // Rounds toward negative infinity before the integer conversion, so -2.5 gives -3 where
    // truncation alone would give -2.
    return low_bits_of(std::floor(number_of(slots[1])));
}

Value math_ceil(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'ceil' expects 1 argument, but got %d.", argc);
    if (!is_number(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'ceil' must be a number.");
    return low_bits_of(std::ceil(number_of(slots[1])));
}

// Half away from zero, as programs written for the board expect (2.5 -> 3.0).
Value math_round(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'round' expects 1 argument, but got %d.", argc);
    Value v = slots[1];
    // Integers keep their kind; only float arguments give a float.
    if (is_int(v)) return v;
    if (is_float(v)) return make_float(std::round(as_float(v)));
    return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'round' must be a number.");
}

// Stamps out a one-argument native returning a float. NAME is pasted into the function name and
// quoted into the error texts, so it must be the name that programs call.
#define KIVO_MATH_UNARY(NAME, FN)                                                                                     \
    Value math_##NAME(int argc, Value* slots) {                                                                       \
        if (argc != 1)                                                                                                \
            return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function '" #NAME "' expects 1 argument, but got %d.", argc); \
        if (!is_number(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for '" #NAME "' must be a number."); \
        return make_float(FN(number_of(slots[1])));                                                                    \
    }
// Angles are in radians, as the standard functions take them.
KIVO_MATH_UNARY(sin, std::sin)
KIVO_MATH_UNARY(cos, std::cos)
KIVO_MATH_UNARY(tan, std::tan)
#undef KIVO_MATH_UNARY

Value math_pow(int argc, Value* slots) {
    if (argc != 2) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'pow' expects 2 arguments, but got %d.", argc);
    if (!is_number(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument 1 (base) for 'pow' must be a number.");
    if (!is_number(slots[2])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument 2 (power) for 'pow' must be a number.");
    // Special cases follow std::pow and raise no error: a negative base with a fractional power
    // gives NaN. Integer arguments still give a float, so 2 and 10 give 1024.0.
    return make_float(std::pow(number_of(slots[1]), number_of(slots[2])));
}

Value math_sign_copy(int argc, Value* slots) {
    if (argc != 2) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'signCopy' expects 2 arguments, but got %d.", argc);
    if (!is_number(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument 1 for 'signCopy' must be a number.");
    if (!is_number(slots[2])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument 2 for 'signCopy' must be a number.");
    // Drops the first argument's own sign, so only the second decides: -3 and 2 give 3.0, 3 and -2
    // give -3.0.
    double magnitude = std::fabs(number_of(slots[1]));
    // Only a sign that compares below zero counts: -0.0 and NaN give a positive result.
    return make_float(0 > number_of(slots[2]) ? -magnitude : magnitude);
}

Value math_sign(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'sign' expects 1 argument, but got %d.", argc);
    Value v = slots[1];
    if (!is_number(v)) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'sign' must be a number.");
    double d = number_of(v);
    // NaN fails both comparisons and gives 0, as do both zeros.
    return make_int(d > 0 ? 1 : d < 0 ? -1 : 0);
}

// Returns 0 for a missing or non-integer dimension, which the caller then treats as too few rows
// or as no columns.
int32_t dim_of(const ObjArray* a, int i) {
    if (i >= a->dim_count || !is_int(a->dims[i])) return 0;
    return as_int(a->dims[i]);
}

// Applies a row-major 3x3 matrix to the columns of a [3][N] array in place.
// Every check runs before the first store, so a failure leaves points alone.
Value math_rotate_batch(int argc, Value* slots) {
    if (argc != 2)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'rotateBatch' expects 2 arguments (mat, points), but got %d.", argc);
    if (!is_obj_kind(ObjType::Array, slots[1]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument 1 (mat) for 'rotateBatch' must be an array.");
    ObjArray* mat = as<ObjArray>(slots[1]);
    // Only the element count matters, not the shape: the first nine elements are read in storage
    // order.
    if (mat->count < 9)
        return vm_runtime_error(ERR_INVALID_VALUE, "Argument 1 (mat) for 'rotateBatch' must have at least 9 elements, got %d.", mat->count);
    // The matrix is copied out first, so passing the same array as mat and points does not change
    // the coefficients halfway through.
    double m[9];
    for (int i = 0; i < 9; ++i) {
        if (!is_number(mat->elements[i])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Element %d of mat must be a number.", i);
        m[i] = number_of(mat->elements[i]);
    }
    if (!is_obj_kind(ObjType::Array, slots[2]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument 2 (points) for 'rotateBatch' must be an array.");
    ObjArray* points = as<ObjArray>(slots[2]);
    if (points->dim_count < 2)
        return vm_runtime_error(ERR_INVALID_VALUE, "Argument 2 (points) for 'rotateBatch' must be a 2D array [3][N].");
    int32_t rows = dim_of(points, 0);
    if (rows < 3) return vm_runtime_error(ERR_INVALID_VALUE, "Argument 2 (points) first dimension must be >= 3, got %d.", rows);
    int32_t n = dim_of(points, 1);
    // No columns means nothing to rotate, and this is not an error.
    if (n <= 0) return NIL_VAL;
    // A third dimension of 0 leaves no elements behind the dimensions.
    if (static_cast<int64_t>(n) * 3 > points->count)
        return vm_runtime_error(ERR_INVALID_VALUE, "Argument 2 (points) for 'rotateBatch' must be a 2D array [3][N].");
    Value* e = points->elements;
    for (int64_t i = 0; i < static_cast<int64_t>(n) * 3; ++i)
        if (!is_number(e[i])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Element %d of points must be a number.", static_cast<int>(i));
    // Row-major storage puts the x, y and z of column j at j, n + j and 2n + j. All three are read
    // before any is overwritten. With the matrix 0 -1 0, 1 0 0, 0 0 1, the column (1, 0, 0)
    // becomes (0, 1, 0). Rows past the third are left alone, and integer coordinates become
    // floats.
    for (int32_t j = 0; j < n; ++j) {
        double x = number_of(e[j]);
        double y = number_of(e[n + j]);
        double z = number_of(e[2 * n + j]);
        // The grouping fixes the order of rounding; regrouping the terms could change the last
        // bits of the result.
        double rx = (m[1] * y + m[0] * x) + m[2] * z;
        double ry = (m[4] * y + m[3] * x) + m[5] * z;
        double rz = (m[7] * y + m[6] * x) + m[8] * z;
        e[j] = make_float(rx);
        e[n + j] = make_float(ry);
        e[2 * n + j] = make_float(rz);
    }
    return NIL_VAL;
}

}  // namespace

// The name and the module stay on the VM stack while later allocations may trigger a collection.
// The drop of 2 matches the two pushes and must come after the last definition.
ObjModule* register_math_module() {
    ObjString* name = copy_string("Math");
    push(make_obj(name));
    ObjModule* module = new_module(name);
    push(make_obj(module));
    Table* t = &module->members;
    define_native(t, "abs", math_abs);
    define_native(t, "sqrt", math_sqrt);
    define_native(t, "average", math_average);
    define_native(t, "floor", math_floor);
    define_native(t, "round", math_round);
    define_native(t, "ceil", math_ceil);
    define_native(t, "max", math_max);
    define_native(t, "min", math_min);
    define_native(t, "sin", math_sin);
    define_native(t, "cos", math_cos);
    define_native(t, "tan", math_tan);
    define_native(t, "pow", math_pow);
    define_native(t, "signCopy", math_sign_copy);
    define_native(t, "sign", math_sign);
    define_native(t, "rotateBatch", math_rotate_batch);
    define_native_constant(t, "PI", make_float(M_PI));
    define_native_constant(t, "E", make_float(M_E));
    define_native_constant(t, "LOG2E", make_float(M_LOG2E));
    define_native_constant(t, "LOG10E", make_float(M_LOG10E));
    define_native_constant(t, "SQRT2", make_float(M_SQRT2));
    define_native_constant(t, "LN2", make_float(M_LN2));
    define_native_constant(t, "LN10", make_float(M_LN10));
    drop(2);
    return module;
}
