// The interpreter loop. Instruction pointer and current frame live in locals;
// everything that can call out stores the pointer first and reloads both
// afterwards (see interpreter.h).
#include "runtime/interpreter.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "core/debug_hook.h"
#include "core/opcodes.h"
#include "runtime/quicken.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#ifdef KIVO_DISPATCH_COUNTS
#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#endif

namespace {

// An operand high byte first, in one load where bytes are stored low first.
inline uint16_t read16(const uint8_t* p) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap16(v);
#else
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
#endif
}

bool module_number_known(int m) { return m >= 0 && m < kNativeModuleCount && native_modules[m].name; }

}  // namespace

uint64_t run_step_budget = 0;

namespace {

#ifdef KIVO_DISPATCH_COUNTS
// Dispatches by code, written out when the process ends, however a program
// ends it.
uint64_t dispatch_counts[256];
#define COUNT_DISPATCH(code) (dispatch_counts[code]++)

const char* code_name(int code) {
    if (quick_info(static_cast<uint8_t>(code)).name) return quick_info(static_cast<uint8_t>(code)).name;
    if (opcode_info(static_cast<uint8_t>(code)).name) return opcode_info(static_cast<uint8_t>(code)).name;
    return "(debugger)";
}

// One line a code that ran, most dispatched first: name, count, share. A
// name ending in / is a folder, where each process writes dispatch.PID.
void write_dispatch_counts() {
    const char* name = std::getenv("KIVO_DISPATCH_COUNTS");
    if (!name || !*name) return;
    std::string path = name;
    if (path.back() == '/') path += "dispatch." + std::to_string(getpid());
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return;
    int order[256];
    uint64_t total = 0;
    for (int i = 0; i < 256; ++i) {
        order[i] = i;
        total += dispatch_counts[i];
    }
    std::sort(order, order + 256, [](int a, int b) { return dispatch_counts[a] > dispatch_counts[b]; });
    for (int code : order) {
        if (dispatch_counts[code] == 0) break;
        std::fprintf(out, "%-24s %14llu %6.2f%%\n", code_name(code),
                     static_cast<unsigned long long>(dispatch_counts[code]), 100.0 * dispatch_counts[code] / total);
    }
    std::fclose(out);
}
#else
#define COUNT_DISPATCH(code) ((void)0)
#endif

// What is left of the run's budget (run is never entered twice). Counted
// out of line: without a budget a step is one test, and the loop keeps no
// register for the count.
uint64_t steps_left;
[[gnu::noinline]] bool budget_spent() { return steps_left-- == 0; }

// Where a global lives in vm.globals, remembered by name with the layout
// of the slots it was found in: while no slot has moved or been emptied
// since, the slot still holds that global. The name is kept as the
// constant that holds it, compared without unboxing. A call of the global
// remembers the closure it found there too, so that while the slot holds it
// still the callee's code is three loads away, not four (a collection,
// which may free that closure and give its address to another object,
// moves the layout).
struct alignas(32) GlobalCacheLine {
    Value name;
    uint64_t layout;
    Entry* entry;
    Value callee = EMPTY_VAL;   // a closure, or EMPTY_VAL, which no global holds
};
constexpr int kGlobalCacheLines = 256;
GlobalCacheLine global_cache[kGlobalCacheLines];

// Read where a line is wanted: the compiler would otherwise keep the lines'
// address in a register the whole loop long (GCC 12: without the volatile
// fib, loop, fannkuch, method_call, mandelbrot and nbody run 7 to 13 per
// cent more instructions).
GlobalCacheLine* volatile global_lines = global_cache;

// The low bits of a name's address pick its line.
inline GlobalCacheLine& global_line(Value name) {
    return global_lines[(name >> 4) & (kGlobalCacheLines - 1)];
}

// Out of line, so that the loop keeps no value of a miss alive in its hit path.
__attribute__((noinline)) Entry* find_global_missed(Value name) {
    if (vm.globals.count == 0) return nullptr;
    Entry* entry = table_find_entry(vm.globals.entries, vm.globals.capacity, name);
    if (entry->key != name) return nullptr;
    global_line(name) = {name, vm.globals_layout, entry};
    return entry;
}

inline bool line_holds(const GlobalCacheLine& line, Value name) {
    return __builtin_expect(line.name == name && line.layout == vm.globals_layout, 1);
}

// The closure a value holds, or nullptr; its address is the one the kind
// test computes.
inline ObjClosure* closure_in(Value v) {
    if (!is_obj(v)) return nullptr;
    Obj* o = reinterpret_cast<Obj*>(static_cast<uintptr_t>(v - kObjectBits));
    return o->type == ObjType::Closure ? static_cast<ObjClosure*>(o) : nullptr;
}

// Out of line for the same reason; the next call finds the closure there.
[[gnu::noinline]] void remember_callee(Value name) {
    GlobalCacheLine& line = global_line(name);
    line.callee = closure_in(line.entry->value) ? line.entry->value : EMPTY_VAL;
}

// A class's own method by name when it is a closure, cached by class and
// name. vm.method_epoch moves whenever a method table is written or a class
// is made (a new class may take a freed one's address), so a line from
// before is never taken.
struct MethodCacheLine {
    ObjClass* klass;
    ObjString* name;
    uint32_t epoch;
    ObjClosure* closure;
};
constexpr int kMethodCacheLines = 512;
MethodCacheLine method_cache[kMethodCacheLines];

inline MethodCacheLine& method_line(ObjClass* klass, ObjString* name) {
    const uintptr_t hash = (reinterpret_cast<uintptr_t>(klass) >> 4) ^ (reinterpret_cast<uintptr_t>(name) >> 4);
    return method_cache[hash & (kMethodCacheLines - 1)];
}

// Out of line for the same reason as find_global_missed.
__attribute__((noinline)) ObjClosure* find_method_missed(ObjClass* klass, ObjString* name) {
    const Table& methods = klass->methods;
    if (methods.count == 0) return nullptr;
    const Entry* entry =
        table_probe<false>(methods.entries, methods.capacity, name->hash, ObjectKeyMatch{make_obj(name)});
    if (!entry || !is_obj_kind(ObjType::Closure, entry->value)) return nullptr;
    MethodCacheLine& line = method_line(klass, name);
    line = {klass, name, vm.method_epoch, as<ObjClosure>(entry->value)};
    return line.closure;
}

inline ObjClosure* find_method(ObjClass* klass, ObjString* name) {
    const MethodCacheLine& line = method_line(klass, name);
    if (__builtin_expect(line.klass == klass && line.name == name && line.epoch == vm.method_epoch, 1))
        return line.closure;
    return find_method_missed(klass, name);
}

// An instance's field by name. Names are interned strings: the probe starts
// from the stored hash without asking the key's kind.
inline const Entry* find_field(const ObjInstance* instance, ObjString* name) {
    const Table& fields = instance->fields;
    if (fields.count == 0) return nullptr;
    return table_probe<false>(fields.entries, fields.capacity, name->hash, ObjectKeyMatch{make_obj(name)});
}

// A field read remembers, by the site that read it, the slot it found the
// field in (writes gain nothing by it: they probe). While that slot of the instance at hand holds the name, it is
// the field (a name is the key of one slot at most), whatever the class or
// the layout; anything else probes and remembers the slot it finds.
constexpr int kFieldSites = 1024;
uint32_t field_site_slots[kFieldSites];

inline const Entry* find_field_at(const uint8_t* site, const ObjInstance* instance, ObjString* name) {
    const Table& fields = instance->fields;
    uint32_t& slot = field_site_slots[reinterpret_cast<uintptr_t>(site) & (kFieldSites - 1)];
    if (slot < static_cast<uint32_t>(fields.capacity) && fields.entries[slot].key == make_obj(name))
        return &fields.entries[slot];
    const Entry* found = find_field(instance, name);
    if (found) slot = static_cast<uint32_t>(found - fields.entries);
    return found;
}

// Whether i is a position of a list of count items: a negative i is a
// large unsigned one, so one compare does.
inline bool inside(int32_t i, int32_t count) { return static_cast<uint32_t>(i) < static_cast<uint32_t>(count); }

// A map's value at a key it holds. A string key, nearly every map's, is
// interned: its stored hash and its bits find it, its kind asked once.
[[gnu::always_inline]] inline bool map_element(const Table& table, Value key, Value* found) {
    if (is_string(key)) {
        if (table.count == 0) return false;
        const Entry* entry =
            table_probe<false>(table.entries, table.capacity, as_string(key)->hash, ObjectKeyMatch{key});
        if (!entry) return false;
        *found = entry->value;
        return true;
    }
    return is_hashable(key) && table_get(&table, key, found);
}

// m[keys[i]] is most often read in a loop that walks keys in order: the
// home slot of the key some steps ahead is fetched meanwhile, so that the
// cache misses of a big map overlap in place of coming one after another.
// The table has slots. Inlined before the compiler judges it: a function
// that only prefetches passes for pure, and its calls would be dropped.
constexpr uint32_t kKeysAhead = 16;
[[gnu::always_inline]] inline void fetch_slot_ahead(const Entry* entries, uint32_t mask, const Value* keys,
                                                    uint32_t count, uint32_t i) {
    if (i + kKeysAhead >= count) return;
    const Value next = keys[i + kKeysAhead];
    uint32_t hash;
    if (is_string(next))
        hash = as_string(next)->hash;
    else if (is_int(next))
        hash = static_cast<uint32_t>(as_int(next));
    else
        return;
    __builtin_prefetch(&entries[hash & mask]);
}

// An element of a list at an integer inside it, or of a map at a key it
// holds; false for everything the full indexing path must handle.
inline bool fast_element(Value container, Value index, Value* found) {
    if (is_int(index) && is_obj_kind(ObjType::List, container)) {
        ObjList* list = as<ObjList>(container);
        int32_t i = as_int(index);
        if (!inside(i, list->count)) return false;
        *found = list->items[i];
        return true;
    }
    return is_obj_kind(ObjType::Map, container) && map_element(as<ObjMap>(container)->table, index, found);
}

// Writes a list element at an integer inside it; false otherwise.
inline bool fast_store(Value container, Value index, Value value) {
    if (!is_int(index) || !is_obj_kind(ObjType::List, container)) return false;
    ObjList* list = as<ObjList>(container);
    int32_t i = as_int(index);
    if (!inside(i, list->count)) return false;
    list->items[i] = value;
    return true;
}

// Writes a map element at a key it may take; false for a key the full path
// must refuse. Out of line: the list stores beside it keep their registers.
[[gnu::noinline]] bool store_in_map(Value map, Value key, Value value) {
    if (!is_hashable(key)) return false;
    table_set(&as<ObjMap>(map)->table, key, value);
    return true;
}

// Equality without the operator methods: neither side may be an instance.
inline bool plain_equal(Value a, Value b) {
    if (a == b) return !is_float(a) || !std::isnan(as_float(a));
    if (is_obj(a) && is_obj(b)) return false;   // strings are interned
    // Nil equals only itself: the common `x == nil` needs no call.
    if (is_nil(a) || is_nil(b)) return false;
    return values_equal(a, b);
}

inline bool plain_not_equal(Value a, Value b) {
    if (a == b) return false;
    if (is_obj(a) && is_obj(b)) return true;
    if (is_nil(a) || is_nil(b)) return true;
    return values_not_equal(a, b);
}

inline bool is_instance(Value v) { return is_obj_kind(ObjType::Instance, v); }

// A field stored by name takes one probe: the slot where the field is, or
// where a new one goes in (null for slots not made yet), as table_set
// finds it.
inline Entry* field_slot(ObjInstance* instance, ObjString* name) {
    Table& fields = instance->fields;
    if (fields.capacity == 0) return nullptr;
    return table_probe<true>(fields.entries, fields.capacity, name->hash, ObjectKeyMatch{make_obj(name)});
}

// A new field, at the slot field_slot gave.
inline void add_field(ObjInstance* instance, Entry* slot, ObjString* name, Value value) {
    if (!slot) {
        set_field(instance, make_obj(name), value);
        return;
    }
    table_insert_at(&instance->fields, slot, make_obj(name), value);
    note_field_name(make_obj(name));
}

// Handlers of the frames from `left` on, just left, can never be reached
// again. Out of line: the return that has none keeps no register for them.
[[gnu::noinline]] void drop_handlers_from(int32_t left) {
    while (vm.try_count > 0 && vm.try_handlers[vm.try_count - 1].frame_index >= left) vm.try_count--;
}

// Both integers, asked in one test of the tag bits.
inline bool both_int(Value a, Value b) {
    constexpr Value kInt = kImmediateBits | TAG_INT;
    return (((a ^ kInt) | (b ^ kInt)) & kImmTagMask) == 0;
}

// False when the binary operator may be the class's own method: the
// instance op_compare would ask is the right operand if that is one, else
// the left.
inline bool plain_operator(Value a, Value b, int method) {
    Value chosen = is_instance(b) ? b : a;
    return !is_instance(chosen) || !(as<ObjInstance>(chosen)->klass->operator_mask & (1u << method));
}

inline bool falsey(Value v) {
    if (v == FALSE_VAL || v == NIL_VAL) return true;
    if (v == TRUE_VAL) return false;
    if (is_int(v)) return as_int(v) == 0;
    return is_falsey(v);
}


}  // namespace

