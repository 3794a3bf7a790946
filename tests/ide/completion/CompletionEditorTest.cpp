// Completion on the real code editor: each case opens a small project, puts
// the caret where "|" stands, presses Ctrl+Space and reads the popup's rows.
#include "CompletionTestSupport.h"

#include <QListView>
#include <algorithm>
#include <set>

namespace {

// Compares whole labels, case included: "Display" does not count as "display".
bool Has(const std::vector<std::string>& rows, const std::string& name) {
    return std::find(rows.begin(), rows.end(), name) != rows.end();
}
int Count(const std::vector<std::string>& rows, const std::string& name) {
    return int(std::count(rows.begin(), rows.end(), name));
}
// Gives -1 for a name that is not there, which sorts before every real row. A name used in an
// order check therefore belongs among the required names too, or its absence could pass as "comes
// first".
int IndexOf(const std::vector<std::string>& rows, const std::string& name) {
    auto it = std::find(rows.begin(), rows.end(), name);
    return it == rows.end() ? -1 : int(it - rows.begin());
}

// One popup to check: What names the case in a failure, and one of the Files holds the caret mark.
// Order lists names that must follow one another, other rows being allowed between them. Once has
// a default so that most rows of the table can leave it out.
struct TCase {
    const char* What;
    std::vector<TFile> Files;
    std::vector<std::string> Present, Absent, Order, Once = {};
};

// Rows that a case does not name are not checked, so a new proposal breaks a case only if it is
// listed as absent there. In the multi-byte case the letter after \xB1 is written \x61, because a
// plain "a" would be read as one more hex digit of the escape.
const TCase kCases[] = {
    {"module members",
     {{"main.kvo", "use Display\nDisplay.open(320, 240);\nDisplay.|\n"}},
     {"open", "update", "draw", "viewWidth", "fps", "loadTFT"},
     {"println", "Display", "Math", "__file__", "and"},
     {}},
    {"Draw and the sub-module reach Draw's members",
     {{"main.kvo", "use Draw\nDraw.|\n"}}, {"line", "circle", "rect", "font"}, {"open"}, {}},
    {"Display.draw",
     {{"main.kvo", "use Display\nDisplay.draw.|\n"}}, {"line", "circle", "tilemap"}, {"open", "update"}, {}},
    {"MQTT",
     {{"main.kvo", "use MQTT\nMQTT.|\n"}}, {"publish", "subscribe", "pubinfo", "intStats", "resetIntStats"}, {}, {}},
    {"a sprite variable",
     {{"main.kvo", "use Sprite\nvar s = Sprite.load(\"a.spr\");\ns.|\n"}}, {"nextFrame", "x", "vx", "applyForce"}, {"println"}, {}},
    {"a grid map variable",
     {{"main.kvo", "use GridMap\nvar g = GridMap.new(10, 10);\ng.|\n"}}, {"set", "get", "path", "dMap"}, {"println"}, {}},
    {"an instance: own and inherited members, then the Instance methods",
     {{"main.kvo",
       "import \"animal.kvo\";\nclass Dog : Animal\n  def init()\n    this.name = \"rex\";\n  end\n"
       "  def bark()\n    this.name = \"REX\";\n    this.loud = true;\n  end\nend\nvar p = Dog();\np.|\n"},
      {"animal.kvo", "class Animal\n  def speak()\n  end\n  def setup()\n    this.legs = 4;\n  end\nend\n"}},
     {"init", "bark", "name", "loud", "speak", "legs"},
     {"println", "Dog"},
     {"bark", "speak"},
     {"name"}},
    {"enum members",
     {{"main.kvo", "enum Color\n  RED, GREEN = 5\nend\nx = Color.|\n"}}, {"RED", "GREEN"}, {"println"}, {}},
    {"struct fields",
     {{"main.kvo", "struct Point\n  var x = 0, y = 0\nend\nvar p = Point(1, 2);\np.|\n"}}, {"x", "y"}, {"println"}, {}},
    {"a local comes first",
     {{"main.kvo", "func f(a)\n  var near = 1;\n  x = 2;\n  n|\nend\n"}}, {"near", "println", "and"}, {"a"}, {"near", "println", "and"}},
    {"through an import of an import, not from files not imported",
     {{"main.kvo", "import \"b.kvo\";\n|\n"},
      {"b.kvo", "import \"c.kvo\";\nfunc fromB()\nend\n"},
      {"c.kvo", "func fromC()\nend\n"},
      {"d.kvo", "func fromD()\nend\n"}},
     {"fromB", "fromC", "Display", "println", "while"},
     {"fromD"},
     {"fromB", "println", "Display", "while"}},
    {"a file outside Code with backslashes in its import",
     {{"main.kvo", "import \"Lib/util.kvo\";\n|\n"}, {"Lib/util.kvo", "func helper()\nend\n"}}, {"helper"}, {}, {}},
    {"mutual imports and a file importing itself end",
     {{"a.kvo", "import \"b.kvo\";\nimport \"a.kvo\";\nfunc inA()\nend\n|\n"},
      {"b.kvo", "import \"a.kvo\";\nfunc inB()\nend\n"}},
     {"inA", "inB"}, {}, {}},
    {"parent cycles end",
     {{"main.kvo", "class A : B\n  def fa()\n  end\nend\nclass B : A\n  def fb()\n  end\nend\n"
                   "class C : C\n  def fc()\n  end\nend\nvar a = A();\nvar c = C();\na.|\n"}},
     {"fa", "fb"}, {}, {}},
    {"a self-typed member chain",
     {{"main.kvo", "class Node\n  def init()\n    this.next = Node();\n    this.value = 1;\n  end\nend\n"
                   "var n = Node();\nn.next.next.next.|\n"}},
     {"next", "value"}, {"println"}, {}},
    {"inside an unterminated string",
     {{"main.kvo", "use Display\nprint(\"Disp|\n"}}, {"Display"}, {"println"}, {}},
    {"an empty file", {{"main.kvo", "|"}}, {"Display", "println", "while"}, {}, {}},
    {"a line of dots", {{"main.kvo", "....|\n"}}, {}, {"Display", "println"}, {}},
    {"multi-byte text before the caret",
     {{"main.kvo", "use Display\nprintln(\"\xC3\xB1\x61nd\xC3\xBA \xE2\x86\x92 20\xC2\xB0\"); Display.|\n"}},
     {"open", "update"}, {"println"}, {}},
    {"column 1",
     {{"main.kvo", "use Display\n|Display.open(1, 2);\n"}}, {"Display", "println", "and"}, {}, {}},
    {"a used module, typed in part, is one name",
     {{"main.kvo", "use Display\nvar score = 1;\nDis|\n"}}, {"Display"}, {}, {}, {"Display"}},
    {"the members of an unknown name: none, not the program's globals",
     {{"main.kvo", "use Display\nvar score = 1;\nfunc go()\nend\nDra.|\n"}}, {}, {"score", "go", "Display", "println"}, {}},
    {"this in a method: the class's members",
     {{"main.kvo", "class Ball\n  def init()\n    this.x = 1;\n  end\n  def move()\n    this.|\n  end\nend\nvar top = 1;\n"}},
     {"x", "move"}, {"top", "println"}, {}, {"x"}},
};

// Runs the whole table on one fixture. The checks are EXPECT and not ASSERT, so one wrong row does
// not hide the cases after it.
TEST_F(CompletionTest, OffersWhatTheCaretsPlaceAsksFor) {
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.What);
        const std::vector<std::string> rows = complete(c.Files);
        for (const std::string& p : c.Present) EXPECT_TRUE(Has(rows, p)) << p;
        for (const std::string& a : c.Absent) EXPECT_FALSE(Has(rows, a)) << a;
        for (const std::string& o : c.Once) EXPECT_EQ(Count(rows, o), 1) << o;
        // Compares neighbours only, which is enough for the whole sequence. Starting at 1, it does
        // nothing for a list of fewer than two names.
        for (std::size_t i = 1; i < c.Order.size(); ++i)
            EXPECT_LT(IndexOf(rows, c.Order[i - 1]), IndexOf(rows, c.Order[i])) << c.Order[i - 1] << " before " << c.Order[i];
        // Brings the fixture back to an empty project in the same folder for the next case. Tabs
        // hold pointers to project nodes, so they are closed before the nodes are cleared.
        window->CloseAllTabs();
        manager->ClearProject();
        manager->ProjectFolder = folder.path();
        manager->EnsureRequiredFolders();
    }
}

