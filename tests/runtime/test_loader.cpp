// The program loader: header and records read strictly, and no bytecode let
// through that could make the interpreter step outside its function.
#include "core/error.h"
#include "core/memory.h"
#include "core/opcodes.h"
#include "core/vm.h"
#include "runtime/interpreter.h"
#include "runtime/loader.h"
#include "runtime/quicken.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;
using Bytes = std::vector<uint8_t>;

// Test code is written as brace lists that mix opcodes with plain operand numbers, so an opcode
// has to become the one byte it takes in a program file.
uint8_t op(Opcode code) { return static_cast<uint8_t>(code); }

// One function record as the compiler writes it.
struct Record {
    // The header fields are held as text and copied unchanged into the first line of the record. A
    // test can therefore write a number the loader must refuse, such as upvalues "257", without a
    // type or a conversion getting in the way.
    std::string tag = "FN";
    std::string name = "f";
    std::string flag = "0";
    // A constant line "O F <name> <id>" refers to another record by this text, so "O F helper 1"
    // needs a record whose id is "1". Records that share a program are given different ids.
    std::string id = "1";
    std::string owner = "<main>";
    std::string arity = "0";
    std::string upvalues = "0";
    // The smallest sound body. record_text takes the declared size from this vector, so size and
    // bytes agree; tests that need a wrong size write the record by hand.
    Bytes code = {op(Opcode::NIL), op(Opcode::RETURN), op(Opcode::HALT)};
    std::vector<std::string> constants;  // whole lines without their line end
    std::vector<std::pair<int, int>> lines;
};

// Builds the script record, which has to be the last one of a program. Its id "2" keeps it apart
// from a default Record with id "1"; tests with three records set it to "3". Called without
// arguments it gives a script that loads and does nothing.
Record script(Bytes code = {op(Opcode::NIL), op(Opcode::RETURN), op(Opcode::HALT)},
              std::vector<std::string> constants = {}) {
    Record r;
    r.tag = "MN";
    r.name = "<main>";
    r.owner = "<NULL>";
    r.id = "2";
    r.code = std::move(code);
    r.constants = std::move(constants);
    return r;
}

// Turns a record into file text. A default Record becomes "FN f 0 1 <main> 0 0 3", a line end, the
// three code bytes, then "CN 0" and "LN 0" on lines of their own and an empty line that closes the
// record.
std::string record_text(const Record& r) {
    std::string s = r.tag + " " + r.name + " " + r.flag + " " + r.id + " " + r.owner + " " + r.arity + " " +
                    r.upvalues + " " + std::to_string(r.code.size()) + "\n";
    // The code goes in raw, zero bytes and line ends included. Nothing marks where it stops, so a
    // reader can rely only on the size written just before.
    s.append(r.code.begin(), r.code.end());
    s += "\nCN " + std::to_string(r.constants.size()) + "\n";
    // Constants are not escaped. A string constant may hold a line end itself, as "O S 5 a b\nc"
    // does, and then spans two lines of the file; its declared length tells where it ends.
    for (const std::string& c : r.constants) s += c + "\n";
    s += "LN " + std::to_string(r.lines.size()) + "\n";
    for (const auto& [line, run] : r.lines) s += std::to_string(line) + " " + std::to_string(run) + "\n";
    return s + "\n";
}

// Keeps the order of the vector, which matters: a function constant can refer only to a record
// that stands earlier, so callers list inner functions first and the script last.
std::string records_text(const std::vector<Record>& records) {
    std::string body;
    for (const Record& r : records) body += record_text(r);
    return body;
}

// Header fields a test may bend; by default they describe the body exactly.
struct Header {
    uint8_t major = 0, minor = 9, patch = 9, flags = 0;
    // The declared size only. program_file writes at least 76 bytes whatever stands here, so 60
    // gives a wrong field in a complete header, while 80 really adds four zero bytes.
    uint16_t header_size = 76;
    std::string before_marker;      // bytes between the header and the marker
    long long program_size = -1;    // -1: the body's size
    long long function_count = -1;  // -1: counted by the caller
    long long digest_over = -1;     // bytes of the body the digest covers; -1: the declared size
};

