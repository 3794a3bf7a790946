#include "ProgramWriter.h"

#include "test_driver_support.h"

#include "platform/pipe.h"

#include <json-parser/json.h>

#include <map>

#include <sstream>
#include <thread>

using kivotest::exists;
using kivotest::readFile;

namespace {

const std::string kData = std::string(KIVO_TEST_DATA) + "/driver";

class Driver : public kivotest::Scratch {
protected:
    // Runs the compiler in this process on the arguments (program name
    // added), reading prompt commands from input; keeps the console text.
    int compile(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), "KivoCompiler");
        std::istringstream in(input);
        testing::internal::CaptureStdout();
        int code = compilerMain(args, in);
        out = testing::internal::GetCapturedStdout();
        return code;
    }
    void copyCase(const std::string& name) {
        std::filesystem::copy(kData + "/" + name, dir, std::filesystem::copy_options::recursive);
    }
    bool printed(const std::string& text) const { return out.find(text) != std::string::npos; }

    std::string out;
    std::string savedRuntime;
};

}  // namespace

TEST_F(Driver, CommandLineOptionsAndExitCodes) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {{"-h"}, 0, "Uso: KivoCompiler [options]\nOptions:\n  -i <file>"},
        {{"--help"}, 0, "  -h, --help          Show this help message.\n"},
        {{"-i", "x.kvo", "--no-line-info", "-h"}, 0, "Uso: KivoCompiler"},
        {{"-v"}, 0, "KIVO Compiler version 0.9.9.20261120\n"},
        {{"--version"}, 0, "KIVO Compiler version 0.9.9.20261120\n"},
        {{"--bogus"}, 1, "Unrecognized argument : --bogus\nUso: KivoCompiler"},
        {{"-I", "x.kvo"}, 1, "Unrecognized argument : -I\n"},
        {{"-i", "x.kvo", "-o"}, 1, "Unrecognized argument : -o\n"},
        {{"--no-superinstr", "--no-line-info"}, 1, "No valid input file was specified.\nUso: KivoCompiler"},
        {{"-i", path("nothing.kvo")}, 1, "nothing.kvo"},
        {{"-i", "a.kvo", "-o", "b.kxr", "-h"}, 0, "[DEBUG Arg 1] Valor: <-i>\n[DEBUG Arg 3] Valor: <-o>\n[DEBUG Arg 5] Valor: <-h>\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compile(c.args), c.code) << c.args[0];
        EXPECT_TRUE(printed(c.text)) << c.args[0] << "\n" << out;
    }
}

TEST_F(Driver, DefaultOutputNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"main.kvo", "main.kxr"},          {"game.kxr", "game.kxr.kxr"},  {"GAME.KXR", "GAME.KXR.kxr"},
        {"dir.old/main", "dir.old/main.kxr"}, {"dir\\v.2\\main", "dir\\v.2\\main.kxr"}, {"a/b.c.kvo", "a/b.c.kxr"},
    };
    for (const auto& [in, expected] : cases) EXPECT_EQ(defaultOutputName(in), expected) << in;
    EXPECT_EQ(debugNameOf("C:/my.dir/prog"), "C:/my.dir/prog.kxd");
}