int run() {
    vm.gc_enabled = true;
    if (!vm.permanent && vm.objects) freeze_heap();
    if (vm.frame_count == 0) return 0;

    // Threaded dispatch: every handler ends in its own indirect jump.
    static void* dispatch[256];
    // The debugger's tables. A marked instruction (see core/debug_hook.h)
    // passes its check, then runs through debug_resume: the plain handlers,
    // but for the calls, returns and throws of marked code, which pass the
    // next instruction through switch_dispatch to look at the function it is
    // in, and for the rewritten for loops, which run as written so that the
    // loop's own line is met again.
    static void* debug_resume[256];
    static void* switch_dispatch[256];
    static bool dispatch_ready = false;
    if (!dispatch_ready) {
        for (void*& target : dispatch) target = &&op_unknown;
#define KIVO_TARGET(name, ...) dispatch[static_cast<int>(Opcode::name)] = &&op_##name;
        KIVO_PLAIN_INSTRUCTIONS(KIVO_TARGET)
        KIVO_FUSED_INSTRUCTIONS(KIVO_TARGET)
#undef KIVO_TARGET
#define KIVO_QUICK_TARGET(name, ...) dispatch[static_cast<int>(Quick::name)] = &&quick_##name;
        KIVO_QUICK_INSTRUCTIONS(KIVO_QUICK_TARGET)
#undef KIVO_QUICK_TARGET
        static_assert(kDebugEnterCode > kLastQuick && kDebugEnterCode >= kOpcodeCount);
        static_assert(kDebugCheckCode > kLastQuick && kDebugCheckCode >= kOpcodeCount && kDebugCheckCode != kDebugEnterCode);
        dispatch[kDebugEnterCode] = &&debug_enter;
        dispatch[kDebugCheckCode] = &&debug_check;
        for (int i = 0; i < 256; ++i) debug_resume[i] = dispatch[i];
        void* const leaving[] = {&&switch_CALL,   &&switch_INVOKE, &&switch_INVOKE_INSIDE, &&switch_SUPER_INVOKE,
                                 &&switch_RETURN, &&switch_THROW,  &&switch_RETURN_LOCAL, &&switch_INVOKE_POP,
                                 &&switch_ADD_RETURN};
        static_assert(std::size(kDebugLeaving) == 9 && kDebugLeaveFirst > kLastQuick &&
                      kDebugLeaveFirst + std::size(kDebugLeaving) <= kDebugCheckCode);
        for (size_t i = 0; i < std::size(kDebugLeaving); ++i) {
            debug_resume[kDebugLeaving[i]] = leaving[i];
            dispatch[kDebugLeaveFirst + i] = leaving[i];
        }
        for (Quick form : {Quick::FOR_LES_LL, Quick::FOR_LEQ_LL, Quick::FOR_LES_LK, Quick::FOR_LEQ_LK})
            debug_resume[static_cast<int>(form)] = &&debug_for;
        debug_resume[static_cast<int>(Quick::ITER_NEXT)] = &&op_ITER_INC;
        debug_resume[static_cast<int>(Quick::LOOP_ITER_NEXT)] = &&op_LOOP;
        for (void*& target : switch_dispatch) target = &&after_switch;
#ifdef KIVO_DISPATCH_COUNTS
        std::atexit(write_dispatch_counts);
#endif
        dispatch_ready = true;
    }
    void** table = dispatch;

    // The loop keeps the frame's state in locals: instruction pointer, stack
    // top, slots and constants. vm.stack_top is only exact while something
    // else runs: SYNC before anything that may allocate, raise or call.
    CallFrame* frame = &vm.frames[vm.frame_count - 1];
    uint8_t* ip = frame->ip;
    Value* sp = vm.stack_top;
    Value* slots = frame->slots;
    Value* constants = frame->constants;
    Value* const stack_end = vm.stack + kStackMax;
    steps_left = run_step_budget;
    uint8_t* at = ip;   // the current instruction's first byte
    Value result;       // what a return gives back

#define NEXT()                 \
    do {                       \
        at = ip;               \
        COUNT_DISPATCH(*ip);   \
        goto* table[*ip++];    \
    } while (0)
#define SYNC()             \
    do {                   \
        frame->ip = ip;    \
        vm.stack_top = sp; \
    } while (0)
#define RELOAD()                                               \
    do {                                                       \
        frame = &vm.frames[vm.frame_count - 1];                \
        ip = frame->ip;                                        \
        slots = frame->slots;                                  \
        constants = frame->constants;                          \
        sp = vm.stack_top;                                     \
    } while (0)
// Calls out to a helper; on failure its exception is pushed and the frame
// points at THROW, which the reload picks up.
#define OUT(call)     \
    do {              \
        SYNC();       \
        (void)(call); \
        RELOAD();     \
    } while (0)
#define PUSH(value)                               \
    do {                                          \
        if (sp >= stack_end) goto stack_overflow; \
        *sp++ = (value);                          \
    } while (0)
#define POP() (*--sp)
#define PEEK(n) (sp[-1 - (n)])
#define RAISE(...)                           \
    do {                                     \
        SYNC();                              \
        push(vm_runtime_error(__VA_ARGS__)); \
        RELOAD();                            \
    } while (0)
#define POLL()                                                                   \
    do {                                                                         \
        if (event_ring.pending.load(std::memory_order_relaxed) &&                \
            event_ring.dispatch_state == DISPATCH_IDLE && ip != kThrowProgram) { \
            SYNC();                                                              \
            poll_events();                                                       \
            RELOAD();                                                            \
            if (debug_hook) {                                                    \
                SYNC();                                                          \
                debug_hook(frame);                                               \
                RELOAD();                                                        \
            }                                                                    \
        }                                                                        \
    } while (0)
// Only backward jumps and calls can make a program run on without end.
#define STEP()                                                                     \
    do {                                                                           \
        if (__builtin_expect(run_step_budget != 0, 0) && budget_spent()) FATAL("Step budget exhausted."); \
    } while (0)
#define NAME_AT(p) as_string(constants[read16(p)])
// The first operand byte of the i-th instruction of a load-time form: from
// ip while it is at + 1, from at afterwards.
#define OPERAND(form, i) ip[item_at(Quick::form, i)]
#define OPERAND_AT(form, i) at[item_at(Quick::form, i) + 1]
#define FATAL(text)                       \
    do {                                  \
        SYNC();                           \
        report_unhandled_exception(text); \
        return 2;                         \
    } while (0)
// A closure call made here when nothing can go wrong; otherwise the full
// path reports the error.
// A field written by name: one the instance has in its slot at once (no
// slot moves, nothing is allocated), a new one where the probe ended
// (growing the slots may collect: the instance and the value are on the
// stack).
#define STORE_FIELD(instance, name, stored)                                \
    do {                                                                   \
        ObjInstance* const instance_ = (instance);                         \
        ObjString* const name_ = (name);                                   \
        Entry* const slot_ = field_slot(instance_, name_);                 \
        if (slot_ && slot_->key == make_obj(name_)) {                      \
            slot_->value = (stored);                                       \
        } else {                                                           \
            SYNC();                                                        \
            add_field(instance_, slot_, name_, (stored));                  \
        }                                                                  \
    } while (0)
// After an element read: the LOAD_INDEX_END that follows only finishes arrays.
#define SKIP_INDEX_END(element)                                                                        \
    do {                                                                                               \
        if (*ip == static_cast<uint8_t>(Opcode::LOAD_INDEX_END) && !is_obj_kind(ObjType::Array, element)) \
            ip += length_of(Opcode::LOAD_INDEX_END);                                                   \
    } while (0)
// The callee's frame over its slot and arguments, the top argc + 1 values.
// Its ip is written by the first SYNC, before anything reads it.
#define ENTER_FRAME(callee, function, argc)                       \
    do {                                                          \
        frame->ip = ip;                                           \
        vm.frame_count++;                                         \
        ++frame;                                                  \
        frame->closure = (callee);                                \
        frame->slots = slots = sp - (argc) - 1;                   \
        ip = (function)->chunk.code;                              \
        frame->constants = constants = (function)->chunk.constants; \
    } while (0)
#define CALL_CLOSURE(target, argc)                                                                  \
    do {                                                                                            \
        ObjClosure* callee_ = (target);                                                             \
        ObjFunction* function_ = callee_->function;                                                 \
        if ((argc) == function_->arity && sp <= stack_end && vm.frame_count < vm.frame_capacity) { \
            ENTER_FRAME(callee_, function_, argc);                                                  \
        } else {                                                                                    \
            OUT(call_closure(callee_, argc));                                                       \
        }                                                                                           \
    } while (0)

    // The debugger marks what can stop before anything runs.
    if (debug_hook && debug_hook_armed.load(std::memory_order_relaxed)) {
        debug_hook(frame);
        RELOAD();
    }
    NEXT();

    // A marked instruction. Most checks end here: the position is the one
    // last seen, or a new one without a stop while nobody steps.
debug_check: {
    // Not cut to 32 bits: another function's code may lie gigabytes away.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(at) - reinterpret_cast<uintptr_t>(debug_hook_view.code);
    if (offset < debug_hook_view.length) {
        const uint64_t key = debug_hook_view.keys[offset];
        if (key == debug_hook_view.last_key) goto* debug_resume[debug_hook_view.opcodes[offset]];
        if (!debug_hook_view.stops[offset] && !debug_hook_every_position.load(std::memory_order_relaxed)) {
            if (key != kDebugNoPosition) {
                debug_hook_view.last_key = key;
                debug_hook_view.last_depth = vm.frame_count;
            }
            goto* debug_resume[debug_hook_view.opcodes[offset]];
        }
    }
    SYNC();
    frame->ip = at;
    if (debug_hook) debug_hook(frame);
    RELOAD();
    ip = at + 1;
    // The hook leaves the view on this function while its code is marked.
    const uintptr_t resumed = reinterpret_cast<uintptr_t>(at) - reinterpret_cast<uintptr_t>(debug_hook_view.code);
    goto* debug_resume[resumed < debug_hook_view.length ? debug_hook_view.opcodes[resumed] : *at];
}
    // Marked code leaves its function: the handler's next instruction comes
    // to after_switch, in whatever function that is.
switch_CALL:
    table = switch_dispatch;
    goto op_CALL;
switch_INVOKE:
    table = switch_dispatch;
    goto op_INVOKE;
switch_INVOKE_INSIDE:
    table = switch_dispatch;
    goto op_INVOKE_INSIDE;
switch_SUPER_INVOKE:
    table = switch_dispatch;
    goto op_SUPER_INVOKE;
switch_RETURN:
    table = switch_dispatch;
    goto op_RETURN;
switch_RETURN_LOCAL:
    table = switch_dispatch;
    goto quick_RETURN_LOCAL;
switch_THROW:
    table = switch_dispatch;
    goto op_THROW;
switch_INVOKE_POP:
    table = switch_dispatch;
    goto quick_INVOKE_POP;
switch_ADD_RETURN:
    table = switch_dispatch;
    goto quick_ADD_RETURN;
after_switch:
    // ip is at + 1, as a handler expects.
    table = dispatch;
    // Into marked code (a callee's start, the rest of a line after a call, a
    // catch): its position is checked here, wherever it lies.
    if (frame->closure->function->debug_stamp == kDebugMarked) goto debug_check;
    debug_hook_view.last_key = kDebugUnwatchedKey;
    debug_hook_view.last_depth = vm.frame_count;
    goto* dispatch[*at];
debug_enter:
    // In a program the code is unknown; only the frame's start carries it.
    if (at != kDebugEnterProgram) goto op_unknown;
    at = frame->closure->function->chunk.code;
    ip = at + 1;
    goto after_switch;
debug_for: {
    const ForLoop* loop = vm.last_loop;
    if (loop->at != at) loop = vm.last_loop = &frame->closure->function->chunk.loops[read16(ip)];
    ip = loop->increment;
    STEP();
    POLL();
    NEXT();
}

op_unknown:
    FATAL("Unknown Opcode encountered.");
op_HALT:
    FATAL("System Halt requested by script.");

    // ---- control flow ----
op_JUMP:
    ip += 2 + read16(ip);
    NEXT();
op_JUMP_IF_FALSE: {
    uint16_t d = read16(ip);
    ip += 2;
    if (falsey(PEEK(0))) ip += d;
    NEXT();
}
op_JUMP_IF_TRUE: {
    uint16_t d = read16(ip);
    ip += 2;
    if (!falsey(PEEK(0))) ip += d;
    NEXT();
}
op_JUMP_IF_FALSE_POP: {
    uint16_t d = read16(ip);
    ip += 2;
    if (falsey(POP())) ip += d;
    NEXT();
}
op_JUMP_IF_TRUE_POP: {
    uint16_t d = read16(ip);
    ip += 2;
    if (!falsey(POP())) ip += d;
    NEXT();
}
op_JUMP_CMP: {
    uint16_t d = read16(ip);
    ip += 2;
    Value v = POP();
    if (values_equal(PEEK(0), v))
        sp--;
    else
        ip += d;
    NEXT();
}
op_LOOP: {
    uint16_t d = read16(ip);
    ip = ip + 2 - d;
    STEP();
    POLL();
    NEXT();
}
op_RETURN:
    result = POP();
returning: {
    const int32_t left = --vm.frame_count;
    if (__builtin_expect(left <= vm.watched_frame, 0)) goto returning_watched;
    // Nothing of the frame outlives it. The caller's frame lies just below
    // in the same array: nothing inside this frame's run can have moved it
    // without a reload.
    sp = slots;
    *sp++ = result;
    --frame;
    ip = frame->ip;
    slots = frame->slots;
    constants = frame->constants;
    // A return is where a step out of a function is seen.
    POLL();
    NEXT();
}
returning_watched: {
    const int32_t left = vm.frame_count;
    vm.watched_frame = left > 0 ? left - 1 : 0;
    if (vm.open_upvalues && vm.open_upvalues->location >= slots) close_upvalues(slots);
    if (vm.try_count > 0) drop_handlers_from(left);
    if (left == 0) {
        vm.stack_top = vm.stack;
        return 0;
    }
    sp = slots;
    const bool callback_done = event_ring.dispatch_state == DISPATCH_CALLBACK &&
                               frame->closure->function == event_ring.callback_function &&
                               left == event_ring.callback_frame;
    --frame;
    ip = frame->ip;
    slots = frame->slots;
    constants = frame->constants;
    if (__builtin_expect(!callback_done, 1)) {
        *sp++ = result;
        POLL();
        NEXT();
    }
    event_ring.callback_function = nullptr;
    event_ring.callback_frame = -1;
    event_ring.dispatch_state = DISPATCH_IDLE;
    vm.stack_top = sp;
    POLL();
    NEXT();
}

    // ---- constants and variables ----
op_CONSTANT:
    PUSH(constants[read16(ip)]);
    ip += 2;
    NEXT();
op_CONSTANT8:
    PUSH(constants[*ip]);
    ip += 1;
    NEXT();
op_NIL:
    PUSH(NIL_VAL);
    NEXT();
op_TRUE:
    PUSH(TRUE_VAL);
    NEXT();
op_FALSE:
    PUSH(FALSE_VAL);
    NEXT();
op_DEFGLOBAL: {
    ObjString* name = NAME_AT(ip);
    ip += 2;
    SYNC();
    table_set(&vm.globals, make_obj(name), PEEK(0));
    sp--;
    NEXT();
}
op_GETGLOBAL: {
    const Value name = constants[read16(ip)];
    ip += 2;
    const GlobalCacheLine& line = global_line(name);
    Entry* entry;
    if (line_holds(line, name)) {
        entry = line.entry;
        PUSH(entry->value);
        NEXT();
    }
    entry = find_global_missed(name);
    if (!entry) {
        RAISE(ERR_NAME_NOT_FOUND, "Undefined variable '%s'.", as_string(name)->chars());
        NEXT();
    }
    PUSH(entry->value);
    NEXT();
}
op_SETGLOBAL: {
    const Value name = constants[read16(ip)];
    ip += 2;
    const GlobalCacheLine& line = global_line(name);
    Entry* entry;
    if (line_holds(line, name)) {
        entry = line.entry;
        entry->value = PEEK(0);
        NEXT();
    }
    entry = find_global_missed(name);
    if (!entry) {
        RAISE(ERR_NAME_NOT_FOUND, "Undefined variable '%s'.", as_string(name)->chars());
        NEXT();
    }
    entry->value = PEEK(0);
    NEXT();
}
op_GETLOCAL:
    PUSH(slots[ip[1]]);
    ip += 2;
    NEXT();
op_SETLOCAL:
    slots[ip[1]] = PEEK(0);
    ip += 2;
    NEXT();
op_GETLOCAL8:
    PUSH(slots[*ip]);
    ip += 1;
    NEXT();
op_SETLOCAL8:
    slots[*ip] = PEEK(0);
    ip += 1;
    NEXT();
op_SETLOCAL8_POP:
    slots[*ip] = POP();
    ip += 1;
    NEXT();
op_GET_UPVALUE: {
    uint8_t i = *ip++;
    ObjClosure* closure = frame->closure;
    if (i >= closure->upvalue_count || !closure->upvalues[i]) {
        RAISE(ERR_INVALID_OPERATION, "Invalid upvalue index %d.", i);
        NEXT();
    }
    PUSH(*closure->upvalues[i]->location);
    NEXT();
}
op_SET_UPVALUE: {
    uint8_t i = *ip++;
    ObjClosure* closure = frame->closure;
    if (i >= closure->upvalue_count || !closure->upvalues[i]) {
        RAISE(ERR_INVALID_OPERATION, "Invalid upvalue index %d.", i);
        NEXT();
    }
    *closure->upvalues[i]->location = PEEK(0);
    NEXT();
}

    // ---- building values ----
    // These allocate: the new object goes on the stack (and vm.stack_top is
    // exact) before anything else is allocated.
op_BUILD_LIST: {
    int n = read16(ip);
    ip += 2;
    if (sp >= stack_end) goto stack_overflow;
    SYNC();
    ObjList* list = new_list_of(sp - n, n);
    sp -= n;
    *sp++ = make_obj(list);
    NEXT();
}
op_BUILD_MAP: {
    int n = read16(ip);
    ip += 2;
    if (sp >= stack_end) goto stack_overflow;
    SYNC();
    ObjMap* map = new_map();
    *vm.stack_top++ = make_obj(map);
    Value* pairs = sp - 2 * n;
    bool bad_key = false;
    for (int i = 0; i < n; ++i) {
        Value key = pairs[2 * i];
        if (is_list(key) || is_map(key)) {
            bad_key = true;
            break;
        }
        table_set(&map->table, key, pairs[2 * i + 1]);
    }
    sp = pairs;
    if (bad_key) {
        RAISE(ERR_TYPE_MISMATCH, "A map key can't be a list or a map.");
        NEXT();
    }
    *sp++ = make_obj(map);
    NEXT();
}
op_BUILD_ARRAY: {
    int dims = *ip++;
    OUT(build_array(dims));
    NEXT();
}
op_STRUCT: {
    ObjString* name = NAME_AT(ip);
    int fields = ip[2];
    ip += 3;
    OUT((build_struct(name, fields), true));
    NEXT();
}
op_CLOSURE: {
    ObjFunction* function = as<ObjFunction>(constants[read16(ip)]);
    ip += 2;
    if (sp >= stack_end) goto stack_overflow;
    SYNC();
    ObjClosure* closure = new_closure(function);
    *sp++ = make_obj(closure);
    vm.stack_top = sp;
    for (int32_t i = 0; i < closure->upvalue_count; ++i) {
        uint8_t is_local = ip[0];
        uint8_t index = ip[1];
        ip += 2;
        if (is_local)
            closure->upvalues[i] = capture_upvalue(slots + index);
        else if (index < frame->closure->upvalue_count)
            closure->upvalues[i] = frame->closure->upvalues[index];
    }
    NEXT();
}
op_CLOSE_UPVALUE:
    close_upvalues(sp - 1);
    sp--;
    NEXT();
op_CLASS: {
    ObjString* name = NAME_AT(ip);
    ip += 2;
    if (sp >= stack_end) goto stack_overflow;
    SYNC();
    ObjClass* klass = new_class(name);
    *sp++ = make_obj(klass);
    NEXT();
}
op_METHOD: {
    ObjString* name = NAME_AT(ip);
    ip += 2;
    OUT(define_method(name));
    NEXT();
}
op_INHERIT:
    OUT(inherit());
    NEXT();
op_ENUM: {
    ObjString* name = NAME_AT(ip);
    ip += 2;
    if (sp >= stack_end) goto stack_overflow;
    SYNC();
    ObjEnum* e = new_enum(name);
    *sp++ = make_obj(e);
    NEXT();
}
op_ENUMSETVALUE: {
    ObjString* name = NAME_AT(ip);
    ip += 2;
    SYNC();
    Value target = PEEK(1);
    if (is_obj_kind(ObjType::Enumerator, target)) table_set(&as<ObjEnum>(target)->values, make_obj(name), PEEK(0));
    sp--;
    NEXT();
}

    // ---- stack ----
op_POP:
    sp--;
    NEXT();
op_DUPTOP: {
    Value top = PEEK(0);
    PUSH(top);
    NEXT();
}
op_SWAP: {
    if (sp - vm.stack < 2) FATAL("Stack underflow on oSWAP instruction.");
    Value top = sp[-1];
    sp[-1] = sp[-2];
    sp[-2] = top;
    NEXT();
}

    // ---- indexing ----
    // A list read or written at an integer inside it is done here.
op_LOAD_INDEX: {
    Value found;
    if (fast_element(PEEK(1), PEEK(0), &found)) {
        sp[-2] = found;
        sp--;
        SKIP_INDEX_END(found);
        NEXT();
    }
    OUT(load_index());
    NEXT();
}
op_LOAD_INDEX_END: {
    int dims = *ip++;
    // Only an array with its pending indices below has anything to finish.
    if (sp - vm.stack < 2 || !is_pending_index(PEEK(1)) || !is_obj_kind(ObjType::Array, PEEK(0))) NEXT();
    OUT((load_index_end(dims), true));
    NEXT();
}
op_STORE_INDEX:
    if (fast_store(PEEK(2), PEEK(1), PEEK(0))) {
        sp -= 2;
        NEXT();
    }
    if (is_obj_kind(ObjType::Map, PEEK(2))) {
        // A new key may grow the slot array, which may collect.
        SYNC();
        if (store_in_map(PEEK(2), PEEK(1), PEEK(0))) {
            sp -= 2;
            NEXT();
        }
    }
    OUT(store_index());
    NEXT();
op_SET_IN_ARRAY: {
    Value value = POP();
    Value index = POP();
    Value target = PEEK(0);
    if (is_obj_kind(ObjType::Array, target) && is_int(index) && as_int(index) >= 0 &&
        as_int(index) < as<ObjArray>(target)->count)
        as<ObjArray>(target)->elements[as_int(index)] = value;
    NEXT();
}
op_ITER_STORE: {
    SYNC();
    int outcome = iter_store();
    RELOAD();
    if (outcome == 1 && ip == at + 1) ip++;   // the map slot is written: skip STORE_INDEX
    NEXT();
}

    // ---- properties, classes, calls ----
op_GET_PROPERTY: {
    ObjString* name = NAME_AT(ip);
    ip += 2;
    Value object = PEEK(0);
    if (is_instance(object)) {
        if (const Entry* field = find_field_at(at, as<ObjInstance>(object), name)) {
            sp[-1] = field->value;
            NEXT();
        }
    }
    OUT(get_property(name));
    NEXT();
}
op_SET_PROPERTY: {
    ObjString* name = NAME_AT(ip);
    ip += 2;
    Value object = PEEK(1);
    if (is_instance(object)) {
        STORE_FIELD(as<ObjInstance>(object), name, PEEK(0));
        sp[-2] = sp[-1];
        sp--;
        NEXT();
    }
    OUT(set_property(name));
    NEXT();
}
op_GET_PROPERTY_PRIVATE: {
    ObjString* name = NAME_AT(ip);
    ip += 2;
    OUT(get_property_private(name));
    NEXT();
}
op_SET_PROPERTY_PRIVATE: {
    ObjString* name = NAME_AT(ip);
    ip += 2;
    OUT(set_property_private(name));
    NEXT();
}
op_GET_SUPER: {
    ObjString* name = NAME_AT(ip);
    ip += 2;
    OUT(get_super(name));
    NEXT();
}
op_CALL: {
    int argc = *ip++;
    STEP();
    // The callee's slot, the new frame's first.
    Value callee = *(sp - argc - 1);
    if (is_obj_kind(ObjType::Closure, callee)) {
        CALL_CLOSURE(as<ObjClosure>(callee), argc);
    } else if (is_obj_kind(ObjType::Class, callee) && argc < kConstructorCacheSize &&
               is_obj_kind(ObjType::Closure, as<ObjClass>(callee)->constructors[argc])) {
        // A class whose constructor for this many arguments is known.
        SYNC();
        ObjInstance* instance = new_instance(as<ObjClass>(callee));
        sp[-1 - argc] = make_obj(instance);
        CALL_CLOSURE(as<ObjClosure>(as<ObjClass>(callee)->constructors[argc]), argc);
    } else {
        OUT(call_value(callee, argc));
    }
    POLL();
    NEXT();
}
op_INVOKE: {
    ObjString* name = NAME_AT(ip);
    int argc = ip[2];
    ip += 3;
    STEP();
    Value receiver = PEEK(argc);
    // An instance's own method, when no field of that name hides it.
    if (is_instance(receiver)) {
        ObjInstance* instance = as<ObjInstance>(receiver);
        if (!may_name_field(name) || !find_field(instance, name)) {
            if (ObjClosure* method = find_method(instance->klass, name)) {
                CALL_CLOSURE(method, argc);
                POLL();
                NEXT();
            }
        }
    } else if (name == vm.list_append_name && argc == 1 && is_obj_kind(ObjType::List, receiver)) {
        // The built-in append, which gives nil, without a native call.
        ObjList* list = as<ObjList>(receiver);
        if (list->count < list->capacity) {
            list->items[list->count++] = sp[-1];
        } else {
            SYNC();
            list_append(list, sp[-1]);
            RELOAD();
        }
        sp[-2] = NIL_VAL;
        sp--;
        POLL();
        NEXT();
    } else if (name == vm.int_to_string_name && argc == 0 && is_int(receiver)) {
        // An integer's digits; when a string + follows (`"key" + i.toString()`)
        // the two are joined at once, and the digits never become a string
        // of their own.
        char digits[16];
        const size_t n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, as_int(receiver)).ptr - digits);
        // A join past the longest string is left to ADD, which refuses it.
        const bool joined = *ip == static_cast<uint8_t>(Opcode::ADD) && is_string(sp[-2]) &&
                            as_string(sp[-2])->length <= kMaxStringLength - sizeof digits;
        SYNC();
        const ObjString* left = joined ? as_string(sp[-2]) : nullptr;
        // `map["key" + i.toString()]`: the map's slot is fetched meanwhile.
        const Table* key_of = joined && ip[1] == static_cast<uint8_t>(Opcode::LOAD_INDEX) &&
                                      sp - vm.stack >= 3 && is_obj_kind(ObjType::Map, sp[-3])
                                  ? &as<ObjMap>(sp[-3])->table
                                  : nullptr;
        ObjString* text = joined ? append_to_string(left, digits, n, key_of) : copy_string(digits, n);
        RELOAD();
        if (joined) {
            sp[-2] = make_obj(text);
            sp--;
            ip++;
        } else {
            sp[-1] = make_obj(text);
        }
        POLL();
        NEXT();
    } else if (name == vm.map_remove_name && argc == 1 && is_obj_kind(ObjType::Map, receiver) && is_hashable(sp[-1])) {
        // Whether the key was there; a removal never allocates.
        sp[-2] = make_bool(table_delete(&as<ObjMap>(receiver)->table, sp[-1]));
        sp--;
        POLL();
        NEXT();
    }
    OUT(invoke(name, argc));
    POLL();
    NEXT();
}
op_INVOKE_INSIDE: {
    ObjString* name = NAME_AT(ip);
    int argc = ip[2];
    ip += 3;
    STEP();
    Value receiver = PEEK(argc);
    // Inside a class the private methods come first, then the class's own.
    if (is_instance(receiver)) {
        ObjClass* klass = as<ObjInstance>(receiver)->klass;
        Value found;
        if (klass->private_methods.count == 0 || !table_get(&klass->private_methods, make_obj(name), &found)) {
            if (ObjClosure* method = find_method(klass, name)) {
                CALL_CLOSURE(method, argc);
                POLL();
                NEXT();
            }
        }
    }
    OUT(invoke_inside(name, argc));
    POLL();
    NEXT();
}
op_SUPER_INVOKE: {
    ObjString* name = NAME_AT(ip);
    int argc = ip[2];
    ip += 3;
    STEP();
    // The superclass sits above the arguments; its own closure is called here.
    if (is_obj_kind(ObjType::Class, PEEK(0))) {
        if (ObjClosure* method = find_method(as<ObjClass>(PEEK(0)), name)) {
            sp--;
            CALL_CLOSURE(method, argc);
            POLL();
            NEXT();
        }
    }
    OUT(super_invoke(name, argc));
    POLL();
    NEXT();
}
op_DELOBJ:
    if (is_obj(PEEK(0))) {
        SYNC();
        release_object(as_obj(PEEK(0)));
    }
    NEXT();

    // ---- operators ----
    // Integers (and, for equality, anything but instances, whose classes may
    // define the operator) are done here; the rest goes to operators.cpp.
