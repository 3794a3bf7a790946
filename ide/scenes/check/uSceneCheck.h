// Checking a room: the one walk over every catalogue field that names
// something (TSceneRefWalker), and the services built on it: renaming and
// counting references, and collecting the functions a room calls. Runs on
// the IDE's main thread; the walk never changes the room by itself.
#pragma once

#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/model/uSceneTypes.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TProjectNode;

// Bit n of a kind set stands for field kind n.
constexpr std::uint32_t SceneRefObjectsAndZones = 160;
constexpr std::uint32_t SceneRefTags = 64;
constexpr std::uint32_t SceneRefVariables = 256;
constexpr std::uint32_t SceneRefTemplates = 512;

class TSceneRefWalker {
public:
    explicit TSceneRefWalker(TSceneDocument* document) : Doc(document) {}
    virtual ~TSceneRefWalker() = default;
    TSceneRefWalker(const TSceneRefWalker&) = delete;
    TSceneRefWalker& operator=(const TSceneRefWalker&) = delete;

    // Objects of every layer, then templates, then room rules.
    void Walk();
    void WalkElement(TSceneElement* element, const QString& name, bool isTemplate);
    void WalkFields(const TSceneFieldDefs& fields, TSceneValues& values, const QString& place);

    // The values are the placed item's own list, so that a descendant can
    // rewrite the field's entry.
    virtual void VisitReference(const TSceneFieldDef& field, TSceneValues& values, const QString& value,
                                const QString& place) = 0;
    virtual void VisitValue(const TSceneFieldDef& field, const QString& value, const QString& place);
    virtual void VisitBehaviour(TSceneComponent& component, const QString& place, TSceneElement* element);
    virtual void VisitAction(TSceneAction& action, const QString& place);
    virtual void VisitTransition(TSceneTransition& transition, TSceneState& state, const QString& place,
                                 TSceneElement* element);
    virtual void VisitRule(TSceneEvent& rule, int index);

    TSceneDocument* Doc;
    // The element whose behaviours and states are walked; nullptr in a
    // template or a room rule.
    TSceneElement* Element = nullptr;
    // 2 an object, 3 a room rule, 4 a template.
    std::int32_t Where = 0;
    // Valid only while CurrentIsRule: a behaviour visit leaves it as it was.
    TSceneRuleDef CurrentDef;
    bool CurrentIsRule = false;
    // The rule's event id, "key+tag", "@state" in a state machine, or empty.
    QString Scope;
};

class TSceneRefRenamer : public TSceneRefWalker {
public:
    using TSceneRefWalker::TSceneRefWalker;
    void VisitReference(const TSceneFieldDef& field, TSceneValues& values, const QString& value,
                        const QString& place) override;

    std::uint32_t Kinds = 0;
    QString OldName, NewName;
    bool RenameOn = false;
    int Count = 0;
};

class TSceneCallCollector : public TSceneRefWalker {
public:
    TSceneCallCollector(TSceneDocument* document, QStringList* names) : TSceneRefWalker(document), Names(names) {}
    void VisitReference(const TSceneFieldDef&, TSceneValues&, const QString&, const QString&) override {}
    void VisitAction(TSceneAction& action, const QString& place) override;

    QStringList* Names;  // not owned
};

enum TSceneProblemLevel : std::int32_t { splError = 0, splWarning = 1 };

// Where: 0 the room's settings, 1 a layer (LayerIndex), 2 an object
// (ElementId), 3 a room rule, 4 a template, 5 code of the room (ElementId 0
// for the creation code, and Line).
struct TSceneProblem {
    TSceneProblemLevel Kind = splWarning;
    std::int32_t Where = 0;
    QString Text;
    std::int32_t ElementId = 0;
    std::int32_t LayerIndex = -1;
    std::int32_t Line = 0;
    QString FixControl;  // a control the game lacks, for the editor's fix
};
using TSceneProblems = std::vector<std::unique_ptr<TSceneProblem>>;

class TSceneValidator : public TSceneRefWalker {
public:
    TSceneValidator(TSceneDocument* document, TSceneProblems* problems)
        : TSceneRefWalker(document), Problems(problems) {}
    void Validate(const QStringList* otherRooms);
    TSceneProblem* AddProblem(TSceneProblemLevel kind, std::int32_t where, const QString& text,
                              std::int32_t elementId, std::int32_t layerIndex);
    // During the walk: the object walked, else the rule or template.
    TSceneProblem* Report(TSceneProblemLevel kind, const QString& text);

