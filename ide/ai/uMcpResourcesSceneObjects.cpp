// The object edits of the scene tools.
#include "ai/uMcpResourcesSceneEdit.h"

#include "scenes/uSceneCheck.h"
#include "scenes/uSceneTypes.h"

#include <algorithm>

void EditRemoveObject(QString& error, TSceneDocument& document, TSceneEdit& edit) {
    TSceneLayer* layer = nullptr;
    TSceneElement* element = FindSceneObject(document, ArgText(edit.Arguments, "object"), &layer, error);
    if (!element) return;
    if (element->locked) {
        error = element->DisplayName() + " is locked by the user in the Scene Editor.";
        return;
    }
    if (!layer) {
        error = "The object is in no layer.";
        return;
    }
    if (layer->locked) {
        error = "The layer \"" + layer->name + "\" is locked by the user in the Scene Editor.";
        return;
    }
    edit.ObjectId = element->id;
    edit.Name = element->DisplayName();
    if (!element->name.isEmpty()) {
        const int count = uSceneCheck::CountReferences(&document, SceneRefObjectsAndZones, element->name);
        if (count > 0)
            AddEditNote(edit, QString("%1 places (behaviours, rules or states) still name \"%2\": see the problems "
                                      "below.")
                                  .arg(count)
                                  .arg(element->name));
    }
    if (document.followId == element->id) AddEditNote(edit, "The camera of the room was following it.");
    EraseOwned(layer->elements, element);
}
