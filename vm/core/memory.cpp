#include "core/memory.h"

#include "core/subsystem.h"
#include "core/vm.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

[[noreturn]] void allocation_failed(size_t new_size) {
    // The size as asked for: a text of a few GB must not read as a negative count.
    std::printf("ReallocAlloc failed : NULL( %zu)\n", new_size);
    std::fflush(stdout);
    std::exit(1);
}

// ---- heap limit ------------------------------------------------------------------

namespace {

constexpr uint64_t kNoLimit = UINT64_MAX;
constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kLimitFloor = 64 * kMiB;
constexpr uint64_t kLimitCap = uint64_t{16} << 30;

// Zero until the limit is resolved, so that the first growth takes the slow path
// and resolves it; the fast path is then a single comparison.
uint64_t g_limit = 0;
bool g_limit_resolved = false;

// The memory limit of the cgroup we run in (a container's), when it has one.
uint64_t cgroup_memory_limit() {
    FILE* f = std::fopen("/sys/fs/cgroup/memory.max", "r");
    if (!f) return kNoLimit;
    char text[32] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text, text + n, value);
    return ec == std::errc() && end != text ? value : kNoLimit;
}

// The counted bytes leave out the C library's own overhead per block, which
// can double the real size of many small objects: a quarter of the memory
// keeps the whole process well inside it.
uint64_t default_heap_limit() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGE_SIZE);
    uint64_t memory = pages > 0 && page_size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size)
                                                 : uint64_t{4} << 30;
    memory = std::min(memory, cgroup_memory_limit());
    return std::clamp(memory / 4, kLimitFloor, kLimitCap);
}

void resolve_heap_limit() {
    g_limit_resolved = true;
    g_limit = default_heap_limit();
    const char* text = std::getenv("KIVO_HEAP_LIMIT");
    if (!text) return;
    uint64_t bytes = 0;
    if (!parse_heap_limit(text, &bytes)) {
        std::fprintf(stderr,
                     "KIVO_HEAP_LIMIT ignored: \"%s\" is not a size in bytes (a number with an optional K, M or G "
                     "suffix).\n",
                     text);
        return;
    }
    g_limit = bytes == 0 ? kNoLimit : bytes;
}

// A growth that passes the limit: collect (unless that just happened) and see
// whether the total is still above it.
bool over_heap_limit(bool collected) {
    if (!g_limit_resolved) resolve_heap_limit();
    if (vm.bytes_allocated <= g_limit) return false;
    if (!collected) collect_garbage();
    return vm.bytes_allocated > g_limit;
}

}  // namespace

bool parse_heap_limit(const char* text, uint64_t* bytes) {
    if (!text) return false;
    const char* end = text + std::strlen(text);
    uint64_t value = 0;
    auto [rest, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || rest == text) return false;
    unsigned shift = 0;
    if (rest != end) {
        switch (*rest++) {
        case 'k': case 'K': shift = 10; break;
        case 'm': case 'M': shift = 20; break;
        case 'g': case 'G': shift = 30; break;
        default: return false;
        }
        if (rest != end) return false;
    }
    if (shift && value > (kNoLimit >> shift)) return false;
    *bytes = value << shift;
    return true;
}

uint64_t heap_limit() {
    if (!g_limit_resolved) resolve_heap_limit();
    return g_limit;
}

bool heap_has_room(uint64_t bytes) {
    const uint64_t limit = heap_limit();
    if (limit == kNoLimit) return true;
    const auto fits = [&] { return vm.bytes_allocated <= limit && bytes <= limit - vm.bytes_allocated; };
    if (fits()) return true;
    collect_garbage();
    return fits();
}

void set_heap_limit(uint64_t bytes) {
    g_limit_resolved = true;
    g_limit = bytes == 0 ? kNoLimit : bytes;
}

// ---- allocation ------------------------------------------------------------------