#define COMPARE(name, test, equality)                         \
    op_##name: {                                              \
        Value b = PEEK(0), a = PEEK(1);                       \
        if (both_int(a, b)) {                                 \
            int32_t x = as_int(a), y = as_int(b);             \
            sp[-2] = make_bool(test);                         \
            sp--;                                             \
            NEXT();                                           \
        }                                                     \
        equality;                                             \
        OUT(op_compare(static_cast<uint8_t>(Opcode::name)));  \
        NEXT();                                               \
    }
// Numbers of which one is a float order as doubles, as op_compare orders
// them (two floats of the same bits included: a NaN is never ordered).
#define NUMBER_ORDER(test)                                    \
    if (is_number(a) && is_number(b)) {                       \
        double x = as_number(a), y = as_number(b);            \
        sp[-2] = make_bool(test);                             \
        sp--;                                                 \
        NEXT();                                               \
    }
#define PLAIN_EQUALITY(method, result)                        \
    if (plain_operator(a, b, method)) {                       \
        sp[-2] = make_bool(result);                           \
        sp--;                                                 \
        NEXT();                                               \
    }
    COMPARE(EQU, x == y, PLAIN_EQUALITY(OP_EQU, plain_equal(a, b)))
    COMPARE(NEQ, x != y, PLAIN_EQUALITY(OP_NEQ, plain_not_equal(a, b)))
    COMPARE(GRT, x > y, NUMBER_ORDER(x > y))
    COMPARE(GEQ, x >= y, NUMBER_ORDER(x >= y))
    COMPARE(LES, x < y, NUMBER_ORDER(x < y))
    COMPARE(LEQ, x <= y, NUMBER_ORDER(x <= y))
