// Operators, comparisons, indexing and the superinstructions, on hand-built code.
#include "chunk_builder.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// What a case left: the result, or the message of what it raised.
// The value lives only until the next case runs.
struct Outcome {
    // EMPTY_VAL stands for "no result", which keeps a raised error apart from a case whose result
    // is nil.
    Value value = EMPTY_VAL;
    std::string error;
    // The type name is part of the text, so an int and a float that print alike still count as
    // different outcomes.
    std::string text() const {
        return is_empty(value) ? "raised " + error : std::string(type_name(value)) + " " + shown(value);
    }
};

class OpsTest : public InterpTest {
protected:
    Outcome run_case(const std::function<void(Fn&)>& body) {
        // Both globals go first; otherwise a case that raises would find the "r" of the case
        // before it, and a case that succeeds would find its "err".
        table_delete(&vm.globals, str("r"));
        table_delete(&vm.globals, str("err"));
        Fn script;
        script.try_catch([&](Fn& f) {
            body(f);
            // Reached only when the body did not raise, so a run sets either "r" or "err". The
            // body must leave its result on top of the stack; values below it do no harm.
            f.def("r");
        });
        script.ret_nil();
        EXPECT_EQ(run_script(script), 0) << err_text;
        Outcome out;
        out.value = global("r");
        if (!is_empty(global("err"))) out.error = global_text("err");
        return out;
    }
};

// Bits for everything but floats, which compare as doubles of the same kind.
void expect_value(Value got, Value want) {
    // A float is never accepted for an int or the reverse: 2 against 2.0 falls through to the
    // comparison of bits and fails. Strings can be compared that way too, because equal strings
    // are the same object; the joined "abcd" matches str("abcd").
    if (is_float(want) && is_float(got))
        EXPECT_DOUBLE_EQ(as_float(got), as_float(want));
    else
        EXPECT_EQ(got, want) << shown(got) << " instead of " << shown(want);
}

struct BinaryCase {
    const char* label;
    Value a;
    Value b;
    Opcode op;
    Value want;           // EMPTY_VAL when an error is expected
    const char* error;
};

}  // namespace

