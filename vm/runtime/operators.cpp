// What the operator and indexing instructions compute for every pair of
// operand types. The loop handles two integers itself; everything here is the
// slower rest: floats, booleans, strings, operator methods and errors.
#include "runtime/interpreter.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/opcodes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {


// Booleans count as numbers in most of these operators: the two conversions below take false as 0
// and true as 1.
bool is_numeric_or_bool(Value v) { return is_int(v) || is_float(v) || is_bool(v); }
// Only for integers and booleans; callers deal with floats first.
int32_t int_of(Value v) { return is_bool(v) ? (as_bool(v) ? 1 : 0) : as_int(v); }
double float_of(Value v) {
    if (is_bool(v)) return as_bool(v) ? 1.0 : 0.0;
    return as_number(v);
}

// The closure of operator method op of the instance's class, or null.
ObjClosure* operator_method(Value v, int op) {
    // Gives null for anything but an instance, so callers may pass any value. The mask is tested
    // before the method table, which spares a lookup when the class lacks the operator: OP_SUB is
    // 7, so its bit is 128.
    if (!is_obj_kind(ObjType::Instance, v)) return nullptr;
    ObjClass* klass = as<ObjInstance>(v)->klass;
    if (!(klass->operator_mask & (1u << op))) return nullptr;
    Value method;
    if (!table_get(&klass->methods, make_obj(operator_name(op)), &method)) return nullptr;
    return is_obj_kind(ObjType::Closure, method) ? as<ObjClosure>(method) : nullptr;
}

// [left right] -> [instance left right] and a 2-argument call.
bool call_binary_method(ObjClosure* method, Value instance) {
    // Both operands are saved before their slots are overwritten. The method gets them in source
    // order even when the instance is the right one: 3 < obj turns [3 obj] into [obj 3 obj], with
    // the instance in the callee's slot below the two arguments.
    Value right = vm.stack_top[-1];
    Value left = vm.stack_top[-2];
    vm.stack_top[-2] = instance;
    vm.stack_top[-1] = left;
    push(right);
    return call_closure(method, 2);
}

// The operator method of the first instance in (first, second), or the error
// for that side. Neither an instance: the unsupported error.
bool binary_method(int op, bool right_first, const char* symbol, const char* unsupported) {
    Value right = peek(0);
    Value left = peek(1);
    // With right_first the right operand is asked first, so for a + b between two instances the
    // class of b supplies the method. An instance whose class lacks the operator ends the search
    // with an error; the other operand is not tried after it.
    Value candidates[2] = {right_first ? right : left, right_first ? left : right};
    for (int i = 0; i < 2; ++i) {
        Value c = candidates[i];
        if (!is_obj_kind(ObjType::Instance, c)) continue;
        ObjClosure* method = operator_method(c, op);
        if (method) return call_binary_method(method, c);
        // Turns the candidate's place back into a side: place 0 is the right operand when
        // right_first is set, and the left one otherwise.
        bool is_right = right_first ? i == 0 : i == 1;
        return raise_error(ERR_INVALID_OPERATION, "Operator '%s' is not defined for the %s-hand operand's type.",
                           symbol, is_right ? "right" : "left");
    }
    return raise_error(ERR_TYPE_MISMATCH, "%s", unsupported);
}

// Puts the result in the left operand's slot and drops the right one. The result is worked out
// before the call, so both operands keep their slots while any allocation for it runs.
void replace2(Value result) {
    vm.stack_top[-2] = result;
    vm.stack_top--;
}

enum class Arith { Add, Sub, Mul };

