// The I2C stub and Power: every member's result, what the stub prints, and
// the misuse values (returned, never raised).
#include "board_test.h"

#include <chrono>
#include <cstdio>

namespace {

class StubTest : public BoardTest {
protected:
    // Calls member of module with args; its standard output goes to *printed.
    Value quiet(ObjModule* module, const char* member, std::initializer_list<Value> args, std::string* printed) {
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        Value v = call(module, member, args);
        std::fflush(stdout);
        *printed = testing::internal::GetCapturedStdout();
        return v;
    }
};

bool is_error_value(Value v, int code) { return is_error(v) && as_error(v) == code; }

std::vector<int32_t> ints(Value list) {
    std::vector<int32_t> out;
    if (!is_list(list)) return {-999};
    for (int i = 0; i < as<ObjList>(list)->count; ++i) out.push_back(as_int(as<ObjList>(list)->items[i]));
    return out;
}

}  // namespace

TEST_F(StubTest, I2cMembersAnswerWithZeros) {
    ObjModule* i2c = use("I2C");
    Value data = keep(make_obj(new_list()));
    list_append(as<ObjList>(data), make_int(1));
    list_append(as<ObjList>(data), make_int(2));
    const Value p = make_int(1), a = make_int(0x3C);
    struct Case {
        const char* member;
        std::vector<Value> args;
        std::string prints;
        std::vector<int32_t> list;   // empty with scalar set: the result is not a list
        Value scalar;
    };
    const Case cases[] = {
        {"init", {p, make_int(21), make_int(22), make_int(400000)}, "[I2C STUB] Init Port: 1, Args valid. Returning true.\n", {}, TRUE_VAL},
        {"write", {p, a, data}, "[I2C STUB] Write to Port 1, Addr 0x3C. Data List size: 2\n", {}, make_int(0)},
        {"write", {p, a, make_int(7)}, "[I2C STUB] Write to Port 1, Addr 0x3C. Data List size: 0\n", {}, make_int(0)},
        {"read", {p, a, make_int(3)}, "[I2C STUB] Read from Port 1, Addr 0x3C, Len 3. Returning dummy 0x00s.\n", {0, 0, 0}, NIL_VAL},
        {"read", {p, a, make_int(-2)}, "[I2C STUB] Read from Port 1, Addr 0x3C, Len -2. Returning dummy 0x00s.\n", {}, NIL_VAL},
        {"read", {make_float(1.9), str("x"), make_float(2.5)}, "[I2C STUB] Read from Port 1, Addr 0x0, Len 2. Returning dummy 0x00s.\n", {0, 0}, NIL_VAL},
        {"transfer", {p, a, data, make_int(2)}, "[I2C STUB] Transfer (Write+Read). Returning dummy list.\n", {0, 0}, NIL_VAL},
        {"transfer", {p, a, data, make_float(4.0), make_int(10)}, "[I2C STUB] Transfer (Write+Read). Returning dummy list.\n", {0}, NIL_VAL},
        {"transfer", {p, a, data, make_int(0)}, "[I2C STUB] Transfer (Write+Read). Returning dummy list.\n", {}, NIL_VAL},
        {"scan", {p}, "[I2C STUB] Scanning port 1... Found dummy 0x50.\n", {80}, NIL_VAL},
        {"writeReg", {p, a, make_int(1), make_int(2)}, "[I2C STUB] WriteReg: Success.\n", {}, make_int(0)},
        {"readReg", {p, a, make_int(1)}, "[I2C STUB] ReadReg: Returning 0.\n", {}, make_int(0)},
        {"readReg16", {}, "[I2C STUB] ReadReg16: Returning 0.\n", {}, make_int(0)},
        {"writeReg16", {p, a, make_int(1), make_int(2), TRUE_VAL}, "[I2C STUB] WriteReg16: Success.\n", {}, make_int(0)},
        {"close", {}, "[I2C STUB] Close.\n", {}, TRUE_VAL},
        {"setTimeOut", {p, make_int(50)}, "[I2C STUB] SetTimeOut OK.\n", {}, TRUE_VAL},
    };
    for (const Case& c : cases) {
        std::string printed;
        Value* slots = vm.stack_top;
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        push(make_obj(i2c));
        for (Value v : c.args) push(v);
        Value native;
        ASSERT_TRUE(table_get(&i2c->members, make_obj(copy_string(c.member)), &native));
        Value result = keep(as<ObjNative>(native)->function(static_cast<int>(c.args.size()), slots));
        std::fflush(stdout);
        printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, c.prints) << c.member;
        if (c.scalar == NIL_VAL) {
            EXPECT_EQ(ints(result), c.list) << c.member;
        } else {
            EXPECT_EQ(result, c.scalar) << c.member;
        }
    }
}

