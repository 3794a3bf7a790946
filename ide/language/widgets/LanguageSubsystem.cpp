#include "language/LanguageSubsystem.h"

#include "language/ErrorManagerCode.h"
#include "language/KIVOParser.h"
#include "language/uBaseDefinitions.h"
#include "language/uDocComments.h"
#include "language/uLanguageModel.h"
#include "language/uProjectSemantics.h"
#include "language/widgets/uErrorWindow.h"
#include "language/widgets/uFormTodoWindow.h"
#include "shell/LanguageServices.h"
#include "shell/uCodeEditorService.h"
#include "shell/uEditorHub.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uSceneBuildService.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

struct TLanguageState {
    TKivoLanguageModel Model;
    TProjectManager* Project = nullptr;
    QPointer<TFormErrorWindow> ErrorWindow;
    QPointer<TFormTodoWindow> TodoWindow;
};

TLanguageState& State() {
    static TLanguageState state;
    return state;
}

void RefreshErrorWindow() {
    if (State().ErrorWindow) State().ErrorWindow->RefreshList();
}

// What the editor's analysis and a build found reaches the list at once.
class TErrorWindowService : public IErrorWindowService {
public:
    void RefreshErrorWindow() override { ::RefreshErrorWindow(); }
};

// The project's nodes, depth first, parents before children.
template <class F>
void ForEachNode(const TNodeList& roots, F&& visit) {
    std::vector<TProjectNode*> work;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) work.push_back(it->get());
    while (!work.empty()) {
        TProjectNode* n = work.back();
        work.pop_back();
        visit(*n);
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) work.push_back(it->get());
    }
}

class TLanguageProjectListener : public IProjectListener {
public:
    void ProjectOpened(TProjectManager& project) override {
        State().Project = &project;
        // One pass when a project is read, until the editor re-checks on its own timer.
        ParseAndCheckProject(project);
        RefreshErrorWindow();
    }
    void NodeAdded(TProjectNode* node) override {
        if (node && node->NodeType == pntCode && State().Project) {
            State().Project->ParseCodeNode(node);
            RefreshErrorWindow();
        }
    }
    void NodeRemoved(TProjectNode* node) override {
        if (!node) return;
        ErrorManager().RemoveErrors(node->ID, node->FullPath.toStdString(), kAllStages);
        ErrorManager().RemoveWarnings(node->FullPath.toStdString(), kAllStages);
        RefreshErrorWindow();
    }
    void ProjectClosed() override {
        State().Project = nullptr;
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
        RefreshErrorWindow();
    }
};

// Opens the node's file; with a line, puts the caret there too.
void OpenPlace(std::int32_t nodeId, std::int32_t line, std::int32_t column) {
    TProjectNode* node = State().Project ? State().Project->FindNodeById(nodeId) : nullptr;
    if (node) EditorHub().OpenNode(node);
    if (line > 0) Service<ICodeEditorService>().GoToLineAndColumn(node, line, column);
}

// The project's code files that exist, in the project's order.
std::vector<TTodoSource> ProjectCodeFiles() {
    std::vector<TTodoSource> files;
    if (!State().Project) return files;
    ForEachNode(State().Project->RootNodes, [&files](TProjectNode& n) {
        if (n.NodeType == pntCode && QFileInfo::exists(n.FullPath)) files.push_back({n.ID, n.FullPath.toStdString()});
    });
    return files;
}

}  // namespace

void RegisterLanguageSubsystem() {
    TIdeSubsystem s;
    s.Name = "language";
    TCommand errors;
    errors.Id = uCommandIds::Errors;
    errors.Run = [] {
        ShowIdeDock("FormErrorWindow");
        if (State().ErrorWindow) State().ErrorWindow->RefreshList();
    };
    s.Commands.push_back(errors);
    TDockEntry dock;
    dock.Name = "FormErrorWindow";
    dock.Title = "Error List";
    dock.Create = [](QWidget* parent) -> QWidget* {
        auto* w = new TFormErrorWindow(ErrorManager(), parent);
        w->OnOpen = [](const TErrorRecord& r) { OpenPlace(r.FileId, r.Line, r.Column); };
        State().ErrorWindow = w;
        w->RefreshList();
        return w;
    };
    s.Docks.push_back(dock);
    TCommand tasks;
    tasks.Id = uCommandIds::TaskList;
    tasks.Run = [] {
        ShowIdeDock("FormTodoWindow");
        if (State().TodoWindow) State().TodoWindow->RefreshTodos();
    };
    s.Commands.push_back(tasks);
    TDockEntry todo;
    todo.Name = "FormTodoWindow";
    todo.Title = "Tasks Manager";
    // Closing frees it: the next use starts again with TODO alone shown.
    todo.FreeOnClose = true;
    todo.Create = [](QWidget* parent) -> QWidget* {
        auto* w = new TFormTodoWindow(TodoManager(), parent);
        w->Sources = ProjectCodeFiles;
        w->OnOpen = OpenPlace;
        State().TodoWindow = w;
        w->RefreshTodos();
        return w;
    };
    s.Docks.push_back(todo);
    s.Listener = std::make_shared<TLanguageProjectListener>();
    s.Start = [] {
        InitBaseDefinitions();
        SetLanguageModel(&State().Model);
        // The project manager was made under the stand-in: it takes the model's type facts.
        if (ProjectManager) ProjectManager->UseLanguageModel();
        // The service is the one manager that lexers and parsers report to.
        ProvideService<TErrorManager>(std::shared_ptr<TErrorManager>(&ErrorManager(), [](TErrorManager*) {}));
        ProvideService<IErrorWindowService>(std::make_shared<TErrorWindowService>());
    };
    s.Stop = [] {
        SetLanguageModel(nullptr);
        if (ProjectManager) ProjectManager->UseLanguageModel();
        ProvideService<TErrorManager>(nullptr);
        ProvideService<IErrorWindowService>(nullptr);
    };
    RegisterIdeSubsystem(std::move(s));
}
