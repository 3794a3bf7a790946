/*
 * Calls the Math module's functions and checks value and kind together: shown prefixes its text
 * with i: or f:, so an int 3 does not pass for a float 3. Plain numeric functions are covered by a
 * table of names, arguments and expected texts, whose loop puts the arguments on the VM stack and
 * calls the native directly. The other tests use call for list arguments, for misuse, where the
 * full message is compared, and for rotateBatch, which writes its result into the points array it
 * is given. Constants are read as members.
 */
#include "module_calls.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// "i:3", "f:3.5", "nil" or "raised ERR_...: message": the kind shows in the text.
std::string shown(Value v) {
    char buffer[64];
    if (is_int(v)) return std::snprintf(buffer, sizeof buffer, "i:%d", as_int(v)), buffer;
    // NaN is caught first because printf may write it with a sign.
    if (is_float(v) && std::isnan(as_float(v))) return "f:nan";
    if (is_float(v)) return std::snprintf(buffer, sizeof buffer, "f:%.17g", as_float(v)), buffer;
    if (is_nil(v)) return "nil";
    if (is_exception(v)) return "raised " + raised(v);
    return "other";
}

Value i(int32_t n) { return make_int(n); }
Value f(double d) { return make_float(d); }

class MathTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        math = use("Math");
    }
    ObjModule* math = nullptr;

    Value list_of(std::initializer_list<Value> items) {
        ObjList* list = new_list();
        keep(make_obj(list));
        for (Value v : items) list_append(list, v);
        return make_obj(list);
    }
    // A negative cols asks for a flat array of rows elements. Items are stored row by row, so in a
    // 3 by 3 array item 4 is row 1, column 1. There may be fewer items than elements but not more.
    Value array_of(int rows, int cols, std::initializer_list<Value> items) {
        Value dims[2] = {make_int(rows), make_int(cols)};
        ObjArray* a = new_array(cols < 0 ? 1 : 2, dims);
        keep(make_obj(a));
        int k = 0;
        for (Value v : items) a->elements[k++] = v;
        return make_obj(a);
    }
};

struct Case {
    const char* name;
    std::vector<Value> args;
    std::string expected;
};

// Kinds do not simply follow the arguments: abs(-5) stays an int, max(1, 2) is the float 2, and
// max() is the int 0.
TEST_F(MathTest, ResultsAndTheirKinds) {
    // Comparisons with NaN are false, so the order of arguments matters: max(1, NaN, 3) passes
    // over the NaN and gives 3, while max(NaN, 3) begins with NaN and keeps it. Equal zeros
    // likewise leave the first in place: max(0.0, -0.0) is 0.
    const double nan = std::nan("");
    // floor keeps the low 32 bits: 4294967297.5 goes down to 4294967296 + 1 and gives 1; 1e300 is
    // a multiple of 4294967296 and gives 0. INT_MIN has no positive int, so abs returns it
    // unchanged. round takes halves away from zero; 0.49999999999999994 is there because adding
    // 0.5 to it gives exactly 1. signCopy treats -0.0 and NaN as positive, so signCopy(-3, -0.0)
    // is 3, unlike C's copysign.
    const std::vector<Case> cases = {
        {"abs", {i(-5)}, "i:5"},
        {"abs", {i(INT_MIN)}, "i:-2147483648"},
        {"abs", {f(-0.0)}, "f:0"},
        {"abs", {f(-2.5)}, "f:2.5"},
        {"sqrt", {i(16)}, "f:4"},
        {"sqrt", {f(-0.0)}, "f:-0"},
        {"sqrt", {f(nan)}, "f:nan"},
        {"floor", {f(2.7)}, "i:2"},
        {"floor", {f(-2.5)}, "i:-3"},
        {"floor", {f(4294967297.5)}, "i:1"},  // low 32 bits
        {"floor", {f(INFINITY)}, "i:0"},
        {"floor", {f(nan)}, "i:0"},
        {"floor", {f(1e300)}, "i:0"},
        {"ceil", {f(2.1)}, "i:3"},
        {"ceil", {i(7)}, "i:7"},
        {"round", {f(2.5)}, "f:3"},
        {"round", {f(-2.5)}, "f:-3"},
        {"round", {f(0.49999999999999994)}, "f:0"},
        {"round", {i(4)}, "i:4"},
        {"max", {}, "i:0"},
        {"max", {i(1), i(2)}, "f:2"},
        {"max", {f(0.0), f(-0.0)}, "f:0"},
        {"min", {f(-0.0), f(0.0)}, "f:-0"},
        {"max", {i(1), f(nan), i(3)}, "f:3"},
        {"max", {f(nan), i(3)}, "f:nan"},
        {"min", {i(4), i(-2), i(9)}, "f:-2"},
        {"min", {i(5)}, "f:5"},
        {"average", {}, "i:0"},
        {"average", {i(1), i(2)}, "f:1.5"},
        {"sin", {i(0)}, "f:0"},
        {"cos", {i(0)}, "f:1"},
        {"tan", {f(0.0)}, "f:0"},
        {"pow", {i(2), i(10)}, "f:1024"},
        {"pow", {f(-8), f(1.0 / 3)}, "f:nan"},
        {"signCopy", {i(3), i(-1)}, "f:-3"},
        {"signCopy", {i(-3), i(2)}, "f:3"},
        {"signCopy", {i(-3), f(-0.0)}, "f:3"},
        {"signCopy", {i(-3), f(nan)}, "f:3"},
        {"sign", {i(-7)}, "i:-1"},
        {"sign", {f(0.0)}, "i:0"},
        {"sign", {f(-0.0)}, "i:0"},
        {"sign", {f(nan)}, "i:0"},
        {"sign", {f(0.5)}, "i:1"},
    };
    for (const Case& c : cases) {
        // The module takes slots[0] and the arguments follow from slots[1]; the count passed
        // leaves the module out. Resetting stack_top drops them all before the next row.
        Value* slots = vm.stack_top;
        push(make_obj(math));
        for (Value a : c.args) push(a);
        Value native;
        ASSERT_TRUE(table_get(&math->members, make_obj(copy_string(c.name)), &native)) << c.name;
        Value result = as<ObjNative>(native)->function(static_cast<int>(c.args.size()), slots);
        vm.stack_top = slots;
        // c has to be a reference for this: its address minus the start of the table is the row's
        // index.
        EXPECT_EQ(shown(result), c.expected) << c.name << " case " << (&c - cases.data());
    }
}

