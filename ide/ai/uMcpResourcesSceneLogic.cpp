// The room-wide logic edits of the scene tools: rules, templates and variables.
#include "ai/uMcpResourcesSceneEdit.h"

#include "scenes/check/uSceneCheck.h"
#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/model/uSceneTypes.h"

#include <algorithm>
#include <cmath>

// Turns the JSON arguments of one scene edit into a change of the document's rules, templates or
// variables. Each Edit function first looks up its target or checks its arguments, then changes
// the document and leaves in edit what the reply needs, such as a number, a name or notes. Failure
// is reported through error, which can be filled after part of the document was already written,
// so a result counts only while error is empty. Adding and changing a rule share one argument
// reader, and variables go through a setter that takes the list to work on, so it is not tied to
// the scene's own variables.
QString DefaultVariableValue(std::int32_t type) {
    switch (type) {
    // Type numbers follow the word list in SetVariableArgs: 0 int, 1 float, 2 bool, 3 string.
    case 2: return "false";
    case 3: return "";
    default: return "0";
    }
}

namespace {

// Event, actions and enabled of a rule, each counted when given.
void ApplyRuleArgs(QString& error, TSceneEvent& rule, const McpJson& args, bool required, int& count) {
    // The event is read straight into rule, unlike the actions below, which are gathered in a
    // local list first.
    if (const McpJson* v = GivenArg(args, "event")) {
        ++count;
        ReadCatalogueItem(error, *v, TCatalogueItemKind::Event, rule.values, rule.kind);
        if (!error.isEmpty()) return;
    } else if (required) {
        // Adding a rule passes required as true and stops here; changing one passes false, so a
        // part left out stays as it was.
        error = "event is missing: what fires the rule, like {\"kind\": \"collide\", \"values\": {\"taga\": "
                "\"player\", \"tagb\": \"coin\"}}. reference with name \"rules\" lists the events.";
        return;
    }
    if (const McpJson* v = GivenArg(args, "actions")) {
        ++count;
        if (!v->is_array()) {
            error = "actions must be a list like [{\"kind\": \"destroy\", \"values\": {\"target\": \"other\"}}].";
            return;
        }
        // An empty list is refused rather than stored, because it would wipe the actions of an
        // existing rule.
        if (v->empty()) {
            error = "A rule needs at least one action. To switch a rule off give \"enabled\": false; to remove it, "
                    "scene_remove_rule.";
            return;
        }
        // Collected apart from the rule: if the third action is bad, rule.actions still holds the
        // old list.
        TSceneActions actions;
        int n = 0;
        for (const McpJson& item : *v) {
            // Counted before the item is read, so a bad second item is reported as "Action 2: ".
            ++n;
            auto action = std::make_unique<TSceneAction>();
            ReadCatalogueItem(error, item, TCatalogueItemKind::Action, action->values, action->kind);
            if (!error.isEmpty()) {
                error = QString("Action %1: ").arg(n) + error;
                return;
            }
            actions.push_back(std::move(action));
        }
        rule.actions = std::move(actions);
    } else if (required) {
        error = "actions is missing: what the rule does, a list like [{\"kind\": \"destroy\", \"values\": "
                "{\"target\": \"other\"}}]. reference with name \"rules\" lists the actions.";
        return;
    }
    // Optional even for a new rule, which then keeps the value TSceneEvent starts with.
    if (const McpJson* v = GivenArg(args, "enabled")) {
        ++count;
        if (!StrictBoolArg(*v, "enabled", rule.enabled, error)) return;
    }
}

// Turns the rule number of the arguments, counted from 1, into an index from 0, or returns -1 with
// error filled. With 3 rules, 3 gives index 2 and 4 gives the range message.
int RuleIndexArg(const TSceneDocument& doc, const McpJson& args, QString& error) {
    const int count = static_cast<int>(doc.events.size());
    const McpJson* v = GivenArg(args, "rule");
    std::int64_t number = 0;
    // The huge range makes this first call a test for a whole number, so that a number out of
    // range gets its own message below.
    if (!v || !WholeInRange(*v, -1e300, 1e300, number)) {
        error = "rule is missing: the number of the rule, as get_resource of the scene lists them (1 is the first).";
        return -1;
    }
    // Without this the range would read "between 1 and 0".
    if (count == 0) {
        error = "The scene has no rules.";
        return -1;
    }
    if (!WholeInRange(*v, 1, count, number)) {
        error = QString::asprintf("The scene has %d rules: rule must be between 1 and %d.", count, count);
        return -1;
    }
    return static_cast<int>(number - 1);
}

}  // namespace

