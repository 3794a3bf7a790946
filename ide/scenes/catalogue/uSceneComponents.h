// The catalogue of behaviours, rule events, actions and state-machine
// transitions, with the runtime pieces the shared runtime is made of and the
// word tables every generated name is checked against. The lists are made
// once and never change while the IDE runs, so any thread may read them.
#pragma once

#include "scenes/model/uSceneTypes.h"
#include "shell/uSceneModelService.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <memory>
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
// The fields of a definition, a list of values. A copy shares the fields
// until one of the two is changed (any access that may change them makes
// that list its own first): the catalogue's lookups hand out copies of
// definitions for every field of every placed object.
class TSceneFieldDefs {
    using TList = std::vector<TSceneFieldDef>;

public:
    using value_type = TSceneFieldDef;
    using size_type = std::size_t;
    using iterator = TList::iterator;
    using const_iterator = TList::const_iterator;

    TSceneFieldDefs() = default;
    TSceneFieldDefs(std::initializer_list<TSceneFieldDef> fields) {
        if (fields.size() > 0) list = std::make_shared<TList>(fields);
    }
    size_type size() const { return list ? list->size() : 0; }
    bool empty() const { return size() == 0; }
    const_iterator begin() const { return items().begin(); }
    const_iterator end() const { return items().end(); }
    iterator begin() { return own().begin(); }
    iterator end() { return own().end(); }
    const TSceneFieldDef& operator[](size_type i) const { return items()[i]; }
    TSceneFieldDef& operator[](size_type i) { return own()[i]; }
    const TSceneFieldDef& front() const { return items().front(); }
    const TSceneFieldDef& back() const { return items().back(); }
    TSceneFieldDef& front() { return own().front(); }
    TSceneFieldDef& back() { return own().back(); }
    void push_back(TSceneFieldDef field) { own().push_back(std::move(field)); }
    void clear() { list.reset(); }

private:
    const TList& items() const {
        static const TList none;
        return list ? *list : none;
    }
    TList& own() {
        if (!list) list = std::make_shared<TList>();
        else if (list.use_count() > 1) list = std::make_shared<TList>(*list);
        return *list;
    }
    std::shared_ptr<TList> list;
};

// The general field maker.
TSceneFieldDef SceneField(const QString& key, const QString& caption, std::int32_t kind, std::int32_t emitAs,
                          const QString& defaultValue, double minValue = 0, double maxValue = 0,
                          const QString& choices = QString(), const QString& hint = QString());

enum TSceneComponentCategory : std::int32_t { sccMovement = 0, sccGameplay = 1, sccSpawning = 2 };

struct TSceneComponentDef {
    QString Id, Caption;
    std::int32_t Category = sccMovement;
    QString Description;
    bool SpritesOnly = false, NeedsPhysics = false, OnePerObject = false;
    TSceneFieldDefs Fields;  // in the order of the constructor's arguments
    QString StructName;      // its step function is StructName + "_Step"
    QString ListName;        // room.<ListName>; empty for one that does not run every frame
    QString Code;            // its struct and functions; empty for one without runtime code
    QString InitCode;        // loader lines: $spr for the sprite, $<key> for a field's argument
    std::int32_t StopMode = 0;  // 0 nothing, 1 vx and vy, 2 vx only
    bool StepsWhenOff = false;
};
using TSceneComponentDefs = std::vector<TSceneComponentDef>;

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
const TSceneComponentDefs& BehaviourDefs();
bool FindBehaviourDef(const QString& id, TSceneComponentDef& def);
bool FindBehaviourByName(const QString& text, TSceneComponentDef& def);
inline bool FindBehaviourDefByText(const QString& text, TSceneComponentDef& def) { return FindBehaviourByName(text, def); }
// The caption of a behaviour, or the id followed by " (unknown)".
QString BehaviourLabel(const QString& id);
// "Movement", "Gameplay", "Spawning"; empty for another number.
QString BehaviourCategoryText(std::int32_t category);
// The "|"-separated choices in order; nothing after a last "|".
void SplitChoices(const QString& choices, QStringList& list);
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
constexpr int MaxNameLength = MaxGeneratedNameLength;
// A name that is an identifier of the language as it stands: letters, digits
// and "_", a letter or "_" first, no reserved word, at most MaxNameLength
// characters; the message names the noun ("variable", "driver", ...).
bool CheckIdentifierName(const QString& name, const QString& noun, QString& message);
bool CheckVariableName(const QString& name, QString& message);

// The catalogue's runtime source cut into pieces at blank lines, each named
// after the first function or struct it defines, each line ended by LF.
const TScenePreludePieces& RuntimePieces();
inline const TScenePreludePieces& PreludePieces() { return RuntimePieces(); }
// The whole runtime source, its pieces separated by one empty line.
QString RuntimePreludeText();
// Written whole on demand: "@machine", "@machval" and "@anim".
QString StateMachinePiece();
QString BehaviourLookupPiece();
QString AnimationPiece();
inline QString StateMachineRuntimeText() { return StateMachinePiece(); }
inline QString BehaviourOfRuntimeText() { return BehaviourLookupPiece(); }
inline QString AnimationRuntimeText() { return AnimationPiece(); }

// What a catalogue is made of. The IDE's own is built in; a test installs a
// small one and puts the built-in one back with nullopt.
struct TCatalogue {
    TSceneComponentDefs behaviours;
    TSceneRuleDefs events, actions, transitions;
    QString runtimeSource;
    QString stateMachinePiece, behaviourLookupPiece, animationPiece;
};
void SetCatalogueForTests(std::optional<TCatalogue> catalogue);
// Fill the behaviours, and the rule events, actions and transitions, of a catalogue.
void BuildBehaviourCatalogue(TCatalogue& catalogue);
void BuildRuleCatalogues(TCatalogue& catalogue);
// The struct and step function of a behaviour that runs every frame; empty
// for another id.
QString BehaviourCode(const QString& id);
// The runtime pieces and the three texts written on demand.
void BuildRuntimePrelude(TCatalogue& catalogue);
// Cuts a runtime source into its pieces.
TScenePreludePieces CutRuntimePieces(const QString& source);
}  // namespace uSceneComponents
