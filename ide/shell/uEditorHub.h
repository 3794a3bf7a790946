// What the project's life and the explorer ask of the windows that other
// parts of the IDE bring: the code, image, sprite, tile-map, music and scene
// editors, the board tools and source control. The document calls go to the
// editors of the registered document kinds (shell/uIdeSubsystem.h), so a
// subsystem only registers its kind; with none registered a node's editor
// answers as a missing window would (opening, importing and new images say in
// the log that the editor is not built yet). The other calls are stand-ins
// that a part may override, installing its hub with SetEditorHub. What a
// subsystem does when a project opens or closes (the language model's parse,
// the error list, the GPIO simulator's pins, the settings' paths) it does as
// a project listener.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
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
    virtual void SaveAllEditors();

    // The editor of the node's kind: is it open there, open or show it, close
    // its tab (the editor's own question for images and music), reload it
    // from disk. Renames and moves reach the editors as project listeners.
    virtual bool IsNodeOpen(TProjectNode* node);
    virtual void OpenNode(TProjectNode* node);
    virtual void CloseNodeEditor(TProjectNode* node);
    virtual void ReloadNode(TProjectNode* node, bool silent);
    // The scene editor's cached picture of an asset.
    virtual void ForgetAsset(TProjectNode* node) { (void)node; }

    // The music editor's template dialog (false: cancelled) and texts; the
    // stand-in picks the empty song.
    virtual bool PickMusicTemplate(int& choice) { choice = 0; return true; }
    virtual QString MusicTemplateText(int choice);
    // The image editor's Import (asks for a picture, adds it to the folder) and New.
    virtual void ImportImage(TProjectNode* folder);
    virtual void NewImage();
    // The sprite catalogue's actor label of a sprite node, for the filter.
    virtual QString SpriteActorLabel(std::int32_t id) { (void)id; return {}; }

    // The board tools window's application box.
    virtual void SelectProjectApplication() {}
    // The source-control window: false when it does not exist.
    virtual bool ReloadSourceControl() { return false; }
};

TEditorHub& EditorHub();
// The texts of the music templates, which the music subsystem gives; without
// them a new music file starts empty.
void SetMusicTemplateTexts(std::function<QString(int choice)> texts);
// Null restores the stand-ins.
void SetEditorHub(std::unique_ptr<TEditorHub> hub);
