// Arranging a room's selected objects, window-free: copies and the clipboard,
// deleting, the order within a layer, aligning and distributing, moving to
// another layer, snapping to the grid, nudge steps, and the new elements that
// placing a sprite, image or tile map makes. Each operation that changes the
// room calls `beforeChange` once, just before its first change, so the
// caller takes exactly one undo step, and none when nothing changes.
#pragma once

#include "scenes/editor/uSceneGeometry.h"

#include <QList>
#include <functional>
#include <memory>
#include <vector>

using TSceneBeforeChange = std::function<void()>;

// Copies of objects, kept by the editor window for all its tabs.
class TSceneClipboard {
public:
    std::vector<std::unique_ptr<TSceneElement>> Items;
    std::int32_t SourceNodeId = -1;
    bool IsEmpty() const { return Items.empty(); }
    void Clear() {
        Items.clear();
        SourceNodeId = -1;
    }
};

namespace uSceneArrange {
// Clones the selected elements that exist, in selection order; the count.
int CopyToClipboard(const TSceneDocument& document, const QList<std::int32_t>& ids, TSceneClipboard& clipboard);
// A clone with a new id and, when named, a name unique in the room.
std::unique_ptr<TSceneElement> CloneForRoom(TSceneDocument& document, const TSceneElement& source);
// Appends clones to `layer` (one snap step right and down when pasted into
// the room they came from); the new ids.
QList<std::int32_t> PasteClipboard(TSceneDocument& document, TSceneLayer& layer, const TSceneClipboard& clipboard);
// Clones each selected element beside it in its own layer, moved by (dx, dy).
QList<std::int32_t> DuplicateSelection(TSceneDocument& document, const QList<std::int32_t>& ids, std::int64_t dx,
                                       std::int64_t dy);
int DeleteSelection(TSceneDocument& document, const QList<std::int32_t>& ids);

bool StepSelection(TSceneDocument& document, const QList<std::int32_t>& ids, bool forward,
                   const TSceneBeforeChange& beforeChange);
bool MoveSelectionToEdge(TSceneDocument& document, const QList<std::int32_t>& ids, bool front,
                         const TSceneBeforeChange& beforeChange);

enum TSceneAlignMode : int {
    amLeft = 0, amHCenter, amRight, amTop, amVCenter, amBottom, amDistributeH, amDistributeV
};
// False with a message when too few unlocked objects take part.
bool AlignSelection(const TSceneView& view, TSceneDocument& document, const QList<std::int32_t>& ids, int mode,
                    const TSceneBeforeChange& beforeChange, QString& message);

// The number of elements moved from other layers onto `target`.
int MoveSelectionToLayer(TSceneDocument& document, const QList<std::int32_t>& ids, TSceneLayer& target,
                         const TSceneBeforeChange& beforeChange);
// Whatever the snap toggle; a step below 1 counts as 1.
bool SnapSelectionToGrid(const TSceneView& view, TSceneDocument& document, const QList<std::int32_t>& ids,
                         const TSceneBeforeChange& beforeChange);
TScenePoint NudgeStep(const TSceneView& view, bool noSnap);
TScenePoint LayerStep(const TSceneView& view, const TSceneLayer& layer, bool noSnap);
void NudgeSelection(TSceneDocument& document, const QList<std::int32_t>& ids, std::int64_t dx, std::int64_t dy);

// The element placing a sprite (or image) node makes: its natural size, what
// the latest instance on a non-decor layer was given, a unique name from the
// node's name, and its position snapped by its pivot. Not yet in the room.
struct TScenePlaceRequest {
    std::int32_t NodeId = -1;
    bool Sprite = true;
    QString NodeName;
    int Width = 16, Height = 16;
    std::int64_t X = 0, Y = 0;
};
std::unique_ptr<TSceneElement> NewPlacedElement(const TSceneView& view, TSceneDocument& document,
                                                const TSceneLayer& layer, const TScenePlaceRequest& request);
// Where a tile map placed at a point goes: the map's own grid.
TScenePoint TilemapOffset(std::int64_t x, std::int64_t y, std::int64_t tileWidth, std::int64_t tileHeight);
}  // namespace uSceneArrange