#undef NUMBER_ORDER
#undef PLAIN_EQUALITY
#undef COMPARE

// Two numbers of which one is a float meet in a double, as operators.cpp
// would take them.
#define ARITH(name, op, float_op, slow)                                 \
    op_##name: {                                                        \
        Value b = PEEK(0), a = PEEK(1);                                 \
        if (both_int(a, b)) {                                           \
            sp[-2] = op(a, b);                                          \
            sp--;                                                       \
            NEXT();                                                     \
        }                                                               \
        if (is_number(a) && is_number(b)) {                             \
            sp[-2] = make_float(as_number(a) float_op as_number(b));    \
            sp--;                                                       \
            NEXT();                                                     \
        }                                                               \
        OUT(slow());                                                    \
        NEXT();                                                         \
    }
    ARITH(ADD, int_value_add, +, op_add)
    ARITH(SUB, int_value_sub, -, op_sub)
    ARITH(MULT, int_value_mul, *, op_mult)
#undef ARITH

    // Two numbers and a divisor other than 0 (integer, or float of either
    // sign): a double, as op_div makes it; the rest raises there.
op_DIV: {
    Value b = PEEK(0), a = PEEK(1);
    if (is_number(a) && is_number(b)) {
        const double y = as_number(b);
        if (y != 0.0) {
            sp[-2] = make_float(as_number(a) / y);
            sp--;
            NEXT();
        }
    }
    OUT(op_div());
    NEXT();
}
op_IDIV: {
    Value b = PEEK(0), a = PEEK(1);
    if (both_int(a, b) && as_int(b) != 0) {
        sp[-2] = make_int(int_divide(as_int(a), as_int(b)));
        sp--;
        NEXT();
    }
    OUT(op_idiv());
    NEXT();
}
op_MOD: {
    Value b = PEEK(0), a = PEEK(1);
    if (is_int(a) && is_int(b) && as_int(b) != 0) {
        int32_t d = as_int(b);
        sp[-2] = make_int(d == -1 ? 0 : as_int(a) % d);
        sp--;
        NEXT();
    }
    OUT(op_mod());
    NEXT();
}
op_INC:
    OUT(op_inc());
    NEXT();
