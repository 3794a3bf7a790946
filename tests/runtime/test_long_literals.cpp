// List and map literals longer than the value stack is deep: the compiler
// builds them in parts, and they hold every item, in order, in every run mode.
#include "compiled_program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using LongLiterals = CompiledProgram;

// A literal of n items (or n pairs) written out, and what the program prints
// about it.
struct Literal {
    std::string source;
    std::string expected;
};

// Items are calls of next(), so the order they run in shows in the values.
Literal list_of(int n) {
    std::string name = "l" + std::to_string(n);
    std::string s = "var " + name + " = [";
    long long sum = 0;
    for (int i = 0; i < n; ++i) {
        s += (i ? ", " : "") + std::string("next()");
        sum += i;
    }
    s += "];\nprintln(" + name + ".size(), \" \", " + name + "[0], \" \", " + name + "[" + std::to_string(n - 1) +
         "], \" \", total(" + name + "));\n";
    return {s, std::to_string(n) + " 0 " + std::to_string(n - 1) + " " + std::to_string(sum) + "\n"};
}

Literal map_of(int n) {
    std::string name = "m" + std::to_string(n);
    std::string s = "var " + name + " = {";
    for (int i = 0; i < n; ++i) s += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": next()";
    s += "};\nprintln(" + name + ".size(), \" \", " + name + "[\"k0\"], \" \", " + name + "[\"k" +
         std::to_string(n - 1) + "\"]);\n";
    return {s, std::to_string(n) + " 0 " + std::to_string(n - 1) + "\n"};
}

const char* const kPrelude =
    "var counter = 0;\n"
    "func next()\n  counter = counter + 1;\n  return counter - 1;\nend\n"
    "func total(l)\n  var t = 0;\n  foreach (var x in l)\n    t = t + x;\n  end\n  return t;\nend\n";

}  // namespace

TEST_F(LongLiterals, EveryItemInOrderInEveryRunMode) {
    std::string source;
    std::string expected;
    for (int n : {255, 256, 300, 5000}) {
        const Literal l = list_of(n);
        source += "counter = 0;\n" + l.source;
        expected += l.expected;
    }
    for (int n : {127, 128, 300, 5000}) {
        const Literal m = map_of(n);
        source += "counter = 0;\n" + m.source;
        expected += m.expected;
    }
    // Deeper in the stack, inside a literal, with a later key replacing an earlier one.
    source +=
        "func deep(d)\n  if (d > 0) then\n    return deep(d - 1);\n  end\n  counter = 0;\n"
        "  return [[" + std::string(299, ' ') + "next()";
    for (int i = 1; i < 300; ++i) source += ", next()";
    source += "], {\"a\": 1";
    for (int i = 0; i < 200; ++i) source += ", \"k" + std::to_string(i) + "\": " + std::to_string(i);
    source += ", \"a\": 2}];\nend\nvar d = deep(20);\nprintln(d[0].size(), \" \", d[0][299], \" \", d[1].size(), \" \", d[1][\"a\"]);\n";
    expected += "300 299 201 2\n";
    // A key that cannot be one, far into the literal, is an error the program catches.
    source += "try\n  var bad = {";
    for (int i = 0; i < 200; ++i) source += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    source += "[1]: 2};\ncatch (var e)\n  println(\"caught\");\nend\n";
    expected += "caught\n";

    for (const RunMode& mode : kRunModes) {
        SCOPED_TRACE(mode.name);
        ProgramRun r = run_in(mode, kPrelude + source);
        EXPECT_EQ(r.exit_code, 0) << r.output.substr(0, 3000);
        EXPECT_NE(r.output.find("Checksum verified successfully\n" + expected), std::string::npos)
            << r.output.substr(0, 3000);
    }
}
