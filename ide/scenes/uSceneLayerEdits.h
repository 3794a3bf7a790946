// The LAYER section without its window: the help line with its gap
// warning, and the layer edits, each at most one undo step on the layer
// the section was filled for.
#pragma once

#include "scenes/uSceneEditStep.h"

#include <QString>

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
