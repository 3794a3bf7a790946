/*
 * Calls the global native functions straight through their C++ pointers and checks results, error
 * codes and exact messages. Arguments travel on the VM stack: they are pushed, the native gets
 * their count and the address of the first one, and the stack top is then put back. Expected
 * results are mostly tables of encoded Values, so a new case is usually one more row. The natives
 * act on the real process, so the tests also touch the clock, the local time zone and standard
 * input.
 */
#include "natives_test.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class CoreNatives : public NativesTest {
protected:
    // Keeps the result, as the interpreter's stack would.
    Value call(const char* name, std::initializer_list<Value> args = {}) {
        // A name that is not registered records a failure and yields nil, so the test goes on
        // instead of calling a null pointer.
        NativeFn fn = lookup_native(&vm.globals, name);
        EXPECT_NE(fn, nullptr) << name;
        if (!fn) return NIL_VAL;
        // Taken before the pushes, so it is the address of the first argument. With no arguments
        // it equals the stack top and the native gets a count of 0.
        Value* base = vm.stack_top;
        for (Value v : args) push(v);
        Value result = fn(static_cast<int>(args.size()), base);
        // Drops the arguments in one step, whatever their number and whether or not the native
        // raised an error.
        vm.stack_top = base;
        return keep(result);
    }
};

Value i(int32_t n) { return make_int(n); }
Value f(double d) { return box_double(d); }

// Turns each pair of hex digits into one byte: "e068" gives 0xE0 and 0x68. Testing k + 1 against
// the size keeps the empty string from underflowing and leaves out a single digit at the end.
// std::stoi throws on a pair that does not start with a hex digit.
std::string unhex(const std::string& hex) {
    std::string out;
    for (size_t k = 0; k + 1 < hex.size(); k += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16)));
    return out;
}

TEST_F(CoreNatives, AllAreRegistered) {
    const char* names[] = {"readLine", "clock", "pause", "chr", "randomize", "random", "abs", "round", "sqrt",
                           "len", "memUse", "memFree", "reboot", "ink", "paper", "cls", "int", "float",
                           "vmerror", "platform", "vlenght", "encode64", "decode64", "rgb", "time"};
    for (const char* name : names) EXPECT_NE(lookup_native(&vm.globals, name), nullptr) << name;
    // The loop shows that each listed name is present, the count that nothing else is registered.
    // A new global native therefore needs both a name above and a higher count.
    EXPECT_EQ(table_live_count(&vm.globals), 25);
}

// Rounding goes half away from zero, so 2.5 gives 3.0 and -2.5 gives -3.0. The row with
// 0.49999999999999994, the largest double below 0.5, rules out adding 0.5 and taking the floor:
// that sum rounds up to 1.0. The absolute value of INT32_MIN does not fit in 32 bits, so abs gives
// the same number back.
TEST_F(CoreNatives, Conversions) {
    struct Case { const char* fn; Value arg; Value expected; };
    // int cuts toward zero and keeps the low 32 bits: 4294967297.0 is 2^32 + 1 and gives 1. NaN,
    // infinity and 1e30 give 0 instead of an error.
    const Case cases[] = {
        {"int", f(3.9), i(3)},          {"int", f(-3.9), i(-3)},          {"int", TRUE_VAL, i(1)},
        {"int", FALSE_VAL, i(0)},       {"int", i(-7), i(-7)},            {"int", f(4294967297.0), i(1)},
        {"int", f(std::nan("")), i(0)}, {"int", f(-INFINITY), i(0)},      {"int", f(1e30), i(0)},
        {"float", i(3), f(3.0)},        {"float", TRUE_VAL, f(1.0)},      {"float", FALSE_VAL, f(0.0)},
        {"float", f(-0.5), f(-0.5)},    {"round", f(2.5), f(3.0)},        {"round", f(-2.5), f(-3.0)},
        {"round", i(7), i(7)},          {"round", f(0.49999999999999994), f(0.0)},
        {"sqrt", i(4), f(2.0)},         {"sqrt", f(2.25), f(1.5)},        {"abs", i(INT32_MIN), i(INT32_MIN)},
        {"abs", i(-3), i(3)},           {"abs", f(-0.0), f(0.0)},         {"abs", f(-2.5), f(2.5)},
        {"abs", f(-INFINITY), f(INFINITY)},
    };
    for (const Case& c : cases) EXPECT_EQ(call(c.fn, {c.arg}), c.expected) << c.fn << " " << std::hex << c.arg;
    // A NaN is not equal to itself as a double, so the result is checked by kind and with isnan
    // instead of standing in the table.
    Value root = call("sqrt", {i(-1)});
    EXPECT_TRUE(is_float(root) && std::isnan(as_float(root)));
    // The length of the vector (3, 4) is 5. Integers and floats may be mixed, and booleans count
    // as 1 and 0, but the result is a float in both cases.
    EXPECT_EQ(call("vlenght", {i(3), f(4.0)}), f(5.0));
    EXPECT_EQ(call("vlenght", {TRUE_VAL, FALSE_VAL}), f(1.0));
}

