// The rows of the scene tree and everything about them that needs no
// window: which rows a room gives for a filter and the folded layers, the
// hot zones and their hints, the drop positions of a layer drag, the texts
// and colours of a row, and the layer operations the tree runs, each one
// undo step.
#pragma once

#include "scenes/editor/uSceneEditStep.h"
#include "scenes/editor/uSceneSelection.h"
#include "scenes/model/uSceneTypes.h"

#include <QRgb>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

enum TSceneTreeRowKind : std::int32_t {
    strLayer = 0, strObject = 1, strTemplatesHead = 2, strTemplate = 3, strFront = 4, strBack = 5
};

struct TSceneTreeRow {
    std::int32_t kind = strFront;
    std::int32_t layer = -1;
    std::int32_t index = -1;
    bool operator==(const TSceneTreeRow&) const = default;
};

// The rows in tree order, each object row right after its layer's row and
// the template rows after the head. Expanded says which layer (and head)
// rows show their children; Focus is the row to focus, or -1.
struct TSceneTreeRows {
    std::vector<TSceneTreeRow> Rows;
    std::vector<bool> Expanded;
    int Focus = -1;
};

// Rebuilds the rows; a layer holding a selected object leaves Folded.
TSceneTreeRows BuildSceneTreeRows(const TSceneDocument& doc, const QString& filterText, QStringList& folded,
                                  const TSceneSelection& selection);
bool FoldedHas(const QStringList& folded, const QString& layerName);
void SetLayerFolded(QStringList& folded, const QString& layerName, bool fold);

int SceneTreeRowHeight(std::int32_t kind);
TSceneLayer* LayerOfRow(const TSceneDocument& doc, const TSceneTreeRow& row);
TSceneElement* ElementOfRow(const TSceneDocument& doc, const TSceneTreeRow& row);
int RowOfLayer(const TSceneTreeRows& rows, int layer);
int RowOfElement(const TSceneDocument& doc, const TSceneTreeRows& rows, std::int32_t id);
bool LayerHasSelection(const TSceneLayer& layer, const TSceneSelection& selection);
bool LayerHasObjectRows(const TSceneTreeRows& rows, int layer);

// The hot zone (0 none, 1 eye, 2 padlock, 3 forward, 4 back, 5 duplicate,
// 6 delete, 7 fold) at x and at y from the row's top.
int SceneTreeHotZone(const TSceneTreeRow& row, int x, int yInRow, int clientWidth, bool hasObjectRows);
QString SceneTreeZoneHint(int zone, bool objectRow);

// The gap between layer rows a drag points at: 0 above the front layer,
// the layer count below the back one. Row null for no row under the pointer.
int SceneTreeDropPosition(const TSceneTreeRow* row, bool upperHalf, bool aboveTop, int layerCount);
// The index the dragged layer takes when dropped there; -1 for no change.
int LayerDropIndex(int layerCount, int source, int dropPosition);

// The second line of a layer row; nodeName gives a tile map or image
// node's name, empty for no such node.
using TSceneNodeName = std::function<QString(std::int32_t)>;
QString LayerRowText(const TSceneLayer& layer, const TSceneNodeName& nodeName);
// The open project's node names.
QString ProjectNodeName(std::int32_t nodeId);

// The text cut at the end with "..." so that it fits the width.
QString FitTextToWidth(const QString& text, const std::function<int(const QString&)>& widthOf, int width);

// "Caption" or "Caption +N" of the object's first known behaviour; empty.
QString BehaviourChipText(const TSceneElement& element);
// The chip is drawn only when more than 47 px stay for the name.
bool BehaviourChipFits(int rowLeft, int chipLeft);

// What the row background depends on, and its colour.
struct TSceneTreeRowLook {
    bool ObjectDragTarget = false, ActiveLayer = false, SelectedObject = false, Hovered = false;
};
QRgb SceneTreeRowBackground(const TSceneTreeRow& row, const TSceneTreeRowLook& look);
QRgb SceneTreeIconColour(int iconKind, bool hot);

// The layer operations. Each does nothing (false) for an index out of range;
// else it is one undo step and the room is modified.
bool MoveSceneLayer(TSceneEditStep step, int index, int delta);
bool DuplicateSceneLayer(TSceneEditStep step, int index);
// The refusal of deleting a layer ("" when it may be asked), and the
// question asked before it.
QString DeleteLayerRefusal(const TSceneDocument& doc);
QString DeleteLayerQuestion(const TSceneLayer& layer);
// After the question: deletes the layer at index only while it still has
// that name; the selection drops its objects.
bool DeleteSceneLayer(TSceneEditStep step, int index, const QString& name, TSceneSelection& selection);
// The drop of a layer drag; the status line text, or "" for no change.
QString DropSceneLayer(TSceneEditStep step, int source, int dropPosition);
