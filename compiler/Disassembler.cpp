/*
 * Turns a chunk's bytecode and constant table into text on standard output. disassembleChunk walks
 * the code from offset 0: listInstruction prints one instruction according to the format in its
 * opcode_info entry and returns the offset of the next one, and listConstants then prints the
 * table. Both append to one Out buffer, which writes when it fills up, when flush is called and
 * when it is destroyed. A LineCursor travels along with the offsets so that the run-length line
 * table is not searched from its start for each instruction. Code that writes to stdout by other
 * means has to flush the Out first, or its text lands ahead of pieces still in the buffer.
 */
#include "Disassembler.h"

#include "core/opcodes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// The mark follows the value inside the quotes, so the integer 42 is listed as '42, a tab, "I "
// and then the closing quote. Kinds not tested here, such as nil, get no mark.
const char* kindMark(Value v) {
    if (is_int(v)) return "\tI ";
    if (is_float(v)) return "\tF ";
    if (is_obj(v)) return "\tObj ";
    if (is_bool(v)) return "\tB ";
    return "";
}

// High byte first: the bytes 0x01 0x02 give 258. Both at and at + 1 are read without a bounds
// check, so the caller must know that they lie inside the code.
int u16At(const Chunk* chunk, int at) { return (chunk->code[at] << 8) | chunk->code[at + 1]; }

// The listing of a big program is millions of lines: its pieces are formatted
// by hand (as printf's %s, %-Ns, %d, %Nd and %0Nd would) and written in one go.
// Short pieces are stored as fixed-size copies into the slack behind the
// buffer's end and then advanced by their length: no call per piece.
class Out {
public:
    Out() = default;
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;
    // The last buffered pieces go out here, which is why the public functions can simply return
    // without flushing.
    ~Out() { flush(); }

    Out& text(const char* s, std::size_t n) {
        if (n_ + n > kSize) flush();
        // A text longer than the whole buffer bypasses it. The flush above has then already run,
        // since n alone exceeds kSize, so the order of the output is kept.
        if (n > kSize) {
            std::fwrite(s, 1, n, stdout);
            return *this;
        }
        std::memcpy(buf_ + n_, s, n);
        n_ += n;
        return *this;
    }
    Out& text(const char* s) { return text(s, std::strlen(s)); }
    Out& left(const char* s, std::size_t width) { return left(s, std::strlen(s), width); }
    // Pads but does not cut: a 5-character name at width 16 gets 11 spaces, a 20-character name is
    // written whole.
    Out& left(const char* s, std::size_t n, std::size_t width) {
        text(s, n);
        return n < width ? fill(' ', width - n) : *this;
    }
    // kPiece bytes from s, of which the first n count (n <= kPiece).
    Out& piece(const char* s, std::size_t n) {
        // Room is checked for kPiece bytes and not for n, because the copy writes all of them. The
        // bytes past n lie beyond n_ and are overwritten by the next piece or left unwritten.
        if (n_ + kPiece > kSize) flush();
        std::memcpy(buf_ + n_, s, kPiece);
        n_ += n;
        return *this;
    }
    Out& num(long long v, std::size_t width = 0, char pad = ' ') {
        // The listing's offsets, lines, operands and counts: in place.
        if (v >= 0 && v <= 999999 && width <= 8) return small(static_cast<unsigned>(v), width, pad);
        return anyNum(v, width, pad);
    }
    // Needs v up to 999999 and width up to 8, which num checks: the number then fits the 8 bytes
    // that are padded at once. For v = 42, width 6 and pad '0', eight zeros are stored, the digits
    // end at p + 6, and n_ moves on by 6: "000042".
    [[gnu::always_inline]] Out& small(unsigned v, std::size_t width, char pad) {
        const std::size_t count = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : v < 100000 ? 5 : 6;
        const std::size_t length = width > count ? width : count;
        if (n_ + 8 > kSize) flush();
        char* p = buf_ + n_;
        std::memset(p, pad, 8);
        decimal(p + length, v);
        n_ += length;
        return *this;
    }
    // Takes negative, large or wide numbers. The magnitude is negated as unsigned, so even the
    // smallest long long has a defined result. With zero padding the sign comes first: -1 at width
    // 6 has count 1, length 2 and padding 4, and gives "-00001".
    [[gnu::noinline]] Out& anyNum(long long v, std::size_t width, char pad) {
        const unsigned long long magnitude = v < 0 ? 0ULL - static_cast<unsigned long long>(v)
                                                   : static_cast<unsigned long long>(v);
        const std::size_t count = decimalLength(magnitude);
        const std::size_t length = count + (v < 0 ? 1 : 0);
        const std::size_t padding = length < width ? width - length : 0;
        if (padding > kPiece) {
            // Wider than any listing asks: the plain way.
            char digits[24];
            decimal(digits + count, magnitude);
            if (pad == ' ') fill(' ', padding);
            if (v < 0) text("-", 1);
            if (pad == '0') fill('0', padding);
            return text(digits, count);
        }
        // The most this path can write: a sign, kPiece bytes of padding and the digits. After this
        // check the stores below need no further test.
        if (n_ + 1 + kPiece + count > kSize) flush();
        char* p = buf_ + n_;
        if (pad == ' ') {
            // Always kPiece bytes, whatever the padding; p then moves by the real padding only,
            // and the digits overwrite what follows.
            std::memset(p, ' ', kPiece);
            p += padding;
            if (v < 0) *p++ = '-';
        } else {
            if (v < 0) *p++ = '-';
            std::memset(p, '0', kPiece);
            p += padding;
        }
        decimal(p + count, magnitude);
        n_ = static_cast<std::size_t>(p + count - buf_);
        return *this;
    }
    // Has to run before printf or print_value writes to stdout. Resetting n_ makes a second call
    // in a row do nothing.
    void flush() {
        if (n_) std::fwrite(buf_, 1, n_, stdout);
        n_ = 0;
    }