namespace {

// Object records are what programs make and drop most, and nearly all are
// small: they come from size classes 16 bytes apart, cut from slabs one after
// another and kept on their class's free list once freed, so that making one
// is a pop or a bump and freeing one a push. The byte count is kept as if
// each were allocated and freed on its own. Off under the address sanitizer,
// which must see every record freed.
#if defined(__SANITIZE_ADDRESS__)
#define KIVO_RECORD_CLASSES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIVO_RECORD_CLASSES 0
#endif
#endif
#ifndef KIVO_RECORD_CLASSES
#define KIVO_RECORD_CLASSES 1
#endif

constexpr size_t kClassStep = 16;
constexpr size_t kLargestClassed = 256;
constexpr size_t kClassCount = kLargestClassed / kClassStep;
constexpr size_t kSlabBytes = size_t{64} << 10;

struct FreeRecord {
    FreeRecord* next;
};
// A slab's first bytes link it to the others; its records follow, aligned
// as malloc aligns.
struct alignas(16) Slab {
    Slab* next;
};

FreeRecord* g_free_records[kClassCount] = {};
Slab* g_slabs = nullptr;
char* g_bump = nullptr;
char* g_bump_end = nullptr;
// Records handed out and not yet freed: the slabs go back only when none is.
int64_t g_records_out = 0;

inline size_t class_of(size_t size) { return (size - 1) / kClassStep; }

// A debug build puts the size a record was made with before it and checks
// it when the record is freed: a wrong size would hand the block out again
// as one of another class.
#ifdef NDEBUG
[[maybe_unused]] constexpr size_t kSizeNote = 0;
#else
[[maybe_unused]] constexpr size_t kSizeNote = kClassStep;
#endif

// A block of a class, from its free list or cut from the current slab.
[[maybe_unused]] void* cut_record(size_t size) {
    const size_t k = class_of(size);
    if (FreeRecord* record = g_free_records[k]) {
        g_free_records[k] = record->next;
        ++g_records_out;
        return record;
    }
    const size_t bytes = (k + 1) * kClassStep;
    if (static_cast<size_t>(g_bump_end - g_bump) < bytes) {
        auto* slab = static_cast<Slab*>(std::malloc(kSlabBytes));
        if (!slab) return nullptr;
        slab->next = g_slabs;
        g_slabs = slab;
        g_bump = reinterpret_cast<char*>(slab + 1);
        g_bump_end = reinterpret_cast<char*>(slab) + kSlabBytes;
    }
    void* record = g_bump;
    g_bump += bytes;
    ++g_records_out;
    return record;
}

// Null when no slab can be had, like a refused malloc.
void* take_record(size_t size) {
#if KIVO_RECORD_CLASSES
    if (size + kSizeNote <= kLargestClassed) {
        char* block = static_cast<char*>(cut_record(size + kSizeNote));
        if (kSizeNote && block) {
            std::memcpy(block, &size, sizeof size);
            block += kSizeNote;
        }
        return block;
    }
#endif
    return std::malloc(size);
}

void give_record(void* record, [[maybe_unused]] size_t size) {
#if KIVO_RECORD_CLASSES
    if (size + kSizeNote <= kLargestClassed) {
        if (kSizeNote) {
            record = static_cast<char*>(record) - kSizeNote;
            size_t made = 0;
            std::memcpy(&made, record, sizeof made);
            if (made != size) {
                std::fprintf(stderr, "KivoVM: a record of %zu bytes freed as %zu bytes.\n", made, size);
                std::abort();
            }
            size += kSizeNote;
        }
        const size_t k = class_of(size);
        g_free_records[k] = new (record) FreeRecord{g_free_records[k]};
        --g_records_out;
        return;
    }
#endif
    std::free(record);
}

// A growth of new_size bytes (already counted): may collect first, fails past
// the heap limit, retries after a collection when the C library refuses.
void* place(void* pointer, size_t old_size, size_t new_size, bool record) {
    const bool grows = new_size > old_size;
    bool collected = false;
    if (grows && (vm.gc_stress || vm.bytes_allocated > vm.next_gc)) {
        collect_garbage();
        collected = true;
    }
    // Past the limit a growth fails as if the C library had refused it.
    bool refused = grows && vm.bytes_allocated > g_limit && over_heap_limit(collected);
    for (int left = 3; left > 0;) {
        void* result = refused ? nullptr : pointer ? std::realloc(pointer, new_size) : record ? take_record(new_size) : std::malloc(new_size);
        if (result) return result;
        collect_garbage();
        --left;
        std::printf("Reattempting realloc: %zu. Remaining attempts: %d\n", new_size, left);
        refused = grows && vm.bytes_allocated > g_limit;
    }
    allocation_failed(new_size);
}

}  // namespace

