// The window's side of selecting and arranging: the active layer, the tool,
// the clipboard, copies, order, alignment, nudges and placing resources.
// The arithmetic is uSceneArrange's; here each operation takes its undo step
// and refreshes what shows the room.
#include "scenes/widgets/uSceneEditor.h"

#include "scenes/editor/uSceneSnap.h"
#include "scenes/widgets/uSceneCanvasWidget.h"
#include "scenes/widgets/uSceneEditorCanvas.h"
#include "scenes/widgets/uSceneTreeView.h"
#include "shell/uProjectManager.h"

#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

// False without a tab or an active layer, so a true result also tells NudgeLayer that the layer
// pointer it fetches next is not null.
bool TFormSceneEditor::IsPictureLayerActive() const {
    const TSceneLayer* layer = CurrentTab ? CurrentTab->Document.ActiveLayer() : nullptr;
    return layer && (layer->kind == lkTiles || layer->kind == lkImage);
}

// Takes a position in the layer list: with three layers, 0 to 2 pass and 3 is ignored. The index
// is stored in the document, yet this method takes no undo step and does not mark the tab
// modified.
void TFormSceneEditor::SetActiveLayer(int index) {
    if (!CurrentTab || index < 0 || index >= static_cast<int>(CurrentTab->Document.layers.size())) return;
    CurrentTab->Document.editorLayer = index;
    RefreshLayerSection();
    FocusLayerRow(index);
    UpdateToolButtons();
    ShowTabSections();
    if (vstScene) vstScene->update();
    RepaintCanvas();
}

// Relies on the tool constants being consecutive from stSelect to stPath; a tool outside that
// range would be ignored here. The canvas is told last, when CurrentTool already holds the new
// tool.
void TFormSceneEditor::SetTool(int tool) {
    if (tool < stSelect || tool > stPath) return;
    CurrentTool = tool;
    AutoPan = false;
    UpdateToolButtons();
    if (Canvas) Canvas->ToolChanged();
}

// The shared last step after Selection.Ids has been changed: the panels, the dialogs, the tree and
// the canvas read the new selection from the tab. Change the ids first, then call this.
void TFormSceneEditor::SelectionChanged() {
    if (!CurrentTab) return;
    RefreshObjectSection();
    RefreshStatusLine();
    RefreshMachineDialog();
    RefreshObjectCodeDialog();
    SyncTreeSelection();
    // Set before ShowTabSections so that call already sees the page. An empty selection leaves the
    // user's page as it is.
    if (CurrentTab->Selection.SelectionCount() > 0) RightPage = 0;
    ShowTabSections();
    RepaintCanvas();
}

// Converts the element's bounds to canvas pixels and asks the scroll box to show its centre with
// half its size as margin. An element from 400 to 500 across gives centre 450 and half width 50,
// so with 20 spare pixels the margin is 70.
void TFormSceneEditor::ScrollIntoView(const TSceneElement* element) {
    if (!CurrentTab || !element || !Canvas || !sbCanvas) return;
    const TSceneView view = SceneEditorView(*this);
    const TSceneRect r = uSceneGeometry::ElementBounds(view, *element);
    const TScenePoint a = uSceneGeometry::WorldToScreen(view, static_cast<double>(r.Left), static_cast<double>(r.Top));
    const TScenePoint b = uSceneGeometry::WorldToScreen(view, static_cast<double>(r.Right), static_cast<double>(r.Bottom));
    // Far room coordinates times the zoom can exceed int. A limit of 2^30 leaves headroom for the
    // 20 pixels added below.
    const auto clampInt = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30)); };
    const int cx = clampInt((a.X + b.X) / 2), cy = clampInt((a.Y + b.Y) / 2);
    const int hw = clampInt(std::max<std::int64_t>(0, b.X - a.X) / 2), hh = clampInt(std::max<std::int64_t>(0, b.Y - a.Y) / 2);
    // The floor of 50 gives a tiny element some surroundings: a half width of 4 would otherwise
    // yield a margin of only 24.
    sbCanvas->ensureVisible(cx, cy, std::max(50, hw + 20), std::max(50, hh + 20));
}

void TFormSceneEditor::SetPreviewCamera(int x, int y) {
    if (!CurrentTab) return;
    // The requested point goes in first because PreviewCameraPos reads the camera from the view,
    // and SceneEditorView copies it from the tab. The position it returns then replaces the
    // request.
    CurrentTab->PreviewCamera = QPoint(x, y);
    const TScenePoint p = uSceneGeometry::PreviewCameraPos(SceneEditorView(*this));
    CurrentTab->PreviewCamera = QPoint(static_cast<int>(p.X), static_cast<int>(p.Y));
    RepaintCanvas();
}