op_DEC:
    OUT(op_dec());
    NEXT();
op_NEGATE:
    OUT(op_negate());
    NEXT();
op_NOT:
    // Only an instance can bring its own operator.
    if (!is_instance(PEEK(0))) {
        sp[-1] = make_bool(falsey(PEEK(0)));
        NEXT();
    }
    OUT(op_not());
    NEXT();
    // Two integers here, on the boxed values: their tags are the same, so
    // & and | keep them and ^ clears them; booleans, floats, operator
    // methods and errors in operators.cpp.
#define BITWISE(name, boxed)                                    \
    op_##name: {                                                \
        Value b = PEEK(0), a = PEEK(1);                         \
        if (both_int(a, b)) {                                   \
            sp[-2] = (boxed);                                   \
            sp--;                                               \
            NEXT();                                             \
        }                                                       \
        OUT(op_bitwise(static_cast<uint8_t>(Opcode::name)));    \
        NEXT();                                                 \
    }
    BITWISE(ANDB, a & b)
    BITWISE(ORB, a | b)
    BITWISE(XOR, (a ^ b) | (kImmediateBits | TAG_INT))
#undef BITWISE
op_NOTB:
    OUT(op_notb());
    NEXT();
    // Shifts by the count's low five bits, the right one unsigned.
#define SHIFT(name, shifted, left)                              \
    op_##name: {                                                \
        Value b = PEEK(0), a = PEEK(1);                         \
        if (both_int(a, b)) {                                   \
            const uint32_t x = static_cast<uint32_t>(as_int(a)); \
            const uint32_t count = static_cast<uint32_t>(as_int(b)) & 31u; \
            sp[-2] = make_int(static_cast<int32_t>(shifted));   \
            sp--;                                               \
            NEXT();                                             \
        }                                                       \
        OUT(op_shift(left));                                    \
        NEXT();                                                 \
    }
    SHIFT(SHL, x << count, true)
    SHIFT(SHR, x >> count, false)
#undef SHIFT
op_TYPE:
    OUT((op_type(), true));
    NEXT();
op_VAL_ITEM_COUNT:
    OUT((op_item_count(), true));
    NEXT();

    // ---- switch ----
op_SWCASE: {
    int n = *ip++;
    if (n == 0) NEXT();
    Value* cases = sp - n;
    Value subject = cases[-1];
    Value matched = cases[0];
    for (int i = n - 1; i >= 0; --i) {
        if (values_equal(subject, cases[i])) {
            matched = cases[i];
            break;
        }
    }
    sp = cases;
    *sp++ = matched;
    NEXT();
}

    // ---- printing ----
op_PRINT:
    SYNC();
    print_value(PEEK(0));
    sp--;
    NEXT();
op_PRINTLN:
    std::fputs("\n", stdout);
    std::fflush(stdout);
    NEXT();

    // ---- modules ----
op_USEMODULE: {
    int m = *ip++;
    if (m >= kNativeModuleCount) {
        RAISE(ERR_MODULE_NOT_FOUND, "There is no native module number %d.", m);
        NEXT();
    }
    OUT((use_native_module(m), true));
    NEXT();
}
op_GETMODULE: {
    int m = *ip++;
    ObjModule* module = m < kModuleCacheSize ? vm.module_cache[m] : nullptr;
    if (!module) {
        RAISE(ERR_MODULE_NOT_FOUND, "Module '%s' not found or not imported.",
              module_number_known(m) ? native_modules[m].name : "<unknown>");
        NEXT();
    }
    PUSH(make_obj(module));
    NEXT();
}
op_SETMODULE:
    PUSH(make_int(*ip++));
    NEXT();
op_GETMODULPROP: {
    ObjString* name = NAME_AT(ip);
    ip += 2;
    Value module = PEEK(0);
    Value member = NIL_VAL;
    // A missing member gives nil rather than an unbalanced stack.
    if (is_obj_kind(ObjType::Module, module)) table_get(&as<ObjModule>(module)->members, make_obj(name), &member);
    sp[-1] = member;
    NEXT();
}

    // ---- ending, exceptions ----
op_EXIT:
    SYNC();
    report_exit();
    return 0;
op_SETUP_CATCH: {
    uint16_t d = read16(ip);
    ip += 2;
    SYNC();
    if (!push_try_handler(ip + d)) return 2;
    NEXT();
}
op_POP_CATCH:
    SYNC();
    if (!pop_try_handler()) return 2;
    NEXT();
op_THROW:
    SYNC();
    if (!unwind_exception()) return 2;
    RELOAD();
    // Whatever function caught it is looked at, as after a return.
    if (debug_hook_armed.load(std::memory_order_relaxed)) table = switch_dispatch;
    NEXT();

    // ---- iterators ----
op_BUILD_ITER:
    OUT(build_iter());
    NEXT();
    // Lists, strings and arrays are walked here; maps and faults in operators.cpp.
op_ITER_CHECK: {
    if (sp >= stack_end) goto stack_overflow;
    Value v = PEEK(0);
    if (is_obj_kind(ObjType::Iterator, v) && as<ObjIterator>(v)->object->type != ObjType::Map) {
        ObjIterator* it = as<ObjIterator>(v);
        *sp++ = make_bool(it->position < it->count);
        NEXT();
    }
    OUT(iter_check());
    NEXT();
}
op_ITER_INC: {
    Value v = PEEK(0);
    if (!is_obj_kind(ObjType::Iterator, v)) {
        RAISE(ERR_TYPE_MISMATCH, "Object is not iterable.");
        NEXT();
    }
    ObjIterator* it = as<ObjIterator>(v);
    it->position++;
    PUSH(make_int(it->position));
    NEXT();
}
op_ITER_GET: {
    Value v = PEEK(0);
    if (is_obj_kind(ObjType::Iterator, v) && as<ObjIterator>(v)->object->type == ObjType::List) {
        ObjIterator* it = as<ObjIterator>(v);
        ObjList* list = static_cast<ObjList*>(it->object);
        if (inside(it->position, list->count)) {
            sp[-1] = list->items[it->position];
            NEXT();
        }
    }
    OUT(iter_get());
    NEXT();
}

    // ---- superinstructions ----
    // Every handler starts with ip one byte past at: `ip += offset - 1` goes
    // to at + offset.
    // Each computes two integers and two numbers of which one is a float
    // itself, and falls back into the plain tail kept inside its bytes for
    // any other operand.
#define FUSED_TWO(name, op, float_op, left, right)             \
    op_##name: {                                               \
        Value a = left, b = right;                             \
        if (both_int(a, b)) {                                  \
            PUSH(op(a, b));                                    \
            ip += length_of(Opcode::name) - 1;                 \
        } else if (is_number(a) && is_number(b)) {             \
            PUSH(make_float(as_number(a) float_op as_number(b))); \
            ip += length_of(Opcode::name) - 1;                 \
        } else {                                               \
            PUSH(a);                                           \
            PUSH(b);                                           \
            ip += tail_of(Opcode::name) - 1;                   \
        }                                                      \
        NEXT();                                                \
    }
#define FUSED_ONE(name, op, float_op, right)                   \
    op_##name: {                                               \
        Value a = PEEK(0), b = right;                          \
        if (both_int(a, b)) {                                  \
            sp[-1] = op(a, b);                                 \
            ip += length_of(Opcode::name) - 1;                 \
        } else if (is_number(a) && is_number(b)) {             \
            sp[-1] = make_float(as_number(a) float_op as_number(b)); \
            ip += length_of(Opcode::name) - 1;                 \
        } else {                                               \
            PUSH(b);                                           \
            ip += tail_of(Opcode::name) - 1;                   \
        }                                                      \
        NEXT();                                                \
    }
    FUSED_TWO(ADD_LK, int_value_add, +, slots[ip[0]], constants[ip[1]])
    FUSED_TWO(SUB_LK, int_value_sub, -, slots[ip[0]], constants[ip[1]])
    FUSED_TWO(MULT_LK, int_value_mul, *, slots[ip[0]], constants[ip[1]])
    FUSED_TWO(ADD_LL, int_value_add, +, slots[ip[0]], slots[ip[1]])
    FUSED_TWO(SUB_LL, int_value_sub, -, slots[ip[0]], slots[ip[1]])
    FUSED_TWO(MULT_LL, int_value_mul, *, slots[ip[0]], slots[ip[1]])
    FUSED_ONE(ADD_L, int_value_add, +, slots[ip[0]])
    FUSED_ONE(SUB_L, int_value_sub, -, slots[ip[0]])
    FUSED_ONE(MULT_L, int_value_mul, *, slots[ip[0]])
    FUSED_ONE(ADD_K, int_value_add, +, constants[ip[0]])
    FUSED_ONE(SUB_K, int_value_sub, -, constants[ip[0]])
    FUSED_ONE(MULT_K, int_value_mul, *, constants[ip[0]])
