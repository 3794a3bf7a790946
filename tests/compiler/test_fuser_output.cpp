// What fused code leaves in the files and on the console of KivoCompiler.
#include "Parser.h"

#include "test_driver_support.h"

#include "core/object.h"

#include <json-parser/json.h>

#include <map>
#include <sstream>

using kivotest::readFile;
using kivotest::writeFile;

namespace {

// The statistics test depends on this exact program: x + 1 is the one ADD_LK, and x++ together
// with the loop's i++ makes the two INC_LOCAL_POST. Editing it changes the numbers expected there.
const char kFusable[] = "func f(x)\n"
                        "  var y = x + 1;\n"
                        "  y = y * x;\n"
                        "  x++;\n"
                        "  if (y < 10) then ++y; end\n"
                        "  return y;\n"
                        "end\n"
                        "for (var i = 0; i < 3; i++)\n"
                        "  println(f(i));\n"
                        "end\n";

class FuserOutput : public kivotest::Scratch {
protected:
    // Works on Linux, where /proc/self/exe links to the running test. The first parent_path drops
    // the file name and the second its directory, so build/tests/some_test leads to
    // build/compiler/KivoCompiler.
    std::string binary() const {
        return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string() +
               "/compiler/KivoCompiler";
    }
    // KivoCompiler's console text for a program, with or without KIVO_PH_STATS.
    std::string console(const std::string& source, bool stats, bool fuse = true) {
        writeFile(path("p.kvo"), source);
        // Set in the test's own environment for the child process to inherit, and taken out again
        // after the run, so that a later call without statistics does not see it.
        if (stats) setenv("KIVO_PH_STATS", "1", 1);
        std::vector<std::string> args = {binary(), "-i", path("p.kvo")};
        if (!fuse) args.push_back("--no-superinstr");
        EXPECT_EQ(kivotest::run(args, path("out.txt")), 0);
        unsetenv("KIVO_PH_STATS");
        return readFile(path("out.txt"));
    }
};

TEST_F(FuserOutput, StatisticsOnlyWhenAskedAndSomethingWasFused) {
    if (!kivotest::exists(binary())) GTEST_SKIP() << "KivoCompiler is not built";
    const std::string counted = console(kFusable, true);
    EXPECT_NE(counted.find("PH superinstrucciones emitidas: 10\n"), std::string::npos) << counted;
    EXPECT_NE(counted.find("PH   ADD_LK           1\n"), std::string::npos) << counted;
    EXPECT_NE(counted.find("PH   INC_LOCAL_POST   2\n"), std::string::npos) << counted;
    // An opcode that was not emitted gets no line at all, rather than one with a count of 0.
    EXPECT_EQ(counted.find("PH   SUB_LK"), std::string::npos) << counted;

    // Each case takes away one of three conditions and keeps the other two: statistics asked for,
    // something to fuse, and fusing switched on.
    struct Case {
        const char* what;
        const char* source;
        bool stats, fuse;
    } quiet[] = {
        {"not asked", kFusable, false, true},
        {"nothing fusable", "println(1);\n", true, true},
        {"fusing switched off", kFusable, true, false},
    };
    for (const Case& c : quiet) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(console(c.source, c.stats, c.fuse).find("PH "), std::string::npos);
    }
}

// The .kxd maps every byte of the fused code, and to the line the code runs.
TEST_F(FuserOutput, DebugMappingsFollowTheFusedCode) {
    writeFile(path("main.kvo"), kFusable);
    std::istringstream none;
    testing::internal::CaptureStdout();
    const int code = compilerMain({"KivoCompiler", "-i", path("main.kvo")}, none);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0) << out;
    const std::string text = readFile(path("main.kxd"));
    json_value* root = json_parse(text.c_str(), text.size());
    ASSERT_NE(root, nullptr);
    std::map<std::string, std::vector<std::pair<int, int>>> mapped;  // function -> (offset, line)
    const json_value& functions = (*root)["functions"];
    for (unsigned f = 0; f < functions.u.array.length; ++f) {
        const json_value& fn = *functions.u.array.values[f];
        auto& list = mapped[static_cast<const char*>(fn["name"])];
        const json_value& ms = fn["mappings"];
        for (unsigned m = 0; m < ms.u.array.length; ++m)
            list.emplace_back(static_cast<int>((*ms.u.array.values[m])["offset"].u.integer),
                              static_cast<int>((*ms.u.array.values[m])["line"].u.integer));
    }
    // mapped holds copies of the names and numbers, so the JSON tree can be freed before the
    // comparison starts.
    json_value_free(root);

    // The same source compiled here gives the chunks to compare with.
    clean();
    Parser parser;
    parser.init("main.kvo");
    Own<ASTProgram> program = parser.parseProgram(kFusable);
    Compiler compiler("main.kvo", "", "");
    compiler.setVerbose(false);
    ASSERT_NE(compiler.compile(program.get()), nullptr);
    int fused = 0;
    for (const CompiledFunction& cf : compiler.functions()) {
        // The top-level code has no name object; its entry in the .kxd is <main>. A name missing
        // there yields an empty list, which the size check rejects for a chunk that has code.
        const std::string name = cf.function->name ? cf.function->name->chars() : "<main>";
        SCOPED_TRACE(name);
        const Chunk& c = cf.function->chunk;
        const auto& list = mapped[name];
        // Besides the count itself, this keeps list[at] in range in the loop below.
        ASSERT_EQ(static_cast<int>(list.size()), c.count);
        // left is the number of bytes still to come in the current run. With runs of 4 and 6 bytes
        // it reaches 0 at offset 4, where run moves on and left becomes 6. The while also steps
        // over an empty run.
        for (int at = 0, run = 0, left = c.line_count ? c.lines[0].count : 0; at < c.count; ++at, --left) {
            while (left == 0 && run + 1 < c.line_count) left = c.lines[++run].count;
            EXPECT_EQ(list[at].first, at);
            EXPECT_EQ(list[at].second, c.lines[run].line) << "offset " << at;
            fused += is_superinstruction(c.code[at]);
        }
    }
    EXPECT_GT(fused, 0);
}

}  // namespace
