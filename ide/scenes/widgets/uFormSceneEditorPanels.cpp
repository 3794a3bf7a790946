// The panels inside the Scene Editor: the canvas and its tools, the assets
// palette, the resource combos, the Game page, the scene tree, the
// inspectors and the logic dialogs. Each member here is the panel's own;
// the window's life calls them and works whether they paint or not.
#include "scenes/widgets/uSceneEditor.h"

// ---- canvas and side panels ----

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
void TFormSceneEditor::SyncViewMenu() {}

bool TFormSceneEditor::CanvasKey(int key, Qt::KeyboardModifiers modifiers) {
    (void)key, (void)modifiers;
    return false;
}

// ---- tree, inspectors and logic dialogs ----

void TFormSceneEditor::UpdateToolButtons() {}
