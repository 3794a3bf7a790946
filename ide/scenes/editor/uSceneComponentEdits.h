// The COMPONENTS and TEMPLATES blocks without their window: the headers and
// hint of the behaviour blocks, the behaviour and template edits (each one
// undo step on the object or template it was made for) and the template
// summary. A refusal's Status is the text of its message box.
#pragma once

#include "scenes/editor/uSceneObjectEdits.h"

// The panel's hint for the selection ("" when there is none to give).
QString BehavioursHint(const TSceneDocument& doc, const TSceneSelection& selection);
// The caption and hint of a behaviour block's header.
void BehaviourHeader(const TSceneDocument& doc, const TSceneElement& element, const TSceneComponent& component,
                     QString& caption, QString& hint);

TSceneEditResult AddBehaviourTo(TSceneEditStep step, std::int32_t id, const QString& kind);
bool DeleteBehaviourAt(TSceneEditStep step, std::int32_t id, int block);
// The grid's values into the behaviour's entries, as typed; a step only
// when something changed.
bool CommitBehaviourValues(TSceneEditStep step, std::int32_t id, int block, const QStringList& rowValues);

QString TemplateSummary(const TScenePrefab& prefab);
// The index of the new template, or -1 with the refusal in Status.
int MakeTemplateFrom(TSceneEditStep step, std::int32_t id, TSceneEditResult& result);
bool DeleteTemplateAt(TSceneEditStep step, int index);
TSceneEditResult RenameTemplateAt(TSceneEditStep step, int index, const QString& text);
