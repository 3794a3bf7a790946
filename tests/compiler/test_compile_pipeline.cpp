// The compile events the whole driver sends to a listening IDE.
#include "test_driver_support.h"

#include "platform/pipe.h"

#include <algorithm>
#include <sstream>
#include <thread>

using kivotest::writeFile;

namespace {

// Runs the complete driver in a scratch folder and checks what reaches the console, the output
// files and the IDE pipe. compile() calls compilerMain in this process and captures both streams;
// compileListened() adds a pipe and gathers the event bodies, which the tests take apart with
// field().
class CompilePipeline : public kivotest::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        // A variable that was set but empty is stored like an unset one, and TearDown then removes
        // it.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) savedRuntime_ = old;
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        // main imports two files; each of the three holds warnings.
        writeFile(path("main.kvo"),
                  "import \"a\"\nimport \"b\"\nfunc abs(x) return x; end\nprintln(abs(1) + sqrt(4) + len(3));\n");
        writeFile(path("a.kvo"), "func sqrt(x) return x; end\n");
        writeFile(path("b.kvo"), "func len(x) return x; end\n");
    }
    void TearDown() override {
        if (savedRuntime_.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
        Scratch::TearDown();
    }

    // Each call overwrites out and err, so a test that compares two runs must copy what it needs
    // before the second. The arguments are taken by value because the program name is put in front
    // of them.
    int compile(std::vector<std::string> args) {
        args.insert(args.begin(), "KivoCompiler");
        std::istringstream in;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = compilerMain(args, in);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return code;
    }

    // Compiles with -s while a listener collects every event body.
    int compileListened(const std::vector<std::string>& args, std::vector<std::string>& bodies) {
        kivo::PipeServer server;
        // The pipe has to be listening before the driver starts, since connectToIde gives up after
        // a few seconds.
        EXPECT_TRUE(kivo::PipeServer::listen("\\\\.\\pipe\\KIVOCompiler31", kivo::PipeMode::Message, server).ok());
        std::vector<std::string> withPipe = args;
        withPipe.insert(withPipe.end(), {"-s", "KIVOCompiler31"});
        const int code = compile(withPipe);
        // The connection is accepted after the compile has ended, so all events wait in the pipe
        // until then. This suits short runs; one with more events than the pipe can buffer needs a
        // reader on its own thread.
        kivo::PipeConnection served;
        EXPECT_TRUE(server.accept(served, 5000).ok());
        // Count and body alternate, and message mode keeps their borders, so the count itself
        // isn't used. The loop ends at the first receive that fails, by a close or by the timeout.
        for (std::string count, body; served.receive(count, 1000).ok() && served.receive(body, 1000).ok();)
            bodies.push_back(body);
        return code;
    }

    // Returns the raw JSON text of a value, so strings keep their quotes: "progress":31 gives 31
    // and "type":"error" gives "error" with its quotes. A missing key gives an empty string. A
    // string is taken to end at the next quote, so values with escaped quotes would come out
    // short.
    static std::string field(const std::string& body, const std::string& key) {
        const std::string mark = "\"" + key + "\":";
        const std::size_t at = body.find(mark);
        if (at == std::string::npos) return "";
        const std::size_t from = at + mark.size();
        const std::size_t end = body[from] == '"' ? body.find('"', from + 1) + 1 : body.find_first_of(",}", from);
        return body.substr(from, end - from);
    }

    std::string out, err;
    std::string savedRuntime_;
};

TEST_F(CompilePipeline, ThreeUnitsWithWarningsSendProgressWarningsSuccessAndCounts) {
    std::vector<std::string> bodies;
    ASSERT_EQ(compileListened({"-i", path("main.kvo")}, bodies), 0) << out;

    std::vector<std::string> progress, types;
    for (const std::string& b : bodies) {
        if (field(b, "event") == "\"EVENT_COMPILE_PROGRESS\"") progress.push_back(field(b, "progress"));
        if (field(b, "event") == "\"EVENT_COMPILE_MESSAGE\"") types.push_back(field(b, "type"));
    }
    // One event for each of the three units, equal to 95 * k / 3 in whole numbers (31, 63, 95),
    // and then 100 for the last step.
    EXPECT_EQ(progress, (std::vector<std::string>{"31", "63", "95", "100"}));
    // Order matters here: the warnings come first and the success message closes the list.
    EXPECT_EQ(types, (std::vector<std::string>{"\"warning\"", "\"warning\"", "\"warning\"", "\"success\""}));
    ASSERT_FALSE(bodies.empty());
    const std::string& done = bodies.back();
    EXPECT_EQ(field(done, "event"), "\"EVENT_COMPILE_COMPLETE\"");
    EXPECT_EQ(field(done, "status"), "\"success\"");
    EXPECT_EQ(field(done, "errorCount"), "0");
    EXPECT_EQ(field(done, "warningCount"), "3");
    EXPECT_EQ(field(done, "outputFile"), "\"" + path("main.kxr") + "\"");
    EXPECT_EQ(field(done, "debugFile"), "\"" + path("main.kxd") + "\"");
}