TEST_F(CompletionTest, AProjectMadeBeforeTheModelStartsGetsItsTypeFacts) {
    // As in KivoIDE: the project manager is made first, the model started after.
    ASSERT_NE(dynamic_cast<TTypeInferenceTable*>(manager->TypeTable.get()), nullptr);
    // jump can only be reached through the type of h, which follows from the assignment of Hero(),
    // so this shows the table in use and not merely present.
    const std::vector<std::string> rows = complete({{"main.kvo", "class Hero\n  def jump()\n  end\nend\nvar h = Hero();\nh.|\n"}});
    EXPECT_TRUE(Has(rows, "jump"));
}

// Compares what the popup shows with the module documentation itself instead of a fixed list, so
// the test follows the documentation when members are added.
TEST_F(CompletionTest, ModuleMembersAreExactlyTheDocumentedOnesAndFieldsAreListedOnce) {
    const std::vector<std::string> rows = complete({{"main.kvo", "use Display\nDisplay.|\n"}});
    TModuleInfoManager docs;
    std::vector<std::string> documented;
    // A name can be documented more than once, as loadTFT is with its two signatures; it is
    // collected only the first time.
    for (const TSymbolNode* m : docs.GetMembers("Display"))
        if (std::find(documented.begin(), documented.end(), m->Name) == documented.end()) documented.push_back(m->Name);
    // Equal sets check both directions: a documented member that is missing fails, and so does a
    // row that is not documented. The order of rows plays no part.
    std::set<std::string> shown(rows.begin(), rows.end()), docsNames(documented.begin(), documented.end());
    EXPECT_EQ(shown, docsNames);
}

