// Benchmarks that drive the VM's natives call them as the interpreter does:
// the receiver and the arguments on the value stack, the native given their slots.
#pragma once

#include "core/native.h"
#include "core/vm.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

inline Value call(Table* members, Value receiver, const char* name, std::initializer_list<Value> args) {
    Value native;
    if (!table_get(members, make_obj(copy_string(name)), &native)) {
        std::fprintf(stderr, "no member %s\n", name);
        std::exit(1);
    }
    Value* slots = vm.stack_top;
    push(receiver);
    for (Value a : args) push(a);
    Value result = as<ObjNative>(native)->function(static_cast<int>(args.size()), slots);
    vm.stack_top = slots;
    return result;
}

inline ObjModule* use(const char* name) {
    return use_native_module(native_module_index(name, std::char_traits<char>::length(name)));
}