TEST_F(OpsTest, BinaryOperatorsFollowTheTypeRules) {
    // Next to a number, true counts as 1, so 3 + true is 4. Between two bools the operators +, -
    // and * act as or, xor and and, and give a bool. Division by true hands back the int 5, while
    // dividing two ints gives a float even when it is exact.
    const Value T = TRUE_VAL, F = FALSE_VAL, N = NIL_VAL, E = EMPTY_VAL;
    auto I = make_int;
    auto D = make_float;
    const char* add_bad = "Unsupported operand types for operator '+'.";
    // Int results keep their low 32 bits: 65536 * 65536 is 2^32 and gives 0. INT32_MIN divided by
    // -1 does not fit and must wrap, although the plain C++ division is undefined. SHR treats the
    // left side as unsigned, so -8 becomes 4294967288 and half of that is 2147483644. Shift counts
    // are taken modulo 32, so 33 shifts by 1. The pair 5 and true satisfies both EQU and NEQ, so
    // neither may be implemented as the negation of the other.
    const BinaryCase cases[] = {
        {"int add wraps", I(2147483647), I(1), O::ADD, I(INT32_MIN), nullptr},
        {"int mult keeps low bits", I(65536), I(65536), O::MULT, I(0), nullptr},
        {"int sub wraps", I(INT32_MIN), I(1), O::SUB, I(2147483647), nullptr},
        {"int and float", I(1), D(0.5), O::ADD, D(1.5), nullptr},
        {"bool counts one", I(3), T, O::ADD, I(4), nullptr},
        {"float and bool", D(1.5), T, O::ADD, D(2.5), nullptr},
        {"bool or", T, T, O::ADD, T, nullptr},
        {"bool xor", T, T, O::SUB, F, nullptr},
        {"bool and", T, F, O::MULT, F, nullptr},
        {"strings join", str("ab"), str("cd"), O::ADD, str("abcd"), nullptr},
        {"string and int", str("ab"), I(1), O::ADD, E, add_bad},
        {"int and string", I(1), str("ab"), O::ADD, E, add_bad},
        {"nil plus", N, I(1), O::ADD, E, add_bad},
        {"string minus", str("a"), str("b"), O::SUB, E, "Unsupported operand types for operator '-'."},
        {"int divide gives float", I(7), I(2), O::DIV, D(3.5), nullptr},
        {"exact divide is float", I(6), I(3), O::DIV, D(2.0), nullptr},
        {"divide by zero", I(1), I(0), O::DIV, E, "Division by zero"},
        {"divide by false", I(5), F, O::DIV, E, "Division by zero"},
        {"divide by negative zero", D(1.0), D(-0.0), O::DIV, E, "Division by zero"},
        {"divide by true", I(5), T, O::DIV, I(5), nullptr},
        {"string divided", str("a"), I(2), O::DIV, E, "Unsupported operand types for operator '/'."},
        {"div truncates", I(7), I(2), O::IDIV, I(3), nullptr},
        {"div toward zero", I(-7), I(2), O::IDIV, I(-3), nullptr},
        {"float div", D(7.9), I(1), O::IDIV, I(7), nullptr},
        {"min div minus one", I(INT32_MIN), I(-1), O::IDIV, I(INT32_MIN), nullptr},
        {"div by zero", I(7), I(0), O::IDIV, E, "Division by zero"},
        {"mod sign of dividend", I(-7), I(3), O::MOD, I(-1), nullptr},
        {"mod negative divisor", I(7), I(-3), O::MOD, I(1), nullptr},
        {"min mod minus one", I(INT32_MIN), I(-1), O::MOD, I(0), nullptr},
        {"float mod", D(5.5), I(2), O::MOD, D(1.5), nullptr},
        {"negative float mod", D(-5.5), I(2), O::MOD, D(-1.5), nullptr},
        {"mod by false", I(5), F, O::MOD, E, "Modulo by zero."},
        {"bool mod", T, I(2), O::MOD, E, "Unsupported operand types for operator '%'."},
        {"float or truncates", D(2.9), I(0), O::ORB, I(2), nullptr},
        {"bool xor bool", T, F, O::XOR, T, nullptr},
        {"int xor bool", I(1), T, O::XOR, I(0), nullptr},
        {"and of ints", I(12), I(10), O::ANDB, I(8), nullptr},
        {"string and", str("a"), I(1), O::ANDB, E, "Unsupported operand types for operator '&'."},
        {"logical shift right", I(-8), I(1), O::SHR, I(2147483644), nullptr},
        {"shift count mod 32", I(1), I(33), O::SHL, I(2), nullptr},
        {"shift of float", D(1.0), I(1), O::SHL, E, "Both operands for the '<<' operator must be integers."},
        {"int below string", I(1), str("a"), O::LES, F, nullptr},
        {"strings not ordered", str("a"), str("b"), O::LES, F, nullptr},
        {"nil below zero", N, I(0), O::LES, T, nullptr},
        {"int equals true", I(5), T, O::EQU, T, nullptr},
        {"int not-equal true", I(5), T, O::NEQ, T, nullptr},
        {"int and float equal", I(2), D(2.0), O::EQU, T, nullptr},
        {"signed compare", I(-1), I(1), O::GRT, F, nullptr},
        {"float compare", D(1.5), I(1), O::GEQ, T, nullptr},
    };
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The left operand is pushed first and the right one ends on top, an order that matters
        // for every operator here that does not commute.
        Outcome out = run_case([&](Fn& f) { f.k(c.a).k(c.b).op(c.op); });
        if (c.error) {
            EXPECT_EQ(out.error, c.error);
        } else {
            // Checked before the value, so an unexpected error shows its message and not just an
            // empty result.
            EXPECT_EQ(out.error, "");
            expect_value(out.value, c.want);
        }
    }
}