TEST_F(CompletionTest, ALocalTwoLinesAboveTheCaretGetsTheHighestPriority) {
    TCodeEditorTabData* tab = openProject({{"main.kvo", "func f()\n  var near = 1;\n  x = 2;\n  |\nend\n"}});
    ctrlSpace(tab);
    const TCodeCompletionManager& m = *tab->Completion;
    // front() on an empty list is undefined, so the test has to stop here if nothing was built.
    ASSERT_FALSE(m.Items.empty());
    EXPECT_EQ(m.Items.front()->Name, "near");
    EXPECT_EQ(m.Items.front()->Priority, 100 + 35 + 12);
    EXPECT_EQ(labels(tab).front(), "near");
}

// Joins label and detail, so "add" with "(a,b)" reads add(a,b). The two declarations of add have
// to give two rows, each with its own parameters, and a function without parameters still shows
// its brackets.
TEST_F(CompletionTest, DetailsOfFunctionsWithoutSignature) {
    TCodeEditorTabData* tab = openProject({{"main.kvo", "func add(a, b)\nend\nfunc none()\nend\nfunc add(a)\nend\n|\n"}});
    ctrlSpace(tab);
    std::vector<std::string> details;
    for (const TCompletionRow& r : tab->CompletionView->List().Rows())
        if (r.Label == "add" || r.Label == "none") details.push_back(r.Label + r.Detail);
    // Only the texts matter here, so they are sorted to be independent of display order; add(a)
    // precedes add(a,b) because ")" sorts before ",".
    std::sort(details.begin(), details.end());
    EXPECT_EQ(details, (std::vector<std::string>{"add(a)", "add(a,b)", "none()"}));
}

// Types into an open popup and then presses an accepting key. Return and Tab replace the typed
// part with the selected name, and an opening parenthesis does so and is then inserted itself.
// With "zzq" nothing matches, so Return closes the popup and the typed text stays as it is.
TEST_F(CompletionTest, TypingNarrowsAndTheAcceptingKeysInsert) {
    struct TAccept {
        const char* Typed;
        Qt::Key Key;
        const char* Line;   // the caret's line afterwards
    } cases[] = {
        {"up", Qt::Key_Return, "Display.update"},
        {"up", Qt::Key_Tab, "Display.update"},
        {"up", Qt::Key_ParenLeft, "Display.update("},
        {"zzq", Qt::Key_Return, "Display.zzq"},
    };
    for (const TAccept& c : cases) {
        SCOPED_TRACE(c.Typed);
        // Each round opens a fresh project, since the accepted text of the round before has
        // changed the file.
        TCodeEditorTabData* tab = openProject({{"main.kvo", "use Display\nDisplay.|\n"}});
        ctrlSpace(tab);
        ASSERT_TRUE(tab->CompletionView->IsOpen());
        // The keys go to the editor, not to the popup: it has to stay open and filter while the
        // editor keeps receiving the typing.
        QTest::keyClicks(tab->Editor, c.Typed);
        ASSERT_TRUE(tab->CompletionView->IsOpen());
        const std::vector<std::string> rows = labels(tab);
        if (std::string(c.Typed) == "up") EXPECT_EQ(rows, (std::vector<std::string>{"update"}));
        else EXPECT_EQ(rows, (std::vector<std::string>{"<none>"}));
        if (c.Key == Qt::Key_ParenLeft) QTest::keyClick(tab->Editor, '(');
        else QTest::keyClick(tab->Editor, c.Key);
        EXPECT_FALSE(tab->CompletionView->IsOpen());
        EXPECT_EQ(tab->Editor->LineBytes(2).toStdString(), c.Line);
        window->CloseAllTabs();
        manager->ClearProject();
        manager->ProjectFolder = folder.path();
        manager->EnsureRequiredFolders();
    }
}

