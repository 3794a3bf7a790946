// KivoVM under a scripted IDE: breakpoints, steps, the end of a session.
#include "ide_peer.h"

#include <array>
#include <functional>
#include <vector>

namespace {

// The numbers on frames mean different things by direction. From the VM, 5 is this greeting, 1 a
// breakpoint stop, 2 a finished step, 4 the end of the session, and 7 and 8 answer the commands of
// the same number. To the VM, 1 sets and 2 removes a breakpoint, 3 continues, 4 steps over, 5
// steps into, 6 steps out and 9 ends debugging.
const Frame kReady{5, "{\"status\":\"ready\"}"};
const std::string kNormal = "{\"reason\":\"normal\"}";

// Line numbers matter below.
const char* const kCalls =
    "func f(x)\n"                    // 1
    "  var y = x + 1;\n"             // 2
    "  return y;\n"                  // 3
    "end\n"                          // 4
    "var t = 0;\n"                   // 5
    "for (var i = 0; i < 3; i++)\n"  // 6
    "  t = t + f(i);\n"              // 7
    "  t = t + 0;\n"                 // 8
    "end\n"                          // 9
    "println(\"total \", t);\n";     // 10

// Both checks are EXPECTs, so a wrong frame is recorded and the session goes on; the body printed
// with a wrong type tells which frame came instead.
void expect_frame(const Frame& got, int type, const std::string& body) {
    EXPECT_EQ(got.type, type) << got.body;
    EXPECT_EQ(got.body, body);
}

// A breakpoint command carries the same text that a stop frame reports. In this file bp stands
// where the text is sent and at where it is expected.
std::string bp(const std::string& file, int line) { return at(file, line); }

// A session on the program in every run mode: from ready, through what
// `session` sends and expects, to a normal end that printed `printed`.
void in_every_run_mode(const char* program, const std::function<void(IdePeer&)>& session,
                       const std::string& printed) {
    SKIP_WHEN_EVERY_OWN_MODE_RAN_ELSEWHERE();
    for (const RunMode& mode : own_run_modes()) {
        SCOPED_TRACE(mode.name);
        // A new peer for each mode, so breakpoints set in one mode are not there in the next.
        IdePeer peer(Files{{"main.kvo", program}}, mode.compile);
        // A failed ASSERT returns from this helper alone: the remaining modes are skipped, but the
        // calling test carries on after the call.
        ASSERT_TRUE(peer.compiled()) << peer.compile_output();
        ASSERT_TRUE(peer.start(mode.env));
        expect_frame(peer.next(), kReady.type, kReady.body);
        session(peer);
        // The session has to leave the program running, because the very next frame read must be
        // the end of the run. A session that lacks its last continue, or a breakpoint hit once
        // more than planned, fails here.
        expect_frame(peer.next(), 4, kNormal);
        const ProgramRun& run = peer.finish();
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_NE(run.output.find(printed), std::string::npos) << run.output;
    }
}

TEST(DebuggerSession, LoopBodyBreakpointIsHitOnEveryPassInEveryRunMode) {
    // t grows by f(0), f(1) and f(2), which are 1, 2 and 3, hence the total of 6.
    in_every_run_mode(kCalls, [](IdePeer& peer) {
        // The VM waits after its ready frame until the first continue, so the breakpoint is in
        // place before the program's first line runs.
        peer.send(1, bp("main.kvo", 7));
        peer.send(3);
        for (int pass = 0; pass < 3; ++pass) {
            expect_frame(peer.next(), 1, at("main.kvo", 7));
            peer.send(3);
        }
    }, "total 6");
}

TEST(DebuggerSession, StepsIntoOverAndOutOfCalls) {
    IdePeer peer(Files{{"main.kvo", kCalls}});
    ASSERT_TRUE(peer.compiled()) << peer.compile_output();
    ASSERT_TRUE(peer.start());
    expect_frame(peer.next(), kReady.type, kReady.body);
    peer.send(1, bp("main.kvo", 7));
    peer.send(3);
    expect_frame(peer.next(), 1, at("main.kvo", 7));
    peer.send(5);  // into f
    expect_frame(peer.next(), 2, at("main.kvo", 2));
    peer.send(4);  // over, inside f
    expect_frame(peer.next(), 2, at("main.kvo", 3));
    peer.send(6);  // out to the caller's line
    expect_frame(peer.next(), 2, at("main.kvo", 7));
    peer.send(4);  // over the rest of line 7
    expect_frame(peer.next(), 2, at("main.kvo", 8));
    peer.send(4);  // back to the loop line
    expect_frame(peer.next(), 2, at("main.kvo", 6));
    // The breakpoint removed, a step runs to the next line and continue to the end.
    peer.send(2, bp("main.kvo", 7));
    peer.send(3);
    expect_frame(peer.next(), 4, kNormal);
    EXPECT_EQ(peer.finish().exit_code, 0);
}

// A method called as a statement and a foreach's body: the loaded code runs
// them in one step each, the debugger as written.
TEST(DebuggerSession, StepsThroughStatementCallsAndForeachBodiesInEveryRunMode) {
    // add runs with 0 and then 1, so b.n ends as 1 and l as [0, 1]; s stays 0.5 after the first
    // element and becomes 1.5 after the second.
    const char* const program =
        "class Box\n"                        // 1
        "  def init()\n"                     // 2
        "    this.n = 0;\n"                  // 3
        "  end\n"                            // 4
        "  def add(x)\n"                     // 5
        "    this.n = this.n + x;\n"         // 6
        "  end\n"                            // 7
        "end\n"                              // 8
        "var b = Box();\n"                   // 9
        "var l = [];\n"                      // 10
        "var s = 0.5;\n"                     // 11
        "for (var i = 0; i < 2; i++)\n"      // 12
        "  b.add(i);\n"                      // 13
        "  l.append(i);\n"                   // 14
        "end\n"                              // 15
        "foreach (var x in l)\n"             // 16
        "  s = s + x;\n"                     // 17
        "end\n"                              // 18
        "println(b.n, \" \", l, \" \", s);\n";  // 19
    in_every_run_mode(program, [](IdePeer& peer) {
        peer.send(1, bp("main.kvo", 13));
        peer.send(3);
        expect_frame(peer.next(), 1, at("main.kvo", 13));
        peer.send(5);  // into add
        expect_frame(peer.next(), 2, at("main.kvo", 6));
        peer.send(6);  // out to the rest of the caller's line
        expect_frame(peer.next(), 2, at("main.kvo", 13));
        peer.send(4);
        expect_frame(peer.next(), 2, at("main.kvo", 14));
        peer.send(4);  // over the append, round the loop
        expect_frame(peer.next(), 2, at("main.kvo", 12));
        peer.send(3);
        expect_frame(peer.next(), 1, at("main.kvo", 13));
        // Swapped while paused in the second and last pass of the first loop, so the next stop can
        // come only from the foreach.
        peer.send(2, bp("main.kvo", 13));
        peer.send(1, bp("main.kvo", 17));
        peer.send(3);
        for (int pass = 0; pass < 2; ++pass) {
            expect_frame(peer.next(), 1, at("main.kvo", 17));
            peer.send(4);  // the foreach's own line between passes
            expect_frame(peer.next(), 2, at("main.kvo", 16));
            peer.send(3);
        }
    }, "1 [0, 1] 1.5");
}

// Calls of global functions, which the loaded code makes in one step with
// their argument, and returns from frames that keep nothing: the debugger
// stops in them, steps into them and out of them as written.
TEST(DebuggerSession, StopsAndStepsInGlobalCallsMadeInOneStepInEveryRunMode) {
    const char* const program =
        "func down(n)\n"                 // 1
        "  if (n < 1) then\n"            // 2
        "    return n;\n"                // 3
        "  end\n"                        // 4
        "  var r = down(n - 1);\n"       // 5
        "  return r + n;\n"              // 6
        "end\n"                          // 7
        "func from(n)\n"                 // 8
        "  return down(n);\n"            // 9
        "end\n"                          // 10
        "var total = from(3);\n"         // 11
        "println(\"sum \", total);\n";    // 12
    // The breakpoint's line, then each step's command and the stop it makes
    // (1: a breakpoint, 2: a step); the breakpoint goes before the run ends.
    const struct {
        int line;
        std::vector<std::array<int, 3>> steps;
    } sessions[] = {
        // Into the callee from the marked caller, twice.
        {9, {{5, 2, 2}, {5, 2, 5}, {5, 2, 2}, {4, 2, 5}}},
        // Reached through calls from unmarked code; over the return of a
        // frame that keeps nothing.
        {3, {{4, 2, 6}}},
        // The breakpoint met again in the callee, stepping over and out.
        {5, {{5, 2, 2}, {4, 1, 5}, {6, 1, 5}}},
    };
    for (const auto& session : sessions) {
        SCOPED_TRACE(session.line);
        in_every_run_mode(program, [&session](IdePeer& peer) {
            peer.send(1, bp("main.kvo", session.line));
            peer.send(3);
            expect_frame(peer.next(), 1, at("main.kvo", session.line));
            for (const auto& [command, stop, line] : session.steps) {
                peer.send(command);
                expect_frame(peer.next(), stop, at("main.kvo", line));
            }
            peer.send(2, bp("main.kvo", session.line));
            peer.send(3);
        }, "sum 6");
    }
}

TEST(DebuggerSession, OneLineLoopIsHitOnce) {
    IdePeer peer(Files{{"main.kvo", "var n = 0;\nwhile (n < 50) n = n + 1; end\nprintln(n);\n"}});
    ASSERT_TRUE(peer.compiled()) << peer.compile_output();
    ASSERT_TRUE(peer.start());
    expect_frame(peer.next(), kReady.type, kReady.body);
    peer.send(1, bp("main.kvo", 2));
    peer.send(3);
    expect_frame(peer.next(), 1, at("main.kvo", 2));
    peer.send(3);
    expect_frame(peer.next(), 4, kNormal);
    EXPECT_NE(peer.finish().output.find("50"), std::string::npos);
}

TEST(DebuggerSession, SameNamedFunctionsOfTwoFilesKeepTheirOwnLines) {
    // Both files have a class whose init and update stand on the same lines;
    // the two inits are even the same code.
    const std::string klass = "class %\n"
                              "  def init()\n"
                              "    this.v = 1;\n"
                              "  end\n"
                              "  def update()\n"
                              "    return this.v@;\n"
                              "  end\n"
                              "end\n";
    // Fills a copy of the template: % takes the class name and @ whatever update adds to this.v.
    auto make = [&](const std::string& name, const std::string& extra) {
        std::string text = klass;
        text.replace(text.find('%'), 1, name);
        text.replace(text.find('@'), 1, extra);
        return text;
    };
    IdePeer peer(Files{{"main.kvo", "import \"b\"\n" + make("A", "") +      // A: lines 2-9
                                        "var a = A();\n"                          // 10
                                        "println(a.update() + other());\n"},     // 11
                       {"b.kvo", "// twin\n" + make("B", " + 1") +              // B: lines 2-9
                                     "func other()\n"                             // 10
                                     "  var b = B();\n"                           // 11
                                     "  return b.update();\n"                     // 12
                                     "end\n"}});
    ASSERT_TRUE(peer.compiled()) << peer.compile_output();
    ASSERT_TRUE(peer.start());
    expect_frame(peer.next(), kReady.type, kReady.body);
    peer.send(1, bp("main.kvo", 4));
    peer.send(1, bp("main.kvo", 7));
    // A full path, whose backslashes reach the VM doubled, as JSON text spells them. The stop is
    // reported under the bare name b.kvo.
    peer.send(1, bp("C:\\\\proj\\\\b.kvo", 4));
    peer.send(3);
    expect_frame(peer.next(), 1, at("main.kvo", 4));
    peer.send(3);
    expect_frame(peer.next(), 1, at("main.kvo", 7));
    peer.send(3);
    expect_frame(peer.next(), 1, at("b.kvo", 4));
    peer.send(6);  // out of B's init into other()
    expect_frame(peer.next(), 2, at("b.kvo", 12));  // the call ends line 11
    peer.send(3);
    expect_frame(peer.next(), 4, kNormal);
    EXPECT_NE(peer.finish().output.find("3"), std::string::npos);
}

TEST(DebuggerSession, RuntimeErrorEndsWithErrorReason) {
    IdePeer peer(Files{{"main.kvo", "var a = 1;\nprintln(a + nothing);\n"}});
    ASSERT_TRUE(peer.compiled()) << peer.compile_output();
    ASSERT_TRUE(peer.start());
    expect_frame(peer.next(), kReady.type, kReady.body);
    peer.send(3);
    // A failed run closes the session with frame 4 like a good one; the reason tells them apart.
    expect_frame(peer.next(), 4, "{\"reason\":\"error\"}");
    peer.finish();
}

TEST(DebuggerSession, EndDebuggingLetsTheProgramRunWithoutEvents) {
    IdePeer peer(Files{{"main.kvo", kCalls}});
    ASSERT_TRUE(peer.compiled()) << peer.compile_output();
    ASSERT_TRUE(peer.start());
    expect_frame(peer.next(), kReady.type, kReady.body);
    peer.send(1, bp("main.kvo", 7));
    peer.send(3);
    expect_frame(peer.next(), 1, at("main.kvo", 7));
    peer.send(9);
    peer.try_send(3);  // never executed, if it arrives at all
    const ProgramRun& run = peer.finish();
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("total 6"), std::string::npos);
    // Type -1 stands for no frame at all: even the end of the run, announced by frame 4 in a live
    // session, stays silent here.
    EXPECT_EQ(peer.next(300).type, -1);
}