void release_pooled_blocks() {
    if (g_records_out != 0) return;
    while (g_slabs) {
        Slab* slab = g_slabs;
        g_slabs = slab->next;
        std::free(slab);
    }
    for (FreeRecord*& head : g_free_records) head = nullptr;
    g_bump = g_bump_end = nullptr;
}

void* ReallocAlloc(void* pointer, size_t old_size, size_t new_size) {
    vm.bytes_allocated += static_cast<uint64_t>(new_size) - static_cast<uint64_t>(old_size);
    if (new_size == 0) {
        std::free(pointer);
        return nullptr;
    }
    return place(pointer, old_size, new_size, false);
}

void* allocate_record(size_t size) {
    vm.bytes_allocated += size;
    // Most records need no collection and stay inside the limit: those come
    // straight from their class (the limit reads as 0 until it is resolved).
    if (!vm.gc_stress && vm.bytes_allocated <= vm.next_gc && vm.bytes_allocated <= g_limit)
        if (void* record = take_record(size)) return record;
    return place(nullptr, 0, size, true);
}

void free_record(void* record, size_t size) {
    vm.bytes_allocated -= size;
    give_record(record, size);
}

bool gc_stress_requested() {
    const char* value = std::getenv("KIVO_GC_STRESS");
    return value && *value && std::strcmp(value, "0") != 0;
}

// ---- marking ---------------------------------------------------------------------

void mark_object(Obj* object) {
    if (!object || object->marked) return;
    object->marked = 1;
    // Leaves have no children: no need to queue them.
    if (object->type == ObjType::Native || object->type == ObjType::String) return;
    if (vm.gray_count >= vm.gray_capacity) {
        int32_t capacity = vm.gray_capacity < 8 ? 8 : vm.gray_capacity * 2;
        Obj** grown = static_cast<Obj**>(std::realloc(vm.gray_stack, sizeof(Obj*) * static_cast<size_t>(capacity)));
        if (!grown) std::exit(1);
        vm.gray_stack = grown;
        vm.gray_capacity = capacity;
    }
    vm.gray_stack[vm.gray_count++] = object;
    // An instance's field slots fill the record's later cache lines: start
    // loading them now, while its siblings are marked.
    if (object->type == ObjType::Instance) {
        __builtin_prefetch(reinterpret_cast<const char*>(object) + 64);
        __builtin_prefetch(reinterpret_cast<const char*>(object) + 128);
    }
}

static void mark_values(Value* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) mark_value(values[i]);
}

