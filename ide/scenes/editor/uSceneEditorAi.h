// What the AI tools (and the rest of the IDE) ask of the Scene Editor
// window. Until the window's subsystem provides it, the stand-in answers as
// an IDE without the editor: no open scene, no picture, every edit refused,
// so a scene is read from its file and described without a picture.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

class TProjectNode;
class TSceneDocument;
class TSceneElement;
class TSceneGame;

class ISceneEditorAi {
public:
    using TSceneEdit = std::function<void(QString& error, TSceneDocument&)>;
    using TGameEdit = std::function<void(QString& error, TSceneGame&)>;

    virtual ~ISceneEditorAi() = default;
    virtual bool Exists() const = 0;
    // Creates the window when there is none; brings it forward when asked.
    virtual void Show(bool bringIntoView) = 0;
    // The document the editor has open for that node, or null.
    virtual TSceneDocument* SceneOfNode(std::int32_t nodeId) = 0;
    // The room painted as the editor paints it, at most maxSide pixels on its
    // longer side (8192 when 0 or more than that); usedScale gets the scale.
    virtual QImage RenderScene(TSceneDocument* document, double scale, double* usedScale, int maxSide) = 0;

    virtual bool IsSceneOpen(TProjectNode* node) { (void)node; return false; }
    virtual void OpenScene(TProjectNode* node) { (void)node; }
    virtual void ShowSceneTab(TProjectNode* node) { (void)node; }
    virtual void CloseScene(TProjectNode* node) { (void)node; }
    virtual void CloseAll() {}
    virtual bool SaveAll() { return true; }
    virtual bool QuerySaveAll() { return true; }
    virtual void ResourceChanged(TProjectNode* node) { (void)node; }
    virtual void ForgetAsset(std::int32_t nodeId) { (void)nodeId; }
    virtual void EditScene(QString& error, TProjectNode* node, const TSceneEdit& edit) {
        (void)node, (void)edit;
        error = "The Scene Editor is not available.";
    }
    virtual void SelectElement(std::int32_t id) { (void)id; }
    virtual TSceneElement* PlaceAsset(std::int32_t nodeId, int x, int y) {
        (void)nodeId, (void)x, (void)y;
        return nullptr;
    }
    virtual void EditGame(QString& error, const TGameEdit& edit) {
        (void)edit;
        error = "The Scene Editor is not available.";
    }
    virtual void PlayScene(QString& error, TProjectNode* node) {
        (void)node;
        error = "The Scene Editor is not available.";
    }
    virtual void RefreshProblems() {}
};

// Never null: the stand-in until a window registers itself.
ISceneEditorAi* SceneEditorAi();
void SetSceneEditorAi(ISceneEditorAi* editor);
