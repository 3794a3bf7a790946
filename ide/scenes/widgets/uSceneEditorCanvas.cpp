#include "scenes/widgets/uSceneEditorCanvas.h"

#include "scenes/widgets/uSceneEditor.h"

TSceneView SceneEditorView(TFormSceneEditor& form) {
    TSceneView view;
    view.Assets = &form.Assets;
    view.SnapToGrid = form.ViewFlags[0];
    view.DeviceScreen = form.ViewFlags[2];
    view.SnapToObjects = form.ViewFlags[7];
    view.OriginX = form.ViewOrigin.x();
    view.OriginY = form.ViewOrigin.y();
    if (form.CurrentTab) {
        view.Document = &form.CurrentTab->Document;
        view.PreviewX = form.CurrentTab->PreviewCamera.x();
        view.PreviewY = form.CurrentTab->PreviewCamera.y();
    }
    return view;
}
