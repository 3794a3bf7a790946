// The interpreter loop. Instruction pointer and current frame live in locals;
// everything that can call out stores the pointer first and reloads both
// afterwards (see interpreter.h).
#include "runtime/interpreter.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "core/opcodes.h"

#include <cstdio>

namespace {

inline uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Integer results of the fused arithmetic, wrapping like the plain instructions.
inline int32_t fused_arith(uint8_t code, int32_t a, int32_t b) {
    uint32_t x = static_cast<uint32_t>(a), y = static_cast<uint32_t>(b);
    switch ((code - static_cast<uint8_t>(Opcode::ADD_LK)) % 3) {
    case 0: return static_cast<int32_t>(x + y);
    case 1: return static_cast<int32_t>(x - y);
    default: return static_cast<int32_t>(x * y);
    }
}

// group: 0 LES, 1 LEQ, 2 GRT, 3 GEQ.
inline bool fused_compare(int group, int32_t a, int32_t b) {
    switch (group) {
    case 0: return a < b;
    case 1: return a <= b;
    case 2: return a > b;
    default: return a >= b;
    }
}

bool module_number_known(int m) { return m >= 0 && m < kNativeModuleCount && native_modules[m].name; }

}  // namespace

uint64_t run_step_budget = 0;

int run() {
    vm.gc_enabled = true;
    if (!vm.permanent && vm.objects) freeze_heap();
    if (vm.frame_count == 0) return 0;

    CallFrame* frame = &vm.frames[vm.frame_count - 1];
    uint8_t* ip = frame->ip;
    Value* constants = frame->closure->function->chunk.constants;
    Value* const stack_end = vm.stack + kStackMax;
    uint64_t steps_left = run_step_budget;

#define SYNC() (frame->ip = ip)
#define RELOAD()                                               \
    do {                                                       \
        frame = &vm.frames[vm.frame_count - 1];                \
        ip = frame->ip;                                        \
        constants = frame->closure->function->chunk.constants; \
    } while (0)
// Calls out to a helper; on failure its exception is pushed and the frame
// points at THROW, which the reload picks up.
#define OUT(call)    \
    do {             \
        SYNC();      \
        (void)(call); \
        RELOAD();    \
    } while (0)
#define PUSH(value)                                       \
    do {                                                  \
        if (vm.stack_top >= stack_end) goto stack_overflow; \
        *vm.stack_top++ = (value);                        \
    } while (0)
#define RAISE(...)                                  \
    do {                                            \
        SYNC();                                     \
        push(vm_runtime_error(__VA_ARGS__));        \
        RELOAD();                                   \
    } while (0)
#define POLL()                                                                      \
    do {                                                                            \
        if (event_ring.pending.load(std::memory_order_relaxed) &&                   \
            event_ring.dispatch_state == DISPATCH_IDLE && ip != kThrowProgram) {    \
            SYNC();                                                                 \
            poll_events();                                                          \
            RELOAD();                                                               \
        }                                                                           \
    } while (0)
// Only backward jumps and calls can make a program run on without end.
#define STEP()                                                                   \
    do {                                                                         \
        if (run_step_budget && steps_left-- == 0) FATAL("Step budget exhausted."); \
    } while (0)
#define NAME_AT(p) as_string(constants[read16(p)])
#define FATAL(text)                          \
    do {                                     \
        SYNC();                              \
        report_unhandled_exception(text);    \
        return 2;                            \
    } while (0)

    for (;;) {
        uint8_t* at = ip;
        uint8_t code = *ip++;
        switch (static_cast<Opcode>(code)) {
        case Opcode::HALT: FATAL("System Halt requested by script.");

        // ---- control flow ----
        case Opcode::JUMP: ip += 2 + read16(ip); break;
        case Opcode::JUMP_IF_FALSE: {
            uint16_t d = read16(ip);
            ip += 2;
            if (is_falsey(peek(0))) ip += d;
            break;
        }
        case Opcode::JUMP_IF_TRUE: {
            uint16_t d = read16(ip);
            ip += 2;
            if (!is_falsey(peek(0))) ip += d;
            break;
        }
        case Opcode::JUMP_IF_FALSE_POP: {
            uint16_t d = read16(ip);
            ip += 2;
            if (is_falsey(pop())) ip += d;
            break;
        }
        case Opcode::JUMP_IF_TRUE_POP: {
            uint16_t d = read16(ip);
            ip += 2;
            if (!is_falsey(pop())) ip += d;
            break;
        }
        case Opcode::JUMP_CMP: {
            uint16_t d = read16(ip);
            ip += 2;
            Value v = pop();
            if (values_equal(peek(0), v))
                pop();
            else
                ip += d;
            break;
        }
        case Opcode::LOOP: {
            uint16_t d = read16(ip);
            ip = ip + 2 - d;
            STEP();
            POLL();
            break;
        }
        case Opcode::RETURN: {
            Value result = pop();
            ObjFunction* returning = frame->closure->function;
            close_upvalues(frame->slots);
            vm.frame_count--;
            // Handlers of the frame just left can never be reached again.
            while (vm.try_count > 0 && vm.try_handlers[vm.try_count - 1].frame_index >= vm.frame_count)
                vm.try_count--;
            if (vm.frame_count == 0) {
                vm.stack_top = vm.stack;
                return 0;
            }
            vm.stack_top = frame->slots;
            if (event_ring.dispatch_state == DISPATCH_CALLBACK && returning == event_ring.callback_function &&
                vm.frame_count == event_ring.callback_frame) {
                event_ring.callback_function = nullptr;
                event_ring.callback_frame = -1;
                event_ring.dispatch_state = DISPATCH_IDLE;
            } else {
                push(result);
            }
            RELOAD();
            POLL();
            break;
        }

        // ---- constants and variables ----
        case Opcode::CONSTANT: PUSH(constants[read16(ip)]); ip += 2; break;
        case Opcode::CONSTANT8: PUSH(constants[*ip]); ip += 1; break;
        case Opcode::NIL: PUSH(NIL_VAL); break;
        case Opcode::TRUE: PUSH(TRUE_VAL); break;
        case Opcode::FALSE: PUSH(FALSE_VAL); break;
        case Opcode::DEFGLOBAL: {
            ObjString* name = NAME_AT(ip);
            ip += 2;
            SYNC();
            table_set(&vm.globals, make_obj(name), peek(0));
            pop();
            break;
        }
        case Opcode::GETGLOBAL: {
            ObjString* name = NAME_AT(ip);
            ip += 2;
            Value value;
            if (vm.globals.count == 0 || !table_get(&vm.globals, make_obj(name), &value)) {
                RAISE(ERR_NAME_NOT_FOUND, "Undefined variable '%s'.", name->chars());
                break;
            }
            PUSH(value);
            break;
        }
        case Opcode::SETGLOBAL: {
            ObjString* name = NAME_AT(ip);
            ip += 2;
            SYNC();
            if (table_set(&vm.globals, make_obj(name), peek(0))) {
                table_delete(&vm.globals, make_obj(name));
                RAISE(ERR_NAME_NOT_FOUND, "Undefined variable '%s'.", name->chars());
            }
            break;
        }
        case Opcode::GETLOCAL: PUSH(frame->slots[ip[1]]); ip += 2; break;
        case Opcode::SETLOCAL: frame->slots[ip[1]] = peek(0); ip += 2; break;
        case Opcode::GETLOCAL8: PUSH(frame->slots[*ip]); ip += 1; break;
        case Opcode::SETLOCAL8: frame->slots[*ip] = peek(0); ip += 1; break;
        case Opcode::SETLOCAL8_POP: frame->slots[*ip] = pop(); ip += 1; break;
        case Opcode::GET_UPVALUE: {
            uint8_t i = *ip++;
            ObjClosure* closure = frame->closure;
            if (i >= closure->upvalue_count || !closure->upvalues[i]) {
                RAISE(ERR_INVALID_OPERATION, "Invalid upvalue index %d.", i);
                break;
            }
            PUSH(*closure->upvalues[i]->location);
            break;
        }
        case Opcode::SET_UPVALUE: {
            uint8_t i = *ip++;
            ObjClosure* closure = frame->closure;
            if (i >= closure->upvalue_count || !closure->upvalues[i]) {
                RAISE(ERR_INVALID_OPERATION, "Invalid upvalue index %d.", i);
                break;
            }
            *closure->upvalues[i]->location = peek(0);
            break;
        }

        // ---- building values ----
        case Opcode::BUILD_LIST: {
            int n = read16(ip);
            ip += 2;
            SYNC();
            ObjList* list = new_list();
            PUSH(make_obj(list));
            for (int i = 0; i < n; ++i) list_append(list, vm.stack_top[-1 - n + i]);
            vm.stack_top -= n + 1;
            push(make_obj(list));
            break;
        }
        case Opcode::BUILD_MAP: {
            int n = read16(ip);
            ip += 2;
            SYNC();
            ObjMap* map = new_map();
            PUSH(make_obj(map));
            Value* pairs = vm.stack_top - 1 - 2 * n;
            bool bad_key = false;
            for (int i = 0; i < n; ++i) {
                Value key = pairs[2 * i];
                if (is_list(key) || is_map(key)) {
                    bad_key = true;
                    break;
                }
                table_set(&map->table, key, pairs[2 * i + 1]);
            }
            vm.stack_top = pairs;
            if (bad_key) {
                RAISE(ERR_TYPE_MISMATCH, "A map key can't be a list or a map.");
                break;
            }
            push(make_obj(map));
            break;
        }
        case Opcode::BUILD_ARRAY: {
            int dims = *ip++;
            OUT(build_array(dims));
            break;
        }
        case Opcode::STRUCT: {
            ObjString* name = NAME_AT(ip);
            int fields = ip[2];
            ip += 3;
            OUT((build_struct(name, fields), true));
            break;
        }
        case Opcode::CLOSURE: {
            ObjFunction* function = as<ObjFunction>(constants[read16(ip)]);
            ip += 2;
            SYNC();
            ObjClosure* closure = new_closure(function);
            PUSH(make_obj(closure));
            for (int32_t i = 0; i < closure->upvalue_count; ++i) {
                uint8_t is_local = ip[0];
                uint8_t index = ip[1];
                ip += 2;
                if (is_local)
                    closure->upvalues[i] = capture_upvalue(frame->slots + index);
                else if (index < frame->closure->upvalue_count)
                    closure->upvalues[i] = frame->closure->upvalues[index];
            }
            break;
        }
        case Opcode::CLOSE_UPVALUE:
            close_upvalues(vm.stack_top - 1);
            pop();
            break;
        case Opcode::CLASS: {
            ObjString* name = NAME_AT(ip);
            ip += 2;
            SYNC();
            ObjClass* klass = new_class(name);
            PUSH(make_obj(klass));
            break;
        }
        case Opcode::METHOD: {
            ObjString* name = NAME_AT(ip);
            ip += 2;
            OUT(define_method(name));
            break;
        }
        case Opcode::INHERIT: OUT(inherit()); break;
        case Opcode::ENUM: {
            ObjString* name = NAME_AT(ip);
            ip += 2;
            SYNC();
            ObjEnum* e = new_enum(name);
            PUSH(make_obj(e));
            break;
        }
        case Opcode::ENUMSETVALUE: {
            ObjString* name = NAME_AT(ip);
            ip += 2;
            SYNC();
            Value target = peek(1);
            if (is_obj_kind(ObjType::Enumerator, target)) table_set(&as<ObjEnum>(target)->values, make_obj(name), peek(0));
            pop();
            break;
        }

        // ---- stack ----
        case Opcode::POP: pop(); break;
        case Opcode::DUPTOP: PUSH(peek(0)); break;
        case Opcode::SWAP: {
            if (stack_height() < 2) FATAL("Stack underflow on oSWAP instruction.");
            Value top = vm.stack_top[-1];
            vm.stack_top[-1] = vm.stack_top[-2];
            vm.stack_top[-2] = top;
            break;
        }

        // ---- indexing ----
        case Opcode::LOAD_INDEX: OUT(load_index()); break;
        case Opcode::LOAD_INDEX_END: {
            int dims = *ip++;
            OUT((load_index_end(dims), true));
            break;
        }
        case Opcode::STORE_INDEX: OUT(store_index()); break;
        case Opcode::SET_IN_ARRAY: {
            Value value = pop();
            Value index = pop();
            Value target = peek(0);
            if (is_obj_kind(ObjType::Array, target) && is_int(index) && as_int(index) >= 0 &&
                as_int(index) < as<ObjArray>(target)->count)
                as<ObjArray>(target)->elements[as_int(index)] = value;
            break;
        }
        case Opcode::ITER_STORE: {
            SYNC();
            int outcome = iter_store();
            RELOAD();
            if (outcome == 1 && ip == at + 1) ip++;   // the map slot is written: skip STORE_INDEX
            break;
        }

        // ---- properties, classes, calls ----
        case Opcode::GET_PROPERTY: {
            ObjString* name = NAME_AT(ip);
            ip += 2;
            OUT(get_property(name));
            break;
        }
        case Opcode::SET_PROPERTY: {
            ObjString* name = NAME_AT(ip);
            ip += 2;
            OUT(set_property(name));
            break;
        }
        case Opcode::GET_PROPERTY_PRIVATE: {
            ObjString* name = NAME_AT(ip);
            ip += 2;
            OUT(get_property_private(name));
            break;
        }
        case Opcode::SET_PROPERTY_PRIVATE: {
            ObjString* name = NAME_AT(ip);
            ip += 2;
            OUT(set_property_private(name));
            break;
        }
        case Opcode::GET_SUPER: {
            ObjString* name = NAME_AT(ip);
            ip += 2;
            OUT(get_super(name));
            break;
        }
        case Opcode::CALL: {
            int argc = *ip++;
            STEP();
            OUT(call_value(peek(argc), argc));
            POLL();
            break;
        }
        case Opcode::INVOKE: {
            ObjString* name = NAME_AT(ip);
            int argc = ip[2];
            ip += 3;
            STEP();
            OUT(invoke(name, argc));
            POLL();
            break;
        }
        case Opcode::INVOKE_INSIDE: {
            ObjString* name = NAME_AT(ip);
            int argc = ip[2];
            ip += 3;
            STEP();
            OUT(invoke_inside(name, argc));
            POLL();
            break;
        }
        case Opcode::SUPER_INVOKE: {
            ObjString* name = NAME_AT(ip);
            int argc = ip[2];
            ip += 3;
            STEP();
            OUT(super_invoke(name, argc));
            POLL();
            break;
        }
        case Opcode::DELOBJ:
            if (is_obj(peek(0))) {
                SYNC();
                release_object(as_obj(peek(0)));
            }
            break;

        // ---- operators ----
        case Opcode::EQU:
        case Opcode::NEQ:
        case Opcode::GRT:
        case Opcode::GEQ:
        case Opcode::LES:
        case Opcode::LEQ: {
            Value b = peek(0), a = peek(1);
            if (is_int(a) && is_int(b)) {
                int32_t x = as_int(a), y = as_int(b);
                bool r;
                switch (static_cast<Opcode>(code)) {
                case Opcode::EQU: r = x == y; break;
                case Opcode::NEQ: r = x != y; break;
                case Opcode::GRT: r = x > y; break;
                case Opcode::GEQ: r = x >= y; break;
                case Opcode::LES: r = x < y; break;
                default: r = x <= y; break;
                }
                vm.stack_top[-2] = make_bool(r);
                vm.stack_top--;
                break;
            }
            OUT(op_compare(code));
            break;
        }
        case Opcode::ADD: {
            Value b = peek(0), a = peek(1);
            if (is_int(a) && is_int(b)) {
                vm.stack_top[-2] = make_int(fused_arith(static_cast<uint8_t>(Opcode::ADD_LK), as_int(a), as_int(b)));
                vm.stack_top--;
                break;
            }
            OUT(op_add());
            break;
        }
        case Opcode::SUB: {
            Value b = peek(0), a = peek(1);
            if (is_int(a) && is_int(b)) {
                vm.stack_top[-2] = make_int(fused_arith(static_cast<uint8_t>(Opcode::SUB_LK), as_int(a), as_int(b)));
                vm.stack_top--;
                break;
            }
            OUT(op_sub());
            break;
        }
        case Opcode::MULT: {
            Value b = peek(0), a = peek(1);
            if (is_int(a) && is_int(b)) {
                vm.stack_top[-2] = make_int(fused_arith(static_cast<uint8_t>(Opcode::MULT_LK), as_int(a), as_int(b)));
                vm.stack_top--;
                break;
            }
            OUT(op_mult());
            break;
        }
        case Opcode::DIV: OUT(op_div()); break;
        case Opcode::IDIV: OUT(op_idiv()); break;
        case Opcode::MOD: OUT(op_mod()); break;
        case Opcode::INC: OUT(op_inc()); break;
        case Opcode::DEC: OUT(op_dec()); break;
        case Opcode::NEGATE: OUT(op_negate()); break;
        case Opcode::NOT: OUT(op_not()); break;
        case Opcode::ANDB:
        case Opcode::ORB:
        case Opcode::XOR: OUT(op_bitwise(code)); break;
        case Opcode::NOTB: OUT(op_notb()); break;
        case Opcode::SHL: OUT(op_shift(true)); break;
        case Opcode::SHR: OUT(op_shift(false)); break;
        case Opcode::TYPE: op_type(); break;
        case Opcode::VAL_ITEM_COUNT: op_item_count(); break;

        // ---- switch ----
        case Opcode::SWCASE: {
            int n = *ip++;
            if (n == 0) break;
            Value* cases = vm.stack_top - n;
            Value subject = cases[-1];
            Value matched = cases[0];
            for (int i = n - 1; i >= 0; --i) {
                if (values_equal(subject, cases[i])) {
                    matched = cases[i];
                    break;
                }
            }
            vm.stack_top = cases;
            push(matched);
            break;
        }

        // ---- printing ----
        case Opcode::PRINT: {
            SYNC();
            print_value(peek(0));
            pop();
            break;
        }
        case Opcode::PRINTLN:
            std::fputs("\n", stdout);
            std::fflush(stdout);
            break;

        // ---- modules ----
        case Opcode::USEMODULE: {
            int m = *ip++;
            if (m >= kNativeModuleCount) {
                RAISE(ERR_MODULE_NOT_FOUND, "There is no native module number %d.", m);
                break;
            }
            SYNC();
            use_native_module(m);
            RELOAD();
            break;
        }
        case Opcode::GETMODULE: {
            int m = *ip++;
            ObjModule* module = m < kModuleCacheSize ? vm.module_cache[m] : nullptr;
            if (!module) {
                RAISE(ERR_MODULE_NOT_FOUND, "Module '%s' not found or not imported.",
                      module_number_known(m) ? native_modules[m].name : "<unknown>");
                break;
            }
            PUSH(make_obj(module));
            break;
        }
        case Opcode::SETMODULE: PUSH(make_int(*ip++)); break;
        case Opcode::GETMODULPROP: {
            ObjString* name = NAME_AT(ip);
            ip += 2;
            Value module = pop();
            Value member = NIL_VAL;
            // A missing member gives nil rather than an unbalanced stack.
            if (is_obj_kind(ObjType::Module, module)) table_get(&as<ObjModule>(module)->members, make_obj(name), &member);
            push(member);
            break;
        }

        // ---- ending, exceptions ----
        case Opcode::EXIT:
            SYNC();
            report_exit();
            return 0;
        case Opcode::SETUP_CATCH: {
            uint16_t d = read16(ip);
            ip += 2;
            SYNC();
            if (!push_try_handler(ip + d)) return 2;
            break;
        }
        case Opcode::POP_CATCH:
            SYNC();
            if (!pop_try_handler()) return 2;
            break;
        case Opcode::THROW:
            SYNC();
            if (!unwind_exception()) return 2;
            RELOAD();
            break;

        // ---- iterators ----
        case Opcode::BUILD_ITER: OUT(build_iter()); break;
        case Opcode::ITER_CHECK:
            if (vm.stack_top >= stack_end) goto stack_overflow;
            OUT(iter_check());
            break;
        case Opcode::ITER_INC: {
            Value v = peek(0);
            if (!is_obj_kind(ObjType::Iterator, v)) {
                RAISE(ERR_TYPE_MISMATCH, "Object is not iterable.");
                break;
            }
            ObjIterator* it = as<ObjIterator>(v);
            it->position++;
            PUSH(make_int(it->position));
            break;
        }
        case Opcode::ITER_GET: OUT(iter_get()); break;

        // ---- superinstructions ----
        case Opcode::ADD_LK:
        case Opcode::SUB_LK:
        case Opcode::MULT_LK: {
            Value a = frame->slots[ip[0]], b = constants[ip[1]];
            if (is_int(a) && is_int(b)) {
                PUSH(make_int(fused_arith(code, as_int(a), as_int(b))));
                ip += 3;
            } else {
                PUSH(a);
                PUSH(b);
                ip += 2;
            }
            break;
        }
        case Opcode::ADD_LL:
        case Opcode::SUB_LL:
        case Opcode::MULT_LL: {
            Value a = frame->slots[ip[0]], b = frame->slots[ip[1]];
            if (is_int(a) && is_int(b)) {
                PUSH(make_int(fused_arith(code, as_int(a), as_int(b))));
                ip += 3;
            } else {
                PUSH(a);
                PUSH(b);
                ip += 2;
            }
            break;
        }
        case Opcode::ADD_L:
        case Opcode::SUB_L:
        case Opcode::MULT_L: {
            Value a = peek(0), b = frame->slots[ip[0]];
            if (is_int(a) && is_int(b)) {
                vm.stack_top[-1] = make_int(fused_arith(code, as_int(a), as_int(b)));
                ip += 2;
            } else {
                PUSH(b);
                ip += 1;
            }
            break;
        }
        case Opcode::ADD_K:
        case Opcode::SUB_K:
        case Opcode::MULT_K: {
            Value a = peek(0), b = constants[ip[0]];
            if (is_int(a) && is_int(b)) {
                vm.stack_top[-1] = make_int(fused_arith(code, as_int(a), as_int(b)));
                ip += 2;
            } else {
                PUSH(b);
                ip += 1;
            }
            break;
        }
        case Opcode::LES_LK:
        case Opcode::LEQ_LK:
        case Opcode::GRT_LK:
        case Opcode::GEQ_LK: {
            Value a = frame->slots[ip[0]], b = constants[ip[1]];
            if (is_int(a) && is_int(b)) {
                PUSH(make_bool(fused_compare(code - static_cast<uint8_t>(Opcode::LES_LK), as_int(a), as_int(b))));
                ip += 3;
            } else {
                PUSH(a);
                PUSH(b);
                ip += 2;
            }
            break;
        }
        case Opcode::JN_LES:
        case Opcode::JN_LEQ:
        case Opcode::JN_GRT:
        case Opcode::JN_GEQ: {
            Value b = peek(0), a = peek(1);
            if (is_int(a) && is_int(b)) {
                vm.stack_top -= 2;
                bool holds = fused_compare(code - static_cast<uint8_t>(Opcode::JN_LES), as_int(a), as_int(b));
                ip = at + 5 + (holds ? 0 : read16(at + 3));
            }
            // Otherwise the embedded operator and jump run as they stand.
            break;
        }
        case Opcode::JN_LES_LK:
        case Opcode::JN_LEQ_LK:
        case Opcode::JN_GRT_LK:
        case Opcode::JN_GEQ_LK: {
            Value a = frame->slots[ip[0]], b = constants[ip[1]];
            if (is_int(a) && is_int(b)) {
                bool holds = fused_compare(code - static_cast<uint8_t>(Opcode::JN_LES_LK), as_int(a), as_int(b));
                ip = at + 7 + (holds ? 0 : read16(at + 5));
            } else {
                PUSH(a);
                PUSH(b);
                ip += 2;
            }
            break;
        }
        case Opcode::INC_LOCAL_PRE:
        case Opcode::INC_LOCAL_POST: {
            Value* local = &frame->slots[ip[0]];
            if (is_int(*local)) {
                *local = make_int(fused_arith(static_cast<uint8_t>(Opcode::ADD_LK), as_int(*local), 1));
                ip = at + (code == static_cast<uint8_t>(Opcode::INC_LOCAL_PRE) ? 6 : 8);
            } else {
                PUSH(*local);
                ip += 1;
            }
            break;
        }

        default:
            FATAL("Unknown Opcode encountered.");
        }
        continue;

    stack_overflow:
        ip = at + 1;
        RAISE(ERR_RECURSION_DEPTH_EXCEEDED, "Stack overflow: too many nested calls.");
    }

#undef SYNC
#undef RELOAD
#undef OUT
#undef PUSH
#undef RAISE
#undef POLL
#undef STEP
#undef NAME_AT
#undef FATAL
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
