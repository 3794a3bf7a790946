// The pipe link and the debug session against the real KivoCompiler and KivoVM.
#include "DebugTestSupport.h"

#include "platform/pipe.h"
#include "shell/uDebuggerProtocol.h"

#include <csignal>
#include <unistd.h>

namespace {

// Line numbers matter below.
const QByteArray kNested =
    "func g(x)\n"                 // 1
    "  return x * 2;\n"           // 2
    "end\n"                       // 3
    "func f(x)\n"                 // 4
    "  var y = g(x);\n"           // 5
    "  return y + 1;\n"           // 6
    "end\n"                       // 7
    "var t = 0;\n"                // 8
    "t = f(1);\n"                 // 9
    "t = t + 1;\n"                // 10
    "println(\"total \", t);\n";  // 11

const QByteArray kForever =
    "var n = 0;\n"
    "while (true)\n"
    "  n = n + 1;\n"
    "end\n";

using DebugSession = DebugFixture;

}  // namespace

TEST(DebuggerComm, OneMessageIsOneFrame) {
    struct Case {
        const char* name;
        std::string message;
        bool ok;
        std::int32_t type;
        QByteArray body;
        const char* why;
    };
    // Builds the 5-byte head: the type, then the body length with its lowest byte first. A length
    // of 2000000 (0x1E8480) becomes 80 84 1E 00. The length is only a claim, so a case can state
    // one that its bytes do not match.
    auto head = [](std::uint8_t type, std::uint32_t n) {
        std::string h(5, '\0');
        h[0] = char(type);
        for (int i = 0; i < 4; ++i) h[1 + i] = char((n >> (8 * i)) & 0xFF);
        return h;
    };
    // In the last case the claim is true, but 5 + 65532 is 65537 bytes, one more than the buffer
    // holds. The accepted case with "xx" at its end shows that surplus bytes are cut off, not
    // refused.
    const Case cases[] = {
        {"empty body", head(4, 0), true, 4, "", ""},
        {"body", head(1, 2) + "{}", true, 1, "{}", ""},
        {"bytes past the claimed body are not part of it", head(7, 2) + "{}xx", true, 7, "{}", ""},
        {"shorter than the head", std::string("\x01\x02", 2), false, 0, "", "shorter than its 5-byte head"},
        {"claims more than it holds", head(7, 100) + "{}", false, 0, "", "claims 100 bytes but holds 2"},
        {"claims more than the largest body", head(7, 2000000) + "{}", false, 0, "", "claims 2000000 bytes"},
        {"over the buffer", head(7, 65532) + std::string(65532, 'x'), false, 0, "", "over the 65536-byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t type = 0;
        QByteArray body;
        QString why;
        EXPECT_EQ(TDebuggerComm::ParseFrame(c.message, type, body, why), c.ok);
        // Type and body are compared only for an accepted frame; a refused one is judged by its
        // reason.
        if (c.ok) {
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(body, c.body);
        } else {
            EXPECT_TRUE(why.contains(c.why)) << why.toStdString();
        }
    }
}

TEST(DebuggerComm, DisconnectWithoutConnectionDoesNothing) {
    TDebuggerComm comm;
    EXPECT_FALSE(comm.Disconnect());
    // With no connection a send reports false at once, as does a disconnect.
    EXPECT_FALSE(comm.SendFrame(CMD_CONTINUE, {}));
    EXPECT_FALSE(comm.Live());
}

// Every way a session can fail ends it exactly once, with a reason in the log.
TEST_F(DebugSession, EveryFailureEndsOnce) {
    write("main.kvo", kForever);
    ASSERT_EQ(compile(), "");
    struct Case {
        const char* name;
        QString vm;
        int connectLimitMs;
        bool started;
        const char* logText;
        QByteArray reason;
    };
    // The three cases fail at different points: before a process exists, after it ended by itself,
    // and while it lives on in silence. The last one shortens the limit to 300 ms, which the log
    // shows as 0.3 s.
    const Case cases[] = {
        {"the VM path missing", path("nowhere/KivoVM"), kConnectLimitMs, false, "KivoVM was not found at", ""},
        {"the VM ending before it connects", script("quits.sh", "exit 3"), kConnectLimitMs, true,
         "[Error starting the debugger] KivoVM ended before it connected to the debugger (exit code 3)",
         R"({"reason":"disconnected"})"},
        {"no connection within the limit", script("mute.sh", "exec sleep 30"), 300, true,
         "[Error starting the debugger] KivoVM did not connect to the debugger within 0.3 s",
         R"({"reason":"disconnected"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same session serves all the cases, so the records of the case before must go, or its
        // end would be counted again.
        events.clear();
        log.clear();
        session->Comm().ConnectLimitMs = c.connectLimitMs;
        EXPECT_EQ(session->StartSession(c.vm, program()), c.started);
        // The id is taken while the session is fresh, because it is needed after the end. Signal 0
        // delivers nothing and only asks whether that process still exists.
        const qint64 pid = session->Comm().ProcessId();
        if (c.started) {
            EXPECT_TRUE(session->DebugActive());
            ASSERT_TRUE(waitFor(EVENT_SESSION_END)) << joinedLog().toStdString();
            // Gives a second end event time to arrive; without this wait the count of one would
            // prove little.
            Settle(300);
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].Body, c.reason);
            // The stand-in's group is gone too.
            EXPECT_TRUE(WaitUntil([&] { return ::kill(pid_t(pid), 0) != 0; }, 5000));
        } else {
            // A start that is refused returns false and raises no event, so its reason is found
            // only in the log.
            EXPECT_TRUE(events.empty());
        }
        EXPECT_TRUE(logHas(c.logText)) << joinedLog().toStdString();
        EXPECT_FALSE(session->DebugActive());
    }
}

