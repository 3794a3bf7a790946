// The code dialog on a real code editor: binding, applying with undo,
// following the selection, going to a line, the help line; and the check
// that maps a piece's errors back to its own lines.
#include "SceneWindowSupport.h"

#include "editor/EditorSubsystem.h"
#include "editor/widgets/KIVOCompletionUI.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "editor/widgets/uCodeIntelligence.h"
#include "language/uLanguageModel.h"
#include "language/uTypeInferenceTable.h"
#include "scenes/check/uSceneCodeCheck.h"
#include "scenes/widgets/uFormSceneCode.h"
#include "scenes/widgets/uSceneCodeIntel.h"
#include "shell/uCodeEditorService.h"

#include <QDirIterator>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

namespace {
// Drives the object and creation code dialogs of a scene and checks how their text travels between
// the editor, the document and the undo stack. The fixtures build on one another: the first opens
// the level, the next adds a language model for completion and types, and the last starts the code
// editor subsystem so that a piece of code can borrow a tab there. Text typed in a dialog reaches
// the document only when it is applied, which happens on request, on a change of selection, on
// closing or hiding, or when the piece loses its turn. Two plain tests need no window, for the
// wrapping of a piece into a program and for the idle decision.
class SceneCodeDialog : public SceneWindowFixture {
protected:
    void SetUp() override {
        SceneWindowFixture::SetUp();
        editor()->OpenScene(level);
    }
    // Puts the sprite straight into the second layer, so no undo step is taken and undoDepth()
    // still starts from zero. The layer owns the element; the returned pointer is good only while
    // the document keeps it.
    TSceneElement* addObject(const QString& name) {
        auto e = std::make_unique<TSceneElement>();
        e->id = doc().NewElementId();
        e->kind = ekSprite;
        e->name = name;
        TSceneElement* raw = e.get();
        doc().layers[1]->elements.push_back(std::move(e));
        return raw;
    }
    // The selection has to be set before the click handler runs, since that is how the handler is
    // told which object to show.
    TFormSceneCode* objectDialog(std::int32_t id) {
        editor()->CurrentTab->Selection.SelectOnly(id);
        editor()->btObjCodeEditClick();
        return editor()->ObjectCodeDialog();
    }
    int undoDepth() { return static_cast<int>(editor()->CurrentTab->History.UndoStack.size()); }
};

// With the language model: completion and the piece's implicit variables.
class SceneCodeIntel : public SceneCodeDialog {
protected:
    // The model is installed before the base set-up opens the level, and the manager is switched
    // to it only after that set-up has run.
    void SetUp() override {
        SetLanguageModel(&model);
        SceneCodeDialog::SetUp();
        manager->UseLanguageModel();
    }
    // The base tears down while the model is still installed; only then is the global pointer
    // cleared, before the fixture and its model member are destroyed.
    void TearDown() override {
        SceneCodeDialog::TearDown();
        SetLanguageModel(nullptr);
    }
    // Replaces the whole text, asks for completion at its end and returns the rows. The rows are
    // copied out before the view is closed.
    QStringList complete(TFormSceneCode* d, const QString& text) {
        d->edCode->setText(text);
        const int line = d->edCode->LineCount();
        // Caret lines and columns count from 1, and columns count bytes. For "spr." the line has 4
        // bytes, so the caret goes to column 5, just after the dot.
        d->edCode->SetCaret(line, static_cast<int>(d->edCode->LineBytes(line).size()) + 1);
        TKIVOCompletionView* view = d->Intel()->CompletionView();
        view->Execute();
        QStringList rows = view->RowTexts();
        view->Close();
        return rows;
    }
    // A row reads as the label, " - " and more text. Matching the separator too keeps "x" from
    // being found in a row for a longer name that merely starts with x.
    static bool has(const QStringList& rows, const QString& label) {
        for (const QString& r : rows)
            if (r.startsWith(label + " - ")) return true;
        return false;
    }
    TKivoLanguageModel model;
};
}  // namespace

