/*
 * Calls the native methods of lists, maps and arrays through their method tables and checks the
 * results, the raised errors and the state left in the receiver. A test builds its objects with
 * the fixture's helpers, which look a method up by name, lay the receiver and arguments out on the
 * VM stack and run the function. The returned Value is then compared, and where a method changes
 * its receiver the object's own fields are read as well. Errors come back as return values, which
 * is_raised() matches against an error name and a message, so rewording a message in the natives
 * means editing the tables here too.
 */
#include "natives_test.h"

#include "natives/collection_methods.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// lcall() and mcall() only choose the method table and wrap the object. The stack handling sits in
// call(), so a change to the way natives receive their arguments has to be made in that one place.
class CollectionMethods : public NativesTest {
protected:
    // The new list is handed to keep() while still empty, before the first list_append() runs.
    // Items are appended in the order written, and an empty initializer gives an empty list.
    ObjList* list(std::initializer_list<Value> items) {
        ObjList* l = as<ObjList>(keep(make_obj(new_list())));
        for (Value v : items) list_append(l, v);
        return l;
    }
    ObjMap* map() { return as<ObjMap>(keep(make_obj(new_map()))); }
    Value lcall(const char* name, ObjList* l, std::initializer_list<Value> args = {}) {
        return call(TypeMethods::List, name, make_obj(l), args);
    }
    Value mcall(const char* name, ObjMap* m, std::initializer_list<Value> args = {}) {
        return call(TypeMethods::Map, name, make_obj(m), args);
    }
    // Runs one native as the receiver's method. The function gets a pointer to the receiver's
    // slot, with the arguments in the slots after it, and a count that leaves the receiver out:
    // insert(2, 3) on a list is base[0] = list, base[1] = 2, base[2] = 3 and a count of 2.
    Value call(TypeMethods type, const char* name, Value receiver, std::initializer_list<Value> args) {
        NativeFn fn = lookup_native(method_table(type), name);
        EXPECT_NE(fn, nullptr) << name;
        // Must be read before the pushes, since it serves both as the address of the receiver and
        // as the height to return to.
        Value* base = vm.stack_top;
        push(receiver);
        for (Value v : args) push(v);
        Value result = fn(static_cast<int>(args.size()), base);
        // Drops the receiver and arguments whatever the native did, so that many calls in one test
        // do not pile up on the stack. From here on the result is no longer covered by those slots
        // and goes to keep().
        vm.stack_top = base;
        return keep(result);
    }
    // Copies the contents out, so the vector stays as it was even if the list is changed
    // afterwards.
    static std::vector<Value> items(ObjList* l) { return std::vector<Value>(l->items, l->items + l->count); }
    // A value that is not a list gives an empty vector instead of being cast, so a comparison with
    // expected items fails normally.
    static std::vector<Value> items(Value v) { return is_list(v) ? items(as<ObjList>(v)) : std::vector<Value>{}; }
};

// Captures what fprint_value() writes to a stream, for checks on printed forms and for failure
// messages.
std::string printed(Value value) {
    char* data = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&data, &size);
    fprint_value(out, value);
    // open_memstream() brings data and size up to date only on a flush or close, so the stream has
    // to be closed before they are read. The buffer then belongs to the caller, hence the free()
    // after the copy.
    std::fclose(out);
    std::string text(data, size);
    std::free(data);
    return text;
}

Value i(int32_t n) { return make_int(n); }
Value f(double d) { return box_double(d); }

// ---- lists --------------------------------------------------------------------------