TEST_F(CoreNatives, ChrLenAndRgb) {
    EXPECT_EQ(text_of(call("chr", {i(65)})), "A");
    // chr uses the low byte of its argument: 321 is 256 + 65 and gives "A" again, -1 gives 0xFF,
    // and 256 leaves 0, which makes an empty text.
    EXPECT_EQ(call("chr", {i(321)}), call("chr", {i(65)}));
    EXPECT_EQ(text_of(call("chr", {i(256)})), "");
    EXPECT_EQ(text_of(call("chr", {i(-1)})), "\xff");

    EXPECT_EQ(call("len", {keep_str("abcd")}), i(4));
    // Kept as soon as it is created, so that a collection during later allocations still finds it
    // reachable.
    ObjList* l = as<ObjList>(keep(make_obj(new_list())));
    list_append(l, NIL_VAL);
    EXPECT_EQ(call("len", {make_obj(l)}), i(1));
    ObjMap* m = as<ObjMap>(keep(make_obj(new_map())));
    for (int n = 0; n < 3; ++n) table_set(&m->table, i(n), i(n));
    // Of three entries one is deleted, and len must report the two live ones, not the slots once
    // filled.
    table_delete(&m->table, i(1));
    EXPECT_EQ(call("len", {make_obj(m)}), i(2));
    Value dims[] = {i(2)};
    Value array = keep(make_obj(new_array(1, dims)));
    EXPECT_TRUE(is_raised(call("len", {array}), "ERR_TYPE_MISMATCH", "Argument for 'len' must be a string, list, or map."));

    // Red goes to bits 16 to 23, green to bits 8 to 15 and blue to the low byte, without an alpha
    // value.
    EXPECT_EQ(call("rgb", {i(255), i(128), i(0)}), i(0xFF8000));
    // Parts are clamped to 0 to 255 and fractions are cut: 300 becomes FF, -5 becomes 00 and 12.9
    // becomes 0C. On the next line NaN counts as 0 and 1e20 as 255.
    EXPECT_EQ(call("rgb", {i(300), i(-5), f(12.9)}), i(0xFF000C));
    EXPECT_EQ(call("rgb", {f(std::nan("")), f(1e20), f(-0.5)}), i(0x00FF00));
    EXPECT_TRUE(is_raised(call("rgb", {i(1), TRUE_VAL, i(1)}), "ERR_TYPE_MISMATCH", "All arguments for 'rgb' must be numbers."));
}

TEST_F(CoreNatives, Base64MatchesTheStandardEncoding) {
    // From data/base64_reference.py.
    struct Case { const char* hex; const char* base64; };
    // The lengths 1, 2 and 3 cover the three endings: two "=", one "=" and none.
    const Case cases[] = {
        {"", ""},
        {"27", "Jw=="},
        {"e068", "4Gg="},
        {"fef351", "/vNR"},
        {"801f19ed", "gB8Z7Q=="},
        {"9dd2a010dc", "ndKgENw="},
        {"df46b0434be0f862d51b3835ee756ec434", "30awQ0vg+GLVGzg17nVuxDQ="},
        {"b915161ae05796bf4708b4534cdbe35ae3f1e4c66e0320ca525d7095e348b9", "uRUWGuBXlr9HCLRTTNvjWuPx5MZuAyDKUl1wleNIuQ=="},
    };
    // Both directions are compared with fixed text, so a mistake that encoder and decoder share
    // cannot cancel out as it would in a round trip.
    for (const Case& c : cases) {
        std::string bytes = unhex(c.hex);
        EXPECT_EQ(text_of(call("encode64", {keep_str(bytes)})), c.base64) << c.hex;
        EXPECT_EQ(text_of(call("decode64", {keep_str(c.base64)})), bytes) << c.base64;
    }
}

