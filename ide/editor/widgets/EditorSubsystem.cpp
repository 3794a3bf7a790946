#include "editor/EditorSubsystem.h"

#include "editor/widgets/uCodeEditor.h"
#include "shell/uCodeEditorService.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

namespace {

// The window, made when a caller needs it and none exists.
TFormSourceCode* ensureWindow() {
    if (!FormSourceCode) FormSourceCode = new TFormSourceCode;
    return FormSourceCode;
}

// In the main window's dock when there is one, else as a window of its own.
TFormSourceCode* showWindow() {
    TFormSourceCode* window = ensureWindow();
    if (!ShowIdeDock("FormSourceCode")) window->show();
    return window;
}

class TCodeDocumentEditor : public IDocumentEditor {
public:
    bool IsOpen(TProjectNode* node) override { return FormSourceCode && FormSourceCode->IsFileOpenInTab(node); }
    void Open(TProjectNode* node) override {
        showWindow()->OpenNode(node);
    }
    bool IsModified(TProjectNode* node) override {
        return FormSourceCode && FormSourceCode->NodeHasUnsavedChanges(node);
    }
    bool SaveAll() override { return !FormSourceCode || FormSourceCode->SaveAllTabs(); }
    bool MayCloseAll() override { return !FormSourceCode || FormSourceCode->ConfirmSaveModified(); }
    void Close(TProjectNode* node) override {
        if (FormSourceCode && node) FormSourceCode->CloseTabOfNode(node->ID);
    }
    void CloseAll() override {
        if (FormSourceCode) FormSourceCode->CloseAllTabs();
    }
    void Reload(TProjectNode* node, bool silent) override {
        // A reload nobody asked about keeps unsaved edits; an asked one replaces them.
        if (FormSourceCode && node) FormSourceCode->ReloadFileIfOpen(node->FullPath, silent);
    }
    void Renamed(TProjectNode* node) override {
        if (FormSourceCode) FormSourceCode->UpdateRenamedNode(node);
    }
    void Moved(TProjectNode* node) override { Renamed(node); }
};

class TEditorProjectListener : public IProjectListener {
public:
    bool ProjectMayClose() override { return !FormSourceCode || FormSourceCode->ConfirmSaveModified(); }
    void ProjectClosed() override {
        if (FormSourceCode) FormSourceCode->CloseAllTabs();
    }
    void NodeRenamed(TProjectNode* node, const QString&) override {
        if (FormSourceCode) FormSourceCode->UpdateRenamedNode(node);
    }
    void NodeMoved(TProjectNode* node) override {
        if (FormSourceCode) FormSourceCode->UpdateRenamedNode(node);
    }
    void NodeRemoved(TProjectNode* node) override {
        if (FormSourceCode && node) FormSourceCode->CloseTabOfNode(node->ID);
    }
};

class TCodeEditorService : public ICodeEditorService {
public:
    QString ActiveTabPath() override {
        TCodeEditorTabData* tab = FormSourceCode ? FormSourceCode->GetActiveTab() : nullptr;
        return tab ? tab->FileName : QString();
    }
    QString SaveAllDocuments() override {
        QString names;
        if (FormSourceCode) FormSourceCode->SaveModifiedTabs(names);
        return names;
    }
    void RefreshCodeAnalysis() override {
        if (FormSourceCode) FormSourceCode->RefreshCodeAnalysis();
    }
    void GoToLineAndColumn(TProjectNode* node, std::int32_t line, std::int32_t column) override {
        if (!node) return;
        TFormSourceCode* window = showWindow();
        if (window->IsFileOpenInTab(node)) window->ShowTab(node);
        else window->OpenNode(node);
        if (window->IsFileOpenInTab(node)) window->GoToLineAndColumn(line, column);
    }
    void ShowDebugLine(TProjectNode* node, std::int32_t line) override {
        if (FormSourceCode) FormSourceCode->ShowDebugLine(node, line);
    }
    void ClearDebugLines() override {
        if (FormSourceCode) FormSourceCode->ClearDebugLines();
    }
    void RefreshBreakpointMarks() override {
        if (FormSourceCode) FormSourceCode->RefreshBreakpointMarks();
    }
};

}  // namespace

void RegisterEditorSubsystem() {
    TIdeSubsystem subsystem;
    subsystem.Name = "editor";
    auto editor = std::make_shared<TCodeDocumentEditor>();
    subsystem.Documents.push_back({"code", {pntCode}, {"kvo"}, editor});
    subsystem.Documents.push_back({"text", {pntText}, {"txt", "md"}, editor});
    subsystem.Docks.push_back({"FormSourceCode", "Code Editor", [](QWidget* parent) -> QWidget* {
                                   if (!FormSourceCode) FormSourceCode = new TFormSourceCode(parent);
                                   else FormSourceCode->setParent(parent);
                                   return FormSourceCode;
                               }});
    TCommand code;
    code.Id = uCommandIds::Code;
    code.Run = [] { showWindow()->raise(); };
    subsystem.Commands.push_back(code);
    subsystem.Listener = std::make_shared<TEditorProjectListener>();
    subsystem.Start = [] { ProvideService<ICodeEditorService>(std::make_shared<TCodeEditorService>()); };
    subsystem.Stop = [] {
        ProvideService<ICodeEditorService>(nullptr);
        delete FormSourceCode.data();
    };
    RegisterIdeSubsystem(std::move(subsystem));
}
