// One undo step of an edit made on a room outside the canvas: the snapshot
// of the room before the change goes on that room's own stacks, and the
// room is marked modified once the change is made.
#pragma once

#include "scenes/editor/uSceneHistory.h"
#include "scenes/model/uSceneTypes.h"

struct TSceneEditStep {
    TSceneDocument& Doc;
    TSceneHistory& History;
    TSceneRoomHistory& Room;

    void Begin() { History.PushDocument(Room, Doc); }
    void Done() { Doc.Modified = true; }
};