TEST_F(CollectionMethods, InsertAcceptsIndexesUpToTheCount) {
    // The list grows from [1, 2] to [1, 2, 3], then [0, 1, 2, 3], then [0, 1, 9, 2, 3]. An item
    // already at the index moves one place to the right.
    ObjList* l = list({i(1), i(2)});
    EXPECT_EQ(lcall("insert", l, {i(2), i(3)}), NIL_VAL);  // = count: appends
    EXPECT_EQ(lcall("insert", l, {i(0), i(0)}), NIL_VAL);
    EXPECT_EQ(lcall("insert", l, {i(2), i(9)}), NIL_VAL);
    EXPECT_EQ(items(l), (std::vector<Value>{i(0), i(1), i(9), i(2), i(3)}));
    // With five items the last valid index is 5, so 6 is the first one past the end. Negative
    // indexes do not count from the back.
    for (int32_t bad : {6, -1})
        EXPECT_TRUE(is_raised(lcall("insert", l, {i(bad), i(0)}), "ERR_INDEX_OUT_OF_RANGE", "Index passed to 'insert()' is out of bounds."));
    // A float is refused even when its value is whole; there is no silent conversion.
    EXPECT_TRUE(is_raised(lcall("insert", l, {f(1.0), i(0)}), "ERR_TYPE_MISMATCH", "Index argument for 'insert()' must be an integer."));
    EXPECT_TRUE(is_raised(lcall("insert", l, {i(0)}), "ERR_INVALID_ARG_NUMBER",
                          "Method 'insert()' takes 2 arguments (index, value), but got 1."));
    // The refused calls have added nothing.
    EXPECT_EQ(l->count, 5);
}

TEST_F(CollectionMethods, PopTakesTheLastOrTheIndexedItem) {
    ObjList* l = list({i(1), i(2), i(3), i(4)});
    EXPECT_EQ(lcall("pop", l), i(4));
    EXPECT_EQ(lcall("pop", l, {i(0)}), i(1));
    EXPECT_EQ(items(l), (std::vector<Value>{i(2), i(3)}));
    // Two items are left, so 2 equals the count. insert() would take that index, but pop() needs
    // an existing item.
    EXPECT_TRUE(is_raised(lcall("pop", l, {i(2)}), "ERR_INDEX_OUT_OF_RANGE", "Index passed to 'pop()' is out of bounds for the list."));
    EXPECT_TRUE(is_raised(lcall("pop", l, {i(-1)}), "ERR_INDEX_OUT_OF_RANGE", "Index passed to 'pop()' is out of bounds for the list."));
    EXPECT_TRUE(is_raised(lcall("pop", l, {NIL_VAL}), "ERR_TYPE_MISMATCH", "Index argument for 'pop()' must be an integer."));

    ObjList* one = list({i(7)});
    EXPECT_EQ(lcall("pop", one, {i(0)}), i(7));
    EXPECT_EQ(one->count, 0);
    // Empty is reported before the index is looked at.
    EXPECT_TRUE(is_raised(lcall("pop", one, {NIL_VAL}), "ERR_EMPTY_LIST", "Method 'pop()' called on an empty list."));
    // The list is still empty here, so this also shows that the argument count is checked before
    // emptiness.
    EXPECT_TRUE(is_raised(lcall("pop", one, {i(0), i(0)}), "ERR_INVALID_ARG_NUMBER", "Method 'pop()' takes 0 or 1 arguments, but got 2."));
}

// Numbers of different types match by value, so 1.0 and true both find the integer 1. Two floats
// match only when their bits agree, which separates 0.0 from -0.0 and lets a NaN find itself, the
// reverse of what == does in C++ for both.
TEST_F(CollectionMethods, RemoveAndContainsCompareFloatsByTheirBits) {
    const double nan = std::nan("");
    ObjList* l = list({i(1), f(0.0), i(1), keep_str("a"), f(nan)});
    struct Case { Value value; bool found; };
    // The list holds no integer 0, so the -0.0 case has only the float 0.0 to match and must fail.
    const Case cases[] = {
        {f(1.0), true}, {TRUE_VAL, true}, {f(-0.0), false}, {f(0.0), true},
        {FALSE_VAL, true},  // false finds 0.0
        {make_obj(copy_string("a")), true}, {f(nan), true}, {NIL_VAL, false}, {i(2), false},
    };
    for (const Case& c : cases) EXPECT_EQ(lcall("contains", l, {c.value}), make_bool(c.found)) << printed(c.value);

    EXPECT_EQ(lcall("remove", l, {i(1)}), TRUE_VAL);  // the first of the two
    // Taking out index 0 shifts the rest down: [1, 0.0, 1, ...] becomes [0.0, 1, ...], with the
    // second 1 still there.
    EXPECT_EQ(items(l)[0], f(0.0));
    EXPECT_EQ(items(l)[1], i(1));
    // A missing item is an ordinary false result, on an empty list too, whereas pop() raises on an
    // empty list.
    EXPECT_EQ(lcall("remove", list({}), {i(1)}), FALSE_VAL);
}

