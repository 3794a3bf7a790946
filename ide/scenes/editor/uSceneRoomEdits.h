// The ROOM section's edits without its window: the name (refused when it
// would generate another room's file), the world size with the bounds that
// follow it, the other number boxes, the resource and camera choices, the
// switches, the integer lists and the gravity, each at most one undo step.
#pragma once

#include "scenes/editor/uSceneEditStep.h"
#include "scenes/editor/uSceneObjectEdits.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <array>

// otherRooms: the names of the project's other rooms.
TSceneEditResult RenameRoom(TSceneEditStep step, const QString& text, const QStringList& otherRooms);

// The new size; bounds still at the old size's default follow it.
void SetWorldSize(TSceneDocument& doc, std::int32_t width, std::int32_t height);
// A merged step under "world" (one step for a spin without a pause).
bool ChangeWorldSize(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, std::int32_t width,
                     std::int32_t height, std::int32_t primaryId);

// The text an integer list field stores for what was typed; shown is what
// the edit should show, status the status line's text (or empty).
QString CheckValueList(const QString& typed, const QString& caption, QString& shown, QString& status);
TSceneEditResult SetRoomValueList(TSceneEditStep step, bool solids, const QString& typed, const QString& caption,
                                  QString& shown);

// Anything but a finite number leaves the gravity as it is.
TSceneEditResult SetRoomGravity(TSceneEditStep step, const QString& typed, QString& shown);

// The spin boxes of the section, in groups that share one handler and one
// merged undo key. Smooth is the camera's factor shown as a whole percent.
enum TRoomNumberGroup : int { rnWorld, rnTile, rnSnap, rnView, rnBounds, rnIters, rnStepRate, rnSmooth };
using TRoomNumbers = std::array<int, 4>;
// How many boxes the group has (1, 2 or 4) and their range.
int RoomNumberCount(TRoomNumberGroup group);
int RoomNumberMin(TRoomNumberGroup group);
int RoomNumberMax(TRoomNumberGroup group);
// What the group's boxes show for the room, within their range.
TRoomNumbers RoomNumbersShown(const TSceneDocument& doc, TRoomNumberGroup group);
// The boxes against what the refresh put in them (shown): only a box that
// changed is written, clamped to its range. A merged step under the group's
// key; false when nothing changed.
bool ChangeRoomNumbers(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, TRoomNumberGroup group,
                       const TRoomNumbers& shown, const TRoomNumbers& boxes, std::int32_t primaryId);

// A whole-number choice of the room (music, collision map, follow target,
// background colour): a snapshot when it differs.
bool SetRoomChoice(TSceneEditStep step, std::int32_t TSceneDocument::*field, std::int32_t value);
// The two camera mode combos (a negative index is the first item); only a
// combo moved away from what the refresh showed is written.
bool SetCameraModes(TSceneEditStep step, int shownX, int shownY, int boxX, int boxY);
// Physics, bounds, generate, tile numbers: one step each click.
void ToggleRoomSwitch(TSceneEditStep step, bool TSceneDocument::*field);

// What the camera can follow: the named sprites of the object layers that
// are not decor, in layer order, as (element id, name).
QList<QPair<std::int32_t, QString>> FollowTargets(const TSceneDocument& doc);

// The ROOM section's captions that follow the room.
QString SolidsCaption(const TSceneDocument& doc);
QString PlatformsCaption(const TSceneDocument& doc);
// "Generates Code/" and the room's generated file.
QString GeneratedFileLine(const TSceneDocument& doc);
// The status line after Tile numbers was switched on.
QString TileNumbersOnMessage();