// Inserts a new rule at the given position, or at the end. The accepted range is one longer than
// the list, since the place after the last rule is valid too.
void EditAddRule(QString& error, TSceneDocument& doc, TSceneEdit& edit) {
    const int count = static_cast<int>(doc.events.size());
    // With 4 rules this is 5, and the insert below then happens at begin() + 4, the end of the
    // list.
    std::int64_t position = count + 1;
    if (const McpJson* v = GivenArg(edit.Arguments, "position"); v && !WholeInRange(*v, 1, count + 1, position)) {
        error = QString::asprintf("position must be between 1 and %d: the number the new rule takes. Leave it out to "
                                  "add it at the end.",
                                  count + 1);
        return;
    }
    // Built outside the document, so a bad argument leaves doc.events untouched.
    auto rule = std::make_unique<TSceneEvent>();
    int given = 0;
    ApplyRuleArgs(error, *rule, edit.Arguments, true, given);
    if (!error.isEmpty()) return;
    // The document takes ownership here. Position 2 inserts at begin() + 1, and the former rule 2
    // becomes rule 3.
    doc.events.insert(doc.events.begin() + (position - 1), std::move(rule));
    edit.Number = static_cast<std::int32_t>(position);
}

// Changes a rule in place. Parts not given are kept, and parts read before an error stay written.
void EditSetRule(QString& error, TSceneDocument& doc, TSceneEdit& edit) {
    const int index = RuleIndexArg(doc, edit.Arguments, error);
    if (index < 0) return;
    int given = 0;
    ApplyRuleArgs(error, *doc.events[static_cast<size_t>(index)], edit.Arguments, false, given);
    // given counts the arguments present, not the values that differ, so repeating the current
    // value is accepted. An earlier error is not overwritten.
    if (error.isEmpty() && given == 0) error = "Nothing to change: give event, actions or enabled.";
    edit.Number = index + 1;
}

// Removes a rule by its number and keeps its text for the reply.
void EditRemoveRule(QString& error, TSceneDocument& doc, TSceneEdit& edit) {
    const int index = RuleIndexArg(doc, edit.Arguments, error);
    if (index < 0) return;
    edit.Number = index + 1;
    // The text has to be taken before the erase, which destroys the rule.
    edit.RemovedRule = RuleText(*doc.events[static_cast<size_t>(index)]);
    // Removing rule 2 of 3 turns rule 3 into rule 2, so numbers the caller holds go stale.
    // Removing the last one shifts nothing and needs no note.
    if (index + 1 < static_cast<int>(doc.events.size())) AddEditNote(edit, "The rules after it have moved up one number.");
    doc.events.erase(doc.events.begin() + index);
}

