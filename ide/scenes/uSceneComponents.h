// The catalogue of behaviours, rule events, actions and state-machine
// transitions, with the runtime pieces the shared runtime is made of and the
// word tables every generated name is checked against. The lists are made
// once and never change while the IDE runs, so any thread may read them.
#pragma once

#include "scenes/uSceneTypes.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// How a field is edited and checked.
enum TSceneFieldKind : std::int32_t {
    sfkInteger, sfkNumber, sfkBoolean, sfkChoice, sfkText, sfkObject, sfkTag,
    sfkZone, sfkVariable, sfkTemplate, sfkControl, sfkBehaviour, sfkMusic, sfkRoom
};
// What the room text writes for a field's value.
enum TSceneFieldEmit : std::int32_t {
    sfeNumber, sfeBoolean, sfeString, sfeChoiceIndex, sfeRoutePoints, sfeTemplateIndex,
    sfeZoneRect, sfeObjectX, sfeObjectY, sfeControlIndex, sfeFrameTime, sfeDirection
};

struct TSceneFieldDef {
    QString Key;
    QString Caption;
    std::int32_t Kind = sfkInteger;
    // 0 number, 1 flag, 2 text, 3 choice, 4 route, 5 template, 6 zone,
    // 7 own x, 8 own y, 9 control, 10 frame time, 11 direction.
    std::int32_t EmitAs = sfeNumber;
    QString DefaultValue;
    double MinValue = 0, MaxValue = 0;  // both 0: no range
    QString Choices;  // "|"-separated
    QString Hint;
    bool Hidden = false;
    // Left out of a constructor call at the end of the list while it equals
    // its default (the fields added to behaviours after the others).
    bool OmitIfDefault = false;
    bool StateCanSet = false;
};
using TSceneFieldDefs = std::vector<TSceneFieldDef>;

// The general field maker.
TSceneFieldDef SceneField(const QString& key, const QString& caption, std::int32_t kind, std::int32_t emitAs,
                          const QString& defaultValue, double minValue = 0, double maxValue = 0,
                          const QString& choices = QString(), const QString& hint = QString());

struct TSceneComponentDef {
    QString id, label;
    bool needsSprite = false, needsPhysics = false;
    QString structName;  // its step function is structName + "_Step"
    QString listName;
    std::int32_t stopCode = 0;
    bool testsEnabled = false;
    QString initTemplate, spriteFields, code;
    TSceneFieldDefs fields;
};

// A rule event, an action or a state-machine transition.
struct TSceneRuleDef {
    QString Id, Caption, Description;
    TSceneFieldDefs Fields;
};
using TSceneRuleDefs = std::vector<TSceneRuleDef>;

struct TScenePreludePiece {
    QString name, text;
};
using TScenePreludePieces = std::vector<TScenePreludePiece>;

namespace uSceneComponents {
const std::vector<TSceneComponentDef>& BehaviourDefs();
bool FindBehaviourDef(const QString& id, TSceneComponentDef& def);
bool FindBehaviourByName(const QString& text, TSceneComponentDef& def);
const TSceneRuleDefs& RuleEventDefs();
const TSceneRuleDefs& RuleActionDefs();
const TSceneRuleDefs& TransitionDefs();
bool FindRuleEvent(const QString& id, TSceneRuleDef& def);
bool FindRuleAction(const QString& id, TSceneRuleDef& def);
bool FindTransitionDef(const QString& id, TSceneRuleDef& def);
// The entry's value for the key (names ASCII case ignored), even an empty
// one; else the default of the definition's field of that key; else ''.
QString RuleFieldValue(const TSceneRuleDef& def, const TSceneValues* values, const QString& key);
inline QString RuleFieldValue(const TSceneRuleDef& def, const TSceneValues& values, const QString& key) {
    return RuleFieldValue(def, &values, key);
}
// The caption of a kind, or the id followed by " (unknown)".
QString RuleEventLabel(const QString& id);
QString RuleActionLabel(const QString& id);
QString TransitionLabel(const QString& id);
int ChoiceIndex(const QString& choices, const QString& value);

bool IsReservedWord(const QString& text);
void FillKeyNames(QStringList& list);
bool IsKeyName(const QString& text);
bool CheckVariableName(const QString& name, QString& message);

// The catalogue's runtime source cut into pieces at blank lines, each named
// after the first function or struct it defines, each line ended by LF.
const TScenePreludePieces& RuntimePieces();
QString StateMachinePiece();
QString BehaviourLookupPiece();
QString AnimationPiece();

// What a catalogue is made of. The IDE's own is built in; a test installs a
// small one and puts the built-in one back with nullopt.
struct TCatalogue {
    std::vector<TSceneComponentDef> behaviours;
    TSceneRuleDefs events, actions, transitions;
    QString runtimeSource;
    QString stateMachinePiece, behaviourLookupPiece, animationPiece;
};
void SetCatalogueForTests(std::optional<TCatalogue> catalogue);
// Fills the rule events, actions and transitions of a catalogue.
void BuildRuleCatalogues(TCatalogue& catalogue);
// Cuts a runtime source into its pieces.
TScenePreludePieces CutRuntimePieces(const QString& source);
}  // namespace uSceneComponents
