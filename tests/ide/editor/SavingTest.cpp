// Saving writes the bytes the user typed and no others; outside changes are
// reloaded or reported, never lost; a failed save keeps everything.
#include "../FullDisk.h"
#include "EditorTestSupport.h"

#include <optional>
#include <unistd.h>

namespace {

using A = uPrompts::TAnswer;

// Bytes is what lies on disk before the tab opens. Name becomes the file name and labels a
// failure.
struct TBytesCase {
    const char* Name;
    QByteArray Bytes;
    QByteArray AfterTyping;   // "new" typed as a line of its own after line 1
};

// Each case is saved twice: untouched, where the file must come back byte for byte, and after one
// typed line, where nothing but that line and its break may differ.
TEST_F(EditorFixture, SavesKeepEveryByteTheUserDidNotTouch) {
    // The BOM literal is split in two because a hex escape would swallow the "a" that follows it.
    // The nul case passes its lengths, 10 and 14, because a QByteArray built from a plain C string
    // stops at the first zero byte.
    const TBytesCase cases[] = {
        {"crlf", "a = 1\r\nb = 2\r\n", "a = 1\r\nnew\r\nb = 2\r\n"},
        {"lf", "a = 1\nb = 2\n", "a = 1\nnew\nb = 2\n"},
        {"mixed", "a = 1\r\nb = 2\nc\n", "a = 1\r\nnew\r\nb = 2\nc\n"},
        {"bom", "\xEF\xBB\xBF" "a = 1\nb\n", "\xEF\xBB\xBF" "a = 1\nnew\nb\n"},
        {"nofinal", "a = 1\nb", "a = 1\nnew\nb"},
        {"blanks", "a = 1   \nb  \t\n", "a = 1   \nnew\nb  \t\n"},
        {"latin1", "s = \"\xE9t\xE9\"\nb\n", "s = \"\xE9t\xE9\"\nnew\nb\n"},
        {"nul", QByteArray("a\0b = 1\nc\n", 10), QByteArray("a\0b = 1\nnew\nc\n", 14)},
    };
    for (const TBytesCase& c : cases) {
        const QString name = QString(c.Name) + ".kvo";
        TCodeEditorTabData* tab = open(codeNode(name, c.Bytes));
        ASSERT_NE(tab, nullptr) << c.Name;
        EXPECT_TRUE(window->SaveAllTabs());   // a tab never saved is written back
        EXPECT_EQ(read("Code/" + name), c.Bytes) << c.Name;

        // A line typed at the end of line 1: only it is new, with the file's break.
        tab->Editor->setFocus();
        // Columns start at 1, so the size plus one is the place after the last byte: column 6 for
        // the five bytes of "a = 1".
        tab->Editor->SetCaret(1, int(tab->Editor->LineBytes(1).size()) + 1);
        QTest::keyClick(tab->Editor, Qt::Key_Return);
        QTest::keyClicks(tab->Editor, "new");
        QTest::keyClick(tab->Editor, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(read("Code/" + name), c.AfterTyping) << c.Name;
        EXPECT_EQ(window->CaptionOf(tab), name) << c.Name;
        EXPECT_TRUE(tab->Editor->LineMarkedSaved(2)) << c.Name;
        // The next case starts without tabs, so its caption and marks can't come from this one.
        window->CloseAllTabs();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(EditorFixture, OutsideChangesAreReloadedOrReportedOnTheNextTick) {
    QByteArray many;
    for (int i = 1; i <= 30; ++i) many += "line " + QByteArray::number(i) + "\n";
    TProjectNode* node = codeNode("a.kvo", many);
    TCodeEditorTabData* tab = open(node);
    tab->Editor->SetCaret(25, 3);

    // No local edits: reloaded, the caret kept on its line, the silver line.
    write("Code/a.kvo", "short\nfile\n");
    // The check is called directly in place of waiting for a timer, so the test decides exactly
    // which outside changes have been noticed.
    window->CheckFilesChangedOnDisk();
    EXPECT_EQ(tab->Editor->Bytes(), "short\nfile\n");
    EXPECT_EQ(tab->Editor->CaretLine(), 3);   // the new last line
    EXPECT_EQ(log.last(), "[IDE] \"a.kvo\" changed on disk: reloaded.");
    EXPECT_EQ(logColours.back(), TColor(0xC0C0C0));
    write("Code/a.kvo", "one\ntwo\nthree\nfour\n");
    tab->Editor->SetCaret(2, 1);
    window->CheckFilesChangedOnDisk();
    EXPECT_EQ(tab->Editor->CaretLine(), 2);

    // Local edits: not reloaded, the yellow line once, listed, and Ctrl+S overwrites.
    typeAt(tab->Editor, 1, 1, "my ");
    write("Code/a.kvo", "theirs\n");
    log.clear();
    window->CheckFilesChangedOnDisk();
    // The second check sees the same outside change again and must stay silent, hence the single
    // log line expected below.
    window->CheckFilesChangedOnDisk();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].endsWith("it has not been reloaded. Saving it will overwrite what is on disk.")) << log[0].toStdString();
    EXPECT_EQ(window->GetDiskConflictFileNames(), "a.kvo");
    // The conflict has already been reported, so this save is taken as a decision to overwrite,
    // and it clears the conflict list.
    QTest::keyClick(tab->Editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(read("Code/a.kvo"), "my one\ntwo\nthree\nfour\n");
    EXPECT_EQ(window->GetDiskConflictFileNames(), "");

    // Changed after the last tick and before Ctrl+S: nothing written, the mark
    // kept; the next Ctrl+S writes.
    typeAt(tab->Editor, 1, 1, "x");
    write("Code/a.kvo", "sneaky\n");
    log.clear();
    // No check has run since the outside write, so the save itself discovers the change: it logs
    // one line and writes nothing. The same key pressed again finds the change already reported
    // and overwrites it.
    QTest::keyClick(tab->Editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(read("Code/a.kvo"), "sneaky\n");
    EXPECT_EQ(window->CaptionOf(tab), "a.kvo *");
    EXPECT_EQ(log.size(), 1);
    QTest::keyClick(tab->Editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(read("Code/a.kvo"), "xmy one\ntwo\nthree\nfour\n");

    // A silent reload over unsaved edits keeps them and reports the conflict.
    typeAt(tab->Editor, 1, 1, "y");
    write("Code/a.kvo", "from git\n");
    // True although the text was not replaced: the result tells that a tab holds this file. A path
    // without a tab gives false, as the last line of the test shows.
    EXPECT_TRUE(window->ReloadFileIfOpen(node->FullPath));
    EXPECT_TRUE(tab->Editor->Bytes().startsWith("yxmy one"));
    EXPECT_EQ(window->GetDiskConflictFileNames(), "a.kvo");
    // An asked reload replaces them.
    EXPECT_TRUE(window->ReloadFileIfOpen(node->FullPath, false));
    EXPECT_EQ(tab->Editor->Bytes(), "from git\n");
    EXPECT_EQ(window->CaptionOf(tab), "a.kvo");
    EXPECT_FALSE(window->ReloadFileIfOpen(path("Code/none.kvo")));
}

// Several kinds of failure hit the same edited tab in turn. After each one checked by expectKept,
// the disk must still hold "old", the editor "new old", and the tab must still count as unsaved.
TEST_F(EditorFixture, AFailedSaveKeepsTheFileTheTextAndTheMark) {
    TProjectNode* node = codeNode("a.kvo", "old\n");
    TCodeEditorTabData* tab = open(node);
    typeAt(tab->Editor, 1, 1, "new ");
    auto expectKept = [&](const char* what) {
        EXPECT_EQ(read("Code/a.kvo"), "old\n") << what;
        EXPECT_EQ(tab->Editor->Bytes(), "new old\n") << what;
        EXPECT_EQ(window->CaptionOf(tab), "a.kvo *") << what;
        EXPECT_FALSE(tab->Saved) << what;
    };

    // A full disk.
    std::optional<TFullDisk> full(std::in_place);
    // The simulated full disk lasts as long as the optional holds its value, so the saves down to
    // full.reset() all fail.
    window->BCBSaveClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Could not save \"a.kvo\": File too large")) << messages[0].toStdString();
    expectKept("half write");
    // Yes asks for a save before closing. As the save fails, the close is abandoned and the tab
    // stays. Each attempt uses up one answer, so the queue is refilled before the next.
    answers = {A::Yes};
    window->BCBCloseClick();
    EXPECT_EQ(window->TabCount(), 1);
    answers = {A::Yes};
    EXPECT_FALSE(window->ConfirmSaveModified());
    EXPECT_TRUE(messages.last().endsWith("\r\n\r\nNothing has been closed.")) << messages.last().toStdString();
    expectKept("close and quit");
    answers = {A::Yes};
    window->close();
    settle();
    // A window that had closed in spite of the failed save would have left this pointer null.
    EXPECT_FALSE(FormSourceCode.isNull());
    // With writing possible again, the folder is searched for temporary save files left behind.
    // QDir::Hidden is needed in the filter, as names starting with a dot are skipped without it.
    full.reset();
    EXPECT_TRUE(QDir(path("Code")).entryList({"*.kivo-save"}, QDir::Files | QDir::Hidden).isEmpty());

    // Root may write to a file whatever its permission bits say, so the read-only save would
    // succeed there and the step is skipped.
    if (geteuid() != 0) {
        QFile::setPermissions(node->FullPath, QFileDevice::ReadOwner);
        messages.clear();
        window->BCBSaveClick();
        EXPECT_EQ(messages.size(), 1);
        expectKept("read-only");
        // Write permission must come back before the next step, which changes this same file from
        // outside.
        QFile::setPermissions(node->FullPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Changed on disk: quitting refuses with the reason.
    write("Code/a.kvo", "other\n");
    answers = {A::Yes};
    EXPECT_FALSE(window->ConfirmSaveModified());
    EXPECT_TRUE(messages.last().startsWith("Could not save \"a.kvo\": the file has changed on disk")) << messages.last().toStdString();
    write("Code/a.kvo", "old\n");

    // The folder went away.
    TProjectNode* sub = codeNode("sub/b.kvo", "b\n");
    TCodeEditorTabData* tb = open(sub);
    typeAt(tb->Editor, 1, 1, "x");
    // The folder disappears while its file is open with edits. The save must fail with one message
    // and keep the mark, and the file must not reappear.
    QDir(path("Code/sub")).removeRecursively();
    messages.clear();
    QTest::keyClick(tb->Editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(window->CaptionOf(tb), "b.kvo *");
    EXPECT_FALSE(QFileInfo::exists(path("Code/sub/b.kvo")));
}

// Three tabs are open and two are edited, so c.kvo must be missing from the names. Unlike a first
// Ctrl+S, SaveModifiedTabs overwrites b.kvo even though its outside change had not been noticed
// yet, and logs the warning.
TEST_F(EditorFixture, SaveModifiedTabsOverwritesAndNamesTheFiles) {
    TCodeEditorTabData* a = open(codeNode("a.kvo", "a\n"));
    TCodeEditorTabData* b = open(codeNode("b.kvo", "b\n"));
    open(codeNode("c.kvo", "c\n"));
    typeAt(a->Editor, 1, 1, "1");
    typeAt(b->Editor, 1, 1, "2");
    write("Code/b.kvo", "outside\n");
    QString names;
    window->SaveModifiedTabs(names);
    EXPECT_EQ(names, "a.kvo, b.kvo");
    EXPECT_EQ(read("Code/b.kvo"), "2b\n");
    EXPECT_TRUE(log.last().endsWith("Saving it will overwrite what is on disk."));
    // Nothing is modified any more, so the confirmation succeeds without a question.
    EXPECT_TRUE(window->ConfirmSaveModified());
    EXPECT_TRUE(asked.isEmpty());
}

}  // namespace