TEST_F(CompilePipeline, FailureSendsOneMessagePerErrorAndNullFiles) {
    // This replaces the main file from SetUp, so a.kvo and b.kvo are no longer imported.
    writeFile(path("main.kvo"), "var = 1;\nvar = 2;\n");
    std::vector<std::string> bodies;
    ASSERT_EQ(compileListened({"-i", path("main.kvo")}, bodies), 1) << out;

    int errors = 0;
    for (const std::string& b : bodies) {
        EXPECT_NE(field(b, "type"), "\"success\"") << b;
        errors += field(b, "type") == "\"error\"";
    }
    ASSERT_FALSE(bodies.empty());
    const std::string& done = bodies.back();
    EXPECT_EQ(field(done, "status"), "\"failure\"");
    // How many errors two bad lines give depends on how the parser recovers. The test therefore
    // asks for at least one and ties errorCount to the number of messages sent.
    EXPECT_GT(errors, 0);
    EXPECT_EQ(field(done, "errorCount"), std::to_string(errors));
    EXPECT_EQ(field(done, "outputFile"), "\"null\"");
    EXPECT_EQ(field(done, "debugFile"), "\"null\"");
}

TEST_F(CompilePipeline, ErrorsOfTheScannerAndParserNameTheFileTheyWereReading) {
    struct Case {
        const char* actors;
        std::vector<std::string> places;
        const char* reportLine;  // the console report keeps the phase where the file goes
    };
    const Case cases[] = {
        {"func f()\n  var x = (1 + ;\nend\n",
         {"\"actors.kvo\" 2:16", "\"actors.kvo\" 3:1"},
         "\nParser Error   | L2 , C16 | In file actors.kvo, no prefix parse function for   ;\n"},
        {"println(2);\nvar s = \"abc\n",
         {"\"actors.kvo\" 2:9"},
         "\nScanner Error   | L2 , C9 | String without terminating quotation mark  abc \n"},
    };
    // The main file has no errors of its own, so an event that named main.kvo would show that the
    // importing file was reported in place of the imported one.
    writeFile(path("main.kvo"), "import \"actors\"\nprintln(1);\n");
    for (const Case& c : cases) {
        writeFile(path("actors.kvo"), c.actors);
        std::vector<std::string> bodies;
        ASSERT_EQ(compileListened({"-i", path("main.kvo")}, bodies), 1) << out;
        std::vector<std::string> places;
        for (const std::string& b : bodies)
            if (field(b, "type") == "\"error\"")
                places.push_back(field(b, "file") + " " + field(b, "line") + ":" + field(b, "column"));
        EXPECT_EQ(places, c.places) << c.actors;
        EXPECT_NE(out.find(c.reportLine), std::string::npos) << out;
    }
}

TEST_F(CompilePipeline, ListenerLeavingChangesNeitherOutputNorExitCode) {
    ASSERT_EQ(compile({"-i", path("main.kvo")}), 0) << out;
    // The program after its header, which carries the time of writing.
    const auto body = [this] {
        const std::string kxr = kivotest::readFile(path("main.kxr"));
        // If the mark is missing, find gives npos and min turns it into the size; the result is
        // then empty, which the ASSERT below catches.
        return kxr.substr(std::min(kxr.size(), kxr.find("KXRCODE")));
    };
    const std::string program = body();
    ASSERT_FALSE(program.empty());
    // The comparison starts at the totals because a run with -s also prints its connection lines
    // earlier on.
    const std::string report = out.substr(out.find("Total warnings found"));

    kivo::PipeServer server;
    ASSERT_TRUE(kivo::PipeServer::listen("\\\\.\\pipe\\KIVOCompiler32", kivo::PipeMode::Message, server).ok());
    // The listener takes the first event and hangs up while the compiler goes on.
    std::thread listener([&server] {
        kivo::PipeConnection served;
        if (!server.accept(served, 5000).ok()) return;
        std::string count;
        // Just the count is read, so the body is still unread when the connection closes.
        served.receive(count, 5000);
        served.close();
        server.close();
    });
    const int code = compile({"-i", path("main.kvo"), "-s", "KIVOCompiler32"});
    // The join comes before any ASSERT: a failed ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the process.
    listener.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(body(), program);
    ASSERT_NE(out.find("Total warnings found"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.find("Total warnings found")), report);
    // Standard error holds nothing but the failed sends.
    std::istringstream failures(err);
    // How many sends fail depends on when the listener hangs up. No line at all is accepted, but
    // each line present must be a failed send.
    for (std::string line; std::getline(failures, line);)
        EXPECT_NE(line.find("Fallo al enviar"), std::string::npos) << line;
}

// The console text is read as UTF-8 by the IDE and by terminals.
TEST_F(CompilePipeline, ConsoleTextIsUtf8) {
    ASSERT_EQ(compile({"-i", path("main.kvo")}), 0) << out;
    EXPECT_NE(out.find("[4] Construcci\xC3\xB3n de la Tabla de S\xC3\xADmbolos:"), std::string::npos);
    for (std::size_t i = 0; i < out.size();) {
        const auto c = static_cast<unsigned char>(out[i]);
        // The lead byte gives the length of the sequence: 0xC3 & 0xE0 is 0xC0, so two bytes. A
        // stray continuation byte or another invalid lead gives 0 and fails below.
        const std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        ASSERT_GT(n, 0u) << "byte " << i << ": " << out.substr(i > 40 ? i - 40 : 0, 60);
        // Keeps the loop below inside the text when a sequence is cut off at the end.
        ASSERT_LE(i + n, out.size());
        for (std::size_t k = 1; k < n; ++k)
            ASSERT_EQ(static_cast<unsigned char>(out[i + k]) & 0xC0, 0x80) << "byte " << i + k;
        i += n;
    }
}

}  // namespace