TEST_F(DebugSession, VmKilledWhilePausedOrRunningEndsOnce) {
    write("main.kvo", kForever);
    ASSERT_EQ(compile(), "");
    for (const bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        events.clear();
        session->RemoveBreakpoint("main.kvo", 3);
        if (paused) session->AddBreakpoint("main.kvo", 3);
        ASSERT_TRUE(session->StartSession(KIVO_VM_BINARY, program()));
        if (paused) {
            ASSERT_EQ(nextStop(), 3) << joinedLog().toStdString();
        } else {
            ASSERT_TRUE(waitFor(EVENT_READY));
            // The VM has reported ready; the short wait lets it get into the loop before it is
            // killed.
            Settle(100);
        }
        ::kill(pid_t(session->Comm().ProcessId()), SIGKILL);
        ASSERT_TRUE(waitFor(EVENT_SESSION_END));
        Settle(300);
        EXPECT_EQ(count(EVENT_SESSION_END), 1);
        const QByteArray reason = events.back().Body;
        // Either wording is accepted for a lost VM; what is fixed is that the end comes once and
        // leaves the session idle.
        EXPECT_TRUE(reason == R"({"reason":"disconnected"})" || reason == R"({"reason":"pipe_disconnected"})")
            << reason.toStdString();
        EXPECT_EQ(session->State(), TDebugState::Idle);
        EXPECT_GT(editor->cleared, 0);
    }
}

TEST_F(DebugSession, StepWhileRunningStopsAtTheNextLine) {
    write("main.kvo", kForever);
    ASSERT_EQ(compile(), "");
    ASSERT_TRUE(session->StartSession(KIVO_VM_BINARY, program()));
    ASSERT_TRUE(waitFor(EVENT_READY));
    Settle(100);
    ASSERT_TRUE(session->StepOver());
    const std::int32_t line = nextStop(3000);
    // The step reaches a loop that is already turning, so the stop may fall on the condition or on
    // the body.
    EXPECT_TRUE(line == 2 || line == 3) << line;
    EXPECT_EQ(session->State(), TDebugState::Paused);
}

TEST_F(DebugSession, BadFramesAreDroppedAndTheLinkReadsOn) {
    write("main.kxr", "not read by the stand-in");
    ASSERT_TRUE(session->StartSession(KIVO_FAKE_VM, program()));
    ASSERT_TRUE(WaitUntil([&] { return count(EVENT_STEP_DONE) == 1; })) << joinedLog().toStdString();
    EXPECT_EQ(session->CurrentLine(), 7);
    for (const char* why : {"shorter than its 5-byte head", "claims 100 bytes but holds 2",
                            "over the 65536-byte receive buffer"}) {
        EXPECT_TRUE(logHas(why)) << why << "\n" << joinedLog().toStdString();
    }
    // The pause whose body is no JSON still pauses and reaches the handler;
    // the unknown kind does not.
    std::vector<std::int32_t> kinds;
    for (const auto& e : events) kinds.push_back(e.Kind);
    // The whole list is compared, so a bad frame that got through would show as an extra kind and
    // a lost good one as a gap.
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{EVENT_READY, EVENT_BREAKPOINT_HIT, EVENT_STEP_DONE}));
    EXPECT_EQ(session->CurrentFile(), "main.kvo");
    // After the bad frames the link must still carry a command out and the end event back.
    ASSERT_TRUE(session->StepOver());
    ASSERT_TRUE(waitFor(EVENT_SESSION_END));
    Settle(300);
    EXPECT_EQ(count(EVENT_SESSION_END), 1);
    EXPECT_EQ(events.back().Body, R"({"reason":"normal"})");
}