TEST_F(MathTest, ListArguments) {
    // A single list stands for its items, and an empty one gives the int 0, just like a call with
    // no arguments.
    EXPECT_EQ(shown(call(math, "max", {list_of({})})), "i:0");
    EXPECT_EQ(shown(call(math, "max", {list_of({i(3), i(9), i(4)})})), "f:9");
    EXPECT_EQ(shown(call(math, "min", {list_of({i(3), f(-1.5), i(4)})})), "f:-1.5");
    EXPECT_EQ(shown(call(math, "average", {list_of({i(2), i(4)})})), "f:3");
    EXPECT_EQ(shown(call(math, "average", {list_of({})})), "i:0");
    // A list among other arguments is just a non-number argument.
    EXPECT_EQ(shown(call(math, "max", {list_of({i(1)}), i(2)})),
              "raised ERR_TYPE_MISMATCH: All arguments for 'max' must be numbers.");
    EXPECT_EQ(shown(call(math, "average", {list_of({i(1), str("x")})})),
              "raised ERR_TYPE_MISMATCH: All items in the list for 'average' must be numbers.");
    EXPECT_EQ(shown(call(math, "min", {list_of({TRUE_VAL})})),
              "raised ERR_TYPE_MISMATCH: All items in the list for 'min' must be numbers.");
}

TEST_F(MathTest, MisuseRaisesTheNamedErrors) {
    EXPECT_EQ(shown(call(math, "abs")), "raised ERR_INVALID_ARG_NUMBER: Function 'abs' expects 1 argument, but got 0.");
    EXPECT_EQ(shown(call(math, "abs", {NIL_VAL})), "raised ERR_TYPE_MISMATCH: Argument for 'abs' must be a number.");
    EXPECT_EQ(shown(call(math, "sqrt", {i(-4)})),
              "raised ERR_INVALID_VALUE: Cannot calculate the square root of a negative number.");
    // The sign decides, however small the number; -0.0 does not count as negative and passes in
    // the table above.
    EXPECT_EQ(shown(call(math, "sqrt", {f(-1e-300)})),
              "raised ERR_INVALID_VALUE: Cannot calculate the square root of a negative number.");
    EXPECT_EQ(shown(call(math, "floor", {TRUE_VAL})), "raised ERR_TYPE_MISMATCH: Argument for 'floor' must be a number.");
    EXPECT_EQ(shown(call(math, "round", {i(1), i(2)})),
              "raised ERR_INVALID_ARG_NUMBER: Function 'round' expects 1 argument, but got 2.");
    EXPECT_EQ(shown(call(math, "tan", {str("1")})), "raised ERR_TYPE_MISMATCH: Argument for 'tan' must be a number.");
    EXPECT_EQ(shown(call(math, "pow", {i(1)})), "raised ERR_INVALID_ARG_NUMBER: Function 'pow' expects 2 arguments, but got 1.");
    // With both arguments wrong, the first one is reported.
    EXPECT_EQ(shown(call(math, "pow", {NIL_VAL, NIL_VAL})),
              "raised ERR_TYPE_MISMATCH: Argument 1 (base) for 'pow' must be a number.");
    EXPECT_EQ(shown(call(math, "pow", {i(2), NIL_VAL})),
              "raised ERR_TYPE_MISMATCH: Argument 2 (power) for 'pow' must be a number.");
    EXPECT_EQ(shown(call(math, "signCopy", {i(2), NIL_VAL})),
              "raised ERR_TYPE_MISMATCH: Argument 2 for 'signCopy' must be a number.");
    EXPECT_EQ(shown(call(math, "sign", {})), "raised ERR_INVALID_ARG_NUMBER: Function 'sign' expects 1 argument, but got 0.");
}

