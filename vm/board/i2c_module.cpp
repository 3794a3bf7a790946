// I2C: a stub of the board's bus, so board programs run unchanged on the PC.
// Every call is accepted, logged with "[I2C STUB]" and answered with zeros; a
// scan finds one device at 0x50. A wrong argument count comes back as an
// error value, never raised.
#include "board/board_modules.h"

#include "board/board_args.h"
#include "core/error.h"
#include "core/native.h"

#include <cstdio>

namespace {

// Longest read the stub answers: a list of zeros is made for it, so a
// program's length must not decide how much memory that takes.
constexpr int64_t kMaxReadLength = 4096;

Value count_error() { return make_error(ERR_INVALID_ARG_NUMBER); }

// Arguments are read as integers; a float is truncated, anything else is 0.
int32_t int_arg(Value v) { return clamp_to_int32(number_or_zero(v)); }

Value zeros(int64_t count) {
    if (count > kMaxReadLength) count = kMaxReadLength;
    ObjList* list = new_list();
    push(make_obj(list));
    for (int64_t i = 0; i < count; ++i) list_append(list, make_int(0));
    pop();
    return make_obj(list);
}

Value i2c_init(int argc, Value* slots) {
    if (argc != 4) return count_error();
    std::printf("[I2C STUB] Init Port: %d, Args valid. Returning true.\n", int_arg(slots[1]));
    return TRUE_VAL;
}

Value i2c_write(int argc, Value* slots) {
    if (argc != 3) return count_error();
    const int32_t size = is_list(slots[3]) ? as<ObjList>(slots[3])->count : 0;
    std::printf("[I2C STUB] Write to Port %d, Addr 0x%X. Data List size: %d\n", int_arg(slots[1]),
        static_cast<unsigned>(int_arg(slots[2])), size);
    return make_int(0);
}

Value i2c_read(int argc, Value* slots) {
    if (argc != 3) return count_error();
    const int32_t length = int_arg(slots[3]);
    std::printf("[I2C STUB] Read from Port %d, Addr 0x%X, Len %d. Returning dummy 0x00s.\n", int_arg(slots[1]),
        static_cast<unsigned>(int_arg(slots[2])), length);
    return zeros(length);
}

Value i2c_transfer(int argc, Value* slots) {
    if (argc != 4 && argc != 5) return count_error();
    std::printf("[I2C STUB] Transfer (Write+Read). Returning dummy list.\n");
    return zeros(is_int(slots[4]) ? as_int(slots[4]) : 1);
}

Value i2c_scan(int argc, Value* slots) {
    if (argc != 1) return count_error();
    std::printf("[I2C STUB] Scanning port %d... Found dummy 0x50.\n", int_arg(slots[1]));
    ObjList* list = new_list();
    push(make_obj(list));
    list_append(list, make_int(0x50));
    pop();
    return make_obj(list);
}

Value i2c_write_reg(int argc, Value*) {
    if (argc != 4) return count_error();
    std::printf("[I2C STUB] WriteReg: Success.\n");
    return make_int(0);
}

Value i2c_read_reg(int argc, Value*) {
    if (argc != 3) return count_error();
    std::printf("[I2C STUB] ReadReg: Returning 0.\n");
    return make_int(0);
}

Value i2c_read_reg16(int, Value*) {
    std::printf("[I2C STUB] ReadReg16: Returning 0.\n");
    return make_int(0);
}

Value i2c_write_reg16(int, Value*) {
    std::printf("[I2C STUB] WriteReg16: Success.\n");
    return make_int(0);
}

Value i2c_close(int, Value*) {
    std::printf("[I2C STUB] Close.\n");
    return TRUE_VAL;
}

Value i2c_set_time_out(int argc, Value*) {
    if (argc != 2) return count_error();
    std::printf("[I2C STUB] SetTimeOut OK.\n");
    return TRUE_VAL;
}

}  // namespace

ObjModule* register_i2c_module() {
    ObjString* name = copy_string("I2C");
    push(make_obj(name));
    ObjModule* module = new_module(name);
    push(make_obj(module));
    Table* t = &module->members;
    define_native(t, "init", i2c_init);
    define_native(t, "write", i2c_write);
    define_native(t, "read", i2c_read);
    define_native(t, "transfer", i2c_transfer);
    define_native(t, "scan", i2c_scan);
    define_native(t, "writeReg", i2c_write_reg);
    define_native(t, "readReg", i2c_read_reg);
    define_native(t, "readReg16", i2c_read_reg16);
    define_native(t, "writeReg16", i2c_write_reg16);
    define_native(t, "close", i2c_close);
    define_native(t, "setTimeOut", i2c_set_time_out);
    define_native_constant(t, "PORT0", make_int(0));
    define_native_constant(t, "PORT1", make_int(1));
    drop(2);
    return module;
}