// Builds a whole program file: a header of 76 bytes or more, optional filler, the marker KXRCODE,
// then the body. Size, count and digest are computed from the arguments unless the Header
// overrides them, so a test that bends one field leaves the others right and is refused for that
// field alone.
std::string program_file(const std::string& body, uint32_t count, const Header& h = {}) {
    // Any negative value asks for the real size. Zero is a value of its own and is written as
    // such, which the test for a function count of 0 depends on.
    const uint32_t size = h.program_size < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(h.program_size);
    const uint32_t functions = h.function_count < 0 ? count : static_cast<uint32_t>(h.function_count);
    // The declared size may be larger than the body, as with 100000 in the oversized case. Taking
    // the smaller of the two keeps SHA256 from reading past the end of the string. An explicit
    // digest_over is used as given and must not exceed body.size().
    const size_t covered = h.digest_over < 0 ? std::min<size_t>(size, body.size()) : static_cast<size_t>(h.digest_over);
    uint8_t digest[32];
    SHA256(reinterpret_cast<const unsigned char*>(body.data()), covered, digest);
    // Starting from zeros means that the header bytes not set below, such as 14, 15 and those from
    // 56 on, have a known value.
    std::string head(76, '\0');
    head.replace(0, 4, "XRKV");
    head[4] = static_cast<char>(h.major);
    head[5] = static_cast<char>(h.minor);
    head[6] = static_cast<char>(h.patch);
    head[7] = static_cast<char>(h.flags);
    // Writes the low byte first: a header size of 80 becomes the bytes 80, 0.
    const auto put16 = [&](size_t at, uint16_t v) {
        head[at] = static_cast<char>(v & 0xFF);
        head[at + 1] = static_cast<char>(v >> 8);
    };
    const auto put32 = [&](size_t at, uint32_t v) {
        // Also low byte first, in four steps of eight bits: 100000, which is 0x000186A0, becomes
        // A0 86 01 00.
        for (int i = 0; i < 4; ++i) head[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // A constant here makes the same arguments give the same file on every run.
    put32(8, 1700000000u);
    put16(12, h.header_size);
    put32(16, size);
    put32(20, functions);
    // The length is passed because a digest can contain a zero byte, and a copy that treated it as
    // a C string would stop there.
    head.replace(24, 32, reinterpret_cast<const char*>(digest), 32);
    // The header can only grow. The guard also keeps the unsigned subtraction from wrapping when a
    // test declares fewer than 76 bytes.
    if (h.header_size > 76) head.append(h.header_size - 76u, '\0');
    // The filler and the marker lie outside both the declared size and the digest, which cover the
    // body alone.
    return head + h.before_marker + "KXRCODE" + body;
}

// The usual way in for tests: the function count follows from the number of records. Tests that
// damage the text of a record call the overload above with a body and a count of their own.
std::string program_file(const std::vector<Record>& records, const Header& h = {}) {
    return program_file(records_text(records), static_cast<uint32_t>(records.size()), h);
}

// Gives each test a fresh VM and a folder of its own. load() leaves its results in error_ and
// output_, which the next load() overwrites, so a test has to look at them before it loads again.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        // An unset and an empty TMPDIR both lead to /tmp. The string must be writable, because
        // mkdtemp replaces the six X characters in place and pattern then holds the real folder
        // name.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-loader-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        init_vm();
    }
    void TearDown() override {
        free_vm();
        // Every test ends with this count, so an object or buffer that a refused load leaves
        // behind shows up as a failure even where the test itself checks only the message. It has
        // to come after free_vm, which releases what is still alive.
        EXPECT_EQ(vm.bytes_allocated, 0u);
        std::error_code ec;
        // With the error_code argument a failed removal does not throw, so leftover files cannot
        // turn a passing test into a failing one.
        std::filesystem::remove_all(folder_, ec);
    }

    // Writes the file, loads it and keeps what the loader printed.
    ObjFunction* load(const std::string& contents) {
        const std::string path = folder_ + "/main.kxr";
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before load_program opens it. Binary mode keeps line ends as they are,
        // and truncation removes a longer file from an earlier load in the same test.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
        ::testing::internal::CaptureStdout();
        ObjFunction* f = load_program(path.c_str(), &error_);
        // This also ends the capture, so whatever the test prints afterwards reaches the real
        // output again.
        output_ = ::testing::internal::GetCapturedStdout();
        return f;
    }
    // The load fails with exactly this message as its last line.
    void expect_refused(const std::string& contents, const std::string& message) {
        // The load has to return null, store ERR_INVALID_FORMAT and end its output with the
        // message. Only the end is compared, because progress lines such as "Loading program: "
        // come before it.
        EXPECT_EQ(load(contents), nullptr);
        EXPECT_EQ(error_, ERR_INVALID_FORMAT);
        // Stops here if the output is shorter than the message. The subtraction below is unsigned:
        // 10 - 40 would wrap to a huge offset, and substr would throw instead of reporting a
        // mismatch.
        ASSERT_GE(output_.size(), message.size());
        EXPECT_EQ(output_.substr(output_.size() - message.size()), message) << output_;
    }

    std::string folder_;
    std::string output_;
    // Starts at a value that is neither success nor one of the expected errors, so a first load
    // that never stored a result would not pass the check for 0.
    int error_ = -1;
};

std::string name_of(const ObjFunction* f) { return f->name ? f->name->chars() : "(none)"; }

// A script that defines the function of record id 1 as a global, calls it
// with the two constants given and prints what it returns.
Record printing_call(const std::string& name, const std::string& first, const std::string& second) {
    // Two-byte operands have the high byte first, so 0, 1 means constant 1, the name. Constant 0
    // is the function, and constants 2 and 3 are the arguments, pushed in that order before CALL
    // 2. The callee's record must have id "1" and stand before this one.
    return script({op(Opcode::CLOSURE), 0, 0, op(Opcode::DEFGLOBAL), 0, 1, op(Opcode::GETGLOBAL), 0, 1,
                   op(Opcode::CONSTANT8), 2, op(Opcode::CONSTANT8), 3, op(Opcode::CALL), 2, op(Opcode::PRINT),
                   op(Opcode::PRINTLN), op(Opcode::NIL), op(Opcode::RETURN), op(Opcode::HALT)},
                  {"O F " + name + " 1", "O S " + std::to_string(name.size()) + " " + name, first, second});
}

