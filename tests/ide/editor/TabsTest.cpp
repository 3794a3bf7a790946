// Opening, closing, moving and renaming tabs, and the window's own close.
#include "EditorTestSupport.h"

#include "editor/widgets/uMinimap.h"

#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

namespace {

using A = uPrompts::TAnswer;

// Whether a node is opened directly or by its ID, an existing tab is brought to the front and the
// count stays at 2.
TEST_F(EditorFixture, OpeningANodeTwiceShowsItsTabAndAMissingFileSaysSo) {
    TProjectNode* a = codeNode("a.kvo");
    TProjectNode* b = codeNode("b.kvo");
    open(a);
    open(b);
    open(a);
    EXPECT_EQ(window->TabCount(), 2);
    EXPECT_EQ(window->GetActiveTab()->ProjectNode, a);
    window->OpenNodeById(b->ID);
    EXPECT_EQ(window->TabCount(), 2);
    EXPECT_EQ(window->GetActiveTab()->ProjectNode, b);

    TProjectNode* gone = codeNode("gone.kvo");
    // The node stays in the project while its file is gone. This call and the two after it each
    // fail in their own way, with one message apiece and no new tab.
    QFile::remove(gone->FullPath);
    window->OpenNode(gone);
    window->OpenNode(nullptr);
    window->OpenNodeById(99999);
    EXPECT_EQ(messages, QStringList({"File not found: " + gone->FullPath, "Node not found.", "Resource not found."}));
    EXPECT_EQ(window->TabCount(), 2);
}

TEST_F(EditorFixture, NewFileNamesAndTheirMessages) {
    // Each click on New takes one name. The slash is refused, "first" gets the .kvo extension, and
    // "first.kvo" then collides with the file just made.
    inputs = {"bad/name", "first", "first.kvo"};
    window->BCBNewClick();
    window->BCBNewClick();
    ASSERT_EQ(window->TabCount(), 1);
    EXPECT_EQ(window->GetActiveTab()->FileName, path("Code/first.kvo"));
    EXPECT_EQ(read("Code/first.kvo"), "");
    window->BCBNewClick();
    // This file exists on disk without a project node, so its refusal has a different wording from
    // the one for a name the project already holds.
    write("Code/taken.kvo", "");
    window->NewCodeFile("taken.kvo");
    window->BCBNewClick();   // no answer: cancelled, nothing said
    EXPECT_EQ(messages, QStringList({"Invalid file name.", "The file already exists at the selected project level.",
                                     "The file \"taken.kvo\" already exists."}));
    // Both the roots and the ID table are emptied, so the lookup of the "Code" folder finds
    // nothing and the file can't be placed.
    manager->RootNodes.clear();
    manager->NodesById.clear();
    window->CloseAllTabs();
    window->NewCodeFile("other.kvo");
    EXPECT_EQ(messages.last(), "The \"Code\" node was not found.");
}

TEST_F(EditorFixture, TheOpenDialogFindsNodesCopiesAndRefusesTakenNames) {
    TProjectNode* known = codeNode("known.kvo");
    QTemporaryDir elsewhere;
    // Writes a file outside the project and returns its path for the dialog to hand back. The
    // QFile closes when the lambda returns, so the bytes are on disk before the click reads them.
    auto outside = [&](const QString& name, const QByteArray& bytes) {
        const QString p = elsewhere.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    };
    // A file of another folder named as a node: the node opens, nothing is copied.
    openPath = outside("known.kvo", "other text\n");
    window->BCBOpenClick();
    ASSERT_EQ(window->TabCount(), 1);
    EXPECT_EQ(window->GetActiveTab()->ProjectNode, known);
    // A file already in Code but not in the project: added and opened.
    openPath = write("Code/loose.kvo", "y = 2\n");
    window->BCBOpenClick();
    EXPECT_EQ(window->TabCount(), 2);
    EXPECT_NE(manager->FindNodeByFileName("loose.kvo"), nullptr);
    // A name taken in Code by a file the project does not know.
    write("Code/clash.kvo", "mine\n");
    openPath = outside("clash.kvo", "theirs\n");
    // The two files share a name but not their content. Copying would destroy "mine", so the open
    // is refused and the file in Code is checked afterwards.
    window->BCBOpenClick();
    EXPECT_EQ(messages.last(), "A file named \"clash.kvo\" already exists in the project's Code folder.");
    EXPECT_EQ(read("Code/clash.kvo"), "mine\n");
    // Anything else is copied into Code.
    openPath = outside("fresh.kvo", "z = 3\n");
    window->BCBOpenClick();
    EXPECT_EQ(read("Code/fresh.kvo"), "z = 3\n");
    EXPECT_EQ(window->GetActiveTab()->FileName, path("Code/fresh.kvo"));
    openPath = elsewhere.filePath("none.kvo");
    window->BCBOpenClick();
    EXPECT_EQ(messages.last(), "File not found: " + openPath);
}

// Cancel, Yes and No are each given to one close. Cancel keeps the tab, Yes writes the text and
// closes, and No closes without touching the file.
TEST_F(EditorFixture, ClosingAskedTabsWithYesNoAndCancel) {
    TProjectNode* a = codeNode("a.kvo", "a\n");
    TProjectNode* b = codeNode("b.kvo", "b\n");
    TCodeEditorTabData* ta = open(a);
    TCodeEditorTabData* tb = open(b);
    typeAt(tb->Editor, 1, 2, "2");
    EXPECT_EQ(window->CaptionOf(tb), "b.kvo *");
    EXPECT_TRUE(window->NodeHasUnsavedChanges(b));
    EXPECT_FALSE(window->NodeHasUnsavedChanges(a));   // its saved flag is false, but no mark

    answers = {A::Cancel};
    window->BCBCloseClick();
    EXPECT_EQ(window->TabCount(), 2);
    EXPECT_EQ(asked.last(),
              "Unsaved changes: There are unsaved changes in \"b.kvo\". Do you want to save before closing?");
    // Yes saves the tab being closed, even while another editor's tab is lent.
    TCodeEditorTabData lent;
    // The window is given a pointer to a local variable, so the tab has to be taken back before
    // the test ends. The window outlives the test body.
    window->SetExternalTab(&lent);
    answers = {A::Yes};
    window->BCBCloseClick();
    window->SetExternalTab(nullptr);
    EXPECT_EQ(read("Code/b.kvo"), "b2\n");
    EXPECT_EQ(window->TabCount(), 1);

    typeAt(ta->Editor, 1, 2, "1");
    // The "1" typed just before is dropped: the tab goes and the file still reads "a".
    answers = {A::No};
    window->BCBCloseClick();
    EXPECT_EQ(window->TabCount(), 0);
    EXPECT_EQ(read("Code/a.kvo"), "a\n");
    EXPECT_EQ(window->StatusPanels[1]->text(), "  1 : 1");
    EXPECT_EQ(window->StatusPanels[2]->text(), "");
    EXPECT_TRUE(window->pnBackgroundTab->isVisible());
}

// A lent tab belongs to another editor. It is edited here and then put through saving, checking
// and reloading, none of which may create its file or change its text, while the window's own tab
// is still saved.
TEST_F(EditorFixture, ALentTabIsNeverWrittenOrReloaded) {
    TProjectNode* a = codeNode("a.kvo", "a\n");
    TCodeEditorTabData* ta = open(a);
    QTemporaryDir elsewhere;
    TCodeEdit piece;
    TCodeEditorTabData lent;
    // The tab points to an editor on the stack and a file name that does not exist on disk, so a
    // wrong write would show up as a new file.
    lent.Editor = &piece;
    lent.FileName = elsewhere.filePath("__piece_1.kvo");
    lent.IsCode = true;
    piece.setText("println(1)\n");
    typeAt(ta->Editor, 1, 2, "1");
    window->SetExternalTab(&lent);
    piece.setFocus();
    QTest::keyClicks(&piece, "x");

    window->BCBSaveClick();
    // Skipping a lent tab counts as success, so a caller that saves before going on is not stopped
    // by it.
    EXPECT_TRUE(window->SaveTab(&lent));
    QString names;
    window->SaveModifiedTabs(names);
    EXPECT_EQ(names, "a.kvo") << "the sheet's file is saved, the lent one is not";
    EXPECT_TRUE(window->SaveAllTabs());
    window->CheckFilesChangedOnDisk();
    // The second argument asks for a reload even over edits, and still the lent tab is not treated
    // as an open file.
    EXPECT_FALSE(window->ReloadFileIfOpen(lent.FileName, false));
    EXPECT_FALSE(QFileInfo::exists(lent.FileName));
    EXPECT_EQ(piece.text(), "xprintln(1)\n");
    // Must come before piece and lent are destroyed at the end of the test, or the window would
    // keep a dangling pointer.
    window->SetExternalTab(nullptr);
    EXPECT_EQ(read("Code/a.kvo"), "a1\n");
}

TEST_F(EditorFixture, MovingRenamingAndTheWindowClosing) {
    TProjectNode* a = codeNode("a.kvo");
    TProjectNode* b = codeNode("b.kvo");
    TProjectNode* c = codeNode("c.kvo");
    open(a), open(b), open(c);
    // Reads the captions from left to right, so a move is judged by what the tab bar shows.
    auto order = [&] {
        QStringList names;
        for (int i = 0; i < window->TabCount(); ++i) names << window->PageControl1->tabText(i);
        return names.join(",");
    };
    // The arguments are the tab to move, the tab it is dropped on, and whether it goes to the
    // right of that one. Here a.kvo leaves place 0 and lands after b.kvo, giving b, a, c.
    window->MoveTab(0, 1, true);   // the right half of the tab right of it
    EXPECT_EQ(order(), "b.kvo,a.kvo,c.kvo");
    window->MoveTab(1, 1, false);  // on itself
    window->MoveTab(1, 1, true);
    window->MoveTab(1, -1, false); // beside every tab
    EXPECT_EQ(order(), "b.kvo,a.kvo,c.kvo");
    // Dropped on the left half of the first tab, c.kvo comes to the front and the other two keep
    // their order.
    window->MoveTab(2, 0, false);
    EXPECT_EQ(order(), "c.kvo,b.kvo,a.kvo");

    TCodeEditorTabData* tb = window->FindTabByFileName(b->FullPath);
    // Edited before the rename, so the new caption must carry the unsaved mark over. The same tab
    // object is used on both sides of the rename.
    typeAt(tb->Editor, 1, 1, "#");
    TProjectNode* renamed = manager->RenameNode(b->ID, "bee.kvo");
    window->UpdateRenamedNode(renamed);
    EXPECT_EQ(window->CaptionOf(tb), "bee.kvo *");
    EXPECT_EQ(tb->FileName, renamed->FullPath);

    // Closing the window asks; Cancel keeps it and its text.
    answers = {A::Cancel};
    window->close();
    settle();
    ASSERT_FALSE(FormSourceCode.isNull());
    EXPECT_EQ(tb->Editor->Bytes().left(1), "#");
    answers = {A::No};
    window->close();
    // Objects passed to deleteLater are freed by a DeferredDelete event, which a plain
    // processEvents call leaves waiting at this level. Sending it here makes the deletion happen
    // before the check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(FormSourceCode.isNull());
    // The hook has to go together with the window, otherwise a later call would reach a deleted
    // object.
    EXPECT_FALSE(bool(NodeEditedHook));
}

// Needs a file system that tells upper from lower case. An exact path match must win over a folded
// one, or a reload meant for A.kvo would replace the text of a.kvo.
TEST_F(EditorFixture, TwoFilesDifferingInCaseEachReachTheirOwnTab) {
    TProjectNode* lower = codeNode("a.kvo", "lower\n");
    TProjectNode* upper = codeNode("A.kvo", "upper\n");
    TCodeEditorTabData* tl = open(lower);
    TCodeEditorTabData* tu = open(upper);
    EXPECT_EQ(window->FindTabByFileName(lower->FullPath), tl);
    EXPECT_EQ(window->FindTabByFileName(upper->FullPath), tu);
    EXPECT_EQ(window->FindTabByFileName(path("Code/A.KVO")), tl);   // no exact one: the first folded
    write("Code/A.kvo", "upper changed\n");
    EXPECT_TRUE(window->ReloadFileIfOpen(upper->FullPath));
    EXPECT_EQ(tu->Editor->Bytes(), "upper changed\n");
    EXPECT_EQ(tl->Editor->Bytes(), "lower\n");
}

TEST_F(EditorFixture, ATextFileOpensWithoutHighlighterButWithTheMinimap) {
    const QString p = write("Docs/notes.txt", "plain text\n");
    QDir().mkpath(path("Docs"));
    TProjectNode* node = manager->AddTextFile(p, manager->FindFolderByName("Code")->ID);
    ASSERT_NE(node, nullptr);
    TCodeEditorTabData* tab = open(node);
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->IsCode);
    EXPECT_EQ(tab->Editor->lexer(), nullptr);
    EXPECT_NE(tab->Minimap, nullptr);
}

}  // namespace

TEST_F(EditorFixture, TheContextMenuSpeaksOfThisHost) {
    TCodeEditorTabData* tab = open(codeNode("a.kvo", "a\n"));
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(window->PopupMenu1, nullptr);
    QStringList shown;
    // Collects the title of each menu below the window, and the text and tooltip of each action in
    // it, submenus included.
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        shown << menu->title();
        for (QAction* a : menu->actions()) shown << a->text() << a->toolTip();
    }
    // Guards against an empty pass: if no menus were found, there would be no words to object to
    // and the last check would succeed.
    EXPECT_GT(shown.size(), 10);
    const QStringList found = HostWordsIn(shown);
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}