TEST_F(Driver, CompilesAWholeProgram) {
    copyCase("full");
    ASSERT_EQ(compile({"-i", path("main.kvo")}), 0) << out;
    EXPECT_TRUE(printed(" \xE2\x96\x88 Source file: " + path("main.kvo") + "\n"));
    EXPECT_TRUE(printed("    - [lib/shapes.kvo]\n    - [main.kvo]\n"));
    std::string program = readFile(path("main.kxr"));
    ASSERT_GT(program.size(), 83u);
    EXPECT_EQ(program.substr(24, 32), kivotest::sha256(program.substr(83)));
    EXPECT_EQ(kivotest::run({"python3", "-m", "json.tool", path("main.kxd")}), 0);
    std::string debug = readFile(path("main.kxd"));
    EXPECT_NE(debug.find("\"sources\": [ \"lib/shapes.kvo\", \"main.kvo\" ]"), std::string::npos);
    // Parameters are their function's locals, not the script's.
    EXPECT_NE(debug.find("\"name\": \"label\", \"mappings\""), std::string::npos);
    EXPECT_NE(debug.find("\"locals\": [ { \"index\": 1, \"scopeDepth\": 1, \"name\": \"m\""), std::string::npos);

    // The same with -o and a relative input under -r; line runs left out.
    std::filesystem::remove(path("main.kxr"));
    ASSERT_EQ(compile({"-r", dir, "-i", "main.kvo", "-o", path("prog.kxr"), "--no-line-info"}), 0) << out;
    EXPECT_TRUE(printed(">> Compilation finished: main.kvo\n"));
    EXPECT_EQ(readFile(path("prog.kxr"))[7], 4);
    EXPECT_TRUE(exists(path("prog.kxd")));
    EXPECT_FALSE(exists(path("main.kxr")));
}

TEST_F(Driver, FailedCompilationLeavesNoProgram) {
    copyCase("broken");
    EXPECT_EQ(compile({"-i", path("main.kvo")}), 1);
    EXPECT_TRUE(errorList.empty());  // emptied after the report
    EXPECT_TRUE(printed("Parser")) << out;
    EXPECT_EQ(listing(), (std::vector<std::string>{"main.kvo"}));
}

TEST_F(Driver, CodeGenerationErrorsFailTheCompilation) {
    kivotest::writeFile(path("main.kvo"), "println(1);\nbreak;\n");
    // The stale outputs of an earlier run go, for a .kxr name in any case.
    kivotest::writeFile(path("p.KXR"), "old");
    kivotest::writeFile(path("p.kxd"), "old");
    EXPECT_EQ(compile({"-i", path("main.kvo"), "-o", path("p.KXR")}), 1);
    EXPECT_TRUE(printed("break")) << out;
    EXPECT_EQ(listing(), (std::vector<std::string>{"main.kvo"}));

    // Another extension: the earlier files are left as they were.
    kivotest::writeFile(path("out.bin"), "old program");
    kivotest::writeFile(path("out.kxd"), "old debug");
    EXPECT_EQ(compile({"-i", path("main.kvo"), "-o", path("out.bin")}), 1);
    EXPECT_EQ(readFile(path("out.bin")), "old program");
    EXPECT_EQ(readFile(path("out.kxd")), "old debug");
    EXPECT_EQ(listing(), (std::vector<std::string>{"main.kvo", "out.bin", "out.kxd"}));
}

TEST_F(Driver, OutputNamingTheInputIsRefused) {
    kivotest::writeFile(path("main.kvo"), "println(1);\n");
    EXPECT_EQ(compile({"-i", path("main.kvo"), "-o", path("./main.kvo")}), 1);
    EXPECT_TRUE(printed("overwrite the input file"));
    EXPECT_EQ(readFile(path("main.kvo")), "println(1);\n");
    EXPECT_EQ(compile({"-r", dir, "-i", "main.kvo", "-o", path("main.kvo")}), 1);
    EXPECT_EQ(readFile(path("main.kvo")), "println(1);\n");
}

TEST_F(Driver, ProjectRootBackslashesBecomeSlashes) {
    EXPECT_EQ(compile({"-r", "C:\\p", "-i", "main.kvo"}), 1);
    EXPECT_TRUE(printed(" \xE2\x96\x88 Project root: C:/p\n"));
}

TEST_F(Driver, InteractivePrompt) {
    kivotest::writeFile(path("main.kvo"), "println(1);\n");
    EXPECT_EQ(compile({}, "help\nload\n\nnonsense\nload\n" + path("main.kvo") + "\nquit\nload\n"), 0);
    EXPECT_TRUE(printed(" Welcome to KIVO Compiler, Version 0.9.9.20261120\n"));
    EXPECT_TRUE(printed("Quit or Exit\t: Exit compiler\nload\t\t: Load KIVO source code\nhelp\t\t: This help\n"));
    EXPECT_TRUE(printed("-> Enter the KIVO file name : [Error] No file name has been entered.\n"));
    EXPECT_FALSE(printed(">> Compilation finished"));
    EXPECT_TRUE(exists(path("main.kxr")));
    EXPECT_TRUE(exists(path("main.kxd")));

    // The end of the input ends the prompt as quit does.
    EXPECT_EQ(compile({}, "help\n"), 0);
    EXPECT_EQ(compile({}, "load\n" + path("missing.kvo") + "\n"), 0);
    EXPECT_TRUE(printed("missing.kvo"));
}