TEST_F(CollectionMethods, SortOrdersNumbersOrStrings) {
    ObjList* numbers = list({i(3), f(1.5), i(2), i(-7), f(-0.5)});
    EXPECT_EQ(lcall("sort", numbers), TRUE_VAL);
    // Integers and floats sort together by value and each keeps its own type.
    EXPECT_EQ(items(numbers), (std::vector<Value>{i(-7), f(-0.5), f(1.5), i(2), i(3)}));

    // These words pin down byte order: the empty string first, "B" (0x42) before "a" (0x61), a
    // prefix before the longer word, and 0xff last. Comparing bytes as signed char would put 0xff
    // in front of the letters.
    std::vector<std::string> words{"b", "a", "ab", "", "\xff", "B"};
    ObjList* strings = list({});
    for (const std::string& w : words) list_append(strings, make_obj(copy_string(w.data(), w.size())));
    lcall("sort", strings);
    std::vector<std::string> sorted;
    for (Value v : items(strings)) sorted.push_back(text_of(v));
    EXPECT_EQ(sorted, (std::vector<std::string>{"", "B", "a", "ab", "b", "\xff"}));

    // Integers and floats count as one kind, but a string beside a number, or a nil beside one,
    // makes the list unsortable.
    const char* message = "Method 'sort()' requires a homogeneous list of numbers or a homogeneous list of strings.";
    EXPECT_TRUE(is_raised(lcall("sort", list({i(1), keep_str("a")})), "ERR_TYPE_MISMATCH", message));
    EXPECT_TRUE(is_raised(lcall("sort", list({i(1), NIL_VAL})), "ERR_TYPE_MISMATCH", message));
    EXPECT_EQ(lcall("sort", list({NIL_VAL})), TRUE_VAL);  // one item: nothing to compare
}

// Puts 9000 integers through sort(): 3000 scattered ones, 3000 rising and 3000 falling, shapes
// that can upset a sort's choice of pivot or its recursion. std::sort() on the same numbers
// supplies the expected order.
TEST_F(CollectionMethods, SortHandlesLargeAndOrderedLists) {
    std::vector<int32_t> values;
    uint32_t x = 12345;
    for (int n = 0; n < 3000; ++n) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on every run. The
        // shift leaves at most 24 bits, which keeps the cast non-negative and the remainder within
        // 0 to 99.
        x = x * 1103515245u + 12345u;
        values.push_back(static_cast<int32_t>(x >> 8) % 100);  // many repeats
    }
    for (int n = 0; n < 3000; ++n) values.push_back(n);  // an ordered run
    for (int n = 3000; n > 0; --n) values.push_back(n);  // and a reversed one
    ObjList* l = list({});
    for (int32_t v : values) list_append(l, i(v));
    lcall("sort", l);
    std::sort(values.begin(), values.end());
    // Stops the test on a wrong count, because the loop below indexes the list by the size of the
    // vector.
    ASSERT_EQ(l->count, static_cast<int32_t>(values.size()));
    for (size_t k = 0; k < values.size(); ++k) ASSERT_EQ(l->items[k], i(values[k])) << k;
}

TEST_F(CollectionMethods, ClearKeepsTheCapacity) {
    ObjList* l = list({i(1), i(2), i(3)});
    Value* array = l->items;
    // Read from the list instead of written as a number, so the test does not depend on how
    // list_append() grows the array.
    int32_t capacity = l->capacity;
    EXPECT_EQ(lcall("clear", l), NIL_VAL);
    EXPECT_EQ(l->count, 0);
    for (int n = 0; n < capacity; ++n) lcall("append", l, {i(n)});
    // Refilling to exactly the old capacity must leave the pointer alone; a clear() that released
    // the array would also start again from a smaller capacity.
    EXPECT_EQ(l->items, array);
    EXPECT_EQ(l->capacity, capacity);
}