static void blacken(Obj* object) {
    switch (object->type) {
    case ObjType::BoundMethod: {
        auto* b = static_cast<ObjBoundMethod*>(object);
        mark_value(b->receiver);
        mark_object(b->method);
        break;
    }
    case ObjType::Class: {
        auto* k = static_cast<ObjClass*>(object);
        mark_object(k->name);
        mark_table(&k->methods);
        mark_table(&k->private_methods);
        mark_values(k->constructors, kConstructorCacheSize);
        break;
    }
    case ObjType::Closure: {
        auto* c = static_cast<ObjClosure*>(object);
        mark_object(c->function);
        for (int32_t i = 0; i < c->upvalue_count; ++i) mark_object(c->upvalues[i]);
        break;
    }
    case ObjType::Function: {
        auto* f = static_cast<ObjFunction*>(object);
        mark_object(f->name);
        // The function it was declared in stays while it does; marking walks
        // the owner chain once, however a damaged program links it.
        mark_object(f->owner);
        mark_values(f->chunk.constants, f->chunk.const_count);
        break;
    }
    case ObjType::Instance: {
        auto* i = static_cast<ObjInstance*>(object);
        mark_object(i->klass);
        mark_table(&i->fields);
        if (i->private_fields) mark_table(i->private_fields);
        break;
    }
    case ObjType::List: {
        auto* l = static_cast<ObjList*>(object);
        mark_values(l->items, l->count);
        break;
    }
    case ObjType::Map: mark_table(&static_cast<ObjMap*>(object)->table); break;
    case ObjType::Array: {
        auto* a = static_cast<ObjArray*>(object);
        if (a->elements) mark_values(a->elements, a->count);
        break;
    }
    case ObjType::Module: {
        auto* m = static_cast<ObjModule*>(object);
        mark_object(m->name);
        mark_table(&m->members);
        break;
    }
    case ObjType::Upvalue: mark_value(static_cast<ObjUpvalue*>(object)->closed); break;
    case ObjType::Abstract: {
        auto* a = static_cast<ObjAbstract*>(object);
        mark_table(&a->members);
        if (a->data) subsystems_trace_abstract(a);
        break;
    }
    case ObjType::Iterator: mark_object(static_cast<ObjIterator*>(object)->object); break;
    case ObjType::Enumerator: {
        auto* e = static_cast<ObjEnum*>(object);
        mark_object(e->name);
        mark_table(&e->values);
        break;
    }
    case ObjType::Struct: {
        auto* s = static_cast<ObjStruct*>(object);
        mark_object(s->def);
        mark_values(s->fields(), s->field_count);
        break;
    }
    case ObjType::StructDef: {
        auto* d = static_cast<ObjStructDef*>(object);
        mark_object(d->name);
        if (d->names)
            for (int i = 0; i < d->field_count; ++i) mark_object(d->names[i]);
        if (d->defaults) mark_values(d->defaults, d->field_count);
        break;
    }
    case ObjType::Exception: {
        auto* e = static_cast<ObjException*>(object);
        mark_object(e->name);
        mark_object(e->message);
        mark_object(e->trace);
        break;
    }
    case ObjType::Native:
    case ObjType::String:
    case ObjType::File:
    case ObjType::Bitmap:
    case ObjType::Vector3d:
        break;
    }
}

static void mark_roots() {
    for (Value* slot = vm.stack; slot < vm.stack_top; ++slot) mark_value(*slot);
    for (int32_t i = 0; i < vm.frame_count; ++i) {
        ObjClosure* closure = vm.frames[i].closure;
        mark_object(closure);
        if (closure) mark_object(closure->function);
    }
    for (ObjUpvalue* up = vm.open_upvalues; up; up = up->next) mark_object(up);
    mark_table(&vm.globals);
    for (ObjString* name : vm.operator_names) mark_object(name);
    if (vm.list_append_name) mark_object(vm.list_append_name);
    if (vm.map_remove_name) mark_object(vm.map_remove_name);
    if (vm.int_to_string_name) mark_object(vm.int_to_string_name);
    for (ObjModule* module : vm.module_cache) mark_object(module);
    subsystems_mark_roots();
    // The running function's owners are marked through the function itself.
}

static void sweep() {
    Obj* previous = nullptr;
    Obj* object = vm.objects;
    while (object) {
        if (object->marked) {
            object->marked = 0;
            previous = object;
            object = object->next;
            continue;
        }
        Obj* unreached = object;
        object = object->next;
        if (previous)
            previous->next = object;
        else
            vm.objects = object;
        free_heap_object(unreached);
    }
}