// +, - and * over numbers and booleans.
bool arithmetic(Arith kind, int op, const char* symbol, const char* unsupported) {
    Value b = peek(0);
    Value a = peek(1);
    // The left operand chooses the path. A number or boolean on the left never reaches an operator
    // method: obj + 2 asks the class of obj, while 2 + obj is a type error.
    if (is_numeric_or_bool(a)) {
        if (!is_numeric_or_bool(b)) return raise_error(ERR_TYPE_MISMATCH, "%s", unsupported);
        // One float makes the result a float. Two booleans stay boolean, with + as or, - as
        // exclusive or and * as and. What remains is 32-bit integer arithmetic that wraps: true +
        // 2 is 3, and true + 2147483647 is -2147483648.
        if (is_float(a) || is_float(b)) {
            double x = float_of(a), y = float_of(b);
            double r = kind == Arith::Add ? x + y : kind == Arith::Sub ? x - y : x * y;
            replace2(make_float(r));
        } else if (is_bool(a) && is_bool(b)) {
            bool x = as_bool(a), y = as_bool(b);
            bool r = kind == Arith::Add ? (x || y) : kind == Arith::Sub ? (x != y) : (x && y);
            replace2(make_bool(r));
        } else {
            int32_t x = int_of(a), y = int_of(b);
            int32_t r = kind == Arith::Add ? wrap_add(x, y) : kind == Arith::Sub ? wrap_sub(x, y) : wrap_mul(x, y);
            replace2(make_int(r));
        }
        return true;
    }
    if (kind == Arith::Add && is_string(a) && is_string(b)) {
        ObjString* x = as_string(a);
        ObjString* y = as_string(b);
        // Tested before anything is built, so a refused concatenation leaves both strings as they
        // were.
        if (size_t(x->length) + y->length > kMaxStringLength)
            return raise_error(ERR_OUT_OF_MEMORY, "String too long for '+'.");
        replace2(make_obj(append_to_string(x, y->chars(), y->length)));
        return true;
    }
    // Reached when the left operand is neither a number nor a boolean and the pair is not two
    // strings being added. Without an instance on either side this ends in the unsupported error.
    return binary_method(op, true, symbol, unsupported);
}

// Integer 0, float 0.0 of either sign, or false.
bool is_zero_divisor(Value v) {
    if (is_int(v)) return as_int(v) == 0;
    if (is_float(v)) return as_float(v) == 0.0;
    return is_false(v);
}

// Truncates toward zero to 64 bits and keeps the low 32; what cannot be
// represented becomes the 64-bit minimum, as the hardware conversion does.
int32_t truncate_low32(double d) {
    // The range is tested before the cast because C++ leaves the conversion of an out-of-range
    // double undefined. 4294967298.0 becomes 2, as 2^32 falls away with the high half. NaN,
    // infinities and values beyond 64 bits end as 0, since the low half of the 64-bit minimum is
    // zero.
    int64_t i = INT64_MIN;
    if (std::isfinite(d) && d > -9223372036854775808.0 && d < 9223372036854775808.0) i = static_cast<int64_t>(d);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(i)));
}

// Floats in bitwise operators: truncated to 32 bits; out of range and NaN
// give the 32-bit minimum.
int32_t truncate32(double d) {
    // The lower bound lies one further out because the cast drops the fraction: -2147483648.9
    // still truncates to the 32-bit minimum, whereas 2147483648.0 has no 32-bit value.
    if (!std::isfinite(d) || d <= -2147483649.0 || d >= 2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}

}  // namespace

// False are nil, false, a zero of either number type and an empty string, list, map or array.
// Everything else is true, including instances, whatever operators their class defines, and NaN,
// which does not equal 0.
bool is_falsey(Value v) {
    if (is_nil(v) || is_false(v)) return true;
    if (is_int(v)) return as_int(v) == 0;
    if (is_float(v)) return as_float(v) == 0.0;
    if (!is_obj(v)) return false;
    switch (obj_type(v)) {
    case ObjType::String: return as_string(v)->length == 0;
    case ObjType::List: return as<ObjList>(v)->count == 0;
    case ObjType::Map: return table_live_count(&as<ObjMap>(v)->table) == 0;
    case ObjType::Array: return as<ObjArray>(v)->count == 0;
    default: return false;
    }
}

bool op_add() {
    return arithmetic(Arith::Add, OP_ADD, "+", "Unsupported operand types for operator '+'.");
}
bool op_sub() {
    return arithmetic(Arith::Sub, OP_SUB, "-", "Unsupported operand types for operator '-'.");
}
bool op_mult() {
    return arithmetic(Arith::Mul, OP_MUL, "*", "Unsupported operand types for operator '*'.");
}

