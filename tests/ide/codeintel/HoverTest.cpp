// The hover hint on the real editor: the mouse resting at the mark and the
// hint's lines joined by " | ", or "-" when it stays hidden. Descriptions of
// the native modules are the catalogue's; the cases check what is around them.
#include "CodeIntelTestSupport.h"

namespace {

class HoverTest : public CodeIntelFixture {
protected:
    std::string at(const std::vector<std::pair<QString, QByteArray>>& files) {
        return within(files, [this](TCodeEditorTabData* tab) { return hover(tab); });
    }
    static std::string first(const std::string& lines) { return lines.substr(0, lines.find(" | ")); }
    static std::string last(const std::string& lines) {
        const std::size_t bar = lines.rfind(" | ");
        return bar == std::string::npos ? lines : lines.substr(bar + 3);
    }
};

TEST_F(HoverTest, ModulesAndBuiltIns) {
    struct TCase {
        QByteArray Source;
        const char* First;
        const char* Last;
    } cases[] = {
        {"use Display\nDisp`lay.update();\n", "module Display", nullptr},
        {"use Display\nDisplay.up`date();\n", "func Display.update()", "Declared in module Display"},
        {"use Display\nd = Display;\nd.up`date();\n", "func update()", "Declared in module Display"},
        {"var n = le`n(\"abc\");\n", "func len(value)", "Declared in module _NativeStd"},
        {"pri`nt(1);\n", "-", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Source.toStdString());
        const std::string got = at({{"a.kvo", c.Source}});
        EXPECT_EQ(first(got), c.First) << got;
        if (c.Last) {
            EXPECT_EQ(last(got), c.Last) << got;
        }
    }
}

TEST_F(HoverTest, ProjectSymbols) {
    const std::pair<QByteArray, std::string> cases[] = {
        {"const NAME = \"hero\";\nprint(NA`ME);\n", "const NAME | Type: String | Value: \"hero\""},
        {"func f(a, b, c, d, e)\nend\nvar v = f(1, 2, 3, 4, 5);\nprint(`v);\n",
         "Variable v | Type: f | Value: f(1, 2, 3, ...)"},
        {"var a = 1;\nvar b = 2;\nvar v = max(a + b, 1);\nprint(`v);\n", "Variable v | Type: max | Value: max(\"a + b\", 1)"},
        {"var a = 1;\nvar b = 2;\nvar v = max((a + b), 1);\nprint(`v);\n", "Variable v | Type: max | Value: max(\"a + b\", 1)"},
        {"func f()\n  var v = 1;\n  v = \"late\";\n  print(`v);\nend\nfunc g()\n  v = 2;\nend\n",
         "Variable v | Type: String | Value: \"late\""},
        {"class P\n  def init()\n  end\n  def init(x)\n  end\nend\nvar p = `P();\n", "class P |   P() |   P(x)"},
        {"class Car\n  def init()\n    this.speed = 1;\n  end\n  def go()\n    print(this.sp`eed);\n  end\nend\n",
         "Property Car.speed | Declared in class Car"},
        {"func helper()\nend\nhel`per();\n", "func helper() | Project function"},
        {"class Node\n  def init()\n    this.next = Node();\n  end\nend\nvar n = Node();\nn.next.next.next.ne`xt;\n",
         "Property Node.next | Type: Node | Declared in class Node"},
        {"func f(a)\nend\nfunc f(a, b)\nend\n`f(1);\n", "func f |   f(a) |   f(a, b) | Project function"},
    };
    for (const auto& [source, want] : cases) EXPECT_EQ(at({{"a.kvo", source}}), want) << source.toStdString();
}

TEST_F(HoverTest, ImportCyclesEnd) {
    const QByteArray b = "import \"a.kvo\";\nclass W\n  def meth()\n  end\nend\n";
    EXPECT_EQ(at({{"a.kvo", "import \"b.kvo\";\nvar w = W();\nw.me`th();\n"}, {"b.kvo", b}}),
              "method W.meth() | Declared in class W");
    EXPECT_EQ(at({{"a.kvo", "import \"b.kvo\";\nvar w = W();\nw.noth`ing();\n"}, {"b.kvo", b}}), "-");
}

// A file the edited one does not import is reached only by the navigator,
// for a dotted name.
TEST_F(HoverTest, AFileNotImportedOnlyThroughTheNavigator) {
    const QByteArray b = "class W\n  def meth()\n  end\nend\nfunc lonely()\nend\n";
    EXPECT_EQ(at({{"a.kvo", "W.me`th();\n"}, {"b.kvo", b}}), "method W.meth() | Declared in class W");
    EXPECT_EQ(at({{"a.kvo", "lon`ely();\n"}, {"b.kvo", b}}), "-");
}

// A generated constant of 20,000 terms: the preview stops at its 60
// characters and the type is given up, without running out of stack.
TEST_F(HoverTest, DeepExpressionConstant) {
    QByteArray source = "const BIG = 1";
    for (int i = 0; i < 20000; ++i) source += " + 1";
    source += ";\nprint(B`IG);\n";
    const std::string got = at({{"a.kvo", source}});
    EXPECT_EQ(got, "const BIG | Value: 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1...");
}

TEST_F(HoverTest, TheSameWordAtTheSamePlaceIsNotRebuilt) {
    TCodeEditorTabData* tab = project({{"a.kvo", "func helper()\nend\nhel`per();\n"}});
    ASSERT_EQ(hover(tab), "func helper() | Project function");
    intel->Hover().Form()->Clear();
    EXPECT_EQ(hover(tab), "");   // kept as it was: nothing rebuilt
    ++mark.Column;
    EXPECT_EQ(hover(tab), "func helper() | Project function");
    intel->HideHints();          // forgets the word: the same place shows again
    EXPECT_EQ(hover(tab), "func helper() | Project function");
}

}  // namespace
