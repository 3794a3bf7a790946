/*
 * Tests the hash table behind maps, members and fields, and the set of interned strings in
 * vm.strings. The table cases fix when it grows, shrinks or only drops tombstones, and which
 * values count as the same key. Here count includes tombstones, while table_live_count gives the
 * real entries, so many checks look at both. The string cases show that equal bytes give one
 * object, also after joins, hash collisions, collections and growth. The last case follows an
 * instance's fields from inline slots to an allocated array.
 */
#include "vm_fixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class TableTest : public TableFixture {
protected:
    // Adds the keys from up to but not including to, each with ten times its value. Each key must
    // be new, as table_set returns false on an overwrite. A failed assert leaves only this helper,
    // not the calling test.
    void fill(int from, int to) {
        for (int i = from; i < to; ++i) ASSERT_TRUE(table_set(&table, make_int(i), make_int(i * 10)));
    }
};

}  // namespace

TEST(HashString, Fnv1a) {
    // With no bytes to mix in, the result is the FNV-1a start value.
    EXPECT_EQ(hash_string("", 0), 2166136261u);
    EXPECT_EQ(hash_string("a", 1), 0xE40C292Cu);
    EXPECT_EQ(hash_string("foobar", 6), 0xBF9CF968u);
}

TEST_F(TableTest, FirstInsertAllocatesEightSlots) {
    EXPECT_TRUE(table_set(&table, make_int(5), TRUE_VAL));
    EXPECT_EQ(table.capacity, 8);
    EXPECT_EQ(table.count, 1);
    Value v = NIL_VAL;
    EXPECT_TRUE(table_get(&table, make_int(5), &v));
    EXPECT_EQ(v, TRUE_VAL);
    EXPECT_FALSE(table_set(&table, make_int(5), FALSE_VAL));  // overwrite
    EXPECT_EQ(table.count, 1);
}

TEST_F(TableTest, SeventhInsertGrowsToSixteen) {
    // Six entries are three quarters of eight slots, the most the table takes before it rebuilds.
    // The seventh moves it to 16.
    fill(0, 6);
    EXPECT_EQ(table.capacity, 8);
    fill(6, 7);
    EXPECT_EQ(table.capacity, 16);
    EXPECT_EQ(table.count, 7);
    for (int i = 0; i < 7; ++i) {
        Value v;
        ASSERT_TRUE(table_get(&table, make_int(i), &v));
        EXPECT_EQ(as_int(v), i * 10);
    }
}

TEST_F(TableTest, SparseTableShrinksOnRebuild) {
    fill(0, 96);
    ASSERT_EQ(table.capacity, 128);
    // Deleting keeps the slot in use as a tombstone, so count stays at 96, the load limit of 128
    // slots.
    for (int i = 0; i < 96; ++i) ASSERT_TRUE(table_delete(&table, make_int(i)));
    EXPECT_EQ(table.count, 96);
    EXPECT_EQ(table.tombstones, 96);
    // This insertion passes the limit. The rebuild goes by live entries, of which there are none,
    // so the table gets smaller instead of doubling.
    EXPECT_TRUE(table_set(&table, make_int(1000), NIL_VAL));
    EXPECT_EQ(table.capacity, 64);
    EXPECT_EQ(table.count, 1);
    EXPECT_EQ(table.tombstones, 0);
}

TEST_F(TableTest, TableOfTombstonesRebuildsAtSameSize) {
    // Twelve is the load limit of 16 slots. Unlike the 128-slot table above, one this small keeps
    // its size.
    fill(0, 12);
    ASSERT_EQ(table.capacity, 16);
    for (int i = 0; i < 12; ++i) table_delete(&table, make_int(i));
    // All tombstones: the next insertion passes the load limit and only drops them.
    EXPECT_TRUE(table_set(&table, make_int(500), NIL_VAL));
    EXPECT_EQ(table.capacity, 16);
    EXPECT_EQ(table.count, 1);
    EXPECT_EQ(table.tombstones, 0);
}

