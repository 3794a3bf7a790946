// What the table answers for a name seen from a place, and what the analyzer
// records from a program: checked against what the programs do.
#include "SemanticTestSupport.h"
#include "language/uTypeInferenceAnalyzer.h"

#include <gtest/gtest.h>

using namespace langtest;

namespace {

TTypeInferenceEntry Fact(const std::string& name, const std::string& type, TInferredTypeKind kind, int line,
                         const std::string& scope, int fileId = 1) {
    TTypeInferenceEntry e;
    e.Name = name;
    e.TypeName = type;
    e.Kind = kind;
    e.Line = line;
    e.Column = 1;
    e.ScopePath = scope;
    e.FileId = fileId;
    return e;
}

std::string Found(const TTypeInferenceTable& t, const std::string& name, const std::string& scope, int line,
                  int fileId = 1) {
    TTypeInferenceEntry e;
    return t.FindEntry(name, scope, line, 1, fileId, e) ? e.TypeName : "-";
}

TEST(TypeInferenceTable, BestFactForAPlace) {
    TTypeInferenceTable t;
    t.AddEntry(Fact("g", "Ship", itkClass, 10, "Root"));
    // A global assigned below a function is known inside it, not above it at the top.
    EXPECT_EQ(Found(t, "g", "Root.f", 5), "Ship");
    EXPECT_EQ(Found(t, "g", "Root", 5), "-");
    EXPECT_EQ(Found(t, "g", "Root", 11), "Ship");
    // The non-nil fact wins at equal depth, though it is earlier.
    t.AddEntry(Fact("g", "Nil", itkNil, 12, "Root"));
    EXPECT_EQ(Found(t, "g", "Root", 13), "Ship");
    // A global of another file is seen from anywhere; a local of another file never.
    t.AddEntry(Fact("o", "Rock", itkClass, 50, "Root", 2));
    t.AddEntry(Fact("l", "Rock", itkClass, 1, "Root.f", 2));
    EXPECT_EQ(Found(t, "o", "Root", 1), "Rock");
    EXPECT_EQ(Found(t, "l", "Root.f", 5), "-");
    EXPECT_EQ(Found(t, "l", "Root.f", 5, -1), "Rock");
    // Same place twice: replaced; on a locked file the first one stays.
    t.AddEntry(Fact("g", "Boat", itkClass, 10, "Root"));
    EXPECT_EQ(Found(t, "g", "Root", 11), "Boat");
    t.SetFileLocked(1, true);
    t.AddEntry(Fact("g", "Raft", itkClass, 10, "Root"));
    EXPECT_EQ(Found(t, "g", "Root", 11), "Boat");
    t.SetFileLocked(1, false);
    // Purge keeps only what the last analysis touched.
    t.ClearTouchMarks(1);
    t.AddEntry(Fact("g", "Boat", itkClass, 10, "Root"));
    t.PurgeUntouchedEntries(1);
    EXPECT_EQ(Found(t, "g", "Root", 13), "Boat");
    EXPECT_EQ(t.EntriesOf("g").size(), 1u);
}

// A long list of one name (a loop variable of every function) keeps the rules
// of a short one: a fact at a place is replaced, two scopes at one place stay
// two facts, a purge keeps what was touched; and its version tells changes.
TEST(TypeInferenceTable, ALongListOfOneNameKeepsTheRules) {
    TTypeInferenceTable t;
    for (int line = 1; line <= 100; ++line) t.AddEntry(Fact("i", "Integer", itkInteger, line, "Root.f"));
    t.AddEntry(Fact("i", "String", itkString, 50, "Root.g"));
    ASSERT_EQ(t.EntriesOf("i").size(), 101u);
    const std::uint64_t v = t.NameVersion("i");
    // The same facts again: nothing changes, not even the version.
    t.ClearTouchMarks(1);
    for (int line = 1; line <= 100; ++line) t.AddEntry(Fact("i", "Integer", itkInteger, line, "Root.f"));
    EXPECT_EQ(t.NameVersion("i"), v);
    t.AddEntry(Fact("i", "Float", itkFloat, 70, "Root.f"));
    EXPECT_NE(t.NameVersion("i"), v);
    EXPECT_EQ(t.EntriesOf("i").size(), 101u);
    EXPECT_EQ(Found(t, "i", "Root.f", 70), "Float");
    EXPECT_EQ(Found(t, "i", "Root.g", 51), "String");
    // Root.g's fact was not touched by the last analysis.
    t.PurgeUntouchedEntries(1);
    EXPECT_EQ(t.EntriesOf("i").size(), 100u);
    EXPECT_EQ(Found(t, "i", "Root.g", 51), "-");
    // Shorter than before and long again: places are found after the purge too.
    t.AddEntry(Fact("i", "Boolean", itkBoolean, 20, "Root.f"));
    EXPECT_EQ(t.EntriesOf("i").size(), 100u);
    EXPECT_EQ(Found(t, "i", "Root.f", 20), "Boolean");
    EXPECT_EQ(t.NameVersion("absent"), 0u);
}

class TypeInferenceTest : public LanguageTest {
protected:
    // Analyses one text; FindEntry at (line, column) inside it.
    std::string At(const std::string& text, const std::string& name, int line, int column) {
        Tree = Parse(text);
        Analyzer.SetProjectTypeNames(std::vector<std::string>{"Ship", "Time"}, {"P"}, {"Color"});
        Analyzer.AnalyzeFile(Tree.get(), "t.kvo", kFile);
        TTypeInferenceEntry e;
        if (!Table.FindEntry(name, ScopePathAt(Tree.get(), line, column), line, column, kFile, e)) return "-";
        return std::string(KindCaption(e.Kind)) + " " + e.TypeName + (e.ElementTypeName.empty() ? "" : " of " + e.ElementTypeName);
    }
    TTypeInferenceTable Table;
    TTypeInferenceAnalyzer Analyzer{Table};
    std::unique_ptr<TSymbolNode> Tree;
};

TEST_F(TypeInferenceTest, WhatVariablesHold) {
    struct Case {
        const char* Source;
        const char* Name;
        int Line, Column;
        const char* Expected;
    } cases[] = {
        {"var x = Rocket()\nprintln(x)\n", "x", 2, 9, "Class Rocket"},
        {"var s = Ship()\nprintln(s)\n", "s", 2, 9, "Class Ship"},
        {"var t = Time\nprintln(t)\n", "t", 2, 9, "Class Time"},
        {"use Math\nvar m = Math\nprintln(m)\n", "m", 3, 9, "Module Math"},
        {"var strip = LED.new(13, 8)\nprintln(strip)\n", "strip", 2, 9, "Module LED"},
        // Module functions' declared return types.
        {"var b = Bitmap.load(\"x\")\nprintln(b)\n", "b", 2, 9, "Bitmap Bitmap"},
        {"var f = File.open(\"x\", \"r\")\nprintln(f)\n", "f", 2, 9, "File File"},
        {"var g = GridMap.new(4, 4)\nvar d = g.dMap([1])\nprintln(d)\n", "d", 3, 9, "Module GridMap"},
        {"var j = JSON.parse(\"1\")\nprintln(j)\n", "j", 2, 9, "-"},
        {"var draw = 1\nvar y = draw\nprintln(y)\n", "y", 3, 9, "Integer Integer"},
        {"var names = [\"a\", \"b\"]\nforeach (var item in names)\n  println(item)\nend\n", "item", 3, 11, "String String"},
        {"var names = [\"a\", \"b\"]\nprintln(names)\n", "names", 2, 9, "List List of String"},
        {"func f(n)\n  if (n > 0) then\n    return f(n - 1)\n  end\n  return 5\nend\nvar r = f(3)\nprintln(r)\n", "r", 8, 9,
         "Integer Integer"},
        {"func f(n)\n  if (n > 0) then\n    return 1\n  end\n  return \"s\"\nend\nvar r = f(3)\nprintln(r)\n", "r", 8, 9, "-"},
        {"var c = Color.RED\nprintln(c)\n", "c", 2, 9, "Enum Color"},
        {"var p = P(1, 2)\nprintln(p)\n", "p", 2, 9, "Struct P"},
        {"func later()\n  var q = make()\n  println(q)\nend\nfunc make()\n  return Ship()\nend\n", "q", 3, 11, "Class Ship"},
        // A lambda's returns are its own, not those of the function around it.
        {"func f()\n  var g = fn(x): return \"s\"; end\n  return 5\nend\nvar r = f()\nprintln(r)\n", "r", 6, 9,
         "Integer Integer"},
        {"func f()\n  var g = fn(x): return \"s\"; end\nend\nvar r = f()\nprintln(r)\n", "r", 5, 9, "-"},
        {"func f()\n  return fn(x): return \"s\"; end\nend\nvar r = f()\nprintln(r)\n", "r", 5, 9, "-"},
    };
    for (const Case& c : cases) {
        Table.Clear();
        EXPECT_EQ(At(c.Source, c.Name, c.Line, c.Column), c.Expected) << c.Source;
    }
}

TEST_F(TypeInferenceTest, FieldTypesThatDisagreeAreForgotten) {
    At("class Ship\n  def a()\n    this.part = Ship()\n  end\n  def b()\n    this.part = P(1, 2)\n  end\nend\n", "x", 1, 1);
    TTypeInferenceEntry e;
    EXPECT_FALSE(Table.TryGetMemberType("Ship.part", e));
    At("class Ship\n  def a()\n    this.part = Ship()\n  end\nend\n", "x", 1, 1);
    EXPECT_TRUE(Table.TryGetMemberType("Ship.part", e));
    EXPECT_EQ(e.TypeName, "Ship");
}

TEST_F(TypeInferenceTest, LongCallChainsAndDeepSumsCostNoStack) {
    // Each function calls the next one declared below it.
    std::string text;
    const int n = 10000;
    for (int i = 0; i < n; ++i)
        text += "func f" + std::to_string(i) + "()\n  return " +
                (i + 1 < n ? "f" + std::to_string(i + 1) + "()" : std::string("Ship()")) + "\nend\n";
    text += "var near = f" + std::to_string(n - 2) + "()\nvar far = f0()\nprintln(near, far)\nclass Ship\nend\n";
    const int last = 3 * n + 3;
    EXPECT_EQ(At(text, "near", last, 9), "Class Ship");
    EXPECT_EQ(At(text, "far", last, 9), "-");
    SourceProject chain;
    chain.Write("Code/main.kvo", text);
    chain.Add("Code/main.kvo");
    chain.Check(&Table);
    EXPECT_EQ(StageDiagnostics(dsSemantic), std::vector<std::string>{});

    std::string sum = "var s = 0";
    for (int i = 0; i < 100000; ++i) sum += " + 1";
    EXPECT_EQ(At(sum + "\nprintln(s)\n", "s", 2, 9), "-");
    SourceProject p;
    p.Write("Code/main.kvo", sum + "\nprintln(s)\n");
    p.Add("Code/main.kvo");
    p.Check(&Table);
    EXPECT_EQ(StageDiagnostics(dsSemantic), std::vector<std::string>{});
}

TEST_F(TypeInferenceTest, TheHopperExampleAsItRuns) {
    SourceProject p;
    const std::string folder = std::string(KIVO_SOURCE_DIR) + "/examples/hopper/Code/";
    std::vector<std::string> classes, structs, enums;
    for (const char* name : {"main.kvo", "level.kvo", "actors.kvo"}) {
        std::ifstream in(folder + name, std::ios::binary);
        p.Write(std::string("Code/") + name, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        TSourceFile* f = p.Add(std::string("Code/") + name);
        for (const TSymbolNode* c : f->Tree->Children)
            if (c->Kind == ntClass) classes.push_back(c->Name);
    }
    Analyzer.SetProjectTypeNames(classes, structs, enums);
    for (TSourceFile* f : p.Files()) Analyzer.AnalyzeFile(f->Tree, f->FileName, f->Id);
    auto at = [&](const char* name, int line, int column) {
        const TSourceFile* main = p.Files()[0];
        TTypeInferenceEntry e;
        if (!Table.FindEntry(name, ScopePathAt(main->Tree, line, column), line, column, main->Id, e)) return std::string("-");
        return std::string(KindCaption(e.Kind)) + " " + e.TypeName;
    };
    // The LED strip the program drives, its key state, a slime made in Game's start-up, the game state.
    EXPECT_EQ(at("strip", 53, 1), "Module LED");
    EXPECT_EQ(at("keys", 78, 1), "Class Keys");
    EXPECT_EQ(at("s", 122, 25), "Class Slime");
    EXPECT_EQ(at("state", 278, 1), "String String");
    p.Check(&Table);
    EXPECT_EQ(StageDiagnostics(dsSemantic), std::vector<std::string>{});
}

}  // namespace