// Two integers give a float here, so 7 / 2 is 3.5; op_idiv keeps to integers and gives 3.
bool op_div() {
    Value b = peek(0);
    Value a = peek(1);
    if (is_int(a) && is_int(b) && as_int(b) != 0) {
        replace2(make_float(static_cast<double>(as_int(a)) / static_cast<double>(as_int(b))));
        return true;
    }
    // Comes before the type checks, so a zero divisor is reported whatever stands on the left, and
    // an instance on the left is not asked for its method. Past this line the divisor is not zero
    // and at least one operand is not an integer.
    if (is_zero_divisor(b)) return raise_error(ERR_DIVISION_BY_ZERO, "Division by zero");
    const char* unsupported = "Unsupported operand types for operator '/'.";
    if (!is_numeric_or_bool(a)) return binary_method(OP_DIV, true, "/", unsupported);
    if (!is_numeric_or_bool(b)) return raise_error(ERR_TYPE_MISMATCH, "%s", unsupported);
    if (is_float(a) || is_float(b)) {
        replace2(make_float(float_of(a) / float_of(b)));
    } else if (is_bool(b)) {
        // The left operand is kept with its type: 6 / true is the integer 6 and false / true is
        // false.
        replace2(a);   // b is true here: x / 1
    } else {
        // Unlike two integers, a boolean over an integer gives an integer: true / 2 is 0, not 0.5.
        replace2(make_int(int_divide(int_of(a), as_int(b))));   // a is a boolean
    }
    return true;
}

// Checks in the same order as op_div and asks for the same operator method, so a class that
// defines '/' answers 'div' with it too.
bool op_idiv() {
    Value b = peek(0);
    Value a = peek(1);
    if (is_int(a) && is_int(b) && as_int(b) != 0) {
        replace2(make_int(int_divide(as_int(a), as_int(b))));
        return true;
    }
    if (is_zero_divisor(b)) return raise_error(ERR_DIVISION_BY_ZERO, "Division by zero");
    const char* unsupported = "Unsupported operand types for operator 'div'.";
    if (!is_numeric_or_bool(a)) return binary_method(OP_DIV, true, "div", unsupported);
    if (!is_numeric_or_bool(b)) return raise_error(ERR_TYPE_MISMATCH, "%s", unsupported);
    if (is_float(a) || is_float(b)) {
        // Rounds toward zero: 7.5 div 2 is 3 and -7.5 div 2 is -3. A quotient too large for 64
        // bits gives 0.
        replace2(make_int(truncate_low32(float_of(a) / float_of(b))));
    } else if (is_bool(b)) {
        replace2(a);
    } else {
        replace2(make_int(int_divide(int_of(a), as_int(b))));
    }
    return true;
}

bool op_mod() {
    Value b = peek(0);
    Value a = peek(1);
    if (is_int(a) && is_int(b) && as_int(b) != 0) {
        int32_t d = as_int(b);
        // Dividing the smallest integer by -1 overflows in C++, for the remainder too. Each
        // integer is a multiple of -1, so 0 is the answer without dividing. Otherwise the sign
        // follows the left operand: -7 % 3 is -1.
        replace2(make_int(d == -1 ? 0 : as_int(a) % d));
        return true;
    }
    if (is_zero_divisor(b)) return raise_error(ERR_DIVISION_BY_ZERO, "Modulo by zero.");
    const char* unsupported = "Unsupported operand types for operator '%'.";
    // Without a float only an operator method can help, and here the left operand is asked first.
    // Booleans take this path as well, so true % 2 is an error although true + 2 works.
    if (!is_float(a) && !is_float(b)) return binary_method(OP_MOD, false, "%", unsupported);
    if (!is_number(a) || !is_number(b)) return raise_error(ERR_TYPE_MISMATCH, "%s", unsupported);
    // As with integers the sign comes from the left operand: -7.5 % 2 is -1.5.
    replace2(make_float(std::fmod(as_number(a), as_number(b))));
    return true;
}

// Changes the top slot in place and wraps at the upper end, where 2147483647 becomes -2147483648.
// Operator methods are not consulted, so an instance is a type error.
bool op_inc() {
    Value v = peek(0);
    if (is_int(v)) vm.stack_top[-1] = make_int(wrap_add(as_int(v), 1));
    else if (is_float(v)) vm.stack_top[-1] = make_float(as_float(v) + 1.0);
    else return raise_error(ERR_TYPE_MISMATCH, "Operand for increment operator must be a number.");
    return true;
}

// The counterpart of op_inc: it wraps at the lower end, where -2147483648 becomes 2147483647.
bool op_dec() {
    Value v = peek(0);
    if (is_int(v)) vm.stack_top[-1] = make_int(wrap_sub(as_int(v), 1));
    else if (is_float(v)) vm.stack_top[-1] = make_float(as_float(v) - 1.0);
    else return raise_error(ERR_TYPE_MISMATCH, "Operand for decrement operator must be a number.");
    return true;
}