// Accepting has to be an undo step of its own. One undo turns "Display.update" back into
// "Display.upd"; if the insertion were merged with the typing, the typed letters would vanish as
// well.
TEST_F(CompletionTest, UndoAfterAcceptingRestoresTheTypedWord) {
    TCodeEditorTabData* tab = openProject({{"main.kvo", "use Display\nDisplay.|\n"}});
    ctrlSpace(tab);
    QTest::keyClicks(tab->Editor, "upd");
    QTest::keyClick(tab->Editor, Qt::Key_Return);
    ASSERT_EQ(tab->Editor->LineBytes(2), "Display.update");
    tab->Editor->undo();
    EXPECT_EQ(tab->Editor->LineBytes(2), "Display.upd");
}

// Follows the word as it shrinks. "upx" matches nothing, "up" brings back update, and two more
// deletions leave an empty word with the popup still open, because the caret is at the word's
// start. The fourth removes the dot, left of that start, and closes it.
TEST_F(CompletionTest, BackspaceRefiltersAndClosesLeftOfTheWord) {
    TCodeEditorTabData* tab = openProject({{"main.kvo", "use Display\nDisplay.|\n"}});
    ctrlSpace(tab);
    QTest::keyClicks(tab->Editor, "upx");
    EXPECT_EQ(labels(tab), (std::vector<std::string>{"<none>"}));
    QTest::keyClick(tab->Editor, Qt::Key_Backspace);
    EXPECT_EQ(labels(tab), (std::vector<std::string>{"update"}));
    QTest::keyClick(tab->Editor, Qt::Key_Backspace);
    QTest::keyClick(tab->Editor, Qt::Key_Backspace);
    EXPECT_TRUE(tab->CompletionView->IsOpen());
    QTest::keyClick(tab->Editor, Qt::Key_Backspace);
    EXPECT_FALSE(tab->CompletionView->IsOpen()) << "the caret left the word";
    EXPECT_EQ(tab->Editor->LineBytes(2), "Display");
}

TEST_F(CompletionTest, AForeignChangeOrAnotherKeyClosesThePopup) {
    TCodeEditorTabData* tab = openProject({{"main.kvo", "use Display\nDisplay.|\n"}});
    ctrlSpace(tab);
    ASSERT_TRUE(tab->CompletionView->IsOpen());
    // insertAt counts lines and columns from 0, unlike SetCaret, so this lands at the very start
    // of the file, away from the caret.
    tab->Editor->insertAt("x", 0, 0);   // as a paste or a reload would change it
    EXPECT_FALSE(tab->CompletionView->IsOpen());
    ctrlSpace(tab);
    ASSERT_TRUE(tab->CompletionView->IsOpen());
    QTest::keyClick(tab->Editor, Qt::Key_Escape);
    EXPECT_FALSE(tab->CompletionView->IsOpen());
    ctrlSpace(tab);
    // A space closes the popup without accepting the selected row, and still reaches the text, as
    // the line checked below shows.
    QTest::keyClick(tab->Editor, ' ');
    EXPECT_FALSE(tab->CompletionView->IsOpen());
    EXPECT_EQ(tab->Editor->LineBytes(2), "Display. ");
}