TEST_F(SceneCodeDialog, ObjectCodeIsAppliedOnceAndFollowsTheSelection) {
    TSceneElement* key = addObject("key");
    // Set directly on the element, so this code costs no undo step and the depth checked below
    // counts the dialog's work alone.
    key->code = "println(\"key\")";
    TFormSceneCode* d = objectDialog(1);
    ASSERT_TRUE(d && d->isVisible());
    EXPECT_EQ(d->windowTitle(), "Object code - door");
    EXPECT_TRUE(d->lblCodeHelp->text().startsWith("Runs once, when the object is created"));
    d->edCode->setText("println(\"door\")");
    // Selecting another object applies the first one's text, then shows the second's.
    editor()->CurrentTab->Selection.SelectOnly(key->id);
    editor()->RefreshObjectCodeDialog();
    EXPECT_EQ(doc().FindElement(1)->code, "println(\"door\")");
    // One step for the door's text; showing the key's code in the dialog adds none.
    EXPECT_EQ(undoDepth(), 1);
    EXPECT_EQ(d->Text(), "println(\"key\")");
    // Selecting nothing keeps the last object's code in the dialog.
    editor()->CurrentTab->Selection.SelectOnly(0);
    editor()->RefreshObjectCodeDialog();
    EXPECT_EQ(d->ElementId, key->id);
    // The same text applied again takes no step.
    d->Apply();
    EXPECT_EQ(undoDepth(), 1);
    // The single step holds the state before the door's text was applied, so undoing it leaves the
    // door without code.
    run("scenes.undo");
    EXPECT_TRUE(doc().FindElement(1)->code.isEmpty());
}

TEST_F(SceneCodeDialog, BlankObjectCodeIsStoredEmptyButTheCreationCodeKeepsItsSpaces) {
    doc().FindElement(1)->code = "x = 1";
    TFormSceneCode* d = objectDialog(1);
    d->edCode->setText("   ");
    d->Apply();
    // Three spaces in object code count as no code at all, and they replace the earlier "x = 1"
    // rather than being ignored.
    EXPECT_EQ(doc().FindElement(1)->code, "");
    editor()->btOpenCodeClick();
    TFormSceneCode* c = editor()->CreationCodeDialog();
    EXPECT_EQ(c->windowTitle(), "Creation code - Level");
    c->edCode->setText("   ");
    c->close();
    EXPECT_EQ(doc().creationCode, "   ") << "closing applies";
    EXPECT_FALSE(c->isVisible());
}

// GoToLine takes lines from 1, while getSelection answers with lines and indexes from 0.
TEST_F(SceneCodeDialog, GoToLineSelectsAWholeLineWithinTheCode) {
    doc().creationCode = "a = 1\r\nbb = 2\r\nccc = 3";
    editor()->btOpenCodeClick();
    TFormSceneCode* c = editor()->CreationCodeDialog();
    int fromLine, fromIndex, toLine, toIndex;
    c->GoToLine(99);
    c->edCode->getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
    EXPECT_EQ(std::vector<int>({fromLine, fromIndex, toLine, toIndex}), std::vector<int>({2, 0, 2, 7}));
    c->GoToLine(2);
    c->edCode->getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
    // The selection stops at 6, the length of "bb = 2", so the line break is left out.
    EXPECT_EQ(std::vector<int>({fromLine, fromIndex, toLine, toIndex}), std::vector<int>({1, 0, 1, 6}));
    c->GoToLine(0);
    c->edCode->getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
    EXPECT_EQ(fromLine, 1) << "line 0 moves nothing";
}