// Loads three functions nested in one another and follows them from the script inwards through
// their constants. Each record reaches its parent only by id, so the order inner, outer, script is
// needed.
TEST_F(LoaderTest, ValidProgramBecomesFunctionObjects) {
    Record inner;
    inner.name = "add";
    inner.id = "10";  // read as hexadecimal: the constant below must say the same text
    inner.arity = "2";
    inner.upvalues = "1";
    inner.flag = "1";
    inner.owner = "outer";
    inner.code = {op(Opcode::GETLOCAL8), 1, op(Opcode::GET_UPVALUE), 0, op(Opcode::ADD), op(Opcode::RETURN),
                  op(Opcode::HALT)};
    inner.lines = {{3, 5}, {4, 2}};
    Record outer;
    outer.name = "outer";
    outer.id = "16";
    outer.arity = "1";  // the captured local is its parameter
    outer.constants = {"O F add 10"};
    // CLOSURE is followed by one pair for each upvalue of the function it names. Here that
    // function declares one, so there is one pair: 1 for a local of outer, then slot 1, its only
    // parameter.
    outer.code = {op(Opcode::CLOSURE), 0, 0, 1, 1, op(Opcode::RETURN), op(Opcode::HALT)};
    Record main = script({op(Opcode::CONSTANT), 0, 4, op(Opcode::POP), op(Opcode::NIL), op(Opcode::RETURN),
                          op(Opcode::HALT)},
                         {"I -2147483648", "F 0.10000000000000001", "O S 5 a b\nc", "O S 0 ", "O F outer 16",
                          "F 1e+100", "O S 3   x"});
    main.id = "3";
    main.lines = {{1, 7}};

    ObjFunction* f = load(program_file({inner, outer, main}));
    ASSERT_NE(f, nullptr) << output_;
    // error_ began at -1, so 0 shows that the loader stored success.
    EXPECT_EQ(error_, 0);
    EXPECT_NE(output_.find("Loading program: "), std::string::npos);
    EXPECT_NE(output_.find("Valid KIVO program, version 0.9.9\n"), std::string::npos);
    EXPECT_NE(output_.find("Functions: 3, program size: "), std::string::npos);
    EXPECT_NE(output_.find("Checksum verified successfully\n"), std::string::npos) << output_;

    EXPECT_EQ(name_of(f), "<main>");
    EXPECT_EQ(f->owner, nullptr);  // "<NULL>" names no function
    ASSERT_EQ(f->chunk.const_count, 7);
    const Value* k = f->chunk.constants;
    EXPECT_TRUE(is_int(k[0]));
    // The lowest 32-bit integer, which a reader that took the digits first and negated afterwards
    // in 32 bits could not hold.
    EXPECT_EQ(as_int(k[0]), INT32_MIN);
    EXPECT_TRUE(is_float(k[1]));
    // Seventeen significant digits are enough to bring any double back exactly, so the comparison
    // needs no tolerance.
    EXPECT_EQ(as_float(k[1]), 0.1);
    ASSERT_TRUE(is_string(k[2]));
    // Built from pointer and length, so the whole five bytes are compared, the line end in the
    // middle among them.
    EXPECT_EQ(std::string(as_cstring(k[2]), as_string(k[2])->length), "a b\nc");
    ASSERT_TRUE(is_string(k[3]));
    EXPECT_EQ(as_string(k[3])->length, 0u);
    EXPECT_EQ(as_float(k[5]), 1e100);
    // In "O S 3   x" one space separates the length from the text, and the three bytes after it
    // are two spaces and the x.
    EXPECT_EQ(std::string(as_cstring(k[6])), "  x");  // leading spaces belong to the string
    ASSERT_EQ(f->chunk.line_count, 1);
    EXPECT_EQ(f->chunk.lines[0].line, 1);
    EXPECT_EQ(f->chunk.lines[0].count, 7);

    ASSERT_TRUE(is_obj_kind(ObjType::Function, k[4]));
    ObjFunction* o = as<ObjFunction>(k[4]);
    EXPECT_EQ(name_of(o), "outer");
    // The owner is checked as a pointer to the very object that holds the constant, not only by
    // name.
    EXPECT_EQ(o->owner, f);
    ASSERT_TRUE(is_obj_kind(ObjType::Function, o->chunk.constants[0]));
    ObjFunction* a = as<ObjFunction>(o->chunk.constants[0]);
    EXPECT_EQ(name_of(a), "add");
    EXPECT_EQ(a->owner, o);
    EXPECT_EQ(a->arity, 2);
    EXPECT_EQ(a->upvalue_count, 1);
    EXPECT_EQ(a->private_flag, 1);
    ASSERT_EQ(a->chunk.count, 7);
    // Loading may put a faster form in place of an opcode, so the stored byte is turned back
    // before it is compared with what the file held.
    EXPECT_EQ(unquickened(a->chunk.code[4]), op(Opcode::ADD));
    ASSERT_EQ(a->chunk.line_count, 2);
    EXPECT_EQ(a->chunk.lines[1].line, 4);
    EXPECT_EQ(a->chunk.lines[1].count, 2);
    // Names are interned: the one string serves every use.
    EXPECT_EQ(a->name, copy_string("add"));
}

