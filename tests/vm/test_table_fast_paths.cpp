// Object keys and integer keys have their own probes; these cases pin them to
// the general key rules, and check that instance field slots live and die
// with their instance.
#include "vm_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class FastPathTest : public TableFixture {
protected:
    // Distinct interned strings whose home slot in an 8-slot table is the same.
    std::vector<Value> colliding_names(int n) {
        std::vector<Value> names;
        uint32_t home = hash_string("n0", 2) & 7;
        for (int i = 0; static_cast<int>(names.size()) < n; ++i) {
            std::string s = "n" + std::to_string(i);
            if ((hash_string(s.data(), s.size()) & 7) == home) names.push_back(str(s.c_str()));
        }
        return names;
    }
};

}  // namespace

TEST_F(FastPathTest, KeyMatchingFollowsTheGeneralRules) {
    Value a = str("a");
    Value b = str("b");
    struct Case {
        const char* what;
        Value stored;
        Value probe;
        bool same;
    } cases[] = {
        {"int finds whole float", box_double(1.0), make_int(1), true},
        {"whole float finds int", make_int(1), box_double(1.0), true},
        {"int misses fraction", box_double(1.5), make_int(1), false},
        {"int 0 finds -0.0", box_double(-0.0), make_int(0), true},
        {"0.0 misses -0.0", box_double(-0.0), box_double(0.0), false},
        {"-0.0 misses 0.0", box_double(0.0), box_double(-0.0), false},
        {"int misses true", TRUE_VAL, make_int(1), false},
        {"true misses int", make_int(1), TRUE_VAL, false},
        {"int misses other int", make_int(2), make_int(3), false},
        {"string finds itself", a, a, true},
        {"string misses another", a, b, false},
        {"int misses string", a, make_int(static_cast<int32_t>(as_string(a)->hash)), false},
        {"string misses int", make_int(static_cast<int32_t>(as_string(a)->hash)), a, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t;
        init_table(&t);
        table_set(&t, c.stored, make_int(1));
        Value v = NIL_VAL;
        EXPECT_EQ(table_get(&t, c.probe, &v), c.same);
        EXPECT_EQ(table_find_entry(t.entries, t.capacity, c.probe)->key == c.stored, c.same);
        EXPECT_EQ(table_set(&t, c.probe, make_int(2)), !c.same);  // overwrite when same
        if (c.same) {
            EXPECT_EQ(table_find_entry(t.entries, t.capacity, c.probe)->key, c.probe);  // key and all
        }
        EXPECT_EQ(table_live_count(&t), c.same ? 1 : 2);
        EXPECT_TRUE(table_delete(&t, c.probe));
        EXPECT_EQ(table_get(&t, c.stored, &v), !c.same);
        free_table(&t);
    }
}

TEST_F(FastPathTest, StringKeysPastTombstones) {
    std::vector<Value> n = colliding_names(4);
    for (int i = 0; i < 3; ++i) table_set(&table, n[i], make_int(i));
    ASSERT_EQ(table.capacity, 8);
    table_delete(&table, n[0]);
    table_delete(&table, n[1]);

    // The probe steps over both tombstones to the third key.
    Value v;
    ASSERT_TRUE(table_get(&table, n[2], &v));
    EXPECT_EQ(as_int(v), 2);
    EXPECT_FALSE(table_get(&table, n[0], &v));

    // Setting a present key overwrites it rather than filling a tombstone.
    EXPECT_FALSE(table_set(&table, n[2], make_int(20)));
    EXPECT_EQ(table.tombstones, 2);
    EXPECT_TRUE(table_delete(&table, n[2]));
    EXPECT_FALSE(table_get(&table, n[2], &v));

    // A new key takes the first tombstone on its path.
    Entry* first = table_find_entry(table.entries, table.capacity, n[3]);
    EXPECT_TRUE(table_set(&table, n[3], make_int(3)));
    EXPECT_EQ(first->key, n[3]);
    EXPECT_EQ(table.count, 3);
    EXPECT_EQ(table.tombstones, 2);
}

TEST_F(FastPathTest, InsertionsFillAnEmptyTableWithSlots) {
    // An instance's inline slots: capacity 8, count 0, nothing allocated yet.
    ObjInstance* instance = new_instance(nullptr);
    push(make_obj(instance));
    std::vector<Value> n = colliding_names(3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(table_set(&instance->fields, n[i], make_int(i)));
    EXPECT_EQ(instance->fields.count, 3);
    for (int i = 0; i < 3; ++i) {
        Value v;
        ASSERT_TRUE(table_get(&instance->fields, n[i], &v));
        EXPECT_EQ(as_int(v), i);
    }
    pop();
}

TEST_F(FastPathTest, RebuildPlacesKeysWhereAProbeWould) {
    // Integer keys sharing home slots, a whole float, strings and
    // tombstones: after the rebuild every key sits where probing the new
    // slot array for it, key by key in the old slot order, would put it.
    for (int ints : {40, 4000}) {
        SCOPED_TRACE(ints);
        Table t;
        init_table(&t);
        std::vector<Value> keys;
        for (int i = 0; i < ints; ++i) keys.push_back(make_int(i * 16 + 7));
        for (int i = 0; i < 3; ++i) keys.push_back(make_int(-1 - (i << 20)));  // home in the last slot: wraps
        keys.push_back(box_double(3.0));
        for (Value n : colliding_names(5)) keys.push_back(n);
        for (int i = 0; i < ints / 8; ++i) keys.push_back(str(("s" + std::to_string(i)).c_str()));
        for (size_t i = 0; i < keys.size(); ++i) table_set(&t, keys[i], make_int(static_cast<int32_t>(i)));
        for (int i = 0; i < ints; i += 3) table_delete(&t, keys[i]);

        std::vector<Entry> old(t.entries, t.entries + t.capacity);
        ASSERT_GT(t.tombstones, 0);
        table_adjust_capacity(&t, t.capacity * 2);
        const int32_t capacity = t.capacity;
        std::vector<Entry> want(static_cast<size_t>(capacity), Entry{EMPTY_VAL, NIL_VAL});
        for (const Entry& e : old) {
            if (is_empty(e.key)) continue;
            *table_find_entry(want.data(), capacity, e.key) = e;
        }
        EXPECT_EQ(t.tombstones, 0);
        int32_t misplaced = 0;
        for (int32_t i = 0; i < capacity; ++i)
            if (t.entries[i].key != want[i].key || t.entries[i].value != want[i].value) ++misplaced;
        EXPECT_EQ(misplaced, 0);
        Value v = NIL_VAL;
        EXPECT_TRUE(table_get(&t, make_int(3), &v));  // the whole float, found by its integer
        EXPECT_FALSE(table_get(&t, keys[0], &v));
        EXPECT_TRUE(table_get(&t, keys[1], &v));
        EXPECT_EQ(as_int(v), 1);
        free_table(&t);
    }
}

namespace {

// Collection switched on, the start-up heap frozen.
class FieldSlotsTest : public VmTest {
protected:
    void SetUp() override {
        VmTest::SetUp();
        freeze_startup_heap();
        vm.gc_enabled = true;
    }
};

}  // namespace

TEST_F(FieldSlotsTest, FieldValuesSurviveInlineAndGrown) {
    ObjInstance* instance = new_instance(nullptr);
    push(make_obj(instance));
    std::vector<ObjList*> lists;
    // Six fields fit the inline slots; the seventh moves them to an array.
    for (int i = 0; i < 7; ++i) {
        std::string name = "field" + std::to_string(i);
        push(str(name.c_str()));
        ObjList* list = new_list();
        push(make_obj(list));
        table_set(&instance->fields, peek(1), peek(0));
        drop(2);
        lists.push_back(list);
        collect_garbage();
        for (ObjList* l : lists) ASSERT_TRUE(in_object_list(vm.objects, l)) << "after field " << i;
    }
    EXPECT_NE(instance->fields.entries, instance->inline_slots);

    // A tombstone among the fields is skipped, its old value let go.
    table_delete(&instance->fields, make_obj(copy_string("field3")));
    collect_garbage();
    EXPECT_FALSE(in_object_list(vm.objects, lists[3]));
    EXPECT_TRUE(in_object_list(vm.objects, lists[6]));

    pop();
    collect_garbage();
    EXPECT_EQ(vm.objects, nullptr);  // the grown array went with its instance
}

TEST_F(FieldSlotsTest, ReleaseLeavesAnInstanceWhole) {
    for (int fields : {2, 7}) {
        SCOPED_TRACE(fields);
        ObjInstance* instance = new_instance(nullptr);
        push(make_obj(instance));
        for (int i = 0; i < fields; ++i) {
            std::string name = "f" + std::to_string(i);
            push(str(name.c_str()));
            table_set(&instance->fields, peek(0), make_int(i));
            pop();
        }
        Entry* entries = instance->fields.entries;
        release_object(instance);
        EXPECT_EQ(instance->fields.entries, entries);
        EXPECT_EQ(table_live_count(&instance->fields), fields);
        Value v;
        ASSERT_TRUE(table_get(&instance->fields, str("f1"), &v));
        EXPECT_EQ(as_int(v), 1);
        pop();
        collect_garbage();
        EXPECT_EQ(vm.objects, nullptr);
    }
}
