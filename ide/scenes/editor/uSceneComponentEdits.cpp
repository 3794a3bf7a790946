/*
 * Adds, edits and removes the behaviours of a scene element and the templates of a document, and
 * words the hints and headers shown for them. The edits look up their target first and return
 * early on a refusal, so a refused edit leaves neither an undo step nor a modified mark. An
 * accepted one calls Begin, which snapshots the document, then makes the change, then calls Done.
 * CommitBehaviourValues differs: only writing the values tells it whether anything changed, so it
 * pushes a snapshot taken beforehand.
 */
#include "scenes/editor/uSceneComponentEdits.h"

#include "scenes/check/uSceneCheck.h"
#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/editor/uSceneDialogHelpers.h"

#include <algorithm>
#include <cmath>

namespace {
// The tolerance has a floor of 1e-12, so values near zero still compare; 0.5 and 0.5000001 differ
// by 1e-7 and are not the same.
bool sameNumber(double a, double b) {
    return std::abs(a - b) <= std::max(1e-12, 1e-12 * std::min(std::abs(a), std::abs(b)));
}

// Null for an unknown id and for a block index that is negative or past the end. The pointer is
// borrowed from the element's list and dies when that block is erased.
TSceneComponent* blockOf(TSceneDocument& doc, std::int32_t id, int block) {
    TSceneElement* e = doc.FindElement(id);
    return (e && block >= 0 && block < static_cast<int>(e->components.size())) ? e->components[block].get() : nullptr;
}
}  // namespace

QString BehavioursHint(const TSceneDocument& doc, const TSceneSelection& selection) {
    if (selection.SelectionCount() > 1) return "Select a single object to edit its behaviours.";
    const TSceneElement* e = selection.PrimaryElement(doc);
    if (!e) return {};
    if (IsDecorElement(doc, *e)) return "Decor objects have no behaviours: they are not in the scene.";
    if (e->kind == ekPath)
        return "A route takes no behaviours. Give it a tag and add \"Follow route\" to the object that walks it.";
    if (e->components.empty()) return "No behaviour attached yet.";
    // The panel shows four blocks, so an element with 6 behaviours reads "Showing the first 4
    // behaviours of 6."
    if (e->components.size() > 4) return QString("Showing the first %1 behaviours of %2.").arg(4).arg(e->components.size());
    return {};
}

void BehaviourHeader(const TSceneDocument& doc, const TSceneElement& element, const TSceneComponent& component,
                     QString& caption, QString& hint) {
    TSceneComponentDef def;
    if (!uSceneComponents::FindBehaviourDef(component.kind, def)) {
        caption = component.kind + "  (unknown)";
        hint = "This IDE does not know this component. It is kept on save but not generated.";
        return;
    }
    caption = def.Caption;
    hint = def.Description;
    if (!def.NeedsPhysics) return;
    // Physics off is tested before the body type, so the header carries one warning at most.
    if (!doc.physicsEnabled) {
        caption += "   (physics off)";
        hint += "  WARNING: this room has physics off, so it will not be generated.";
    } else if (element.bodyType != btDynamic) {
        caption += "   (needs Dynamic body)";
        hint += "  WARNING: it only works with Body = Dynamic; with " + uSceneTypes::BodyTypeCaption(element.bodyType) +
                " the object neither falls nor moves.";
    }
}

TSceneEditResult AddBehaviourTo(TSceneEditStep step, std::int32_t id, const QString& kind) {
    TSceneEditResult result;
    TSceneElement* e = step.Doc.FindElement(id);
    // An element holds a kind once; a second add of the same kind is refused without a Status
    // text.
    if (!e || kind.isEmpty() || e->FindComponent(kind)) return result;
    step.Begin();
    e->AddComponent(kind);
    // Only a Bounce of 0.5 is reset; another value, such as 0.8, is kept. The reset falls between
    // Begin and Done, so one undo takes back both it and the new behaviour.
    if (SceneSameText(kind, "platformer") && sameNumber(e->elasticity, 0.5)) {
        e->elasticity = 0;
        result.Status = "Platform control: Bounce set to 0, so the player does not bounce when it lands";
    }
    step.Done();
    result.Applied = true;
    return result;
}

