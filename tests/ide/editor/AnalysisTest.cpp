// The active tab's analysis with the real parser: the pause before it, the
// squiggles at the error manager's byte positions, a parse that raises, and
// the tab left analysed on a switch.
#include "EditorTestSupport.h"
#include "editor/widgets/uMinimap.h"
#include "language/ErrorManagerCode.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <stdexcept>

namespace {

class AnalysisTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
    }
    void TearDown() override {
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
        EditorFixture::TearDown();
    }
    std::vector<TErrorRecord> records(TCodeEditorTabData* tab) {
        return ErrorManager().GetFileDiagnostics(tab->ProjectNode->ID, tab->ProjectNode->FullPath.toStdString());
    }
    using Ranges = std::vector<std::pair<long, long>>;
    // Where the records' ranges lie in the document, as the editor must mark them.
    Ranges expected(TCodeEdit* e, const std::vector<TErrorRecord>& list, TErrorType type) {
        Ranges out;
        for (const TErrorRecord& r : list)
            if (r.ErrorType == type) out.emplace_back(e->BytePosition(r.Line, r.Column), e->BytePosition(r.EndLine, r.EndColumn));
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(AnalysisTest, ThePauseGrowsWithTheFile) {
    const std::pair<int, int> cases[] = {{99, 500}, {100, 1000}, {499, 1000}, {500, 1500}};
    for (auto [lines, interval] : cases) EXPECT_EQ(TFormSourceCode::AnalysisInterval(lines), interval) << lines;
    TCodeEditorTabData* tab = open(codeNode("a.kvo", QByteArray("x = 1\n").repeated(99)));
    typeAt(tab->Editor, 1, 1, "y");
    EXPECT_TRUE(window->ASTUpdateTimer.isActive());
    EXPECT_EQ(window->ASTUpdateTimer.interval(), 500);   // the empty line after the last break is no line
    QTest::keyClick(tab->Editor, Qt::Key_Return);
    EXPECT_EQ(window->ASTUpdateTimer.interval(), 1000);
    EXPECT_TRUE(tab->ASTDirty);
}

TEST_F(AnalysisTest, ATypedErrorIsUnderlinedOnItsBytes) {
    TCodeEditorTabData* tab = open(codeNode("a.kvo", "var s = \"é😀\"\nvar x = 1\n"));
    TCodeEdit* e = tab->Editor;
    window->RefreshCodeAnalysis();
    EXPECT_TRUE(e->IndicatorRanges(TCodeEdit::IndicatorError).empty());
    // After the two multi-byte characters on the same line.
    typeAt(e, 1, int(e->LineBytes(1).size()) + 1, " + )");
    window->ASTUpdateTimerTimer();
    EXPECT_FALSE(tab->ASTDirty);
    EXPECT_FALSE(window->ASTUpdateTimer.isActive());
    const auto list = records(tab);
    ASSERT_FALSE(list.empty());
    const Ranges want = expected(e, list, etSyntaxError);
    ASSERT_FALSE(want.empty());
    EXPECT_GT(want.front().first, e->BytePosition(1, 9));   // past "é😀" in bytes
    Ranges got;
    for (auto r : e->IndicatorRanges(TCodeEdit::IndicatorError)) got.push_back(r);
    // Touching ranges merge into one run of the indicator; each wanted byte is covered.
    for (auto [from, to] : want) {
        bool covered = false;
        for (auto [a, b] : got) covered = covered || (a <= from && std::max(to, from + 1) <= b);
        EXPECT_TRUE(covered) << from << "-" << to;
    }
    EXPECT_EQ(tab->Minimap->ErrorLines().front(), list.front().Line);
}

TEST_F(AnalysisTest, WarningsOrangeInformationNotDrawnOneLinePerError) {
    TCodeEditorTabData* tab = open(codeNode("a.kvo", "var x = 1 + 2\nvar y = 45678\n"));
    TCodeEdit* e = tab->Editor;
    window->RefreshCodeAnalysis();
    const std::string file = tab->ProjectNode->FullPath.toStdString();
    const int id = tab->ProjectNode->ID;
    ErrorManager().AddError(id, file, etSyntaxError, 1, 9, 1, 12, "second", dsSemantic);
    ErrorManager().AddError(id, file, etSyntaxError, 1, 1, 1, 4, "first", dsSemantic);
    ErrorManager().AddError(id, file, etWarning, 2, 1, 2, 7, "warning", dsSemantic);
    ErrorManager().AddError(id, file, etInfo, 2, 8, 2, 12, "info", dsSemantic);
    ASSERT_EQ(records(tab).size(), 4u);   // the text itself parses cleanly
    window->UpdateDiagnosticMarks(tab);
    EXPECT_EQ(e->IndicatorRanges(TCodeEdit::IndicatorError), (Ranges{{0, 3}, {8, 11}}));
    EXPECT_EQ(e->IndicatorRanges(TCodeEdit::IndicatorWarning), (Ranges{{14, 20}}));
    EXPECT_EQ(e->SendScintilla(QsciScintillaBase::SCI_INDICGETFORE, TCodeEdit::IndicatorWarning), 0x22AFFF);
    EXPECT_EQ(e->SendScintilla(QsciScintillaBase::SCI_INDICGETFORE, TCodeEdit::IndicatorError), 0x0000FF);
    EXPECT_EQ(tab->Minimap->ErrorLines(), std::vector<int>{1});
    // A place past the text is clamped to it.
    ErrorManager().AddError(id, file, etSyntaxError, 9, 1, 9, 5, "past the end", dsSemantic);
    window->UpdateDiagnosticMarks(tab);
    EXPECT_EQ(e->IndicatorRanges(TCodeEdit::IndicatorError).size(), 2u);
}

TEST_F(AnalysisTest, AnEditIsCheckedAcrossTheProject) {
    TCodeEditorTabData* lib = open(codeNode("lib.kvo", "func f(a, b)\n  return a\nend\n"));
    TCodeEditorTabData* main = open(codeNode("main.kvo", "import \"lib.kvo\"\nprintln(f(1, 2))\n"));
    window->RefreshCodeAnalysis(main);
    ASSERT_TRUE(records(main).empty());
    // A name the program never declares: found by the checker, not the parser.
    typeAt(main->Editor, 3, 1, "missing(1)");
    window->ASTUpdateTimerTimer();
    auto list = records(main);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Stage, dsSemantic);
    EXPECT_EQ(list[0].Message, "Call \"missing\" is not defined.");
    EXPECT_EQ(main->Editor->IndicatorRanges(TCodeEdit::IndicatorError).size(), 1u);
    // The imported file loses a parameter: the call in the importing file is now wrong.
    window->ShowTab(lib->ProjectNode);
    lib->Editor->SetCaret(1, 8);
    QTest::keyClick(lib->Editor, Qt::Key_Delete);
    QTest::keyClick(lib->Editor, Qt::Key_Delete);
    QTest::keyClick(lib->Editor, Qt::Key_Delete);
    ASSERT_EQ(lib->Editor->LineBytes(1), "func f(b)");
    window->ASTUpdateTimerTimer();
    std::vector<std::string> messages;
    for (const TErrorRecord& r : records(main)) messages.push_back(r.Message);
    EXPECT_EQ(messages, (std::vector<std::string>{"Function \"f\" expects 1 parameters but got 2.",
                                                  "Call \"missing\" is not defined."}));
}

