#include "language/LanguageSubsystem.h"

#include "language/ErrorManagerCode.h"
#include "language/uBaseDefinitions.h"
#include "language/widgets/uErrorWindow.h"
#include "shell/LanguageServices.h"
#include "shell/uCodeEditorService.h"
#include "shell/uEditorHub.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QPointer>

namespace {

// Type inference comes with the checker; until then its table and analyzer do nothing.
class TNoTypeTable : public ITypeInferenceTable {
public:
    void Clear() override {}
    void SetFileLocked(std::int32_t, bool) override {}
    void PurgeUntouchedEntries(std::int32_t) override {}
};

class TNoTypeAnalyzer : public ITypeInferenceAnalyzer {
public:
    void AddModuleNames(const QStringList&) override {}
    void SetProjectTypeNames(const QStringList&, const QStringList&, const QStringList&) override {}
    void AnalyzeFile(ISyntaxRoot*, const QString&, std::int32_t) override {}
};

class TLanguageModel : public ILanguageModel {
public:
    std::unique_ptr<ITypeInferenceTable> CreateTypeTable() override { return std::make_unique<TNoTypeTable>(); }
    std::unique_ptr<ITypeInferenceAnalyzer> CreateTypeAnalyzer(ITypeInferenceTable&) override {
        return std::make_unique<TNoTypeAnalyzer>();
    }
};

struct TLanguageState {
    TLanguageModel Model;
    TProjectManager* Project = nullptr;
    QPointer<TFormErrorWindow> ErrorWindow;
};

TLanguageState& State() {
    static TLanguageState state;
    return state;
}

class TLanguageProjectListener : public IProjectListener {
public:
    void ProjectOpened(TProjectManager& project) override { State().Project = &project; }
    void ProjectClosed() override {
        State().Project = nullptr;
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
        if (State().ErrorWindow) State().ErrorWindow->RefreshList();
    }
};

void OpenRecord(const TErrorRecord& r) {
    TProjectNode* node = State().Project ? State().Project->FindNodeById(r.FileId) : nullptr;
    if (node) EditorHub().OpenNode(node);
    Service<ICodeEditorService>().GoToLineAndColumn(node, r.Line, r.Column);
}

}  // namespace

void RegisterLanguageSubsystem() {
    TIdeSubsystem s;
    s.Name = "language";
    TCommand errors;
    errors.Id = uCommandIds::Errors;
    errors.Run = [] {
        if (State().ErrorWindow) State().ErrorWindow->RefreshList();
    };
    s.Commands.push_back(errors);
    TDockSpec dock;
    dock.Name = "FormErrorWindow";
    dock.Title = "Error List";
    dock.Create = [](QWidget* parent) -> QWidget* {
        auto* w = new TFormErrorWindow(ErrorManager(), parent);
        w->OnOpen = OpenRecord;
        State().ErrorWindow = w;
        w->RefreshList();
        return w;
    };
    s.Docks.push_back(dock);
    s.Listener = std::make_shared<TLanguageProjectListener>();
    s.Start = [] {
        InitBaseDefinitions();
        SetLanguageModel(&State().Model);
        // The service is the one manager that lexers and parsers report to.
        ProvideService<TErrorManager>(std::shared_ptr<TErrorManager>(&ErrorManager(), [](TErrorManager*) {}));
    };
    s.Stop = [] {
        SetLanguageModel(nullptr);
        ProvideService<TErrorManager>(nullptr);
    };
    RegisterIdeSubsystem(std::move(s));
}