// Copies a placed sprite into a template, either a new one or, with replace, an existing one of
// that name. The placed sprite itself is not changed.
void EditAddTemplate(QString& error, TSceneDocument& doc, TSceneEdit& edit) {
    TSceneElement* element = FindSceneObject(doc, ArgText(edit.Arguments, "object"), nullptr, error);
    if (!element) return;
    if (element->kind != ekSprite) {
        error = "Only a sprite can become a template: the game has no way to create a shape, a zone or a path while "
                "it runs. " + element->DisplayName() + " is not a sprite.";
        return;
    }
    // Any text: the generated code quotes a template's name.
    QString name = ArgText(edit.Arguments, "name");
    // Stays null when the name is derived from the object, so that case takes the branch that adds
    // a template and does not ask for replace.
    TScenePrefab* prefab = nullptr;
    if (!name.isEmpty()) {
        prefab = doc.FindPrefab(name);
    } else {
        // The name falls back from the object's name to its tag and then to "Template", and is
        // made unique afterwards.
        QString base = element->name.trimmed();
        if (base.isEmpty()) base = element->tag.trimmed();
        if (base.isEmpty()) base = "Template";
        name = doc.UniquePrefabName(base);
    }
    if (prefab) {
        const McpJson* replace = GivenArg(edit.Arguments, "replace");
        // Must be the JSON value true; a text "true" or the number 1 is refused.
        if (!replace || !replace->is_boolean() || !replace->get<bool>()) {
            error = "There is already a template called \"" + name +
                    "\". Give \"replace\": true to make it again from this object (what names it keeps naming it), or "
                    "another name.";
            return;
        }
        edit.Again = true;
    } else {
        prefab = doc.AddPrefab(name);
    }
    // Assign copies the whole element, so what belongs to the placed object alone (id, name,
    // position, link to a template) has to be cleared after it, not before.
    prefab->element->Assign(element);
    prefab->element->id = 0;
    prefab->element->name.clear();
    prefab->element->x = prefab->element->y = 0;
    prefab->element->prefab.clear();
    edit.Name = prefab->prefabName;
    edit.ObjectId = element->id;
}

// Creates the variable called name in list, or changes it, and returns it; null means error is
// filled. noun is the wording for messages, and onlyInt refuses any type but int. The returned
// pointer is owned by list.
TSceneVariable* SetVariableArgs(QString& error, const McpJson& args, const QString& name, const QString& noun,
                                bool onlyInt, TSceneVariables& list, bool& existed) {
    // -1 means not given, for type and valueType alike.
    std::int32_t type = -1;
    if (const McpJson* v = GivenArg(args, "type")) {
        const QString word = v->is_string() ? ArgText(args, "type").toLower() : QString();
        // The position in the list is the type number. A value that is not a text becomes an empty
        // word, which is not found and gives -1.
        type = static_cast<std::int32_t>(QStringList{"int", "float", "bool", "string"}.indexOf(word));
        if (type < 0) {
            error = "type must be \"int\", \"float\", \"bool\" or \"string\".";
            return nullptr;
        }
        if (onlyInt && type != 0) {
            error = "\"" + name + "\" is one of the four variables every game has (score, lives, health and maxHealth): "
                                  "it is int, and only its starting value changes.";
            return nullptr;
        }
    }
    QString value;
    std::int32_t valueType = -1;
    if (const McpJson* v = GivenArg(args, "value")) {
        // A text is kept as given: the generated code quotes it.
        if (!ScalarText(*v, value)) {
            error = "value must be a text, a number or true/false.";
            return nullptr;
        }
        // The type a value suggests: "5" gives 3, true gives 2, 5 and 2.0 give 0, 2.5 gives 1.
        valueType = v->is_string() ? 3 : v->is_boolean() ? 2 : v->get<double>() == std::trunc(v->get<double>()) ? 0 : 1;
    }
    const auto at = std::find_if(list.begin(), list.end(), [&name](const auto& v) { return SceneSameText(v->name, name); });
    TSceneVariable* variable = at == list.end() ? nullptr : at->get();
    if (variable) {
        // An existing variable needs something to change, while a new one may come with a name
        // alone and then starts as int 0.
        if (type < 0 && valueType < 0) {
            error = "There is already a " + noun + " called \"" + variable->name + "\". Give type or value to change it.";
            return nullptr;
        }
        // Set to true here and not touched for a new variable, so the caller must start it at
        // false.
        existed = true;
        // For an existing variable the value does not change the type: 2.5 for an int variable
        // keeps it int and is judged by the check below.
        if (type >= 0) variable->type = type;
    } else {
        QString message;
        if (!uSceneComponents::CheckVariableName(name, message)) {
            error = message;
            return nullptr;
        }
        list.push_back(std::make_unique<TSceneVariable>());
        variable = list.back().get();
        variable->name = name;
        // A given type wins over the one the value suggests: type "float" with value 5 makes a
        // float, value 5 alone an int.
        variable->type = type >= 0 ? type : valueType >= 0 ? valueType : 0;
        variable->value = DefaultVariableValue(variable->type);
    }
    // A new type may not fit the old value. When no value is given, such a leftover is replaced by
    // the default of the type, like "false" for a bool.
    if (valueType >= 0) variable->value = value;
    else if (!uSceneTypes::VariableValueError(variable->type, variable->value).isEmpty())
        variable->value = DefaultVariableValue(variable->type);
    // Checked after type and value are both settled, since either can make the pair invalid.
    const QString reason = uSceneTypes::VariableValueError(variable->type, variable->value);
    if (!reason.isEmpty()) {
        error = QString("The %1 \"%2\" is of type %3 and cannot start at \"%4\", which %5: give a value of its type, "
                        "or change the type.")
                    .arg(noun, variable->name, uSceneTypes::VariableTypeText(variable->type), variable->value, reason);
        return nullptr;
    }
    return variable;
}

