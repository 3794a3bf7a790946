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