    void VisitReference(const TSceneFieldDef& field, TSceneValues& values, const QString& value,
                        const QString& place) override;
    void VisitValue(const TSceneFieldDef& field, const QString& value, const QString& place) override;
    void VisitBehaviour(TSceneComponent& component, const QString& place, TSceneElement* element) override;
    void VisitAction(TSceneAction& action, const QString& place) override;
    void VisitTransition(TSceneTransition& transition, TSceneState& state, const QString& place,
                         TSceneElement* element) override;

    TSceneProblems* Problems;  // not owned
    // The place of each Health behaviour on the game health, with its object
    // id (0 in a template).
    std::vector<std::pair<QString, std::int32_t>> HealthUsers;

private:
    // The room's tags, trimmed and folded as SceneSameText compares them,
    // gathered on the first question: rules ask for a tag each.
    bool tagInUse(const QString& tag);
    QSet<QString> tagKeys;
    bool tagKeysBuilt = false;
    // The names references point at, folded the same way and gathered on the
    // first question: each object's behaviours and each rule ask.
    struct TNameIndex {
        QSet<QString> Objects, Zones, Templates, Variables;
        QHash<QString, const TSceneVariable*> GameVariables;
    };
    const TNameIndex& names();
    std::unique_ptr<TNameIndex> nameIndex;
    // The variable a reference ("score", "game.lives") names, as the
    // generators resolve it.
    bool variableExists(const QString& reference, bool& isGame);

    void checkNames(const QStringList* otherRooms);
    void checkGeneratedNames();
    void checkResources();
    void checkCameraAndTemplates();
    void checkContinuousCollision();
    void checkCollisionLayer();
    void checkCellValues();
    void checkRoutes();
    void checkHealthUsers();
    void checkBoardControls();
    void checkFrameRate();
    QString overlapLabel(const TSceneElement& element) const;
};

namespace uSceneCheck {
// Clears the list, validates the room and puts the errors before the
// warnings (each keeping its order). Without other rooms the generated file
// names are not compared.
void ValidateScene(TSceneDocument* document, const QStringList* otherRooms, TSceneProblems* problems);
// The names (without extension) of the open project's other scene nodes.
void ListOtherRooms(const TSceneDocument* document, QStringList& list);
// Whether the project's own code defines the function (yes without a
// project or a code file); cached until a file's time changes.
bool ProjectDefinesFunction(const QString& name);
// How many times the function cache was built (for the tests).
int FunctionCacheBuilds();
// Whether the project keeps its rooms as data: the code scan's answer, or
// the probe a test installs.
void SetSceneLoadProbe(std::function<bool()> probe);
bool ProjectUsesSceneLoad();

// The number of references changed; 0 for a missing document, a blank name
// or two exactly equal names (a change of capitals is a rename).
int RenameReferences(TSceneDocument* document, std::uint32_t kinds, const QString& oldName, const QString& newName);
int CountReferences(TSceneDocument* document, std::uint32_t kinds, const QString& name);
// Whether any object or template carries the tag.
bool TagInUse(const TSceneDocument* document, const QString& tag);

// The functions "Call a function of yours" actions name, as identifiers.
void CollectCalledFunctions(TSceneDocument* document, QStringList* list);
// The functions the room's code pieces call without defining them (member
// calls left out, keywords and built-ins kept).
void CollectCodeCalls(const TSceneDocument* document, QStringList* list);
// The names defined at the start of a line by "func NAME" or
// "var|const NAME = fn", in that order.
void CollectDefinedFunctions(const QStringList& lines, QStringList& list);
// Whether the line at index starts the definition of the function; the
// parameter names, ", "-separated, read on up to 20 further lines.
bool FindFunctionSignature(const QStringList& lines, int index, const QString& name, QString& parameters);

// The open project's nodes, depth first, a node before its children.
std::vector<const TProjectNode*> ProjectNodesInOrder();
// The open project's own code files (code nodes, depth first, generated
// ".gen.kvo" files left out), as full paths.
QStringList ProjectCodeFiles();
// The first definition of the function in the project's own code.
bool FindProjectFunction(const QString& name, QString& parameters);
}  // namespace uSceneCheck
