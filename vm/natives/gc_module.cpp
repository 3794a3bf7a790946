// GC: lets a program run a collection, switch automatic collection off and
// on, and read or set the growth factor of the next threshold.
#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"

#include <cmath>
#include <cstdint>

namespace {

// A factor outside this range would make the threshold product overflow the
// byte count (or go negative) when the collector converts it.
constexpr double kFactorMax = 1000.0;

Value gc_collect(int argc, Value*) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'GC.collect()' expects 0 arguments, but got %d.", argc);
    uint64_t before = vm.bytes_allocated;
    // Runs even while collection is off, and leaves the program's choice as it was.
    bool enabled = vm.gc_enabled;
    vm.gc_enabled = true;
    collect_garbage();
    vm.gc_enabled = enabled;
    uint64_t freed = before > vm.bytes_allocated ? before - vm.bytes_allocated : 0;
    return make_int(freed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(freed));
}

Value gc_is_enable(int argc, Value*) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'GC.isEnable()' expects 0 arguments, but got %d.", argc);
    return make_bool(vm.gc_enabled);
}

Value gc_disable(int argc, Value*) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'GC.disable()' expects 0 arguments, but got %d.", argc);
    vm.gc_enabled = false;
    return NIL_VAL;
}

Value gc_enable(int argc, Value*) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'GC.enable()' expects 0 arguments, but got %d.", argc);
    vm.gc_enabled = true;
    return NIL_VAL;
}

Value gc_factor(int argc, Value* slots) {
    if (argc > 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'GC.factor()' expects 0 or 1 argument, but got %d.", argc);
    if (argc == 0) return make_float(static_cast<double>(vm.gc_factor));
    if (!is_number(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'GC.factor()' must be a number.");
    float factor = static_cast<float>(as_number(slots[1]));
    if (!(factor >= 0.0f && factor <= kFactorMax))
        return vm_runtime_error(ERR_INVALID_VALUE, "Argument for 'GC.factor()' must be between 0 and %g.", kFactorMax);
    vm.gc_factor = factor;
    return TRUE_VAL;
}

}  // namespace

ObjModule* register_gc_module() {
    ObjString* name = copy_string("GC");
    push(make_obj(name));
    ObjModule* module = new_module(name);
    push(make_obj(module));
    define_native(&module->members, "collect", gc_collect);
    define_native(&module->members, "isEnable", gc_is_enable);
    define_native(&module->members, "disable", gc_disable);
    define_native(&module->members, "enable", gc_enable);
    define_native(&module->members, "factor", gc_factor);
    drop(2);
    return module;
}