TEST_F(MathTest, ConstantsAreTheNearestDoubles) {
    struct Constant { const char* name; double value; };
    for (const Constant& c : {Constant{"PI", M_PI}, Constant{"E", M_E}, Constant{"LOG2E", M_LOG2E},
                              Constant{"LOG10E", M_LOG10E}, Constant{"SQRT2", M_SQRT2}, Constant{"LN2", M_LN2},
                              Constant{"LN10", M_LN10}}) {
        Value v;
        ASSERT_TRUE(table_get(&math->members, make_obj(copy_string(c.name)), &v)) << c.name;
        EXPECT_TRUE(is_float_value(v, c.value)) << c.name;
    }
}

TEST_F(MathTest, RotateBatchTransformsColumnsInPlace) {
    Value identity = array_of(3, 3, {i(1), i(0), i(0), i(0), i(1), i(0), i(0), i(0), i(1)});
    // Rows are x, y and z, and each column is a point: here (1, 3, 5) and (2, 4, 6), with 7 and 8
    // in an extra fourth row.
    Value points = array_of(4, 2, {i(1), i(2), i(3), i(4), i(5), i(6), i(7), i(8)});
    EXPECT_TRUE(is_nil(call(math, "rotateBatch", {identity, points})));
    ObjArray* p = as<ObjArray>(points);
    // Results are written as floats even when nothing moves: the ints 1 to 6 become floats,
    // whereas the 7 below is still an int and so was not written.
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(is_float_value(p->elements[k], k + 1)) << k;
    // Rows beyond the third are left alone.
    EXPECT_TRUE(is_int_value(p->elements[6], 7));

    // A quarter turn about z, from a flat matrix: (x, y, z) -> (-y, x, z).
    Value turn = array_of(9, -1, {i(0), i(-1), i(0), i(1), i(0), i(0), i(0), i(0), i(1)});
    // One point, (2, 5, -1). The first matrix row (0, -1, 0) gives x = -5, the second (1, 0, 0)
    // gives y = 2 and the third keeps z = -1. The new y needs the old x, not the -5 that replaces
    // it.
    Value q = array_of(3, 1, {f(2.0), f(5.0), f(-1.0)});
    call(math, "rotateBatch", {turn, q});
    ObjArray* qa = as<ObjArray>(q);
    EXPECT_TRUE(is_float_value(qa->elements[0], -5.0));
    EXPECT_TRUE(is_float_value(qa->elements[1], 2.0));
    EXPECT_TRUE(is_float_value(qa->elements[2], -1.0));

    EXPECT_TRUE(is_nil(call(math, "rotateBatch", {identity, array_of(3, 0, {})})));
}

TEST_F(MathTest, RotateBatchChecksEverythingBeforeWriting) {
    Value identity = array_of(3, 3, {i(1), i(0), i(0), i(0), i(1), i(0), i(0), i(0), i(1)});
    // A good element 0 comes before the bad element 1. Had writing begun before the check was
    // complete, element 0 would now be a float.
    Value points = array_of(3, 1, {i(1), str("y"), i(3)});
    EXPECT_EQ(raised(call(math, "rotateBatch", {identity, points})), "ERR_TYPE_MISMATCH: Element 1 of points must be a number.");
    EXPECT_TRUE(is_int_value(as<ObjArray>(points)->elements[0], 1));  // untouched

    Value good = array_of(3, 1, {i(1), i(2), i(3)});
    EXPECT_EQ(raised(call(math, "rotateBatch", {array_of(8, -1, {}), good})),
              "ERR_INVALID_VALUE: Argument 1 (mat) for 'rotateBatch' must have at least 9 elements, got 8.");
    Value bad_mat = array_of(9, -1, {i(1), i(0), i(0), i(0), NIL_VAL, i(0), i(0), i(0), i(1)});
    EXPECT_EQ(raised(call(math, "rotateBatch", {bad_mat, good})), "ERR_TYPE_MISMATCH: Element 4 of mat must be a number.");
    EXPECT_EQ(raised(call(math, "rotateBatch", {identity})),
              "ERR_INVALID_ARG_NUMBER: Function 'rotateBatch' expects 2 arguments (mat, points), but got 1.");
    EXPECT_EQ(raised(call(math, "rotateBatch", {i(1), good})),
              "ERR_TYPE_MISMATCH: Argument 1 (mat) for 'rotateBatch' must be an array.");
    EXPECT_EQ(raised(call(math, "rotateBatch", {identity, i(1)})),
              "ERR_TYPE_MISMATCH: Argument 2 (points) for 'rotateBatch' must be an array.");
    // points must have two dimensions although mat may be flat, as the quarter turn above shows.
    EXPECT_EQ(raised(call(math, "rotateBatch", {identity, array_of(9, -1, {})})),
              "ERR_INVALID_VALUE: Argument 2 (points) for 'rotateBatch' must be a 2D array [3][N].");
    // Eight elements, yet two rows: x and y without z. More than three rows are accepted, as with
    // the four in the test above.
    EXPECT_EQ(raised(call(math, "rotateBatch", {identity, array_of(2, 4, {})})),
              "ERR_INVALID_VALUE: Argument 2 (points) first dimension must be >= 3, got 2.");
}

}  // namespace