// [instance] -> [instance instance] and a 1-argument call.
static bool call_unary_method(ObjClosure* method) {
    push(peek(0));
    return call_closure(method, 1);
}

bool op_negate() {
    Value v = peek(0);
    if (is_int(v)) {
        // Wrapping subtraction keeps the smallest integer defined: -2147483648 negates to itself,
        // where a plain minus would overflow.
        vm.stack_top[-1] = make_int(wrap_sub(0, as_int(v)));
        return true;
    }
    if (is_float(v)) {
        // Flips the sign bit, so 0.0 becomes -0.0; subtracting from zero would leave 0.0.
        vm.stack_top[-1] = make_float(-as_float(v));
        return true;
    }
    if (is_obj_kind(ObjType::Instance, v)) {
        ObjClosure* method = operator_method(v, OP_NEGATION);
        if (method) return call_unary_method(method);
        return raise_error(ERR_INVALID_OPERATION, "Unary operator '-' is not defined for this object's type.");
    }
    return raise_error(ERR_TYPE_MISMATCH, "Unsupported operand type for unary operator '-'.");
}

// Lacking a method is no error here, unlike in op_negate: such an instance is simply true and its
// negation false.
bool op_not() {
    Value v = peek(0);
    ObjClosure* method = operator_method(v, OP_NOT);
    if (method) return call_unary_method(method);
    vm.stack_top[-1] = make_bool(is_falsey(v));
    return true;
}

bool op_bitwise(uint8_t opcode) {
    Value b = peek(0);
    Value a = peek(1);
    Opcode op = static_cast<Opcode>(opcode);
    const char* symbol = op == Opcode::ANDB ? "&" : op == Opcode::ORB ? "|" : "^";
    const char* unsupported = op == Opcode::ANDB  ? "Unsupported operand types for operator '&'."
                              : op == Opcode::ORB ? "Unsupported operand types for operator '|'."
                                                  : "Unsupported operand types for operator '^'.";
    // Two booleans give a boolean. A boolean next to a number counts as 0 or 1, and floats lose
    // their fraction: true & 3 is 1, and 6.9 | 1 is 7.
    if (is_bool(a) && is_bool(b)) {
        bool x = as_bool(a), y = as_bool(b);
        replace2(make_bool(op == Opcode::ANDB ? (x && y) : op == Opcode::ORB ? (x || y) : (x != y)));
        return true;
    }
    if (is_numeric_or_bool(a) && is_numeric_or_bool(b)) {
        auto to_int = [](Value v) { return is_float(v) ? truncate32(as_float(v)) : int_of(v); };
        uint32_t x = static_cast<uint32_t>(to_int(a)), y = static_cast<uint32_t>(to_int(b));
        uint32_t r = op == Opcode::ANDB ? (x & y) : op == Opcode::ORB ? (x | y) : (x ^ y);
        replace2(make_int(static_cast<int32_t>(r)));
        return true;
    }
    // There is no operator method for '^', so an instance beside it is a type error. For '&' and
    // '|' a method is looked up only when the left operand is neither number nor boolean: obj | 1
    // may call one, 1 | obj is a type error.
    if (!is_numeric_or_bool(a) && op != Opcode::XOR)
        return binary_method(op == Opcode::ANDB ? OP_ANDB : OP_ORB, true, symbol, unsupported);
    return raise_error(ERR_TYPE_MISMATCH, "%s", unsupported);
}

bool op_notb() {
    Value v = peek(0);
    // Stricter than op_bitwise: floats and booleans are refused, not converted.
    if (!is_int(v)) return raise_error(ERR_TYPE_MISMATCH, "Operand for the '~' operator must be an integer.");
    vm.stack_top[-1] = make_int(~as_int(v));
    return true;
}

