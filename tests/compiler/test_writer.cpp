/*
 * Builds function objects by hand, writes them with ProgramWriter and reads the files back byte by
 * byte. A program goes through open, one writeFunction for each function, then close, which
 * publishes the program file and its debug file or, after any error, neither. The tests pin the
 * header layout, the text of the records, the digest and the record numbers, including when one
 * writer serves several programs. The failure tests check that earlier outputs survive and no
 * temporary files stay behind.
 */
#include "ProgramWriter.h"

#include "test_driver_support.h"

#include "core/memory.h"

#include <sys/resource.h>

#include <cfloat>
#include <csignal>
#include <cstring>
#include <limits>

using kivotest::readFile;

namespace {

// Fills a chunk directly, without the compiler. The arrays come from grow_array, the runtime's own
// allocation, and each capacity equals its count, so the chunk's bookkeeping matches its memory.
// Constants go through addConstant, which manages its own capacity. With a null name, f->name
// stays as new_function left it.
ObjFunction* makeFunction(const char* name, const std::vector<uint8_t>& code,
                          const std::vector<LineRun>& lines, const std::vector<Value>& constants = {}) {
    ObjFunction* f = new_function();
    if (name) f->name = copy_string(name);
    Chunk& c = f->chunk;
    c.code = grow_array<uint8_t>(nullptr, 0, code.size());
    c.capacity = static_cast<int32_t>(code.size());
    std::memcpy(c.code, code.data(), code.size());
    c.count = static_cast<int32_t>(code.size());
    c.lines = grow_array<LineRun>(nullptr, 0, lines.size());
    c.line_capacity = static_cast<uint16_t>(lines.size());
    std::copy(lines.begin(), lines.end(), c.lines);
    c.line_count = static_cast<uint16_t>(lines.size());
    for (Value v : constants) addConstant(&c, v);
    return f;
}

// Each char is made unsigned first, because a signed byte of 0x80 or more would spread ones over
// the higher bits. The top byte is widened to 32 bits so that its shift cannot reach an int's sign
// bit. Bytes 10 27 00 00 in hex give 0x2710, or 10000.
uint32_t le32(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 |
           static_cast<uint8_t>(s[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

class Writer : public kivotest::Scratch {};

}  // namespace

TEST_F(Writer, ConstantTableGrowsToEightThenDoubles) {
    ObjFunction* f = new_function();
    std::vector<int32_t> capacities;
    // 17 is the smallest count that crosses both doublings: the ninth constant takes the capacity
    // from 8 to 16, the seventeenth from 16 to 32.
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(addConstant(&f->chunk, make_int(i)), i);
        capacities.push_back(f->chunk.const_capacity);
    }
    EXPECT_EQ(capacities[0], 8);
    EXPECT_EQ(capacities[7], 8);
    EXPECT_EQ(capacities[8], 16);
    EXPECT_EQ(capacities[16], 32);
    EXPECT_EQ(as_int(f->chunk.constants[16]), 16);
}

TEST_F(Writer, HeaderRecordsAndDigest) {
    // add(a, b) with every constant form, then the script that holds add.
    ObjFunction* add = makeFunction(
        "add", {14, 0, 1, 14, 0, 2, 52, 6}, {{3, 6}, {4, 2}},
        {make_int(std::numeric_limits<int32_t>::min()), make_float(0.1), make_float(2.0),
         make_float(std::numeric_limits<double>::denorm_min()),
         make_float(-std::numeric_limits<double>::denorm_min()), make_float(1e100),
         make_obj(copy_string("")), make_obj(copy_string("a b\nc"))});
    add->arity = 2;
    // Code bytes that look like record text must pass through untouched.
    ObjFunction* script = makeFunction(nullptr, {40, 0, 0, '\n', ' ', 8, 6}, {{1, 7}});
    addConstant(&script->chunk, make_obj(add));

    const std::string out = path("prog.kxr");
    ProgramWriter writer;
    writer.open(out, {"main.kvo"}, true);
    writer.writeRecordTag(RECORD_FUNCTION);
    // add is written first and gets record number 1; the script's constant then refers to it by
    // that number, as "O F add 1".
    writer.writeFunction(add, "<main>");
    writer.writeFunction(script, "<NULL>");
    ASSERT_TRUE(writer.close());

    std::string file = readFile(out);
    // The header takes 83 bytes, ending with the 7 of KXRCODE that start at 76. Stopping here on a
    // shorter file keeps the indexing below in range.
    ASSERT_GT(file.size(), 83u);
    EXPECT_EQ(file.substr(0, 4), "XRKV");
    EXPECT_EQ(file[4], 0);
    EXPECT_EQ(file[5], 9);
    EXPECT_EQ(file[6], 9);
    EXPECT_EQ(file[7], 0);  // flags
    EXPECT_EQ(static_cast<uint8_t>(file[12]) | static_cast<uint8_t>(file[13]) << 8, 76);
    EXPECT_EQ(le32(file, 16), file.size() - 83);  // program size
    EXPECT_EQ(le32(file, 20), 2u);                // function count
    // The digest takes bytes 24 to 55, and these 20 zero bytes fill the gap up to 76.
    EXPECT_EQ(file.substr(56, 20), std::string(20, '\0'));
    EXPECT_EQ(file.substr(76, 7), "KXRCODE");
    std::string program = file.substr(83);
    // The digest covers only what follows the header, so header fields can change without changing
    // it.
    EXPECT_EQ(file.substr(24, 32), kivotest::sha256(program));

    // The code bytes need an explicit length because they contain zeros: without the 8, the string
    // would end after \x0e.
    std::string expected = std::string("FN add 0 1 <main> 2 0 8\n") +
                           std::string("\x0e\x00\x01\x0e\x00\x02\x34\x06", 8) + "\n" +
                           "CN 8\n"
                           "I -2147483648\n"
                           "F 0.10000000000000001\n"
                           "F 2\n"
                           "F 0\n"
                           "F -0\n"
                           "F 1e+100\n"
                           "O S 0 \n"
                           "O S 5 a b\nc\n"
                           "LN 2\n3 6\n4 2\n\n" +
                           "MN <main> 0 2 <NULL> 0 0 7\n" + std::string("\x28\x00\x00\n \x08\x06", 7) + "\n" +
                           "CN 1\nO F add 1\nLN 1\n1 7\n\n";
    // 0.1 is written with 17 significant digits so that it reads back exactly, while the two
    // denormals come out as 0 and -0, keeping only their sign. A string is preceded by its length,
    // 5 for "a b\nc", so a reader need not search for its end across blanks and newlines.
    EXPECT_EQ(program, expected);
    EXPECT_EQ(writer.idOf(add), 1u);
    EXPECT_TRUE(kivotest::exists(path("prog.kxd")));
    EXPECT_EQ(listing(), (std::vector<std::string>{"prog.kxd", "prog.kxr"}));  // no temporaries left
}

TEST_F(Writer, NoLineInfoSetsFlagAndEmptiesRunsButKeepsMappings) {
    ObjFunction* script = makeFunction(nullptr, {8, 28, 8, 6}, {{1, 2}, {2, 2}});
    ProgramWriter writer;
    writer.open(path("p.kxr"), {"main.kvo"}, false);
    // This index comes back as fileIndex in each mapping checked below.
    writer.debugGenerator()->setFileIndex(0);
    writer.writeFunction(script, "<NULL>");
    ASSERT_TRUE(writer.close());
    std::string file = readFile(path("p.kxr"));
    EXPECT_EQ(file[7], 4);
    // These 11 characters are the whole tail of the last record: no constants, no line runs and
    // the closing blank line.
    EXPECT_EQ(file.substr(file.size() - 11), "CN 0\nLN 0\n\n");
    std::string debug = readFile(path("p.kxd"));
    EXPECT_NE(debug.find("{ \"offset\": 3, \"line\": 2, \"fileIndex\": 0 }"), std::string::npos);
}

TEST_F(Writer, DigestIgnoresCompileTime) {
    auto compileOnce = [&](const std::string& name) {
        ObjFunction* script = makeFunction(nullptr, {8, 6}, {{1, 2}});
        ProgramWriter writer;
        writer.open(path(name), {}, true);
        writer.writeFunction(script, "<NULL>");
        EXPECT_TRUE(writer.close());
        return readFile(path(name));
    };
    std::string a = compileOnce("a.kxr");
    std::string b = compileOnce("b.kxr");
    // Only the digest and the bytes after the header are compared, since the compile time may
    // differ between the two runs.
    EXPECT_EQ(a.substr(24, 32), b.substr(24, 32));
    EXPECT_EQ(a.substr(83), b.substr(83));
}

TEST_F(Writer, DigestOfEachProgramOfAReusedWriter) {
    // The first program is larger than the file's write buffer; the second
    // one's digest must not carry anything of the first.
    std::vector<uint8_t> big(600000, 8);
    big.back() = 6;
    std::vector<LineRun> runs;
    // Twelve runs of 50000 cover exactly the 600000 code bytes.
    for (uint16_t line = 1; line <= 12; ++line) runs.push_back(LineRun{line, 50000});
    ObjFunction* large = makeFunction(nullptr, big, runs);
    ObjFunction* small = makeFunction(nullptr, {8, 6}, {{1, 2}});
    ProgramWriter writer;
    for (auto [name, function] : {std::pair{"big.kxr", large}, std::pair{"small.kxr", small}}) {
        writer.open(path(name), {"main.kvo"}, true);
        writer.writeFunction(function, "<NULL>");
        ASSERT_TRUE(writer.close()) << name;
        const std::string file = readFile(path(name));
        ASSERT_GT(file.size(), 83u) << name;
        EXPECT_EQ(le32(file, 16), file.size() - 83) << name;
        EXPECT_EQ(file.substr(24, 32), kivotest::sha256(file.substr(83))) << name;
    }
}

TEST_F(Writer, DebugFileNameReplacesOnlyTheFileExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"main.kxr", "main.kxd"},          {"dir.v2/prog", "dir.v2/prog.kxd"},
        {"C:/my.dir/prog", "C:/my.dir/prog.kxd"}, {"a/b.c.kxr", "a/b.c.kxd"},
        {"noext", "noext.kxd"},            {"dir\\x.y\\p", "dir\\x.y\\p.kxd"},
        {"prog.kxd", "prog.kxd.kxd"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ProgramWriter::debugFileName(in), out) << in;
}

// A failed compilation publishes nothing and leaves the previous outputs whole.
TEST_F(Writer, FailedCompilationKeepsPreviousOutputs) {
    kivotest::writeFile(path("p.kxr"), "previous program");
    kivotest::writeFile(path("p.kxd"), "previous debug");
    ProgramWriter writer;
    writer.open(path("p.kxr"), {}, true);
    writer.writeFunction(makeFunction(nullptr, {8, 6}, {{1, 2}}), "<NULL>");
    // The error comes from outside the writer, whose own writes succeeded. close looks at the
    // shared error list as well, and that alone stops publication.
    addGeneralError("Compiler", "some error");
    EXPECT_FALSE(writer.close());
    EXPECT_EQ(readFile(path("p.kxr")), "previous program");
    EXPECT_EQ(readFile(path("p.kxd")), "previous debug");
    EXPECT_EQ(listing(), (std::vector<std::string>{"p.kxd", "p.kxr"}));
}

TEST_F(Writer, OutputThatCannotBeCreatedFailsTheCompilation) {
    ProgramWriter writer;
    // Capturing starts before open so that a message printed there is caught too.
    testing::internal::CaptureStdout();
    writer.open(path("missing/p.kxr"), {}, true);
    // Writing after a failed open must be harmless, because a caller learns of the failure only
    // from close.
    writer.writeFunction(makeFunction(nullptr, {8, 6}, {{1, 2}}), "<NULL>");
    EXPECT_FALSE(writer.close());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error: El archivo no se puede abrir"), std::string::npos);
    EXPECT_FALSE(errorList.empty());
    EXPECT_FALSE(kivotest::exists(path("missing")));
}

TEST_F(Writer, WriteFailureFailsTheCompilation) {
    kivotest::writeFile(path("p.kxr"), "previous program");
    // A file-size limit makes the writes fail part way (EFBIG instead of SIGXFSZ).
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without privileges. 200 bytes are far less than the 4096 code bytes written below.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    std::vector<uint8_t> code(4096, 8);
    code.back() = 6;
    ProgramWriter writer;
    writer.open(path("p.kxr"), {"main.kvo"}, true);
    writer.debugGenerator()->setFileIndex(0);
    writer.writeFunction(makeFunction(nullptr, code, {{1, 4096}}), "<NULL>");
    bool published = writer.close();

    // The limit and the handler are put back before the results are checked, so a failed check
    // cannot return early and leave later tests under the 200-byte limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(published);
    EXPECT_FALSE(writer.ok());
    ASSERT_FALSE(errorList.empty());
    // The system's own text for EFBIG shows that the write failed because of the limit and not for
    // some other reason.
    EXPECT_EQ(errorList[0].message, "Cannot write the output file: " + path("p.kxr") + " (File too large)");
    EXPECT_EQ(readFile(path("p.kxr")), "previous program");
    // There was no debug file before, so none may appear now.
    EXPECT_EQ(listing(), (std::vector<std::string>{"p.kxr"}));
}

TEST_F(Writer, ManyConstantsAllWritten) {
    ObjFunction* script = makeFunction(nullptr, {8, 6}, {{1, 2}});
    // 65536 is one more than 16 bits can count; a count of that width would wrap and announce "CN
    // 0".
    for (int i = 0; i < 65536; ++i) addConstant(&script->chunk, make_int(i));
    ProgramWriter writer;
    writer.open(path("p.kxr"), {}, true);
    writer.writeFunction(script, "<NULL>");
    ASSERT_TRUE(writer.close());
    std::string file = readFile(path("p.kxr"));
    EXPECT_NE(file.find("CN 65536\nI 0\n"), std::string::npos);
    // The last constant is followed directly by the line table, so none is missing or added at the
    // end.
    EXPECT_NE(file.find("\nI 65535\nLN 1\n"), std::string::npos);
}

TEST_F(Writer, EachWrittenFunctionKeepsItsRecordNumber) {
    // Enough functions for the id table to grow several times; a function
    // named as a constant is written with the number its record got.
    std::vector<ObjFunction*> functions;
    ObjFunction* script = makeFunction(nullptr, {8, 6}, {{1, 2}});
    for (int i = 0; i < 3000; ++i) {
        functions.push_back(makeFunction(("f" + std::to_string(i)).c_str(), {8, 6}, {{1, 2}}));
        addConstant(&script->chunk, make_obj(functions.back()));
    }
    ObjFunction* unwritten = makeFunction("never", {8, 6}, {{1, 2}});
    ProgramWriter writer;
    writer.open(path("p.kxr"), {}, true);
    for (ObjFunction* f : functions) writer.writeFunction(f, "<main>");
    writer.writeFunction(script, "<NULL>");
    // Numbers follow the order of writing and start at 1, because 0 is the answer for a function
    // without a record, such as unwritten or null.
    for (std::size_t i = 0; i < functions.size(); ++i) ASSERT_EQ(writer.idOf(functions[i]), i + 1) << i;
    EXPECT_EQ(writer.idOf(script), functions.size() + 1);
    EXPECT_EQ(writer.idOf(unwritten), 0u);
    EXPECT_EQ(writer.idOf(nullptr), 0u);
    ASSERT_TRUE(writer.close());
    const std::string file = readFile(path("p.kxr"));
    EXPECT_NE(file.find("\nO F f0 1\n"), std::string::npos);
    // f2999 is the 3000th function written, so index and record number differ by one here too.
    EXPECT_NE(file.find("\nO F f2999 3000\n"), std::string::npos);
    // A new program numbers from 1 again.
    writer.open(path("q.kxr"), {}, true);
    EXPECT_EQ(writer.idOf(functions[0]), 0u);
    writer.abandon();
}
