/*
 * Drives the error list window and the language subsystem against the shared error manager. The
 * first tests add records by hand and read rows, button captions and copied text. The later ones
 * register the subsystem, start it, send it project events through the registered listener and
 * then stop it. The registry of subsystems is global, so those tests empty it before and after.
 */
#include "LanguageTestSupport.h"

#include "language/LanguageSubsystem.h"
#include "language/widgets/uErrorWindow.h"
#include "shell/LanguageServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QTemporaryDir>
#include <fstream>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Add puts every record in the same file and gives it a width of one column, so rows differ only
// in kind, line, message and stage.
class ErrorWindow : public langtest::LanguageTest {
protected:
    void Add(TErrorType t, int line, const char* msg, TDiagnosticStage s = dsParser) {
        ErrorManager().AddError(3, "/p/main.kvo", t, line, 1, line, 2, msg, s);
    }
};

TEST_F(ErrorWindow, CountsTogglesFilterAndCopy) {
    Add(etSyntaxError, 4, "Undefined name x", dsSemantic);
    Add(etSyntaxError, 2, "Invalid expression: )");
    for (int l : {1, 5, 6}) Add(etWarning, l, "Empty code block detected.");
    TFormErrorWindow w(ErrorManager());
    w.RefreshList();
    EXPECT_EQ(w.Rows().size(), 5u);
    EXPECT_EQ(w.Rows()[0].Line, 1);
    EXPECT_EQ(w.ErrorsButton()->text(), "2 Errors");
    EXPECT_EQ(w.WarningsButton()->text(), "3 Warnings");
    EXPECT_EQ(w.InfoButton()->text(), "0 Info");
    w.ToggleFilter(etWarning);
    // A hidden kind keeps its total in the caption, so the user can see that three rows are held
    // back.
    EXPECT_EQ(w.WarningsButton()->text(), "0 of 3 Warnings");
    EXPECT_EQ(w.Rows().size(), 2u);
    // The text filter ignores case and works on top of the toggles: of the two errors still shown,
    // one matches.
    w.FilterEdit()->setText("UNDEFINED");
    ASSERT_EQ(w.Rows().size(), 1u);
    // Only the visible row is copied, as stage, message, file, line and column with tabs between.
    EXPECT_EQ(w.CopyText(), "Semantic\tUndefined name x\t/p/main.kvo\t4\t1");
    // A refresh shows every row again, whatever the toggles.
    w.RefreshList();
    // The filter text typed above no longer narrows the list either.
    EXPECT_EQ(w.Rows().size(), 5u);
}

// Message and path contain %1, %9 and %2. If the line were built by chained QString::arg calls,
// later values would be put in place of these marks.
TEST_F(ErrorWindow, CopyKeepsMessagesThatHoldPlaceholders) {
    ErrorManager().AddError(3, "/p/%2.kvo", etSyntaxError, 9, 5, 9, 6, "Import file not found: \"%1.kvo\" (%9)",
                            dsParser);
    TFormErrorWindow w(ErrorManager());
    w.RefreshList();
    EXPECT_EQ(w.CopyText(), "Parser\tImport file not found: \"%1.kvo\" (%9)\t/p/%2.kvo\t9\t5");
}

TEST_F(ErrorWindow, CopyOfAnEmptyListLeavesTheClipboard) {
    // Known text goes in first, so an overwrite with an empty string would show.
    QGuiApplication::clipboard()->setText("kept");
    TFormErrorWindow w(ErrorManager());
    w.RefreshList();
    w.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

TEST_F(ErrorWindow, RegistrationGivesTheCommandTheDockAndTheServices) {
    ClearIdeSubsystems();
    RegisterLanguageSubsystem();
    ASSERT_NE(FindCommand(uCommandIds::Errors), nullptr);
    const TDockEntry* dock = FindDock("FormErrorWindow");
    ASSERT_NE(dock, nullptr);
    // Created without a parent, so the test owns the widget and must delete it.
    std::unique_ptr<QWidget> w(dock->Create(nullptr));
    auto* window = qobject_cast<TFormErrorWindow*>(w.get());
    ASSERT_NE(window, nullptr);
    // This is a reference into the global list, so Stop has to be called before the list is
    // cleared.
    const TIdeSubsystem& s = IdeSubsystems().back();
    s.Start();
    // Comparing addresses shows that the service is the shared manager itself, not a second one.
    EXPECT_EQ(&Service<TErrorManager>(), &ErrorManager());
    Add(etSyntaxError, 2, "e");
    window->OpenRow(0);  // the stand-ins log the place
    // Closing the project must empty the manager and also reach the open window, which is not
    // refreshed by hand here.
    ProjectListeners()[0]->ProjectClosed();
    EXPECT_TRUE(ErrorManager().GetAllDiagnostics().empty());
    EXPECT_TRUE(window->Rows().empty());
    s.Stop();
    EXPECT_FALSE(HasServiceProvider<TErrorManager>());
    ClearIdeSubsystems();
}

TEST_F(ErrorWindow, AnOpenedProjectsCodeIsParsedAndListed) {
    QTemporaryDir dir;
    const QString path = dir.filePath("main.kvo");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // project reads it. The unclosed parenthesis in "x = (1" is there to produce a syntax error.
    std::ofstream(path.toStdString()) << "import \"lib\"\n// Draws.\nfunc draw()\n  x = (1\nend\nrgb(1)\n";
    ClearIdeSubsystems();
    RegisterLanguageSubsystem();
    // The model the subsystem installs parses for the project model.
    IdeSubsystems()[0].Start();
    std::unique_ptr<QWidget> w(FindDock("FormErrorWindow")->Create(nullptr));
    auto* window = qobject_cast<TFormErrorWindow*>(w.get());
    TProjectManager project;
    auto node = std::make_unique<TProjectNode>();
    node->NodeType = pntCode;
    node->FileName = "main.kvo";
    node->FullPath = path;
    // The plain pointer is taken before the node is moved into the project, which owns it from
    // then on.
    TProjectNode* code = node.get();
    project.RootNodes.push_back(std::move(node));
    project.RegisterNode(code);
    ProjectListeners()[0]->ProjectOpened(project);
    ASSERT_NE(code->AST, nullptr);
    EXPECT_EQ(code->Imports, QStringList{"lib.kvo"});
    EXPECT_EQ(code->Tokens.size(), 1u);
    auto* root = dynamic_cast<TSymbolNode*>(code->AST.get());
    ASSERT_NE(root, nullptr);
    // The description shows that opening a project also attaches comments, not just parses.
    EXPECT_EQ(root->FindFunctionInScope("draw")->Description, "Draws.");
    EXPECT_TRUE(ErrorManager().HasSyntaxErrors(code->ID));
    EXPECT_EQ(window->ErrorsButton()->text(), QString("%1 Errors").arg(ErrorManager().Errors().size()));
    // Parsing again replaces the file's diagnostics.
    project.ParseCodeNode(code);
    // The count is taken after one repeated parse and compared after another, so diagnostics that
    // pile up would make it grow.
    const std::size_t before = ErrorManager().GetAllDiagnostics().size();
    project.ParseCodeNode(code);
    EXPECT_EQ(ErrorManager().GetAllDiagnostics().size(), before);
    // Removing the file from the project must also drop its diagnostics, before the project is
    // closed.
    ProjectListeners()[0]->NodeRemoved(code);
    EXPECT_TRUE(ErrorManager().GetAllDiagnostics().empty());
    ProjectListeners()[0]->ProjectClosed();
    IdeSubsystems()[0].Stop();
    ClearIdeSubsystems();
}

}  // namespace
