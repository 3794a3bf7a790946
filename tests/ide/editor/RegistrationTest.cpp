// The descriptor's entries, called as the shell calls them.
#include "EditorTestSupport.h"

#include "editor/EditorSubsystem.h"
#include "shell/uCodeEditorService.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uRunController.h"

#include <stdexcept>

namespace {

class RegistrationFixture : public EditorFixture {
protected:
    static const TIdeSubsystem& editor() { return RegisteredSubsystem("editor"); }
    void SetUp() override {
        EditorFixture::SetUp();
        RegisterEditorSubsystem();
        editor().Start();
    }
    void TearDown() override {
        editor().Stop();
        UnregisterIdeSubsystem("editor");
        EditorFixture::TearDown();
    }
};

TEST_F(RegistrationFixture, DocumentsListenerServiceAndDock) {
    TProjectNode* a = codeNode("a.kvo", "a\n");
    const TDocumentKind* code = FindDocumentKind(pntCode);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->Id, "code");
    ASSERT_NE(FindDocumentKind(pntText), nullptr);
    ASSERT_NE(FindDock("FormSourceCode"), nullptr);
    ASSERT_NE(FindCommand(uCommandIds::Code), nullptr);

    code->Editor->Open(a);
    code->Editor->Open(a);
    EXPECT_EQ(window->TabCount(), 1);
    EXPECT_TRUE(code->Editor->IsOpen(a));
    EXPECT_EQ(Service<ICodeEditorService>().ActiveTabPath(), a->FullPath);

    TCodeEditorTabData* tab = window->GetActiveTab();
    typeAt(tab->Editor, 1, 1, "1");
    EXPECT_TRUE(code->Editor->IsModified(a));
    EXPECT_TRUE(NodeEditedHook(a));
    EXPECT_EQ(Service<ICodeEditorService>().SaveAllDocuments(), "a.kvo");
    EXPECT_EQ(read("Code/a.kvo"), "1a\n");

    IProjectListener* listener = editor().Listener.get();
    typeAt(tab->Editor, 1, 1, "2");
    // The editor asks as a document editor only: a close asks once.
    answers = {uPrompts::TAnswer::Cancel};
    const qsizetype before = asked.size();
    EXPECT_FALSE(code->Editor->MayCloseAll());
    EXPECT_TRUE(listener->ProjectMayClose());
    EXPECT_EQ(asked.size(), before + 1);
    listener->NodeRemoved(a);
    EXPECT_EQ(window->TabCount(), 0);

    Service<ICodeEditorService>().GoToLineAndColumn(a, 1, 2);
    EXPECT_EQ(window->TabCount(), 1);
    EXPECT_EQ(window->GetActiveTab()->Editor->CaretColumn(), 2);
    listener->ProjectClosed();
    EXPECT_EQ(window->TabCount(), 0);
}

// A stop far down a file not yet open: its tab opens on the line, with the
// caret there and the line marked.
TEST_F(RegistrationFixture, AStopLineIsBroughtIntoView) {
    QByteArray text;
    for (int i = 1; i <= 300; ++i) text += "x" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\n";
    TProjectNode* a = codeNode("a.kvo", "a = 1\n");
    TProjectNode* b = codeNode("b.kvo", text);
    open(a);
    IRunHost host;
    host.ShowDebugLine(b, 250);
    TCodeEditorTabData* tab = window->GetActiveTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->ProjectNode, b);
    EXPECT_EQ(tab->Editor->CaretLine(), 250);
    EXPECT_EQ(tab->Editor->DebugLine(), 250);
    EXPECT_LE(tab->Editor->TopLine(), 250);
    EXPECT_GT(tab->Editor->TopLine() + tab->Editor->VisibleLines(), 250);
    // The caret line's colour gives way to the stop line's while the caret is on it.
    EXPECT_FALSE(tab->Editor->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE));
    tab->Editor->SetCaret(249, 1);
    tab->Editor->repaint();
    QCoreApplication::processEvents();
    EXPECT_TRUE(tab->Editor->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE));
    tab->Editor->SetCaret(250, 3);
    tab->Editor->repaint();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tab->Editor->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE));
    window->ClearDebugLines();
    EXPECT_TRUE(tab->Editor->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE));
}

// What the AI tools read and change through the service: the tab's own bytes,
// byte columns, and one undo step for a whole edit.
TEST_F(RegistrationFixture, TabsAsTheAiToolsSeeThem) {
    TProjectNode* a = codeNode("a.kvo", "x = \"\xC3\xA9\xF0\x9F\x98\x80\" + y\r\nz = y\r\n");
    ICodeEditorService& service = Service<ICodeEditorService>();
    ICodeEditorService::TTabState state;
    EXPECT_FALSE(service.FindTab(a->FullPath, state));
    service.OpenNode(a);
    ASSERT_TRUE(service.FindTab(a->FullPath, state));
    EXPECT_TRUE(state.Active);
    EXPECT_FALSE(state.Unsaved);
    EXPECT_EQ(state.Text, QByteArray("x = \"\xC3\xA9\xF0\x9F\x98\x80\" + y\r\nz = y\r\n"));

    // Both "y": the later one first, as the tools hand them over.
    const std::int64_t first = state.Text.indexOf('y'), second = state.Text.lastIndexOf('y');
    TCodeEdit* editor = window->GetActiveTab()->Editor;
    editor->SetCaret(1, 1);
    ASSERT_TRUE(service.ReplaceText(a->FullPath, {{second, second + 1}, {first, first + 1}}, "w\xC3\xA9"));
    ASSERT_TRUE(service.ActiveTab(state));
    EXPECT_EQ(state.Text, QByteArray("x = \"\xC3\xA9\xF0\x9F\x98\x80\" + w\xC3\xA9\r\nz = w\xC3\xA9\r\n"));
    EXPECT_TRUE(state.Unsaved);
    EXPECT_EQ(editor->CaretLine(), 1);
    EXPECT_EQ(editor->CaretColumn(), 1);
    editor->undo();
    EXPECT_EQ(editor->Bytes(), QByteArray("x = \"\xC3\xA9\xF0\x9F\x98\x80\" + y\r\nz = y\r\n"));

    // Insertions at the caret follow one another, the caret after each.
    editor->SetCaret(2, 1);
    for (const char* text : {"a(", "b)"}) {
        ASSERT_TRUE(service.ActiveTab(state));
        ASSERT_EQ(state.CaretLine, 2);
        const std::int64_t at = state.Text.indexOf("\r\n") + 2 + state.CaretColumn - 1;
        ASSERT_TRUE(service.ReplaceText(a->FullPath, {{at, at}}, text));
    }
    EXPECT_EQ(editor->Bytes(), QByteArray("x = \"\xC3\xA9\xF0\x9F\x98\x80\" + y\r\na(b)z = y\r\n"));
    EXPECT_EQ(editor->CaretLine(), 2);
    EXPECT_EQ(editor->CaretColumn(), 5);
    editor->undo();
    editor->undo();

    // A selection in byte columns: the "+" after the six bytes of the two characters.
    const long plus = editor->Bytes().indexOf('+');
    editor->SendScintilla(QsciScintilla::SCI_SETSEL, plus, plus + 1);
    ASSERT_TRUE(service.ActiveTab(state));
    EXPECT_EQ(state.SelStartLine, 1);
    EXPECT_EQ(state.SelStartColumn, plus + 1);
    EXPECT_EQ(state.SelEndColumn, plus + 2);
    EXPECT_EQ(state.SelectedText, "+");
    EXPECT_FALSE(service.ReplaceText(path("Code/none.kvo"), {{0, 0}}, "x"));
}

}  // namespace