TEST_F(StubTest, I2cCountErrorsAreValuesAndPrintNothing) {
    ObjModule* i2c = use("I2C");
    const std::pair<const char*, int> wrong[] = {{"init", 3},     {"write", 2},    {"read", 4},     {"transfer", 3},
                                                 {"transfer", 6}, {"scan", 0},     {"writeReg", 3}, {"readReg", 4},
                                                 {"setTimeOut", 1}};
    for (auto [member, argc] : wrong) {
        Value* slots = vm.stack_top;
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        push(make_obj(i2c));
        for (int i = 0; i < argc; ++i) push(make_int(i));
        Value native;
        ASSERT_TRUE(table_get(&i2c->members, make_obj(copy_string(member)), &native));
        Value result = as<ObjNative>(native)->function(argc, slots);
        vm.stack_top = slots;
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << member;
        EXPECT_TRUE(is_error_value(result, ERR_INVALID_ARG_NUMBER)) << member << " " << argc;
    }
}

// A read length decides how big a list is made: it is bounded.
TEST_F(StubTest, I2cReadLengthsAreBounded) {
    ObjModule* i2c = use("I2C");
    std::string printed;
    Value big = quiet(i2c, "read", {make_int(0), make_int(0x50), make_int(2000000000)}, &printed);
    ASSERT_TRUE(is_list(big));
    EXPECT_EQ(as<ObjList>(big)->count, 4096);
    EXPECT_EQ(printed, "[I2C STUB] Read from Port 0, Addr 0x50, Len 2000000000. Returning dummy 0x00s.\n");
    Value huge = quiet(i2c, "transfer", {make_int(0), make_int(0x50), NIL_VAL, make_int(INT32_MAX)}, &printed);
    ASSERT_TRUE(is_list(huge));
    EXPECT_EQ(as<ObjList>(huge)->count, 4096);
    Value nan = quiet(i2c, "read", {make_int(0), make_float(1e300), make_float(std::nan(""))}, &printed);
    EXPECT_TRUE(ints(nan).empty());
}