bool op_shift(bool left) {
    Value b = peek(0);
    Value a = peek(1);
    if (!is_int(a) || !is_int(b))
        return raise_error(ERR_TYPE_MISMATCH, left ? "Both operands for the '<<' operator must be integers."
                                                   : "Both operands for the '>>' operator must be integers.");
    // Shifting the unsigned value fills a right shift with zeros instead of copies of the sign: -8
    // >> 1 is 2147483644, not -4.
    uint32_t x = static_cast<uint32_t>(as_int(a));
    // Only the low five bits of the count matter, since C++ leaves a shift by 32 or more
    // undefined. A count of 32 moves nothing, 33 moves by 1 and -1 moves by 31.
    uint32_t count = static_cast<uint32_t>(as_int(b)) & 31u;
    replace2(make_int(static_cast<int32_t>(left ? x << count : x >> count)));
    return true;
}

// Tries two integers, then an operator method, then the general value comparisons. In all three
// selections the last branch stands for less-or-equal, so an opcode outside the six comparisons
// would silently be taken for that one.
bool op_compare(uint8_t opcode) {
    Value b = peek(0);
    Value a = peek(1);
    Opcode op = static_cast<Opcode>(opcode);
    if (is_int(a) && is_int(b)) {
        int32_t x = as_int(a), y = as_int(b);
        bool r = false;
        switch (op) {
        case Opcode::EQU: r = x == y; break;
        case Opcode::NEQ: r = x != y; break;
        case Opcode::GRT: r = x > y; break;
        case Opcode::GEQ: r = x >= y; break;
        case Opcode::LES: r = x < y; break;
        default: r = x <= y; break;
        }
        replace2(make_bool(r));
        return true;
    }
    int method_number = op == Opcode::EQU   ? OP_EQU
                        : op == Opcode::NEQ ? OP_NEQ
                        : op == Opcode::GRT ? OP_GRT
                        : op == Opcode::GEQ ? OP_GEQ
                        : op == Opcode::LES ? OP_LES
                                            : OP_LEQ;
    // The right operand's class is asked whenever the right one is an instance, the left one's
    // only otherwise. With two instances, a method found only on the left is therefore not used.
    // Without a method the comparison goes on to the value functions and raises no operator error.
    Value instance = is_obj_kind(ObjType::Instance, b) ? b : a;
    ObjClosure* method = operator_method(instance, method_number);
    if (method) return call_binary_method(method, instance);
    bool r = false;
    switch (op) {
    case Opcode::EQU: r = values_equal(a, b); break;
    case Opcode::NEQ: r = values_not_equal(a, b); break;
    case Opcode::GRT: r = value_greater(a, b); break;
    case Opcode::GEQ: r = value_greater_equal(a, b); break;
    case Opcode::LES: r = value_less(a, b); break;
    default: r = value_less_equal(a, b); break;
    }
    replace2(make_bool(r));
    return true;
}

// Replaces the value by its type number. Objects other than exceptions get 6 plus their ObjType,
// so reordering that enum changes the numbers programs see. A closure reports the number of a
// function, and a value that fits no branch keeps the 1 of nil.
void op_type() {
    Value v = peek(0);
    int id = 1;
    if (is_bool(v)) id = 0;
    else if (is_nil(v)) id = 1;
    else if (is_int(v)) id = 2;
    else if (is_float(v)) id = 3;
    else if (is_error(v)) id = 4;
    else if (is_obj(v)) {
        ObjType kind = obj_type(v);
        if (kind == ObjType::Exception) id = 4;
        else if (kind == ObjType::Closure) id = 6 + static_cast<int>(ObjType::Function);
        else id = 6 + static_cast<int>(kind);
    }
    vm.stack_top[-1] = make_int(id);
}

// Never raises: a value without elements, such as nil, a number or an instance, counts as 1.
void op_item_count() {
    Value v = peek(0);
    int32_t count = 1;
    if (is_obj(v)) {
        Obj* o = as_obj(v);
        // An iterator answers for the object it walks, with that object's full count and not the
        // elements still to come.
        if (o->type == ObjType::Iterator) o = static_cast<ObjIterator*>(o)->object;
        switch (o->type) {
        case ObjType::String: count = static_cast<int32_t>(static_cast<ObjString*>(o)->length); break;
        case ObjType::List: count = static_cast<ObjList*>(o)->count; break;
        case ObjType::Map: count = table_live_count(&static_cast<ObjMap*>(o)->table); break;
        case ObjType::Array: count = static_cast<ObjArray*>(o)->count; break;
        default: count = 1; break;
        }
    }
    vm.stack_top[-1] = make_int(count);
}

// ---- indexing ----------------------------------------------------------------------