TEST_F(TableTest, KeyIdentity) {
    table_set(&table, make_int(1), str("int"));
    // The int 1 and the double 1.0 are one key, so this replaces the value and returns false.
    EXPECT_FALSE(table_set(&table, box_double(1.0), str("float")));  // same key
    EXPECT_EQ(table_live_count(&table), 1);

    EXPECT_TRUE(table_set(&table, box_double(0.0), make_int(0)));
    EXPECT_TRUE(table_set(&table, box_double(-0.0), make_int(1)));  // a key of its own
    EXPECT_TRUE(table_set(&table, TRUE_VAL, make_int(2)));          // not the same as 1
    EXPECT_TRUE(table_set(&table, FALSE_VAL, make_int(3)));
    EXPECT_TRUE(table_set(&table, NIL_VAL, make_int(4)));
    // The six are 1, 0.0, -0.0, true, false and nil.
    EXPECT_EQ(table_live_count(&table), 6);

    Value v;
    ASSERT_TRUE(table_get(&table, make_int(1), &v));
    EXPECT_STREQ(as_cstring(v), "float");
    ASSERT_TRUE(table_get(&table, TRUE_VAL, &v));
    EXPECT_EQ(as_int(v), 2);
    ASSERT_TRUE(table_get(&table, box_double(-0.0), &v));
    EXPECT_EQ(as_int(v), 1);
    // Whatever the int 0 finds, it must not be the entry of -0.0, whose value is 1.
    EXPECT_FALSE(table_get(&table, make_int(0), &v) && as_int(v) == 1);

    // A NaN key is found only through the same bits.
    Value nan = box_double(std::nan(""));
    table_set(&table, nan, make_int(9));
    EXPECT_TRUE(table_get(&table, nan, &v));
    // Negating flips the sign bit, so this is still a NaN but a different key.
    EXPECT_FALSE(table_get(&table, box_double(-std::nan("")), &v));
}

TEST_F(TableTest, DeleteAndSlotWalk) {
    fill(0, 3);
    // A missing key leaves no tombstone.
    EXPECT_FALSE(table_delete(&table, make_int(77)));
    EXPECT_EQ(table.count, 3);
    EXPECT_EQ(table.tombstones, 0);
    ASSERT_TRUE(table_delete(&table, make_int(1)));
    EXPECT_EQ(table.count, 3);
    EXPECT_EQ(table.tombstones, 1);
    Value v;
    EXPECT_FALSE(table_get(&table, make_int(1), &v));

    int live = 0;
    bool tombstone_seen = false;
    for (int32_t i = 0; i < table.capacity; ++i) {
        Value key, value;
        if (table_get_at(&table, i, &key, &value)) {
            ++live;
        } else if (is_true(table.entries[i].value)) {
            // A tombstone is a slot without a live key whose value is true; that is how it differs
            // from a slot never used.
            tombstone_seen = true;
        }
    }
    EXPECT_EQ(live, 2);
    EXPECT_TRUE(tombstone_seen);
    Value key;
    // The walk accepts any index and reports false outside 0 to capacity - 1.
    EXPECT_FALSE(table_get_at(&table, table.capacity, &key, &v));
    EXPECT_FALSE(table_get_at(&table, -1, &key, &v));

    // A deleted key comes back into its tombstone.
    EXPECT_TRUE(table_set(&table, make_int(1), NIL_VAL));
    // The slot was already counted, so reusing it leaves count at 3.
    EXPECT_EQ(table.count, 3);
    EXPECT_EQ(table.tombstones, 0);
}

TEST_F(TableTest, AddAllCopiesLiveEntries) {
    fill(0, 5);
    table_delete(&table, make_int(2));
    Table to;
    init_table(&to);
    table_add_all(&table, &to);
    // Five entries less the deleted one; the tombstone is not carried over.
    EXPECT_EQ(table_live_count(&to), 4);
    Value v;
    EXPECT_FALSE(table_get(&to, make_int(2), &v));
    EXPECT_TRUE(table_get(&to, make_int(4), &v));
    free_table(&to);
}

