// The rules and state-machine dialogs without their windows: the texts of
// their rows (unshortened), the check of a value a state gives a behaviour,
// and the edits they make. Each edit looks its rule, state, action or
// transition up by index and does nothing (false) when it is gone; the
// dialog takes the room's text first and hands it to its change callback
// when an edit returns true.
#pragma once

#include "scenes/editor/uSceneDialogHelpers.h"
#include "scenes/model/uSceneTypes.h"

#include <QString>
#include <QStringList>

// ---- rules ----
QString RuleSummary(const TSceneEvent& rule);
QString ActionSummary(const TSceneAction& action);
QString RuleRowText(const TSceneEvent& rule);
QString RuleRowSecondary(const TSceneEvent& rule);
QString ActionRowText(int index, const TSceneAction& action);

// The index of the new rule or action, or -1.
int AddRoomRule(TSceneDocument& doc, const QString& kind);
int AddRuleAction(TSceneDocument& doc, int rule, const QString& kind);
// The index the action moved to, or -1.
int MoveRuleAction(TSceneDocument& doc, int rule, int action, int delta);
// The action when one is given (>= 0), else the whole rule.
bool DeleteRuleOrAction(TSceneDocument& doc, int rule, int action);
// The grid's values into the rule's (action -1) or an action's entries.
bool CommitRuleValues(TSceneDocument& doc, int rule, int action, const QStringList& rowValues);
// The one rule clipboard of the program: a copy, so later edits of either
// side leave the other alone.
bool CopyRuleToClipboard(const TSceneDocument& doc, int rule);
bool RuleClipboardFilled();
void ClearRuleClipboard();
int PasteRule(TSceneDocument& doc);

// ---- states ----
QString StateRowText(int index, const TSceneState& state);
QString StateRowSecondary(const TSceneState& state);
QString StateActionRowText(int index, const TSceneAction& action);
QString TransitionRowText(int index, const TSceneTransition& transition);
QString TransitionRowSecondary(const TSceneTransition& transition);

// The behaviours a state can switch on and off, and those whose values it
// can set, by id.
QStringList SwitchableBehaviours(const TSceneElement& element);
QStringList StateValueBehaviours(const TSceneElement& element, const TSceneState& state);

QString NewStateName(const TSceneElement& element);
int AddObjectState(TSceneDocument& doc, std::int32_t id);
bool DeleteObjectState(TSceneDocument& doc, std::int32_t id, int state);
int MoveObjectState(TSceneDocument& doc, std::int32_t id, int state, int delta);
// Renames the state and retargets the object's transitions that named it.
bool RenameObjectState(TSceneDocument& doc, std::int32_t id, int state, const QString& text);
// The rows of the "values in this state" grid and, per row, the key it
// edits ("behaviour.field"): the fields a state can set of the behaviours
// whose values it can set, each showing the object's own value (or "not on
// it") in brackets; a pick list starts with an empty entry.
SceneDialogHelpers::TSceneValueRows StateValueRows(const TSceneDocument* doc, const TSceneElement& element,
                                                   const TSceneState& state,
                                                   const SceneDialogHelpers::TSceneChoiceSources& sources,
                                                   QStringList& keys);
// Whether a value typed for a behaviour's field in a state may be stored.
bool StateValueAccepted(const TSceneDocument& doc, const QString& behaviour, const QString& key, const QString& value);
// Stores the accepted values of the rows (keys "behaviour.field"); refused
// says a value was turned down and the grid must show the stored ones.
bool CommitStateValues(TSceneDocument& doc, std::int32_t id, int state, const QStringList& keys,
                       const QStringList& rowValues, bool& refused);
int AddStateAction(TSceneDocument& doc, std::int32_t id, int state, const QString& kind);
int AddStateTransition(TSceneDocument& doc, std::int32_t id, int state, const QString& kind);

// An on-entry action (transition false) or a transition of a state.
bool DeleteStateEntry(TSceneDocument& doc, std::int32_t id, int state, bool transition, int index);
// Swaps an on-entry action or a transition with its neighbour; the index it
// moved to, or -1.
int MoveStateEntry(TSceneDocument& doc, std::int32_t id, int state, bool transition, int index, int delta);
bool CommitStateEntryValues(TSceneDocument& doc, std::int32_t id, int state, bool transition, int index,
                            const QStringList& rowValues);
bool SetTransitionTarget(TSceneDocument& doc, std::int32_t id, int state, int index, const QString& target);
// The "On" column of the switchable behaviours (rows in their order): a
// behaviour is on for a row reading "true", any case.
bool SetStateBehavioursOn(TSceneDocument& doc, std::int32_t id, int state, const QStringList& rowValues);