TEST_F(CollectionMethods, ReverseAppendAndSize) {
    ObjList* l = list({i(1), i(2), i(3)});
    EXPECT_EQ(lcall("reverse", l), TRUE_VAL);
    EXPECT_EQ(items(l), (std::vector<Value>{i(3), i(2), i(1)}));
    EXPECT_EQ(lcall("append", l, {NIL_VAL}), NIL_VAL);
    EXPECT_EQ(lcall("size", l), i(4));
    // append is only ever a list's method; another receiver is refused, not written to.
    EXPECT_TRUE(is_raised(call(TypeMethods::List, "append", keep_str("abc"), {i(1)}), "ERR_TYPE_MISMATCH",
                          "Internal error: 'append()' must be called on a list."));
}

TEST_F(CollectionMethods, CloneCopiesNestedCollectionsAndCopySharesThem) {
    ObjList* inner = list({i(1)});
    ObjMap* m = map();
    ObjList* outer = list({make_obj(inner), make_obj(m), make_obj(inner)});
    // The map is filled after it was put into the outer list. The list refers to the same object,
    // so the copies below see this entry.
    mcall("insert", m, {i(1), make_obj(inner)});

    Value shallow = lcall("copy", outer);
    EXPECT_NE(shallow, make_obj(outer));
    // The shallow copy is a new list holding the very same three object references.
    EXPECT_EQ(items(shallow), items(outer));

    Value deep = lcall("clone", outer);
    std::vector<Value> copied = items(deep);
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_NE(copied[0], make_obj(inner));
    EXPECT_EQ(items(copied[0]), items(inner));
    // Reachable twice, copied twice.
    EXPECT_NE(copied[0], copied[2]);
    ASSERT_TRUE(is_map(copied[1]));
    EXPECT_NE(copied[1], make_obj(m));
    Value in_map;
    // The integer key is unchanged by cloning, so it can be used to look up the copied value
    // inside the cloned map.
    ASSERT_TRUE(table_get(&as<ObjMap>(copied[1])->table, i(1), &in_map));
    EXPECT_NE(in_map, make_obj(inner));
    EXPECT_EQ(items(in_map), items(inner));
}

// The list becomes [1, itself, map] and the map leads back to the list under key 0. An object met
// again while its own copy is still being made must resolve to that copy, or the clone would
// descend until it hit the depth limit. This differs from an object that is merely reachable
// twice, which gets two copies.
TEST_F(CollectionMethods, CloneOfAStructureThatContainsItselfKeepsTheLoop) {
    ObjList* l = list({i(1)});
    list_append(l, make_obj(l));
    ObjMap* m = map();
    mcall("insert", m, {i(0), make_obj(l)});
    list_append(l, make_obj(m));

    Value copy = lcall("clone", l);
    std::vector<Value> c = items(copy);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[1], copy);
    Value back;
    ASSERT_TRUE(is_map(c[2]));
    ASSERT_TRUE(table_get(&as<ObjMap>(c[2])->table, i(0), &back));
    EXPECT_EQ(back, copy);
}

TEST_F(CollectionMethods, CloneRefusesTooDeepANesting) {
    // Builds a chain of depth lists, the outermost included: 1 gives [] and 3 gives [[[]]]. Only
    // the outermost goes through keep(); the others hang off it.
    auto nest = [&](int depth) {
        ObjList* top = list({});
        ObjList* at = top;
        for (int d = 1; d < depth; ++d) {
            ObjList* next = new_list();
            list_append(at, make_obj(next));
            at = next;
        }
        return top;
    };
    // Both sides of the limit are tested: kMaxCopyDepth levels still clone, one more raises.
    Value ok = lcall("clone", nest(kMaxCopyDepth));
    EXPECT_TRUE(is_list(ok));
    EXPECT_TRUE(is_raised(lcall("clone", nest(kMaxCopyDepth + 1)), "ERR_RECURSION_DEPTH_EXCEEDED",
                          "Structure too deeply nested for 'clone()'."));
}

// ---- maps ------------------------------------------------------------------------------

