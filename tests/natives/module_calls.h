// Calling module natives the way the interpreter does: the receiver and the
// arguments on the value stack, the native given their slots.
#pragma once

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "core/object.h"
#include "core/vm.h"
#include "value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

// A running program's VM: collection on, start-up objects frozen. Results are
// kept on the value stack, so a collection (every allocation under
// KIVO_GC_STRESS) cannot take them while the test looks at them.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_vm();
        vm.gc_enabled = true;
        freeze_heap();
        base_ = stack_height();
    }
    void TearDown() override {
        free_vm();
        EXPECT_EQ(vm.bytes_allocated, 0u);
    }

    ObjModule* use(const char* name) {
        int index = native_module_index(name, std::char_traits<char>::length(name));
        return index < 0 ? nullptr : use_native_module(index);
    }

    // Calls member name of receiver's table (a module's members, or an abstract
    // object's) with the arguments, as a method.
    Value call_in(Table* members, Value receiver, const char* name, std::initializer_list<Value> args) {
        Value native;
        if (!table_get(members, make_obj(copy_string(name)), &native) || !is_obj_kind(ObjType::Native, native)) {
            ADD_FAILURE() << "no member " << name;
            return NIL_VAL;
        }
        Value* slots = vm.stack_top;
        push(receiver);
        for (Value a : args) push(a);
        Value result = as<ObjNative>(native)->function(static_cast<int>(args.size()), slots);
        vm.stack_top = slots;
        return keep(result);
    }
    Value call(ObjModule* module, const char* name, std::initializer_list<Value> args = {}) {
        return call_in(&module->members, make_obj(module), name, args);
    }
    Value method(Value object, const char* name, std::initializer_list<Value> args = {}) {
        return call_in(&as<ObjAbstract>(object)->members, object, name, args);
    }

    Value keep(Value v) {
        push(v);
        return v;
    }
    // Drops what the test kept, for loops over many cases.
    void release() { vm.stack_top = vm.stack + base_; }

    Value str(const char* text) { return keep(make_obj(copy_string(text))); }
    Value str(const std::string& text) { return keep(make_obj(copy_string(text.data(), text.size()))); }
    // A new list of the items, kept like a result.
    Value list(std::initializer_list<Value> items) {
        ObjList* l = new_list();
        keep(make_obj(l));
        for (Value v : items) list_append(l, v);
        return make_obj(l);
    }

private:
    int base_ = 0;
};

inline bool is_exception(Value v) { return is_obj_kind(ObjType::Exception, v); }

// "ERR_NAME: message" of a raised error, or "" for a value.
inline std::string raised(Value v) {
    if (!is_exception(v)) return "";
    auto* e = as<ObjException>(v);
    return std::string(e->name->chars()) + ": " + e->message->chars();
}

inline bool is_int_value(Value v, int32_t expected) { return is_int(v) && as_int(v) == expected; }
inline bool is_float_value(Value v, double expected) {
    return is_float(v) && (as_float(v) == expected || (std::isnan(expected) && std::isnan(as_float(v))));
}