    static constexpr std::size_t kPiece = 48;

private:
    static std::size_t decimalLength(unsigned long long v) {
        std::size_t n = 1;
        // The n < 20 test ends the loop at the 20 digits a 64-bit number can have. Without it,
        // bound would wrap around after 10^19 and the comparison would mean nothing.
        for (unsigned long long bound = 10; n < 20 && v >= bound; bound *= 10) ++n;
        return n;
    }
    // The two digits of a value k from 0 to 99 start at index 2 * k, so decimal produces two
    // digits per division.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    // The digits of v, written backwards to end.
    static void decimal(char* end, unsigned long long v) {
        // For 12345 this stores 45, then 23, and leaves 1 for the single-digit branch below. Zero
        // skips the loop and still yields one digit. The caller must have counted the digits,
        // since end is the position after the last one.
        while (v >= 100) {
            const auto pair = static_cast<std::size_t>(v % 100) * 2;
            v /= 100;
            end -= 2;
            std::memcpy(end, kPairs + pair, 2);
        }
        if (v >= 10) {
            end -= 2;
            std::memcpy(end, kPairs + v * 2, 2);
        } else {
            *--end = static_cast<char>('0' + v);
        }
    }
    Out& fill(char c, std::size_t n) {
        if (n_ + n > kSize) flush();
        if (n > kSize) {
            while (n--) std::fputc(c, stdout);
            return *this;
        }
        std::memset(buf_ + n_, c, n);
        n_ += n;
        return *this;
    }
    // Must stay larger than the biggest fixed-size store, the sign, padding and digits of anyNum,
    // because a flush can free no more than this.
    static constexpr std::size_t kSize = 8192;
    char buf_[kSize];
    std::size_t n_ = 0;
};

// A constant as the VM's printer writes it: the kinds a chunk holds are
// formatted here, anything else by the printer itself, which writes to
// stdout on its own.
void value(Out& out, const Chunk* chunk, int index) {
    // The index comes straight from operand bytes, so it may lie outside the table; it is then
    // listed as text instead of being read.
    if (index < 0 || index >= chunk->const_count) {
        out.text("<no constant>");
        return;
    }
    const Value v = chunk->constants[index];
    if (is_true(v)) {
        out.text("true", 4);
    } else if (is_false(v)) {
        out.text("false", 5);
    } else if (is_nil(v)) {
        out.text("nil", 3);
    } else if (is_int(v)) {
        out.num(as_int(v));
    } else if (is_float(v)) {
        char digits[32];
        // format_double fills digits and returns the length, which is passed on so that no
        // terminator has to be searched for.
        out.text(digits, static_cast<std::size_t>(format_double(as_float(v), digits)));
    } else if (is_obj(v) && as_obj(v)->type == ObjType::String) {
        const auto* string = static_cast<const ObjString*>(as_obj(v));
        // Written by length, so a zero byte inside the string does not end it; listConstants stops
        // at such a byte.
        out.text(string->chars(), string->length);
    } else if (is_obj(v) && as_obj(v)->type == ObjType::Function) {
        const auto* function = static_cast<const ObjFunction*>(as_obj(v));
        if (function->name)
            out.text("<fn ", 4).text(function->name->chars()).text(">", 1);
        else
            out.text("<main>", 6);
    } else {
        // print_value goes to stdout directly; without this flush its text would appear before the
        // start of its own line.
        out.flush();
        print_value(v);
    }
}

