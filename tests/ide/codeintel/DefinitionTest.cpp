// Go to definition on the real editor: each case a small project whose marked
// file is Ctrl+clicked at the mark, and the declaration it must reach.
#include "CodeIntelTestSupport.h"

#include <QLineEdit>
#include <QThread>

namespace {

class DefinitionTest : public CodeIntelFixture {};

struct TDefCase {
    const char* Name;
    std::vector<std::pair<QString, QByteArray>> Files;
    std::string Want;
};

TEST_F(DefinitionTest, Table) {
    const TDefCase cases[] = {
        {"local", {{"a.kvo", "func f()\n  var count = 1;\n  print(`count);\nend\n"}}, "a.kvo:2:count = 1;"},
        {"parameter", {{"a.kvo", "func f(speed)\n  print(sp`eed);\nend\n"}}, "a.kvo:1:speed)"},
        {"function of another file",
         {{"a.kvo", "import \"b.kvo\";\naddUp`(1, 2);\n"}, {"b.kvo", "func addUp(a, b)\n  return a + b;\nend\n"}},
         "b.kvo:1:func addUp(a, b)"},
        {"method through a typed variable",
         {{"a.kvo", "class Dog\n  def bark()\n  end\nend\nvar d = Dog();\nd.ba`rk();\n"}}, "a.kvo:2:def bark()"},
        {"this.x to its field assignment",
         {{"a.kvo", "class P\n  def init()\n    this.x = 1;\n  end\n  def f()\n    print(this.`x);\n  end\nend\n"}},
         "a.kvo:3:= 1;"},
        {"super through the parent",
         {{"a.kvo", "class Animal\n  def speak()\n  end\nend\nclass Dog : Animal\n  def speak()\n    super.sp`eak();\n"
                    "  end\nend\n"}},
         "a.kvo:2:def speak()"},
        {"Super in other letter case",
         {{"a.kvo", "class Animal\n  def speak()\n  end\nend\nclass Dog : Animal\n  def speak()\n    Super.sp`eak();\n"
                    "  end\nend\n"}},
         "a.kvo:2:def speak()"},
        {"THIS in other letter case",
         {{"a.kvo", "class P\n  def init()\n    this.x = 1;\n  end\n  def f()\n    print(THIS.`x);\n  end\nend\n"}},
         "a.kvo:3:= 1;"},
        {"enum member", {{"a.kvo", "enum Color\n  RED,\n  GREEN\nend\nvar c = Color.R`ED;\n"}}, "a.kvo:2:RED,"},
        {"static method", {{"a.kvo", "class M\n  def twice(x)\n  end\nend\nM.tw`ice(2);\n"}}, "a.kvo:2:def twice(x)"},
        {"module in a variable to its assignment", {{"a.kvo", "use Display\nd = Display;\nd.up`date();\n"}}, "a.kvo:2:= Display;"},
        {"module member without a declaration", {{"a.kvo", "use Display\nDisplay.up`date();\n"}}, "-"},
        {"on the parenthesis: the editor's word", {{"a.kvo", "func foo(x)\nend\nfoo`(1);\n"}}, "a.kvo:1:func foo(x)"},
        {"declared only in a file not imported",
         {{"a.kvo", "lonely`(1);\n"}, {"b.kvo", "func lonely(a)\nend\n"}}, "b.kvo:1:func lonely(a)"},
        {"class of another file", {{"a.kvo", "import \"b.kvo\";\nvar h = He`ro(1);\n"}, {"b.kvo", "class Hero\n  def init(x)\n  end\nend\n"}},
         "b.kvo:1:class Hero"},
        {"nothing at all", {{"a.kvo", "var x = `1;\n"}}, "-"},
    };
    for (const TDefCase& c : cases) EXPECT_EQ(definitionIn(c.Files), c.Want) << c.Name;
}

TEST_F(DefinitionTest, ClassChainsThatLoopEnd) {
    const TDefCase cases[] = {
        {"A : B and B : A", {{"a.kvo", "class A : B\nend\nclass B : A\nend\nvar x = A();\nx.mis`sing();\n"}}, "-"},
        {"A : A", {{"a.kvo", "class A : A\nend\nvar x = A();\nx.mis`sing();\n"}}, "-"},
        {"a parent in other letter case",
         {{"a.kvo", "class A : B\nend\nclass B : a\nend\nvar x = A();\nx.mis`sing();\n"}}, "-"},
        {"found before the loop",
         {{"a.kvo", "class A : B\nend\nclass B : A\n  def here()\n  end\nend\nvar x = A();\nx.he`re();\n"}},
         "a.kvo:4:def here()"},
        {"a self-typed field",
         {{"a.kvo", "class Node\n  def init()\n    this.next = Node();\n  end\nend\nvar n = Node();\n"
                    "n.next.next.next.ne`xt;\n"}},
         "a.kvo:3:= Node();"},
    };
    for (const TDefCase& c : cases) EXPECT_EQ(definitionIn(c.Files), c.Want) << c.Name;
}

// A dotted name the edited file does not know is looked up in the other
// files, through a class chain that crosses them; both were changed on disk.
// The parsed files are refreshed once for the request, each changed file
// parsed once, and no tree is freed while the request holds it (ASan).
TEST_F(DefinitionTest, OtherFilesAreRefreshedOncePerRequest) {
    TCodeEditorTabData* tab = project({{"a.kvo", "Widget.dr`aw();\n"},
                                       {"b.kvo", "class Widget : Base\nend\n"},
                                       {"c.kvo", "class Base\n  def draw()\n  end\nend\n"}});
    QThread::msleep(20);
    write("Code/b.kvo", "// changed\nclass Widget : Base\nend\n");
    write("Code/c.kvo", "// changed\nclass Base\n  def draw()\n  end\nend\n");
    model.Parses.clear();
    EXPECT_EQ(definition(tab), "c.kvo:3:def draw()");
    EXPECT_EQ(model.Parses.value("b.kvo"), 1);
    EXPECT_EQ(model.Parses.value("c.kvo"), 1);
    EXPECT_EQ(model.Parses.value("a.kvo"), 0);
    // Asked again with nothing changed: nothing is parsed.
    model.Parses.clear();
    EXPECT_EQ(definition(tab), "c.kvo:3:def draw()");
    EXPECT_TRUE(model.Parses.isEmpty());
}

// Lines typed above a declaration move it; a Ctrl+click before the pause's
// analysis still lands on its new line.
TEST_F(DefinitionTest, CtrlClickAfterTypingUsesTheNewLines) {
    TCodeEditorTabData* tab = project({{"a.kvo", "func target()\nend\ntar`get();\n"}});
    TCodeEdit* e = tab->Editor;
    e->SetCaret(1, 1);
    for (const char* line : {"var one = 1;", "var two = 2;"}) {
        typeAt(e, e->CaretLine(), e->CaretColumn(), line);
        QTest::keyClick(e, Qt::Key_Return);
    }
    ASSERT_TRUE(tab->ASTDirty);
    const long position = e->PositionOf(5, 4);
    const QPoint point(int(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position)) + 1,
                       int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position)) + 2);
    EXPECT_TRUE(window->EditorMouseDown(e, point, Qt::LeftButton, Qt::ControlModifier));
    EXPECT_EQ(e->CaretLine(), 3);
    EXPECT_EQ(e->CaretColumn(), 1);
    EXPECT_FALSE(tab->ASTDirty);
}