TEST_F(SceneCodeDialog, TheHelpLineShowsTheDiagnosticUnderTheCaret) {
    doc().creationCode = "println(1)\r\nvar = ;";
    editor()->btOpenCodeClick();
    TFormSceneCode* c = editor()->CreationCodeDialog();
    // Brings the diagnostics up to date at once; without them the assertion and the reference to
    // the front entry below would have nothing to stand on.
    c->RefreshIfDirty();
    ASSERT_FALSE(c->Diagnostics.empty());
    // A reference into the dialog's own list, valid only as long as nothing checks the piece
    // again.
    const TSceneCodeDiagnostic& d = c->Diagnostics.front();
    EXPECT_EQ(d.Line, 2);
    EXPECT_TRUE(d.IsError());
    c->edCode->SetCaret(2, 1);
    c->UpdateHelpLine();
    EXPECT_EQ(c->lblCodeHelp->text(), QString("Line 2: %1").arg(d.Message));
    EXPECT_EQ(c->lblCodeHelp->palette().color(QPalette::WindowText), QColor(0xE0, 0x7A, 0x72));
    EXPECT_FALSE(c->edCode->IndicatorRanges(TCodeEdit::IndicatorError).empty());
    c->edCode->SetCaret(1, 1);
    c->UpdateHelpLine();
    EXPECT_EQ(c->lblCodeHelp->text(), c->HelpText);
    // Nothing of the piece ever reaches the disk.
    QDirIterator it(folder.path(), {"__scene_*"}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
}

// The checker sees the piece inside a larger program, so an error about a missing or extra "end"
// can fall outside the piece. These rows check that what the user sees still points to a line of
// the piece.
TEST_F(SceneCodeDialog, ThePiecesErrorsAreBroughtBackToItsLines) {
    struct TRow {
        const char* Name;
        QString Code;
        int Line;
        QString Message;  // empty: any
    };
    const TRow rows[] = {
        {"an unclosed block", "if (true) then\r\n    println(1)", 2, "A block is not closed: missing \"end\"."},
        {"an end too many", "println(1)\r\nend", 2,
         "The code stops in the middle of an expression, or there is an \"end\" too many."},
        {"a plain syntax error", "println(1)\r\nvar = ;\r\nprintln(2)", 2, ""},
    };
    editor()->btOpenCodeClick();
    TSceneCodeIntel* intel = editor()->CreationCodeDialog()->Intel();
    ASSERT_TRUE(intel);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const auto found = intel->Check(row.Code);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0].Line, row.Line);
        // Rows with an expected message must give exactly one diagnostic. The plain syntax error
        // leaves its text and the number of followers open.
        if (!row.Message.isEmpty()) {
            EXPECT_EQ(found.size(), 1u) << found.back().Message.toStdString();
            EXPECT_EQ(found[0].Message, row.Message);
        }
        const int pieceLines = static_cast<int>(row.Code.count('\n')) + 1;
        for (const auto& d : found) EXPECT_TRUE(d.Line >= 1 && d.EndLine <= pieceLines) << d.Message.toStdString();
    }
    EXPECT_TRUE(intel->Check("println(1)").empty());
    EXPECT_TRUE(intel->Check("   ").empty());
}

TEST(SceneCodeCheck, TheProgramWrapsThePieceAndDropsWhatIsAboveIt) {
    const TSceneCheckProgram p =
        uSceneCodeCheck::BuildCheckProgram("use Display", {"main.kvo", "Sub/util.kvo"}, 7, true, "a\r\nbb");
    EXPECT_EQ(p.Lines, QStringList({"use Display", "import \"main.kvo\"", "import \"Sub/util.kvo\"",
                                    "func __scene_check_7(spr, room, props)", "a", "bb", "end"}));
    // One use line, two imports and the function line come before the piece, so program line n is
    // piece line n - 4.
    EXPECT_EQ(p.Header, 4);
    EXPECT_EQ(p.PieceLines, 2);
    // Without a use line none is written, not even a blank one, and the false flag gives the
    // function the parameters of creation code instead of those of object code.
    EXPECT_EQ(uSceneCodeCheck::BuildCheckProgram("", {"main.kvo"}, 3, false, "x").Lines,
              QStringList({"func __scene_check_3(room, spawn)", "x", "end"}));
    EXPECT_EQ(uSceneCodeCheck::FindUseLine("// c\r\n   use Display, Draw  \r\nuse Scene\r\n"), "use Display, Draw");
    // The word must be "use" itself; a name that only begins with it does not count.
    EXPECT_EQ(uSceneCodeCheck::FindUseLine("user = 1\r\n"), "");

    // On an import line: dropped. On the piece: moved to its lines. Info: dropped.
    const std::vector<TSceneCodeDiagnostic> raw = {
        {1, 2, 1, 2, 5, "bad import"}, {2, 6, 1, 6, 3, "odd"}, {3, 5, 1, 5, 2, "note"}};
    const auto mapped = uSceneCodeCheck::MapDiagnostics(raw, p);
    ASSERT_EQ(mapped.size(), 1u);
    EXPECT_EQ(mapped[0], (TSceneCodeDiagnostic{2, 2, 1, 2, 3, "odd"}));
}