// The refusals show a VM at 0.9.9. The parts are compared in order of weight: 0.8.99 loads
// although 99 is above 9, because its minor number is lower, while 0.9.10 and 0.10.0 are refused.
// A higher major number has a message of its own.
TEST_F(LoaderTest, VersionsUpToTheVmsOwnAreAccepted) {
    struct {
        uint8_t major, minor, patch;
        const char* refusal;  // nullptr: loads
    } const cases[] = {
        {0, 8, 99, nullptr},
        {0, 9, 0, nullptr},
        {0, 9, 9, nullptr},
        {0, 0, 0, nullptr},
        {0, 9, 10,
         "Error: Program version 0.9.10 uses bytecode newer than this VM (0.9.9). Update the firmware from the IDE, or "
         "compile with --no-superinstr.\n"},
        {0, 10, 0,
         "Error: Program version 0.10.0 uses bytecode newer than this VM (0.9.9). Update the firmware from the IDE, or "
         "compile with --no-superinstr.\n"},
        {1, 0, 0, "Error: Program version 1.0 requires a newer VM than 0.9.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + "." + std::to_string(c.patch));
        Header h;
        h.major = c.major;
        h.minor = c.minor;
        h.patch = c.patch;
        const std::string file = program_file({script()}, h);
        if (c.refusal)
            expect_refused(file, c.refusal);
        else
            EXPECT_NE(load(file), nullptr) << output_;
    }
}

// Each bad file differs from a sound one in one respect, so the message shows which check refused
// it.
TEST_F(LoaderTest, HeaderAndMarkerFaultsAreRefused) {
    const std::string good = program_file({script()});
    std::string bad_magic = good;
    bad_magic[0] = 'Y';
    Header small;
    // Only the field says 60; the file still holds all 76 bytes, so the refusal comes from the
    // value and not from a short read.
    small.header_size = 60;
    Header big;  // a longer header and bytes before the marker are skipped
    big.header_size = 80;
    big.before_marker = "junk";
    Header far;
    far.before_marker = std::string(1018, 'K');  // the marker ends at byte 1025
    Header near;
    // The accepted side of the limit: 1017 bytes of filler and the 7 of the marker make 1024, one
    // less than in the case above.
    near.before_marker = std::string(1017, 'K');
    Header none;
    none.function_count = 0;
    Header too_many;
    too_many.function_count = 100000;
    Header oversized;
    oversized.program_size = 100000;

    EXPECT_NE(load(program_file({script()}, big)), nullptr) << output_;
    EXPECT_NE(load(program_file({script()}, near)), nullptr) << output_;
    // One byte short of the fixed 76.
    expect_refused(good.substr(0, 75), "Error: Could not read the complete KXR header.\n");
    expect_refused(bad_magic, "Error: File is not a valid KIVO program (incorrect magic number).\n");
    expect_refused(program_file({script()}, small), "Error: Invalid KXR header size: 60.\n");
    expect_refused(program_file({script()}, far), "Error: Marker KXRCODE was not found after the KXR header.\n");
    // Leaves the full header and the first four letters of the marker, which is not enough to
    // count as found.
    expect_refused(good.substr(0, 80), "Error: Marker KXRCODE was not found after the KXR header.\n");
    expect_refused(program_file({script()}, none), "Error: Invalid function count in KXR header: 0.\n");
    expect_refused(program_file({script()}, too_many), "Error: Invalid function count in KXR header: 100000.\n");
    expect_refused(program_file({script()}, oversized), "Error: KXR program size exceeds the available file data.\n");
    // Cut after the header was written: the declared size is no longer there.
    expect_refused(good.substr(0, good.size() - 3), "Error: KXR program size exceeds the available file data.\n");
}

// Calls load_program directly, since load() would create the file first. The whole output is
// compared, and the error code differs from the one for a malformed program.
TEST_F(LoaderTest, MissingFileIsNotFound) {
    ::testing::internal::CaptureStdout();
    const std::string path = folder_ + "/absent.kxr";
    EXPECT_EQ(load_program(path.c_str(), &error_), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Loading program: " + path + "\nError: File " + path + " could not be opened.\n");
    EXPECT_EQ(error_, ERR_FILE_NOT_FOUND);
}

TEST_F(LoaderTest, DamagedProgramIsRefusedByItsDigest) {
    std::string file = program_file({script({op(Opcode::NIL), op(Opcode::RETURN), op(Opcode::HALT)})});
    // The searched text is 13 characters long with its line end, so adding 13 gives the first code
    // byte of the script. The check on the next line fails if the record layout ever moves it.
    const size_t code = file.find("<NULL> 0 0 3\n") + 13;
    ASSERT_EQ(static_cast<uint8_t>(file[code]), op(Opcode::NIL));
    file[code] = static_cast<char>(op(Opcode::TRUE));  // still sound bytecode: only the digest can tell
    expect_refused(file, "Error: Checksum does not match; the program is damaged and was not loaded.\n");
}

TEST_F(LoaderTest, BytesBeyondTheDeclaredSizeAreNotRead) {
    // The digest covers the declared bytes only: a record that lies past them
    // is unchecked data, not part of the program.
    const std::string first = record_text(Record{});
    const std::string body = first + record_text(script());
    Header h;
    // The body holds two records and the header declares two, but the size ends after the first.
    // The digest covers the same shorter part and matches, so the refusal can come only from the
    // missing second record.
    h.program_size = static_cast<long long>(first.size());
    expect_refused(program_file(body, 2, h), "Error: Expected function 2 of 2 in KXR program.\n");
}

TEST_F(LoaderTest, RecordFaultsAreRefusedWithTheirSection) {
    const std::string main_text = record_text(script());
    // Puts a damaged record in front of a sound script. The count stays 2, so the reader gets as
    // far as the damage before anything else can be wrong.
    const auto with_main = [&](const std::string& before, uint32_t count = 2) {
        return program_file(before + main_text, count);
    };
    // For text written by hand in full. The literals with code bytes carry the s suffix because
    // they contain a zero byte; without it the string would end there.
    const auto one = [&](const std::string& text) { return program_file(text, 1); };
    Record long_name = script();
    // 128 characters are refused and the 127 of max_name are accepted, which fixes the limit from
    // both sides.
    long_name.name = std::string(128, 'n');
    Record max_name = script();
    max_name.name = std::string(127, 'n');
    Record upvalues;
    upvalues.upvalues = "257";
    Record capturing_script = script();
    capturing_script.upvalues = "1";
    // Places constants in an otherwise sound script, so the record header and the code cannot be
    // the reason for the refusal.
    const auto main_with = [&](std::vector<std::string> constants) {
        return program_file({script({op(Opcode::NIL), op(Opcode::RETURN), op(Opcode::HALT)}, std::move(constants))});
    };

    EXPECT_NE(load(program_file({max_name})), nullptr) << output_;

    // The cases follow the order of a record: header, code, constants, lines, then data after the
    // last record. Many numbers sit just outside a range: 2147483648 is one above the largest
    // 32-bit signed integer, 4294967296 one above the largest unsigned one and 65536 one above 16
    // bits. "F 1e400" is too large for a double and "F 1e-310" is below the smallest normal one.
    struct {
        std::string file;
        const char* message;
    } const cases[] = {
        {with_main("XX f 0 1 <main> 0 0 0\n"), "Error: Expected function 1 of 2 in KXR program.\n"},
        {program_file({long_name}), "Error: Invalid KXR function header.\n"},
        {with_main("FN f 3 1 <main> 0 0 3\n"), "Error: Invalid KXR function header.\n"},
        {with_main("FN f 0 1g <main> 0 0 3\n"), "Error: Invalid KXR function header.\n"},
        {with_main("FN f 0 1 <main> -1 0 3\n"), "Error: Invalid KXR function header.\n"},
        {with_main("FN f 0 1 <main> 2147483648 0 3\n"), "Error: Invalid KXR function header.\n"},
        {program_file({upvalues, script()}), "Error: Invalid KXR function header.\n"},
        {program_file({capturing_script}),
         "Error: The last KXR function is the script and cannot capture upvalues (it declares 1).\n"},
        {with_main("FN f 0 1 <main> 0 0 4294967296\n"), "Error: Invalid KXR bytecode size.\n"},
        {with_main("FN f 0 1 <main> 0 0 4000000000\n"), "Error: Invalid KXR bytecode size.\n"},
        {with_main("FN f 0 1 <main> 0 0 99999\n"), "Error: Truncated KXR bytecode.\n"},
        {one("MN <main> 0 1 <NULL> 0 0 3\n\x08\x06\x00\nXN 0\nLN 0\n\n"s), "Error: Expected CN section in KXR function.\n"},
        {one("MN <main> 0 1 <NULL> 0 0 3\n\x08\x06\x00\nCN x\nLN 0\n\n"s), "Error: Invalid KXR constant count.\n"},
        {one("MN <main> 0 1 <NULL> 0 0 3\n\x08\x06\x00\nCN 4000000000\nLN 0\n\n"s), "Error: Truncated KXR constants.\n"},
        {main_with({"I 2147483648"}), "Error: Invalid integer constant in KXR program.\n"},
        {main_with({"I 12abc"}), "Error: Invalid integer constant in KXR program.\n"},
        {main_with({"F 1e400"}), "Error: Invalid floating-point constant in KXR program.\n"},
        {main_with({"F 1e-310"}), "Error: Invalid floating-point constant in KXR program.\n"},
        {main_with({"F 1.5x"}), "Error: Invalid floating-point constant in KXR program.\n"},
        {main_with({"nil"}), "Error: Unsupported constant type in KXR program.\n"},
        {main_with({"O C Point"}), "Error: Unsupported object constant in KXR program.\n"},
        {main_with({"O S 2147483648 x"}), "Error: Invalid string length in KXR program.\n"},
        {main_with({"O S 99999 x"}), "Error: Truncated string constant in KXR program.\n"},
        {main_with({"O F g zz"}), "Error: Invalid function reference in KXR program.\n"},
        {main_with({"O F g 7"}), "Error: Function constant g references an unknown function.\n"},
        {one("MN <main> 0 1 <NULL> 0 0 3\n\x08\x06\x00\nCN 0\nLX 0\n\n"s), "Error: Expected LN section in KXR function.\n"},
        {one("MN <main> 0 1 <NULL> 0 0 3\n\x08\x06\x00\nCN 0\nLN 65536\n\n"s), "Error: Invalid KXR line count.\n"},
        {one("MN <main> 0 1 <NULL> 0 0 3\n\x08\x06\x00\nCN 0\nLN 1\n1 65536\n\n"s),
         "Error: Invalid line entry in KXR program.\n"},
        // Cut inside the last record, with header and digest made for the cut file.
        {one("MN <main> 0 1 <NULL> 0 0 3\n\x08\x06\x00\nCN 0\nLN 2\n1 3\n"s), "Error: Invalid line entry in KXR program.\n"},
        {one("MN <main> 0 1 <NULL> 0 0 3\n\x08\x06"s), "Error: Truncated KXR bytecode.\n"},
        {one(main_text + "FN"), "Error: Unexpected data after the declared KXR functions.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        expect_refused(c.file, c.message);
    }
}

TEST_F(LoaderTest, FunctionConstantsReferToEarlierRecordsOnly) {
    // The script's constant names a function whose record comes after it.
    Record main = script({op(Opcode::NIL), op(Opcode::RETURN), op(Opcode::HALT)}, {"O F later 5"});
    Record later;
    later.name = "later";
    later.id = "5";
    // A record with id 5 does exist in the file, so the refusal depends on its position alone.
    // This order also rules out functions that refer to each other in a circle through their
    // constants.
    expect_refused(program_file({main, later}), "Error: Function constant later references an unknown function.\n");
}

// One function whose code is under test; the message names function and offset.
struct CodeCase {
    // Names the case in a failure, since the cases share one loop.
    const char* what;
    Bytes code;
    std::vector<std::string> constants;
    const char* arity;     // the parameters are the locals 1..arity
    const char* upvalues;
    const char* fault;     // nullptr: accepted
};

// The message gives the offset of the instruction, not of its operand. A function starts with its
// parameters plus slot 0 on the stack, so arity "2" means height 3: slots 0 to 2 can be read and
// slot 3 is refused.
TEST_F(LoaderTest, BytecodeIsVerifiedBeforeAnythingRuns) {
    // Jump distances count from the end of the instruction, high byte first. JUMP 0, 5 at offset 0
    // goes to 3 + 5 = 8; LOOP 0, 5 at offset 1 goes to 4 - 5 = -1; LOOP 0, 3 lands on itself.
    const uint8_t NIL = op(Opcode::NIL), RET = op(Opcode::RETURN), HALT = op(Opcode::HALT);
    const uint8_t POP = op(Opcode::POP), JFP = op(Opcode::JUMP_IF_FALSE_POP), L8 = op(Opcode::GETLOCAL8);
    const uint8_t K8 = op(Opcode::CONSTANT8);
    // The helper declares two upvalues, so a complete CLOSURE of this constant carries two pairs,
    // four bytes after its operand.
    const std::vector<std::string> fn = {"O F helper 1"};
    // Constants 0 and 1 exist, 2 is the first index out of range, and neither is a string or a
    // function.
    const std::vector<std::string> ints = {"I 1", "I 2"};
    // Heights are followed along each path. In "underflow on one path only" the jump at offset 1
    // goes to 4 + 2 = 6 with height 1; the POP there leaves 0, and the one at 7 has nothing to
    // take, although falling through would arrive with 3. A fused form keeps its plain operator
    // behind its operands, and that tail must match and is no jump target.
    const CodeCase cases[] = {
        {"plain code", {NIL, POP, NIL, RET, HALT}, {}, "0", "0", nullptr},
        {"jump of 0 and loop onto itself", {op(Opcode::JUMP), 0, 0, op(Opcode::LOOP), 0, 3, HALT}, {}, "0", "0", nullptr},
        {"forward jumps onto instructions",
         {op(Opcode::TRUE), JFP, 0, 1, NIL, op(Opcode::SETUP_CATCH), 0, 1, POP, op(Opcode::POP_CATCH), NIL, RET, HALT},
         {}, "0", "0", nullptr},
        {"handler entered with the saved height and the exception",
         {op(Opcode::SETUP_CATCH), 0, 4, op(Opcode::POP_CATCH), op(Opcode::JUMP), 0, 1, POP, NIL, RET, HALT}, {}, "0",
         "0", nullptr},
        {"every operand kind in range",
         {op(Opcode::CONSTANT), 0, 1, op(Opcode::DEFGLOBAL), 0, 2, op(Opcode::GET_UPVALUE), 1, op(Opcode::USEMODULE), 19,
          op(Opcode::GETMODULE), 0, op(Opcode::INVOKE), 0, 2, 1, op(Opcode::GETLOCAL), 0xFF, 0x00, RET, HALT},
         {"I 1", "I 2", "O S 1 x"}, "0", "2", nullptr},
        {"fused forms with their tails",
         {op(Opcode::ADD_LK), 1, 0, op(Opcode::ADD), op(Opcode::SUB_LL), 1, 2, op(Opcode::SUB),
          op(Opcode::MULT_K), 1, op(Opcode::MULT), op(Opcode::JN_LES), op(Opcode::LES), JFP, 0, 0,
          op(Opcode::JN_GEQ_LK), 3, 1, op(Opcode::GEQ), JFP, 0, 9, op(Opcode::INC_LOCAL_PRE), 4,
          op(Opcode::INC), op(Opcode::SETLOCAL8), 4, POP, op(Opcode::SETLOCAL8_POP), 2, RET,
          op(Opcode::INC_LOCAL_POST), 5, op(Opcode::DUPTOP), op(Opcode::INC), op(Opcode::SETLOCAL8), 5, POP, POP, RET, HALT},
         ints, "5", "0", nullptr},
        {"closure over a local and an upvalue", {op(Opcode::CLOSURE), 0, 0, 1, 7, 0, 0, RET, HALT}, fn, "7", "1", nullptr},
        // A function declared in a block that calls itself captures the slot its own closure lands in.
        {"closure captures its own slot", {op(Opcode::CLOSURE), 0, 0, 1, 1, 0, 0, RET, HALT}, fn, "0", "1", nullptr},
        {"code after the end of the flow is not run", {NIL, RET, POP, POP, HALT}, {}, "0", "0", nullptr},
        {"a switch case that does not match keeps its subject",
         {NIL, NIL, op(Opcode::JUMP_CMP), 0, 1, RET, POP, POP, NIL, RET, HALT}, {}, "0", "0", nullptr},

        {"empty code", {}, {}, "0", "0", "offset 0: the code is empty."},
        {"unknown opcode", {NIL, 25, RET}, {}, "0", "0", "offset 1: unknown opcode 25."},
        {"opcode above the set", {NIL, 122, RET}, {}, "0", "0", "offset 1: unknown opcode 122."},
        {"operand past the end", {NIL, POP, op(Opcode::CONSTANT), 0}, ints, "0", "0",
         "offset 2: CONSTANT runs past the end of the code."},
        {"falls off the end", {NIL, POP}, {}, "0", "0", "offset 1: the code runs off its end."},
        {"k16 out of range", {op(Opcode::CONSTANT), 0, 2, RET, HALT}, ints, "0", "0",
         "offset 0: CONSTANT constant 2 out of range."},
        {"k8 out of range", {NIL, K8, 2, RET, HALT}, ints, "0", "0", "offset 1: CONSTANT8 constant 2 out of range."},
        {"name that is no string", {op(Opcode::GETGLOBAL), 0, 1, RET, HALT}, ints, "0", "0",
         "offset 0: GETGLOBAL name constant 1 is not a string."},
        {"fused k8 out of range", {op(Opcode::ADD_K), 9, op(Opcode::ADD), RET, HALT}, ints, "0", "0",
         "offset 0: ADD_K constant 9 out of range."},
        {"upvalue beyond the count", {op(Opcode::SET_UPVALUE), 1, RET, HALT}, {}, "0", "1",
         "offset 0: SET_UPVALUE upvalue 1 out of range."},
        {"module 20", {op(Opcode::USEMODULE), 20, NIL, RET, HALT}, {}, "0", "0",
         "offset 0: USEMODULE module 20 out of range."},
        {"closure of a number", {op(Opcode::CLOSURE), 0, 0, RET, HALT}, ints, "0", "0",
         "offset 0: CLOSURE constant 0 is not a function."},
        {"closure pairs past the end", {NIL, op(Opcode::CLOSURE), 0, 0, 1}, fn, "0", "0",
         "offset 1: CLOSURE runs past the end of the code."},
        {"closure captures a missing upvalue", {op(Opcode::CLOSURE), 0, 0, 1, 0, 0, 1, RET, HALT}, fn, "0", "1",
         "offset 0: CLOSURE captures upvalue 1 of 1."},
        {"closure capture flag", {op(Opcode::CLOSURE), 0, 0, 2, 0, 0, 0, RET, HALT}, fn, "0", "1",
         "offset 0: CLOSURE capture flag is neither 0 nor 1."},
        {"jump out of the code", {op(Opcode::JUMP), 0, 5, NIL, RET, HALT}, {}, "0", "0",
         "offset 0: jump target 8 is not an instruction of the code."},
        {"jump to the end", {op(Opcode::JUMP), 0, 3, NIL, RET, HALT}, {}, "0", "0",
         "offset 0: jump target 6 is not an instruction of the code."},
        {"jump into an operand", {op(Opcode::TRUE), JFP, 0, 1, K8, 0, RET, HALT}, ints, "0", "0",
         "offset 1: jump target 5 is not an instruction of the code."},
        {"jump into a fused tail",
         {op(Opcode::TRUE), JFP, 0, 4, L8, 0, op(Opcode::ADD_K), 0, op(Opcode::ADD), RET, HALT}, ints, "0", "0",
         "offset 1: jump target 8 is not an instruction of the code."},
        {"loop before the start", {NIL, op(Opcode::LOOP), 0, 5, HALT}, {}, "0", "0",
         "offset 1: jump target -1 is not an instruction of the code."},
        {"fused jump out of the code", {L8, 0, op(Opcode::JN_LES), op(Opcode::LES), JFP, 0, 9, NIL, RET, HALT}, {}, "0",
         "0", "offset 2: jump target 16 is not an instruction of the code."},
        {"fused tail with another operator", {op(Opcode::ADD_LK), 0, 0, op(Opcode::SUB), RET, HALT}, ints, "0", "0",
         "offset 0: ADD_LK: superinstruction with a damaged plain tail."},
        {"fused tail whose jump is another one",
         {NIL, NIL, op(Opcode::JN_LES), op(Opcode::LES), op(Opcode::JUMP), 0, 0, NIL, RET, HALT}, {}, "0", "0",
         "offset 2: JN_LES: superinstruction with a damaged plain tail."},
        {"increment storing elsewhere",
         {op(Opcode::INC_LOCAL_PRE), 1, op(Opcode::INC), op(Opcode::SETLOCAL8), 2, POP, NIL, RET, HALT}, {}, "2", "0",
         "offset 0: INC_LOCAL_PRE: superinstruction with a damaged plain tail."},
        {"iterator store without its store", {op(Opcode::ITER_STORE), POP, NIL, RET, HALT}, {}, "0", "0",
         "offset 0: ITER_STORE is not followed by STORE_INDEX."},

        // The stack: nothing may be taken below the frame, no local read above it.
        {"pop below the frame", {POP, POP, NIL, RET, HALT}, {}, "0", "0",
         "offset 1: stack underflow: POP needs 1, the stack holds 0."},
        {"call with more arguments than values", {NIL, op(Opcode::CALL), 5, RET, HALT}, {}, "0", "0",
         "offset 1: stack underflow: CALL needs 6, the stack holds 2."},
        {"list of more items than values", {op(Opcode::BUILD_LIST), 0xFF, 0xFF, RET, HALT}, {}, "0", "0",
         "offset 0: stack underflow: BUILD_LIST needs 65535, the stack holds 1."},
        // Found by fuzzing: SWCASE 0 was taken to leave a value it never pushes.
        {"a switch test of no values leaves nothing", {op(Opcode::SWCASE), 0, op(Opcode::ADD), RET, HALT}, {}, "0", "0",
         "offset 2: stack underflow: ADD needs 2, the stack holds 1."},
        {"underflow on one path only", {op(Opcode::TRUE), JFP, 0, 2, NIL, NIL, POP, POP, POP, NIL, RET, HALT}, {}, "0",
         "0", "offset 7: stack underflow: POP needs 1, the stack holds 0."},
        {"local above the stack", {L8, 3, RET, HALT}, {}, "2", "0",
         "offset 0: GETLOCAL8 uses local slot 3 above the stack (height 3)."},
        {"fused local above the stack", {op(Opcode::ADD_LL), 1, 4, op(Opcode::ADD), RET, HALT}, {}, "1", "0",
         "offset 0: ADD_LL uses local slot 4 above the stack (height 2)."},
        {"closure captures a local above the stack", {op(Opcode::CLOSURE), 0, 0, 1, 2, 0, 0, RET, HALT}, fn, "0", "1",
         "offset 0: CLOSURE captures local slot 2 above the stack (height 1)."},
        {"loop that drops a value each time", {NIL, NIL, POP, POP, op(Opcode::LOOP), 0, 5}, {}, "0", "0",
         "offset 4: the stack shrinks around a loop."},
    };
    Record helper;
    helper.name = "helper";
    helper.upvalues = "2";
    Record main = script();
    // The tested function takes id 2, which script() would otherwise use as well.
    main.id = "3";
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Record f;
        f.id = "2";
        f.code = c.code;
        f.constants = c.constants;
        f.arity = c.arity;
        f.upvalues = c.upvalues;
        // The helper comes first because the tested code may refer to it by id 1. The script never
        // mentions the tested function, which is verified all the same.
        const std::string file = program_file({helper, f, main});
        if (!c.fault) {
            EXPECT_NE(load(file), nullptr) << output_;
            continue;
        }
        expect_refused(file, std::string("Error: Invalid bytecode in function f at ") + c.fault + "\n");
    }
}

TEST_F(LoaderTest, EveryRecordIsVerifiedNotOnlyTheScript) {
    Record bad;
    bad.name = "broken";
    // GETGLOBAL takes two operand bytes and only one is there.
    bad.code = {op(Opcode::GETGLOBAL), 0};
    expect_refused(program_file({bad, script()}),
                   "Error: Invalid bytecode in function broken at offset 0: GETGLOBAL runs past the end of the code.\n");
}

// Damage that keeps the digest right gets past the checksum and must be met
// by the record reader and the verifier: every cut and every changed byte is
// either a sound program or a refusal, never a fault.
TEST_F(LoaderTest, DamagedRecordsWithAFreshDigestNeverFault) {
    Record inner;
    inner.name = "inner";
    inner.upvalues = "1";
    // The jump goes from 5 + 2 to the RETURN at offset 7, which is thus reached with two different
    // stack heights. Together with the script below this gives the damage a jump, an upvalue, a
    // capture pair and a fused form to hit.
    inner.code = {op(Opcode::GET_UPVALUE), 0, op(Opcode::JUMP_IF_FALSE_POP), 0, 2, op(Opcode::NIL), op(Opcode::NIL),
                  op(Opcode::RETURN), op(Opcode::HALT)};
    inner.lines = {{1, 9}};
    Record main = script({op(Opcode::CLOSURE), 0, 0, 1, 0, op(Opcode::CONSTANT8), 1, op(Opcode::ADD_K), 2,
                          op(Opcode::ADD), op(Opcode::POP), op(Opcode::NIL), op(Opcode::RETURN), op(Opcode::HALT)},
                         {"O F inner 1", "O S 5 ab\ncd", "I 7"});
    const std::string body = records_text({inner, main});
    // The undamaged body must load, or the refusals that follow would prove nothing.
    ASSERT_NE(load(program_file(body, 2)), nullptr) << output_;
    // The last two bytes are the line ends that close the script's record.
    for (size_t cut = 0; cut + 2 < body.size(); ++cut) EXPECT_EQ(load(program_file(body.substr(0, cut), 2)), nullptr);
    for (size_t at = 0; at < body.size(); ++at) {
        // A zero byte, a separator, a digit, and the byte with its lowest bit flipped, which
        // always differs from the original. One of the others may equal the byte already there;
        // the file is then unchanged and loads, which the branches below allow.
        for (const char replacement : {'\0', ' ', '9', static_cast<char>(body[at] ^ 0x01)}) {
            std::string changed = body;
            changed[at] = replacement;
            // program_file computes size and digest anew from the changed body, so the checksum
            // always matches. Programs that load are not run here.
            if (load(program_file(changed, 2))) {
                EXPECT_EQ(error_, 0);
            } else {
                EXPECT_EQ(error_, ERR_INVALID_FORMAT) << output_;
            }
        }
    }
}

TEST_F(LoaderTest, LoadedProgramRuns) {
    Record add;
    add.name = "add";
    add.arity = "2";
    // The parameters are in slots 1 and 2, so this returns their sum. With 2 and 3.5 the integer
    // and the float give 5.5.
    add.code = {op(Opcode::ADD_LL), 1, 2, op(Opcode::ADD), op(Opcode::RETURN), op(Opcode::HALT)};
    add.lines = {{2, 6}};
    Record main = printing_call("add", "I 2", "F 3.5");
    // The function has id 1 and comes first, as printing_call requires.
    ObjFunction* f = load(program_file({add, main}));
    ASSERT_NE(f, nullptr) << output_;
    ::testing::internal::CaptureStdout();
    const int result = interpret(f);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "5.5\n");
    EXPECT_EQ(result, 0);
}

// Nested for loops as the compiler writes them (count(rounds, n) adds every
// i below n, rounds times, keeping the total below 1000003). Loading turns
// both loops' back edges into one-step forms with decoded loop records; the
// code still reads back exactly as the file had it, and runs as written.
TEST_F(LoaderTest, QuickenedLoopsReadBackAsWrittenAndRun) {
    Record count;
    count.name = "count";
    count.arity = "2";
    // Kept as raw bytes so that the comparison further down is against exactly what the file
    // holds.
    count.code = {0x5d, 0x00, 0x5d, 0x00, 0x59, 0x04, 0x59, 0x01, 0x6e, 0x31, 0x5b, 0x00, 0x3b, 0x01, 0x00, 0x0b,
                  0x77, 0x04, 0x1e, 0x39, 0x5a, 0x04, 0x1c, 0x1c, 0x05, 0x00, 0x17, 0x5d, 0x00, 0x59, 0x05, 0x59,
                  0x02, 0x6e, 0x31, 0x5b, 0x00, 0x17, 0x01, 0x00, 0x0b, 0x77, 0x05, 0x1e, 0x39, 0x5a, 0x05, 0x1c,
                  0x1c, 0x05, 0x00, 0x17, 0x61, 0x03, 0x05, 0x34, 0x78, 0x03, 0x05, 0x00, 0x14, 0x1c, 0x59, 0x03,
                  0x5d, 0x01, 0x3b, 0x78, 0x03, 0x05, 0x00, 0x38, 0x1c, 0x59, 0x03, 0x06, 0x08, 0x06, 0x00};
    count.constants = {"I 0", "I 1000003"};
    Record main = printing_call("count", "I 3", "I 700");
    ObjFunction* f = load(program_file({count, main}));
    ASSERT_NE(f, nullptr) << output_;
    // Constant 0 of the script made by printing_call is the function it calls.
    ObjFunction* c = as<ObjFunction>(f->chunk.constants[0]);
    ASSERT_EQ(c->chunk.loop_count, 2);
    const std::vector<uint8_t> loaded(c->chunk.code, c->chunk.code + c->chunk.count);
    // Without this check the next one would also pass if loading had changed nothing.
    EXPECT_NE(loaded, count.code);
    EXPECT_EQ(unquickened_code(c), count.code);
    EXPECT_EQ(unquickened_code(f), main.code);
    ::testing::internal::CaptureStdout();
    // The rewritten code has to give the plain result too. The sum, 733950, stays below 1000003,
    // so keeping it under that limit does not alter it.
    const int result = interpret(f);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "733950\n");  // 3 * (699 * 700 / 2)
    EXPECT_EQ(result, 0);
}

}  // namespace