#undef FUSED_TWO
#undef FUSED_ONE

#define FUSED_COMPARE_LK(name, test)                           \
    op_##name: {                                               \
        Value a = slots[ip[0]], b = constants[ip[1]];          \
        if (both_int(a, b)) {                                  \
            int32_t x = as_int(a), y = as_int(b);              \
            PUSH(make_bool(test));                             \
            ip += length_of(Opcode::name) - 1;                 \
        } else if (is_number(a) && is_number(b)) {             \
            double x = as_number(a), y = as_number(b);         \
            PUSH(make_bool(test));                             \
            ip += length_of(Opcode::name) - 1;                 \
        } else {                                               \
            PUSH(a);                                           \
            PUSH(b);                                           \
            ip += tail_of(Opcode::name) - 1;                   \
        }                                                      \
        NEXT();                                                \
    }
    FUSED_COMPARE_LK(LES_LK, x < y)
    FUSED_COMPARE_LK(LEQ_LK, x <= y)
    FUSED_COMPARE_LK(GRT_LK, x > y)
    FUSED_COMPARE_LK(GEQ_LK, x >= y)
#undef FUSED_COMPARE_LK

    // Compare and jump unless it holds; the embedded operator and jump run as
    // they stand when an operand is not an integer. When it holds and a JUMP
    // follows (the way into a for loop's body), that jump is taken at once.
// end: the end of the sequence, whose last two bytes are the jump's operand.
#define BRANCH(end, holds)                                                           \
    do {                                                                             \
        ip = (end);                                                                  \
        if (!(holds))                                                                \
            ip += read16(ip - 2);                                                    \
        else if (*ip == static_cast<uint8_t>(Opcode::JUMP))                          \
            ip += length_of(Opcode::JUMP) + read16(ip + 1);                          \
    } while (0)
// Numbers of which one is a float are ordered as doubles, as the plain
// comparisons order them.
#define FUSED_BRANCH(name, test)                                   \
    op_##name: {                                                   \
        Value b = PEEK(0), a = PEEK(1);                            \
        if (both_int(a, b)) {                                      \
            int32_t x = as_int(a), y = as_int(b);                  \
            sp -= 2;                                               \
            BRANCH(at + length_of(Opcode::name), test);            \
        } else if (is_number(a) && is_number(b)) {                 \
            double x = as_number(a), y = as_number(b);             \
            sp -= 2;                                               \
            BRANCH(at + length_of(Opcode::name), test);            \
        }                                                          \
        NEXT();                                                    \
    }
#define FUSED_BRANCH_LK(name, test)                                \
    op_##name: {                                                   \
        Value a = slots[ip[0]], b = constants[ip[1]];              \
        if (both_int(a, b)) {                                      \
            int32_t x = as_int(a), y = as_int(b);                  \
            BRANCH(at + length_of(Opcode::name), test);            \
        } else if (is_number(a) && is_number(b)) {                 \
            double x = as_number(a), y = as_number(b);             \
            BRANCH(at + length_of(Opcode::name), test);            \
        } else {                                                   \
            PUSH(a);                                               \
            PUSH(b);                                               \
            ip += tail_of(Opcode::name) - 1;                       \
        }                                                          \
        NEXT();                                                    \
    }
    FUSED_BRANCH(JN_LES, x < y)
    FUSED_BRANCH(JN_LEQ, x <= y)
    FUSED_BRANCH(JN_GRT, x > y)
    FUSED_BRANCH(JN_GEQ, x >= y)
    FUSED_BRANCH_LK(JN_LES_LK, x < y)
    FUSED_BRANCH_LK(JN_LEQ_LK, x <= y)
    FUSED_BRANCH_LK(JN_GRT_LK, x > y)
    FUSED_BRANCH_LK(JN_GEQ_LK, x >= y)
#undef FUSED_BRANCH
#undef FUSED_BRANCH_LK

    // The same with an integer constant (the quickener sees to it): only the
    // local is tested; anything else takes the superinstruction.
#define QUICK_INT_CONSTANT(name, op)                                \
    quick_##name##_INT: {                                          \
        Value a = slots[ip[0]];                                    \
        if (__builtin_expect(!is_int(a), 0)) goto op_##name;       \
        PUSH(op(a, constants[ip[1]]));                             \
        ip += length_of(Opcode::name) - 1;                         \
        NEXT();                                                    \
    }
    QUICK_INT_CONSTANT(ADD_LK, int_value_add)
    QUICK_INT_CONSTANT(SUB_LK, int_value_sub)
    QUICK_INT_CONSTANT(MULT_LK, int_value_mul)
#undef QUICK_INT_CONSTANT
#define QUICK_BRANCH_INT_CONSTANT(name, test)                       \
    quick_##name##_INT: {                                          \
        Value a = slots[ip[0]];                                    \
        if (__builtin_expect(!is_int(a), 0)) goto op_##name;       \
        int32_t x = as_int(a), y = as_int(constants[ip[1]]);       \
        BRANCH(at + length_of(Opcode::name), test);                \
        NEXT();                                                    \
    }
    QUICK_BRANCH_INT_CONSTANT(JN_LES_LK, x < y)
    QUICK_BRANCH_INT_CONSTANT(JN_LEQ_LK, x <= y)
    QUICK_BRANCH_INT_CONSTANT(JN_GRT_LK, x > y)
    QUICK_BRANCH_INT_CONSTANT(JN_GEQ_LK, x >= y)
#undef QUICK_BRANCH_INT_CONSTANT
    // A local returned when the test holds, from where the return is, which
    // must have room for the local as the plain instructions push it.
#define QUICK_RETURN_IF(name, test)                                                  \
    quick_##name##_RETURN_LOCAL: {                                                  \
        const Value a = slots[ip[0]];                                               \
        if (__builtin_expect(!is_int(a), 0)) goto op_##name;                        \
        const int32_t x = as_int(a), y = as_int(constants[ip[1]]);                  \
        if (!(test)) {                                                              \
            ip = at + length_of(Opcode::name);                                      \
            ip += read16(ip - 2);                                                   \
            NEXT();                                                                 \
        }                                                                           \
        at += item_at(Quick::name##_RETURN_LOCAL, 1);                               \
        if (sp >= stack_end) goto stack_overflow;                                   \
        result = slots[at[1]];                                                      \
        goto returning;                                                             \
    }
    QUICK_RETURN_IF(JN_LES_LK, x < y)
    QUICK_RETURN_IF(JN_LEQ_LK, x <= y)
#undef QUICK_RETURN_IF

#define FUSED_INC_LOCAL(name)                                  \
    op_##name: {                                               \
        Value* local = &slots[ip[0]];                          \
        if (is_int(*local)) {                                  \
            *local = int_value_add(*local, make_int(1));       \
            ip += length_of(Opcode::name) - 1;                 \
            if (*ip == static_cast<uint8_t>(Opcode::LOOP)) {   \
                ip = ip + length_of(Opcode::LOOP) - read16(ip + 1); \
                STEP();                                        \
                POLL();                                        \
            }                                                  \
        } else {                                               \
            PUSH(*local);                                      \
            ip += tail_of(Opcode::name) - 1;                   \
        }                                                      \
        NEXT();                                                \
    }
    FUSED_INC_LOCAL(INC_LOCAL_PRE)
    FUSED_INC_LOCAL(INC_LOCAL_POST)
#undef FUSED_INC_LOCAL

    // ---- quickened sequences (see quicken.h) ----
#define QUICK_BRANCH_LL(name, test)                                \
    quick_##name: {                                                \
        Value a = slots[ip[0]], b = slots[OPERAND(name, 1)];       \
        if (both_int(a, b)) {                                      \
            int32_t x = as_int(a), y = as_int(b);                  \
            BRANCH(at + length_of(Quick::name), test);             \
        } else if (is_number(a) && is_number(b)) {                 \
            double x = as_number(a), y = as_number(b);             \
            BRANCH(at + length_of(Quick::name), test);             \
        } else {                                                   \
            PUSH(a);                                               \
            ip += item_at(Quick::name, 1) - 1;                     \
        }                                                          \
        NEXT();                                                    \
    }
    QUICK_BRANCH_LL(JN_LES_LL, x < y)
    QUICK_BRANCH_LL(JN_LEQ_LL, x <= y)
    QUICK_BRANCH_LL(JN_GRT_LL, x > y)
    QUICK_BRANCH_LL(JN_GEQ_LL, x >= y)
#undef QUICK_BRANCH_LL

// A constant operand is an integer (the quickener sees to it).
#define QUICK_ARITH_SET(name, op, float_op, right, right_is_int)   \
    quick_##name: {                                                \
        Value a = slots[ip[0]], b = right;                         \
        if (right_is_int ? is_int(a) : both_int(a, b)) {           \
            slots[OPERAND_AT(name, 1)] = op(a, b);                 \
            ip = at + length_of(Quick::name);                      \
        } else if (is_number(a) && is_number(b)) {                 \
            slots[OPERAND_AT(name, 1)] = make_float(as_number(a) float_op as_number(b)); \
            ip = at + length_of(Quick::name);                      \
        } else {                                                   \
            PUSH(a);                                               \
            PUSH(b);                                               \
            ip += tail_of(quick_info(Quick::name).items[0]) - 1;   \
        }                                                          \
        NEXT();                                                    \
    }
    QUICK_ARITH_SET(ADD_LL_SET, int_value_add, +, slots[ip[1]], false)
    QUICK_ARITH_SET(SUB_LL_SET, int_value_sub, -, slots[ip[1]], false)
    QUICK_ARITH_SET(MULT_LL_SET, int_value_mul, *, slots[ip[1]], false)
    QUICK_ARITH_SET(ADD_LK_SET, int_value_add, +, constants[ip[1]], true)
    QUICK_ARITH_SET(SUB_LK_SET, int_value_sub, -, constants[ip[1]], true)
    QUICK_ARITH_SET(MULT_LK_SET, int_value_mul, *, constants[ip[1]], true)
#undef QUICK_ARITH_SET

quick_GET_LOCAL_FIELD: {
    Value object = slots[ip[0]];
    if (is_instance(object)) {
        if (const Entry* field = find_field_at(at, as<ObjInstance>(object), NAME_AT(&OPERAND_AT(GET_LOCAL_FIELD, 1)))) {
            PUSH(field->value);
            ip = at + length_of(Quick::GET_LOCAL_FIELD);
            NEXT();
        }
    }
    PUSH(object);
    ip += item_at(Quick::GET_LOCAL_FIELD, 1) - 1;
    NEXT();
}

    // Instances may define the operator: those take the plain instruction.
#define QUICK_EQUALITY_BRANCH(name, plain, method, int_test, test)   \
    quick_##name: {                                                  \
        Value b = PEEK(0), a = PEEK(1);                              \
        bool holds;                                                  \
        if (is_int(a) && is_int(b))                                  \
            holds = (int_test);                                      \
        else if (plain_operator(a, b, method))                       \
            holds = (test);                                          \
        else                                                         \
            goto op_##plain;                                         \
        sp -= 2;                                                     \
        BRANCH(at + length_of(Quick::name), holds);                  \
        NEXT();                                                      \
    }
    QUICK_EQUALITY_BRANCH(JF_EQU, EQU, OP_EQU, a == b, plain_equal(a, b))
    QUICK_EQUALITY_BRANCH(JF_NEQ, NEQ, OP_NEQ, a != b, plain_not_equal(a, b))