TEST_F(SceneCodeIntel, SprCompletesWithTheSpritesMembersOnlyInObjectCode) {
    TFormSceneCode* d = objectDialog(1);
    ASSERT_TRUE(d && d->Intel() && d->Intel()->CompletionView());
    const QStringList object = complete(d, "spr.");
    EXPECT_TRUE(has(object, "x")) << object.join(" | ").toStdString();
    editor()->btOpenCodeClick();
    TFormSceneCode* c = editor()->CreationCodeDialog();
    const QStringList creation = complete(c, "spr.");
    EXPECT_FALSE(has(creation, "x")) << "spr has no type in the creation code";
    // Hiding the dialog takes its variables out of the project's facts.
    d->hide();
    // The cast reaches the concrete table, whose entries can be listed by name. An entry for "spr"
    // may come from elsewhere, but none may still carry the ID of this dialog's code node.
    auto* table = dynamic_cast<TTypeInferenceTable*>(manager->TypeTable.get());
    ASSERT_TRUE(table);
    for (const auto& e : table->EntriesOf("spr")) EXPECT_NE(e.FileId, d->Intel()->CodeNode->ID);
}

// With the code editor window: the piece is its external tab while active.
class SceneCodeNavigation : public SceneCodeIntel {
protected:
    // Order matters here: main.kvo must exist before its node is looked up, and its tab is opened
    // before the piece is activated, so there is a tab to return to when the piece gives its place
    // back.
    void SetUp() override {
        SceneCodeIntel::SetUp();
        write("Code/main.kvo", "func greet(name)\r\n    println(name)\r\nend\r\n");
        mainNode = manager->FindNodeByRelativePath("Code\\main.kvo");
        ASSERT_TRUE(mainNode);
        RegisterEditorSubsystem();
        for (const TIdeSubsystem& s : IdeSubsystems())
            if (s.Name == "editor" && s.Start) s.Start();
        Service<ICodeEditorService>().OpenNode(mainNode);
        ASSERT_TRUE(FormSourceCode);
        FormSourceCode->DiskTimer.stop();  // ticked by the test
        manager->RefreshParsedNodes();
        editor()->btOpenCodeClick();
        dialog = editor()->CreationCodeDialog();
        dialog->show();
        dialog->Intel()->Activate();
    }
    // Undoes the set-up in reverse: the editor subsystem is stopped and unregistered before the
    // base fixture takes down the scene window and the model.
    void TearDown() override {
        for (const TIdeSubsystem& s : IdeSubsystems())
            if (s.Name == "editor" && s.Stop) s.Stop();
        UnregisterIdeSubsystem("editor");
        SceneCodeIntel::TearDown();
    }
    // Looks in the project folder and in the system's temporary folder, as a piece written out by
    // mistake could land in either.
    QStringList pieceFiles() const {
        QStringList found;
        for (const QString& root : {folder.path(), QStandardPaths::writableLocation(QStandardPaths::TempLocation)}) {
            QDirIterator it(root, {"__scene_code_*"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) found << it.next();
        }
        return found;
    }
    TProjectNode* mainNode = nullptr;
    TFormSceneCode* dialog = nullptr;
};

TEST_F(SceneCodeNavigation, TheLentPieceIsNeverWrittenAndGoesBackWithTheDialog) {
    EXPECT_EQ(FormSourceCode->GetActiveTab(), dialog->Intel()->LentTab());
    dialog->edCode->setFocus();
    QTest::keyClicks(dialog->edCode, "greet(1)");
    // The key, the save button, the saving of modified tabs and the check for changes on disk are
    // tried in turn with the lent tab active; none may give the piece a file.
    QTest::keyClick(dialog->edCode, Qt::Key_S, Qt::ControlModifier);
    FormSourceCode->BCBSaveClick();
    QString names;
    FormSourceCode->SaveModifiedTabs(names);
    FormSourceCode->CheckFilesChangedOnDisk();
    EXPECT_TRUE(pieceFiles().isEmpty()) << pieceFiles().join(", ").toStdString();
    EXPECT_TRUE(dialog->Text().contains("greet(1)"));
    dialog->hide();
    ASSERT_TRUE(FormSourceCode->GetActiveTab());
    EXPECT_EQ(FormSourceCode->GetActiveTab()->ProjectNode, mainNode);
    EXPECT_EQ(doc().creationCode, dialog->Text()) << "hiding applies";
}

TEST_F(SceneCodeNavigation, CtrlClickGoesToTheDefinitionInThePieceOrInTheProject) {
    dialog->edCode->setText("func local()\r\nend\r\nlocal()\r\ngreet(2)");
    EXPECT_FALSE(dialog->Intel()->GoToDefinition(2, 1)) << "\"end\" names nothing";
    ASSERT_TRUE(dialog->Intel()->GoToDefinition(3, 2));
    EXPECT_EQ(dialog->edCode->CaretLine(), 1);
    EXPECT_TRUE(dialog->isVisible()) << "a definition in the piece keeps the dialog";

    ASSERT_TRUE(dialog->Intel()->GoToDefinition(4, 2));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(doc().creationCode, "func local()\r\nend\r\nlocal()\r\ngreet(2)");
    TCodeEditorTabData* tab = FormSourceCode->GetActiveTab();
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->ProjectNode, mainNode);
    EXPECT_EQ(tab->Editor->CaretLine(), 1);
}