namespace {

// A global's call takes its one-step form only where its CALL takes just
// the argument made after the global (an integer constant's, for a sum or a
// difference), a local returned under a test only against an integer; the
// loaded code reads back as written either way.
TEST_F(LoaderTest, CallsAndReturnsTakeTheirOneStepFormsOnlyForTheOperandsTheyKnow) {
    const uint8_t get = op(Opcode::GETGLOBAL), call = op(Opcode::CALL), local = op(Opcode::GETLOCAL8);
    const uint8_t sub = op(Opcode::SUB_LK), add = op(Opcode::ADD_LK), ret = op(Opcode::RETURN);
    const uint8_t halt = op(Opcode::HALT), les = op(Opcode::JN_LES_LK), unless = op(Opcode::JUMP_IF_FALSE_POP);
    // The one-step forms have an enum of their own, which op() does not take.
    const auto quick = [](Quick form) { return static_cast<uint8_t>(form); };
    // Constant 0 is always the name "g", so the column holds constant 1, the operand of the fused
    // forms. The last two columns give an offset and the byte expected there after loading; an
    // ordinary opcode in the last one means the instruction must stay as it was.
    const struct {
        Bytes code;
        const char* constant;
        uint32_t at;
        uint8_t loaded;
    } cases[] = {
        {{get, 0, 0, call, 0, ret, halt}, "I 1", 0, quick(Quick::CALL_GLOBAL)},
        {{get, 0, 0, local, 1, call, 1, ret, halt}, "I 1", 0, quick(Quick::CALL_GLOBAL_L)},
        {{get, 0, 0, add, 1, 1, op(Opcode::ADD), call, 1, ret, halt}, "I 1", 0, quick(Quick::CALL_GLOBAL_ADD_LK)},
        {{get, 0, 0, sub, 1, 1, op(Opcode::SUB), call, 1, ret, halt}, "I 2", 0, quick(Quick::CALL_GLOBAL_SUB_LK)},
        // n - 1.5 is no integer's difference.
        {{get, 0, 0, sub, 1, 1, op(Opcode::SUB), call, 1, ret, halt}, "F 1.5", 0, get},
        // h(g, n - 1): the call is h's.
        {{get, 0, 0, get, 0, 0, sub, 1, 1, op(Opcode::SUB), call, 2, ret, halt}, "I 1", 3, get},
        // h(n, g()) written as n, g then the call of n with g: not g's.
        {{local, 1, get, 0, 0, call, 1, ret, halt}, "I 1", 2, get},
        // if (n < 2) return n; and the same against 1.5, no integer.
        {{les, 1, 1, op(Opcode::LES), unless, 0, 3, local, 1, ret, op(Opcode::NIL), ret, halt}, "I 2", 0,
         quick(Quick::JN_LES_LK_RETURN_LOCAL)},
        {{les, 1, 1, op(Opcode::LES), unless, 0, 3, local, 1, ret, op(Opcode::NIL), ret, halt}, "F 1.5", 0, les},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.constant + std::to_string(c.code.size()));
        Record f;
        // The cases read local slot 1, which exists only because of this parameter.
        f.arity = "1";
        f.code = c.code;
        f.constants = {"O S 1 g", c.constant};
        // The script only creates the closure and drops it. Nothing is run, so it does not matter
        // that no global g is ever defined.
        Record main = script({op(Opcode::CLOSURE), 0, 0, op(Opcode::POP), op(Opcode::NIL), op(Opcode::RETURN), halt},
                             {"O F f 1"});
        ObjFunction* loaded = load(program_file({f, main}));
        ASSERT_NE(loaded, nullptr) << output_;
        const ObjFunction* g = as<ObjFunction>(loaded->chunk.constants[0]);
        EXPECT_EQ(g->chunk.code[c.at], c.loaded);
        // Checked for the changed and the unchanged cases alike: reading the code back must give
        // the bytes of the file.
        EXPECT_EQ(unquickened_code(g), c.code);
        // Each case gets a new VM, so nothing from an earlier load can affect it. The function
        // pointers above are invalid from here on. The VM is set up again because TearDown frees
        // it once more after the last case.
        free_vm();
        init_vm();
    }
}

}  // namespace