TEST(DebuggerSession, IdeClosingWhilePausedEndsTheSession) {
    // The two waits are different states: after ready no program line has run, while at the
    // breakpoint the program stands inside its loop. In both, losing the IDE has to release the
    // program, which runs on to its total and exits with 0.
    for (bool before_load : {true, false}) {
        SCOPED_TRACE(before_load ? "in the first wait" : "at a breakpoint");
        IdePeer peer(Files{{"main.kvo", kCalls}});
        ASSERT_TRUE(peer.compiled()) << peer.compile_output();
        ASSERT_TRUE(peer.start());
        expect_frame(peer.next(), kReady.type, kReady.body);
        if (!before_load) {
            peer.send(1, bp("main.kvo", 7));
            peer.send(3);
            expect_frame(peer.next(), 1, at("main.kvo", 7));
        }
        peer.close_connection();
        const ProgramRun& run = peer.finish();
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_NE(run.output.find("VM: The IDE closed the debugger pipe"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("total 6"), std::string::npos);
    }
}

TEST(DebuggerSession, VariableRequestsAnsweredPausedAndRunning) {
    // A long loop keeps the program running after continue.
    IdePeer peer(Files{{"main.kvo", "var s = 0;\nfor (var i = 0; i < 1000000; i++)\n  s = s + 1;\nend\nprintln(s);\n"}});
    ASSERT_TRUE(peer.compiled()) << peer.compile_output();
    ASSERT_TRUE(peer.start());
    expect_frame(peer.next(), kReady.type, kReady.body);
    // Requests are answered in the wait after ready too. No line has run, so the global s does not
    // exist yet, and the reply is a not-found node under its name.
    peer.send(7, "{\"request_id\":4,\"expression\":\"s\",\"path\":[{\"id\":\"s\"}]}");
    expect_frame(peer.next(), 7,
                 "{\"request_id\":4,\"s\":{\"value\":\"base variable 's' not found\",\"type\":\"variable_not_found\","
                 "\"scope\":\"unknown\"}}");
    // Sent without a body, so there are no parameters to read; the reply is an error and not
    // silence.
    peer.send(8);
    expect_frame(peer.next(), 8,
                 "{\"error\":{\"value\":\"missing page request parameters for path pagination\",\"type\":\"error\"}}");
    peer.send(3);
    // Asked while the loop runs, so no value is read: the error carries the request's id and says
    // that the program is running.
    peer.send(7, "{\"request_id\":5,\"expression\":\"s\",\"path\":[{\"id\":\"s\"}]}");
    peer.send(1, bp("main.kvo", 99));  // behind the request: must not wait for a pause
    Frame reply = peer.next();
    EXPECT_EQ(reply.type, 7);
    EXPECT_NE(reply.body.find("\"request_id\":5,\"error\":"), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find("running"), std::string::npos) << reply.body;
    expect_frame(peer.next(), 4, kNormal);
    peer.finish();
}

TEST(DebuggerSession, MissingOrDamagedDebugFileRunsWithoutPauses) {
    // The damaged text is well-formed JSON whose content does not hold: the offset exceeds a
    // signed 32-bit integer, and the mapping refers to file 0 of an empty source list.
    for (const char* damage : {"", "{ \"header\": { \"format\": \"KXRDEBUG\" }, \"sources\": [],"
                                   " \"functions\": [ { \"id\": 1, \"name\": \"f\", \"mappings\": "
                                   "[ { \"offset\": 4000000000, \"line\": 1, \"fileIndex\": 0 } ] } ] }"}) {
        IdePeer peer(Files{{"main.kvo", kCalls}});
        ASSERT_TRUE(peer.compiled()) << peer.compile_output();
        // The damage has to come after the compile and before the start. A text with a first
        // character overwrites the file; without one the file is deleted.
        if (*damage)
            std::ofstream(peer.folder() / "main.kxd") << damage;
        else
            fs::remove(peer.folder() / "main.kxd");
        ASSERT_TRUE(peer.start());
        expect_frame(peer.next(), kReady.type, kReady.body);
        peer.send(1, bp("main.kvo", 7));
        peer.send(3);
        expect_frame(peer.next(), 4, kNormal);
        const ProgramRun& run = peer.finish();
        EXPECT_NE(run.output.find("VM: Failed to load JSON debug file"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("total 6"), std::string::npos);
    }
}

TEST(DebuggerSession, StaleDebugFileIsReported) {
    IdePeer peer(Files{{"main.kvo", kCalls}});
    ASSERT_TRUE(peer.compiled()) << peer.compile_output();
    std::string text;
    {
        // The enclosing block closes the reader before the same file is written again.
        std::ifstream in(peer.folder() / "main.kxd");
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // 13 is the length of the searched key with its quotes, colon and space, so stamp is where the
    // number starts. The text from there to the next space gives way to 1000.
    const size_t stamp = text.find("\"timestamp\": ") + 13;
    text.replace(stamp, text.find(' ', stamp) - stamp, "1000");
    std::ofstream(peer.folder() / "main.kxd") << text;
    ASSERT_TRUE(peer.start());
    expect_frame(peer.next(), kReady.type, kReady.body);
    // A stale file is reported in the output, but the session itself still runs to its normal end.
    peer.send(3);
    expect_frame(peer.next(), 4, kNormal);
    EXPECT_NE(peer.finish().output.find("stale"), std::string::npos);
}

TEST(DebuggerSession, NoIdeListeningRunsWithoutDebugging) {
    IdePeer peer(Files{{"main.kvo", kCalls}});
    ASSERT_TRUE(peer.compiled()) << peer.compile_output();
    // With false no IDE listens, so there are no frames to read and the output alone shows that
    // the program ran.
    ASSERT_TRUE(peer.start({}, false));
    const ProgramRun& run = peer.finish();
    EXPECT_NE(run.output.find("VM: Error initializing debugger. Continuing without debugging."), std::string::npos);
    EXPECT_NE(run.output.find("total 6"), std::string::npos);
}

}  // namespace
