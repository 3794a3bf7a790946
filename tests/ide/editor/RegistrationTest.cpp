// The descriptor's entries, called as the shell calls them.
#include "EditorTestSupport.h"

#include "editor/EditorSubsystem.h"
#include "shell/uCodeEditorService.h"
#include "shell/uIdeSubsystem.h"

#include <stdexcept>

namespace {

class RegistrationFixture : public EditorFixture {
protected:
    // The test program's own composition registers others before it.
    static const TIdeSubsystem& editor() {
        for (const TIdeSubsystem& s : IdeSubsystems())
            if (s.Name == "editor") return s;
        throw std::logic_error("the editor is not registered");
    }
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

    IProjectListener* listener = ProjectListeners().front();
    typeAt(tab->Editor, 1, 1, "2");
    answers = {uPrompts::TAnswer::Cancel};
    EXPECT_FALSE(listener->ProjectMayClose());
    listener->NodeRemoved(a);
    EXPECT_EQ(window->TabCount(), 0);

    Service<ICodeEditorService>().GoToLineAndColumn(a, 1, 2);
    EXPECT_EQ(window->TabCount(), 1);
    EXPECT_EQ(window->GetActiveTab()->Editor->CaretColumn(), 2);
    listener->ProjectClosed();
    EXPECT_EQ(window->TabCount(), 0);
}

}  // namespace