void TFormSceneEditor::ShowReadout(const QString& text) {
    // A readout gives way while StatusIsFresh holds, so a passing value does not wipe out a
    // message just shown.
    if (!lblStatus || StatusIsFresh()) return;
    ownReadout = text;
    setStatusInternal(text);
}

// ---- selection and clipboard ----

void TFormSceneEditor::SelectAllInLayer() {
    if (!CurrentTab) return;
    const TSceneLayer* layer = CurrentTab->Document.ActiveLayer();
    // On a picture layer, or with no layer, the existing selection stays untouched.
    if (!IsObjectLayer(layer)) return;
    CurrentTab->Selection.SelectAllInLayer(layer);
    SelectionChanged();
}

// A plain copy changes nothing in the room and takes no undo step. A cut is the copy followed by
// DeleteSelection, which takes the step; the copy has to come first, while the elements still
// exist.
void TFormSceneEditor::CopySelection(bool cut) {
    if (!CurrentTab || CurrentTab->Selection.Ids.isEmpty()) return;
    const int count = uSceneArrange::CopyToClipboard(CurrentTab->Document, CurrentTab->Selection.Ids, Clipboard);
    SetStatus(QString("%1 object(s) on the clipboard.").arg(count));
    if (cut) DeleteSelection();
}

// The clipboard is not held by the tab, so objects copied in one room can be pasted into another.
// They go to the active layer, whichever layer they came from.
void TFormSceneEditor::PasteClipboard() {
    if (!CurrentTab || Clipboard.IsEmpty()) return;
    TSceneLayer* layer = CurrentTab->Document.ActiveLayer();
    if (!IsObjectLayer(layer)) {
        SetStatus("Paste needs an object layer.");
        return;
    }
    // Taken after the refusals and before the change: a refused paste leaves no empty step, and
    // undo returns to the room as it was.
    PushUndoNow();
    // The ids of the new objects replace the selection, so a nudge or delete that follows acts on
    // the pasted objects and not on the originals.
    CurrentTab->Selection.Ids = uSceneArrange::PasteClipboard(CurrentTab->Document, *layer, Clipboard);
    SetModified(CurrentTab, true);
    FillNodeCombos();
    RebuildSceneTree();
    SelectionChanged();
}

// The copies become the selection, so repeating the call copies the latest copies. With withUndo
// false nothing is recorded here, and the caller's own undo step has to cover the change.
void TFormSceneEditor::DuplicateSelection(int dx, int dy, bool withUndo) {
    if (!CurrentTab || CurrentTab->Selection.Ids.isEmpty()) return;
    if (withUndo) PushUndoNow();
    CurrentTab->Selection.Ids = uSceneArrange::DuplicateSelection(CurrentTab->Document, CurrentTab->Selection.Ids, dx, dy);
    SetModified(CurrentTab, true);
    FillNodeCombos();
    RebuildSceneTree();
    SelectionChanged();
}

void TFormSceneEditor::DeleteSelection() {
    if (!CurrentTab || CurrentTab->Selection.Ids.isEmpty()) return;
    PushUndoNow();
    uSceneArrange::DeleteSelection(CurrentTab->Document, CurrentTab->Selection.Ids);
    // The ids name elements just removed; they must be gone before SelectionChanged makes the
    // panels look them up.
    CurrentTab->Selection.Ids.clear();
    SetModified(CurrentTab, true);
    FillNodeCombos();
    RebuildSceneTree();
    SelectionChanged();
    RefreshProblems();
}

// ---- order, alignment, layers, grid ----

void TFormSceneEditor::StepSelection(bool forward) {
    if (!CurrentTab) return;
    // The undo step is passed as a callback, so uSceneArrange decides when to take it. A false
    // result ends here without marking the tab modified or rebuilding the tree.
    if (!uSceneArrange::StepSelection(CurrentTab->Document, CurrentTab->Selection.Ids, forward, [this] { PushUndoNow(); }))
        return;
    SetModified(CurrentTab, true);
    RebuildSceneTree();
    SyncTreeSelection();
    RepaintCanvas();
}

void TFormSceneEditor::MoveSelectionToEdge(bool front) {
    if (!CurrentTab || CurrentTab->Selection.Ids.isEmpty()) return;
    PushUndoNow();
    // The step has already been taken above, hence the empty callback; passing PushUndoNow here as
    // well could record the same change twice.
    uSceneArrange::MoveSelectionToEdge(CurrentTab->Document, CurrentTab->Selection.Ids, front, {});
    SetModified(CurrentTab, true);
    RebuildSceneTree();
    SyncTreeSelection();
    RepaintCanvas();
}