TEST_F(TableTest, HashableValues) {
    EXPECT_FALSE(is_hashable(make_obj(new_list())));
    EXPECT_FALSE(is_hashable(make_obj(new_map())));
    EXPECT_TRUE(is_hashable(str("s")));
    EXPECT_TRUE(is_hashable(make_int(1)));
    EXPECT_TRUE(is_hashable(make_obj(new_instance(nullptr))));
}

TEST_F(TableTest, ObjectKeysByIdentity) {
    // Both instances are without fields, so only their addresses tell them apart.
    ObjInstance* a = new_instance(nullptr);
    ObjInstance* b = new_instance(nullptr);
    table_set(&table, make_obj(a), make_int(1));
    table_set(&table, make_obj(b), make_int(2));
    Value v;
    ASSERT_TRUE(table_get(&table, make_obj(b), &v));
    EXPECT_EQ(as_int(v), 2);
    EXPECT_EQ(table_live_count(&table), 2);
}

TEST_F(VmTest, StringsAreInterned) {
    ObjString* a = copy_string("hello", 5);
    ObjString* b = copy_string("hello");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, copy_string("hellO"));
    EXPECT_EQ(a->length, 5u);
    EXPECT_EQ(a->hash, hash_string("hello", 5));
    EXPECT_EQ(a->chars()[5], '\0');
    EXPECT_EQ(table_find_string(&vm.strings, "hello", 5, a->hash), a);
    // A lookup never adds: a string that was not made before gives null.
    EXPECT_EQ(table_find_string(&vm.strings, "nope", 4, hash_string("nope", 4)), nullptr);

    // take_string gives its buffer back whether or not the string existed.
    uint64_t before = vm.bytes_allocated;
    // Six bytes are five characters and the NUL. The buffer comes from the counting allocator
    // because take_string releases it there, and the byte count returns to its old value only if
    // both sizes agree.
    char* buffer = static_cast<char*>(ReallocAlloc(nullptr, 0, 6));
    std::memcpy(buffer, "hello", 6);
    EXPECT_EQ(take_string(buffer, 5), a);
    EXPECT_EQ(vm.bytes_allocated, before);

    char* fresh = static_cast<char*>(ReallocAlloc(nullptr, 0, 4));
    std::memcpy(fresh, "new", 4);
    ObjString* made = take_string(fresh, 3);
    EXPECT_STREQ(made->chars(), "new");
    EXPECT_EQ(made, copy_string("new"));

    // Bytes after a NUL count.
    ObjString* with_nul = copy_string("a\0b", 3);
    EXPECT_NE(with_nul, copy_string("a"));
    EXPECT_EQ(with_nul->length, 3u);
}

// A joined string's hash carries on from its left part's, short or long; a
// string made again after its collection takes the set's place once.
TEST_F(VmTest, JoinedAndRemadeStringsAreInterned) {
    ObjString* left = copy_string("key");
    // Keeps left reachable while the joins below allocate.
    push(make_obj(left));
    EXPECT_EQ(append_to_string(left, "42", 2), copy_string("key42"));
    EXPECT_EQ(concat_strings("ke", 2, "y42", 3), copy_string("key42"));
    EXPECT_EQ(append_to_string(left, "", 0), left);
    std::string long_text = "key" + std::string(300, 'x');
    // Skips the three letters left already holds and appends only the 300 x's.
    ObjString* joined = append_to_string(left, long_text.c_str() + 3, 300);
    EXPECT_EQ(joined, copy_string(long_text.c_str(), long_text.size()));
    EXPECT_EQ(joined->hash, hash_string(long_text.c_str(), long_text.size()));
    pop();

    vm.gc_enabled = true;
    for (int round = 0; round < 3; ++round) {
        // Nothing refers to these strings, so each round's collection removes them and the next
        // round has to make them again.
        for (int i = 0; i < 200; ++i) copy_string(("gone" + std::to_string(i)).c_str());
        collect_garbage();
    }
    // Taken after the last collection, so the string remade below must raise it by exactly one,
    // and the lookups after it by nothing.
    const int32_t live = table_live_count(&vm.strings);
    ObjString* remade = copy_string("gone7");
    push(make_obj(remade));
    EXPECT_EQ(table_live_count(&vm.strings), live + 1);
    EXPECT_EQ(copy_string("gone7"), remade);
    EXPECT_EQ(table_find_string(&vm.strings, "gone7", 5, hash_string("gone7", 5)), remade);
    EXPECT_EQ(table_live_count(&vm.strings), live + 1);
    pop();
}

