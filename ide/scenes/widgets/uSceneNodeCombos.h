// The side panel's combos of project resources: item i shows a node and
// holds its id as item data; item 0 is the "none" text with id -1.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QComboBox;
class TProjectNode;

namespace uSceneNodeCombos {
// The project's nodes of a kind, depth-first, each before its children.
QList<TProjectNode*> NodesOfKind(std::int32_t kind);
void FillNodeCombo(QComboBox* combo, std::int32_t kind, const QString& noneText);
// Selects the item of an id, the "none" item when it is not listed.
void SelectComboNode(QComboBox* combo, std::int32_t id);
// -1 for the "none" item or no selection.
std::int32_t ComboNodeId(const QComboBox* combo);
bool ComboNodesStale(const QComboBox* combo, std::int32_t kind);

// A combo of the side panel, named as the window's control; a long item
// text does not widen the panel.
QComboBox* MakeCombo(const char* name, const QStringList& items = {});
// Runs action whenever the pointer enters the combo (for as long as it lives).
void OnPointerEnter(QComboBox* combo, std::function<void()> action);
}  // namespace uSceneNodeCombos