void TFormSceneEditor::AlignSelection(int mode) {
    if (!CurrentTab) return;
    QString message;
    // Set in the same callback that takes the undo step, so the tab is marked modified exactly
    // when a step was recorded. That separates three outcomes: refused with a message, accepted
    // with nothing to move, and moved.
    bool moved = false;
    const bool ok = uSceneArrange::AlignSelection(SceneEditorView(*this), CurrentTab->Document, CurrentTab->Selection.Ids,
                                                  mode, [this, &moved] {
                                                      moved = true;
                                                      PushUndoNow();
                                                  },
                                                  message);
    if (!ok) {
        SetStatus(message);
        return;
    }
    if (!moved) return;
    SetModified(CurrentTab, true);
    RefreshObjectSection();
    // Moved objects can change the extent of the room's content, so the canvas size and origin are
    // worked out again before painting.
    UpdateCanvasSize();
    RepaintCanvas();
}

void TFormSceneEditor::MoveSelectionToLayer(TSceneLayer* layer) {
    if (!CurrentTab || !IsObjectLayer(layer) || CurrentTab->Selection.Ids.isEmpty()) return;
    const int moved =
        uSceneArrange::MoveSelectionToLayer(CurrentTab->Document, CurrentTab->Selection.Ids, *layer, [this] { PushUndoNow(); });
    // The count covers what really moved, which can be less than the selection; at zero there is
    // no message and no modified mark.
    if (moved == 0) return;
    SetStatus(QString("%1 object(s) moved to \"%2\".").arg(moved).arg(layer->name));
    SetModified(CurrentTab, true);
    RebuildSceneTree();
    SyncTreeSelection();
    RepaintCanvas();
}

void TFormSceneEditor::SnapSelectionToGrid() {
    if (!CurrentTab || CurrentTab->Selection.Ids.isEmpty()) return;
    // The same flag as in AlignSelection: it stays false unless the callback ran, and then the tab
    // is left unmodified.
    bool moved = false;
    uSceneArrange::SnapSelectionToGrid(SceneEditorView(*this), CurrentTab->Document, CurrentTab->Selection.Ids, [this, &moved] {
        moved = true;
        PushUndoNow();
    });
    if (!moved) return;
    SetModified(CurrentTab, true);
    RefreshObjectSection();
    RepaintCanvas();
}

// dx and dy count steps, not pixels: with a step of 16, dx = -1 moves the selection by -16. The
// step comes from the view's settings, and noSnap is passed on to NudgeStep.
void TFormSceneEditor::NudgeSelection(int dx, int dy, bool noSnap) {
    if (!CurrentTab || CurrentTab->Selection.Ids.isEmpty()) return;
    const TScenePoint step = uSceneArrange::NudgeStep(SceneEditorView(*this), noSnap);
    // The name marks which steps belong together; NudgeLayer uses another, keeping object nudges
    // and layer nudges apart.
    PushUndoMerged("nudge");
    uSceneArrange::NudgeSelection(CurrentTab->Document, CurrentTab->Selection.Ids, dx * step.X, dy * step.Y);
    SetModified(CurrentTab, true);
    RefreshObjectSection();
    UpdateCanvasSize();
    RepaintCanvas();
}

// The result tells whether the nudge was dealt with, not whether something moved: a locked layer
// shows a message and still returns true. False means that no picture layer is active.
bool TFormSceneEditor::NudgeLayer(int dx, int dy, bool noSnap) {
    if (!CurrentTab || !IsPictureLayerActive()) return false;
    TSceneLayer* layer = CurrentTab->Document.ActiveLayer();
    if (layer->locked) {
        SetStatus(QString("Layer \"%1\" is locked.").arg(layer->name));
        return true;
    }
    const TScenePoint step = uSceneArrange::LayerStep(SceneEditorView(*this), *layer, noSnap);
    PushUndoMerged("nudgelayer");
    // The sum is formed in 64 bits and then limited, so an offset of 2147483640 plus 16 stops at
    // 2147483647 and does not wrap to a negative position.
    const auto add = [](std::int32_t v, std::int64_t d) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v + d, INT32_MIN, INT32_MAX));
    };
    layer->offsetX = add(layer->offsetX, dx * step.X);
    layer->offsetY = add(layer->offsetY, dy * step.Y);
    SetModified(CurrentTab, true);
    RefreshLayerSection();
    UpdateCanvasSize();
    RepaintCanvas();
    return true;
}

// ---- placing ----