TEST_F(DebugSession, RuntimeErrorEndsWithTheVmsReason) {
    write("main.kvo", "var a = [1];\nprintln(a[5]);\n");
    ASSERT_EQ(compile(), "");
    ASSERT_TRUE(session->StartSession(KIVO_VM_BINARY, program()));
    ASSERT_TRUE(waitFor(EVENT_SESSION_END)) << joinedLog().toStdString();
    Settle(300);
    EXPECT_EQ(count(EVENT_SESSION_END), 1);
    EXPECT_EQ(events.back().Body, R"({"reason":"error"})");
    // One ready event shows that the program was started and did not fail while connecting.
    EXPECT_EQ(count(EVENT_READY), 1);
}

TEST_F(DebugSession, ForeignPeerIsTurnedAway) {
    write("main.kvo", kNested);
    ASSERT_EQ(compile(), "");
    // The VM connects late, so that another process of ours comes first.
    const QString late = script("late.sh", "sleep 0.5\nexec \"" KIVO_VM_BINARY "\" \"$@\"");
    // The script ends in exec, which keeps the process id, so the VM that connects after half a
    // second is still the process this session started.
    ASSERT_TRUE(session->StartSession(late, program()));
    // Connects from the test's own process during that half second. It stays open until the test
    // ends, so the session has to get past it without its help.
    kivo::PipeConnection intruder;
    ASSERT_TRUE(kivo::PipeConnection::connect(("\\\\.\\pipe\\" + session->Comm().PipeName()).toStdString(),
                                              kivo::PipeMode::Message, intruder)
                    .ok());
    ASSERT_TRUE(WaitUntil([&] { return logHas("did not start"); }, 5000)) << joinedLog().toStdString();
    // The session waits on for its own VM, which runs the program to its end.
    ASSERT_TRUE(waitFor(EVENT_SESSION_END)) << joinedLog().toStdString();
    // The peer that was turned away caused no ready event; the single one belongs to the real VM.
    EXPECT_EQ(count(EVENT_READY), 1);
    EXPECT_EQ(events.back().Body, R"({"reason":"normal"})");
    // This line may reach the log later than the end event, so it is waited for instead of being
    // checked at once.
    EXPECT_TRUE(WaitUntil([&] { return logHas("KIVO VM execution ended."); }, 5000)) << joinedLog().toStdString();
}

TEST_F(DebugSession, RefusesFramesTheVmWouldDrop) {
    write("main.kvo", kForever);
    ASSERT_EQ(compile(), "");
    session->AddBreakpoint("main.kvo", 3);
    ASSERT_TRUE(session->StartSession(KIVO_VM_BINARY, program()));
    ASSERT_EQ(nextStop(), 3);
    // The 5-byte head counts towards the limit: 5 + 16380 is 16385, one byte too many. The send
    // below with 16379 makes exactly 16384 and passes.
    EXPECT_FALSE(session->Comm().SendFrame(CMD_GET_VARIABLE, QByteArray(16380, ' ')));
    EXPECT_TRUE(logHas("KivoVM reads frames of at most 16384 bytes")) << joinedLog().toStdString();
    EXPECT_TRUE(session->Comm().SendFrame(CMD_GET_VARIABLE, QByteArray(16379, ' ')));
    // Kept in the list, not sent.
    EXPECT_TRUE(session->AddBreakpoint(QString(600, 'a') + ".kvo", 1));
    // The name is 600 + 4 = 604 bytes long. Adding it still returns true, because the list accepts
    // what the VM cannot be sent.
    EXPECT_TRUE(logHas("KivoVM keeps file names of at most 511 bytes")) << joinedLog().toStdString();
    EXPECT_EQ(session->GetBreakpoints().size(), 2);
    EXPECT_TRUE(session->StopSession());
    EXPECT_FALSE(session->DebugActive());
    Settle(300);
    // A stop asked for by the user ends the session without an end event; the wait before this
    // leaves time for a stray one.
    EXPECT_EQ(count(EVENT_SESSION_END), 0);
}