// A constant is never an instance: two of them need no operator method.
#define QUICK_EQUALITY_OPERANDS(name, method, int_test, test, left, right, constants_only) \
    quick_##name: {                                                  \
        Value a = left, b = right;                                   \
        bool holds;                                                  \
        if (is_int(a) && is_int(b))                                  \
            holds = (int_test);                                      \
        else if (constants_only || plain_operator(a, b, method))     \
            holds = (test);                                          \
        else {                                                       \
            PUSH(a);                                                 \
            ip += item_at(Quick::name, 1) - 1;                       \
            NEXT();                                                  \
        }                                                            \
        BRANCH(at + length_of(Quick::name), holds);                  \
        NEXT();                                                      \
    }
    QUICK_EQUALITY_OPERANDS(JF_EQU_LL, OP_EQU, a == b, plain_equal(a, b), slots[ip[0]], slots[OPERAND(JF_EQU_LL, 1)],
                            false)
    QUICK_EQUALITY_OPERANDS(JF_NEQ_LL, OP_NEQ, a != b, plain_not_equal(a, b), slots[ip[0]],
                            slots[OPERAND(JF_NEQ_LL, 1)], false)
    QUICK_EQUALITY_OPERANDS(JF_EQU_LK, OP_EQU, a == b, plain_equal(a, b), slots[ip[0]],
                            constants[OPERAND(JF_EQU_LK, 1)], false)
    QUICK_EQUALITY_OPERANDS(JF_NEQ_LK, OP_NEQ, a != b, plain_not_equal(a, b), slots[ip[0]],
                            constants[OPERAND(JF_NEQ_LK, 1)], false)
    QUICK_EQUALITY_OPERANDS(JF_EQU_KK, OP_EQU, a == b, plain_equal(a, b), constants[ip[0]],
                            constants[OPERAND(JF_EQU_KK, 1)], true)
    QUICK_EQUALITY_OPERANDS(JF_NEQ_KK, OP_NEQ, a != b, plain_not_equal(a, b), constants[ip[0]],
                            constants[OPERAND(JF_NEQ_KK, 1)], true)
#undef QUICK_EQUALITY_OPERANDS
#undef QUICK_EQUALITY_BRANCH
// Its operands are read before BRANCH moves ip on.
quick_JF_SAME_KK: {
    const bool same = constants[ip[0]] == constants[OPERAND(JF_SAME_KK, 1)];
    BRANCH(at + length_of(Quick::JF_SAME_KK), same);
    NEXT();
}
    // A condition's constant: past its test, or where the test jumps to.
#define QUICK_SETTLED(name, holds)                                   \
    quick_##name:                                                    \
        ip = at + length_of(Quick::name);                            \
        if (!(holds)) ip += read16(ip - 2);                          \
        NEXT();
    QUICK_SETTLED(AND_TRUE, true)
    QUICK_SETTLED(TEST_TRUE, true)
    QUICK_SETTLED(OR_FALSE, false)
    QUICK_SETTLED(TEST_FALSE, false)
#undef QUICK_SETTLED
quick_JF_NSAME_KK: {
    const bool differ = constants[ip[0]] != constants[OPERAND(JF_NSAME_KK, 1)];
    BRANCH(at + length_of(Quick::JF_NSAME_KK), differ);
    NEXT();
}

    // The whole way from the end of a for loop's body back into it: what the
    // LOOP, the increment with its LOOP and the condition with its JUMP do
    // one after another, along the loop decoded at load time. With a pending
    // event or a counter that is not an integer, the LOOP runs as written; a
    // bound that is not an integer leaves the test to the condition. One step
    // of a budget is one way round.
// A constant bound is an integer and the condition tests the counter (the
// loop decoder sees to both), which is an integer just counted: `i < n`
// tests the bound alone.
#define QUICK_FOR(name, test, right, right_is_int)                                   \
    quick_##name: {                                                                  \
        const ForLoop* loop = vm.last_loop;                                          \
        if (__builtin_expect(loop->at != at, 0))                                     \
            loop = vm.last_loop = &frame->closure->function->chunk.loops[read16(ip)]; \
        Value* counter = &slots[loop->counter];                                      \
        const Value count = *counter;                                                \
        if (__builtin_expect(is_int(count) && !run_step_budget &&                    \
                                 !event_ring.pending.load(std::memory_order_relaxed), 1)) { \
            const Value counted = int_value_add(count, make_int(1));                 \
            *counter = counted;                                                      \
            const Value b = right;                                                   \
            if (__builtin_expect(right_is_int || is_int(b), 1)) {                    \
                int32_t x = as_int(counted), y = as_int(b);                          \
                ip = __builtin_expect(test, 1) ? loop->body : loop->exit;            \
            } else {                                                                 \
                ip = loop->condition;                                                \
            }                                                                        \
            NEXT();                                                                  \
        }                                                                            \
        if (!is_int(count) || event_ring.pending.load(std::memory_order_relaxed)) {  \
            ip = loop->increment;                                                    \
            STEP();                                                                  \
            POLL();                                                                  \
            NEXT();                                                                  \
        }                                                                            \
        STEP();                                                                      \
        *counter = int_value_add(count, make_int(1));                                \
        ip = loop->condition;                                                        \
        NEXT();                                                                      \
    }
    QUICK_FOR(FOR_LES_LL, x < y, slots[loop->right], false)
    QUICK_FOR(FOR_LEQ_LL, x <= y, slots[loop->right], false)
    QUICK_FOR(FOR_LES_LK, x < y, loop->limit, true)
    QUICK_FOR(FOR_LEQ_LK, x <= y, loop->limit, true)
#undef QUICK_FOR

    // An element of a local list or map at a local or a constant.
    // The _END forms know the LOAD_INDEX_END is there: it runs only for an
    // array.
#define QUICK_INDEX(name, index, finish)                           \
    quick_##name: {                                                \
        Value container = slots[ip[0]];                            \
        Value found;                                               \
        if (fast_element(container, index, &found)) {              \
            PUSH(found);                                           \
            finish;                                                \
            NEXT();                                                \
        }                                                          \
        PUSH(container);                                           \
        ip += item_at(Quick::name, 1) - 1;                         \
        NEXT();                                                    \
    }
#define INDEX_FINISH(name) \
    do {                                                 \
        ip = at + length_of(Quick::name);                \
        SKIP_INDEX_END(found);                           \
    } while (0)
#define INDEX_END_FINISH(name) \
    (ip = at + (is_obj_kind(ObjType::Array, found) ? item_at(Quick::name, 3) : length_of(Quick::name)))
    QUICK_INDEX(INDEX_LL, slots[OPERAND(INDEX_LL, 1)], INDEX_FINISH(INDEX_LL))
    QUICK_INDEX(INDEX_LK, constants[OPERAND(INDEX_LK, 1)], INDEX_FINISH(INDEX_LK))
    QUICK_INDEX(INDEX_LL_END, slots[OPERAND(INDEX_LL_END, 1)], INDEX_END_FINISH(INDEX_LL_END))
    QUICK_INDEX(INDEX_LK_END, constants[OPERAND(INDEX_LK_END, 1)], INDEX_END_FINISH(INDEX_LK_END))
#undef INDEX_FINISH
#undef INDEX_END_FINISH
#undef QUICK_INDEX
quick_STORE_INDEX_SET: {
    Value container = PEEK(2);
    if (fast_store(container, PEEK(1), PEEK(0))) {
    stored_index_set:
        slots[OPERAND_AT(STORE_INDEX_SET, 1)] = container;
        sp -= 3;
        ip = at + length_of(Quick::STORE_INDEX_SET);
        NEXT();
    }
    if (is_obj_kind(ObjType::Map, container)) {
        SYNC();
        if (store_in_map(container, PEEK(1), PEEK(0))) goto stored_index_set;
    }
    OUT(store_index());
    NEXT();
}
    // c[a[i]] between locals: the element read, then the element at it.
    // An array met on the way takes the plain instructions.
quick_INDEX_AT_ELEMENT: {
    const Value container = slots[ip[0]];
    const Value keys = slots[OPERAND(INDEX_AT_ELEMENT, 1)], index = slots[OPERAND(INDEX_AT_ELEMENT, 2)];
    Value found;
    if (is_int(index) && is_obj_kind(ObjType::List, keys) && is_obj_kind(ObjType::Map, container)) {
        const ObjList* list = as<ObjList>(keys);
        const uint32_t i = static_cast<uint32_t>(as_int(index)), count = static_cast<uint32_t>(list->count);
        const Table& table = as<ObjMap>(container)->table;
        if (i < count && table.count > 0) {
            const Value* items = list->items;
            fetch_slot_ahead(table.entries, static_cast<uint32_t>(table.capacity) - 1, items, count, i);
            if (map_element(table, items[i], &found)) goto element_at_element;
        }
    } else if (Value key; fast_element(keys, index, &key) && fast_element(container, key, &found)) {
    element_at_element:
        PUSH(found);
        ip = at + (is_obj_kind(ObjType::Array, found) ? item_at(Quick::INDEX_AT_ELEMENT, 6)
                                                       : length_of(Quick::INDEX_AT_ELEMENT));
        NEXT();
    }
    PUSH(container);
    ip += item_at(Quick::INDEX_AT_ELEMENT, 1) - 1;
    NEXT();
}
    // A store into a local list of a value from locals, the list put back
    // into its local; anything else runs the sequence as written. An array
    // element takes the plain way: LOAD_INDEX_END finishes it.
#define QUICK_LOCAL_STORE(name, found)                                             \
    quick_##name: {                                                                \
        Value container = slots[ip[0]];                                            \
        Value element;                                                             \
        if ((found) && fast_store(container, slots[OPERAND(name, 1)], element)) {  \
            slots[OPERAND_AT(name, quick_info(Quick::name).count - 1)] = container; \
            ip = at + length_of(Quick::name);                                      \
            NEXT();                                                                \
        }                                                                          \
        if (is_obj_kind(ObjType::Map, container) && (found)) {                     \
            /* the map stays in its local while a new key grows the slots */       \
            SYNC();                                                                \
            if (store_in_map(container, slots[OPERAND(name, 1)], element)) {       \
                slots[OPERAND_AT(name, quick_info(Quick::name).count - 1)] = container; \
                ip = at + length_of(Quick::name);                                  \
                NEXT();                                                            \
            }                                                                      \
        }                                                                          \
        PUSH(container);                                                           \
        ip += item_at(Quick::name, 1) - 1;                                         \
        NEXT();                                                                    \
    }
    QUICK_LOCAL_STORE(STORE_LOCALS_SET, (element = slots[OPERAND(STORE_LOCALS_SET, 2)], true))
    QUICK_LOCAL_STORE(COPY_ELEMENT, fast_element(slots[OPERAND_AT(COPY_ELEMENT, 2)], slots[OPERAND_AT(COPY_ELEMENT, 3)],
                                                 &element) &&
                                        !is_obj_kind(ObjType::Array, element))