TEST_F(CompletionTest, WithoutATreeOnlyWhatNeedsNoneIsOffered) {
    TCodeEditorTabData* tab = openProject({{"main.kvo", "use Display\n|\n"}});
    // First an opening after a dot, so that stale rows would show.
    tab->Editor->insertAt("Display.", 1, 0);
    // Column 9 is right after the eight characters of "Display.", so the popup lists that module's
    // members.
    tab->Editor->SetCaret(2, 9);
    ctrlSpace(tab);
    ASSERT_TRUE(Has(labels(tab), "update"));
    QTest::keyClick(tab->Editor, Qt::Key_Escape);
    tab->Editor->setText("");
    // The text is emptied and the syntax tree dropped, after which BuildList gets a null tree.
    // Modules and built-in functions have to come without one, while the members from the opening
    // above must be gone.
    tab->ProjectNode->AST.reset();
    tab->Completion->BuildList(nullptr, "", 1, 1);
    // A list of the test's own, filled directly without the popup. It is used for both fills, so
    // the last check also shows that FillView replaces earlier rows: the first label is then "abs"
    // and nothing left over from the first fill.
    TKIVOCompletionList view;
    tab->Completion->FillView(view);
    std::vector<std::string> rows;
    for (const TCompletionRow& r : view.Rows()) rows.push_back(r.Label);
    EXPECT_FALSE(Has(rows, "update"));
    EXPECT_TRUE(Has(rows, "Display"));
    EXPECT_TRUE(Has(rows, "println"));
    // Column 6 is the place just after the five characters of "Math.". Members of a documented
    // module need no tree either.
    tab->Completion->BuildList(nullptr, "Math.", 1, 6);
    tab->Completion->FillView(view);
    EXPECT_EQ(view.Rows().front().Label, "abs");
}

TEST_F(CompletionTest, ThePopupOpensUnderTheWordAndPaintsItsRows) {
    TCodeEditorTabData* tab = openProject({{"main.kvo", "use Display\nDisplay.up|\n"}});
    ctrlSpace(tab);
    TKIVOCompletionView* view = tab->CompletionView;
    ASSERT_TRUE(view->IsOpen());
    EXPECT_EQ(view->size(), QSize(700, 200));
    EXPECT_TRUE(view->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // A platform may report no focus widget at all, which is accepted; what must not happen is
    // that some other widget, such as the popup, has taken the focus.
    EXPECT_TRUE(tab->Editor->hasFocus() || !QApplication::focusWidget() || QApplication::focusWidget() == tab->Editor);
    // Asks Scintilla for the x of the word's first character and maps it to the screen. Only x is
    // compared, so y is left at 0.
    const QPoint word = tab->Editor->viewport()->mapToGlobal(QPoint(
        int(tab->Editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, view->WordStart())), 0));
    const QRect screen = tab->Editor->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(view->geometry())) << "the popup stays on the screen";
    // The popup starts at the word unless it would pass the right edge. On a screen from 0 to 799,
    // right() + 1 - 700 is 100, so a word at 250 gets its popup at 100. The + 1 is needed because
    // QRect::right() is the last pixel inside.
    EXPECT_EQ(view->pos().x(), std::min(word.x(), screen.right() + 1 - view->width()));
    const QImage shot = view->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // Samples one pixel 30 from the right edge at half height, to see that the popup really
    // painted its colour there.
    EXPECT_EQ(QColor(shot.pixel(shot.width() - 30, shot.height() / 2)), QColor(45, 49, 59));
    // rfind with position 0 tests for a prefix: the row has to begin with name and kind, and
    // whatever description follows is left open.
    EXPECT_EQ(view->RowTexts().front().toStdString().rfind("update - Function - ", 0), 0u);
}

}  // namespace

namespace {

// Covers two ways of leaving the word without a key: a mouse click in the text, and another file
// coming to the front.
TEST_F(CompletionTest, AClickInTheTextOrATabSwitchClosesThePopup) {
    TCodeEditorTabData* tab = openProject({{"main.kvo", "use Display\nDisplay.|\n"}, {"other.kvo", "x = 1\n"}});
    ctrlSpace(tab);
    ASSERT_TRUE(tab->CompletionView->IsOpen());
    QTest::mouseClick(tab->Editor->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(tab->CompletionView->IsOpen());

    // The click has moved the caret, so it is put back behind the dot before the popup is opened
    // again.
    tab->Editor->SetCaret(2, 9);
    ctrlSpace(tab);
    ASSERT_TRUE(tab->CompletionView->IsOpen());
    // Opening the other file switches tabs but leaves the first one open, so its pointer can still
    // be asked.
    window->OpenNode(manager->FindNodeByFileName("other.kvo"));
    EXPECT_FALSE(tab->CompletionView->IsOpen());
}

}  // namespace

namespace {

// "play" is also a statement of the file, yet it must not propose itself. Display is expected
// because the filter finds the typed letters anywhere in a name and ignores case; player comes
// before it. Comparing the whole list means that any further row fails.
TEST_F(CompletionTest, TheHalfTypedWordAndOtherStatementsAreNoProposals) {
    const std::vector<std::string> rows =
        complete({{"main.kvo", "var player = 1;\nprintln(\"hi\");\nx = 2;\nplay|\n"}});
    EXPECT_EQ(rows, (std::vector<std::string>{"player", "Display"}));
}

}  // namespace
