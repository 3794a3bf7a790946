// The INSTANCE section without its window: the texts and enabled rows it
// shows for the selection, and the edits it makes, each applied to the
// object the section was filled for and each at most one undo step.
// Names that would break the generated code are refused where typed.
#pragma once

#include "scenes/editor/uSceneEditStep.h"
#include "scenes/editor/uSceneSelection.h"
#include "scenes/model/uSceneTypes.h"

#include <QString>

// Positions and layer offsets take the catalogue's range, negatives too.
constexpr int ScenePositionMin = -65535, ScenePositionMax = 65535;

// What an edit did: applied or not, the status line text, and whether the
// section, templates and logic dialogs need refreshing (references renamed).
struct TSceneEditResult {
    bool Applied = false;
    QString Status;
    int References = 0;
};

// ---- texts ----
// The status line after a rename that updated references.
QString SceneRenameMessage(const QString& oldName, const QString& newName, int count);
QString ObjectKindLine(const TSceneDocument& doc, const TSceneSelection& selection);
QString ObjectPositionLabel(const TSceneElement* element);
QString ObjectPositionHint(const TSceneElement* element);
QString ObjectStatesInfo(const TSceneDocument& doc, const TSceneElement& element);
QString ObjectCodeInfo(const TSceneDocument& doc, const TSceneElement& element);
bool IsDecorElement(const TSceneDocument& doc, const TSceneElement& element);

// The rows enabled for the primary object.
struct TSceneObjectEnabled {
    bool Name = false, Tag = false, Size = false, Frame = false, Flip = false, Body = false, Dynamic = false,
         Bodied = false, Moving = false, Spin = false, ShapeKind = false, ShapeColour = false, ShapeLabel = false,
         States = false, Code = false, ZoneShow = false, PhysicsBlock = false, MakeTemplate = false;
    bool operator==(const TSceneObjectEnabled&) const = default;
};
TSceneObjectEnabled ObjectEnabledRows(const TSceneDocument& doc, const TSceneElement& element, int selectedCount);

// ---- edits ----
// The name of the object with that id (refused when taken, or when it
// would give the same constant as another object's).
TSceneEditResult RenameObject(TSceneEditStep step, std::int32_t id, const QString& text);
// The tag of every selected object; typed says the user typed in the edit.
TSceneEditResult SetSelectionTag(TSceneEditStep step, const TSceneSelection& selection, const QString& text, bool typed);
// The position boxes against what the refresh put in them: only an axis
// whose box changed is written; the other selected objects move alike.
// A merged step under "objpos".
TSceneEditResult MoveSelectionTo(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room,
                                 const TSceneSelection& selection, int shownX, int shownY, int boxX, int boxY);

enum TSceneObjectNumber : std::int32_t {
    sonMass, sonFriction, sonElasticity, sonGravityScale, sonDamping, sonAngularDamping, sonVX, sonVY, sonSpin,
    sonAngularVel
};
// Reads a number edit (anything not a finite number keeps the value), the
// field's sanitiser applied; shown is the text the edit gets back.
TSceneEditResult SetObjectNumber(TSceneEditStep step, std::int32_t id, TSceneObjectNumber field, const QString& text,
                                 QString& shown);

// The properties from the grid's rows (empty names dropped): its own step,
// none when nothing changed.
bool SetObjectProps(TSceneEditStep step, std::int32_t id, const TSceneValues& rows);
TSceneEditResult AddObjectProperty(TSceneEditStep step, std::int32_t id, const QString& name);
bool DeleteObjectProperty(TSceneEditStep step, std::int32_t id, const QString& name);

// The body type of every selected sprite and image (a negative index is
// Visual); a step only when one of them changes.
bool SetSelectionBody(TSceneEditStep step, const TSceneSelection& selection, int index);
// The group (passes false) or passes text onto every selected sprite and
// image; a text that cannot be read keeps the primary's value. shown is the
// text the edit gets back; a step only when one of them changes.
bool SetSelectionGroups(TSceneEditStep step, const TSceneSelection& selection, bool passes, const QString& text,
                        QString& shown);