TEST_F(CoreNatives, Base64DecodeSkipsNothing) {
    struct Case { std::string text; std::string bytes; };
    // Decoding takes four characters at a time, 6 bits each. A character outside the alphabet
    // keeps its place with the value 0: in "Q UI" the values 16, 0, 20, 8 make the bytes 40 05 08.
    // The same holds for "-" and "_", so "-_-_" decodes like "AAAA". Results with zero bytes are
    // built with an explicit length, because a plain literal would end at the first zero.
    const Case cases[] = {
        {"QQ", ""},                                      // an incomplete group is dropped
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QUJDRA", "ABC"},
        {"Q UI", std::string("\x40\x05\x08", 3)},        // the space counts as 0
        {"QUJD\nRA==", std::string("ABC\x01\x10", 5)},   // the line feed too, shifting the groups
        {"=QUI", std::string("\x01\x05\x08", 3)},        // "=" only matters in the last two places
        {"QQ=A", "A"},
        {"-_-_", std::string("\0\0\0", 3)},
        {"AAAA", std::string("\0\0\0", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(call("decode64", {keep_str(c.text)})), c.bytes) << c.text;
    EXPECT_TRUE(is_raised(call("encode64", {i(1)}), "ERR_TYPE_MISMATCH", "Argument for 'encode' must be a string."));
    EXPECT_TRUE(is_raised(call("decode64", {NIL_VAL}), "ERR_TYPE_MISMATCH", "Argument for 'decode' must be a string."));
}

TEST_F(CoreNatives, MachineQueries) {
    EXPECT_EQ(call("platform"), i(4));
    EXPECT_EQ(call("memFree"), i(0));
    uint64_t expected = vm.bytes_allocated;
    // memUse adds this counter to the heap bytes. The test sets it by hand, with no bitmap behind
    // it, and must put 0 back afterwards.
    vm.bitmap_bytes = 1000;
    EXPECT_EQ(call("memUse"), i(static_cast<int32_t>(expected + 1000)));
    vm.bitmap_bytes = 0;
    EXPECT_EQ(call("vmerror"), i(0));
    // vmerror takes any of these arguments without checking them and still answers 0.
    EXPECT_EQ(call("vmerror", {i(1), keep_str("ignored"), NIL_VAL}), i(0));
    EXPECT_TRUE(is_raised(call("reboot"), "ERR_INVALID_OPERATION", "reboot() only works on a board."));
    EXPECT_EQ(call("ink", {i(3)}), NIL_VAL);
    EXPECT_EQ(call("paper", {i(3)}), NIL_VAL);
    EXPECT_EQ(call("cls"), NIL_VAL);
}

TEST_F(CoreNatives, ClockAndPause) {
    Value before = call("clock");
    ASSERT_TRUE(is_int(before));
    EXPECT_GE(as_int(before), 0);
    EXPECT_EQ(call("pause", {i(20)}), NIL_VAL);
    EXPECT_EQ(call("pause", {i(-5)}), NIL_VAL);  // no delay, no hang
    // Only a lower bound is checked, since a busy machine may sleep longer. It also shows that
    // pause and clock count in the same unit.
    EXPECT_GE(as_int(call("clock")) - as_int(before), 20);
}

TEST_F(CoreNatives, TimeFormats) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Value year = call("time", {keep_str("%Y")});
    EXPECT_EQ(text_of(year), std::to_string(local.tm_year + 1900));

    // Www Mmm dd hh:mm:ss yyyy
    std::string stamp = text_of(call("time"));
    // Stops the test on a shorter text, because substr(20) throws when the string has fewer than
    // 20 characters.
    ASSERT_EQ(stamp.size(), 24u) << stamp;
    EXPECT_EQ(stamp.substr(20), std::to_string(local.tm_year + 1900));
    EXPECT_EQ(stamp[13], ':');
    EXPECT_EQ(stamp[16], ':');

    std::string long_format;
    // Sixty characters of format grow to 120 characters of output, as each "%Y" becomes four
    // digits.
    for (int n = 0; n < 30; ++n) long_format += "%Y";
    EXPECT_EQ(text_of(call("time", {keep_str(long_format)})), "");  // does not fit: empty, not a crash
    EXPECT_TRUE(is_raised(call("time", {i(1)}), "ERR_TYPE_MISMATCH", "Argument for 'time' must be a string."));
}

TEST_F(CoreNatives, ReadLineReadsStandardInput) {
    // A writable array, because mkstemp replaces the X characters in place.
    char name[] = "/tmp/kivo-readline-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    std::string input = "first line\n\na longer line than eight bytes\nno end";
    ASSERT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fd);
    // Reopens the stdin stream itself, so the native reads the file without knowing about it.
    ASSERT_NE(std::freopen(name, "r", stdin), nullptr);
    std::vector<std::string> lines;
    // Two reads more than there are lines: at the end of input readLine returns an empty text, the
    // same as for a blank line.
    for (int n = 0; n < 6; ++n) lines.push_back(text_of(call("readLine")));
    std::remove(name);
    EXPECT_EQ(lines, (std::vector<std::string>{"first line", "", "a longer line than eight bytes", "no end", "", ""}));
    // Gives later readers an immediate end of input instead of the deleted temporary file.
    std::freopen("/dev/null", "r", stdin);
}

