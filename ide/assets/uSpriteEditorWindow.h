// What the IDE (explorer, main window, project life, AI tools) asks of the
// sprite editor window, by node or node id. The window provides it while it
// exists; the stand-in answers as a closed window: nothing is open, nothing
// is modified, saving and closing have nothing to do, and opening shows the
// window's dock first (which makes the window and its provider).
#pragma once

#include <QList>
#include <cstdint>

class TProjectNode;

class ISpriteEditorWindow {
public:
    virtual ~ISpriteEditorWindow() = default;
    virtual bool IsNodeOpen(TProjectNode* node) { (void)node; return false; }
    virtual bool IsSpriteOpen(std::int32_t nodeId) { (void)nodeId; return false; }
    virtual bool IsSpriteModified(std::int32_t nodeId) { (void)nodeId; return false; }
    virtual void ListSpritesOfImage(std::int32_t imageNodeId, QList<TProjectNode*>& list) {
        (void)imageNodeId, (void)list;
    }
    virtual void OpenSprite(TProjectNode* node);
    virtual void OpenNewSprite(TProjectNode* node);
    virtual void ShowSpriteTab(TProjectNode* node) { (void)node; }
    virtual void CloseSprite(std::int32_t nodeId) { (void)nodeId; }
    virtual void CloseAll() {}
    virtual void NodeRenamed(TProjectNode* node) { (void)node; }
    // Files were added to the project, renamed or removed: its lists follow.
    virtual void ProjectFilesChanged() {}
    // False when a save failed.
    virtual bool SaveAll() { return true; }
    // The unsaved-changes question; false keeps everything open.
    virtual bool QuerySaveAll() { return true; }
};

inline constexpr const char* kSpriteEditorDock = "FormSpriteEditor";
