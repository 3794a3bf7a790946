// The scene tools' one road: the request read from the arguments, the edit
// run by the Scene Editor as one undoable step (rolled back whole when it
// fails), and the report of what changed with the problems found after it.
// ApplySceneEdit needs no window: it works on a document alone.
#pragma once

#include "ai/uMcpResources.h"

#include <QSet>
#include <vector>

class TSceneLayer;
class TSceneElement;
class TSceneValues;
struct TSceneFieldDef;

enum TSceneEditTool : std::int32_t {
    setAddObject = 0, setSetObject = 1, setRemoveObject = 2, setSetSettings = 3, setAddRule = 4, setSetRule = 5,
    setRemoveRule = 6, setAddTemplate = 7, setRemoveTemplate = 8, setSetVariable = 9, setRemoveVariable = 10,
    setAddLayer = 11, setSetLayer = 12, setRemoveLayer = 13, setAddObjects = 14
};

struct TSceneEdit {
    std::int32_t Tool = 0;
    McpJson Arguments;
    TProjectNode* Resource = nullptr;
    std::vector<TProjectNode*> Resources;
    std::vector<std::int32_t> PlacedIds;
    std::int32_t ObjectId = 0;
    QString Name;
    QString Note;
    std::int32_t Number = 0;
    QString RemovedRule;
    bool Again = false;
    // Run on a copy of the scene, to find a refusal before the scene is
    // touched: sprites and images are placed without the Scene Editor.
    bool Trial = false;
};

enum TGameEditTool : std::int32_t {
    getSetVariable = 0, getRemoveVariable = 1, getSetControl = 2, getRemoveControl = 3, getSetSettings = 4
};

struct TGameEdit {
    std::int32_t Tool = 0;
    McpJson Arguments;
    QString Name;
    bool Existed = false;
    QString Note;
    bool FpsChanged = false;
    bool GamepadChanged = false;
};

class TSceneGame;
McpJson GameEditTool(std::int32_t tool, const McpJson& arguments);
void ApplyGameEdit(QString& error, TSceneGame& game, TGameEdit& edit);

McpJson SceneEditTool(std::int32_t tool, const McpJson& arguments);
// The checks made before the scene is touched (the nodes to place resolved
// into the request): the error text, or empty.
QString CheckSceneEditArgs(TSceneEdit& edit);
void ApplySceneEdit(QString& error, TSceneDocument& document, TSceneEdit& edit);
TSceneElement* FindSceneObject(const TSceneDocument& document, const QString& text, TSceneLayer** layer,
                               QString& error);
// A note line of an edit, after those it has.
void AddEditNote(TSceneEdit& edit, const QString& note);

// The value readers the edits share. A key counts as given when it is there
// and not null; the readers leave the error text and return false.
const McpJson* GivenArg(const McpJson& arguments, const char* key);
bool NumberArg(const McpJson& value, const QString& key, double& number, QString& error);
// A position in pixels of the room: a number within kMaxScenePosition of 0.
inline constexpr double kMaxScenePosition = 1000000;
bool PositionArg(const McpJson& value, const QString& key, double& number, QString& error);
// Any other number of a room (an angle, the gravity) within the same bounds;
// meaning says what it is in the refusal.
bool BoundedNumberArg(const McpJson& value, const QString& key, const QString& meaning, double& number,
                      QString& error);
bool LooseBoolArg(const McpJson& value, const QString& key, bool& flag, QString& error);
bool StrictBoolArg(const McpJson& value, const QString& key, bool& flag, QString& error);
// A text unchanged, a number as NumberText, a boolean as true/false; false
// for null, a list or an object.
bool ScalarText(const McpJson& value, QString& text);
// A JSON number with no fraction within [low, high], checked on the double
// before any conversion.
bool WholeInRange(const McpJson& value, double low, double high, std::int64_t& number);
// The start value of a new variable of the type: "false", "" or "0".
QString DefaultVariableValue(std::int32_t type);
// The type and start value of scene_set_variable and game_set_variable on a
// list of variables: the variable set, or null with the error. onlyInt: one
// of the four variables every game has.
TSceneVariable* SetVariableArgs(QString& error, const McpJson& arguments, const QString& name, const QString& noun,
                                bool onlyInt, std::vector<std::unique_ptr<TSceneVariable>>& list, bool& existed);
// Half to even.
std::int64_t RoundEven(double value);

// The names a call's objects are made unique against, read once per call:
// placing many objects stays linear in the room's size.
class TSceneNames {
public:
    explicit TSceneNames(const TSceneDocument& document);
    // As TSceneDocument::UniqueElementName, and taken.
    QString Unique(const QString& base);
    void Take(const QString& name);
    void Drop(const QString& name);

private:
    QSet<QString> taken;  // ASCII case folded
};

// Placing: the checks made before the scene is touched (the node to place,
// or null for a kind), the target layer, and the fields of an object.
TProjectNode* CheckPlaceArgs(const McpJson& arguments, QString& error);
TSceneLayer* TargetObjectLayer(TSceneDocument& document, const QString& name, QString& error);
QString ObjectLabel(const McpJson& item, int index, int count);
void PlaceObject(QString& error, TSceneDocument& document, TSceneLayer* layer, const McpJson& arguments,
                 TProjectNode* node, std::int32_t& id, QString& note, int& count, TSceneNames* names = nullptr,
                 bool trial = false);
void ApplyObjectFields(QString& error, TSceneDocument& document, TSceneElement& element, const McpJson& arguments,
                       QString& note, int& count, TSceneNames* names = nullptr);
void SetPathPoints(QString& error, TSceneElement& element, const McpJson& points);

// Catalogue items: behaviours, rule events and actions, transitions, states.
enum class TCatalogueItemKind { Event, Action, Transition };
void CheckCatalogueValue(QString& error, const QString& owner, const TSceneFieldDef& field, QString& value);
void ReadCatalogueItem(QString& error, const McpJson& item, TCatalogueItemKind kind, TSceneValues& values,
                       QString& id);
void ApplyBehaviours(QString& error, TSceneElement& element, const McpJson& behaviours);
void ApplyStates(QString& error, TSceneDocument& document, TSceneElement& element, const McpJson& states);

// The edits of each group of tools (each returns at its first error).
void EditAddObject(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditAddObjects(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditSetObject(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditRemoveObject(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditSceneSettings(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditAddRule(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditSetRule(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditRemoveRule(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditAddTemplate(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditAddLayer(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditSetLayer(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditRemoveLayer(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditSetVariable(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditRemoveVariable(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditRemoveTemplate(QString& error, TSceneDocument& document, TSceneEdit& edit);
// Removes and frees the entry of a list of owned items.
template <typename List, typename Item>
void EraseOwned(List& list, const Item* item) {
    std::erase_if(list, [item](const auto& owned) { return owned.get() == item; });
}

// Rows of the resource tools' dispatch table.
template <std::int32_t Code>
McpJson SceneTool(const McpJson& arguments) {
    return SceneEditTool(Code, arguments);
}
template <std::int32_t Code>
McpJson GameTool(const McpJson& arguments) {
    return GameEditTool(Code, arguments);
}
