// The selected objects of a room: element ids in order, each once, the last
// the primary one. Ids of elements that are gone are skipped by every
// reader and dropped by PruneSelection. The window listens to Changed.
#pragma once

#include "scenes/model/uSceneTypes.h"

#include <QList>
#include <cstdint>
#include <functional>

class TSceneSelection {
public:
    TSceneElement* PrimaryElement(const TSceneDocument& document) const;
    int SelectionCount() const { return static_cast<int>(Ids.size()); }
    TSceneElement* SelectedElement(const TSceneDocument& document, int index) const;
    bool IsSelected(std::int32_t id) const { return Ids.contains(id); }
    // Adds an id above 0 not there yet; announces nothing (a band adds many).
    void AddToSelection(std::int32_t id);
    // The id alone (none for 0), announced.
    void SelectOnly(std::int32_t id);
    void SelectElement(std::int32_t id) { SelectOnly(id); }
    void ToggleSelection(std::int32_t id);
    // Makes a selected id the primary one, announced.
    void MakePrimary(std::int32_t id);
    // The visible, unlocked elements of an object layer, in layer order.
    void SelectAllInLayer(const TSceneLayer* layer);
    void PruneSelection(const TSceneDocument& document);
    void SelectionChanged() const {
        if (Changed) Changed();
    }

    QList<std::int32_t> Ids;
    std::function<void()> Changed;
};