// A clean tab is checked again too: the file it imports changed on disk
// (not open in a tab), and both the build's check and the disk check mark
// the call that no longer has a function.
// (The file not open in a tab is read by the real language model.)
using ImportAnalysisTest = LanguageEditorFixture;

TEST_F(ImportAnalysisTest, ACleanTabIsCheckedAgainWhenItsImportChangesOnDisk) {
    ErrorManager().ClearErrors();
    ErrorManager().ClearWarnings();
    auto records = [](TCodeEditorTabData* tab) {
        return ErrorManager().GetFileDiagnostics(tab->ProjectNode->ID, tab->ProjectNode->FullPath.toStdString());
    };
    TProjectNode* lib = codeNode("lib.kvo", "func libf()\n  return 1\nend\n");
    TCodeEditorTabData* main = open(codeNode("main.kvo", "import \"lib\"\nprintln(libf());\n"));
    window->RefreshCodeAnalysis();
    ASSERT_FALSE(main->ASTDirty);
    ASSERT_TRUE(records(main).empty());
    const std::string undefined = "Call \"libf\" is not defined.";
    auto marked = [&] {
        for (const TErrorRecord& r : records(main))
            if (r.Message == undefined) return !main->Editor->IndicatorRanges(TCodeEdit::IndicatorError).empty();
        return false;
    };
    for (int round = 0; round < 2; ++round) {
        write("Code/lib.kvo", round == 0 ? "func libq()\n  return 22\nend\n" : "func libf()\n  return 333\nend\n");
        // A stamp of its own whatever the clock's grain.
        QFile file(lib->FullPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(10 + round * 10), QFileDevice::FileModificationTime);
        file.close();
        if (round == 0) window->RefreshCodeAnalysis();  // the check before a build
        else window->CheckFilesChangedOnDisk();
        EXPECT_FALSE(main->ASTDirty);
        EXPECT_EQ(marked(), round == 0) << round;
    }
    EXPECT_TRUE(records(main).empty());
    EXPECT_TRUE(main->Editor->IndicatorRanges(TCodeEdit::IndicatorError).empty());
    ErrorManager().ClearErrors();
    ErrorManager().ClearWarnings();
}