void collect_garbage() {
    // A free callback that allocates must not start a collection inside this one.
    static bool collecting = false;
    if (!vm.gc_enabled || collecting) return;
    collecting = true;
    vm.gc_count++;
    mark_roots();
    if (!vm.permanent) {
        for (Table& t : vm.type_methods) mark_table(&t);
        for (Table& t : vm.abstract_members) mark_table(&t);
    }
    for (int32_t i = 0; i < vm.modules.capacity; ++i) {
        Value v = vm.modules.entries[i].value;
        if (!is_empty(vm.modules.entries[i].key) && is_obj_kind(ObjType::Module, v))
            mark_table(&as<ObjModule>(v)->members);
    }
    mark_table(&vm.modules);
    while (vm.gray_count > 0) blacken(vm.gray_stack[--vm.gray_count]);
    intern_remove_white();
    sweep();
    // A closure the interpreter remembers with a global may be gone, and its
    // address another object's.
    ++vm.globals_layout;
    vm.next_gc = static_cast<uint64_t>(static_cast<float>(vm.bytes_allocated) * vm.gc_factor);
    collecting = false;
}

// ---- freeing ---------------------------------------------------------------------

void free_heap_object(Obj* object) {
    switch (object->type) {
    case ObjType::BoundMethod: free_record(object, sizeof(ObjBoundMethod)); break;
    case ObjType::Class: {
        auto* k = static_cast<ObjClass*>(object);
        free_table(&k->methods);
        free_table(&k->private_methods);
        free_record(object, sizeof(ObjClass));
        break;
    }
    case ObjType::Closure: {
        auto* c = static_cast<ObjClosure*>(object);
        if (c->upvalues) free_array(c->upvalues, static_cast<size_t>(c->upvalue_count));
        free_record(object, sizeof(ObjClosure));
        break;
    }
    case ObjType::Function: {
        auto* f = static_cast<ObjFunction*>(object);
        if (f->chunk.code) free_array(f->chunk.code, static_cast<size_t>(f->chunk.capacity));
        if (f->chunk.lines) free_array(f->chunk.lines, f->chunk.line_capacity);
        if (f->chunk.constants) free_array(f->chunk.constants, static_cast<size_t>(f->chunk.const_capacity));
        if (f->chunk.loops) {
            if (vm.last_loop >= f->chunk.loops && vm.last_loop < f->chunk.loops + f->chunk.loop_count)
                vm.last_loop = &kNoForLoop;
            free_array(f->chunk.loops, static_cast<size_t>(f->chunk.loop_count));
        }
        free_record(object, sizeof(ObjFunction));
        break;
    }
    case ObjType::Instance: {
        auto* i = static_cast<ObjInstance*>(object);
        free_table(&i->fields);
        if (i->private_fields) {
            free_table(i->private_fields);
            ReallocAlloc(i->private_fields, sizeof(Table), 0);
            i->private_fields = nullptr;
        }
        free_record(object, sizeof(ObjInstance));
        break;
    }
    case ObjType::Native: free_record(object, sizeof(ObjNative)); break;
    case ObjType::String:
        free_record(object, sizeof(ObjString) + static_cast<ObjString*>(object)->length + 1);
        break;
    case ObjType::List: {
        auto* l = static_cast<ObjList*>(object);
        if (l->items && !items_inline(l)) free_array(l->items, static_cast<size_t>(l->capacity));
        free_record(object, list_record_size(l));
        break;
    }
    case ObjType::Map:
        free_table(&static_cast<ObjMap*>(object)->table);
        free_record(object, sizeof(ObjMap));
        break;
    case ObjType::Array: {
        auto* a = static_cast<ObjArray*>(object);
        std::free(a->dims);
        std::free(a->strides);
        if (a->elements) free_array(a->elements, static_cast<size_t>(a->count));
        free_record(object, sizeof(ObjArray));
        break;
    }
    case ObjType::File: {
        auto* f = static_cast<ObjFile*>(object);
        if (f->stream) std::fclose(f->stream);
        std::free(f->path);
        std::free(f->mode);
        free_record(object, sizeof(ObjFile));
        break;
    }
    case ObjType::Bitmap:
        subsystems_free_bitmap(static_cast<ObjBitmap*>(object));
        free_record(object, sizeof(ObjBitmap));
        break;
    case ObjType::Module:
        free_table(&static_cast<ObjModule*>(object)->members);
        free_record(object, sizeof(ObjModule));
        break;
    case ObjType::Upvalue: free_record(object, sizeof(ObjUpvalue)); break;
    case ObjType::Abstract: {
        auto* a = static_cast<ObjAbstract*>(object);
        if (a->free_fn) a->free_fn(a);
        free_record(object, sizeof(ObjAbstract));
        break;
    }
    case ObjType::Iterator: free_record(object, sizeof(ObjIterator)); break;
    case ObjType::Enumerator:
        free_table(&static_cast<ObjEnum*>(object)->values);
        free_record(object, sizeof(ObjEnum));
        break;
    case ObjType::Struct:
        free_record(object, sizeof(ObjStruct) + sizeof(Value) * static_cast<size_t>(static_cast<ObjStruct*>(object)->field_count));
        break;
    case ObjType::StructDef: {
        auto* d = static_cast<ObjStructDef*>(object);
        if (d->names) free_array(d->names, d->field_count);
        if (d->defaults) free_array(d->defaults, d->field_count);
        free_record(object, sizeof(ObjStructDef));
        break;
    }
    case ObjType::Exception: free_record(object, sizeof(ObjException)); break;
    case ObjType::Vector3d: break;
    }
}

