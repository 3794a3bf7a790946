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

struct TSceneFieldDef {
    QString key;
    QString label;
    std::int32_t editorKind = 0;
    // 0 number, 1 flag, 2 text, 3 choice, 4 route, 5 template, 6 zone,
    // 7 own x, 8 own y, 9 control, 10 frame time, 11 direction.
    std::int32_t valueKind = 0;
    QString defaultValue;
    QString choices;  // "|"-separated
    bool stateChangeable = false;
    bool appendedLater = false;
};

struct TSceneComponentDef {
    QString id, label;
    bool needsSprite = false, needsPhysics = false;
    QString structName;  // its step function is structName + "_Step"
    QString listName;
    std::int32_t stopCode = 0;
    bool testsEnabled = false;
    QString initTemplate, spriteFields, code;
    std::vector<TSceneFieldDef> fields;
};

struct TSceneRuleField {
    QString name;
    std::int32_t valueKind = 0;
    QString defaultValue;
};

struct TSceneRuleDef {
    QString id, label;
    std::vector<TSceneRuleField> fields;
};

struct TScenePreludePiece {
    QString name, text;
};
using TScenePreludePieces = std::vector<TScenePreludePiece>;

namespace uSceneComponents {
const std::vector<TSceneComponentDef>& BehaviourDefs();
bool FindBehaviourDef(const QString& id, TSceneComponentDef& def);
bool FindBehaviourByName(const QString& text, TSceneComponentDef& def);
const std::vector<TSceneRuleDef>& RuleEventDefs();
const std::vector<TSceneRuleDef>& RuleActionDefs();
const std::vector<TSceneRuleDef>& TransitionDefs();
bool FindRuleEvent(const QString& id, TSceneRuleDef& def);
bool FindRuleAction(const QString& id, TSceneRuleDef& def);
bool FindTransitionDef(const QString& id, TSceneRuleDef& def);
QString RuleFieldValue(const TSceneRuleDef& def, const TSceneValues& values, const QString& key);
QString RuleEventLabel(const QString& id);
QString RuleActionLabel(const QString& id);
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
    std::vector<TSceneRuleDef> events, actions, transitions;
    QString runtimeSource;
    QString stateMachinePiece, behaviourLookupPiece, animationPiece;
};
void SetCatalogueForTests(std::optional<TCatalogue> catalogue);
// Cuts a runtime source into its pieces.
TScenePreludePieces CutRuntimePieces(const QString& source);
}  // namespace uSceneComponents
