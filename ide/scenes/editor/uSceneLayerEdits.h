// The LAYER section without its window: the help line with its gap
// warning, and the layer edits, each at most one undo step on the layer
// the section was filled for.
#pragma once

#include "scenes/editor/uSceneEditStep.h"
#include "scenes/editor/uSceneObjectEdits.h"

#include <QString>
#include <array>

class TSceneAssets;

// The gap warning of a tile or image layer whose picture is width x height
// pixels (0 x 0 when it is not known); empty when it leaves no gaps.
QString LayerGapWarning(const TSceneDocument& doc, const TSceneLayer& layer, int pictureW, int pictureH);
// The help line; warning says it is the gap warning (drawn in its colour).
QString LayerHelpText(const TSceneDocument& doc, const TSceneLayer* layer, int pictureW, int pictureH, bool& warning);

// The layer's name as typed (blanks kept, empty allowed) while the layer at
// index still has the name the section showed.
bool RenameSceneLayer(TSceneEditStep step, int index, const QString& shownName, const QString& text);
// The offset boxes against what the refresh put in them: only an axis whose
// box changed is written. A merged step under "loffset".
bool ChangeLayerOffset(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, int index, int shownX,
                       int shownY, int boxX, int boxY, std::int32_t primaryId);
bool ChangeLayerOpacity(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, int index, int value,
                        std::int32_t primaryId);
// "+ Tiles", "+ Objects" (in front of all) and "+ Image" (in front of the
// active layer, with the palette's image when one is given); the new
// layer's index.
int AddSceneLayer(TSceneEditStep step, std::int32_t kind, std::int32_t imageNodeId = -1);

// The parallax boxes (factor x 100, 0 to 400) and the scroll boxes (whole
// pixels per second, 0 to 9999): what they show for a layer, and the edit
// that writes only an axis whose box differs from what the refresh put
// there. Merged steps under "lparallax" and "lscroll".
enum TLayerPair : int { lpParallax, lpScroll };
std::array<int, 2> LayerPairShown(const TSceneLayer& layer, TLayerPair pair);
bool ChangeLayerPair(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, int index, TLayerPair pair,
                     const std::array<int, 2>& shown, const std::array<int, 2>& boxes, std::int32_t primaryId);

// The tile map of a tile layer. The room's first tile map gives the room
// its size when it can be read (status: what the status line says).
TSceneEditResult SetLayerTilemap(TSceneEditStep step, int index, const QString& shownName, std::int32_t nodeId,
                                 TSceneAssets& assets);
// The image of an image layer.
bool SetLayerImage(TSceneEditStep step, int index, const QString& shownName, std::int32_t nodeId);

// The layer's switches; each does nothing on a layer of the wrong kind.
// The scene map switch on the scene map is still a step, and keeps it so.
enum TLayerSwitch : int { lsWrapX, lsWrapY, lsSceneMap, lsDecor };
bool ToggleLayerSwitch(TSceneEditStep step, int index, const QString& shownName, TLayerSwitch which);

// The picture a tile or image layer shows, in room pixels; false when it is
// not known (no map, an unreadable one, an image that is the placeholder).
bool LayerPictureSize(TSceneAssets& assets, const TSceneLayer& layer, int& width, int& height);
