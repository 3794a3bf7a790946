// The Error List beside the real code editor and language model: every mark
// the editor draws is one of its rows, counted in its captions, and a row's
// double-click goes to its place.
#include "EditorTestSupport.h"

#include "editor/EditorSubsystem.h"
#include "language/ErrorManagerCode.h"
#include "language/widgets/uErrorWindow.h"
#include "shell/uIdeSubsystem.h"

#include <QTreeView>

namespace {

class ErrorList : public LanguageEditorFixture {
protected:
    void SetUp() override {
        LanguageEditorFixture::SetUp();
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
        RegisterEditorSubsystem();
        RegisteredSubsystem("editor").Start();
        const TDockEntry* dock = FindDock("FormErrorWindow");
        ASSERT_NE(dock, nullptr);
        list.reset(dynamic_cast<TFormErrorWindow*>(dock->Create(&host)));
        ASSERT_NE(list, nullptr);
        for (IProjectListener* l : ProjectListeners()) l->ProjectOpened(*manager);
    }
    void TearDown() override {
        list.reset();
        for (IProjectListener* l : ProjectListeners()) l->ProjectClosed();
        RegisteredSubsystem("editor").Stop();
        UnregisterIdeSubsystem("editor");
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
        LanguageEditorFixture::TearDown();
    }
    QWidget host;
    std::unique_ptr<TFormErrorWindow> list;
};

TEST_F(ErrorList, ASemanticErrorTheEditorMarksIsARowOfTheList) {
    TCodeEditorTabData* tab = open(codeNode("main.kvo", "use Display\nprintln(1);\n"));
    window->RefreshCodeAnalysis();
    EXPECT_EQ(list->ErrorsButton()->text(), "0 Errors");
    typeAt(tab->Editor, 3, 1, "Display.nosuch(1);");
    window->ASTUpdateTimerTimer();
    ASSERT_EQ(tab->Editor->IndicatorRanges(TCodeEdit::IndicatorError).size(), 1u);
    ASSERT_EQ(list->Rows().size(), 1u);
    EXPECT_EQ(list->Rows()[0].Stage, dsSemantic);
    EXPECT_EQ(list->Rows()[0].Line, 3);
    EXPECT_EQ(list->ErrorsButton()->text(), "1 Errors");

    // Another edit keeps the list in step; a warning is counted as one.
    tab->Editor->append("func empty()\nend\n");
    ASSERT_TRUE(tab->ASTDirty);
    window->ASTUpdateTimerTimer();
    const auto marked = tab->Editor->IndicatorRanges(TCodeEdit::IndicatorWarning).size();
    std::size_t warnings = 0;
    for (const TErrorRecord& r : list->Rows()) warnings += r.ErrorType == etWarning;
    EXPECT_EQ(warnings, marked);
    EXPECT_EQ(list->WarningsButton()->text(), QString("%1 Warnings").arg(marked));
    EXPECT_EQ(list->ErrorsButton()->text(), "1 Errors");

    // The double-click goes to the error.
    tab->Editor->SetCaret(1, 1);
    auto* view = list->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    int row = -1;
    for (int i = 0; i < int(list->Rows().size()); ++i)
        if (list->Rows()[std::size_t(i)].ErrorType == etSyntaxError) row = i;
    ASSERT_GE(row, 0);
    emit view->doubleClicked(view->model()->index(row, 0));
    EXPECT_EQ(tab->Editor->CaretLine(), 3);

    // Fixed: the row goes with the mark.
    tab->Editor->SetCaret(3, 1);
    for (int i = 0; i < 18; ++i) QTest::keyClick(tab->Editor, Qt::Key_Delete);
    window->ASTUpdateTimerTimer();
    EXPECT_TRUE(tab->Editor->IndicatorRanges(TCodeEdit::IndicatorError).empty());
    EXPECT_EQ(list->ErrorsButton()->text(), "0 Errors");
}

}  // namespace
