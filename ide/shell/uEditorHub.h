// What the project's life and the explorer ask of the editors that other
// parts of the IDE bring. The document calls go to the editors of the
// registered document kinds (shell/uIdeSubsystem.h), so a subsystem only
// registers its kind; with none registered a node's editor answers as a
// missing window would (opening says in the log that the editor is not built
// yet). What else the explorer asks of one editor is that editor's service
// (shell/uAssetEditorServices.h). What a subsystem does when a project opens
// or closes (the language model's parse, the error list, the GPIO simulator's
// pins, the settings' paths) it does as a project listener.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class TProjectNode;
class TProjectManager;

class TEditorHub {
public:
    virtual ~TEditorHub() = default;

    // Each existing editor asks about its unsaved documents, code editor
    // first; false at the first refusal.
    virtual bool ConfirmCloseEditors();
    // Every tab of every editor, without questions.
    virtual void CloseAllEditors();
    // Every editor saves its documents (code, image, sprite, music, map, scenes).
    // False when an editor failed to save (its reason is in the log).
    virtual bool SaveAllEditors();

    // The editor of the node's kind: is it open there, open or show it, close
    // its tab (the editor's own question for images and music), reload it
    // from disk. Renames and moves reach the editors as project listeners.
    virtual bool IsNodeOpen(TProjectNode* node);
    virtual void OpenNode(TProjectNode* node);
    virtual void CloseNodeEditor(TProjectNode* node);
    virtual void ReloadNode(TProjectNode* node, bool silent);
};

TEditorHub& EditorHub();
// A test's own hub; null restores the one of the registered document kinds.
void SetEditorHub(std::unique_ptr<TEditorHub> hub);
