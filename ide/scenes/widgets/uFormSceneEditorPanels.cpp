// The panels inside the Scene Editor: the canvas and its tools, the assets
// palette, the resource combos, the Game page, the scene tree, the
// inspectors and the logic dialogs. Each member here is the panel's own;
// the window's life calls them and works whether they paint or not.
#include "scenes/widgets/uSceneEditor.h"

#include "scenes/uScenePaint.h"
#include "scenes/widgets/uSceneEditorCanvas.h"

#include <QPainter>

// ---- canvas and side panels ----

void TFormSceneEditor::BuildPanels() {}

void TFormSceneEditor::PaintLayers(QPainter& painter, int originX, int originY) {
    const TSceneView view = SceneEditorView(*this);
    const TScenePoint room = uSceneGeometry::WorldToScreen(view, 0, 0);
    const QSize size = painter.device() ? QSize(painter.device()->width(), painter.device()->height()) : QSize();
    uScenePaint::PaintLayers(painter, size, view, room.X - originX, room.Y - originY);
}

void TFormSceneEditor::UpdateCanvasSize() {
    const uSceneGeometry::TSceneCanvasSize size = uSceneGeometry::CanvasSize(SceneEditorView(*this));
    ViewOrigin = QPoint(static_cast<int>(size.OriginX), static_cast<int>(size.OriginY));
}

void TFormSceneEditor::RepaintCanvas() {
    if (pbCanvas) pbCanvas->update();
}

void TFormSceneEditor::ZoomTo(double zoom) {
    if (!CurrentTab) return;
    CurrentTab->Document.editorZoom = uSceneGeometry::ClampZoom(zoom);
    UpdateCanvasSize();
    RepaintCanvas();
}

void TFormSceneEditor::ZoomFit() {
    if (!CurrentTab || !pbCanvas) return;
    const TSceneRect content = uSceneGeometry::ContentBounds(SceneEditorView(*this), false);
    const double zoom = uSceneGeometry::FitZoom(content, pbCanvas->width(), pbCanvas->height());
    if (zoom > 0) ZoomTo(zoom);
}
void TFormSceneEditor::RebuildPalette() {}
void TFormSceneEditor::FillNodeCombos() {}
void TFormSceneEditor::RefreshGameTab() {}
void TFormSceneEditor::RefreshControlsSummary() {}

TSceneElement* TFormSceneEditor::PlaceResource(std::int32_t nodeId, int x, int y, bool select) {
    (void)nodeId, (void)x, (void)y, (void)select;
    return nullptr;
}

void TFormSceneEditor::ScrollIntoView(const TSceneElement* element) { (void)element; }
void TFormSceneEditor::SetActiveLayer(int index) { (void)index; }
void TFormSceneEditor::btOpenLogicClick() {}
void TFormSceneEditor::btStatesEditClick() {}
void TFormSceneEditor::SyncViewMenu() {}

bool TFormSceneEditor::CanvasKey(int key, Qt::KeyboardModifiers modifiers) {
    (void)key, (void)modifiers;
    return false;
}

// ---- tree, inspectors and logic dialogs ----

void TFormSceneEditor::RefreshLayerSection() {}
void TFormSceneEditor::RefreshObjectSection() {}
void TFormSceneEditor::RefreshTemplates() {}
void TFormSceneEditor::UpdateToolButtons() {}
void TFormSceneEditor::RefreshLogicDialog() {}
void TFormSceneEditor::RefreshMachineDialog() {}
void TFormSceneEditor::UnbindPanelDialogs(const TSceneDocument* document) { (void)document; }