bool load_index() {
    Value index = peek(0);
    Value container = peek(1);
    if (is_obj(container)) {
        switch (obj_type(container)) {
        case ObjType::Array:
            if (!is_int(index)) return raise_error(ERR_TYPE_MISMATCH, "Array index must be an integer.");
            // No element is read yet. The index moves below the array, so the array is on top
            // again for the next dimension: for a[2][3] the stack goes from [a 2] to [p2 a], then
            // from [p2 a 3] to [p2 p3 a]. load_index_end fetches the element once the indices are
            // together.
            vm.stack_top[-2] = make_pending_index(as_int(index));
            vm.stack_top[-1] = container;
            return true;
        case ObjType::List: {
            if (!is_int(index)) return raise_error(ERR_TYPE_MISMATCH, "List index must be an integer.");
            ObjList* list = as<ObjList>(container);
            int32_t i = as_int(index);
            // Negative positions do not count from the end; -1 is out of range like any other.
            if (i < 0 || i >= list->count) return raise_error(ERR_INDEX_OUT_OF_RANGE, "List index out of range.");
            replace2(list->items[i]);
            return true;
        }
        case ObjType::String: {
            if (!is_int(index)) return raise_error(ERR_TYPE_MISMATCH, "String index must be an integer.");
            ObjString* s = as_string(container);
            int32_t i = as_int(index);
            if (i < 0 || static_cast<uint32_t>(i) >= s->length)
                return raise_error(ERR_INDEX_OUT_OF_RANGE, "String index out of range.");
            ObjString* c = string_char_at(s, i);
            replace2(make_obj(c));
            return true;
        }
        case ObjType::Map: {
            if (!is_hashable(index)) return raise_error(ERR_TYPE_MISMATCH, "Map key is not hashable.");
            Value found;
            // An absent key raises an error and does not read as nil.
            if (!table_get(&as<ObjMap>(container)->table, index, &found))
                return raise_error(ERR_KEY_NOT_FOUND, "The given key was not present in the map.");
            replace2(found);
            return true;
        }
        default: break;
        }
    }
    return raise_error(ERR_TYPE_MISMATCH, "This object type is not indexable.");
}

// The flat element number of n indices (first at indices[0]); -1 when the
// count does not fit the array or an index is out of its range.
static int64_t flat_index(const ObjArray* array, const int32_t* indices, int n) {
    // A single index addresses the elements as one flat row, however many dimensions the array
    // has: an array of 2 by 3 accepts index 5 for its last element.
    if (n == 1) return indices[0] >= 0 && indices[0] < array->count ? indices[0] : -1;
    if (n != array->dim_count) return -1;
    int64_t flat = 0;
    for (int k = 0; k < n; ++k) {
        // A dimension that is not an integer counts as size 0, so each index into it is refused.
        int32_t size = is_int(array->dims[k]) ? as_int(array->dims[k]) : 0;
        if (indices[k] < 0 || indices[k] >= size) return -1;
        // Summed in 64 bits so that large indices cannot wrap. With strides 3 and 1 for an array
        // of 2 by 3, the indices 1 and 2 give 1 * 3 + 2 * 1 = 5.
        flat += static_cast<int64_t>(indices[k]) * array->strides[k];
    }
    return flat < array->count ? flat : -1;
}

// Pending indices directly below stack position top (at most limit of them).
static int gather_pending(Value* top, int limit, int32_t* out) {
    // Counts downward from top until a slot holds no pending index, the limit is met or the stack
    // ends. out must have room for limit numbers.
    int n = 0;
    while (n < limit && top - 1 - n >= vm.stack && is_pending_index(top[-1 - n])) ++n;
    // Copies from the deepest slot up, which restores source order: with p2 and p3 below top, out
    // becomes 2, 3.
    for (int k = 0; k < n; ++k) out[k] = as_int(top[-n + k]);
    return n;
}