void EditSetVariable(QString& error, TSceneDocument& document, TSceneEdit& edit) {
    const QString name = ArgText(edit.Arguments, "name");
    if (name.isEmpty()) {
        error = "name is missing: the name of the variable.";
        return;
    }
    // edit.Again tells a change from a creation, and the name is taken from the variable because
    // an existing one keeps its own spelling.
    if (TSceneVariable* v = SetVariableArgs(error, edit.Arguments, name, "variable", false, document.variables, edit.Again))
        edit.Name = v->name;
}

// Removes a scene variable. Rules and behaviours that name it are left as they are; they are
// counted for a note.
void EditRemoveVariable(QString& error, TSceneDocument& document, TSceneEdit& edit) {
    const QString name = ArgText(edit.Arguments, "name");
    if (name.isEmpty()) {
        error = "name is missing: the name of the variable, as get_resource of the scene lists them.";
        return;
    }
    TSceneVariable* variable = document.FindVariable(name);
    if (!variable) {
        error = "The scene has no variable called \"" + name +
                "\". (A game variable, game.<name>, is not of a scene and cannot be removed here.)";
        return;
    }
    // Name and count are read before EraseOwned, after which variable must not be used.
    edit.Name = variable->name;
    const int count = uSceneCheck::CountReferences(&document, SceneRefVariables, variable->name);
    if (count > 0)
        AddEditNote(edit, QString("%1 places (rules or behaviours) still name \"%2\": see the problems below.")
                              .arg(count)
                              .arg(variable->name));
    EraseOwned(document.variables, variable);
}

// Works like EditRemoveVariable: places that name the template are counted and reported, not
// changed.
void EditRemoveTemplate(QString& error, TSceneDocument& document, TSceneEdit& edit) {
    const QString name = ArgText(edit.Arguments, "template");
    if (name.isEmpty()) {
        error = "template is missing: the name of the template, as get_resource of the scene lists them.";
        return;
    }
    TScenePrefab* prefab = document.FindPrefab(name);
    if (!prefab) {
        error = "The scene has no template called \"" + name + "\".";
        return;
    }
    // Taken from the template rather than the argument, and before the template is erased.
    edit.Name = prefab->prefabName;
    const int count = uSceneCheck::CountReferences(&document, SceneRefTemplates, prefab->prefabName);
    if (count > 0)
        AddEditNote(edit, QString("%1 places (spawners or \"spawn\" actions) still name \"%2\": see the problems "
                                  "below.")
                              .arg(count)
                              .arg(prefab->prefabName));
    EraseOwned(document.prefabs, prefab);
}
