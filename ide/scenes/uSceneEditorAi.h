// What the AI tools ask of the Scene Editor window. The window-free IDE (and
// the tests) get a stand-in that has no open scene and paints nothing, so a
// scene is read from its file and described without a picture.
#pragma once

#include <QImage>
#include <cstdint>

class TSceneDocument;

class ISceneEditorAi {
public:
    virtual ~ISceneEditorAi() = default;
    virtual bool Exists() const = 0;
    virtual void Show(bool bringIntoView) = 0;
    // The document the editor has open for that node, or null.
    virtual TSceneDocument* SceneOfNode(std::int32_t nodeId) = 0;
    // The room painted as the editor paints it; with maxSide above 0 a room
    // whose longer side passes it is painted fitted to maxSide.
    virtual QImage RenderScene(TSceneDocument* document, double scale, double* usedScale, int maxSide) = 0;
};

// Never null: the stand-in until a window registers itself.
ISceneEditorAi* SceneEditorAi();
void SetSceneEditorAi(ISceneEditorAi* editor);