void load_index_end(int dims) {
    // Without a pending index directly below an array there is nothing to resolve, and the value
    // on top stands as the result.
    if (stack_height() < 2 || !is_pending_index(peek(1)) || !is_obj_kind(ObjType::Array, peek(0))) return;
    ObjArray* array = as<ObjArray>(peek(0));
    // dims is the limit passed to gather_pending, so it must not exceed the 256 entries here.
    int32_t indices[256];
    int n = gather_pending(vm.stack_top - 1, dims, indices);
    int64_t flat = flat_index(array, indices, n);
    if (flat < 0) {
        // The function returns nothing, so the pushed exception and the frame turned to THROW are
        // the only sign of failure.
        raise_error(ERR_INDEX_OUT_OF_RANGE, "Array index out of range.");
        return;
    }
    // Drops the n indices and the array above them, so [p2 p3 a] shrinks by three before the
    // element is pushed.
    vm.stack_top -= n + 1;
    push(array->elements[flat]);
}

// Takes [container index value] and leaves the container on top, not the stored value. Only arrays
// may have pending indices below the container.
bool store_index() {
    Value value = peek(0);
    Value index = peek(1);
    Value container = peek(2);
    if (is_obj(container)) {
        switch (obj_type(container)) {
        case ObjType::Array: {
            if (!is_int(index)) return raise_error(ERR_TYPE_MISMATCH, "Array index must be an integer.");
            ObjArray* array = as<ObjArray>(container);
            int32_t indices[256];
            // The last index arrives as a plain integer, so at most dim_count - 1 pending ones
            // belong to this store. The limit keeps it from taking those of an enclosing index
            // expression that is still unfinished; with one dimension none are taken.
            int limit = array->dim_count > 1 ? array->dim_count - 1 : 0;
            int n = gather_pending(vm.stack_top - 3, limit, indices);
            indices[n] = as_int(index);
            int64_t flat = flat_index(array, indices, n + 1);
            if (flat < 0) return raise_error(ERR_INDEX_OUT_OF_RANGE, "Array index out of range.");
            array->elements[flat] = value;
            // For g[1][2] = 9 the stack is [p1 g 2 9]: one index was gathered, so four slots go
            // and the array is pushed back.
            vm.stack_top -= 3 + n;
            push(container);
            return true;
        }
        case ObjType::List: {
            if (!is_int(index)) return raise_error(ERR_TYPE_MISMATCH, "List index must be an integer.");
            ObjList* list = as<ObjList>(container);
            int32_t i = as_int(index);
            // Only existing positions can be written; storing at the position just past the end
            // does not append.
            if (i < 0 || i >= list->count) return raise_error(ERR_INDEX_OUT_OF_RANGE, "List index out of range.");
            list->items[i] = value;
            vm.stack_top -= 2;
            return true;
        }
        case ObjType::String: {
            if (!is_int(index)) return raise_error(ERR_TYPE_MISMATCH, "String index must be an integer.");
            ObjString* s = as_string(container);
            int32_t i = as_int(index);
            if (i < 0 || static_cast<uint32_t>(i) >= s->length)
                return raise_error(ERR_INDEX_OUT_OF_RANGE, "String index out of range.");
            if (!is_string(value))
                return raise_error(ERR_TYPE_MISMATCH, "Only a string can be stored in a string index.");
            if (as_string(value)->length == 0)
                return raise_error(ERR_INVALID_VALUE, "An empty string can't be stored in a string index.");
            // Runs while all three operands still have their slots. What it returns then takes the
            // container's place, so [s i v] shrinks to one string.
            ObjString* changed = string_set_char(s, i, as_string(value));
            vm.stack_top -= 2;
            vm.stack_top[-1] = make_obj(changed);
            return true;
        }
        case ObjType::Map:
            if (!is_hashable(index)) return raise_error(ERR_TYPE_MISMATCH, "Map key is not hashable.");
            // Unlike reading, storing under a key the map does not have yet is no error.
            table_set(&as<ObjMap>(container)->table, index, value);
            vm.stack_top -= 2;
            return true;
        default: break;
        }
    }
    return raise_error(ERR_TYPE_MISMATCH, "This object type does not support item assignment.");
}

// ---- arrays and iterators ----------------------------------------------------------------

bool build_array(int dims) {
    // The sizes lie on the stack with the first dimension deepest, and sizes points straight at
    // them. They stay there until new_array has used them. On an error they are dropped first, so
    // the exception lands where the array would have gone.
    Value* sizes = vm.stack_top - dims;
    int64_t count = 1;
    for (int i = 0; i < dims; ++i) {
        if (!is_int(sizes[i]) || as_int(sizes[i]) < 0) {
            vm.stack_top = sizes;
            return raise_error(ERR_INVALID_VALUE, "Array dimensions must be non-negative integers.");
        }
        count *= as_int(sizes[i]);
        // Checked after each factor, so the product going into the next step fits 31 bits and the
        // 64-bit multiplication cannot overflow. 50000 by 50000 makes 2500000000 and is refused.
        if (count > INT32_MAX) {
            vm.stack_top = sizes;
            return raise_error(ERR_OUT_OF_MEMORY, "Array is too large.");
        }
    }
    ObjArray* array = new_array(dims, sizes);
    vm.stack_top = sizes;
    push(make_obj(array));
    return true;
}

