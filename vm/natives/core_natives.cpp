// The natives every program can call by name: console, clock and date, the
// random generator, conversions, Base64, colours and machine queries.
#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// The clock counts from the moment the program was loaded.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

// PCG32 (XSH-RR), starting from the reference static initialiser.
constexpr uint64_t kPcgMultiplier = 6364136223846793005ULL;
// State of the one generator behind random. Every draw advances it; start-up and randomize set it
// together with the increment.
uint64_t pcg_state;
// Must be odd for the generator to run through its full period; both places that set it use an odd
// value.
uint64_t pcg_increment;

int16_t last_error;

// One step of the generator. The result is made from the state before the step, while the new
// state is left for the next call.
uint32_t draw() {
    uint64_t old = pcg_state;
    // Overflow is intended: the arithmetic is modulo 2^64.
    pcg_state = old * kPcgMultiplier + pcg_increment;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    // The top 5 bits give a rotation of 0 to 31.
    uint32_t rot = static_cast<uint32_t>(old >> 59);
    // Rotates right. The mask turns a left shift of 32, undefined when rot is 0, into a shift of
    // 0.
    return (xorshifted >> rot) | (xorshifted << ((0u - rot) & 31));
}

// Unbiased draw below bound. A bound of 0 stands for all 2^32 values (an
// integer range that spans them all wraps to 0), so it is a plain draw.
uint32_t bounded_draw(uint32_t bound) {
    if (bound == 0) return draw();
    // This is 2^32 modulo bound, computed in 32 bits. For bound 6 it is 4, so draws 0 to 3 are
    // thrown away and the remaining 4294967292 values divide evenly by 6. A power of two gives 0
    // and rejects nothing.
    uint32_t threshold = (0u - bound) % bound;
    // The threshold stays under half the range, so fewer than two draws are needed on average.
    for (;;) {
        uint32_t r = draw();
        if (r >= threshold) return r % bound;
    }
}

// The format must have exactly one %d, which receives argc.
Value count_error(const char* format, int argc) { return vm_runtime_error(ERR_INVALID_ARG_NUMBER, format, argc); }

