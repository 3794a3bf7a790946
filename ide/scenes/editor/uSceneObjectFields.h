// The INSTANCE section's size, angle, frame, shape and switches without a
// window, and the collider lines it shows. Each edit applies to the object
// with the id the section was filled for and is at most one undo step; a
// pair of boxes writes only the axis whose box differs from what the
// refresh put in it.
#pragma once

#include "scenes/editor/uSceneEditStep.h"
#include "scenes/editor/uSceneSelection.h"
#include "scenes/model/uSceneTypes.h"

#include <QString>

class TSceneAssets;

constexpr int SceneSizeMin = 1, SceneSizeMax = 65535;
constexpr int SceneAngleMax = 360, SceneFrameMax = 4096;

// Whether an edit changed the room (the canvas then repaints).
bool SetObjectSize(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, std::int32_t id,
                   int shownW, int shownH, int boxW, int boxH);
// A merged step under "objangle"; the whole degrees of the box.
bool SetObjectAngle(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, std::int32_t id, int box);
// The frame count known (above 0) pulls the box back to the last frame;
// shown is the value the box gets back. A merged step under "objframe".
bool SetObjectFrame(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, std::int32_t id, int box,
                    int frameCount, int& shown);

bool SetObjectShapeKind(TSceneEditStep step, std::int32_t id, int index);
// bbggrr as the room stores it; no step when the colour stays.
bool SetObjectShapeColour(TSceneEditStep step, std::int32_t id, std::int32_t bbggrr);

// The object switches of the toggle buttons, each on the primary only.
enum TSceneObjectSwitch : std::int32_t { sosFlipX, sosFlipY, sosRotates, sosBullet, sosKeep, sosFilled, sosShowInGame };
bool ToggleObjectSwitch(TSceneEditStep step, std::int32_t id, TSceneObjectSwitch which);
bool ObjectSwitchOn(const TSceneElement& element, TSceneObjectSwitch which);  // as its button shows it

// Every selected object that keeps its own collider box takes the sprite's.
bool ColliderFromSprite(TSceneEditStep step, const TSceneSelection& selection);

// The collider lines: the info text, the source line, and which of the
// source line and the "from the sprite" button is shown.
struct TSceneColliderLines {
    QString Info, Source;
    bool ShowSource = true, ShowFromSprite = false;
    bool operator==(const TSceneColliderLines&) const = default;
};
TSceneColliderLines ObjectColliderLines(const TSceneDocument* doc, const TSceneElement* element, bool showable,
                                        TSceneAssets& assets);