// With -s the IDE's listener gets the progress, the result message and the
// complete event, in order.
TEST_F(Driver, SendsCompileEventsToTheIde) {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) savedRuntime = old;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    kivo::PipeServer server;
    ASSERT_TRUE(kivo::PipeServer::listen("\\\\.\\pipe\\KIVOCompiler9", kivo::PipeMode::Message, server).ok());
    kivotest::writeFile(path("src/main.kvo"), "println(1);\n");
    int code = compile({"-i", path("src/main.kvo"), "-s", "KIVOCompiler9"});
    kivo::PipeConnection served;
    ASSERT_TRUE(server.accept(served, 5000).ok());
    std::vector<std::string> bodies;
    for (std::string count, body; served.receive(count, 1000).ok() && served.receive(body, 1000).ok();)
        bodies.push_back(body);
    if (savedRuntime.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    ASSERT_EQ(code, 0) << out;
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[0], R"({"event":"EVENT_COMPILE_PROGRESS","progress":95,"statusMessage":"Processing: main.kvo"})");
    EXPECT_EQ(bodies[1], R"({"event":"EVENT_COMPILE_PROGRESS","progress":100,"statusMessage":"Generating bytecode..."})");
    EXPECT_EQ(bodies[2], R"({"event":"EVENT_COMPILE_MESSAGE","type":"success","file":")" + path("src/main.kvo") +
                             R"(","line":0,"column":0,"message":"Successful compilation"})");
    EXPECT_EQ(bodies[3].rfind(R"({"event":"EVENT_COMPILE_COMPLETE","status":"success","errorCount":0,"warningCount":0,)", 0), 0u);
    EXPECT_NE(bodies[3].find(R"("outputFile":")" + path("src/main.kxr") + R"(","debugFile":")" + path("src/main.kxd") + "\"}"),
              std::string::npos)
        << bodies[3];
}

