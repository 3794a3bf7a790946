/*
 * Pins the 64-bit encoding of values and the rules built on it: equality, ordering, wrapping
 * integer arithmetic, printed text and names. The plain tests work on immediates and doubles
 * alone, so they run without a VM; those on ValueTest create heap objects and use the VM its
 * fixture sets up. Many tests are tables of cases walked by one loop, so a new rule is usually one
 * more row. The expected bits and strings are exact, and a change to the encoding or to a print
 * form has to change them here too.
 */
#include "vm_fixture.h"

#include <climits>
#include <cmath>
#include <limits>

// The low three bits are the tag and the payload starts at bit 3. An integer has tag 4, so 1 is 1
// << 3 | 4 = 0xC; an error code has tag 5, so 7 is 7 << 3 | 5 = 0x3D. The integer -1 goes in as 32
// unsigned bits, giving 0x7FFFFFFFC below the 0x7FFC prefix: sign extending it to 64 bits first
// would overwrite that prefix.
TEST(ValueEncoding, Immediates) {
    struct Case { Value value; uint64_t bits; };
    const Case cases[] = {
        {NIL_VAL, 0x7FFC000000000001ULL},
        {FALSE_VAL, 0x7FFC000000000002ULL},
        {TRUE_VAL, 0x7FFC000000000003ULL},
        {make_int(0), 0x7FFC000000000004ULL},
        {make_int(1), 0x7FFC00000000000CULL},
        {make_int(-1), 0x7FFC0007FFFFFFFCULL},
        {make_error(7), 0x7FFC00000000003DULL},
        {EMPTY_VAL, 0x7FFC000000000006ULL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, c.bits);
        EXPECT_TRUE(is_immediate(c.value));
        EXPECT_FALSE(is_float(c.value));
        EXPECT_FALSE(is_obj(c.value));
    }
}

TEST(ValueEncoding, IntegersAndErrorCodesRoundTrip) {
    // The payload holds the 32 bits without a sign extension, so as_int has to bring the sign
    // back; -1 and INT32_MIN would show it if it did not.
    for (int32_t i : {0, 1, -1, 42, INT32_MAX, INT32_MIN}) {
        Value v = make_int(i);
        EXPECT_TRUE(is_int(v));
        EXPECT_EQ(as_int(v), i);
    }
    // Error codes share the payload layout of integers and differ in the tag, hence the is_int
    // check beside the round trip.
    for (int code : {0, 7, 29, 42, -1, 32767, -32768}) {
        Value v = make_error(code);
        EXPECT_TRUE(is_error(v));
        EXPECT_FALSE(is_int(v));
        EXPECT_EQ(as_error(v), code);
    }
    EXPECT_TRUE(is_bool(TRUE_VAL) && is_bool(FALSE_VAL));
    EXPECT_FALSE(is_bool(NIL_VAL) || is_bool(make_int(3)));
}

// Any double must be told apart from the tagged values by its bits alone, including the infinities
// and NaN, which lie closest to the tag patterns.
TEST(ValueEncoding, Doubles) {
    const double cases[] = {0.0, -0.0, 1.5, -1e300, std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), std::nan(""),
                            std::numeric_limits<double>::denorm_min()};
    for (double d : cases) {
        Value v = box_double(d);
        EXPECT_TRUE(is_float(v)) << d;
        EXPECT_FALSE(is_int(v) || is_obj(v) || is_immediate(v));
        // Compares the boxes, not the doubles: NaN is unequal to itself, and 0.0 == -0.0 would
        // hide a lost sign.
        EXPECT_EQ(box_double(as_float(v)), v);
    }
    // 0.0 / 0.0 on this hardware: a negative quiet NaN, still a float.
    volatile double zero = 0.0;
    // The volatile operand makes the division happen at run time instead of being folded by the
    // compiler. A negative quiet NaN, 0xFFF8 in its top bits, is one bit away from the 0xFFFC that
    // marks an object.
    EXPECT_TRUE(is_float(box_double(zero / zero)));
    // A NaN whose payload reaches into the tag bits is stored as the plain quiet NaN.
    double odd;
    // These are exactly the bits of make_int(0). Stored unchanged, this NaN would read back as the
    // integer 0.
    uint64_t odd_bits = 0x7FFC000000000004ULL;
    std::memcpy(&odd, &odd_bits, sizeof odd);
    EXPECT_EQ(make_float(odd), 0x7FF8000000000000ULL);
    // With the sign bit set the same payload falls into the object pattern and would be taken for
    // a pointer. The sign survives the clean-up, so the result is 0xFFF8 and not 0x7FF8.
    odd_bits |= 0x8000000000000000ULL;
    std::memcpy(&odd, &odd_bits, sizeof odd);
    EXPECT_EQ(make_float(odd), 0xFFF8000000000000ULL);
}