// Opens the quote and leaves it open. The caller closes it, after adding the kind mark where the
// format has one.
void constantBetweenQuotes(Out& out, const Chunk* chunk, int index) {
    out.text(" '", 2);
    value(out, chunk, index);
}

}  // namespace

// Adds up run lengths until they pass the offset. With runs of 3 and 5 bytes, offset 2 is in the
// first run, offset 3 in the second (3 > 3 fails, 8 > 3 holds), and offset 8 gives -1. Each call
// starts from the first run.
int lineOfOffset(const Chunk* chunk, int offset) {
    int total = 0;
    for (int i = 0; i < chunk->line_count; ++i) {
        total += chunk->lines[i].count;
        if (total > offset) return chunk->lines[i].line;
    }
    return -1;
}

namespace {

// A 16-bit constant's operand, after the instruction's name.
int constantOperand(Out& out, const Chunk* chunk, int offset) {
    int index = u16At(chunk, offset + 1);
    out.text(" ", 1).num(index, 6);
    constantBetweenQuotes(out, chunk, index);
    // value has already printed a placeholder for an index past the table, but the table is read
    // again here and needs its own test. A 16-bit index cannot be negative.
    if (index < chunk->const_count) out.text(kindMark(chunk->constants[index]));
    out.text("'\n", 2);
    return offset + 3;
}

}  // namespace

int printConstantInstruction(const char* name, const Chunk* chunk, int offset) {
    Out out;
    out.left(name, 16);
    return constantOperand(out, chunk, offset);
}

// The run holding offset, found from the cursor's run onwards (listings go
// forward, so a whole listing reads the table once); -1 when none.
static int lineAt(const Chunk* chunk, int offset, LineCursor& cursor) {
    // Going backwards, or a run number beyond the table, restarts the search from the first run. A
    // cursor belongs to one chunk: start must be the sum of the counts before run.
    if (offset < cursor.start || cursor.run > chunk->line_count) cursor = LineCursor{};
    // With runs of 3 and 5 and offset 4, 0 + 3 <= 4 moves on to run 1 with start 3, and 3 + 5 <= 4
    // stops there. Empty runs are passed over.
    while (cursor.run < chunk->line_count && cursor.start + chunk->lines[cursor.run].count <= offset) {
        cursor.start += chunk->lines[cursor.run].count;
        ++cursor.run;
    }
    return cursor.run < chunk->line_count ? chunk->lines[cursor.run].line : -1;
}

// The line of offset - 1, given the cursor at offset's run.
static int lineBefore(const Chunk* chunk, int offset, const LineCursor& cursor) {
    // Inside the same run the previous byte shares its line. Otherwise offset is the run's first
    // byte, and the nearest earlier run that is not empty holds the answer.
    if (offset - 1 >= cursor.start) return cursor.run < chunk->line_count ? chunk->lines[cursor.run].line : -1;
    for (int i = cursor.run - 1; i >= 0; --i)
        if (chunk->lines[i].count > 0) return chunk->lines[i].line;
    return -1;
}

int disassembleInstruction(const Chunk* chunk, int offset) {
    LineCursor cursor;
    return disassembleInstruction(chunk, offset, cursor);
}

