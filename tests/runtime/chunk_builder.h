// Hand-built bytecode for the interpreter tests: a function object, its code,
// line runs and constants, made the way the loader makes them (ReallocAlloc
// memory, interned strings), then run through interpret() like a program.
// Collection is off while a test builds; the first run freezes what it made.
#pragma once

#include "core/error.h"
#include "core/memory.h"
#include "core/object.h"
#include "core/opcodes.h"
#include "core/vm.h"
#include "runtime/interpreter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using O = Opcode;

class Fn {
public:
    ObjFunction* f;

    explicit Fn(const char* name = nullptr, int arity = 0) : f(new_function()) {
        if (name) f->name = copy_string(name);
        f->arity = arity;
    }

    Fn& upvalue_count(int n) {
        f->upvalue_count = n;
        return *this;
    }

    Fn& byte(int b) {
        Chunk& c = f->chunk;
        if (c.count == c.capacity) {
            int32_t grown = c.capacity < 16 ? 16 : c.capacity * 2;
            c.code = grow_array<uint8_t>(c.code, static_cast<size_t>(c.capacity), static_cast<size_t>(grown));
            c.capacity = grown;
        }
        c.code[c.count++] = static_cast<uint8_t>(b);
        add_line_byte();
        return *this;
    }
    Fn& u16(int v) { return byte((v >> 8) & 0xFF).byte(v & 0xFF); }
    Fn& op(Opcode o) { return byte(static_cast<int>(o)); }
    Fn& op(Opcode o, int operand8) { return op(o).byte(operand8); }

    int constant(Value v) {
        Chunk& c = f->chunk;
        for (int i = 0; i < c.const_count; ++i)
            if (c.constants[i] == v) return i;
        if (c.const_count == c.const_capacity) {
            int32_t grown = c.const_capacity < 8 ? 8 : c.const_capacity * 2;
            c.constants = grow_array<Value>(c.constants, static_cast<size_t>(c.const_capacity), static_cast<size_t>(grown));
            c.const_capacity = grown;
        }
        c.constants[c.const_count] = v;
        return c.const_count++;
    }
    int name_index(const char* name) { return constant(make_obj(copy_string(name))); }

    // CONSTANT with a 16-bit index.
    Fn& k(Value v) { return op(O::CONSTANT).u16(constant(v)); }
    Fn& i(int32_t v) { return k(make_int(v)); }
    Fn& d(double v) { return k(make_float(v)); }
    Fn& s(const char* text) { return k(make_obj(copy_string(text))); }
    Fn& named(Opcode o, const char* name) { return op(o).u16(name_index(name)); }
    Fn& get(const char* name) { return named(O::GETGLOBAL, name); }
    Fn& def(const char* name) { return named(O::DEFGLOBAL, name); }
    Fn& local(int slot) { return op(O::GETLOCAL8, slot); }
    Fn& call(int argc) { return op(O::CALL, argc); }
    Fn& invoke(Opcode o, const char* name, int argc) { return named(o, name).byte(argc); }
    Fn& ret_nil() { return op(O::NIL).op(O::RETURN); }
    Fn& closure(const Fn& inner) { return op(O::CLOSURE).u16(constant(make_obj(inner.f))); }

    int here() const { return f->chunk.count; }
    // A forward jump; land() points it at the current end.
    int jump(Opcode o) {
        op(o).u16(0xFFFF);
        return here() - 2;
    }
    Fn& land(int operand) {
        int distance = here() - (operand + 2);
        f->chunk.code[operand] = static_cast<uint8_t>(distance >> 8);
        f->chunk.code[operand + 1] = static_cast<uint8_t>(distance & 0xFF);
        return *this;
    }
    Fn& loop_to(int target) { return op(O::LOOP).u16(here() + 2 - target); }

    // try { body } catch: the exception's name and message go to the
    // globals "err_name" and "err"; then both paths continue.
    Fn& try_catch(const std::function<void(Fn&)>& body) {
        int handler = jump(O::SETUP_CATCH);
        body(*this);
        op(O::POP_CATCH);
        int done = jump(O::JUMP);
        land(handler);
        op(O::DUPTOP).named(O::GET_PROPERTY, "name").def("err_name");
        named(O::GET_PROPERTY, "message").def("err");
        land(done);
        return *this;
    }

    Fn& line(int l) {
        line_ = l;
        return *this;
    }

private:
    int line_ = 1;

    void add_line_byte() {
        Chunk& c = f->chunk;
        if (c.line_count > 0 && c.lines[c.line_count - 1].line == line_ && c.lines[c.line_count - 1].count < 0xFFFF) {
            c.lines[c.line_count - 1].count++;
            return;
        }
        if (c.line_count == c.line_capacity) {
            uint16_t grown = static_cast<uint16_t>(c.line_capacity < 8 ? 8 : c.line_capacity * 2);
            c.lines = grow_array<LineRun>(c.lines, c.line_capacity, grown);
            c.line_capacity = grown;
        }
        c.lines[c.line_count++] = LineRun{static_cast<uint16_t>(line_), 1};
    }
};

class InterpTest : public ::testing::Test {
protected:
    void SetUp() override { init_vm(); }
    void TearDown() override {
        free_vm();
        EXPECT_EQ(vm.bytes_allocated, 0u);
    }

    // Runs the script; its standard error is kept in err_text.
    int run_script(Fn& script) {
        script.f->name = nullptr;
        ::testing::internal::CaptureStderr();
        int result = interpret(script.f);
        err_text = ::testing::internal::GetCapturedStderr();
        return result;
    }

    static Value global(const char* name) {
        Value v = NIL_VAL;
        if (!table_get(&vm.globals, make_obj(copy_string(name)), &v)) return EMPTY_VAL;
        return v;
    }
    static std::string global_text(const char* name) {
        Value v = global(name);
        return is_string(v) ? std::string(as_cstring(v)) : std::string("<not a string>");
    }

    std::string err_text;
};

// Values a test makes outside any script are unreachable for the collector:
// they are kept in a global list under a name no program can spell. Made
// before the first run, they are frozen with the program; a value made later
// must not be kept this way (a frozen list is never traced again).
inline Value keep(Value v) {
    Value key = make_obj(copy_string("$keep"));
    Value list;
    if (!table_get(&vm.globals, key, &list)) {
        list = make_obj(new_list());
        table_set(&vm.globals, key, list);
    }
    list_append(as<ObjList>(list), v);
    return v;
}
inline Value str(const char* text) { return keep(make_obj(copy_string(text))); }

inline std::string shown(Value value) {
    char* data = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&data, &size);
    fprint_value(out, value);
    std::fclose(out);
    std::string text(data, size);
    std::free(data);
    return text;
}