#undef QUICK_LOCAL_STORE
quick_SET_PROPERTY_POP: {
    Value object = PEEK(1);
    if (!is_instance(object)) goto op_SET_PROPERTY;
    STORE_FIELD(as<ObjInstance>(object), NAME_AT(ip), PEEK(0));
    sp -= 2;
    ip = at + length_of(Quick::SET_PROPERTY_POP);
    NEXT();
}
quick_RETURN_LOCAL:
    // The value needs no trip through the stack, which must have room for it.
    if (sp >= stack_end) goto stack_overflow;
    result = slots[ip[0]];
    goto returning;
    // `return a + b`: a sum of numbers goes back at once, anything else
    // takes ADD as written.
quick_ADD_RETURN: {
    const Value b = PEEK(0), a = PEEK(1);
    if (both_int(a, b))
        result = int_value_add(a, b);
    else if (is_number(a) && is_number(b))
        result = make_float(as_number(a) + as_number(b));
    else
        goto op_ADD;
    sp -= 2;
    goto returning;
}
    // A global function's call with its argument made in the same step: a
    // closure taking that many, with room for its slots and its frame, is
    // entered at once; anything else runs GETGLOBAL as written.
#define QUICK_CALL_GLOBAL(name, argc, ready, argument_value)                                           \
    quick_##name: {                                                                                  \
        const Value callee_name = constants[read16(ip)];                                             \
        const GlobalCacheLine& line = global_line(callee_name);                                      \
        if (!line_holds(line, callee_name)) goto op_GETGLOBAL;                                       \
        if (__builtin_expect(line.entry->value != line.callee, 0)) {                                 \
            remember_callee(callee_name);                                                            \
            goto op_GETGLOBAL;                                                                       \
        }                                                                                            \
        [[maybe_unused]] const Value local = slots[OPERAND(name, 1)];                                \
        if (!(ready)) goto op_GETGLOBAL;                                                             \
        const Value callee = line.callee;                                                            \
        ObjClosure* closure = static_cast<ObjClosure*>(reinterpret_cast<Obj*>(callee - kObjectBits)); \
        ObjFunction* function = closure->function;                                                   \
        if (function->arity != (argc) || sp + (argc) >= stack_end || vm.frame_count >= vm.frame_capacity) \
            goto op_GETGLOBAL;                                                                       \
        if ((argc) > 0) sp[1] = (argument_value);                                                    \
        sp[0] = callee;                                                                              \
        sp += 1 + (argc);                                                                            \
        ip = at + length_of(Quick::name);                                                            \
        STEP();                                                                                      \
        ENTER_FRAME(closure, function, argc);                                                        \
        POLL();                                                                                      \
        NEXT();                                                                                      \
    }
    // The constants are integers (the quickener sees to it).
    QUICK_CALL_GLOBAL(CALL_GLOBAL, 0, true, NIL_VAL)
    QUICK_CALL_GLOBAL(CALL_GLOBAL_L, 1, true, local)
    QUICK_CALL_GLOBAL(CALL_GLOBAL_ADD_LK, 1, is_int(local),
                      int_value_add(local, constants[ip[item_at(Quick::CALL_GLOBAL_ADD_LK, 1) + 1]]))
    QUICK_CALL_GLOBAL(CALL_GLOBAL_SUB_LK, 1, is_int(local),
                      int_value_sub(local, constants[ip[item_at(Quick::CALL_GLOBAL_SUB_LK, 1) + 1]]))
#undef QUICK_CALL_GLOBAL
    // The constant is an integer other than 0 and -1 (the quickener sees to
    // it): only the left operand is asked.
quick_MOD_K: {
    const Value a = PEEK(0);
    if (is_int(a)) {
        sp[-1] = make_int(as_int(a) % as_int(constants[ip[0]]));
        ip = at + length_of(Quick::MOD_K);
        NEXT();
    }
    PUSH(constants[ip[0]]);
    ip += item_at(Quick::MOD_K, 1) - 1;
    NEXT();
}
    // Two pushes in one step.
#define QUICK_PUSH_PAIR(name, first, second)                 \
    quick_##name:                                            \
        if (sp + 1 >= stack_end) goto stack_overflow;        \
        sp[0] = (first);                                     \
        sp[1] = (second);                                    \
        sp += 2;                                             \
        ip = at + length_of(Quick::name);                    \
        NEXT();
    QUICK_PUSH_PAIR(PUSH_LOCALS, slots[ip[0]], slots[OPERAND(PUSH_LOCALS, 1)])
    QUICK_PUSH_PAIR(PUSH_LOCAL_CONSTANT, slots[ip[0]], constants[OPERAND(PUSH_LOCAL_CONSTANT, 1)])
    QUICK_PUSH_PAIR(PUSH_CONSTANTS, constants[ip[0]], constants[OPERAND(PUSH_CONSTANTS, 1)])
#undef QUICK_PUSH_PAIR
    // A foreach's way round over a list, a string or an array, the head
    // decoded from the LOOP's operand (checked at load time). A map, a step
    // budget or a pending event takes the instructions as written.
quick_ITER_NEXT:
    if (__builtin_expect(run_step_budget || event_ring.pending.load(std::memory_order_relaxed), 0)) goto op_ITER_INC;
iter_next: {
    const Value v = PEEK(0);
    if (__builtin_expect(is_obj_kind(ObjType::Iterator, v) && as<ObjIterator>(v)->object->type != ObjType::Map, 1)) {
        ObjIterator* it = as<ObjIterator>(v);
        it->position++;
        slots[OPERAND(ITER_NEXT, 1)] = make_int(it->position);
        uint8_t* const head = at + length_of(Quick::ITER_NEXT) - read16(at + item_at(Quick::ITER_NEXT, 3) + 1);
        constexpr int test = length_of(Opcode::ITER_CHECK), jump = test + length_of(Opcode::JUMP_IF_FALSE_POP);
        if (it->position < it->count)
            ip = head + jump + length_of(Opcode::JUMP) + read16(head + jump + 1);
        else
            ip = head + jump + read16(head + test + 1);
        NEXT();
    }
    goto op_ITER_INC;
}
    // The built-in append as a statement, whose nil is never pushed; any
    // other call runs INVOKE as written.
quick_INVOKE_POP: {
    const Value receiver = PEEK(1);
    if (NAME_AT(ip) == vm.list_append_name && ip[2] == 1 && is_obj_kind(ObjType::List, receiver)) {
        ObjList* list = as<ObjList>(receiver);
        if (list->count < list->capacity) {
            STEP();
            list->items[list->count++] = sp[-1];
            sp -= 2;
            ip = at + length_of(Quick::INVOKE_POP);
            POLL();
            NEXT();
        }
    }
    goto op_INVOKE;
}
    // With a step budget or a pending event the LOOP runs as written.
quick_LOOP_ITER_NEXT:
    if (__builtin_expect(run_step_budget || event_ring.pending.load(std::memory_order_relaxed), 0)) goto op_LOOP;
    at = ip + length_of(Opcode::LOOP) - 1 - read16(ip);
    ip = at + 1;
    goto iter_next;
quick_ITER_ELEMENT: {
    const Value v = slots[ip[0]];
    if (is_obj_kind(ObjType::Iterator, v) && as<ObjIterator>(v)->object->type == ObjType::List) {
        const ObjIterator* it = as<ObjIterator>(v);
        const ObjList* list = static_cast<const ObjList*>(it->object);
        if (inside(it->position, list->count)) {
            PUSH(list->items[it->position]);
            ip = at + length_of(Quick::ITER_ELEMENT);
            NEXT();
        }
    }
    PUSH(v);
    ip += item_at(Quick::ITER_ELEMENT, 1) - 1;
    NEXT();
}
    // As ARITH, the result stored in the local; an operand that is no
    // number takes the plain instruction.
#define QUICK_SET(name, plain, op, float_op)                                  \
    quick_##name: {                                                          \
        Value b = PEEK(0), a = PEEK(1);                                      \
        if (is_int(a) && is_int(b)) {                                        \
            slots[OPERAND_AT(name, 1)] = op(a, b);                           \
        } else if (is_number(a) && is_number(b)) {                           \
            slots[OPERAND_AT(name, 1)] = make_float(as_number(a) float_op as_number(b)); \
        } else {                                                             \
            goto op_##plain;                                                 \
        }                                                                    \
        sp -= 2;                                                             \
        ip = at + length_of(Quick::name);                                    \
        NEXT();                                                              \
    }
    QUICK_SET(ADD_SET, ADD, int_value_add, +)
    QUICK_SET(SUB_SET, SUB, int_value_sub, -)
    QUICK_SET(MULT_SET, MULT, int_value_mul, *)
#undef QUICK_SET
    // The same with a local on the right; anything but numbers takes the
    // superinstruction as written.
#define QUICK_LOCAL_SET(name, fused, op, float_op)                            \
    quick_##name: {                                                          \
        const Value a = PEEK(0), b = slots[ip[0]];                           \
        if (both_int(a, b))                                                  \
            slots[OPERAND_AT(name, 1)] = op(a, b);                           \
        else if (is_number(a) && is_number(b))                               \
            slots[OPERAND_AT(name, 1)] = make_float(as_number(a) float_op as_number(b)); \
        else                                                                 \
            goto op_##fused;                                                 \
        sp--;                                                                \
        ip = at + length_of(Quick::name);                                    \
        NEXT();                                                              \
    }
    QUICK_LOCAL_SET(ADD_L_SET, ADD_L, int_value_add, +)
    QUICK_LOCAL_SET(SUB_L_SET, SUB_L, int_value_sub, -)
    QUICK_LOCAL_SET(MULT_L_SET, MULT_L, int_value_mul, *)
#undef QUICK_LOCAL_SET
quick_POP_FOUR:
    sp -= 4;
    ip = at + length_of(Quick::POP_FOUR);
    NEXT();
quick_POP_TWO:
    sp -= 2;
    ip = at + length_of(Quick::POP_TWO);
    NEXT();
quick_POP_LOOP:
    sp--;
    ip = at + length_of(Quick::POP_LOOP) - read16(at + item_at(Quick::POP_LOOP, 1) + 1);
    STEP();
    POLL();
    NEXT();
#undef BRANCH

stack_overflow:
    ip = at + 1;
    RAISE(ERR_RECURSION_DEPTH_EXCEEDED, "Stack overflow: too many nested calls.");
    NEXT();

#undef NEXT
#undef SYNC
#undef RELOAD
#undef OUT
#undef PUSH
#undef POP
#undef PEEK
#undef RAISE
#undef POLL
#undef STEP
#undef NAME_AT
#undef OPERAND
#undef OPERAND_AT
#undef FATAL
#undef CALL_CLOSURE
#undef ENTER_FRAME
#undef SKIP_INDEX_END
#undef STORE_FIELD
#undef COUNT_DISPATCH
}

int interpret(ObjFunction* script) {
    push(make_obj(script));
    ObjClosure* closure = new_closure(script);
    vm.stack_top[-1] = make_obj(closure);
    int result;
    if (!call_closure(closure, 0)) {
        report_unhandled_exception("Unhandled exception.");
        result = 2;
    } else {
        result = run();
    }
    vm.gc_enabled = false;
    return result;
}