bool DeleteBehaviourAt(TSceneEditStep step, std::int32_t id, int block) {
    if (!blockOf(step.Doc, id, block)) return false;
    step.Begin();
    TSceneElement* e = step.Doc.FindElement(id);
    e->components.erase(e->components.begin() + block);
    step.Done();
    return true;
}

bool CommitBehaviourValues(TSceneEditStep step, std::int32_t id, int block, const QStringList& rowValues) {
    TSceneComponent* c = blockOf(step.Doc, id, block);
    TSceneComponentDef def;
    if (!c || !uSceneComponents::FindBehaviourDef(c->kind, def)) return false;
    // Taken before ReadValueGrid writes into the live values; a snapshot made after it would
    // already hold the new ones and undo would restore nothing.
    const QString before = step.Doc.AsText();
    if (!SceneDialogHelpers::ReadValueGrid(rowValues, def.Fields, &c->values)) return false;
    step.History.Push(step.Room, before);
    step.Done();
    return true;
}

// Tag and code are mentioned only when present, so the end may read: 2 component(s), tag "enemy",
// with code.
QString TemplateSummary(const TScenePrefab& prefab) {
    const TSceneElement& e = *prefab.element;
    return QString("%1, %2 component(s)%3%4")
        .arg(uSceneTypes::ElementKindText(e.kind))
        .arg(e.components.size())
        .arg(e.tag.isEmpty() ? QString() : ", tag \"" + e.tag + "\"")
        .arg(SceneTrim(e.code).isEmpty() ? QString() : QString(", with code"));
}

int MakeTemplateFrom(TSceneEditStep step, std::int32_t id, TSceneEditResult& result) {
    result = {};
    const TSceneElement* e = step.Doc.FindElement(id);
    if (!e) return -1;
    if (e->kind != ekSprite) {
        result.Status = "Only a sprite can become a template: the VM has no way to instance a shape or a marker.";
        return -1;
    }
    // The name falls back from the element's name to its tag and then to "Template";
    // UniquePrefabName settles clashes with existing templates.
    QString base = SceneTrim(e->name);
    if (base.isEmpty()) base = SceneTrim(e->tag);
    if (base.isEmpty()) base = "Template";
    const QString name = step.Doc.UniquePrefabName(base);
    step.Begin();
    TScenePrefab* prefab = step.Doc.AddPrefab(name);
    prefab->element->Assign(e);
    // Assign brings over the source's identity too, so the id, name, position and template link
    // are reset here to leave only what instances share.
    prefab->element->id = 0;
    prefab->element->name.clear();
    prefab->element->x = prefab->element->y = 0;
    prefab->element->prefab.clear();
    step.Done();
    result.Applied = true;
    // The last slot is taken as the new template's index, which holds as long as AddPrefab
    // appends.
    return static_cast<int>(step.Doc.prefabs.size()) - 1;
}

bool DeleteTemplateAt(TSceneEditStep step, int index) {
    if (index < 0 || index >= static_cast<int>(step.Doc.prefabs.size())) return false;
    step.Begin();
    step.Doc.prefabs.erase(step.Doc.prefabs.begin() + index);
    step.Done();
    return true;
}

TSceneEditResult RenameTemplateAt(TSceneEditStep step, int index, const QString& text) {
    TSceneEditResult result;
    if (index < 0 || index >= static_cast<int>(step.Doc.prefabs.size())) return result;
    TScenePrefab& prefab = *step.Doc.prefabs[index];
    const QString name = SceneTrim(text);
    if (name.isEmpty() || name == prefab.prefabName) return result;
    if (step.Doc.FindPrefab(name)) {
        result.Status = "There is already a template called \"" + name + "\".";
        return result;
    }
    step.Begin();
    // The old name is copied before it is overwritten, because RenameReferences searches for it.
    // The references change inside the same undo step as the name.
    const QString old = prefab.prefabName;
    prefab.prefabName = name;
    result.References = uSceneCheck::RenameReferences(&step.Doc, SceneRefTemplates, old, name);
    if (result.References > 0)
        result.Status = SceneRenameMessage(old, name, result.References);
    step.Done();
    result.Applied = true;
    return result;
}