TEST_F(AnalysisTest, TheSemanticCheckWithoutAnActiveTabSaysSo) {
    log.clear();
    window->RunSemanticCheck();
    EXPECT_EQ(log, QStringList{"No file has been selected"});
    EXPECT_EQ(logColours.back(), TColor(0x3030FF));
}

TEST_F(AnalysisTest, AParseThatRaisesKeepsTheOldTreeAndTheTabDirty) {
    TCodeEditorTabData* tab = open(codeNode("a.kvo", "x = 1\n"));
    window->RefreshCodeAnalysis();
    ASSERT_NE(tab->ProjectNode->AST, nullptr);
    const ISyntaxRoot* old = tab->ProjectNode->AST.get();
    window->BeforeParse = [] { throw std::runtime_error("out of memory"); };
    typeAt(tab->Editor, 1, 6, "2");
    log.clear();
    window->ASTUpdateTimerTimer();
    EXPECT_EQ(log, QStringList{"Parser Error: out of memory"});
    EXPECT_EQ(logColours.back(), TColor(0x3030FF));
    EXPECT_EQ(tab->ProjectNode->AST.get(), old);
    EXPECT_TRUE(tab->ASTDirty);
    window->BeforeParse = nullptr;
    window->RefreshCodeAnalysis();
    EXPECT_FALSE(tab->ASTDirty);
}

TEST_F(AnalysisTest, SwitchingTabsAnalysesTheTabLeft) {
    TCodeEditorTabData* a = open(codeNode("a.kvo", "x = 1\n"));
    TCodeEditorTabData* b = open(codeNode("b.kvo", "y = 2\n"));
    window->ShowTab(a->ProjectNode);
    typeAt(a->Editor, 1, 6, " + )");
    ASSERT_TRUE(a->ASTDirty);
    window->ShowTab(b->ProjectNode);
    EXPECT_FALSE(a->ASTDirty);
    EXPECT_FALSE(records(a).empty());
    EXPECT_FALSE(a->Editor->IndicatorRanges(TCodeEdit::IndicatorError).empty());
}

TEST_F(AnalysisTest, TheBeautifierRefusesAnUnclosedDef) {
    TCodeEditorTabData* tab = open(codeNode("a.kvo", "def f():\n    x = 1\n"));
    const QByteArray before = tab->Editor->Bytes();
    messages.clear();
    window->BCBBeautifierClick();
    EXPECT_EQ(messages, QStringList{"Error applying the beautifier.\r\nThere may be syntax errors in the code."});
    EXPECT_EQ(tab->Editor->Bytes(), before);
}

}  // namespace

// A large file shows its first screen before its analysis runs: right after
// the open it is not parsed yet, and its error is marked once the event loop
// has had its turn. A small file is analysed as it opens.
TEST_F(AnalysisTest, ALargeFileIsAnalysedAfterItShows) {
    QByteArray big = "var broken = ;\n";
    while (big.size() < 300 * 1024) big += "var x = 1;\n";
    TCodeEditorTabData* tab = open(codeNode("big.kvo", big));
    EXPECT_TRUE(tab->ASTDirty);
    EXPECT_TRUE(tab->Editor->IndicatorRanges(TCodeEdit::IndicatorError).empty());
    QElapsedTimer clock;
    clock.start();
    while (tab->ASTDirty && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(tab->ASTDirty);
    EXPECT_FALSE(records(tab).empty());
    EXPECT_FALSE(tab->Editor->IndicatorRanges(TCodeEdit::IndicatorError).empty());

    TCodeEditorTabData* small = open(codeNode("small.kvo", "var broken = ;\n"));
    EXPECT_FALSE(small->ASTDirty);
    EXPECT_FALSE(small->Editor->IndicatorRanges(TCodeEdit::IndicatorError).empty());
}
