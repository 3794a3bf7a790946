/*
 * Connects the Scene Editor window to the IDE through small adapter classes that keep no state and
 * pass their calls to the one shared FormSceneEditor. That pointer is null while no window exists,
 * so the adapters test it, or go through ShowSceneEditor or EnsureSceneEditor when the call needs
 * a window. RegisterSceneEditorSubsystem gathers the document kind, dock, commands and listener
 * into one description. Its Start step publishes the services and the AI entry points, and its
 * Stop step deletes the window and withdraws them.
 */
#include "scenes/widgets/uSceneEditorSubsystem.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/editor/uSceneEditorAi.h"
#include "scenes/codegen/uSceneReadCache.h"
#include "scenes/widgets/uSceneEditor.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uSceneBuildService.h"
#include "shell/widgets/uMainIDEForm.h"

#include <QFileInfo>
#include <QTimer>

namespace {
// Used both to register the dock and to ask for it in ShowSceneEditor, so the two cannot drift
// apart.
constexpr const char* kDock = "FormSceneEditor";

// Handles the "scene" document kind. Open is the one call here that creates the window; the others
// answer for a missing window themselves.
class TSceneDocumentEditor : public IDocumentEditor {
public:
    bool IsOpen(TProjectNode* node) override { return FormSceneEditor && FormSceneEditor->IsSceneOpen(node); }
    void Open(TProjectNode* node) override {
        if (node) ShowSceneEditor()->OpenScene(node);
    }
    bool IsModified(TProjectNode* node) override {
        if (!FormSceneEditor) return false;
        // A room without a tab has no document here and so counts as unmodified.
        const TSceneDocument* doc = FormSceneEditor->SceneOfNode(node);
        return doc && doc->Modified;
    }
    // Without a window there is nothing to save, so the answer is true and the caller can go on.
    // MayCloseAll follows the same rule.
    bool SaveAll() override { return !FormSceneEditor || FormSceneEditor->SaveAll(); }
    bool MayCloseAll() override { return !FormSceneEditor || FormSceneEditor->QuerySaveAll(); }
    void Close(TProjectNode* node) override {
        if (FormSceneEditor) FormSceneEditor->CloseScene(node);
    }
    void CloseAll() override {
        if (FormSceneEditor) FormSceneEditor->CloseAll();
    }
    void Reload(TProjectNode* node, bool silent) override {
        if (FormSceneEditor) FormSceneEditor->Reload(node, silent);
    }
};

class TSceneEditorListener : public IProjectListener {
public:
    bool ProjectMayClose() override { return !FormSceneEditor || FormSceneEditor->QuerySaveAll(); }
    void ProjectClosed() override {
        if (FormSceneEditor) FormSceneEditor->CloseAll();
        uSceneCodeGen::ForgetReadScenes();  // the closed project's rooms leave memory
    }
    // The assets strip and the boxes that name project files follow them.
    void NodeAdded(TProjectNode* node) override {
        // Additions, renames and moves share one path: ResourceChanged drops the cached asset,
        // updates the path of an open room and refills the palette and the node boxes.
        if (FormSceneEditor) FormSceneEditor->ResourceChanged(node);
    }
    void NodeRenamed(TProjectNode* node, const QString&) override {
        if (FormSceneEditor) FormSceneEditor->ResourceChanged(node);
    }
    void NodeMoved(TProjectNode* node) override {
        if (FormSceneEditor) FormSceneEditor->ResourceChanged(node);
    }
    // The work is split in two. The tab and the cached asset go at once, while node can still be
    // read; the lists wait for the event loop, because during this call the node is still in the
    // project and would be listed again.
    void NodeRemoved(TProjectNode* node) override {
        if (!FormSceneEditor) return;
        FormSceneEditor->CloseScene(node);
        FormSceneEditor->ForgetAsset(node->ID);
        // Once the node is gone from the project.
        QTimer::singleShot(0, FormSceneEditor, [] {
            // Looks at the shared pointer again when the timer fires, since the window may have
            // gone in between.
            if (!FormSceneEditor) return;
            FormSceneEditor->RebuildPalette();
            FormSceneEditor->FillNodeCombos();
        });
    }
};


// The scene names and identifiers come from uSceneCodeGen, so they are available with no editor
// window.
class TSceneEditorServiceProvider : public ISceneEditorService {
public:
    void ForgetAsset(TProjectNode* node) override {
        if (FormSceneEditor && node) FormSceneEditor->ForgetAsset(node->ID);
    }
    QStringList ListSceneNames() override {
        QStringList names;
        uSceneCodeGen::ListSceneNames(names);
        return names;
    }
    QString SceneIdent(const QString& sceneName) override { return uSceneCodeGen::SceneIdent(sceneName); }
    void RefreshProblems() override {
        if (FormSceneEditor) FormSceneEditor->RefreshProblems();
    }
};

// Passes the build's steps and results to the window; without one they are dropped.
class TSceneBuildProvider : public ISceneBuildService {
public:
    void PreparePlayBuild() override {
        if (FormSceneEditor) FormSceneEditor->PreparePlayBuild();
    }
    void PlayCompiled(bool success, std::int32_t line, const QString& message, const QString& file) override {
        if (FormSceneEditor) FormSceneEditor->PlayCompiled(success, line, message, file);
    }
    void GameCompiled(bool success, std::int32_t errorCount) override {
        if (FormSceneEditor) FormSceneEditor->GameCompiled(success, errorCount);
    }
};

// Turns an id into a node, giving nullptr when there is no project manager.
TProjectNode* nodeOfId(std::int32_t id) { return ProjectManager ? ProjectManager->FindNodeById(id) : nullptr; }

// The editor's entry points for the AI tools; those that act on a room
// create the window first.
class TSceneEditorAiProvider : public ISceneEditorAi {
public:
    bool Exists() const override { return FormSceneEditor != nullptr; }
    void Show(bool bringIntoView) override {
        TFormSceneEditor* form = ShowSceneEditor();
        if (bringIntoView) {
            form->BringEditorToFront();
            form->raise();
        }
    }
    TSceneDocument* SceneOfNode(std::int32_t nodeId) override {
        return FormSceneEditor ? FormSceneEditor->SceneOfNode(nodeOfId(nodeId)) : nullptr;
    }
    QImage RenderScene(TSceneDocument* document, double scale, double* usedScale, int maxSide) override {
        // Zero or a negative limit becomes 8192 pixels, while a limit such as 500 is passed on as
        // it is.
        if (maxSide <= 0) maxSide = 8192;
        // Ensure rather than Show: painting a room needs the window's asset cache, but must not
        // bring the editor up on the user's screen.
        return EnsureSceneEditor()->RenderScene(document, scale, usedScale, maxSide);
    }
    bool IsSceneOpen(TProjectNode* node) override { return FormSceneEditor && FormSceneEditor->IsSceneOpen(node); }
    void OpenScene(TProjectNode* node) override { ShowSceneEditor()->OpenScene(node); }
    void ShowSceneTab(TProjectNode* node) override {
        if (FormSceneEditor) FormSceneEditor->ShowSceneTab(node);
    }
    void CloseScene(TProjectNode* node) override {
        if (FormSceneEditor) FormSceneEditor->CloseScene(node);
    }
    void CloseAll() override {
        if (FormSceneEditor) FormSceneEditor->CloseAll();
    }
    bool SaveAll() override { return !FormSceneEditor || FormSceneEditor->SaveAll(); }
    bool QuerySaveAll() override { return !FormSceneEditor || FormSceneEditor->QuerySaveAll(); }
    void ResourceChanged(TProjectNode* node) override {
        if (FormSceneEditor) FormSceneEditor->ResourceChanged(node);
    }
    void ForgetAsset(std::int32_t nodeId) override {
        if (FormSceneEditor) FormSceneEditor->ForgetAsset(nodeId);
    }
    void EditScene(QString& error, TProjectNode* node, const TSceneEdit& edit) override {
        // Creates and shows the window first, because the edit opens the room as the current tab
        // there.
        ShowSceneEditor()->EditScene(error, node, edit);
    }
    void SelectElement(std::int32_t id) override {
        if (FormSceneEditor) FormSceneEditor->SelectElement(id);
    }
    TSceneElement* PlaceAsset(std::int32_t nodeId, int x, int y) override {
        // Does not create a window: placing needs a current tab, which a new window would not
        // have.
        return FormSceneEditor ? FormSceneEditor->PlaceAsset(nodeId, x, y) : nullptr;
    }
    void EditGame(QString& error, const TGameEdit& edit) override { ShowSceneEditor()->EditGame(error, edit); }
    void PlayScene(QString& error, TProjectNode* node) override { ShowSceneEditor()->PlayScene(error, node); }
    void RefreshProblems() override {
        if (FormSceneEditor) FormSceneEditor->RefreshProblems();
    }
};

// SetSceneEditorAi receives the address of this object, so it has to outlive the registration; as
// a global it does.
TSceneEditorAiProvider aiProvider;

// Runs a parameterless editor method for a command. Undo and redo therefore do nothing without a
// window instead of opening one.
void runOnEditor(void (TFormSceneEditor::*step)()) {
    if (FormSceneEditor) (FormSceneEditor->*step)();
}
}  // namespace

