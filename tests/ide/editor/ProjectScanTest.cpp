// The project model's scan of changed code files, beside the editor's own
// saves and parses.
#include "EditorTestSupport.h"

#include "language/LanguageSubsystem.h"
#include "language/SymbolTree.h"
#include "shell/uIdeSubsystem.h"

#include <stdexcept>

namespace {

class ProjectScan : public LanguageEditorFixture {};

TEST_F(ProjectScan, TheEditorsOwnWorkIsNoOutsideChangeAndAnotherFileIsParsedAgain) {
    TProjectNode* a = codeNode("a.kvo", "func f()\nend\n");
    TProjectNode* b = codeNode("b.kvo", "func g()\nend\n");
    manager->ParseAllCodeNodes();
    ASSERT_NE(a->AST, nullptr);
    ASSERT_NE(b->AST, nullptr);

    TCodeEditorTabData* tab = open(a);
    ASSERT_NE(tab, nullptr);
    typeAt(tab->Editor, 3, 1, "x = 1");
    ASSERT_TRUE(window->SaveTab(tab));
    window->RefreshCodeAnalysis();
    EXPECT_FALSE(a->IsASTDirty);
    EXPECT_FALSE(manager->RefreshChangedFiles(-1)) << "the editor's save and parse were taken for an outside change";

    // b changes behind the IDE: the editor's disk check has it parsed again.
    write("Code/b.kvo", "func h()\nend\nfunc i(x)\nend\n");
    window->CheckFilesChangedOnDisk();
    auto* tree = dynamic_cast<TSymbolNode*>(b->AST.get());
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(tree->FindFunctionInScope("i"), nullptr);
    EXPECT_EQ(tree->FindFunctionInScope("g"), nullptr);
}

}  // namespace
