/*
 * Keeps ids instead of pointers and looks them up in the document passed in. The methods that
 * announce do so after Ids has its final content; AddToSelection and PruneSelection leave the call
 * of SelectionChanged to their caller.
 */
#include "scenes/editor/uSceneSelection.h"

TSceneElement* TSceneSelection::PrimaryElement(const TSceneDocument& document) const {
    return Ids.isEmpty() ? nullptr : document.FindElement(Ids.last());
}

TSceneElement* TSceneSelection::SelectedElement(const TSceneDocument& document, int index) const {
    return index >= 0 && index < Ids.size() ? document.FindElement(Ids[index]) : nullptr;
}

void TSceneSelection::AddToSelection(std::int32_t id) {
    if (id > 0 && !Ids.contains(id)) Ids << id;
}

void TSceneSelection::SelectOnly(std::int32_t id) {
    Ids.clear();
    if (id > 0) Ids << id;
    SelectionChanged();
}

void TSceneSelection::ToggleSelection(std::int32_t id) {
    if (id < 1) return;
    // removeOne tells whether the id was selected; if not, it is appended and so becomes the
    // primary one.
    if (!Ids.removeOne(id)) Ids << id;
    SelectionChanged();
}

void TSceneSelection::MakePrimary(std::int32_t id) {
    if (!Ids.removeOne(id)) return;
    Ids << id;
    SelectionChanged();
}

void TSceneSelection::SelectAllInLayer(const TSceneLayer* layer) {
    if (!layer || layer->kind != lkEntities) return;
    Ids.clear();
    for (const auto& e : layer->elements)
        if (e->visible && !e->locked) AddToSelection(e->id);
    SelectionChanged();
}

void TSceneSelection::PruneSelection(const TSceneDocument& document) {
    // Runs backwards because removeAt shifts the later ids down, and a forward loop would skip
    // one.
    for (qsizetype i = Ids.size() - 1; i >= 0; --i)
        if (!document.FindElement(Ids[i])) Ids.removeAt(i);
}