TEST_F(CoreNatives, WrongArgumentCountsAndKinds) {
    struct Case { const char* fn; std::vector<Value> args; const char* code; const char* message; };
    const char* count = "ERR_INVALID_ARG_NUMBER";
    const char* type = "ERR_TYPE_MISMATCH";
    // The arguments here are nil, booleans and numbers, which need no heap object that would have
    // to be kept alive while the table is in use.
    const Case cases[] = {
        {"readLine", {NIL_VAL}, count, "Function 'readLine' expects no arguments, but got 1."},
        {"clock", {NIL_VAL}, count, "Function 'clock' expects 0 arguments, but got 1."},
        {"pause", {}, count, "Function 'pause' expects 1 argument, but got 0."},
        {"pause", {f(1.0)}, type, "Argument for 'pause' must be an integer."},
        {"chr", {}, count, "Function 'chr' expects 1 argument, but got 0."},
        {"chr", {f(65.0)}, type, "Argument for 'chr' must be an integer."},
        {"randomize", {}, count, "Function 'randomize' expects 1 argument, but got 0."},
        {"randomize", {f(1.0)}, type, "Argument for 'randomize' must be an integer."},
        {"abs", {}, count, "Function 'abs' expects 1 argument, but got 0."},
        {"abs", {TRUE_VAL}, type, "Argument for 'abs' must be a number."},
        {"round", {i(1), i(2)}, count, "Function 'round' expects 1 argument, but got 2."},
        {"round", {NIL_VAL}, type, "Argument for 'round' must be a number."},
        {"sqrt", {}, count, "Function 'sqrt' expects 1 argument, but got 0."},
        {"sqrt", {TRUE_VAL}, type, "Argument for 'sqrt' must be a number."},
        {"len", {}, count, "Function 'len' expects 1 argument, but got 0."},
        {"memUse", {NIL_VAL}, count, "Function 'memUse' expects no arguments, but got 1."},
        {"memFree", {NIL_VAL}, count, "Function 'memFree' expects no arguments, but got 1."},
        {"reboot", {NIL_VAL}, count, "Function 'reboot' expects no arguments, but got 1."},
        {"ink", {}, count, "Function 'ink' expects 1 argument, but got 0."},
        {"ink", {f(1.0)}, type, "Argument for 'ink' must be an integer."},
        {"paper", {}, count, "Function 'paper' expects 1 argument, but got 0."},
        {"paper", {NIL_VAL}, type, "Argument for 'paper' must be an integer."},
        {"cls", {NIL_VAL}, count, "Function 'cls' expects no arguments, but got 1."},
        {"int", {}, count, "Function 'int' expects 1 argument, but got 0."},
        {"int", {NIL_VAL}, type, "Cannot convert the given type to an integer."},
        {"float", {}, count, "Function 'float' expects 1 argument, but got 0."},
        {"float", {NIL_VAL}, type, "Cannot convert the given type to a Float."},
        {"platform", {NIL_VAL}, count, "Function 'platform' expects 0 arguments, but got 1."},
        {"vlenght", {i(1)}, count, "Function 'vlenght' expects 2 arguments, but got 1."},
        {"vlenght", {i(1), NIL_VAL}, type, "Arguments for 'vlenght' must be numbers."},
        {"encode64", {}, count, "Function 'encode' expects 1 argument, but got 0."},
        {"decode64", {NIL_VAL, NIL_VAL}, count, "Function 'decode' expects 1 argument, but got 2."},
        {"rgb", {i(1), i(2)}, count, "Function 'rgb' expects 3 arguments, but got 2."},
        {"time", {NIL_VAL, NIL_VAL}, count, "Function 'time' expects 0 or 1 arguments, but got 2."},
    };
    // Repeats the steps of call(), which takes an initializer list and so cannot be given a
    // vector.
    for (const Case& c : cases) {
        NativeFn fn = lookup_native(&vm.globals, c.fn);
        ASSERT_NE(fn, nullptr) << c.fn;
        Value* base = vm.stack_top;
        for (Value v : c.args) push(v);
        Value r = fn(static_cast<int>(c.args.size()), base);
        vm.stack_top = base;
        EXPECT_TRUE(is_raised(r, c.code, c.message)) << c.fn;
    }
}

}  // namespace
