// A fresh VM per test, running as a program does (collection on, start-up
// objects frozen), and a way to call natives the way the interpreter does.
#pragma once

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "core/object.h"
#include "core/vm.h"
#include "value_text.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

class NativesTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_vm();
        vm.gc_enabled = true;
        freeze_heap();
    }
    void TearDown() override {
        free_vm();
        // Every scratch buffer was given back.
        EXPECT_EQ(vm.bytes_allocated, 0u);
    }
};

// Pushes a value so that it stays reachable for the rest of the test.
inline Value keep(Value value) {
    push(value);
    return value;
}
inline Value keep_str(const char* text) { return keep(make_obj(copy_string(text))); }
inline Value keep_str(const std::string& text) { return keep(make_obj(copy_string(text.data(), text.size()))); }

// Pushes the slots, runs the native on them and leaves its result in their
// place on the stack. As a method the first slot is the receiver. Objects
// made for the call must be kept already: the lookup may collect.
inline Value call_slots(NativeFn fn, int argc, std::initializer_list<Value> slots) {
    Value* base = vm.stack_top;
    for (Value v : slots) push(v);
    Value result = fn(argc, base);
    vm.stack_top = base;
    push(result);
    return result;
}

inline NativeFn lookup_native(const Table* table, const char* name) {
    Value found;
    if (!table_get(table, make_obj(copy_string(name)), &found) || !is_obj_kind(ObjType::Native, found))
        return nullptr;
    return as<ObjNative>(found)->function;
}

// A built-in method of a type: slots are the receiver and then the arguments.
inline Value call_method(TypeMethods type, const char* name, std::initializer_list<Value> slots) {
    NativeFn fn = lookup_native(method_table(type), name);
    if (!fn) {
        ADD_FAILURE() << "no method " << name;
        return NIL_VAL;
    }
    return call_slots(fn, static_cast<int>(slots.size()) - 1, slots);
}

// A native of the globals table: slots are the arguments.
inline Value call_global(const char* name, std::initializer_list<Value> args) {
    NativeFn fn = lookup_native(&vm.globals, name);
    if (!fn) {
        ADD_FAILURE() << "no global native " << name;
        return NIL_VAL;
    }
    return call_slots(fn, static_cast<int>(args.size()), args);
}

// The value is a raised exception with that code name and message.
inline ::testing::AssertionResult is_raised(Value v, const char* code, const std::string& message) {
    if (!is_obj_kind(ObjType::Exception, v)) return ::testing::AssertionFailure() << "no exception raised";
    auto* e = as<ObjException>(v);
    std::string name(e->name->chars(), e->name->length);
    std::string text(e->message->chars(), e->message->length);
    if (name != code || text != message)
        return ::testing::AssertionFailure() << "raised " << name << " \"" << text << "\"";
    return ::testing::AssertionSuccess();
}
