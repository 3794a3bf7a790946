// A body line is hit once for each pass that runs it: a loop's closing code
// and the code that no statement runs (a scope close, the implicit return)
// never start a position on a line that did not run. In every run mode.
#include "ide_peer.h"

#include <string_view>

namespace {

// Runs small scripts in the debugger through an IdePeer and checks exactly which lines stop, for
// each loop form and each run mode. Session compiles and starts a script and takes the ready event
// (5), after which a test sends breakpoints (1), continues (3) or steps over (4). What comes back
// is a breakpoint hit (1), a finished step (2) or the end (4), so the same number means different
// things in each direction. Breakpoints must be sent before the first continue, or the script may
// run past them.
const std::string kNormal = "{\"reason\":\"normal\"}";

// Three passes each; "@" stands for what the loop's body needs around it.
struct Loop {
    const char* name;
    // Put in place of the "@" line, so it must fit on one line or the line numbers noted beside
    // the scripts shift.
    const char* header;
};
// The while and until forms count with the t of the script: the body runs for t = 0, 1 and 2 and
// ends at 3. A script used with them must therefore start t at 0 and add 1 in each pass, continue
// included.
const Loop kLoops[] = {{"for", "for (var i = 0; i < 3; i++)"},
                       {"foreach", "foreach (var x in [1, 2, 3])"},
                       {"while", "while (t < 3)"},
                       {"until", "until (t >= 3)"}};

// Only the first "@" is replaced, and there must be one: without it, find gives npos and replace
// throws out_of_range.
std::string program(std::string text, const char* header) {
    const size_t at = text.find('@');
    return text.replace(at, 1, header);
}

// A line of 0 leaves the body unchecked, as for the end event, which carries a reason instead of a
// position.
Frame expect_event(IdePeer& peer, int type, int line) {
    Frame f = peer.next();
    EXPECT_EQ(f.type, type) << f.body;
    if (line > 0) {
        EXPECT_EQ(f.body, at("main.kvo", line));
    }
    return f;
}

class Session {
public:
    // A constructor cannot use ASSERT macros, so a failed compile or start is recorded and
    // execution goes on. Once it returns normally, the ready event has been consumed and the next
    // event belongs to the test.
    Session(const std::string& source, const RunMode& mode) : peer_(Files{{"main.kvo", source}}, mode.compile) {
        EXPECT_TRUE(peer_.compiled()) << peer_.compile_output();
        EXPECT_TRUE(peer_.start(mode.env));
        EXPECT_EQ(peer_.next().type, 5);
    }
    IdePeer& peer() { return peer_; }
    // Continues until the end, counting the hits (all on line).
    int hits_to_end(int line) {
        int hits = 0;
        for (;;) {
            peer_.send(3);
            Frame f = peer_.next();
            // Any event other than a hit ends the count, and it must then be the normal end.
            if (f.type != 1) {
                EXPECT_EQ(f.type, 4) << f.body;
                EXPECT_EQ(f.body, kNormal);
                return hits;
            }
            EXPECT_EQ(f.body, at("main.kvo", line));
            // A script that keeps stopping is given up after 11 hits, so that the caller's count
            // fails instead of the test running on.
            if (++hits > 10) return hits;
        }
    }
    std::string finish() { return peer_.finish().output; }

private:
    IdePeer peer_;
};

// Adding 0 gives the body a last line of its own without changing t, which the loops count with,
// so the script still prints "after 3".
const char* const kBody =
    "var t = 0;\n"              // 1
    "@\n"                       // 2
    "  t = t + 1;\n"            // 3
    "  t = t + 0;\n"            // 4
    "end\n"                     // 5
    "println(\"after \", t);\n";  // 6

TEST(LoopLines, LastBodyLineIsHitOncePerPassAndStepsLeaveByTheLoopLine) {
    SKIP_WHEN_EVERY_OWN_MODE_RAN_ELSEWHERE();
    for (const RunMode& mode : own_run_modes())
        for (const Loop& loop : kLoops) {
            SCOPED_TRACE(std::string(mode.name) + ", " + loop.name);
            {
                // The inner block ends this session before the next one starts the same script.
                Session s(program(kBody, loop.header), mode);
                s.peer().send(1, at("main.kvo", 4));
                EXPECT_EQ(s.hits_to_end(4), 3);
                EXPECT_NE(s.finish().find("after 3"), std::string::npos);
            }
            Session s(program(kBody, loop.header), mode);
            s.peer().send(1, at("main.kvo", 4));
            for (int pass = 0; pass < 3; ++pass) {
                s.peer().send(3);
                expect_event(s.peer(), 1, 4);
            }
            s.peer().send(4);
            expect_event(s.peer(), 2, 2);
            s.peer().send(4);
            expect_event(s.peer(), 2, 6);
            s.peer().send(3);
            expect_event(s.peer(), 4, 0);
            s.finish();
        }
}

TEST(LoopLines, BreakContinueAndATrailingIfRunTheLinesTheyRun) {
    SKIP_WHEN_EVERY_OWN_MODE_RAN_ELSEWHERE();
    const char* const jumps =
        "var t = 0;\n"                        // 1
        "@\n"                                 // 2
        "  t = t + 1;\n"                      // 3
        "  if (t == 2) then %; end\n"         // 4
        "  t = t + 0;\n"                      // 5
        "end\n"                               // 6
        "println(\"after \", t);\n";          // 7
    const char* const trailing_if =
        "var t = 0;\n"                        // 1
        "@\n"                                 // 2
        "  t = t + 1;\n"                      // 3
        "  if (t == 2) then\n"                // 4
        "    println(\"two\");\n"             // 5
        "  end\n"                             // 6
        "end\n"                               // 7
        "println(\"after \", t);\n";          // 8
    for (const RunMode& mode : own_run_modes())
        for (const Loop& loop : kLoops) {
            SCOPED_TRACE(std::string(mode.name) + ", " + loop.name);
            for (auto [word, hits] : {std::pair<const char*, int>{"continue", 2}, {"break", 1}}) {
                SCOPED_TRACE(word);
                std::string text = program(jumps, loop.header);
                text.replace(text.find('%'), 1, word);
                Session s(text, mode);
                s.peer().send(1, at("main.kvo", 5));
                EXPECT_EQ(s.hits_to_end(5), hits);
            }
            Session s(program(trailing_if, loop.header), mode);
            s.peer().send(1, at("main.kvo", 5));
            EXPECT_EQ(s.hits_to_end(5), 1);
            EXPECT_NE(s.finish().find("after 3"), std::string::npos);
        }
}

TEST(LoopLines, ALoopInAFunctionWithLocalsAfterIt) {
    SKIP_WHEN_EVERY_OWN_MODE_RAN_ELSEWHERE();
    const char* const in_function =
        "func f()\n"                          // 1
        "  var t = 0;\n"                      // 2
        "  @\n"                               // 3
        "    t = t + 1;\n"                    // 4
        "    t = t + 0;\n"                    // 5
        "  end\n"                             // 6
        "  var u = t * 2;\n"                  // 7
        "  return u;\n"                       // 8
        "end\n"                               // 9
        "println(f());\n";                    // 10
    for (const RunMode& mode : own_run_modes())
        for (const Loop& loop : kLoops) {
            SCOPED_TRACE(std::string(mode.name) + ", " + loop.name);
            Session s(program(in_function, loop.header), mode);
            s.peer().send(1, at("main.kvo", 5));
            for (int pass = 0; pass < 3; ++pass) {
                s.peer().send(3);
                expect_event(s.peer(), 1, 5);
            }
            s.peer().send(4);
            // The same path as at top level, but inside a function: from the last body line to the
            // loop line, then past the loop to the local declared after it.
            expect_event(s.peer(), 2, 3);
            s.peer().send(4);
            expect_event(s.peer(), 2, 7);
            s.peer().send(3);
            expect_event(s.peer(), 4, 0);
            const std::string out = s.finish();
            // t ends at 3 and u is 6. The newlines around it make sure that 6 is a whole line of
            // output and not part of another number.
            EXPECT_NE(out.find("\n6\n"), std::string::npos) << out;
        }
}

// The if that ends a function jumps to its implicit return when not taken.
TEST(LoopLines, AFunctionsLastIfNotTakenNeverStopsOnItsBranch) {
    SKIP_WHEN_EVERY_OWN_MODE_RAN_ELSEWHERE();
    const char* const source =
        "func g(x)\n"              // 1
        "  var y = 1;\n"           // 2
        "  if (x) then\n"          // 3
        "    println(y);\n"        // 4
        "  end\n"                  // 5
        "end\n"                    // 6
        "g(false);\n"              // 7
        "g(false);\n"              // 8
        "println(\"done\");\n";    // 9
    for (const RunMode& mode : own_run_modes()) {
        SCOPED_TRACE(mode.name);
        {
            Session s(source, mode);
            s.peer().send(1, at("main.kvo", 4));
            // Both calls pass false, so the branch never runs, and its line must not stop when the
            // function returns over it.
            EXPECT_EQ(s.hits_to_end(4), 0);
        }
        // Step Over from the function's last line that runs goes to the caller.
        Session s(source, mode);
        s.peer().send(1, at("main.kvo", 3));
        s.peer().send(3);
        expect_event(s.peer(), 1, 3);
        s.peer().send(4);
        expect_event(s.peer(), 2, 7);
        s.peer().send(4);
        expect_event(s.peer(), 2, 8);
        s.peer().send(3);
        expect_event(s.peer(), 1, 3);
        // The stop just taken was the second and last one, so no further hit follows before the
        // end.
        EXPECT_EQ(s.hits_to_end(3), 0);
        EXPECT_NE(s.finish().find("done"), std::string::npos);
    }
}

}  // namespace