// Nothing to go to: the click is the editor's own, the caret where it was.
TEST_F(DefinitionTest, CtrlClickOnADocumentedMemberLeavesTheCaret) {
    TCodeEditorTabData* tab = project({{"a.kvo", "use Display\nDisplay.up`date();\n"}});
    TCodeEdit* e = tab->Editor;
    e->SetCaret(1, 2);
    const long position = e->PositionOf(mark.Line, mark.Column);
    const QPoint point(int(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position)) + 1,
                       int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position)) + 2);
    EXPECT_FALSE(window->EditorMouseDown(e, point, Qt::LeftButton, Qt::ControlModifier));
    EXPECT_EQ(e->CaretLine(), 1);
    EXPECT_EQ(e->CaretColumn(), 2);
}

TEST_F(DefinitionTest, TheFindBarStartsWithTheFullExpression) {
    TCodeEditorTabData* tab = project({{"a.kvo", "x = `hero.sprite.pos;\n"}});
    tab->Editor->SetCaret(mark.Line, mark.Column);
    window->BCBFindClick();
    EXPECT_EQ(window->edtSearchText->text(), "hero.sprite.pos");
}

TEST_F(DefinitionTest, ExpressionUnderAPlace) {
    TCodeNavigator navigator;
    const TStringCodeText text("a = foo.bar.baz(1)\ns = \"\xC3\xB1" "and\xC3\xBA\"; r = x.y\n...\n");
    struct TCase {
        int X, Y;
        const char* Expression;
        const char* Full;
    } cases[] = {
        {9, 1, "foo.bar", "foo.bar.baz"},   // on the b of bar
        {5, 1, "foo", "foo.bar.baz"},       // on foo
        {16, 1, "foo.bar.baz(1", "foo.bar.baz(1"},   // a delimiter stays in the span
        {15, 1, "foo.bar.baz", "foo.bar.baz"},
        {99, 1, "1)", "1)"},                // past the end: on the last character
        {0, 1, "a", "a"},
        {7, 2, "\xC3\xB1" "and", "\xC3\xB1" "and"},   // inside the two bytes of the n with tilde: the whole character
        {21, 2, "x.y", "x.y"},
        {2, 3, "", ""},                     // dots only
        {1, 4, "", ""},                     // past the last line
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.X) + ":" + std::to_string(c.Y));
        EXPECT_EQ(navigator.GetExpressionAt(&text, c.X, c.Y), c.Expression);
        EXPECT_EQ(navigator.GetFullExpressionAt(&text, c.X, c.Y), c.Full);
    }
}

}  // namespace