TEST_F(SceneCodeNavigation, ActivatingAnotherPieceAppliesTheFirstAndTakesTheTab) {
    dialog->edCode->setText("greet(3)");
    TFormSceneCode* object = objectDialog(1);
    ASSERT_TRUE(object && object != dialog);
    // Only one piece holds the lent tab at a time. Activating the second first applies the text of
    // the one giving way, and the switch back below checks the same in the other direction.
    object->Intel()->Activate();
    EXPECT_EQ(doc().creationCode, "greet(3)") << "the creation code was applied when it lost its place";
    EXPECT_FALSE(dialog->Intel()->Active());
    EXPECT_EQ(FormSourceCode->GetActiveTab(), object->Intel()->LentTab());
    object->edCode->setText("spr.x = 1");
    dialog->Intel()->Activate();
    EXPECT_EQ(doc().FindElement(1)->code, "spr.x = 1");
    EXPECT_EQ(FormSourceCode->GetActiveTab(), dialog->Intel()->LentTab());
}

TEST_F(SceneCodeNavigation, TheCallAndTheNameUnderTheMouseGetTheirHints) {
    TSceneCodeIntel* intel = dialog->Intel();
    dialog->edCode->setText("greet(");
    // "greet(" has 6 characters, so column 7 is just after the bracket, inside the argument list.
    dialog->edCode->SetCaret(1, 7);
    intel->UpdateSignatureHint();
    EXPECT_TRUE(intel->Hints().Hint().Last().Visible);
    EXPECT_EQ(intel->Hints().Hint().Last().Parameter, "name");
    dialog->edCode->setText("greet(1)");
    intel->ShowHover(1, 2);
    EXPECT_TRUE(intel->Hints().Hover().IsVisible());
    dialog->hide();
    EXPECT_FALSE(intel->Hints().Hover().IsVisible()) << "the hints go with the dialog";
    EXPECT_FALSE(intel->Hints().Hint().IsVisible());
}

// The decision takes three flags and no window, so it can be checked as a table. An active dialog
// or completion list changes nothing, even with a hint active; a hint alone hands the focus back;
// with none of them active the piece gives up its turn.
TEST(SceneCodeIdle, TheIdlePassKeepsTheTurnOnlyForTheDialogItsHintsAndItsCompletion) {
    using S = TFormSceneCode::TIdleStep;
    struct Case {
        bool dialog, hint, completion;
        S step;
    } cases[] = {
        {true, false, false, S::Nothing},
        {false, false, true, S::Nothing},
        {false, true, false, S::TakeFocusBack},
        {false, true, true, S::Nothing},
        {false, false, false, S::DeactivateAndApply},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFormSceneCode::IdleStepFor(c.dialog, c.hint, c.completion), c.step)
            << c.dialog << c.hint << c.completion;
}

TEST_F(SceneCodeNavigation, AnotherWindowTakingTheActivationEndsThePiecesTurn) {
    dialog->activateWindow();
    // Activation goes through the window system and may arrive later, so the test waits for it
    // instead of checking at once.
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
    dialog->edCode->setText("greet(4)");
    dialog->Busy = true;
    // Called directly so that the effect of Busy is seen without waiting for the application to
    // become idle.
    dialog->OnIdle();
    EXPECT_TRUE(dialog->Intel()->Active()) << "a busy dialog is left alone";
    dialog->Busy = false;

    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &other);
    QTRY_VERIFY(!dialog->Intel()->Active());
    EXPECT_EQ(doc().creationCode, "greet(4)") << "the text was applied";
    EXPECT_NE(FormSourceCode->GetActiveTab(), dialog->Intel()->LentTab()) << "the tab went back";
    // Losing the turn is not hiding: the text is applied and the tab returned, yet the dialog
    // stays on screen and takes the tab again when it is activated.
    EXPECT_TRUE(dialog->isVisible());

    dialog->activateWindow();
    QTRY_VERIFY(dialog->Intel()->Active());
    EXPECT_EQ(FormSourceCode->GetActiveTab(), dialog->Intel()->LentTab());
}