// Gives each test its own VM. Objects made in a test are released by free_vm at the end, where the
// fixture also checks that the byte count is back to zero.
class ValueTest : public VmTest {};

TEST_F(ValueTest, ObjectPointersRoundTrip) {
    ObjList* list = new_list();
    Value v = make_obj(list);
    // An object has all of its top fourteen bits set; the pointer occupies the bits below them.
    EXPECT_EQ(v & 0xFFFC000000000000ULL, 0xFFFC000000000000ULL);
    EXPECT_TRUE(is_obj(v));
    EXPECT_FALSE(is_float(v) || is_immediate(v));
    EXPECT_EQ(as_obj(v), list);
    EXPECT_TRUE(is_obj_kind(ObjType::List, v));
    EXPECT_FALSE(is_obj_kind(ObjType::Map, v));
    // A value that is no object has to answer false, so callers can ask for a kind without testing
    // is_obj first.
    EXPECT_FALSE(is_obj_kind(ObjType::List, make_int(1)));
}

// Equality and inequality are tabled separately because one is not the negation of the other. 2
// and true are both equal and unequal, as are 0.5 and true, while two NaNs are neither. Strings
// with the same text are equal; lists are equal only to themselves. Replacing values_not_equal by
// !values_equal would break these rows.
TEST_F(ValueTest, EqualityRules) {
    const double nan = std::nan("");
    Value abc = str("abc");
    Value list1 = make_obj(new_list());
    Value list2 = make_obj(new_list());
    struct Case { const char* what; Value a, b; bool eq, neq; };
    const Case cases[] = {
        {"1 == 1.0", make_int(1), box_double(1.0), true, false},
        {"1.0 == 1", box_double(1.0), make_int(1), true, false},
        {"1 == true", make_int(1), TRUE_VAL, true, false},
        {"2 == true", make_int(2), TRUE_VAL, true, true},
        {"true == 2", TRUE_VAL, make_int(2), true, true},
        {"0 == false", make_int(0), FALSE_VAL, true, false},
        {"1 == 2", make_int(1), make_int(2), false, true},
        {"0.0 == -0.0", box_double(0.0), box_double(-0.0), true, false},
        {"nan == nan", box_double(nan), box_double(nan), false, false},
        {"nan == 1.0", box_double(nan), box_double(1.0), false, true},
        {"true == nan", TRUE_VAL, box_double(nan), true, true},
        {"0.5 == true", box_double(0.5), TRUE_VAL, true, true},
        {"true == false", TRUE_VAL, FALSE_VAL, false, true},
        {"nil == nil", NIL_VAL, NIL_VAL, true, false},
        {"nil == false", NIL_VAL, FALSE_VAL, false, true},
        {"nil == 0", NIL_VAL, make_int(0), false, true},
        {"strings", abc, str("abc"), true, false},
        {"strings differ", abc, str("abd"), false, true},
        {"two empty lists", list1, list2, false, true},
        {"a list and itself", list1, list1, true, false},
        {"error codes", make_error(3), make_error(3), true, false},
        {"error and integer", make_error(3), make_int(3), false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(values_equal(c.a, c.b), c.eq) << c.what;
        EXPECT_EQ(values_not_equal(c.a, c.b), c.neq) << c.what;
    }
}

// All four comparisons are listed since none can be derived from another by negation: for NaN, for
// two different strings and for error codes every one is false. Nil sorts below 0 and ties with
// itself, booleans compare as numbers, and an object against itself satisfies only the two "or
// equal" forms.
TEST_F(ValueTest, OrderingRules) {
    Value list = make_obj(new_list());
    struct Case { const char* what; Value a, b; bool gt, ge, lt, le; };
    const Case cases[] = {
        {"nil < 0", NIL_VAL, make_int(0), false, false, true, true},
        {"0 > nil", make_int(0), NIL_VAL, true, true, false, false},
        {"nil, nil", NIL_VAL, NIL_VAL, false, true, false, true},
        {"-1 < 1", make_int(-1), make_int(1), false, false, true, true},
        {"2 > 1.5", make_int(2), box_double(1.5), true, true, false, false},
        {"true > 0", TRUE_VAL, make_int(0), true, true, false, false},
        {"0.5 < true", box_double(0.5), TRUE_VAL, false, false, true, true},
        {"b, a", str("b"), str("a"), false, false, false, false},
        {"a, b", str("a"), str("b"), false, false, false, false},
        {"list, itself", list, list, false, true, false, true},
        {"nan, 1.0", box_double(std::nan("")), box_double(1.0), false, false, false, false},
        {"error codes", make_error(1), make_error(2), false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(value_greater(c.a, c.b), c.gt) << c.what;
        EXPECT_EQ(value_greater_equal(c.a, c.b), c.ge) << c.what;
        EXPECT_EQ(value_less(c.a, c.b), c.lt) << c.what;
        EXPECT_EQ(value_less_equal(c.a, c.b), c.le) << c.what;
    }
}

// The boxed sums must equal unbox, wrap, box for every pair of edge values:
// the carry out of the payload must never reach the tag bits.
TEST(ValueArithmetic, BoxedSumsWrapLikeTheUnboxedOnes) {
    // The edges sit where a carry or a sign change happens. For example, 65536 * 65536 is 2^32,
    // whose low 32 bits are 0, and INT32_MAX + 1 becomes INT32_MIN.
    const int32_t edges[] = {0, 1, -1, 2, -2, 7, 1000003, 65535, 65536, -65536,
                             INT32_MAX, INT32_MAX - 1, INT32_MIN, INT32_MIN + 1};
    for (int32_t x : edges) {
        for (int32_t y : edges) {
            // Signed overflow is undefined in C++, so the expected result is computed on unsigned
            // numbers, which wrap modulo 2^32, and converted back afterwards.
            const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
            EXPECT_EQ(int_value_add(make_int(x), make_int(y)), make_int(static_cast<int32_t>(ux + uy))) << x << " + " << y;
            EXPECT_EQ(int_value_sub(make_int(x), make_int(y)), make_int(static_cast<int32_t>(ux - uy))) << x << " - " << y;
            EXPECT_EQ(int_value_mul(make_int(x), make_int(y)), make_int(static_cast<int32_t>(ux * uy))) << x << " * " << y;
        }
    }
}

TEST(ValueArithmetic, IntDivideWrapsOnMinusOne) {
    // The true quotient, 2^31, does not fit in an int32_t. A plain C++ division is undefined here
    // and traps on x86, so this case needs its own path.
    EXPECT_EQ(int_divide(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(int_divide(7, -1), -7);
    // Division truncates toward zero: -3.5 becomes -3, not the -4 that rounding down would give.
    EXPECT_EQ(int_divide(-7, 2), -3);
    EXPECT_EQ(int_divide(7, 2), 3);
}

TEST_F(ValueTest, PrintForms) {
    ObjList* list = new_list();
    list_append(list, str("abc"));
    list_append(list, NIL_VAL);
    // Each dimension is printed with a star after it, the last one included, which gives "3*4*".
    Value dims[2] = {make_int(3), make_int(4)};
    ObjClass* klass = new_class(copy_string("Point"));
    ObjFunction* fn = new_function();
    fn->name = copy_string("area");
    ObjClosure* closure = new_closure(fn);
    ObjMap* map = new_map();
    table_set(&map->table, str("k"), make_int(1));
    // Only x gets a default. The struct made from this definition prints y as nil, which shows
    // what a field without a default holds.
    ObjStructDef* def = new_struct_def(copy_string("Pt"), 2);
    def->names[0] = copy_string("x");
    def->names[1] = copy_string("y");
    def->defaults[0] = make_int(1);
    ObjStruct* s = new_struct(def);
    // Left without a name on purpose: a nameless function prints as <main>.
    ObjFunction* main_fn = new_function();

    struct Case { Value value; const char* text; };
    const Case cases[] = {
        {TRUE_VAL, "true"},
        {FALSE_VAL, "false"},
        {NIL_VAL, "nil"},
        {make_int(-42), "-42"},
        {make_error(7), "Error 7"},
        {box_double(100.0), "100"},
        {box_double(1e21), "1e+21"},
        {box_double(0.1), "0.1"},
        {box_double(1.0 / 3.0), "0.3333333333333333"},
        {box_double(-2.5), "-2.5"},
        {box_double(std::numeric_limits<double>::infinity()), "inf"},
        {EMPTY_VAL, ""},
        {make_obj(list), "[abc, nil]"},
        {make_obj(new_map()), "{}"},
        {make_obj(map), "{k: 1}"},
        {make_obj(new_list()), "[]"},
        {make_obj(new_array(2, dims)), "Array <3*4*>"},
        {make_obj(klass), "Point Class"},
        {make_obj(new_instance(klass)), "Point instance"},
        {make_obj(closure), "<fn area>"},
        {make_obj(main_fn), "<main>"},
        {make_obj(new_bound_method(NIL_VAL, closure)), "<fn area> Bound Method"},
        {make_obj(new_native(nullptr, false)), "<native fn>"},
        {make_obj(s), "Pt{x: 1, y: nil}"},
        {make_obj(def), "<struct Pt>"},
        {make_obj(new_enum(copy_string("Color"))), "<enum>"},
        {make_obj(new_exception(copy_string("ERR_UNKNOWN"), copy_string("boom"), nullptr)), "ERR_UNKNOWN: boom"},
        {make_obj(new_iterator(list)), "<Obj Iterator>"},
        {make_obj(new_abstract(AbstractKind::Bytes)), "<Obj Abstract>"},
        {make_obj(new_bitmap_object()), "<Obj Bitmap>"},
        {make_obj(new_upvalue(nullptr)), "upvalue"},
        {make_obj(new_file_object("a.txt", "r", nullptr)), "<file a.txt>"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed(c.value), c.text);
}

// A container met again while it is still being printed is shortened to its brackets around three
// dots, a struct keeping its name. Without this the output would not end.
TEST_F(ValueTest, PrintingASelfContainingValueIsBounded) {
    ObjList* list = new_list();
    list_append(list, make_int(1));
    list_append(list, make_obj(list));
    EXPECT_EQ(printed(make_obj(list)), "[1, [...]]");

    ObjMap* map = new_map();
    table_set(&map->table, str("me"), make_obj(map));
    table_set(&map->table, str("l"), make_obj(list));
    // Looks for the pieces rather than the whole text, because the order of a map's entries
    // depends on where their keys land in the table.
    std::string text = printed(make_obj(map));
    EXPECT_NE(text.find("me: {...}"), std::string::npos) << text;
    EXPECT_NE(text.find("l: [1, [...]]"), std::string::npos) << text;

    ObjStructDef* def = new_struct_def(copy_string("Node"), 1);
    def->names[0] = copy_string("next");
    ObjStruct* node = new_struct(def);
    node->fields()[0] = make_obj(node);
    EXPECT_EQ(printed(make_obj(node)), "Node{next: Node{...}}");

    // The same list twice side by side is not a cycle.
    ObjList* shared = new_list();
    // The mark for "being printed" has to be removed when a container is finished. If it stayed,
    // the second copy would come out as [...] instead of [7].
    list_append(shared, make_int(7));
    ObjList* outer = new_list();
    list_append(outer, make_obj(shared));
    list_append(outer, make_obj(shared));
    EXPECT_EQ(printed(make_obj(outer)), "[[7], [7]]");
}

TEST_F(ValueTest, PrintingDeeplyNestedListsDoesNotRecurse) {
    // Deep enough that one call frame per level would risk running out of stack.
    const int depth = 200000;
    ObjList* inner = new_list();
    ObjList* outer = inner;
    // Starts at 1 because the innermost list is already the first level.
    for (int i = 1; i < depth; ++i) {
        ObjList* next = new_list();
        list_append(next, make_obj(outer));
        outer = next;
    }
    std::string text = printed(make_obj(outer));
    // Each level adds one opening and one closing bracket, so 200000 levels give 400000
    // characters; a shortened print would fall short of that.
    EXPECT_EQ(text.size(), 2u * depth);
    EXPECT_EQ(text.substr(0, 3), "[[[");
}

TEST_F(ValueTest, ValueToText) {
    struct Case { Value value; const char* text; };
    const Case cases[] = {
        {NIL_VAL, "none"},
        {TRUE_VAL, "true"},
        {FALSE_VAL, "false"},
        {make_int(12), "12"},
        {box_double(0.5), "0.5"},
        {box_double(1.0 / 3.0), "0.333333333333333"},
        {make_error(3), "Undefined"},
        {make_obj(new_list()), "Object"},
        {make_obj(new_iterator(new_list())), "Iterator"},
    };
    for (const Case& c : cases) {
        // For these values the text is allocated and the caller frees it. No string may be added
        // to this table, since its text belongs to the string object, as the check after the loop
        // shows.
        char* text = value_to_text(c.value);
        EXPECT_STREQ(text, c.text);
        std::free(text);
    }
    Value s = str("own bytes");
    EXPECT_EQ(value_to_text(s), as_string(s)->chars());  // not a copy
    // print_value and value_to_text differ on nil.
    EXPECT_EQ(printed(NIL_VAL), "nil");
}

// Error codes and the empty marker have no name of their own and give "Unknown". The enum and the
// module are created with a null name, so the result must come from the kind alone.
TEST_F(ValueTest, TypeNames) {
    struct Case { Value value; const char* name; };
    const Case cases[] = {
        {TRUE_VAL, "Bool"}, {NIL_VAL, "Nil"}, {make_int(1), "Integer"}, {box_double(1.5), "Float"},
        {make_error(1), "Unknown"}, {EMPTY_VAL, "Unknown"},
        {make_obj(new_list()), "<List>"}, {make_obj(new_map()), "<Map>"}, {str("x"), "<String>"},
        {make_obj(new_native(nullptr, false)), "<Native Std>"}, {make_obj(new_function()), "<Function>"},
        {make_obj(new_enum(nullptr)), "<Enum>"}, {make_obj(new_module_object(nullptr)), "<Module>"},
    };
    for (const Case& c : cases) EXPECT_STREQ(type_name(c.value), c.name);
}

TEST_F(ValueTest, ConstructorAndOperatorNames) {
    // The longest name tested, "init@255", takes 9 bytes with its terminator. The returned length
    // leaves the terminator out.
    char buffer[16];
    struct Case { int argc; const char* name; };
    for (const Case& c : {Case{0, "init@0"}, Case{12, "init@12"}, Case{100, "init@100"}, Case{255, "init@255"}}) {
        int n = make_constructor_name(c.argc, buffer);
        EXPECT_STREQ(buffer, c.name);
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.name)));
    }
    EXPECT_STREQ(operator_name(0)->chars(), "@opEQU");
    EXPECT_STREQ(operator_name(13)->chars(), "@opNEGATION");
    EXPECT_STREQ(operator_name(14)->chars(), "@opMOD");
    // Valid indexes run from 0 to 14; either side of that range gives null, so a caller has to
    // check the result.
    EXPECT_EQ(operator_name(15), nullptr);
    EXPECT_EQ(operator_name(-1), nullptr);
    // Compares pointers: the names are interned, so repeated calls and a copy_string of the same
    // text lead to one object.
    EXPECT_EQ(operator_name(6), operator_name(6));
    EXPECT_EQ(operator_name(6), copy_string("@opADD"));
}

TEST_F(ValueTest, SourceFileNeedsADebugSession) {
    ObjFunction* fn = new_function();
    fn->name = copy_string("f");
    EXPECT_EQ(source_file_for(fn, 0), nullptr);
}
