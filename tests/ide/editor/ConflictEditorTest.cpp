// Merge-conflict blocks in the editor: their line colours, the context
// menu's items, and resolving a block in LF and CR LF files.
#include "EditorTestSupport.h"

#include <QAction>
#include <QMenu>

namespace {

class ConflictEditorTest : public EditorFixture {};

QByteArray withBreak(QByteArray text, const QByteArray& eol) { return text.replace("\n", eol); }

TEST_F(ConflictEditorTest, ResolvingKeepsTheFilesLineBreaks) {
    struct Case {
        const char* name;
        QByteArray text;
        int line;      // 0-based, inside the block
        int choice;
        QByteArray expected;
    };
    const Case cases[] = {
        {"mine at the start", "<<<<<<< HEAD\nmine\n=======\ntheirs\n>>>>>>> t\nz\n", 1, 0, "mine\nz\n"},
        {"both in the middle", "a\n<<<<<<< HEAD\nmine\n=======\ntheirs\n>>>>>>> t\nz\n", 3, 2, "a\nmine\ntheirs\nz\n"},
        {"theirs at the end", "a\n<<<<<<< HEAD\nmine\n=======\ntheirs\n>>>>>>> t\n", 5, 1, "a\ntheirs\n"},
        {"both at the end, no final break", "a\n<<<<<<< HEAD\nmine\n=======\ntheirs\n>>>>>>> t", 1, 2,
         "a\nmine\ntheirs"},
        {"an empty side at the end leaves no empty line", "a\n<<<<<<< HEAD\n=======\ntheirs\n>>>>>>> t", 2, 0, "a"},
    };
    int n = 0;
    for (const QByteArray& eol : {QByteArray("\n"), QByteArray("\r\n")}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (eol.size() == 2 ? " (CR LF)" : " (LF)"));
            TCodeEditorTabData* tab = open(codeNode(QString("c%1.kvo").arg(++n), withBreak(c.text, eol)));
            ASSERT_EQ(tab->ConflictBlocks.size(), 1u);
            window->ShowTab(tab->ProjectNode);
            log.clear();
            ASSERT_TRUE(window->ResolveConflict(c.line, c.choice));
            EXPECT_EQ(tab->Editor->Bytes(), withBreak(c.expected, eol));
            EXPECT_TRUE(tab->ConflictBlocks.empty());
            EXPECT_TRUE(tab->ConflictKinds.empty());
            EXPECT_EQ(tab->Editor->ConflictKindOf(1), 0);
            EXPECT_EQ(log.size(), 1);
            EXPECT_TRUE(window->TabIsMarked(tab));
            tab->Editor->undo();   // one step
            EXPECT_EQ(tab->Editor->Bytes(), withBreak(c.text, eol));
        }
    }
}

TEST_F(ConflictEditorTest, ColoursFollowTheBlocksAndTheLastOneLogsOnce) {
    TCodeEditorTabData* tab = open(codeNode("a.kvo", "x\n<<<<<<< H\na\n||||||| b\no\n=======\nc\n>>>>>>> t\n"
                                                     "<<<<<<< H\nm\n=======\n>>>>>>> t\n"));
    std::vector<int> kinds;
    for (int line = 1; line <= 8; ++line) kinds.push_back(tab->Editor->ConflictKindOf(line));
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Typing a line above moves the colours with the text.
    tab->Editor->SetCaret(1, 1);
    tab->Editor->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 2, "y\n");
    EXPECT_EQ(tab->Editor->ConflictKindOf(2), 0);
    EXPECT_EQ(tab->Editor->ConflictKindOf(3), 1);
    log.clear();
    ASSERT_TRUE(window->ResolveConflict(3, 0));
    EXPECT_TRUE(log.isEmpty());   // a block is left
    EXPECT_EQ(tab->ConflictBlocks.size(), 1u);
    ASSERT_TRUE(window->ResolveConflict(tab->ConflictBlocks[0].StartLine, 1));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0], "[Git] No conflict marks left in \"a.kvo\". Save it and choose Mark as resolved in Version Control.");
    EXPECT_EQ(logColours.back(), TColor(0xC0C0C0));
    EXPECT_FALSE(window->ResolveConflict(0, 0));
    EXPECT_EQ(log.size(), 1);
    EXPECT_EQ(tab->Editor->Bytes(), "y\nx\na\n");
}

TEST_F(ConflictEditorTest, ConflictItemsShowOnlyInsideABlock) {
    TCodeEditorTabData* tab = open(codeNode("a.kvo", "x\n<<<<<<< H\na\n=======\nc\n>>>>>>> t\nz\n"));
    TCodeEdit* e = tab->Editor;
    auto shown = [&] { return window->miConflictBoth->isVisible() && window->SeparatorConflict->isVisible(); };
    e->SetCaret(3, 1);
    window->PopupMenu1Popup(e, {}, false);
    EXPECT_TRUE(shown());
    EXPECT_EQ(window->ConflictLine(), 2);
    e->SetCaret(7, 1);
    window->PopupMenu1Popup(e, {}, false);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(window->miConflictMine->isVisible());
    EXPECT_EQ(window->ConflictLine(), -1);
    // Right of a short line's end, where a user clicks in the block's colour.
    const long lineEnd = e->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, 2);
    e->SetCaret(7, 1);
    window->PopupMenu1Popup(e, {int(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, lineEnd)) + 200,
                                int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, lineEnd)) + 2},
                            true);
    EXPECT_EQ(window->ConflictLine(), 2);
    // Below the last line the caret's line counts.
    window->PopupMenu1Popup(e, {10, e->viewport()->height() - 2}, true);
    EXPECT_EQ(window->ConflictLine(), -1);
    // A right-click over the text takes the clicked line, not the caret's.
    const long pos = e->PositionOf(6, 2);
    const QPoint at(int(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos)),
                    int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos)) + 2);
    window->PopupMenu1Popup(e, at, true);
    EXPECT_EQ(window->ConflictLine(), 5);
    window->miConflictBoth->trigger();
    EXPECT_EQ(e->Bytes(), "x\na\nc\nz\n");
    // The edit commands stay: the menu has them all.
    QStringList texts;
    for (QAction* a : window->PopupMenu1->actions())
        if (!a->isSeparator()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Cut", "Copy", "Paste", "Select all", "Add Watch", "Conflict: keep mine",
                                  "Conflict: keep theirs", "Conflict: keep both"}));
}

}  // namespace
