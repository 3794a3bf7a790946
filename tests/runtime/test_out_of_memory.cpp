// A program that allocates without end is stopped by the VM's heap limit with
// the out-of-memory report, never by the kernel.
#include "compiled_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Outcome = ProgramRun;
using OutOfMemory = CompiledProgram;

const char* const kEndlessList = "var l = [];\nwhile (true)\n  l.append(\"x\" + l.size().toString());\nend\n";

}  // namespace

TEST_F(OutOfMemory, EndlessListEndsWithTheReport) {
    compile(kEndlessList);
    // A collection at every allocation of a 64 MB heap would take hours; this
    // is about the heap's size, not the collector's correctness.
    Outcome r = run_vm({"KIVO_HEAP_LIMIT=64M", "KIVO_GC_STRESS=0"});
    EXPECT_EQ(r.signal, 0) << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("Reattempting realloc: "), std::string::npos);
    EXPECT_NE(r.output.find("ReallocAlloc failed : NULL("), std::string::npos) << r.output.substr(0, 2000);
}

// Bytes buffers, arrays and string concatenation all count against the limit.
TEST_F(OutOfMemory, OneHugeObjectEndsWithTheReport) {
    const char* const sources[] = {
        "use Bytes\nvar b = Bytes.new(200000000);\nprintln(\"made\");\n",
        "var a[5000][5000];\nprintln(\"made\");\n",
        "var s = \"0123456789abcdef\";\nwhile (true)\n  s = s + s;\nend\n",
    };
    for (const char* source : sources) {
        compile(source);
        Outcome r = run_vm({"KIVO_HEAP_LIMIT=32M"});
        EXPECT_EQ(r.signal, 0) << source;
        EXPECT_EQ(r.exit_code, 1) << source << r.output;
        EXPECT_NE(r.output.find("ReallocAlloc failed : NULL("), std::string::npos) << source << r.output;
        EXPECT_EQ(r.output.find("made"), std::string::npos) << source;
    }
}

TEST_F(OutOfMemory, MalformedLimitIsReportedAndIgnored) {
    compile("var l = [];\nfor (var i = 0; i < 1000; i++)\n  l.append(\"x\" + i.toString());\nend\nprintln(l.size());\n");
    Outcome r = run_vm({"KIVO_HEAP_LIMIT=lots"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("KIVO_HEAP_LIMIT ignored: \"lots\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("1000\n"), std::string::npos) << r.output;
}

// The report gives the size asked for, past 4 GB too, not its low 32 bits.
TEST_F(OutOfMemory, TheReportGivesTheTrueSize) {
    compile("var a[40000][40000];\nprintln(\"made\");\n");
    Outcome r = run_vm({"KIVO_HEAP_LIMIT=32M"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("Reattempting realloc: 12800000000. Remaining attempts: 0\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ReallocAlloc failed : NULL( 12800000000)\n"), std::string::npos) << r.output;
}

// The text of a 100,000-deep list with an indent would take 10 to 20 GB: its
// size is measured without wrapping and refused with an error the program
// catches, before anything is allocated; a text that fits is still made.
TEST_F(OutOfMemory, AJsonTextPastTheLimitIsAnErrorTheProgramCatches) {
    compile(
        "use JSON\nvar l = [];\nfor (var i = 0; i < 100000; i++)\n  l = [l];\nend\n"
        "println(JSON.stringify(l).size());\n"
        "foreach (var indent in [1, 2])\n  try\n    println(JSON.stringify(l, indent).size());\n"
        "  catch (var e)\n    println(e.name, \": \", e.message);\n  end\nend\n"
        "println(JSON.stringify([[1], {\"a\": 2}], 1));\n");
    // Collecting at every allocation while the list grows would take minutes.
    Outcome r = run_vm({"KIVO_HEAP_LIMIT=64M", "KIVO_GC_STRESS=0"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("ReallocAlloc failed"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Checksum verified successfully\n200002\n"
                            "ERR_OUT_OF_MEMORY: stringify(): the JSON text would take 10000400003 bytes, more than the "
                            "memory limit allows.\n"
                            "ERR_OUT_OF_MEMORY: stringify(): the JSON text would take 20000400003 bytes, more than the "
                            "memory limit allows.\n"
                            "[\n [\n  1\n ],\n {\n  \"a\": 2\n }\n]\n"),
              std::string::npos)
        << r.output;
}