void release_object(Obj* object) {
    switch (object->type) {
    case ObjType::List: {
        auto* l = static_cast<ObjList*>(object);
        if (l->items && !items_inline(l)) free_array(l->items, static_cast<size_t>(l->capacity));
        l->items = nullptr;
        l->count = 0;
        l->capacity = 0;
        break;
    }
    case ObjType::Map: free_table(&static_cast<ObjMap*>(object)->table); break;
    case ObjType::Array: {
        auto* a = static_cast<ObjArray*>(object);
        std::free(a->dims);
        std::free(a->strides);
        if (a->elements) free_array(a->elements, static_cast<size_t>(a->count));
        a->dims = nullptr;
        a->strides = nullptr;
        a->elements = nullptr;
        a->dim_count = 0;
        a->count = 0;
        break;
    }
    case ObjType::File: {
        auto* f = static_cast<ObjFile*>(object);
        if (f->stream) std::fclose(f->stream);
        f->stream = nullptr;
        std::free(f->path);
        std::free(f->mode);
        f->path = nullptr;
        f->mode = nullptr;
        break;
    }
    case ObjType::Abstract: {
        auto* a = static_cast<ObjAbstract*>(object);
        if (a->free_fn) a->free_fn(a);
        a->data = nullptr;
        init_table(&a->members);
        break;
    }
    case ObjType::StructDef: {
        auto* d = static_cast<ObjStructDef*>(object);
        if (d->names) free_array(d->names, d->field_count);
        if (d->defaults) free_array(d->defaults, d->field_count);
        d->names = nullptr;
        d->defaults = nullptr;
        d->field_count = 0;
        break;
    }
    default: break;
    }
}

// ---- freezing --------------------------------------------------------------------

void freeze_heap() {
    if (vm.permanent || !vm.objects) return;
    collect_garbage();
    for (Obj* o = vm.objects; o; o = o->next) o->marked = 1;
    vm.permanent = vm.objects;
    vm.objects = nullptr;
}

void freeze_objects_since(Obj* old_head) {
    if (!vm.permanent || vm.objects == old_head) return;
    Obj* first = vm.objects;
    Obj* last = nullptr;
    for (Obj* o = first; o && o != old_head; o = o->next) {
        o->marked = 1;
        intern_note_frozen(o);
        last = o;
    }
    vm.objects = old_head;
    last->next = vm.permanent;
    vm.permanent = first;
}
