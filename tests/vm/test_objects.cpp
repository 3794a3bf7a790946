/*
 * Checks the heap objects of the VM and three pieces next to them: iter_store, the building of
 * runtime errors and the event ring. Object tests create something and read its fields directly,
 * which pins the sizes, growth steps and start values other code depends on. The iter_store tests
 * lay out three operands on the VM stack, call it once, and judge it by its return code and by
 * what it leaves on the stack. Errors appear as exception objects, either returned or left on top
 * of the stack.
 */
#include "vm_fixture.h"

#include "core/error.h"
#include "core/event_ring.h"
#include "core/opcodes.h"

#include <string>

class ObjectsTest : public VmTest {};

TEST_F(ObjectsTest, StringHelpers) {
    ObjString* s = copy_string("kivo");
    // Pointer equality is enough, because equal strings are one interned object.
    EXPECT_EQ(string_char_at(s, 1), copy_string("i"));
    // Only the first character of the replacement is used: "Xyz" puts X at index 0 and the rest is
    // ignored.
    ObjString* changed = string_set_char(s, 0, copy_string("Xyz"));
    EXPECT_STREQ(changed->chars(), "Xivo");
    EXPECT_EQ(changed, copy_string("Xivo"));
    EXPECT_STREQ(s->chars(), "kivo");  // strings never change in place
    // Index 4 is one past the end of "kivo". Reading there gives the empty string, and writing out
    // of range gives back the same string.
    EXPECT_EQ(string_char_at(s, 4)->length, 0u);
    EXPECT_EQ(string_set_char(s, -1, copy_string("z")), s);

    ObjList* list = new_list();
    list_append(list, NIL_VAL);
    list_append(list, NIL_VAL);
    struct Case { Value collection; int32_t index; bool in; };
    // Valid indices run from 0 to length - 1, so a four-letter string accepts 3 and refuses 4. An
    // empty string has no valid index, and a value that is no collection is refused, not an error.
    const Case cases[] = {
        {make_obj(s), 0, true}, {make_obj(s), 3, true}, {make_obj(s), 4, false}, {make_obj(s), -1, false},
        {make_obj(list), 1, true}, {make_obj(list), 2, false}, {make_obj(copy_string("")), 0, false},
        {make_int(3), 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(index_in_range(c.collection, c.index), c.in) << c.index;
}

TEST_F(ObjectsTest, ListGrowsToEightThenDoubles) {
    ObjList* list = new_list();
    int capacities[20];
    for (int i = 0; i < 20; ++i) {
        list_append(list, make_int(i));
        // Records the capacity after each append, so capacities[8] belongs to the ninth item, the
        // first that does not fit in eight slots.
        capacities[i] = list->capacity;
    }
    EXPECT_EQ(capacities[0], 8);
    EXPECT_EQ(capacities[7], 8);
    EXPECT_EQ(capacities[8], 16);
    EXPECT_EQ(capacities[16], 32);
    list_store_item(list, 3, make_int(99));
    EXPECT_EQ(as_int(list_get_item(list, 3)), 99);
}

TEST_F(ObjectsTest, ArraysAndStrides) {
    Value dims[3] = {make_int(2), make_int(3), make_int(4)};
    ObjArray* a = new_array(3, dims);
    EXPECT_EQ(a->count, 24);
    EXPECT_EQ(a->dim_count, 3);
    // A stride is the product of the dimensions to its right: 3*4 = 12, then 4, then 1. Element
    // (1,2,3) sits at 1*12 + 2*4 + 3 = 23, the last of the 24.
    EXPECT_EQ(a->strides[0], 12);
    EXPECT_EQ(a->strides[1], 4);
    EXPECT_EQ(a->strides[2], 1);
    for (int i = 0; i < a->count; ++i) ASSERT_EQ(a->elements[i], make_int(0));
    // Each dimension is followed by a star, the last one too.
    EXPECT_EQ(printed(make_obj(a)), "Array <2*3*4*>");

    ObjArray* scalar = new_array(0, nullptr);
    // With no dimensions the product is 1, so there is a single element and no stride array.
    EXPECT_EQ(scalar->count, 1);
    EXPECT_EQ(scalar->strides, nullptr);
    EXPECT_EQ(array_strides(dims, 0), nullptr);

    Value odd[2] = {make_int(-3), make_int(5)};
    EXPECT_EQ(new_array(2, odd)->count, 0);  // a negative size makes an empty array
    EXPECT_EQ(new_array_object()->count, 0);
}

TEST_F(ObjectsTest, StructsAndTheirDefinitions) {
    ObjStructDef* def = new_struct_def(copy_string("P"), 2);
    EXPECT_EQ(def->field_count, 2);
    EXPECT_EQ(def->names[0], nullptr);
    EXPECT_EQ(def->defaults[1], NIL_VAL);
    // Defaults are set before the struct is made, because new_struct fills the fields from them at
    // that moment.
    def->defaults[0] = make_int(5);
    ObjStruct* s = new_struct(def);
    EXPECT_EQ(s->field_count, 2);
    EXPECT_EQ(s->fields()[0], make_int(5));
    EXPECT_EQ(s->fields()[1], NIL_VAL);
    EXPECT_EQ(new_struct_def(copy_string("E"), 0)->names, nullptr);
}

TEST_F(ObjectsTest, ClassesAndClosuresStartEmpty) {
    ObjClass* klass = new_class(copy_string("K"));
    EXPECT_EQ(klass->operator_mask, 0u);
    for (Value c : klass->constructors) EXPECT_EQ(c, EMPTY_VAL);
    ObjFunction* fn = new_function();
    // Must be set before new_closure, which sizes the closure's upvalue array from it. With a
    // count of zero there is no array at all.
    fn->upvalue_count = 3;
    ObjClosure* closure = new_closure(fn);
    EXPECT_EQ(closure->upvalue_count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(closure->upvalues[i], nullptr);
    EXPECT_EQ(new_closure(new_function())->upvalues, nullptr);
    ObjInstance* instance = new_instance(klass);
    EXPECT_EQ(instance->fields.capacity, 8);
    // The fields table starts on slots it does not own.
    EXPECT_EQ(instance->fields.borrowed, 1);
    EXPECT_EQ(instance->private_fields, nullptr);  // made with the first private field
}

// [collection, iterator, value] as ITER_STORE finds them.
class IterStoreTest : public ObjectsTest {
protected:
    // Empties the stack first, so stack_height afterwards shows just what this call left. The
    // codes seen below are 0 when the three operands remain for an indexed store, 1 when the store
    // is done, and 4 when an exception was raised.
    int run(Value collection, Value iterator, Value value) {
        vm.stack_top = vm.stack;
        push(collection);
        push(iterator);
        push(value);
        return iter_store();
    }
    std::string raised_message() {
        Value e = peek(0);
        // Without this check a test that expected an error would cast some other value to an
        // exception.
        if (!is_obj_kind(ObjType::Exception, e)) return "(no exception)";
        return as<ObjException>(e)->message->chars();
    }
};

TEST_F(IterStoreTest, NotAnIterator) {
    EXPECT_EQ(run(NIL_VAL, make_int(0), make_int(1)), 4);
    // All three operands are gone and the exception takes their place.
    EXPECT_EQ(stack_height(), 1);
    EXPECT_EQ(raised_message(), "Object is not iterable.");
    EXPECT_STREQ(as<ObjException>(peek(0))->name->chars(), "ERR_TYPE_MISMATCH");
}

TEST_F(IterStoreTest, ListStoresByIndex) {
    ObjList* list = new_list();
    list_append(list, make_int(0));
    ObjIterator* it = new_iterator(list);
    it->position = 0;
    EXPECT_EQ(run(make_obj(list), make_obj(it), make_int(7)), 0);
    EXPECT_EQ(stack_height(), 3);
    // The iterator's slot now holds its position as an int, so the stack reads [list, 0, 7].
    EXPECT_EQ(peek(1), make_int(0));
}

TEST_F(IterStoreTest, MapItself) {
    ObjMap* map = new_map();
    table_set(&map->table, make_int(1), make_int(10));
    // An iterator over a map counts raw table slots, not entries. Where the key lands depends on
    // its hash, so the test searches for the occupied slot.
    int slot = -1;
    for (int i = 0; i < map->table.capacity; ++i)
        if (!is_empty(map->table.entries[i].key)) slot = i;
    ObjIterator* it = new_iterator(map);
    it->position = slot;
    EXPECT_EQ(run(make_obj(map), make_obj(it), make_int(99)), 1);
    EXPECT_EQ(stack_height(), 1);
    Value v;
    ASSERT_TRUE(table_get(&map->table, make_int(1), &v));
    EXPECT_EQ(v, make_int(99));

    // The map has one entry, so the next slot must be free; the modulo wraps round when the entry
    // is in the last one.
    it->position = (slot + 1) % map->table.capacity;  // an empty slot
    EXPECT_EQ(run(make_obj(map), make_obj(it), make_int(1)), 4);
    EXPECT_EQ(raised_message(), "Map iteration index out of range.");
    it->position = 1000;
    EXPECT_EQ(run(make_obj(map), make_obj(it), make_int(1)), 4);
    EXPECT_EQ(stack_height(), 1);
}

TEST_F(IterStoreTest, MapIntoAnotherCollectionGivesTheKey) {
    ObjMap* map = new_map();
    table_set(&map->table, make_int(5), make_int(50));
    int slot = -1;
    for (int i = 0; i < map->table.capacity; ++i)
        if (!is_empty(map->table.entries[i].key)) slot = i;
    ObjIterator* it = new_iterator(map);
    it->position = slot;
    ObjList* other = new_list();
    // The collection is not the map being iterated, so nothing is stored in the map. The iterator
    // is replaced by the key at its slot, here 5.
    EXPECT_EQ(run(make_obj(other), make_obj(it), NIL_VAL), 0);
    EXPECT_EQ(peek(1), make_int(5));
    // The iterator still points at this slot, which no longer holds a key, so the same call must
    // now raise.
    table_delete(&map->table, make_int(5));
    EXPECT_EQ(run(make_obj(other), make_obj(it), NIL_VAL), 4);
    EXPECT_EQ(raised_message(), "Map iteration index out of range.");
}

TEST_F(ObjectsTest, RuntimeErrorBuildsTheException) {
    Value e = vm_runtime_error(ERR_NAME_NOT_FOUND, "Undefined variable '%s'.", "x");
    ASSERT_TRUE(is_obj_kind(ObjType::Exception, e));
    ObjException* ex = as<ObjException>(e);
    EXPECT_STREQ(ex->name->chars(), "ERR_NAME_NOT_FOUND");
    EXPECT_STREQ(ex->message->chars(), "Undefined variable 'x'.");
    EXPECT_EQ(ex->trace->count, 0);
    // The exception is returned, not pushed.
    EXPECT_EQ(stack_height(), 0);
    EXPECT_EQ(ex->message, copy_string("Undefined variable 'x'."));  // interned

    // Codes outside the known range, above or below, get a fixed name.
    EXPECT_STREQ(as<ObjException>(vm_runtime_error(42, "x"))->name->chars(), "InvalidErrorCode");
    EXPECT_STREQ(as<ObjException>(vm_runtime_error(-1, "x"))->name->chars(), "InvalidErrorCode");

    std::string long_text(5000, 'a');
    ObjException* cut = as<ObjException>(vm_runtime_error(ERR_UNKNOWN, "%s", long_text.c_str()));
    // A long message is cut to 1023 bytes, not refused.
    EXPECT_EQ(cut->message->length, 1023u);
}

TEST_F(ObjectsTest, RuntimeErrorPointsTheFrameAtThrow) {
    ObjFunction* fn = new_function();
    vm.frames[0] = CallFrame{nullptr, vm.stack, new_closure(fn), nullptr};
    vm.frame_count = 1;
    vm_runtime_error(ERR_UNKNOWN, "boom");
    ASSERT_NE(vm.frames[0].ip, nullptr);
    // The frame's ip starts null and must end on a THROW byte, so execution that goes on from the
    // frame raises the exception.
    EXPECT_EQ(*vm.frames[0].ip, static_cast<uint8_t>(Opcode::THROW));
    // Removes the hand-made frame, so nothing afterwards takes it for a running call.
    vm.frame_count = 0;
}

TEST(ErrorCodes, Names) {
    EXPECT_STREQ(error_code_name(ERR_NO_ERROR), "ERR_NO_ERROR");
    EXPECT_STREQ(error_code_name(ERR_TYPE_MISMATCH), "ERR_TYPE_MISMATCH");
    EXPECT_STREQ(error_code_name(ERR_INVALID_FORMAT), "ERR_INVALID_FORMAT");
    EXPECT_STREQ(error_code_name(ERR_TIME_OUT), "ERR_TIME_OUT");
    EXPECT_STREQ(error_code_name(30), "InvalidErrorCode");
}

TEST_F(ObjectsTest, EventRingHoldsAtMost127) {
    ASSERT_TRUE(event_ring.initialised.load());
    EXPECT_FALSE(events_pending());
    for (uint32_t i = 0; i < 127; ++i)
        ASSERT_TRUE(event_ring_push(VmEvent{EVENT_TIMER, event_timestamp_us(), i, i}));
    // The 128th event is refused and counted in dropped, not in pushed. The waiting events stay,
    // so the tail slot still holds the first one.
    EXPECT_FALSE(event_ring_push(VmEvent{EVENT_TIMER, 0, 127, 127}));
    EXPECT_EQ(event_ring.pushed, 127u);
    EXPECT_EQ(event_ring.dropped, 1u);
    EXPECT_TRUE(events_pending());
    // A flag, not a count: it is 1 with 127 events waiting.
    EXPECT_EQ(event_ring.pending.load(), 1);
    EXPECT_EQ(event_ring.slots[event_ring.tail].word1, 0u);
}

// Uses plain TEST because it starts and ends the VM itself. After free_vm a push must fail without
// leaving anything pending, and a new init_vm makes the ring usable again.
TEST(EventRing, RefusesPushesWhileNotInitialised) {
    init_vm();
    free_vm();
    EXPECT_FALSE(event_ring_push(VmEvent{EVENT_GPIO, 0, 4, 1}));
    EXPECT_FALSE(events_pending());
    init_vm();
    EXPECT_TRUE(event_ring_push(VmEvent{EVENT_GPIO, 0, 4, 1}));
    free_vm();
}