// Every function lists its own locals, parameters included, and no other's.
TEST_F(Driver, LocalsBelongToTheirFunctions) {
    kivotest::writeFile(path("main.kvo"),
                        "func outer(a)\n"
                        "  if (a > 0) then var t = a + 1; end\n"
                        "  var inner = fn(x): var y = x * 2; return y; end;\n"
                        "  var b = 2;\n"
                        "  return inner(b);\n"
                        "end\n"
                        "func noargs()\n"
                        "  var k = fn(): return 1; end;\n"
                        "  var z = 5;\n"
                        "  return z + k();\n"
                        "end\n"
                        "for (var i = 0; i < 2; i++)\n"
                        "  println(outer(i), noargs());\n"
                        "end\n");
    ASSERT_EQ(compile({"-i", path("main.kvo")}), 0) << out;
    std::string text = readFile(path("main.kxd"));
    json_value* root = json_parse(text.c_str(), text.size());
    ASSERT_NE(root, nullptr);
    std::map<std::string, std::vector<std::string>> locals;
    for (unsigned i = 0; i < root->u.object.length; ++i) {
        if (std::string(root->u.object.values[i].name) != "functions") continue;
        const json_value* list = root->u.object.values[i].value;
        for (unsigned f = 0; f < list->u.array.length; ++f) {
            const json_value& fn = *list->u.array.values[f];
            std::string name = static_cast<const char*>(fn["name"]);
            const json_value& ls = fn["locals"];
            std::vector<std::string>& names = locals[name];
            for (unsigned l = 0; l < ls.u.array.length; ++l)
                names.push_back(static_cast<const char*>((*ls.u.array.values[l])["name"]));
        }
    }
    json_value_free(root);
    EXPECT_EQ(locals["outer"], (std::vector<std::string>{"a", "t", "inner", "b"}));
    EXPECT_EQ(locals["fn@L3"], (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(locals["noargs"], (std::vector<std::string>{"k", "z"}));
    EXPECT_EQ(locals["fn@L8"], (std::vector<std::string>{}));
    EXPECT_EQ(locals["<main>"], (std::vector<std::string>{"i"}));
}

// The program itself, as the IDE and the scripts start it.
TEST_F(Driver, ProgramExitCodes) {
    std::string binary = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string() +
                         "/compiler/KivoCompiler";
    if (!exists(binary)) GTEST_SKIP() << "KivoCompiler is not built";
    copyCase("full");
    EXPECT_EQ(kivotest::run({binary, "-h"}), 0);
    EXPECT_EQ(kivotest::run({binary, "-v"}), 0);
    EXPECT_EQ(kivotest::run({binary, "-x"}), 1);
    EXPECT_EQ(kivotest::run({binary, "-o", "a.kxr"}), 1);
    EXPECT_EQ(kivotest::run({binary, "-i", path("main.kvo"), "-o", path("prog.kxr")}), 0);
    EXPECT_GT(readFile(path("prog.kxr")).size(), 83u);
    EXPECT_TRUE(exists(path("prog.kxd")));
}

// A flood of redeclarations: each one is one error, the symbol pass's, in
// the file it is in; past the bound they are counted, not listed, and one
// line (and one compile message) says how many more there were.
TEST_F(Driver, AFloodOfErrorsIsCountedOnceAndBounded) {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) savedRuntime = old;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    kivo::PipeServer server;
    ASSERT_TRUE(kivo::PipeServer::listen("\\\\.\\pipe\\KIVOCompiler8", kivo::PipeMode::Message, server).ok());
    kivotest::writeFile(path("lib.kvo"), "func once()\n  var y = 1;\n  var y = 2;\nend\n");
    std::string main = "import \"lib.kvo\";\n";
    for (int f = 0; f < 30; ++f) {
        main += "func f" + std::to_string(f) + "()\n";
        for (int i = 0; i < 40; ++i) main += "  var x = 1;\n";
        main += "end\n";
    }
    kivotest::writeFile(path("main.kvo"), main);
    // More events than the socket holds: the listener reads while the compiler
    // sends, until the compiler closes the connection at its end.
    std::vector<std::string> errors;
    std::string complete;
    bool accepted = false;
    std::thread listener([&] {
        kivo::PipeConnection served;
        accepted = server.accept(served, 20000).ok();
        for (std::string count, body; accepted && served.receive(count, 20000).ok() && served.receive(body, 20000).ok();) {
            if (body.find(R"("type":"error")") != std::string::npos) errors.push_back(body);
            if (body.find("EVENT_COMPILE_COMPLETE") != std::string::npos) complete = body;
        }
    });
    int code = compile({"-i", path("main.kvo"), "-s", "KIVOCompiler8"});
    listener.join();
    ASSERT_TRUE(accepted);
    if (savedRuntime.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    EXPECT_EQ(code, 1);
    const std::size_t total = 1 + 30 * 39;
    EXPECT_TRUE(printed("Total errors found : " + std::to_string(total) + "\n")) << out.substr(0, 2000);
    const std::string more = "... and " + std::to_string(total - kMaxListedErrors) +
                             " more errors, not listed (the first " + std::to_string(kMaxListedErrors) + " are)";
    EXPECT_TRUE(printed("\n" + more + "\n"));
    EXPECT_FALSE(printed("Already a variable with this name"));
    EXPECT_NE(complete.find(R"("errorCount":)" + std::to_string(total) + ","), std::string::npos) << complete;
    ASSERT_EQ(errors.size(), kMaxListedErrors + 1);
    EXPECT_NE(errors[0].find(R"("file":"lib.kvo","line":3,)"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find(R"("file":"main.kvo","line":4,)"), std::string::npos) << errors[1];
    EXPECT_NE(errors.back().find(more), std::string::npos) << errors.back();
}