TSceneElement* TFormSceneEditor::PlaceResource(std::int32_t nodeId, int x, int y, bool select) {
    // NewResourceElement does the placing; the refreshing follows here. Neither takes an undo
    // step, so a caller that wants one takes it before the call.
    TSceneElement* placed = NewResourceElement(nodeId, x, y);
    if (!placed) return nullptr;
    SetModified(CurrentTab, true);
    FillNodeCombos();
    RebuildSceneTree();
    // Comes after the tree is rebuilt, so SyncTreeSelection can find the new element's row. With
    // select false the old selection stays.
    if (select) {
        CurrentTab->Selection.Ids = {placed->id};
        SelectionChanged();
    }
    RefreshProblems();
    return placed;
}

// Only adds the element to the active layer: the modified mark, the combos and the tree are left
// to the caller. A wrong layer or unknown node returns null silently, an unsuitable resource with
// a message.
TSceneElement* TFormSceneEditor::NewResourceElement(std::int32_t nodeId, int x, int y) {
    if (!CurrentTab) return nullptr;
    TSceneLayer* layer = CurrentTab->Document.ActiveLayer();
    TProjectNode* node = SceneProjectNode(nodeId);
    if (!IsObjectLayer(layer) || !node) return nullptr;
    if (node->NodeType != pntSprite && node->NodeType != pntImage) {
        SetStatus("Only sprites and images can be placed. Tilemaps go on a tile layer and music on the Scene tab.");
        return nullptr;
    }
    uSceneArrange::TScenePlaceRequest request;
    request.NodeId = nodeId;
    request.Sprite = node->NodeType == pntSprite;
    request.NodeName = node->Name;
    // Without a known natural size the element is placed as 16 by 16.
    if (!Assets.NaturalSize(nodeId, request.Width, request.Height)) request.Width = request.Height = 16;
    request.X = x;
    request.Y = y;
    auto element = uSceneArrange::NewPlacedElement(SceneEditorView(*this), CurrentTab->Document, *layer, request);
    // Read before the move below empties element. The layer then owns the object, and the pointer
    // stays good while the element exists, even if the list grows.
    TSceneElement* placed = element.get();
    layer->elements.push_back(std::move(element));
    return placed;
}

// An active tile layer is reused and its tilemap replaced; with any other active layer a new tile
// layer is added, named after the node without its file extension.
void TFormSceneEditor::PlaceTilemap(TProjectNode* node, int x, int y, bool centred) {
    if (!CurrentTab || !node) return;
    TSceneDocument& doc = CurrentTab->Document;
    TSceneLayer* layer = doc.ActiveLayer();
    if (!layer || layer->kind != lkTiles) {
        layer = doc.AddLayer(QFileInfo(node->Name).completeBaseName(), lkTiles);
        doc.editorLayer = static_cast<std::int32_t>(doc.layers.size()) - 1;
    }
    layer->tilemapNodeID = node->ID;
    // The fallback when the map's asset is not available: tiles of 1 by 1 and the given point,
    // without centring. The size is never below 1, so TilemapOffset does not receive a zero tile.
    std::int64_t tw = 1, th = 1, px = x, py = y;
    if (const TSceneTilemapAsset* map = Assets.Tilemap(node->ID)) {
        tw = std::max(1, map->TileWidth);
        th = std::max(1, map->TileHeight);
        if (centred) {
            // Centring moves the corner back by half the map: a map 320 pixels wide placed at x =
            // 400 starts from 240.
            px -= map->PixelWidth() / 2;
            py -= map->PixelHeight() / 2;
        }
    }
    const TScenePoint offset = uSceneArrange::TilemapOffset(px, py, tw, th);
    layer->offsetX = static_cast<std::int32_t>(std::clamp<std::int64_t>(offset.X, INT32_MIN, INT32_MAX));
    layer->offsetY = static_cast<std::int32_t>(std::clamp<std::int64_t>(offset.Y, INT32_MIN, INT32_MAX));
    // Finds the layer's real index by its pointer, so the active layer is right wherever AddLayer
    // put it in the list.
    for (int i = 0; i < static_cast<int>(doc.layers.size()); ++i)
        if (doc.layers[static_cast<std::size_t>(i)].get() == layer) doc.editorLayer = i;
    doc.EnsureSceneMap(nullptr);
    SetModified(CurrentTab, true);
    RefreshAllPanels();
    // Reports the stored offsets, which can differ from the x and y passed in after centring and
    // TilemapOffset.
    SetStatus(QString("%1 placed at %2,%3 on layer \"%4\".")
                  .arg(node->Name)
                  .arg(layer->offsetX)
                  .arg(layer->offsetY)
                  .arg(layer->name));
    RepaintCanvas();
}
