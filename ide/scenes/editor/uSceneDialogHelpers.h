// What the scene editor's dialogs share without a window: the flat buttons'
// colours, a definition's "SETTINGS" text, the pick lists of its fields,
// the rows of a name=value grid and reading them back, and the items and
// filter of the picker.
#pragma once

#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/model/uSceneTypes.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

class TSceneGame;

namespace SceneDialogHelpers {
bool IsColourful(const QColor& colour);
QColor MixColour(const QColor& colour, int percent, bool towardsBlack);
QColor HoverColour(const QColor& background);
QColor PressedColour(const QColor& background);

QString SettingsText(const TSceneFieldDefs& fields);

// Where the pick lists of the project come from; the default reads the open
// project and the game settings.
struct TSceneChoiceSources {
    const TSceneGame* Game = nullptr;
    QStringList MusicNames, RoomNames;
    static TSceneChoiceSources FromProject();
};
void FillValueChoices(const TSceneDocument* doc, const TSceneFieldDef& field, QStringList& list,
                      const TSceneChoiceSources& sources);
void FillValueChoices(const TSceneDocument* doc, const TSceneFieldDef& field, QStringList& list);

// One row of a name=value grid: the caption, the value, and the pick list
// (empty for a plain text editor), which Fixed keeps from being typed into.
struct TSceneValueRow {
    QString Caption, Value;
    QStringList Choices;
    bool Fixed = false;
    bool operator==(const TSceneValueRow&) const = default;
};
using TSceneValueRows = std::vector<TSceneValueRow>;
TSceneValueRows FillValueGrid(const TSceneDocument* doc, const TSceneFieldDefs& fields, const TSceneValues* values,
                              const TSceneChoiceSources& sources);
// Stores each row's value that differs from the field's current one; true
// when anything changed.
bool ReadValueGrid(const QStringList& rowValues, const TSceneFieldDefs& fields, TSceneValues* values);

struct TPickItem {
    QString id, label, category, hint, warning, settings;
};
using TPickItems = std::vector<TPickItem>;
// The behaviours offered to an element (any element when null) of a room.
void BehaviourPickerItems(const TSceneDocument* room, const TSceneElement* element, TPickItems& items);
// The indexes of the items passing the search text, in item order.
std::vector<int> FilterPickItems(const TPickItems& items, const QString& searchText);
QString PickCountText(int rows, int total, const QString& searchText);
}  // namespace SceneDialogHelpers
