// The scene tools' one road: the request read from the arguments, the edit
// run by the Scene Editor as one undoable step (rolled back whole when it
// fails), and the report of what changed with the problems found after it.
// ApplySceneEdit needs no window: it works on a document alone.
#pragma once

#include "ai/uMcpResources.h"

#include <vector>

class TSceneLayer;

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
};

McpJson SceneEditTool(std::int32_t tool, const McpJson& arguments);
void ApplySceneEdit(QString& error, TSceneDocument& document, TSceneEdit& edit);
TSceneElement* FindSceneObject(const TSceneDocument& document, const QString& text, TSceneLayer** layer,
                               QString& error);
// A note line of an edit, after those it has.
void AddEditNote(TSceneEdit& edit, const QString& note);

// The edits of each group of tools (each returns at its first error).
void EditRemoveObject(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditSetVariable(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditRemoveVariable(QString& error, TSceneDocument& document, TSceneEdit& edit);
void EditRemoveTemplate(QString& error, TSceneDocument& document, TSceneEdit& edit);
// Removes and frees the entry of a list of owned items.
template <typename List, typename Item>
void EraseOwned(List& list, const Item* item) {
    std::erase_if(list, [item](const auto& owned) { return owned.get() == item; });
}

// A row of the resource tools' dispatch table.
template <std::int32_t Code>
McpJson SceneTool(const McpJson& arguments) {
    return SceneEditTool(Code, arguments);
}
