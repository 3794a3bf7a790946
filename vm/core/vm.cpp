/*
 * Holds the one process-wide VM and takes it from blank to ready and back. init_vm blanks the
 * fields, allocates the frame array and runs the registration functions; free_vm stops the
 * subsystems, releases tables, objects and buffers, then blanks the fields again. Both go through
 * reset_state, which only overwrites, so anything that owns memory must be released before it
 * runs.
 */
#include "core/vm.h"

#include "core/event_ring.h"
#include "core/memory.h"
#include "core/native.h"
#include "core/subsystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

VM vm;

// Flushes standard output first, so that what the program printed comes out ahead of the message.
// push calls this before it writes, so the array is still intact here.
[[noreturn]] void stack_overflow() {
    std::fflush(stdout);
    std::fprintf(stderr, "VM: value stack overflow\n");
    std::exit(1);
}

// The enumerator is the index: Integer is 0, Array is 10. A value cast from outside that range
// gives null.
Table* method_table(TypeMethods which) {
    int i = static_cast<int>(which);
    if (i < 0 || i >= kTypeMethodTables) return nullptr;
    return &vm.type_methods[i];
}

// These indices are the only link between a kind and its table, so a new kind needs a case here
// and a larger kAbstractKinds.
Table* abstract_member_table(AbstractKind kind) {
    switch (kind) {
    case AbstractKind::Bytes: return &vm.abstract_members[0];
    case AbstractKind::Sprite: return &vm.abstract_members[1];
    case AbstractKind::GridMap: return &vm.abstract_members[2];
    case AbstractKind::Scene: return &vm.abstract_members[3];
    case AbstractKind::LedStrip: return &vm.abstract_members[4];
    }
    return nullptr;
}

// Frees nothing. method_epoch and globals_layout are left out because they must keep counting
// across VMs; the gray stack is handled by the callers.
static void reset_state() {
    vm.stack_top = vm.stack;
    vm.frames = nullptr;
    vm.frame_count = 0;
    vm.frame_capacity = 0;
    init_table(&vm.globals);
    init_table(&vm.modules);
    for (ObjModule*& m : vm.module_cache) m = nullptr;
    init_table(&vm.strings);
    for (ObjString*& s : vm.operator_names) s = nullptr;
    vm.list_append_name = nullptr;
    vm.map_remove_name = nullptr;
    vm.int_to_string_name = nullptr;
    for (Table& t : vm.type_methods) init_table(&t);
    for (Table& t : vm.abstract_members) init_table(&t);
    vm.open_upvalues = nullptr;
    vm.try_count = 0;
    vm.watched_frame = 0;
    vm.last_loop = &kNoForLoop;
    vm.bytes_allocated = 0;
    vm.bitmap_bytes = 0;
    vm.next_gc = 8192;
    vm.gc_factor = 1.7f;
    vm.gc_enabled = false;
    vm.gc_count = 0;
    vm.objects = nullptr;
    vm.permanent = nullptr;
    vm.new_string_count = 0;
}

void init_vm() {
    reset_state();
    vm.gc_stress = gc_stress_requested();
    vm.gray_stack = nullptr;
    vm.gray_count = 0;
    vm.gray_capacity = 0;
    vm.frames = grow_array<CallFrame>(nullptr, 0, kFramesInitial);
    // free_vm passes this capacity to free_array, so it must match the allocation.
    vm.frame_capacity = kFramesInitial;

    register_core_natives();
    register_integer_methods();
    register_float_methods();
    register_string_methods();
    register_list_methods();
    register_nil_methods();
    register_map_methods();
    register_instance_methods();
    register_struct_methods();
    register_file_methods();
    register_bitmap_methods();
    register_array_methods();

    event_ring_init();
}

static void free_object_list(Obj* object) {
    while (object) {
        // Read before the free, which ends the object's life.
        Obj* next = object->next;
        free_heap_object(object);
        object = next;
    }
}

void free_vm() {
    subsystems_stop();
    event_ring_shutdown();
    vm.gc_enabled = false;
    free_table(&vm.globals);
    free_table(&vm.modules);
    free_table(&vm.strings);
    for (Table& t : vm.type_methods) free_table(&t);
    for (Table& t : vm.abstract_members) free_table(&t);
    subsystems_reset();
    free_object_list(vm.objects);
    free_object_list(vm.permanent);
    vm.objects = nullptr;
    vm.permanent = nullptr;
    if (vm.frames) free_array(vm.frames, static_cast<size_t>(vm.frame_capacity));
    release_pooled_blocks();
    // Released with std::free, so whatever grows it must use the malloc family.
    std::free(vm.gray_stack);
    vm.gray_stack = nullptr;
    vm.gray_count = 0;
    vm.gray_capacity = 0;
    // Read before reset_state sets the counter to 0.
    uint64_t leftover = vm.bytes_allocated;
    reset_state();
    // What is left is memory handed out and never given back: kept visible
    // for the tests rather than silently zeroed.
    vm.bytes_allocated = leftover;
}