TEST_F(CollectionMethods, MapSizeKeysValuesItems) {
    ObjMap* m = map();
    for (int n = 1; n <= 3; ++n) mcall("insert", m, {i(n), i(n * 10)});
    // Removing the middle key leaves a gap in the table that size() and the three listing methods
    // have to skip. The second removal finds nothing and answers false.
    EXPECT_EQ(mcall("remove", m, {i(2)}), TRUE_VAL);
    EXPECT_EQ(mcall("remove", m, {i(2)}), FALSE_VAL);
    EXPECT_EQ(mcall("size", m), i(2));
    std::vector<Value> keys = items(mcall("keys", m));
    std::vector<Value> values = items(mcall("values", m));
    std::vector<Value> pairs = items(mcall("items", m));
    ASSERT_EQ(keys.size(), 2u);
    ASSERT_EQ(values.size(), 2u);
    ASSERT_EQ(pairs.size(), 2u);
    // No particular key order is assumed, only that the three lists agree by position: if keys[0]
    // is 3, then values[0] is 30 and pairs[0] is [3, 30].
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(values[k], i(as_int(keys[k]) * 10));
        EXPECT_EQ(items(pairs[k]), (std::vector<Value>{keys[k], values[k]}));
    }
}

TEST_F(CollectionMethods, MapGetAndPopDefaults) {
    ObjMap* m = map();
    Value key = keep_str("k");
    mcall("insert", m, {key, i(5)});
    EXPECT_EQ(mcall("get", m, {key}), i(5));
    // get() treats a missing key as nil when no default is given; pop() in the same situation
    // raises.
    EXPECT_EQ(mcall("get", m, {i(9)}), NIL_VAL);
    EXPECT_EQ(mcall("get", m, {i(9), i(0)}), i(0));
    EXPECT_EQ(mcall("get", map(), {i(9), TRUE_VAL}), TRUE_VAL);

    EXPECT_EQ(mcall("pop", m, {i(9), i(0)}), i(0));
    // Falling back to the default must not remove anything, so the one entry is still live.
    EXPECT_EQ(table_live_count(&m->table), 1);
    EXPECT_TRUE(is_raised(mcall("pop", m, {i(9)}), "ERR_KEY_NOT_FOUND", "Key not found in map for 'pop()'."));
    // The default is ignored when the key exists.
    EXPECT_EQ(mcall("pop", m, {key, i(0)}), i(5));
    EXPECT_EQ(mcall("contains", m, {key}), FALSE_VAL);
    EXPECT_TRUE(is_raised(mcall("pop", m, {key}), "ERR_KEY_NOT_FOUND", "Key not found in map for 'pop()'."));
}

TEST_F(CollectionMethods, MapKeysMustBeHashable) {
    ObjMap* m = map();
    Value bad = make_obj(list({}));
    Value other_map = make_obj(map());
    struct Case { const char* method; std::vector<Value> args; const char* message; };
    // The map is empty throughout, so the key has to be checked before the lookup; otherwise
    // contains() could answer false and pop() could return its default 0. The wording differs by
    // method and is matched as written.
    const Case cases[] = {
        {"insert", {bad, i(1)}, "Map key for 'insert()' must be an immutable type."},
        {"insert", {other_map, i(1)}, "Map key for 'insert()' must be an immutable type."},
        {"get", {bad}, "A map key can't be a list or a map."},
        {"contains", {other_map}, "A map key can't be a list or a map."},
        {"remove", {bad}, "Argument for 'remove()' must be a hashable key type."},
        {"pop", {bad, i(0)}, "Map key for 'pop()' must be a hashable type."},
    };
    for (const Case& c : cases) {
        // An initializer_list cannot be built from a vector, so the one- and two-argument calls
        // are spelled out.
        Value r = c.args.size() == 1 ? mcall(c.method, m, {c.args[0]}) : mcall(c.method, m, {c.args[0], c.args[1]});
        EXPECT_TRUE(is_raised(r, "ERR_TYPE_MISMATCH", c.message)) << c.method;
    }
}