// The set keeps each string's hash in its slot: strings of one hash and one
// length are still told apart by their bytes, at every length the byte
// compare treats its own way, and every string is found again after the set
// has grown many times over (nothing is collected here).
TEST_F(VmTest, InternedStringsOfOneHashStayApart) {
    const char* pairs[][2] = {{"ahikxw", "arjtra"},
                              {"k00268088", "k01392106"},
                              {"long-key-number-00162789", "long-key-number-00379192"}};
    std::vector<ObjString*> seconds;
    for (const auto& pair : pairs) {
        const size_t n = std::strlen(pair[0]);
        // Guards the test data: if the hashes of a pair differed, the checks below would pass
        // without testing a collision.
        ASSERT_EQ(hash_string(pair[0], n), hash_string(pair[1], n)) << pair[0];
        ObjString* first = copy_string(pair[0]);
        ObjString* second = copy_string(pair[1]);
        EXPECT_NE(first, second);
        EXPECT_STREQ(second->chars(), pair[1]);
        EXPECT_EQ(copy_string(pair[0]), first);
        EXPECT_EQ(copy_string(pair[1]), second);
        // The second of each pair is kept because it had to be placed beside a string with the
        // same hash.
        seconds.push_back(second);
    }
    const int32_t capacity = vm.strings.capacity;
    std::vector<ObjString*> made;
    for (int i = 0; i < 5000; ++i) made.push_back(copy_string(("s" + std::to_string(i)).c_str()));
    // Eight times the capacity means at least three doublings, so the entries were moved several
    // times.
    EXPECT_GE(vm.strings.capacity, 8 * capacity);
    for (int i = 0; i < 5000; ++i) EXPECT_EQ(copy_string(("s" + std::to_string(i)).c_str()), made[i]) << i;
    for (size_t k = 0; k < seconds.size(); ++k) {
        const char* text = pairs[k][1];
        EXPECT_EQ(table_find_string(&vm.strings, text, std::strlen(text), hash_string(text, std::strlen(text))),
                  seconds[k]);
    }
}

TEST_F(VmTest, InstanceFieldsUseInlineSlotsUpToSix) {
    ObjInstance* instance = new_instance(nullptr);
    push(make_obj(instance));
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g"};
    Value keys[7];
    // The names are interned before the byte count is read, so the count below shows only what the
    // fields table allocates.
    for (int i = 0; i < 7; ++i) keys[i] = str(names[i]);
    uint64_t before = vm.bytes_allocated;
    for (int i = 0; i < 6; ++i) table_set(&instance->fields, keys[i], make_int(i));
    EXPECT_EQ(vm.bytes_allocated, before);
    EXPECT_EQ(instance->fields.entries, instance->inline_slots);
    // Six fields are the load limit of the eight inline slots. The seventh moves the table to 16
    // allocated slots, which it owns, so borrowed drops to 0.
    table_set(&instance->fields, keys[6], make_int(6));
    EXPECT_GT(vm.bytes_allocated, before);
    EXPECT_NE(instance->fields.entries, instance->inline_slots);
    EXPECT_EQ(instance->fields.borrowed, 0);
    EXPECT_EQ(instance->fields.capacity, 16);
    Value v;
    // The first field must have survived the move.
    ASSERT_TRUE(table_get(&instance->fields, keys[0], &v));
    EXPECT_EQ(as_int(v), 0);
    pop();
}