TEST_F(StubTest, PowerTimerWakeUps) {
    ObjModule* power = use("Power");
    EXPECT_EQ(power_next_sleep_ms(), 100u);
    const struct {
        Value given;
        Value result;
        uint32_t sleep_ms;   // what the next sleep waits afterwards
    } cases[] = {
        {make_int(1500), TRUE_VAL, 1},
        {make_int(999), TRUE_VAL, 1},
        {make_int(250000), TRUE_VAL, 250},
        {make_float(2500.9), TRUE_VAL, 2},
        {make_int(0), TRUE_VAL, 100},
        {make_float(4294967295999.0), TRUE_VAL, 4294967295u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(power, "wakeOnTimer", {c.given}), c.result);
        EXPECT_EQ(power_next_sleep_ms(), c.sleep_ms);
    }
    // Refused: the earlier wake-up stays. Nothing negative, huge or NaN is
    // ever converted into a wait.
    call(power, "wakeOnTimer", {make_int(3000)});
    const std::pair<Value, int> refused[] = {
        {str("soon"), ERR_TYPE_MISMATCH},           {NIL_VAL, ERR_TYPE_MISMATCH},
        {make_int(-1), ERR_INVALID_VALUE},          {make_float(-0.5), ERR_INVALID_VALUE},
        {make_float(std::nan("")), ERR_INVALID_VALUE}, {make_float(INFINITY), ERR_INVALID_VALUE},
        {make_float(1e30), ERR_INVALID_VALUE},      {make_float(4294967296000.0), ERR_INVALID_VALUE},
    };
    for (auto [given, code] : refused) {
        EXPECT_TRUE(is_error_value(call(power, "wakeOnTimer", {given}), code));
        EXPECT_EQ(power_next_sleep_ms(), 3u);
    }
    EXPECT_TRUE(is_error_value(call(power, "wakeOnTimer", {}), ERR_INVALID_ARG_NUMBER));

    // A timer wake-up is used once; then sleep waits its 100 ms.
    EXPECT_EQ(call(power, "sleep", {}), TRUE_VAL);
    EXPECT_EQ(power_next_sleep_ms(), 100u);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call(power, "sleep", {}), TRUE_VAL);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_TRUE(is_error_value(call(power, "sleep", {make_int(1)}), ERR_INVALID_ARG_NUMBER));
}

TEST_F(StubTest, PowerOtherMembers) {
    ObjModule* power = use("Power");
    EXPECT_EQ(call(power, "wakeOnPin", {make_int(4), make_float(1.0)}), TRUE_VAL);
    EXPECT_EQ(call(power, "wakeOnGPIO", {make_int(4), make_int(0)}), TRUE_VAL);
    EXPECT_TRUE(is_error_value(call(power, "wakeOnPin", {make_int(4)}), ERR_INVALID_ARG_NUMBER));
    EXPECT_TRUE(is_error_value(call(power, "wakeOnGPIO", {str("4"), make_int(0)}), ERR_TYPE_MISMATCH));
    EXPECT_TRUE(is_error_value(call(power, "wakeOnPin", {make_int(4), TRUE_VAL}), ERR_TYPE_MISMATCH));
    EXPECT_EQ(power_next_sleep_ms(), 100u);
    EXPECT_TRUE(is_int_value(call(power, "wakeReason", {}), 2));
    EXPECT_TRUE(is_int_value(call(power, "wakeReason", {make_int(1), str("x")}), 2));
}

TEST_F(StubTest, ModuleConstants) {
    const struct {
        const char* module;
        std::vector<std::pair<const char*, int32_t>> constants;
    } modules[] = {
        {"GPIO", {{"INPUT", 1}, {"OUTPUT", 3}, {"PULLUP", 5}, {"PULLDOWN", 9}, {"OPEN_DRAIN", 19}, {"RISING", 1},
                  {"FALLING", 2}, {"CHANGE", 3}, {"ONLOW", 4}, {"ONHIGH", 5}}},
        {"LED", {{"GRB", 0}, {"RGB", 1}, {"BRG", 2}, {"RBG", 3}, {"GBR", 4}, {"BGR", 5}}},
        {"I2C", {{"PORT0", 0}, {"PORT1", 1}}},
        {"Power", {{"WAKE_UNDEFINED", 0}, {"WAKE_TIMER", 2}, {"WAKE_EXT0", 3}, {"WAKE_EXT1", 4}, {"WAKE_GPIO", 6},
                   {"WAKE_UART", 7}}},
    };
    for (const auto& m : modules) {
        ObjModule* module = use(m.module);
        for (auto [name, value] : m.constants) {
            Value found = NIL_VAL;
            EXPECT_TRUE(table_get(&module->members, make_obj(copy_string(name)), &found)) << name;
            EXPECT_TRUE(is_int_value(found, value)) << m.module << "." << name;
        }
    }
}