// 1 and 1.0 are the same map key. The second insert overwrites the first value, and the entry is
// then found through either form.
TEST_F(CollectionMethods, MapFloatKeyReplacesTheEqualIntegerKey) {
    ObjMap* m = map();
    mcall("insert", m, {i(1), keep_str("int")});
    mcall("insert", m, {f(1.0), keep_str("float")});
    EXPECT_EQ(mcall("size", m), i(1));
    EXPECT_EQ(text_of(mcall("get", m, {i(1)})), "float");
    EXPECT_EQ(mcall("contains", m, {f(1.0)}), TRUE_VAL);
    EXPECT_EQ(mcall("contains", map(), {i(1)}), FALSE_VAL);
}

TEST_F(CollectionMethods, MapCopyCloneAndClear) {
    ObjMap* m = map();
    ObjList* inner = list({i(1)});
    mcall("insert", m, {keep_str("l"), make_obj(inner)});
    mcall("insert", m, {i(2), i(3)});
    // Leaves a tombstone in the table, which the copies are checked against below.
    mcall("remove", m, {i(2)});

    Value shallow = mcall("copy", m);
    Value deep = mcall("clone", m);
    Value v;
    // The key is found through a newly requested "l", because equal strings are interned to one
    // object.
    ASSERT_TRUE(table_get(&as<ObjMap>(shallow)->table, make_obj(copy_string("l")), &v));
    EXPECT_EQ(v, make_obj(inner));
    ASSERT_TRUE(table_get(&as<ObjMap>(deep)->table, make_obj(copy_string("l")), &v));
    EXPECT_NE(v, make_obj(inner));
    EXPECT_EQ(items(v), items(inner));
    // Tombstones are not copied.
    EXPECT_EQ(as<ObjMap>(shallow)->table.count, 1);

    EXPECT_EQ(mcall("clear", m), NIL_VAL);
    // Unlike a list's clear(), which keeps its array, the map gives up its entries altogether.
    EXPECT_EQ(m->table.capacity, 0);
    EXPECT_EQ(m->table.entries, nullptr);
    EXPECT_EQ(mcall("size", m), i(0));
}

// ---- arrays ----------------------------------------------------------------------------

TEST_F(CollectionMethods, ArrayShapeFillAndCopies) {
    Value dims[] = {i(3), i(4)};
    ObjArray* a = as<ObjArray>(keep(make_obj(new_array(2, dims))));
    Value self = make_obj(a);
    auto acall = [&](const char* name, std::initializer_list<Value> args = {}) {
        return call(TypeMethods::Array, name, self, args);
    };
    // On an array, this method ignores its argument and returns the receiver itself.
    EXPECT_EQ(acall("array", {i(99)}), self);
    EXPECT_EQ(acall("size"), i(12));
    EXPECT_EQ(acall("numdim"), i(2));
    EXPECT_EQ(items(acall("dim")), (std::vector<Value>{i(3), i(4)}));

    ObjList* inner = list({i(1)});
    // Every slot now refers to the same list object; fill() makes no copies.
    EXPECT_EQ(acall("fill", {make_obj(inner)}), NIL_VAL);
    for (int32_t k = 0; k < a->count; ++k) ASSERT_EQ(a->elements[k], make_obj(inner));

    Value shallow = acall("copy");
    Value deep = acall("clone");
    ASSERT_TRUE(is_obj_kind(ObjType::Array, shallow));
    ASSERT_TRUE(is_obj_kind(ObjType::Array, deep));
    EXPECT_EQ(as<ObjArray>(shallow)->count, 12);
    EXPECT_EQ(as<ObjArray>(shallow)->elements[11], make_obj(inner));
    // Each dimension is printed with a star after it, so this shows that the clone kept its 3 by 4
    // shape.
    EXPECT_EQ(printed(deep), "Array <3*4*>");
    Value e0 = as<ObjArray>(deep)->elements[0];
    EXPECT_NE(e0, make_obj(inner));
    EXPECT_EQ(items(e0), items(inner));
    // One shared list has become a separate copy in each of these two slots, as with a list that
    // holds an object twice.
    EXPECT_NE(e0, as<ObjArray>(deep)->elements[1]);
}

