// The symbol box on a parsed file: the filter, its keys, the jump, and a
// drop-down that outlives the tree it was built from.
#include "EditorTestSupport.h"
#include "language/ErrorManagerCode.h"
#include "language/SymbolTree.h"

#include <QLineEdit>
#include <QListWidget>

namespace {

const QByteArray kSource = "class Player\n"
                           "  def move()\n"
                           "    var a = 1;\n"
                           "  end\n"
                           "end\n"
                           "func helper()\n"
                           "  var b = 2;\n"
                           "end\n";

class SymbolBoxTest : public EditorFixture {
protected:
    // The error manager is not part of the fixture, so whatever parsing recorded there would still
    // be present in the next test.
    void TearDown() override {
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
        EditorFixture::TearDown();
    }
    // Turns each row into its tag letter and caption, such as "M Player.move", so that a whole
    // list can be compared at once, order included.
    QStringList shown() const {
        QStringList out;
        for (const auto& item : window->ShownSymbols()) out << QString(QChar(item.Tag)) + " " + item.Caption;
        return out;
    }
    std::vector<TErrorRecord> records(TCodeEditorTabData* tab) {
        return ErrorManager().GetFileDiagnostics(tab->ProjectNode->ID, tab->ProjectNode->FullPath.toStdString());
    }
    void key(int k) { QTest::keyClick(window->edtSymbolFilter, Qt::Key(k)); }
};

TEST_F(SymbolBoxTest, FiltersByAnyPartInAnyCase) {
    open(codeNode("a.kvo", kSource));
    window->RefreshCodeAnalysis();
    // The class, its method and the function make three. The two local variables are not listed.
    ASSERT_EQ(window->SymbolItems().size(), 3u);
    struct Case {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"", {"F helper", "C Player", "M Player.move"}},
        {"   ", {"F helper", "C Player", "M Player.move"}},
        {"MOV", {"M Player.move"}},
        {"player", {"C Player", "M Player.move"}},
        {"zzz", {}},
    };
    // A filter of blanks acts like an empty one. "player" also finds the method, because its
    // caption carries the class name. With no match the list is hidden, not shown empty.
    for (const Case& c : cases) {
        window->edtSymbolFilter->setText(c.filter);
        window->FilterSymbols();
        EXPECT_EQ(shown(), c.expected) << c.filter;
        EXPECT_EQ(window->lbSymbolResults->isVisible(), !c.expected.isEmpty()) << c.filter;
    }
}

TEST_F(SymbolBoxTest, KeysAndTheJump) {
    QByteArray text = QByteArray("var x = 0;\n").repeated(80) + kSource + QByteArray("var y = 0;\n").repeated(80);
    TCodeEditorTabData* tab = open(codeNode("a.kvo", text));
    window->RefreshCodeAnalysis();
    window->edtSymbolFilter->setFocus();
    // Hidden first, so that the next key is what opens the list.
    window->lbSymbolResults->hide();
    key(Qt::Key_Down);   // an empty box: the full list
    ASSERT_TRUE(window->lbSymbolResults->isVisible());
    EXPECT_EQ(window->lbSymbolResults->count(), 3);
    EXPECT_EQ(window->lbSymbolResults->currentRow(), 0);
    key(Qt::Key_Up);     // nothing above the first
    EXPECT_EQ(window->lbSymbolResults->currentRow(), 0);
    // Starting from row 0, three presses would reach row 3, but the last of the three rows is 2.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);   // nothing below the last
    EXPECT_EQ(window->lbSymbolResults->currentRow(), 2);
    key(Qt::Key_Escape);
    EXPECT_FALSE(window->lbSymbolResults->isVisible());
    QTest::keyClicks(window->edtSymbolFilter, "move");
    EXPECT_EQ(shown(), QStringList{"M Player.move"});
    // Return takes the one match without an arrow key first. It also closes the list and empties
    // the filter, leaving the box ready for another search.
    key(Qt::Key_Return);
    EXPECT_FALSE(window->lbSymbolResults->isVisible());
    EXPECT_TRUE(window->edtSymbolFilter->text().isEmpty());
    EXPECT_EQ(tab->Editor->CaretLine(), 82);
    // Half a screen is left above the target: with 40 visible lines the top would be 82 - 20 = 62.
    // The lower bound of 1 covers targets near the start of the file.
    EXPECT_EQ(tab->Editor->TopLine(), std::max(1, 82 - tab->Editor->VisibleLines() / 2));
}

// The drop-down keeps copies of the places: a re-parse frees the old tree and
// the list shown is filtered again with the new lines.
TEST_F(SymbolBoxTest, AShownListFollowsAReparse) {
    TCodeEditorTabData* tab = open(codeNode("a.kvo", kSource));
    window->RefreshCodeAnalysis();
    window->edtSymbolFilter->setText("helper");
    window->FilterSymbols();
    ASSERT_TRUE(window->lbSymbolResults->isVisible());
    typeAt(tab->Editor, 1, 1, "var top = 1;");
    QTest::keyClick(tab->Editor, Qt::Key_Return);
    // The timer's handler is called directly, so the re-parse happens now. The filter text is left
    // alone, so the single row below comes from filtering the new symbols.
    window->ASTUpdateTimerTimer();
    ASSERT_EQ(window->ShownSymbols().size(), 1u);
    window->lbSymbolResults->setCurrentRow(0);
    window->JumpToSelectedSymbol();
    EXPECT_EQ(tab->Editor->CaretLine(), 7);
}

// The file holds a class that would be listed in a code tab, so an empty list shows that the kind
// of tab decides, not the text.
TEST_F(SymbolBoxTest, ATextTabListsNothing) {
    TProjectNode* node = manager->AddTextFile(write("Code/notes.txt", "class A\nend\n"), manager->FindFolderByName("Code")->ID);
    if (!node) GTEST_SKIP() << "no text files in this project model";
    open(node);
    window->BuildSymbolList();
    window->FilterSymbols();
    EXPECT_TRUE(window->SymbolItems().empty());
    EXPECT_FALSE(window->lbSymbolResults->isVisible());
}

}  // namespace
