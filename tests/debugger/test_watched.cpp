// Functions with a breakpoint run under the hook, the others without it:
// stops, steps, recursion, a breakpoint added while an unwatched function
// runs, and an exception unwinding through both kinds.
#include "ide_peer.h"

#include <fstream>

namespace {

// The whole body is compared with this text, so a run that ends for another reason fails the
// check.
const std::string kNormal = "{\"reason\":\"normal\"}";

// Takes exactly one frame from the peer and checks it, so calls must follow the order in which the
// frames arrive. An extra or missing stop shows up as a mismatch at the next call. Type 1 is a
// stop at a breakpoint, 2 a stop after a step and 4 the end of the run. The checks are EXPECTs, so
// the test goes on after a mismatch.
void expect(IdePeer& peer, int type, int line) {
    const Frame f = peer.next();
    EXPECT_EQ(f.type, type) << f.body;
    // The end of a run carries a reason instead of a position, so line is ignored here and callers
    // pass 0.
    if (type == 4) {
        EXPECT_EQ(f.body, kNormal);
    } else {
        EXPECT_EQ(f.body, at("main.kvo", line));
    }
}

// One pass of the loop calls rec(2), rec(1), rec(0) and then watched(0), so watched() runs once
// per pass. It computes 0 * 2 + 0 + 1 = 1, and the two outer rec() calls add 1 each, giving 3.
// Three passes make the total 9 that the tests look for. The numbers at the right are the script
// lines used in the breakpoints, so a line added to the script shifts them.
const char* const kCalls =
    "func leaf(x)\n"                    // 1
    "  return x * 2;\n"                 // 2
    "end\n"                             // 3
    "func watched(n)\n"                 // 4
    "  var r = leaf(n) + 0;\n"          // 5
    "  r = r + 1;\n"                    // 6
    "  return r;\n"                     // 7
    "end\n"                             // 8
    "func rec(n)\n"                     // 9
    "  if (n == 0) then\n"              // 10
    "    return watched(0);\n"          // 11
    "  end\n"                           // 12
    "  return rec(n - 1) + 1;\n"        // 13
    "end\n"                             // 14
    "var total = 0;\n"                  // 15
    "for (var i = 0; i < 3; i++)\n"     // 16
    "  total = total + rec(2);\n"       // 17
    "end\n"                             // 18
    "println(\"total \", total);\n";    // 19

TEST(Watched, BreakpointsBehindRecursionAndUnwatchedCallsAreHitOncePerCall) {
    IdePeer peer(Files{{"main.kvo", kCalls}});
    ASSERT_TRUE(peer.compiled()) << peer.compile_output();
    ASSERT_TRUE(peer.start());
    // The first frame after the start has to be read before anything else, or the next expect()
    // would receive it in place of a stop. The breakpoint goes out before the first continue (3),
    // so it already counts in the first pass.
    ASSERT_EQ(peer.next().type, 5);
    peer.send(1, at("main.kvo", 6));
    for (int pass = 0; pass < 3; ++pass) {
        peer.send(3);
        expect(peer, 1, 6);
    }
    peer.send(3);
    expect(peer, 4, 0);
    EXPECT_NE(peer.finish().output.find("total 9"), std::string::npos);
}

TEST(Watched, StepsIntoAndOutOfUnwatchedCodeAndBack) {
    IdePeer peer(Files{{"main.kvo", kCalls}});
    ASSERT_TRUE(peer.compiled()) << peer.compile_output();
    ASSERT_TRUE(peer.start());
    ASSERT_EQ(peer.next().type, 5);
    peer.send(1, at("main.kvo", 5));
    peer.send(3);
    expect(peer, 1, 5);
    peer.send(5);  // into leaf, which holds no breakpoint
    expect(peer, 2, 2);
    peer.send(6);  // out to the caller's line
    expect(peer, 2, 5);
    peer.send(4);
    expect(peer, 2, 6);
    peer.send(4);
    expect(peer, 2, 7);
    peer.send(4);  // over the return: in the unwatched caller
    expect(peer, 2, 11);
    // Continue: the breakpoint is hit on the next two passes only.
    peer.send(3);
    expect(peer, 1, 5);
    peer.send(3);
    expect(peer, 1, 5);
    peer.send(3);
    expect(peer, 4, 0);
    EXPECT_NE(peer.finish().output.find("total 9"), std::string::npos);
}

// Commands run in order: once a later request is answered, the breakpoints
// sent before it are in.
void confirm_taken_in(IdePeer& peer) {
    peer.send(7, "{\"request_id\":1,\"expression\":\"k\",\"path\":[{\"id\":\"k\"}]}");
    EXPECT_EQ(peer.next().type, 7);
}

// spin() runs until the test creates the file "go": the breakpoint always
// arrives while it runs, however fast the build.
const char* const kSpinThenTarget =
    "use File\n"                                       // 1
    "func spin()\n"                                     // 2
    "  var k = 0;\n"                                    // 3
    "  while (!File.exists(\"go\")) k = k + 1; end\n"   // 4
    "  return 2;\n"                                     // 5
    "end\n"                                             // 6
    "func target()\n"                                   // 7
    "  return 1;\n"                                     // 8
    "end\n"                                             // 9
    "var a = spin();\n"                                 // 10
    "var b = target();\n"                               // 11
    "println(\"sum \", a + b);\n";                      // 12

TEST(Watched, ABreakpointAddedWhileAnUnwatchedFunctionRunsIsHit) {
    // In the function that runs (taken in at its loop's poll), and in the one it calls next.
    for (int line : {4, 8}) {
        SCOPED_TRACE(line);
        IdePeer peer(Files{{"main.kvo", kSpinThenTarget}});
        ASSERT_TRUE(peer.compiled()) << peer.compile_output();
        ASSERT_TRUE(peer.start());
        ASSERT_EQ(peer.next().type, 5);
        // The script has 12 lines, so this breakpoint can never be hit. It makes the run start
        // with a breakpoint set while spin() and target() have none.
        peer.send(1, at("main.kvo", 99));  // armed, in no function
        peer.send(3);
        peer.send(1, at("main.kvo", line));
        // At line 4 the loop cannot end before it stops there; target() must
        // not be reached before its breakpoint is in.
        if (line == 8) {
            confirm_taken_in(peer);
            std::ofstream(peer.folder() / "go") << "";
        }
        expect(peer, 1, line);
        peer.send(2, at("main.kvo", line));
        // The script is stopped inside the loop here, so the file is in place before the continue
        // below and the loop can end. Without it the run would never finish.
        if (line == 4) std::ofstream(peer.folder() / "go") << "";
        peer.send(3);
        expect(peer, 4, 0);
        EXPECT_NE(peer.finish().output.find("sum 3"), std::string::npos);
    }
}

// An operator method is called by the VM's helper, not by a call instruction.
TEST(Watched, AnOperatorMethodCalledFromUnwatchedCodeStops) {
    const char* const source =
        "class Num\n"                            // 1
        "  def init(v)\n"                        // 2
        "    this.v = v;\n"                      // 3
        "  end\n"                                // 4
        "  operator +(a, b)\n"                   // 5
        "    return Num(a.v + b.v);\n"           // 6
        "  end\n"                                // 7
        "end\n"                                  // 8
        "func sum(a, b)\n"                       // 9
        "  return a + b;\n"                      // 10
        "end\n"                                  // 11
        "var s = sum(Num(1), Num(2));\n"         // 12
        "s = sum(s, Num(3));\n"                  // 13
        "println(\"v \", s.v);\n";             // 14
    IdePeer peer(Files{{"main.kvo", source}});
    ASSERT_TRUE(peer.compiled()) << peer.compile_output();
    ASSERT_TRUE(peer.start());
    ASSERT_EQ(peer.next().type, 5);
    peer.send(1, at("main.kvo", 6));
    for (int call = 0; call < 2; ++call) {
        peer.send(3);
        expect(peer, 1, 6);
    }
    peer.send(3);
    expect(peer, 4, 0);
    EXPECT_NE(peer.finish().output.find("v 6"), std::string::npos);
}

TEST(Watched, AnExceptionUnwindsThroughUnwatchedAndWatchedFunctions) {
    const char* const source =
        "func boom()\n"                     // 1
        "  var bad = \"a\" + 1;\n"          // 2
        "  return bad;\n"                   // 3
        "end\n"                             // 4
        "func middle()\n"                   // 5
        "  var r = boom();\n"               // 6
        "  return r;\n"                     // 7
        "end\n"                             // 8
        "try\n"                             // 9
        "  middle();\n"                     // 10
        "catch (var e)\n"                   // 11
        "  println(\"caught\");\n"          // 12
        "end\n"                             // 13
        "println(\"end\");\n";              // 14
    for (bool middle_watched : {false, true}) {
        SCOPED_TRACE(middle_watched ? "middle watched" : "only the catch watched");
        IdePeer peer(Files{{"main.kvo", source}});
        ASSERT_TRUE(peer.compiled()) << peer.compile_output();
        ASSERT_TRUE(peer.start());
        ASSERT_EQ(peer.next().type, 5);
        if (middle_watched) peer.send(1, at("main.kvo", 7));
        peer.send(1, at("main.kvo", 12));
        peer.send(3);
        expect(peer, 1, 12);
        peer.send(4);
        expect(peer, 2, 14);
        peer.send(3);
        expect(peer, 4, 0);
        const std::string out = peer.finish().output;
        EXPECT_NE(out.find("caught"), std::string::npos) << out;
    }
}

// Marked code checks only where a breakpoint's line can begin anew and
// where control leaves it; each case counts the hits of one breakpoint.
TEST(Watched, ABreakpointLineIsHitOnceEachTimeItIsReachedAnew) {
    SKIP_WHEN_EVERY_OWN_MODE_RAN_ELSEWHERE();
    // The script, the breakpoint's line, the exact number of stops there and a text that the
    // output must contain.
    struct Case {
        const char* name;
        const char* source;
        int line;
        int hits;
        const char* output;
    };
    const Case cases[] = {
        {"left through code without a line of its own",
         "var y = 0;\n"                                   // 1
         "func f(x)\n"                                    // 2
         "  if (x) then\n"                                // 3
         "    y = y + 1;\n"                               // 4
         "  end\n"                                        // 5
         "end\n"                                          // 6
         "for (var i = 0; i < 3; i++) f(true); end\n"     // 7
         "println(\"y \", y);\n",                         // 8
         4, 3, "y 3"},
        {"a recursion on one line",
         "func r(n) if (n > 0) then r(n - 1); end end\n"  // 1
         "for (var i = 0; i < 3; i++)\n"                  // 2
         "  r(3);\n"                                      // 3
         "end\n"                                          // 4
         "println(\"done\");\n",                          // 5
         // The definition runs on that line too, then each call from outside.
         1, 4, "done"},
        {"the line that recurses",
         "func r(n)\n"                                    // 1
         "  if (n == 0) then\n"                           // 2
         "    return 0;\n"                                // 3
         "  end\n"                                        // 4
         "  return r(n - 1) + 1;\n"                       // 5
         "end\n"                                          // 6
         "var v = r(3);\n"                                // 7
         "println(\"r \", v);\n",                         // 8
         5, 3, "r 3"},
        {"a one-line loop whose operator method comes back into it",
         "class Num\n"                                    // 1
         "  def init(v) this.v = v; end\n"                // 2
         "  operator +(a, b)\n"                           // 3
         "    return Num(a.v + b.v);\n"                   // 4
         "  end\n"                                        // 5
         "end\n"                                          // 6
         "var s = Num(0); var k = 0;\n"                   // 7
         "while (k < 3) s = s + Num(1); k = k + 1; end\n" // 8
         "println(\"v \", s.v);\n",                       // 9
         8, 1, "v 3"},
        {"a for loop's own line, once before each pass and once at its end",
         "var t = 0;\n"                                   // 1
         "for (var i = 0; i < 3; i++)\n"                  // 2
         "  t = t + i;\n"                                 // 3
         "end\n"                                          // 4
         "println(\"t \", t);\n",                         // 5
         2, 4, "t 3"},
    };
    for (const Case& c : cases)
        for (const RunMode& mode : own_run_modes()) {
            SCOPED_TRACE(std::string(c.name) + ", " + mode.name);
            IdePeer peer(Files{{"main.kvo", c.source}}, mode.compile);
            ASSERT_TRUE(peer.compiled()) << peer.compile_output();
            ASSERT_TRUE(peer.start(mode.env));
            ASSERT_EQ(peer.next().type, 5);
            peer.send(1, at("main.kvo", c.line));
            // Too few hits bring the end frame inside this loop, and too many bring a stop after
            // it, so the count is checked exactly.
            for (int hit = 0; hit < c.hits; ++hit) {
                peer.send(3);
                expect(peer, 1, c.line);
            }
            peer.send(3);
            expect(peer, 4, 0);
            const std::string out = peer.finish().output;
            EXPECT_NE(out.find(c.output), std::string::npos) << out;
        }
}

// The breakpoints change while an unwatched function runs: the function
// already watched keeps its own.
TEST(Watched, AWatchedFunctionCalledAfterTheBreakpointsChangedStops) {
    IdePeer peer(Files{{"main.kvo", kSpinThenTarget}});
    ASSERT_TRUE(peer.compiled()) << peer.compile_output();
    ASSERT_TRUE(peer.start());
    ASSERT_EQ(peer.next().type, 5);
    peer.send(1, at("main.kvo", 8));
    peer.send(3);
    peer.send(1, at("main.kvo", 99));
    // spin() cannot return until the file exists, so target() is certain to be called after the
    // change and not before it.
    confirm_taken_in(peer);
    std::ofstream(peer.folder() / "go") << "";
    expect(peer, 1, 8);
    peer.send(3);
    expect(peer, 4, 0);
    EXPECT_NE(peer.finish().output.find("sum 3"), std::string::npos);
}

}  // namespace