TEST_F(DebugSession, BreakpointsReachTheVmAfterReadyThenOneContinue) {
    write("main.kvo", kNested);
    ASSERT_EQ(compile(), "");
    EXPECT_TRUE(session->AddBreakpoint("main.kvo", 9));
    // Adding the same file and line again returns false and leaves the list as it was.
    EXPECT_FALSE(session->AddBreakpoint("main.kvo", 9));
    EXPECT_TRUE(session->AddBreakpoint("main.kvo", 10));
    EXPECT_EQ(session->GetBreakpoints(), QStringList({"main.kvo|9", "main.kvo|10"}));
    // Without a session there is nothing to continue, so the call reports false.
    EXPECT_FALSE(session->Continue());
    ASSERT_TRUE(session->StartSession(KIVO_VM_BINARY, program()));
    EXPECT_EQ(nextStop(), 9) << joinedLog().toStdString();
    EXPECT_EQ(events.front().Kind, EVENT_READY);
    EXPECT_EQ(events.back().Kind, EVENT_BREAKPOINT_HIT);
    EXPECT_EQ(session->CurrentFile(), "main.kvo");
    // Removed while paused: line 10 no longer stops; added: line 11 does.
    EXPECT_TRUE(session->RemoveBreakpoint("main.kvo", 10));
    EXPECT_FALSE(session->RemoveBreakpoint("main.kvo", 10));
    EXPECT_TRUE(session->AddBreakpoint("main.kvo", 11));
    EXPECT_TRUE(session->Continue());
    EXPECT_EQ(nextStop(), 11);
    EXPECT_TRUE(session->Continue());
    ASSERT_TRUE(waitFor(EVENT_SESSION_END));
    Settle(300);
    EXPECT_EQ(count(EVENT_SESSION_END), 1);
    EXPECT_EQ(count(EVENT_READY), 1);
    EXPECT_EQ(events.back().Body, R"({"reason":"normal"})");
    EXPECT_FALSE(session->DebugActive());
    EXPECT_TRUE(WaitUntil([&] { return logHas("KIVO VM execution ended."); }, 5000));
}

TEST_F(DebugSession, StepsThroughNestedCalls) {
    write("main.kvo", kNested);
    ASSERT_EQ(compile(), "");
    session->AddBreakpoint("main.kvo", 9);
    ASSERT_TRUE(session->StartSession(KIVO_VM_BINARY, program()));
    ASSERT_EQ(nextStop(), 9);
    struct Step {
        const char* name;
        // A pointer to a member function lets the table name the command. It is called through
        // get() because smart pointers have no ->* operator of their own.
        bool (TDebugManager::*command)();
        std::int32_t line;
    };
    // Out of g, the rest of line 5 has run: f stops at its next line.
    const Step steps[] = {
        {"into f", &TDebugManager::StepInto, 5},    {"into g", &TDebugManager::StepInto, 2},
        {"out to f", &TDebugManager::StepOut, 6},   {"over, back in main", &TDebugManager::StepOver, 9},
        {"over in main", &TDebugManager::StepOver, 10},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const std::uint64_t generation = session->PauseGeneration();
        ASSERT_TRUE((session.get()->*s.command)());
        EXPECT_EQ(session->State(), TDebugState::Running);
        // The number grows as soon as the step is sent, so anything remembered with the old number
        // can be told to belong to an earlier pause.
        EXPECT_GT(session->PauseGeneration(), generation);
        EXPECT_EQ(nextStop(), s.line);
        EXPECT_EQ(events.back().Kind, EVENT_STEP_DONE);
    }
    EXPECT_TRUE(session->StopSession());
    EXPECT_FALSE(session->DebugActive());
    // Once the session is stopped, a step is refused instead of waiting for a VM that is gone.
    EXPECT_FALSE(session->StepOver());
    Settle(300);
    EXPECT_EQ(count(EVENT_SESSION_END), 0);
}

TEST_F(DebugSession, StopsInAnImportedFileOfASubFolder) {
    write("lib/util.kvo",
          "func twice(x)\n"     // 1
          "  var r = x * 2;\n"  // 2
          "  return r;\n"       // 3
          "end\n");
    write("main.kvo", "import \"lib/util.kvo\"\nprintln(\"got \", twice(4));\n");
    ASSERT_EQ(compile(), "");
    // The breakpoint is given by its full path, although the program imports the file by a
    // relative one; both must lead to the same file.
    session->AddBreakpoint(path("lib/util.kvo"), 2);
    ASSERT_TRUE(session->StartSession(KIVO_VM_BINARY, program()));
    ASSERT_EQ(nextStop(), 2) << joinedLog().toStdString();
    EXPECT_TRUE(session->CurrentFile().endsWith("util.kvo")) << session->CurrentFile().toStdString();
    EXPECT_TRUE(session->Continue());
    ASSERT_TRUE(waitFor(EVENT_SESSION_END));
    EXPECT_TRUE(WaitUntil([&] { return logHas("KIVO VM execution ended."); }, 5000)) << joinedLog().toStdString();
}
