/*
 * Connects the music editor window to the IDE: document operations, project events, the dock, the
 * Music command and the template service go through the one FormMusicEditor pointer. The pointer
 * may be null, so questions and closing calls answer for a missing window without creating it,
 * while opening a file, making the dock or running the command creates it.
 */
#include "music/widgets/MusicEditorSubsystem.h"

#include "music/uMusicTemplates.h"
#include "music/widgets/uMusicEditor.h"
#include "music/widgets/uMusicTemplateDialog.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

namespace {
TFormMusicEditor* ensureWindow() {
    if (!FormMusicEditor) FormMusicEditor = new TFormMusicEditor;
    return FormMusicEditor;
}

TFormMusicEditor* showWindow() {
    TFormMusicEditor* window = ensureWindow();
    // When no dock could be shown, the window is shown on its own, so the caller still gets a
    // visible editor.
    if (!ShowIdeDock("FormMusicEditor")) window->show();
    return window;
}

class TMusicDocumentEditor : public IDocumentEditor {
public:
    bool IsOpen(TProjectNode* node) override { return FormMusicEditor && FormMusicEditor->IsFileOpen(node); }
    void Open(TProjectNode* node) override {
        if (node) showWindow()->OpenFile(node);
    }
    bool IsModified(TProjectNode* node) override { return FormMusicEditor && node && FormMusicEditor->IsFileModified(node->ID); }
    // Without a window there is nothing unsaved, so the answer is true and the caller can go on.
    bool SaveAll() override { return !FormMusicEditor || FormMusicEditor->SaveAllFiles(); }
    bool MayCloseAll() override { return !FormMusicEditor || FormMusicEditor->ConfirmCloseAll(); }
    void Close(TProjectNode* node) override {
        if (FormMusicEditor && node) FormMusicEditor->CloseFile(node->ID, true);
    }
    void CloseAll() override {
        if (FormMusicEditor) FormMusicEditor->CloseAllFiles();
    }
    void Reload(TProjectNode* node, bool silent) override {
        if (!FormMusicEditor || !node || !FormMusicEditor->IsFileOpen(node)) return;
        // A silent reload drops unsaved changes; otherwise the user is asked. Cancel, or a failed
        // save, leaves the tab open, and the check below then skips the reopening.
        FormMusicEditor->CloseFile(node->ID, !silent);
        if (!FormMusicEditor->IsFileOpen(node)) FormMusicEditor->OpenFile(node);
    }
};

class TMusicProjectListener : public IProjectListener {
public:
    bool ProjectMayClose() override { return !FormMusicEditor || FormMusicEditor->ConfirmCloseAll(); }
    void ProjectClosed() override {
        if (FormMusicEditor) FormMusicEditor->CloseAllFiles();
    }
    void NodeRenamed(TProjectNode* node, const QString&) override {
        if (FormMusicEditor) FormMusicEditor->FileRenamed(node);
    }
    void NodeMoved(TProjectNode* node) override {
        // A move is handled like a rename, since FileRenamed reads the name and both paths from
        // the node again.
        if (FormMusicEditor) FormMusicEditor->FileRenamed(node);
    }
    void NodeRemoved(TProjectNode* node) override {
        if (FormMusicEditor && node) FormMusicEditor->CloseFile(node->ID, true);
    }
};

class TMusicEditorService : public IMusicEditorService {
public:
    bool PickMusicTemplate(int& choice) override { return uMusicTemplates::PickMusicTemplate(FormMusicEditor, choice); }
    QString MusicTemplateText(int choice) override { return uMusicTemplates::MusicTemplateText(choice); }
};
}  // namespace

void RegisterMusicEditorSubsystem() {
    TIdeSubsystem s;
    s.Name = "music";
    s.Documents.push_back({"music", {pntMusic}, {"kms"}, std::make_shared<TMusicDocumentEditor>()});
    s.Docks.push_back({"FormMusicEditor", "Music Editor", [](QWidget* parent) -> QWidget* {
                           // An earlier command may already have made the window without a parent;
                           // it is then moved into the dock, so its open tabs are kept.
                           if (!FormMusicEditor) FormMusicEditor = new TFormMusicEditor(parent);
                           else FormMusicEditor->setParent(parent);
                           return FormMusicEditor;
                       }});
    TCommand music;
    music.Id = uCommandIds::Music;
    music.Run = [] { showWindow()->raise(); };
    s.Commands.push_back(music);
    s.Listener = std::make_shared<TMusicProjectListener>();
    ProvideService<IMusicEditorService>(std::make_shared<TMusicEditorService>());
    // Deleting the window clears the pointer, so the null checks above hold afterwards; with no
    // window the delete does nothing.
    s.Stop = [] { delete FormMusicEditor.data(); };
    RegisterIdeSubsystem(std::move(s));
}
