// The git change part with the real git: a repository the test makes, the
// baseline loaded on a worker, the marks as the diff gives them, commits seen
// by the HEAD check, and a window closed while a load runs.
#include "EditorTestSupport.h"
#include "editor/uGitBaseLoader.h"
#include "shell/uProjectCreation.h"

#include <QElapsedTimer>
#include <atomic>
#include <thread>

namespace {

using S = QsciScintillaBase;

class GitGutterTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        if (uProjectCreation::RunGit(folder.path(), {"--version"}) != 0) GTEST_SKIP() << "git is not installed";
    }
    void TearDown() override {
        uGitBaseLoader::SetGitRunner(nullptr);
        EditorFixture::TearDown();
    }
    void git(const QStringList& arguments) {
        QByteArray out, err;
        ASSERT_EQ(uProjectCreation::RunGit(folder.path(), arguments, &out, &err), 0)
            << arguments.join(' ').toStdString() << ": " << err.toStdString();
    }
    void makeRepository() {
        git({"init", "-q"});
        git({"config", "user.email", "t@example.org"});
        git({"config", "user.name", "Test"});
    }
    void commitAll() {
        git({"add", "-A"});
        git({"commit", "-q", "-m", "c"});
    }
    // Ticks the HEAD check and the event loop until done() or 10 s.
    template <class F>
    bool waitFor(F done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 10000) {
            window->CheckGitHead();
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
};

TEST_F(GitGutterTest, WithoutARepositoryTheChangeBarsStayAndNoLoaderStarts) {
    TCodeEditorTabData* tab = open(codeNode("a.kvo", "a\nb\n"));
    window->CheckGitHead();
    settle();
    EXPECT_EQ(tab->GitBaseState, 3);
    EXPECT_EQ(window->LoadersStarted(), 0);
    EXPECT_FALSE(tab->Editor->GitViewShown());
    EXPECT_EQ(tab->Editor->marginWidth(TCodeEdit::MarginChanges), 4);
    EXPECT_EQ(tab->Editor->marginWidth(TCodeEdit::MarginGit), 0);
}

TEST_F(GitGutterTest, EditsShowAsMarksAndACommitClearsThem) {
    makeRepository();
    TProjectNode* node = codeNode("a.kvo", "one\ntwo\nthree\nfour\n");
    commitAll();
    TCodeEditorTabData* tab = open(node);
    ASSERT_NE(tab, nullptr);
    TCodeEdit* e = tab->Editor;
    ASSERT_TRUE(waitFor([&] { return tab->GitBaseState == 2; }));
    EXPECT_TRUE(e->GitViewShown());
    EXPECT_EQ(e->marginWidth(TCodeEdit::MarginChanges), 0);
    EXPECT_EQ(e->marginWidth(TCodeEdit::MarginGit), 4);
    EXPECT_EQ(e->GitMarksText(), ". . . . .");

    // Enter re-diffs at once: a line added.
    e->SetCaret(1, 4);
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(e->GitMarksText(), ". + . . . .");
    QTest::keyClicks(e, "new");
    EXPECT_EQ(e->GitMarksText(), ". + . . . .");
    // Typing inside a line waits for the diff timer.
    e->SetCaret(3, 4);
    QTest::keyClicks(e, "X");
    EXPECT_EQ(e->GitMarksText(), ". + . . . .");
    EXPECT_TRUE(window->GitDiffTimer.isActive());
    QMetaObject::invokeMethod(&window->GitDiffTimer, "timeout");
    // one, new, twoX, three, four against one, two, three, four.
    EXPECT_EQ(e->GitMarksText(), ". ~ + . . .");
    // The last line deleted: the triangle at the bottom of the new last line.
    const long from = e->SendScintilla(S::SCI_POSITIONFROMLINE, 4), to = e->SendScintilla(S::SCI_GETLENGTH);
    e->SendScintilla(S::SCI_DELETERANGE, from, to - from);
    EXPECT_EQ(e->GitMarksText(), ". ~ + _ .");

    ASSERT_TRUE(window->SaveTab(tab));
    commitAll();
    EXPECT_TRUE(waitFor([&] { return e->GitMarksText() == ". . . . ."; })) << e->GitMarksText().toStdString();
}