TEST_F(CollectionMethods, WrongArgumentCounts) {
    struct Case { TypeMethods type; const char* method; const char* message; };
    // Map insert() is the one entry given too few arguments; the others get too many. The extra
    // arguments are nils, and the count error is expected whatever their type.
    const Case cases[] = {
        {TypeMethods::List, "copy", "Method 'copy()' takes no arguments, but got 1."},
        {TypeMethods::List, "clone", "Method 'clone()' takes no arguments, but got 1."},
        {TypeMethods::List, "reverse", "Method 'reverse()' takes no arguments, but got 1."},
        {TypeMethods::List, "remove", "Method 'remove()' takes 1 argument, but got 2."},
        {TypeMethods::List, "contains", "Method 'contains()' takes 1 argument, but got 2."},
        {TypeMethods::List, "append", "Method 'append()' takes 1 argument, but got 2."},
        {TypeMethods::List, "size", "Method 'size()' takes no arguments, but got 1."},
        {TypeMethods::List, "sort", "Method 'sort()' takes no arguments, but got 1."},
        {TypeMethods::List, "clear", "Method 'clear()' takes no arguments, but got 1."},
        {TypeMethods::Map, "insert", "Method 'insert()' takes 2 arguments, but got 1."},
        {TypeMethods::Map, "size", "Method 'size()' takes no arguments, but got 1."},
        {TypeMethods::Map, "keys", "Method 'keys()' takes no arguments, but got 1."},
        {TypeMethods::Map, "values", "Method 'values()' takes no arguments, but got 1."},
        {TypeMethods::Map, "items", "Method 'items()' takes no arguments, but got 1."},
        {TypeMethods::Map, "get", "Method 'get()' takes 1 or 2 arguments, but got 3."},
        {TypeMethods::Map, "remove", "Method 'remove()' takes 1 argument, but got 2."},
        {TypeMethods::Map, "contains", "Method 'contains()' takes 1 argument, but got 2."},
        {TypeMethods::Map, "copy", "Method 'copy()' takes no arguments, but got 1."},
        {TypeMethods::Map, "clone", "Method 'clone()' takes no arguments, but got 1."},
        {TypeMethods::Map, "clear", "Method 'clear()' takes no arguments, but got 1."},
        {TypeMethods::Map, "pop", "Method 'pop()' takes 1 or 2 arguments, but got 3."},
        {TypeMethods::Array, "array", "Method 'array' expects 1 argument, but got 2."},
        {TypeMethods::Array, "numdim", "Method 'numdim' expects 0 arguments, but got 1."},
        {TypeMethods::Array, "dim", "Method 'dim' expects 0 arguments, but got 1."},
        {TypeMethods::Array, "fill", "Method 'fill' expects 1 argument, but got 2."},
        {TypeMethods::Array, "size", "Method 'size' expects 0 arguments, but got 1."},
        {TypeMethods::Array, "copy", "Method 'copy()' expects 0 arguments, but got 1."},
        {TypeMethods::Array, "clone", "Method 'clone()' expects 0 arguments, but got 1."},
    };
    Value dims[] = {i(2)};
    // The order must match the index chosen in the loop: list, map, array.
    Value receivers[] = {make_obj(list({})), make_obj(map()), keep(make_obj(new_array(1, dims)))};
    for (const Case& c : cases) {
        Value receiver = receivers[c.type == TypeMethods::List ? 0 : c.type == TypeMethods::Map ? 1 : 2];
        // One more argument than the method takes (the ones with 2 get 3 and so on).
        std::string m = c.message;
        // The messages end in a digit and a full stop, so the digit is the second character from
        // the end: "got 2." gives '2' - '0' = 2. A count of 10 or more would not be read
        // correctly.
        int argc = m[m.size() - 2] - '0';
        Value r = argc == 1 ? call(c.type, c.method, receiver, {NIL_VAL})
                : argc == 2 ? call(c.type, c.method, receiver, {NIL_VAL, NIL_VAL})
                            : call(c.type, c.method, receiver, {NIL_VAL, NIL_VAL, NIL_VAL});
        EXPECT_TRUE(is_raised(r, "ERR_INVALID_ARG_NUMBER", c.message)) << c.method;
    }
}

}  // namespace