TEST_F(OpsTest, UnaryOperatorsAndTypeIds) {
    // Negating INT32_MIN gives INT32_MIN again, as 2147483648 does not fit in 32 bits. Negative
    // zero and the empty string are false, while NaN is true. Counting the items of a plain number
    // gives 1 and is no error. The type numbers are visible to programs, so renumbering them
    // changes what scripts see.
    struct Case {
        const char* label;
        Value a;
        Opcode op;
        Value want;
        const char* error;
    } const cases[] = {
        {"negate min wraps", make_int(INT32_MIN), O::NEGATE, make_int(INT32_MIN), nullptr},
        {"negate float", make_float(2.5), O::NEGATE, make_float(-2.5), nullptr},
        {"negate bool", TRUE_VAL, O::NEGATE, EMPTY_VAL, "Unsupported operand type for unary operator '-'."},
        {"inc wraps", make_int(2147483647), O::INC, make_int(INT32_MIN), nullptr},
        {"dec float", make_float(0.5), O::DEC, make_float(-0.5), nullptr},
        {"inc string", str("a"), O::INC, EMPTY_VAL, "Operand for increment operator must be a number."},
        {"not of empty string", str(""), O::NOT, TRUE_VAL, nullptr},
        {"not of negative zero", make_float(-0.0), O::NOT, TRUE_VAL, nullptr},
        {"NaN is truthy", make_float(std::nan("")), O::NOT, FALSE_VAL, nullptr},
        {"complement", make_int(0), O::NOTB, make_int(-1), nullptr},
        {"type of bool", FALSE_VAL, O::TYPE, make_int(0), nullptr},
        {"type of nil", NIL_VAL, O::TYPE, make_int(1), nullptr},
        {"type of float", make_float(1.0), O::TYPE, make_int(3), nullptr},
        {"type of string", str("s"), O::TYPE, make_int(12), nullptr},
        {"count of string", str("abc"), O::VAL_ITEM_COUNT, make_int(3), nullptr},
        {"count of a number", make_int(9), O::VAL_ITEM_COUNT, make_int(1), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Outcome out = run_case([&](Fn& f) { f.k(c.a).op(c.op); });
        if (c.error) {
            EXPECT_EQ(out.error, c.error);
        } else {
            EXPECT_EQ(out.error, "");
            expect_value(out.value, c.want);
        }
    }
}

TEST_F(OpsTest, IndexingListsStringsAndMaps) {
    // The item count follows BUILD_LIST as a 16-bit operand, hence u16 and not a single byte.
    auto list3 = [](Fn& f) { f.i(10).i(20).i(30).op(O::BUILD_LIST).u16(3); };
    // The count is in pairs, not values: four pushed values make 2. Both pairs have the key "a",
    // so the finished map holds one entry, with the later value 2.
    auto map2 = [](Fn& f) { f.s("a").i(1).s("a").i(2).op(O::BUILD_MAP).u16(2); };
    // STORE_INDEX leaves the container on the stack, which is why the store cases can load from it
    // straight away. For a string it leaves a new string instead, and of the stored text just the
    // first character is used: "xy" at index 0 turns "abc" into "xbc". A list used as a key is
    // refused with one message when loading and another when building a map.
    struct Case {
        const char* label;
        std::function<void(Fn&)> body;
        Value want;
        const char* error;
    } const cases[] = {
        {"list item", [&](Fn& f) { list3(f); f.i(1).op(O::LOAD_INDEX).op(O::LOAD_INDEX_END, 1); }, make_int(20), nullptr},
        {"list -1", [&](Fn& f) { list3(f); f.i(-1).op(O::LOAD_INDEX); }, EMPTY_VAL, "List index out of range."},
        {"list float index", [&](Fn& f) { list3(f); f.d(1.0).op(O::LOAD_INDEX); }, EMPTY_VAL,
         "List index must be an integer."},
        {"string char", [](Fn& f) { f.s("abc").i(2).op(O::LOAD_INDEX); }, str("c"), nullptr},
        {"string float index", [](Fn& f) { f.s("abc").d(1.0).op(O::LOAD_INDEX); }, EMPTY_VAL,
         "String index must be an integer."},
        {"later map key wins", [&](Fn& f) { map2(f); f.s("a").op(O::LOAD_INDEX); }, make_int(2), nullptr},
        {"missing key", [&](Fn& f) { map2(f); f.s("b").op(O::LOAD_INDEX); }, EMPTY_VAL,
         "The given key was not present in the map."},
        {"list as key", [&](Fn& f) { map2(f); list3(f); f.op(O::LOAD_INDEX); }, EMPTY_VAL, "Map key is not hashable."},
        {"list key in literal", [&](Fn& f) { list3(f); f.i(1).op(O::BUILD_MAP).u16(1); }, EMPTY_VAL,
         "A map key can't be a list or a map."},
        {"int not indexable", [](Fn& f) { f.i(1).i(0).op(O::LOAD_INDEX); }, EMPTY_VAL,
         "This object type is not indexable."},
        {"store in list", [&](Fn& f) { list3(f); f.i(0).i(7).op(O::STORE_INDEX).i(0).op(O::LOAD_INDEX); },
         make_int(7), nullptr},
        {"store in string", [](Fn& f) { f.s("abc").i(0).s("xy").op(O::STORE_INDEX); }, str("xbc"), nullptr},
        {"store empty string", [](Fn& f) { f.s("abc").i(0).s("").op(O::STORE_INDEX); }, EMPTY_VAL,
         "An empty string can't be stored in a string index."},
        {"store number in string", [](Fn& f) { f.s("abc").i(0).i(1).op(O::STORE_INDEX); }, EMPTY_VAL,
         "Only a string can be stored in a string index."},
        {"store in map", [&](Fn& f) { map2(f); f.s("z").i(9).op(O::STORE_INDEX).s("z").op(O::LOAD_INDEX); },
         make_int(9), nullptr},
        {"store in int", [](Fn& f) { f.i(1).i(0).i(0).op(O::STORE_INDEX); }, EMPTY_VAL,
         "This object type does not support item assignment."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Outcome out = run_case(c.body);
        if (c.error) {
            EXPECT_EQ(out.error, c.error);
        } else {
            EXPECT_EQ(out.error, "");
            expect_value(out.value, c.want);
        }
    }
    // The stored-into string itself is unchanged.
    Outcome kept = run_case([](Fn& f) { f.s("abc").op(O::DUPTOP).i(0).s("x").op(O::STORE_INDEX).op(O::POP); });
    EXPECT_EQ(kept.value, str("abc"));
}

TEST_F(OpsTest, MultiDimensionalArrays) {
    // a = array 2 x 3; a[1][2] = 5; a[0][1] = 4; then read back.
    auto array23 = [](Fn& f) { f.i(2).i(3).op(O::BUILD_ARRAY, 2); };
    // An index is checked against its own dimension. Column 3 of row 0 would be flat element 3,
    // which exists, and still it is out of range because a row has 3 columns, 0 to 2. A single
    // index is checked against all 6 elements instead.
    struct Case {
        const char* label;
        std::function<void(Fn&)> body;
        Value want;
        const char* error;
    } const cases[] = {
        {"store and load by row and column",
         [&](Fn& f) {
             array23(f);
             // The first LOAD_INDEX picks row 1 and STORE_INDEX completes the access with column
             // 2. What the store leaves is the whole array again, so the next line starts over
             // from the row.
             f.i(1).op(O::LOAD_INDEX).i(2).i(5).op(O::STORE_INDEX);
             f.i(1).op(O::LOAD_INDEX).i(2).op(O::LOAD_INDEX).op(O::LOAD_INDEX_END, 2);
         },
         make_int(5), nullptr},
        {"one index is flat",
         [&](Fn& f) {
             array23(f);
             f.i(1).op(O::LOAD_INDEX).i(2).i(5).op(O::STORE_INDEX);
             // Rows are stored one after the other, so row 1, column 2 is element 1 * 3 + 2 = 5,
             // and the single index 5 has to find the value just stored.
             f.i(5).op(O::LOAD_INDEX).op(O::LOAD_INDEX_END, 2);
         },
         make_int(5), nullptr},
        {"fresh elements are zero",
         [&](Fn& f) { array23(f); f.i(0).op(O::LOAD_INDEX).i(0).op(O::LOAD_INDEX).op(O::LOAD_INDEX_END, 2); },
         make_int(0), nullptr},
        {"column out of range",
         [&](Fn& f) { array23(f); f.i(0).op(O::LOAD_INDEX).i(3).op(O::LOAD_INDEX).op(O::LOAD_INDEX_END, 2); },
         EMPTY_VAL, "Array index out of range."},
        {"flat out of range", [&](Fn& f) { array23(f); f.i(6).op(O::LOAD_INDEX).op(O::LOAD_INDEX_END, 1); }, EMPTY_VAL,
         "Array index out of range."},
        {"store out of range", [&](Fn& f) { array23(f); f.i(-1).i(1).op(O::STORE_INDEX); }, EMPTY_VAL,
         "Array index out of range."},
        {"string index", [&](Fn& f) { array23(f); f.s("x").op(O::LOAD_INDEX); }, EMPTY_VAL,
         "Array index must be an integer."},
        {"count of elements", [&](Fn& f) { array23(f); f.op(O::VAL_ITEM_COUNT); }, make_int(6), nullptr},
        {"negative dimension", [](Fn& f) { f.i(-2).op(O::BUILD_ARRAY, 1); }, EMPTY_VAL,
         "Array dimensions must be non-negative integers."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Outcome out = run_case(c.body);
        if (c.error) {
            EXPECT_EQ(out.error, c.error);
        } else {
            EXPECT_EQ(out.error, "");
            expect_value(out.value, c.want);
        }
    }
}

// Each superinstruction against the plain sequence it stands for, with
// integer operands (fast case, wrap-around included) and with float, string
// and mixed operands (fallback, errors included).
TEST_F(OpsTest, SuperinstructionsMatchThePlainSequences) {
    // 7 and 3 appear in both orders so that each comparison is seen true and false, and the equal
    // pair tells LES from LEQ and GRT from GEQ. 2147483647 with 1 wraps on ADD. The string pair
    // joins on ADD but raises on SUB and MULT.
    const Value operands[][2] = {
        {make_int(7), make_int(3)},     {make_int(3), make_int(7)},     {make_int(2147483647), make_int(1)},
        {make_float(2.5), make_int(3)}, {make_int(3), make_float(2.5)}, {str("ab"), str("cd")},
        {make_int(3), str("x")},        {make_int(-5), make_int(-5)},
    };
    // Codes 94 to 105 repeat ADD, SUB, MULT in threes: 100 gives (100 - 94) % 3 = 0, ADD. From 106
    // on, three runs of four follow the order of cmp: 116 gives index 2, GRT. Codes above 117 have
    // no entry and must not be passed in.
    auto plain_op = [](int code) -> Opcode {
        static const Opcode arith[] = {O::ADD, O::SUB, O::MULT};
        static const Opcode cmp[] = {O::LES, O::LEQ, O::GRT, O::GEQ};
        if (code <= 105) return arith[(code - 94) % 3];
        if (code <= 109) return cmp[code - 106];
        if (code <= 113) return cmp[code - 110];
        return cmp[code - 114];
    };
    // Slot 1 holds a and slot 2 holds b; the result is left on top.
    auto emit = [&](Fn& f, int code, bool fused, Value a, Value b) {
        f.k(a).k(b);
        // The operand bytes below refer to b by its place in the constant table, so it is added
        // once here, for the fused and the plain form alike.
        const int kb = f.constant(b);
        const Opcode OP = code <= 117 ? plain_op(code) : O::INC;
        // Turns a branch into a value that can be compared: falling through leaves 1, taking the
        // jump leaves 0. The test emits the condition and returns its open jump, which is landed
        // on the 0.
        auto conditional = [&](const std::function<int()>& test) {
            int target = test();
            f.i(1);
            int done = f.jump(O::JUMP);
            f.land(target).i(0).land(done);
        };
        if (code <= 96 || (code >= 106 && code <= 109)) {
            // The plain operator follows the operand bytes in the fused form too. A code that does
            // the work itself and one that leaves it to that operator must therefore end with the
            // same single result.
            if (fused) f.byte(code).byte(1).byte(kb).op(OP);
            else f.local(1).op(O::CONSTANT8, kb).op(OP);
        } else if (code <= 99) {
            if (fused) f.byte(code).byte(1).byte(2).op(OP);
            else f.local(1).local(2).op(OP);
        } else if (code <= 102) {
            // The left operand comes from the stack in this group, so a is pushed again on top of
            // the two slots; the right one is read from slot 2.
            f.k(a);
            if (fused) f.byte(code).byte(2).op(OP);
            else f.local(2).op(OP);
        } else if (code <= 105) {
            // As in the group before, but the right operand comes from the constant table.
            f.k(a);
            if (fused) f.byte(code).byte(kb).op(OP);
            else f.op(O::CONSTANT8, kb).op(OP);
        } else if (code <= 113) {
            conditional([&] {
                // These codes carry no operand bytes and compare the two topmost values, so fresh
                // copies are pushed to keep slots 1 and 2 intact. The conditional jump comes right
                // behind the comparison, and both have to agree on the outcome.
                f.k(a).k(b);
                if (fused) f.byte(code).op(OP);
                else f.op(OP);
                return f.jump(O::JUMP_IF_FALSE_POP);
            });
        } else if (code <= 117) {
            conditional([&] {
                if (fused) f.byte(code).byte(1).byte(kb).op(OP);
                else f.local(1).op(O::CONSTANT8, kb).op(OP);
                return f.jump(O::JUMP_IF_FALSE_POP);
            });
        } else if (code == 118) {
            // The fused code replaces just the first read of the slot; the increment and the store
            // are emitted for both forms. Reading slot 1 again at the end shows the stored value,
            // 8 when a is 7.
            if (fused) f.byte(code).byte(1);
            else f.local(1);
            f.op(O::INC).op(O::SETLOCAL8, 1).op(O::POP).local(1);
        } else if (code == 119) {
            if (fused) f.byte(code).byte(1);
            else f.local(1);
            // The increment works on the copy: the first POP drops the new value that SETLOCAL8
            // left and the second the old one. The slot keeps the new value.
            f.op(O::DUPTOP).op(O::INC).op(O::SETLOCAL8, 1).op(O::POP).op(O::POP).local(1);
        } else {
            // Slot 1 starts as a and must end as b. The fused code has to drop the stored value as
            // well, as the plain form does with its POP.
            f.k(b);
            if (fused) f.byte(code).byte(1);
            else f.op(O::SETLOCAL8, 1).op(O::POP);
            f.local(1);
        }
    };
    // 27 codes with 8 operand pairs make 216 comparisons, each from two separate runs, so a change
    // made to a slot by one form cannot reach the other.
    for (int code = 94; code <= 120; ++code) {
        for (const auto& pair : operands) {
            SCOPED_TRACE(std::string(opcode_info(static_cast<uint8_t>(code)).name) + " " + shown(pair[0]) + ", " +
                         shown(pair[1]));
            // The text is taken at once because the value does not outlive the next run. It covers
            // errors too, so both forms must raise the same message.
            std::string fused = run_case([&](Fn& f) { emit(f, code, true, pair[0], pair[1]); }).text();
            std::string plain = run_case([&](Fn& f) { emit(f, code, false, pair[0], pair[1]); }).text();
            EXPECT_EQ(fused, plain);
        }
    }
    // The fast case wraps like the plain instruction.
    Outcome wrapped = run_case([](Fn& f) { f.i(2147483647).i(1).byte(97).byte(1).byte(2).op(O::ADD); });
    EXPECT_EQ(wrapped.value, make_int(INT32_MIN));
}