// Truncated toward zero to 64 bits, low 32 bits kept; NaN, infinities and
// values beyond the 64-bit range give 0.
int32_t truncate_to_int(double d) {
    // Guards the cast below, which is undefined outside the 64-bit range. Both limits are exact
    // doubles, and -2^63 itself also gives 0.
    if (!(std::isfinite(d) && d > -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
    // The unsigned steps keep the low 32 bits: -1.5 becomes -1, and 3000000000.0 becomes
    // -1294967296.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d))));
}

// Integers, floats and booleans as a double.
bool numeric_or_bool(Value v, double* out) {
    // On false, out is left unset, so callers must test the result before using it.
    if (is_int(v)) *out = as_int(v);
    else if (is_float(v)) *out = as_float(v);
    else if (is_bool(v)) *out = as_bool(v) ? 1.0 : 0.0;
    else return false;
    return true;
}

// Reads from standard input into a growing buffer, without the line end. End of input after some
// characters returns those characters; end of input straight away gives an empty string, just like
// a blank line.
Value native_read_line(int argc, Value*) {
    if (argc != 0) return count_error("Function 'readLine' expects no arguments, but got %d.", argc);
    size_t capacity = 8;
    size_t length = 0;
    char* buffer = static_cast<char*>(ReallocAlloc(nullptr, 0, capacity));
    for (;;) {
        int c = std::getchar();
        if (c == EOF) {
            // End of input ends the line; a later call waits for more.
            std::clearerr(stdin);
            break;
        }
        if (c == '\n') {
            // A console's Enter sends CR LF: the line is what was typed.
            if (length > 0 && buffer[length - 1] == '\r') --length;
            break;
        }
        // Grows one byte early: the first 8-byte block doubles when it holds 7 characters.
        if (length + 1 >= capacity) {
            buffer = static_cast<char*>(ReallocAlloc(buffer, capacity, capacity * 2));
            capacity *= 2;
        }
        buffer[length++] = static_cast<char>(c);
    }
    // The text is copied into a string object, so the buffer can and must be released afterwards.
    ObjString* line = copy_string(buffer, length);
    // A new size of 0 frees the block. The old size passed must be its present capacity, which is
    // why capacity is updated with each growth.
    ReallocAlloc(buffer, capacity, 0);
    return make_obj(line);
}

Value native_clock(int argc, Value*) {
    if (argc != 0) return count_error("Function 'clock' expects 0 arguments, but got %d.", argc);
    // A steady clock, so changing the system time doesn't make the count jump.
    auto elapsed = std::chrono::steady_clock::now() - kProgramStart;
    return make_int(static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
}

Value native_pause(int argc, Value* args) {
    if (argc != 1) return count_error("Function 'pause' expects 1 argument, but got %d.", argc);
    if (!is_int(args[0])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'pause' must be an integer.");
    // A negative delay is no delay.
    if (as_int(args[0]) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(as_int(args[0])));
    return NIL_VAL;
}

Value native_chr(int argc, Value* args) {
    if (argc != 1) return count_error("Function 'chr' expects 1 argument, but got %d.", argc);
    if (!is_int(args[0])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'chr' must be an integer.");
    // Keeps the low byte: 321 gives 65, the letter A, and -1 gives byte 255.
    char c = static_cast<char>(as_int(args[0]) & 0xFF);
    // Code 0 makes an empty string rather than a string holding a zero byte.
    return make_obj(copy_string(&c, c ? 1 : 0));
}

Value native_randomize(int argc, Value* args) {
    if (argc != 1) return count_error("Function 'randomize' expects 1 argument, but got %d.", argc);
    if (!is_int(args[0])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'randomize' must be an integer.");
    // Widened with its sign, so each integer gives a different 64-bit seed.
    uint64_t seed = static_cast<uint64_t>(static_cast<int64_t>(as_int(args[0])));
    pcg_increment = 3;
    // The reference seeding of PCG32 for stream 1, with its two steps folded into one expression.
    // The same seed therefore repeats the same sequence.
    pcg_state = (seed + 3) * kPcgMultiplier + 3;
    return NIL_VAL;
}

Value native_random(int argc, Value* args) {
    if (argc > 2) return count_error("Function 'random' expects 0, 1, or 2 arguments, but got %d.", argc);
    // All 2^32 values are possible, so about half the results are negative.
    if (argc == 0) return make_int(static_cast<int32_t>(draw()));
    if (argc == 1) {
        Value max = args[0];
        // The maximum is included: random(5) draws below 6 and gives 0 to 5. The sum is unsigned,
        // so -1 wraps to bound 0, a plain draw.
        if (is_int(max)) return make_int(static_cast<int32_t>(bounded_draw(static_cast<uint32_t>(as_int(max)) + 1u)));
        if (is_float(max)) {
            // A float maximum still gives whole numbers, returned as floats: 2.7 becomes 3.7, then
            // bound 3, so the results are 0.0, 1.0 and 2.0.
            uint32_t bound = static_cast<uint32_t>(truncate_to_int(as_float(max) + 1.0));
            return make_float(static_cast<double>(bounded_draw(bound)));
        }
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'random(max)' must be a number.");
    }
    Value a = args[0];
    Value b = args[1];
    if (is_int(a) && is_int(b)) {
        // The limits may come in either order.
        int32_t lo = as_int(a) < as_int(b) ? as_int(a) : as_int(b);
        int32_t hi = as_int(a) < as_int(b) ? as_int(b) : as_int(a);
        // Unsigned, since the width may exceed the signed range: -2 and 3 give 6 values, and the
        // full integer range wraps to 0, which bounded_draw takes as all values.
        uint32_t bound = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
        // The offset is added in unsigned arithmetic and wraps back to the right signed value.
        return make_int(static_cast<int32_t>(static_cast<uint32_t>(lo) + bounded_draw(bound)));
    }
    if (is_float(a) && is_float(b)) {
        double lo = as_float(a);
        double hi = as_float(b);
        if (lo > hi) std::swap(lo, hi);
        // Divides by the largest draw, so the fraction runs from 0 to 1 with both ends included,
        // and so does the range between the limits.
        return make_float(lo + (static_cast<double>(draw()) / 4294967295.0) * (hi - lo));
    }
    return vm_runtime_error(ERR_TYPE_MISMATCH, "All arguments for 'random(min, max)' must be numbers of the same type.");
}

Value native_abs(int argc, Value* args) {
    if (argc != 1) return count_error("Function 'abs' expects 1 argument, but got %d.", argc);
    Value v = args[0];
    if (is_int(v)) {
        int32_t n = as_int(v);
        // Negated as unsigned to avoid signed overflow; the smallest integer has no positive
        // partner and comes back unchanged.
        return n < 0 ? make_int(static_cast<int32_t>(0u - static_cast<uint32_t>(n))) : v;
    }
    // A float value is its own 64 bits, so clearing the top one drops the sign. This turns -0.0
    // into 0.0 as well.
    if (is_float(v)) return v & 0x7FFFFFFFFFFFFFFFULL;
    return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'abs' must be a number.");
}

Value native_round(int argc, Value* args) {
    if (argc != 1) return count_error("Function 'round' expects 1 argument, but got %d.", argc);
    if (is_int(args[0])) return args[0];
    // Half away from zero, as the language documents for round().
    if (is_float(args[0])) return make_float(std::round(as_float(args[0])));
    return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'round' must be a number.");
}

Value native_sqrt(int argc, Value* args) {
    if (argc != 1) return count_error("Function 'sqrt' expects 1 argument, but got %d.", argc);
    if (!is_number(args[0])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'sqrt' must be a number.");
    return make_float(std::sqrt(as_number(args[0])));
}

Value native_len(int argc, Value* args) {
    if (argc != 1) return count_error("Function 'len' expects 1 argument, but got %d.", argc);
    Value v = args[0];
    // Counts bytes, not characters.
    if (is_string(v)) return make_int(static_cast<int32_t>(as_string(v)->length));
    if (is_list(v)) return make_int(as<ObjList>(v)->count);
    if (is_map(v)) return make_int(table_live_count(&as<ObjMap>(v)->table));
    return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'len' must be a string, list, or map.");
}

Value native_mem_use(int argc, Value*) {
    if (argc != 0) return count_error("Function 'memUse' expects no arguments, but got %d.", argc);
    // A negative bitmap count is taken as 0, or the conversion to unsigned would make it huge.
    uint64_t total = vm.bytes_allocated + static_cast<uint64_t>(vm.bitmap_bytes > 0 ? vm.bitmap_bytes : 0);
    // Held to the largest integer, 2147483647, instead of wrapping to a negative number.
    return make_int(total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total));
}

Value native_mem_free(int argc, Value*) {
    if (argc != 0) return count_error("Function 'memFree' expects no arguments, but got %d.", argc);
    return make_int(0);
}

Value native_reboot(int argc, Value*) {
    if (argc != 0) return count_error("Function 'reboot' expects no arguments, but got %d.", argc);
    return vm_runtime_error(ERR_INVALID_OPERATION, "reboot() only works on a board.");
}

Value native_ink(int argc, Value* args) {
    if (argc != 1) return count_error("Function 'ink' expects 1 argument, but got %d.", argc);
    if (!is_int(args[0])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'ink' must be an integer.");
    return NIL_VAL;
}

Value native_paper(int argc, Value* args) {
    if (argc != 1) return count_error("Function 'paper' expects 1 argument, but got %d.", argc);
    if (!is_int(args[0])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'paper' must be an integer.");
    return NIL_VAL;
}

Value native_cls(int argc, Value*) {
    if (argc != 0) return count_error("Function 'cls' expects no arguments, but got %d.", argc);
    // Output sent to a file or a pipe gets no control codes; the call then does nothing.
    if (isatty(STDOUT_FILENO)) {
        // Clears the screen, then moves the cursor to the top left corner.
        std::fputs("\x1b[2J\x1b[H", stdout);
        // No newline follows, so the codes could otherwise wait in the output buffer.
        std::fflush(stdout);
    }
    return NIL_VAL;
}

Value native_int(int argc, Value* args) {
    if (argc != 1) return count_error("Function 'int' expects 1 argument, but got %d.", argc);
    Value v = args[0];
    if (is_int(v)) return v;
    if (is_bool(v)) return make_int(as_bool(v) ? 1 : 0);
    if (is_float(v)) return make_int(truncate_to_int(as_float(v)));
    return vm_runtime_error(ERR_TYPE_MISMATCH, "Cannot convert the given type to an integer.");
}

Value native_float(int argc, Value* args) {
    if (argc != 1) return count_error("Function 'float' expects 1 argument, but got %d.", argc);
    Value v = args[0];
    if (is_float(v)) return v;
    if (is_int(v)) return make_float(as_int(v));
    if (is_bool(v)) return make_float(as_bool(v) ? 1.0 : 0.0);
    return vm_runtime_error(ERR_TYPE_MISMATCH, "Cannot convert the given type to a Float.");
}

Value native_vmerror(int, Value*) {
    int16_t code = last_error;
    last_error = 0;
    return make_int(code);
}

Value native_platform(int argc, Value*) {
    if (argc != 0) return count_error("Function 'platform' expects 0 arguments, but got %d.", argc);
    return make_int(4);  // HW_WIN32
}

Value native_vlenght(int argc, Value* args) {
    if (argc != 2) return count_error("Function 'vlenght' expects 2 arguments, but got %d.", argc);
    double x, y;
    // Booleans count as 0 and 1; anything else that isn't a number is refused. With 3 and 4 the
    // result is 5.0.
    if (!numeric_or_bool(args[0], &x) || !numeric_or_bool(args[1], &y))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Arguments for 'vlenght' must be numbers.");
    return make_float(std::sqrt(x * x + y * y));
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

Value native_encode64(int argc, Value* args) {
    if (argc != 1) return count_error("Function 'encode' expects 1 argument, but got %d.", argc);
    if (!is_string(args[0])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'encode' must be a string.");
    ObjString* s = as_string(args[0]);
    size_t n = s->length;
    // Four characters for every three bytes begun: 2 bytes give 4 characters, 4 bytes give 8.
    size_t length = (n + 2) / 3 * 4;
    if (length > kMaxStringLength) return vm_runtime_error(ERR_OUT_OF_MEMORY, "String too long for 'encode'.");
    char* out = static_cast<char*>(ReallocAlloc(nullptr, 0, length + 1));
    const auto* in = reinterpret_cast<const unsigned char*>(s->chars());
    char* o = out;
    // Packs up to three bytes into 24 bits and writes them as four 6-bit digits, with '=' for
    // those without a source byte. "Hi" packs to 0x486900 and gives "SGk=".
    for (size_t i = 0; i < n; i += 3) {
        uint32_t group = static_cast<uint32_t>(in[i]) << 16;
        if (i + 1 < n) group |= static_cast<uint32_t>(in[i + 1]) << 8;
        if (i + 2 < n) group |= in[i + 2];
        *o++ = kBase64[(group >> 18) & 63];
        *o++ = kBase64[(group >> 12) & 63];
        *o++ = i + 1 < n ? kBase64[(group >> 6) & 63] : '=';
        *o++ = i + 2 < n ? kBase64[group & 63] : '=';
    }
    *o = '\0';
    // The buffer is handed over, not released here as in readLine.
    return make_obj(take_string(out, length));
}

// The inverse of the table above: 'A' is 0, 'a' is 26 and '0' is 52. Unknown characters count as
// 0, so decoding raises no error for them.
uint32_t sextet(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0;  // the pad mark and everything else
}

Value native_decode64(int argc, Value* args) {
    if (argc != 1) return count_error("Function 'decode' expects 1 argument, but got %d.", argc);
    if (!is_string(args[0])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'decode' must be a string.");
    size_t n = as_string(args[0])->length;
    // Three bytes for every four characters, plus the terminator. This is an upper limit, because
    // padding and an incomplete last group produce fewer.
    size_t capacity = n * 3 / 4 + 1;
    char* out = static_cast<char*>(ReallocAlloc(nullptr, 0, capacity));
    const char* in = as_string(args[0])->chars();
    size_t length = 0;
    // Works on whole groups of four; one to three characters left over at the end are not decoded.
    for (size_t i = 0; i + 4 <= n; i += 4) {
        uint32_t group = sextet(in[i]) << 18 | sextet(in[i + 1]) << 12 | sextet(in[i + 2]) << 6 | sextet(in[i + 3]);
        bool third_pad = in[i + 2] == '=';
        bool fourth_pad = in[i + 3] == '=';
        out[length++] = static_cast<char>(group >> 16);
        // Padding shortens the group: "SGk=" has its fourth mark set and yields the two bytes of
        // "Hi".
        if (!third_pad) out[length++] = static_cast<char>(group >> 8);
        if (!third_pad && !fourth_pad) out[length++] = static_cast<char>(group);
    }
    out[length] = '\0';
    // Trims the block to the text and its terminator, so that its size matches the length handed
    // over. For "SGk=" it goes from 4 bytes to 3.
    if (length + 1 != capacity) out = static_cast<char*>(ReallocAlloc(out, capacity, length + 1));
    return make_obj(take_string(out, length));
}

// A float is truncated toward zero; the result is held to 0..255.
int32_t colour_part(Value v) {
    // An integer is clamped directly. Any other value is read as a float below, so callers must
    // first make sure it is a number.
    if (is_int(v)) return as_int(v) < 0 ? 0 : as_int(v) > 255 ? 255 : as_int(v);
    double d = as_float(v);
    if (!(d > 0.0)) return 0;  // NaN too
    // The limit is tested before the cast, so a huge or infinite value never reaches the
    // conversion.
    return d >= 255.0 ? 255 : static_cast<int32_t>(d);
}

Value native_rgb(int argc, Value* args) {
    if (argc != 3) return count_error("Function 'rgb' expects 3 arguments, but got %d.", argc);
    // All three are checked before colour_part reads any of them.
    for (int i = 0; i < 3; ++i)
        if (!is_number(args[i])) return vm_runtime_error(ERR_TYPE_MISMATCH, "All arguments for 'rgb' must be numbers.");
    // Red is in the high byte and blue in the low one: 1, 2, 3 gives 65536 + 512 + 3 = 66051.
    return make_int(colour_part(args[0]) * 65536 + colour_part(args[1]) * 256 + colour_part(args[2]));
}

Value native_time(int argc, Value* args) {
    if (argc > 1) return count_error("Function 'time' expects 0 or 1 arguments, but got %d.", argc);
    if (argc == 1 && !is_string(args[0])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'time' must be a string.");
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[80];
    size_t length;
    if (argc == 0) {
        // The C library's fixed form, weekday and month in English whatever the locale.
        char text[32];
        if (!asctime_r(&local, text)) text[0] = '\0';
        length = std::strlen(text);
        // asctime_r ends its text with a newline, which is not part of the result.
        if (length > 0 && text[length - 1] == '\n') --length;
        // Copied without a terminator, since the string is built from buffer and length in both
        // branches.
        std::memcpy(buffer, text, length);
    } else {
        // Too long a result gives the empty string.
        length = std::strftime(buffer, sizeof buffer, as_cstring(args[0]), &local);
    }
    return make_obj(copy_string(buffer, length));
}

}  // namespace

void register_core_natives() {
    // A fixed start: until a program calls randomize, every run draws the same sequence.
    pcg_state = 0x853c49e6748fea9bULL;
    pcg_increment = 0xda3e39cb94b95bdbULL;
    last_error = 0;

    Table* g = &vm.globals;
    define_native(g, "readLine", native_read_line);
    define_native(g, "clock", native_clock);
    define_native(g, "pause", native_pause);
    define_native(g, "chr", native_chr);
    define_native(g, "randomize", native_randomize);
    define_native(g, "random", native_random);
    define_native(g, "abs", native_abs);
    define_native(g, "round", native_round);
    define_native(g, "sqrt", native_sqrt);
    define_native(g, "len", native_len);
    define_native(g, "memUse", native_mem_use);
    define_native(g, "memFree", native_mem_free);
    define_native(g, "reboot", native_reboot);
    define_native(g, "ink", native_ink);
    define_native(g, "paper", native_paper);
    define_native(g, "cls", native_cls);
    define_native(g, "int", native_int);
    define_native(g, "float", native_float);
    define_native(g, "vmerror", native_vmerror);
    define_native(g, "platform", native_platform);
    define_native(g, "vlenght", native_vlenght);
    define_native(g, "encode64", native_encode64);
    define_native(g, "decode64", native_decode64);
    define_native(g, "rgb", native_rgb);
    define_native(g, "time", native_time);
}