bool build_iter() {
    Value v = peek(0);
    if (is_obj(v)) {
        ObjType kind = obj_type(v);
        if (kind == ObjType::String || kind == ObjType::List || kind == ObjType::Array || kind == ObjType::Map) {
            // The object keeps its slot while the iterator is allocated, and is replaced only
            // afterwards.
            ObjIterator* it = new_iterator(as_obj(v));
            vm.stack_top[-1] = make_obj(it);
            return true;
        }
    }
    // Takes the value off before the exception is pushed, so the exception takes its slot.
    pop();
    return raise_error(ERR_TYPE_MISMATCH, "Object is not iterable.");
}

// Pushes whether another element is there and keeps the iterator below the answer. It does not
// step past the element found, and neither does iter_get.
bool iter_check() {
    Value v = peek(0);
    if (!is_obj_kind(ObjType::Iterator, v)) return raise_error(ERR_TYPE_MISMATCH, "Object is not iterable.");
    ObjIterator* it = as<ObjIterator>(v);
    bool more = false;
    if (it->object->type != ObjType::Map) {
        // Compares with the count kept in the iterator, not with the container's present length;
        // iter_get checks against the container itself.
        more = it->position < it->count;
    } else if (it->count > 0) {
        // Moves the position over empty slots until it rests on an entry, the one iter_get will
        // read.
        const Table& table = static_cast<ObjMap*>(it->object)->table;
        while (it->position < table.capacity && is_empty(table.entries[it->position].key)) it->position++;
        if (it->position < table.capacity) {
            // For maps the count of entries to come falls here and not in iter_get, so the check
            // has to run exactly once per element; an extra call would end the loop early. At 0
            // the rest of the table is not searched.
            it->count--;
            more = true;
        }
    }
    push(make_bool(more));
    return true;
}

bool iter_get() {
    Value v = peek(0);
    if (!is_obj_kind(ObjType::Iterator, v)) return raise_error(ERR_TYPE_MISMATCH, "Object is not iterable.");
    ObjIterator* it = as<ObjIterator>(v);
    // The position is read but not moved, so a second call on the same iterator would give the
    // same element. Each case tests it against the container as it is now, which may have become
    // shorter since iter_check.
    int32_t pos = it->position;
    Obj* o = it->object;
    switch (o->type) {
    case ObjType::String: {
        ObjString* s = static_cast<ObjString*>(o);
        if (pos < 0 || static_cast<uint32_t>(pos) >= s->length)
            return raise_error(ERR_INDEX_OUT_OF_RANGE, "String index out of range.");
        ObjString* c = string_char_at(s, pos);
        vm.stack_top[-1] = make_obj(c);
        return true;
    }
    case ObjType::List: {
        ObjList* list = static_cast<ObjList*>(o);
        if (pos < 0 || pos >= list->count) return raise_error(ERR_INDEX_OUT_OF_RANGE, "List index out of range.");
        vm.stack_top[-1] = list->items[pos];
        return true;
    }
    case ObjType::Array: {
        ObjArray* array = static_cast<ObjArray*>(o);
        if (pos < 0 || pos >= array->count) return raise_error(ERR_INDEX_OUT_OF_RANGE, "Array index out of range.");
        vm.stack_top[-1] = array->elements[pos];
        return true;
    }
    case ObjType::Map: {
        const Table& table = static_cast<ObjMap*>(o)->table;
        if (pos < 0 || pos >= table.capacity || is_empty(table.entries[pos].key))
            return raise_error(ERR_INDEX_OUT_OF_RANGE, "Map iteration index out of range.");
        // Walking a map yields the values, not the keys.
        vm.stack_top[-1] = table.entries[pos].value;
        return true;
    }
    default: return raise_error(ERR_TYPE_MISMATCH, "Object is not iterable.");
    }
}
