// The ROOM section's edits without its window: the name (refused when it
// would generate another room's file), the world size with the bounds that
// follow it, the integer lists and the gravity, each at most one undo step.
#pragma once

#include "scenes/uSceneEditStep.h"
#include "scenes/uSceneObjectEdits.h"

#include <QStringList>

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
