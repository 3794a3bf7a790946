// Any bytes through JSON.parse, called as a program calls it. What parses must
// stringify, with and without an indent, into text that parses again.
#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "core/object.h"
#include "core/vm.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

bool is_exception(Value v) { return is_obj_kind(ObjType::Exception, v); }

// The module member called as a method; the result stays on the stack, where
// the collector sees it.
Value call(ObjModule* module, const char* name, std::initializer_list<Value> args) {
    Value native = NIL_VAL;
    if (!table_get(&module->members, make_obj(copy_string(name)), &native)) std::abort();
    Value* slots = vm.stack_top;
    push(make_obj(module));
    for (Value a : args) push(a);
    Value result = as<ObjNative>(native)->function(static_cast<int>(args.size()), slots);
    vm.stack_top = slots;
    push(result);
    return result;
}

// Text that stringify made must parse again. The one exception is "null",
// which parse refuses by design: stringify writes it for a float that is not
// finite.
void expect_parses(ObjModule* json, Value text) {
    if (!is_string(text)) __builtin_trap();
    if (std::strcmp(as_cstring(text), "null") == 0) return;
    Value again = call(json, "parse", {text});
    if (is_exception(again)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    init_vm();
    vm.gc_enabled = true;
    freeze_heap();
    ObjModule* json = use_native_module(native_module_index("JSON", 4));
    if (!json) std::abort();
    push(make_obj(copy_string(reinterpret_cast<const char*>(data), size)));
    Value parsed = call(json, "parse", {peek(0)});
    if (!is_exception(parsed)) {
        expect_parses(json, call(json, "stringify", {parsed}));
        expect_parses(json, call(json, "stringify", {parsed, make_int(2)}));
    }
    free_vm();
    return 0;
}
