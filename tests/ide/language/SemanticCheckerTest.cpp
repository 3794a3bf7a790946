// The checker's findings on small programs: names, members, calls, super,
// duplicates, inheritance and module uses, each as the compiler and the VM see it.
#include "SemanticTestSupport.h"
#include "language/uTypeInferenceAnalyzer.h"

#include <gtest/gtest.h>

using namespace langtest;

namespace {

// Both helpers build a one-file project, check it and return the semantic findings as
// "file:line:column message", with a W before the message of a warning. They differ in whether the
// checker is given inferred types.
class SemanticCheckerTest : public LanguageTest {
protected:
    std::vector<std::string> CheckOne(const std::string& text) {
        // SetUp empties the error manager once per test, but the tests call this in loops, so each
        // program has to start from an empty list.
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
        SourceProject p;
        p.Write("Code/main.kvo", text);
        p.Add("Code/main.kvo");
        p.Check();
        return StageDiagnostics(dsSemantic);
    }
    // With the type facts of the file, as the project pass has them.
    std::vector<std::string> CheckInferred(const std::string& text) {
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
        SourceProject p;
        p.Write("Code/main.kvo", text);
        TSourceFile* f = p.Add("Code/main.kvo");
        TTypeInferenceTable table;
        TTypeInferenceAnalyzer analyzer(table);
        std::vector<std::string> classes;
        // The analyzer gets the names of the top-level classes up front, so that a call such as
        // Input() is known to create the program's own class; the other two name lists stay empty.
        for (const TSymbolNode* c : f->Tree->Children)
            if (c->Kind == ntClass) classes.push_back(c->Name);
        analyzer.SetProjectTypeNames(classes, {}, {});
        // The table has to be filled before the check, which reads the facts from it. Being a
        // local, it also has to outlive p.Check.
        analyzer.AnalyzeFile(f->Tree, f->FileName, f->Id);
        p.Check(&table);
        return StageDiagnostics(dsSemantic);
    }
};

using Lines = std::vector<std::string>;

// The expected columns point at the name concerned: in println(nothing) the argument starts at
// column 9, after the eight characters of "println(". An empty list means that the program must
// pass without errors or warnings.
TEST_F(SemanticCheckerTest, NamesAndCalls) {
    struct Case {
        const char* Source;
        Lines Expected;
    } cases[] = {
        {"missing(1)\n", {"main.kvo:1:1 Call \"missing\" is not defined."}},
        {"println(nothing)\n", {"main.kvo:1:9 Identifier \"nothing\" is not defined."}},
        // Defined anywhere in an enclosing scope, whatever the order.
        {"func f()\n  return g\nend\nvar g = 1\nprintln(f())\n", {}},
        // What the runtime predefines: constants, the VM's own globals.
        {"cls()\nink(1)\npaper(0)\nprintln(HW_WIN32, PI)\n", {}},
        {"func f(a, b)\n  return a\nend\nf(1)\n", {"main.kvo:4:1 Function \"f\" expects 2 parameters but got 1."}},
        // Values called: known only when the program runs.
        {"func h()\n  return fn(x): return x; end\nend\nvar hs = [h()]\nhs[0](1)\nh()(2)\n", {}},
        {"struct P\n  var x, y\nend\nvar a = P(1, 2)\nvar b = P(1, 2, 3)\n",
         {"main.kvo:5:9 Struct \"P\" has 2 fields but got 3 arguments."}},
        {"class E\nend\nvar e = E()\nvar f = E(1)\n",
         {"main.kvo:4:9 Class \"E\" does not have a constructor expecting 1 parameters."}},
        // Caught by the program: a warning, not an error.
        {"class E\nend\ntry\n  var e = E(1)\ncatch (var x)\n  println(x)\nend\n",
         {"main.kvo:4:11 W Class \"E\" does not have a constructor expecting 1 parameters."}},
        // A variable and a function of one name do not collide.
        {"var f = 1\nfunc f(a)\nend\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckOne(c.Source), c.Expected) << c.Source;
}

// How serious a duplicate is depends on the parameter counts. Here f(a) and f(a, b) differ, which
// gives a warning, and calls are measured against the later f: f(1, 2) passes and f(5) is the
// error.
TEST_F(SemanticCheckerTest, ALaterDefinitionReplacesAnEarlierOneButInit) {
    // Only init is chosen by its arity; f(5) stops the VM, f(1, 2) runs.
    EXPECT_EQ(CheckOne("func f(a)\n  return a\nend\nfunc f(a, b)\n  return a + b\nend\nprintln(f(1, 2))\nprintln(f(5))\n"),
              (Lines{"main.kvo:8:9 Function \"f\" expects 2 parameters but got 1.",
                     "main.kvo:4:1 W Duplicate identifier \"f\" in the same scope."}));
    // Both definitions take one parameter, so the duplicate is an error and not a warning.
    EXPECT_EQ(CheckOne("func f(a)\nend\nfunc f(b)\nend\n"), (Lines{"main.kvo:3:1 Duplicate identifier \"f\" in the same scope."}));
    // Methods follow the same rule as functions: the later update counts, so the call with two
    // arguments brings no finding beyond the warning.
    EXPECT_EQ(CheckOne("class C\n  def update(a)\n  end\n  def update(a, b)\n  end\nend\nvar c = C()\nc.update(1, 2)\n"),
              (Lines{"main.kvo:4:3 W Duplicate identifier \"update\" in the same scope."}));
    // Two constructors of different arity stand side by side, so there is no warning and both
    // calls find their init.
    EXPECT_EQ(CheckOne("class C\n  def init()\n  end\n  def init(a)\n  end\nend\nvar a = C()\nvar b = C(1)\n"), Lines{});
    // Parameters share one scope, and the finding points at the second a, in column 11.
    EXPECT_EQ(CheckOne("func f(a, a)\nend\n"), (Lines{"main.kvo:1:11 Duplicate identifier \"a\" in the same scope."}));
}

TEST_F(SemanticCheckerTest, InheritanceIsWalkedForConstructorsSuperAndMembers) {
    const std::string base = "class A\n  def init(a, b)\n    this.s = a + b\n  end\n  def draw(x)\n    return x\n  end\nend\n"
                             "class M : A\nend\n";
    struct Case {
        std::string Source;
        Lines Expected;
    } cases[] = {
        {base + "var m = M(1, 2)\n", {}},
        {base + "class B : M\n  def init(a)\n  end\nend\nvar b = B(1, 2)\nvar c = B(1)\n", {}},
        {base + "var m = M(1, 2, 3)\n", {"main.kvo:11:9 Class \"M\" does not have a constructor expecting 3 parameters."}},
        {base + "class B : M\n  def draw(x)\n    return super.draw(x)\n  end\nend\n", {}},
        {base + "class B : M\n  def draw(x)\n    return super.draw()\n  end\nend\n",
         {"main.kvo:13:12 Parent class \"M\" does not have method \"draw\" with 0 parameters."}},
        {"class A\n  def f()\n    return super.f()\n  end\nend\n",
         {"main.kvo:3:12 Class \"A\" does not have a parent class."}},
        {"class A : Nope\nend\n", {"main.kvo:1:11 Identifier \"Nope\" is not defined."}},
        {"class A : A\nend\n", {"main.kvo:1:11 A class can't inherit from itself."}},
        {"class A : B\nend\nclass B : A\nend\n",
         {"main.kvo:1:11 Inheritance cycle detected: class \"A\" is part of a cyclic inheritance chain.",
          "main.kvo:3:11 Inheritance cycle detected: class \"B\" is part of a cyclic inheritance chain."}},
        // this.m() may reach what only a subclass defines.
        {"class A\n  def run()\n    return this.step()\n  end\nend\nclass B : A\n  def step()\n    return 1\n  end\nend\n", {}},
        {"class A\n  def run()\n    return this.nothing\n  end\nend\n",
         {"main.kvo:3:17 Class \"A\" does not have member \"nothing\"."}},
        {"enum Color\n  RED, GREEN\nend\nprintln(Color.RED)\nprintln(Color.PINK)\n",
         {"main.kvo:5:15 Enum \"Color\" does not have member \"PINK\"."}},
    };
    // The source is printed on failure, as the rows carry no other name.
    for (const Case& c : cases) EXPECT_EQ(CheckOne(c.Source), c.Expected) << c.Source;
}

TEST_F(SemanticCheckerTest, ModuleUsesAreTheVmsModules) {
    // One use line may name several modules, as in the last one.
    EXPECT_EQ(CheckOne("use Http\nuse Sound\nuse GC, LED\n"), Lines{});
    EXPECT_EQ(CheckOne("use Time\nuse Math\nuse Math\n"),
              (Lines{"main.kvo:1:5 Module name \"Time\" unknown", "main.kvo:3:5 W Duplicate module name \"Math\" detected"}));
    // The globals' documentation is no module a program can use.
    EXPECT_EQ(CheckOne("use _NativeStd\n"), Lines{"main.kvo:1:5 Module name \"_NativeStd\" unknown"});
    // Pins the number of modules, so adding one to the runtime list means changing it here.
    EXPECT_EQ(RuntimeModuleNames().size(), 20u);
}

// Module members as the documentation has them, on module names, sub-module
// paths and variables the type inference knows to hold a module's object.
TEST_F(SemanticCheckerTest, ModuleMembersAreTheDocumentedOnes) {
    // Findings point at the member after the last dot and name the full path before it: in
    // println(Display.draw.nosuch) the column is 22 and the module "Display.draw". The Sprite rows
    // need the inferred type of s, since the variable's name says nothing about a module. In the
    // operator row the type table holds a global a from the loop, and the parameter a must not
    // take over its type.
    struct Case {
        const char* Source;
        Lines Expected;
    } cases[] = {
        {"use MQTT\nprintln(MQTT.intStats())\nMQTT.resetIntStats()\n", {}},
        {"use Display\nuse Draw\nDisplay.open(320, 240)\nDisplay.draw.line(0, 0, 9, 9)\nDraw.rect(0, 0, 4, 4, true)\n"
         "Display.fps = 30\nprintln(Display.fps, Display.width, Display.draw, Draw.color)\n",
         {}},
        {"use Display\nprintln(Display.nosuch)\n", {"main.kvo:2:17 Module \"Display\" does not have member \"nosuch\"."}},
        {"use Display\nprintln(Display.draw.nosuch)\n",
         {"main.kvo:2:22 Module \"Display.draw\" does not have member \"nosuch\"."}},
        {"use Display\nDisplay.nosuch(1)\n", {"main.kvo:2:9 Module \"Display\" does not have member \"nosuch\"."}},
        {"use Display\nDisplay.draw.nosuch(1)\n",
         {"main.kvo:2:14 Module \"Display.draw\" does not have member \"nosuch\"."}},
        // An object made by a module function is known by its module's members.
        {"use Sprite, Bitmap\nvar s = Sprite.new(0, 0, Bitmap.load(\"a.bmp\"))\ns.x = 3\nprintln(s.onGround(), s.frames)\n", {}},
        {"use Sprite, Bitmap\nvar s = Sprite.new(0, 0, Bitmap.load(\"a.bmp\"))\ns.fly()\n",
         {"main.kvo:3:3 Module \"Sprite\" does not have member \"fly\"."}},
        // The program's own names are the program's, whatever module shares them.
        {"class Input\n  def poll()\n    return 1\n  end\nend\nvar i = Input()\nprintln(i.poll())\n", {}},
        {"func f(timer)\n  return timer.due\nend\nprintln(f(1))\n", {}},
        // A parameter is not the global of its name that the type table knows.
        {"for (var a = 0; a < 3; a++)\nend\nclass N\n  def init(v)\n    this.v = v\n  end\n  operator ==(a, b)\n"
         "    return a.v == b.v\n  end\nend\nprintln(N(1) == N(1))\n",
         {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckInferred(c.Source), c.Expected) << c.Source;
}

// Methods of strings, lists, maps and numbers take the argument counts their
// documented parameter lists allow, optional ones in brackets.
TEST_F(SemanticCheckerTest, NativeMethodArgumentCounts) {
    // The limits come from the documented list: find(substr, [startIndex]) takes 1 or 2 arguments,
    // so find() is reported, while append(value) takes exactly one. The receivers get their types
    // from the values assigned to them; in the last row x is a parameter of unknown type, and
    // x.find() stays unreported although find needs an argument.
    struct Case {
        const char* Source;
        Lines Expected;
    } cases[] = {
        {"var s = \"abc\"\nprintln(s.find(\"b\"), s.find(\"b\", 1), s.upper())\n", {}},
        {"var s = \"abc\"\nprintln(s.find())\n",
         {"main.kvo:2:11 Method \"find(substr, [startIndex])\" does not accept 0 parameters."}},
        {"var s = \"abc\"\nprintln(s.upper(1))\n", {"main.kvo:2:11 Method \"upper()\" does not accept 1 parameters."}},
        {"var l = [1, 2]\nl.pop()\nl.pop(0)\nl.append(3)\nl.insert(0, 4)\n", {}},
        {"var l = [1, 2]\nl.append(3, 4)\n", {"main.kvo:2:3 Method \"append(value)\" does not accept 2 parameters."}},
        {"var l = [1, 2]\nl.pop(0, 1)\n", {"main.kvo:2:3 Method \"pop([index])\" does not accept 2 parameters."}},
        {"var m = {\"a\": 1}\nprintln(m.get(\"a\"), m.get(\"b\", 0), m.pop(\"a\"))\n", {}},
        {"var m = {\"a\": 1}\nprintln(m.get())\n",
         {"main.kvo:2:11 Method \"get(key, [defaultValue])\" does not accept 0 parameters."}},
        {"var i = 5\nprintln(i.toHex(), i.toHex(4), i.toBinary(8))\n", {}},
        {"var i = 5\nprintln(i.toHex(1, 2))\n",
         {"main.kvo:2:11 Method \"toHex([numDigits])\" does not accept 2 parameters."}},
        // Caught by the program: a warning.
        {"var l = [1]\ntry\n  l.append()\ncatch (var e)\n  println(e)\nend\n",
         {"main.kvo:3:5 W Method \"append(value)\" does not accept 0 parameters."}},
        // A receiver of no known type is not checked.
        {"func f(x)\n  return x.find()\nend\nprintln(f(\"a\"))\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckInferred(c.Source), c.Expected) << c.Source;
}

// Only the variable shared, declared in both files, is reported, and it is reported in the
// importing file. A variable and a function of one name, update, do not clash, nor do the two
// functions called other, even with different parameter counts.
TEST_F(SemanticCheckerTest, GlobalsOfAnImportedFileClash) {
    SourceProject p;
    p.Write("Code/main.kvo", "import \"lib.kvo\"\nvar shared = 1\nvar update = 2\nfunc other()\nend\n");
    p.Write("Code/lib.kvo", "var shared = 0\nfunc update()\nend\nfunc other(a)\nend\n");
    p.Add("Code/main.kvo");
    p.Add("Code/lib.kvo");
    p.Check();
    EXPECT_EQ(StageDiagnostics(dsSemantic),
              (Lines{"main.kvo:2:5 Duplicate global identifier \"shared\" declared in another AST."}));
}

TEST_F(SemanticCheckerTest, KeyNamesOfInputMapOnABoard) {
    const std::string text = "Input.map(1, \"left\")\n"
                             "if (platform() == HW_WIN32) then\n  Input.map(2, \"right\")\nend\n"
                             "var onPc = platform() == HW_WIN32\nif (onPc) then\n  Input.map(3, \"up\")\nend\n"
                             "Input.map(4, 12)\n";
    const std::string warning = "W The build target is a board, and there Input.map takes a GPIO number: a key name "
                                "stops the VM (ERR_TYPE_MISMATCH). Put it inside if (platform() == HW_WIN32), or give "
                                "the control its board button in Game > Controls.";
    for (const char* target : {"esp32s3", "Windows", ""}) {
        // Warnings pile up in the shared error manager, so the esp32s3 result would otherwise be
        // counted again for the next target.
        ErrorManager().ClearWarnings();
        SourceProject p;
        p.Write("Code/main.kvo", text);
        TSourceFile* f = p.Add("Code/main.kvo");
        std::vector<TSourceFile*> files{f};
        TErrorTracker tracker(ErrorManager());
        // The target has to be set before CheckFiles, which is why this test drives the tracker
        // itself instead of calling p.Check. The Windows target and an empty one must both give no
        // warning.
        tracker.BuildTarget = target;
        tracker.CheckFiles(files);
        const Lines expected = std::string(target) == "esp32s3" ? Lines{"main.kvo:1:1 " + warning} : Lines{};
        EXPECT_EQ(StageDiagnostics(dsSemantic), expected) << target;
    }
}

TEST_F(SemanticCheckerTest, DeepTreesCostNoStack) {
    std::string sum = "var s = 0";
    // Builds one expression with 100000 additions. If they nest to the left, the tree is about as
    // deep as the sum is long, and code that recursed once per level could exhaust the stack.
    for (int i = 0; i < 100000; ++i) sum += " + 1";
    // A stack overflow would end the whole test process instead of failing this comparison.
    EXPECT_EQ(CheckOne(sum + "\nprintln(s)\n"), Lines{});
}

}  // namespace