// Creates the window without a parent and without showing it. The dock adopts it later if it is
// opened.
TFormSceneEditor* EnsureSceneEditor() {
    if (!FormSceneEditor) FormSceneEditor = new TFormSceneEditor;
    return FormSceneEditor;
}

TFormSceneEditor* ShowSceneEditor() {
    TFormSceneEditor* form = EnsureSceneEditor();
    // When the dock cannot be shown, the editor appears as a window of its own.
    if (!ShowIdeDock(kDock)) form->show();
    // The dock may have made a new window when the old one was freed.
    return FormSceneEditor ? FormSceneEditor.data() : form;
}

void RegisterSceneEditorSubsystem() {
    TIdeSubsystem s;
    s.Name = "scenes.editor";
    s.Documents.push_back({"scene", {pntScene}, {"scn"}, std::make_shared<TSceneDocumentEditor>()});
    TDockEntry dock;
    dock.Name = kDock;
    dock.Title = "Scene Editor";
    // Adopts a window that EnsureSceneEditor has already made, for instance to paint a room, so
    // there are never two editors with separate tabs.
    dock.Create = [](QWidget* parent) -> QWidget* {
        if (!FormSceneEditor) FormSceneEditor = new TFormSceneEditor(parent);
        else FormSceneEditor->setParent(parent);
        return FormSceneEditor;
    };
    // Closing the dock may free the window, which is why callers read FormSceneEditor afresh
    // instead of keeping the pointer.
    dock.FreeOnClose = true;
    s.Docks.push_back(dock);
    TCommand show;
    show.Id = uCommandIds::Scenes;
    show.Run = [] { ShowSceneEditor()->raise(); };
    s.Commands.push_back(show);
    TCommand undo;
    undo.Id = "scenes.undo";
    undo.Run = [] { runOnEditor(&TFormSceneEditor::Undo); };
    s.Commands.push_back(undo);
    TCommand redo;
    redo.Id = "scenes.redo";
    redo.Run = [] { runOnEditor(&TFormSceneEditor::Redo); };
    s.Commands.push_back(redo);
    s.Listener = std::make_shared<TSceneEditorListener>();
    s.Start = [] {
        ProvideService<ISceneEditorService>(std::make_shared<TSceneEditorServiceProvider>());
        ProvideService<ISceneBuildService>(std::make_shared<TSceneBuildProvider>());
        SetSceneEditorAi(&aiProvider);
        // A play host that is already set is kept. The main form is tested again inside both
        // functions because they run later, when it may be gone; then the host reports not busy
        // and a compile request does nothing.
        if (!uScenePlayHost::Available() && MainIDEForm) {
            uScenePlayHost::Set([] { return MainIDEForm && MainIDEForm->Controller().IsBusy(); },
                                [](const QString& source, bool forPreview) {
                                    if (MainIDEForm) MainIDEForm->Controller().CompileProject(source, forPreview);
                                });
        }
    };
    s.Stop = [] {
        // The window goes first, while the services are still registered. Deleting a null pointer
        // does nothing, so a closed editor needs no test.
        delete FormSceneEditor.data();
        SetSceneEditorAi(nullptr);
        uScenePlayHost::Set({}, {});
        ProvideService<ISceneEditorService>(nullptr);
        ProvideService<ISceneBuildService>(nullptr);
    };
    RegisterIdeSubsystem(std::move(s));
}