namespace {

// An opcode's name with its leading space, as it stands and left-justified
// to 16 and 24 columns; each text is Out::kPiece bytes, for Out::piece.
struct OpcodeName {
    char text[Out::kPiece];
    char left16[Out::kPiece];
    char left24[Out::kPiece];
    std::size_t length;
    std::size_t length16;
    std::size_t length24;
};

// The table is built once, on the first call, and has an entry for each of the 256 byte values, so
// an arbitrary code byte can index it.
const OpcodeName& opcodeName(uint8_t code) {
    static const std::array<OpcodeName, 256> kNames = [] {
        std::array<OpcodeName, 256> names{};
        for (int c = 0; c < 256; ++c) {
            OpcodeName& n = names[static_cast<std::size_t>(c)];
            n.text[0] = ' ';
            // One space, at most 46 characters of the name and the terminator fill the 48 bytes.
            // The entry starts zeroed, so strncat finds the end right after the space.
            if (const char* s = opcode_info(static_cast<uint8_t>(c)).name) std::strncat(n.text, s, sizeof n.text - 2);
            n.length = std::strlen(n.text);
            std::memset(n.left16, ' ', sizeof n.left16);
            std::memset(n.left24, ' ', sizeof n.left24);
            std::memcpy(n.left16, n.text, n.length);
            std::memcpy(n.left24, n.text, n.length);
            n.length16 = std::max<std::size_t>(n.length, 16);
            n.length24 = std::max<std::size_t>(n.length, 24);
        }
        return names;
    }();
    return kNames[code];
}

// One instruction into out, which is flushed before anything printf writes.
int listInstruction(Out& out, const Chunk* chunk, int offset, LineCursor& cursor) {
    int line = lineAt(chunk, offset, cursor);
    // The line number is shown only where it differs from that of the preceding byte. The mark is
    // 9 columns wide, like six digits and three spaces, so the offsets stay aligned.
    if (offset > 0 && line == lineBefore(chunk, offset, cursor))
        out.text("     |   ", 9);
    else
        out.num(line, 6, '0').text("   ", 3);
    out.num(offset, 6, '0').text(" | ", 3);

    uint8_t code = chunk->code[offset];
    const OpcodeInfo& info = opcode_info(code);
    // The operand reads in the switch rely on this test: past it, info.length bytes from offset
    // are inside the code. Returning count ends a caller's loop.
    if (info.format != DisasmFormat::Unknown && offset + info.length > chunk->count) {
        out.flush();
        std::printf(" %s (cut short by the end of the code)\n", info.name);
        return chunk->count;
    }
    const OpcodeName& name = opcodeName(code);
    const uint8_t* at = chunk->code + offset;

    switch (info.format) {
        case DisasmFormat::Plain:
            out.piece(name.text, name.length).text("\n", 1);
            return offset + 1;
        case DisasmFormat::ForwardJump:
            // Jumps count from the byte after the 3-byte instruction: at offset 10 an operand of 5
            // leads to 10 + 3 + 5 = 18. The backward form subtracts, so at offset 20 an operand of
            // 8 leads to 15.
            out.piece(name.left16, name.length16).text(" ", 1).num(offset, 6).text(" -> ", 4).num(offset + 3 + u16At(chunk, offset + 1)).text("\n", 1);
            return offset + 3;
        case DisasmFormat::BackwardJump:
            out.piece(name.left16, name.length16).text(" ", 1).num(offset, 6).text(" -> ", 4).num(offset + 3 - u16At(chunk, offset + 1)).text("\n", 1);
            return offset + 3;
        case DisasmFormat::Constant16:
            out.piece(name.left16, name.length16);
            return constantOperand(out, chunk, offset);
        case DisasmFormat::Constant8: {
            int index = at[1];
            out.piece(name.left16, name.length16).text(" ", 1).num(index, 6);
            constantBetweenQuotes(out, chunk, index);
            if (index < chunk->const_count) out.text(kindMark(chunk->constants[index]));
            out.text("'\n", 2);
            return offset + 2;
        }
        case DisasmFormat::Number16:
            out.piece(name.left16, name.length16).text(" ", 1).num(u16At(chunk, offset + 1), 6).text("\n", 1);
            return offset + 3;
        case DisasmFormat::Number8:
            out.piece(name.left16, name.length16).text(" ", 1).num(at[1], 6).text("\n", 1);
            return offset + 2;
        case DisasmFormat::Struct: {
            int index = u16At(chunk, offset + 1);
            out.piece(name.left16, name.length16).text(" ", 1).num(index, 6);
            constantBetweenQuotes(out, chunk, index);
            out.text("' fields: ").num(at[3]).text("\n", 1);
            return offset + 4;
        }
        case DisasmFormat::Invoke: {
            int index = u16At(chunk, offset + 1);
            out.piece(name.left16, name.length16).text(" (", 2).num(at[3]).text(" args) ", 7).num(index, 4);
            constantBetweenQuotes(out, chunk, index);
            out.text("'\n", 2);
            return offset + 4;
        }
        // The one format whose size is not in info.length: two bytes per captured variable follow,
        // and their number is in the function constant. At offset 40 with 2 upvalues the pairs sit
        // at 43 and 45, and 47 is returned. Returning 43 would list the pairs as instructions.
        case DisasmFormat::Closure: {
            int index = u16At(chunk, offset + 1);
            out.piece(name.left16, name.length16).text(" ", 1).num(index, 6).text(" ", 1);
            value(out, chunk, index);
            out.text("\n", 1);
            int next = offset + 3;
            int upvalues = 0;
            // A constant that is absent or not a function leaves the count at 0, so no pairs are
            // read.
            if (index < chunk->const_count && is_obj(chunk->constants[index])) {
                Obj* object = as_obj(chunk->constants[index]);
                if (object->type == ObjType::Function) upvalues = static_cast<ObjFunction*>(object)->upvalue_count;
            }
            for (int i = 0; i < upvalues; ++i) {
                // The earlier length test covers only the fixed part, so each pair is checked
                // against the end of the code before it is read.
                if (next + 2 > chunk->count) {
                    out.num(next, 6, '0').text("  | (cut short by the end of the code)\n");
                    return chunk->count;
                }
                out.num(next, 6, '0').text("  | ", 4).text(chunk->code[next] ? "local " : "upvalue ");
                out.num(chunk->code[next + 1]).text("\n", 1);
                next += 2;
            }
            return next;
        }
        case DisasmFormat::Fused: {
            out.piece(name.left24, name.length24);
            // The number of one-byte operands follows from the length in the table: a length of 4
            // prints bytes 1 to 3.
            for (int i = 1; i < info.length; ++i) out.text(" ", 1).num(at[i], 3);
            out.text("\n", 1);
            return offset + info.length;
        }
        case DisasmFormat::Unknown:
            break;
    }
    out.flush();
    std::printf("Unknown opcode %d\n", code);
    // Steps over the one byte, so the listing continues with the next one instead of stopping.
    return offset + 1;
}

void listConstants(Out& out, const Chunk* chunk) {
    out.text("\n+--------------------------+\n|   Constantes del Chunk ");
    out.num(static_cast<unsigned>(chunk->const_count)).text("  |\n+--------------------------+\n");
    for (int i = 0; i < chunk->const_count; ++i) {
        Value v = chunk->constants[i];
        out.num(static_cast<unsigned>(i), 6, '0').text(" ", 1);
        if (is_int(v) || is_float(v)) {
            out.text(is_int(v) ? " I   " : " F   ", 5);
            value(out, chunk, i);
        } else if (!is_obj(v)) {
            out.text("Error : Encontrada global sin tipo definido\n");
        } else {
            out.text(" Obj ", 5);
            Obj* object = as_obj(v);
            switch (object->type) {
                case ObjType::Class: {
                    auto* c = static_cast<ObjClass*>(object);
                    // As printf's %.*s: up to the length or a zero byte.
                    if (c->name) out.text(c->name->chars(), strnlen(c->name->chars(), c->name->length));
                    break;
                }
                case ObjType::Closure:
                case ObjType::Function: {
                    // A closure is listed through the function it wraps, in the same form as a
                    // plain function.
                    ObjFunction* f = object->type == ObjType::Function ? static_cast<ObjFunction*>(object)
                                                                       : static_cast<ObjClosure*>(object)->function;
                    if (f->name)
                        out.text("<fn ", 4).text(f->name->chars(), strnlen(f->name->chars(), f->name->length)).text(">", 1);
                    else
                        out.text("<main>", 6);
                    break;
                }
                case ObjType::Native: out.text("<native fn>"); break;
                case ObjType::String: {
                    auto* s = static_cast<ObjString*>(object);
                    out.text("S ", 2).text(s->chars());
                    break;
                }
                case ObjType::Upvalue: out.text("upvalue"); break;
                case ObjType::Iterator: out.text("iterator"); break;
                default: out.text("*Unhandled object in debug unroll\n"); break;
            }
        }
        out.text("'\n", 2);
    }
}

}  // namespace

int disassembleInstruction(const Chunk* chunk, int offset, LineCursor& cursor) {
    Out out;
    return listInstruction(out, chunk, offset, cursor);
}

void printChunkConstants(const Chunk* chunk) {
    Out out;
    listConstants(out, chunk);
}

void disassembleChunk(const Chunk* chunk) {
    // A function's whole listing through one buffer: a write per few
    // hundred bytes, not one per line.
    Out out;
    LineCursor cursor;
    // The step is the returned offset, so listInstruction must return more than it was given, or
    // the loop would not end. The cursor is shared by all the calls.
    for (int at = 0; at < chunk->count;) at = listInstruction(out, chunk, at, cursor);
    listConstants(out, chunk);
}