TEST_F(GitGutterTest, UntrackedCrLfAndNamesDifferingInCase) {
    makeRepository();
    git({"config", "core.autocrlf", "true"});
    TProjectNode* lowerNode = codeNode("a.kvo", "a1\na2\n");
    TProjectNode* upperNode = codeNode("A.kvo", "B1\nB2\nB3\n");
    ASSERT_NE(upperNode, nullptr);
    commitAll();
    // The working copy in CR LF, as autocrlf checks it out on Windows.
    write("Code/a.kvo", "a1\r\na2\r\n");
    TCodeEditorTabData* lower = open(lowerNode);
    TCodeEditorTabData* upper = open(upperNode);
    TCodeEditorTabData* fresh = open(codeNode("new.kvo", "n\n"));
    for (TCodeEditorTabData* t : {lower, upper}) {
        window->ShowTab(t->ProjectNode);
        ASSERT_TRUE(waitFor([&] { return t->GitBaseState == 2; }));
    }
    EXPECT_EQ(lower->GitBaseLines, (QStringList{"a1", "a2"}));
    EXPECT_EQ(upper->GitBaseLines, (QStringList{"B1", "B2", "B3"}));
    window->ShowTab(lower->ProjectNode);
    EXPECT_EQ(lower->Editor->GitMarksText(), ". . .");
    window->ShowTab(fresh->ProjectNode);
    ASSERT_TRUE(waitFor([&] { return fresh->GitBaseState == 3; }));
    EXPECT_FALSE(fresh->Editor->GitViewShown());
}

TEST_F(GitGutterTest, AStaleResultIsIgnored) {
    makeRepository();
    TProjectNode* node = codeNode("a.kvo", "a\n");
    commitAll();
    TCodeEditorTabData* tab = open(node);
    ASSERT_TRUE(waitFor([&] { return tab->GitBaseState == 2; }));
    window->GitBaseLoaded(tab->FileName, window->GitGeneration() - 1, true, "other\ntext\n");
    EXPECT_EQ(tab->GitBaseLines, QStringList{"a"});
}

TEST_F(GitGutterTest, ClosingTheWindowWhileALoadRunsDropsTheResult) {
    makeRepository();
    TProjectNode* node = codeNode("a.kvo", "a\n");
    commitAll();
    std::atomic<bool> started{false}, finish{false}, returned{false};
    uGitBaseLoader::SetGitRunner([&](const QString&, const QStringList&, QByteArray& out, QByteArray&) {
        started = true;
        while (!finish) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        out = "late\n";
        returned = true;
        return 0;
    });
    open(node);
    window->CheckGitHead();
    ASSERT_TRUE(waitFor([&] { return started.load(); }));
    QElapsedTimer clock;
    clock.start();
    delete FormSourceCode.data();   // does not wait for git
    EXPECT_LT(clock.elapsed(), 2000);
    finish = true;
    while (!returned) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QApplication::processEvents();   // nothing is delivered to the freed window
    SUCCEED();
}

// Scintilla paints a marker that no visible margin shows as its line's
// background: the bars of the margin not shown must not colour the text.
TEST(GitGutterView, TheHiddenMarginsBarsDoNotColourTheirLines) {
    TCodeEdit e;
    e.resize(500, 200);
    e.setText("caret\nedited\ncommitted change\nplain\n");
    e.SetCaret(1, 1);
    e.SendScintilla(S::SCI_MARKERADD, 1, TCodeEdit::MarkerModified);
    e.SendScintilla(S::SCI_MARKERADD, 3, TCodeEdit::MarkerSaved);
    std::vector<TLineChangeMark> marks(5);
    marks[2].Kind = 2;
    marks[3].DeletedBelow = true;
    e.SetGitMarks(marks);
    // The text area's colour right of each line's end.
    auto background = [&](int line) {
        const QImage shot = e.viewport()->grab().toImage();
        const long end = e.SendScintilla(S::SCI_GETLINEENDPOSITION, line);
        const int x = int(e.SendScintilla(S::SCI_POINTXFROMPOSITION, 0UL, end)) + 40;
        const int y = int(e.SendScintilla(S::SCI_POINTYFROMPOSITION, 0UL, end)) + 3;
        return shot.pixelColor(x, y).rgb() & 0xFFFFFF;
    };
    const QRgb paper = 0x1A1C22;
    for (bool gitView : {true, false, true}) {
        e.ShowGitView(gitView);
        for (int line : {1, 2, 3}) EXPECT_EQ(background(line), paper) << "git view " << gitView << ", line " << line;
    }
}

TEST(GitBaseLoader, AskingGitForTheFileAtHead) {
    std::vector<QStringList> asked;
    uGitBaseLoader::SetGitRunner([&](const QString&, const QStringList& arguments, QByteArray& out, QByteArray&) {
        asked.push_back(arguments);
        out = "text";
        return arguments.last().endsWith("missing.kvo") ? 128 : 0;
    });
    bool ok = false;
    QByteArray text;
    TGitBaseLoader::Load("/repo/", "Code/a b.kvo", ok, text);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, "text");
    TGitBaseLoader::Load("/repo/", "Code/missing.kvo", ok, text);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(text.isEmpty());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], (QStringList{"show", "HEAD:./Code/a b.kvo"}));
    uGitBaseLoader::SetGitRunner(nullptr);
}

}  // namespace
