/*
 * Writes three pages of reference text, on behaviours, state machines and rules, as lines added to
 * the caller's list. Each page mixes fixed prose, which explains the JSON shapes, with entries
 * built from the definitions that uSceneComponents returns on that call. Events, actions and
 * transitions go through AddItemDefs, while behaviours have a loop of their own because they carry
 * categories and extra conditions. Both routes meet in AddFieldLines and ValueKindText, so a field
 * reads the same on every page. A new entry in the catalogue shows up by itself, but a change in a
 * JSON shape needs the prose edited by hand.
 */
#include "ai/uMcpResourcesPages.h"

#include "scenes/catalogue/uSceneComponents.h"

namespace {

// A field gives one line, such as "    - speed (number, 0 to 500; default 60): ..." when it has a
// range and a hint. Hidden fields are skipped without a trace, so a caller cannot learn of them
// here.
void AddFieldLines(const TSceneFieldDefs& fields, TMcpLines& lines) {
    for (const TSceneFieldDef& field : fields) {
        if (field.Hidden) continue;
        // The three texts go into one arg call, so a percent sign with a digit in a default value
        // is not filled in by a later one.
        QString line = QString("    - %1 (%2; default %3)").arg(field.Key, ValueKindText(field), field.DefaultValue);
        const QString help = OneLine(field.Hint);
        if (!help.isEmpty()) line += ": " + help;
        lines << line;
    }
}

// The id comes first because it is what a call gives as "kind"; the title only helps to match it
// with what the user sees in the editor.
QString EntryHead(const QString& id, const QString& title) { return id + " (\"" + title + "\" in the editor)"; }

void AddDescription(const QString& description, TMcpLines& lines) {
    const QString text = OneLine(description);
    if (!text.isEmpty()) lines << "    " + text;
}

}  // namespace

// Only the two number kinds leave the switch by break and reach the range below; the others return
// their text at once. A kind without a case of its own reads as plain "text", so a new kind needs
// a case here to be explained.
QString ValueKindText(const TSceneFieldDef& field) {
    QString text;
    switch (field.Kind) {
    case sfkInteger: text = "whole number"; break;
    case sfkNumber: text = "number"; break;
    case sfkBoolean: return "true or false";
    // Choices holds the options with a bar between them, so "left|right" becomes "one of: left |
    // right". The copy is needed because replace changes the string in place and field is const.
    case sfkChoice: return "one of: " + QString(field.Choices).replace("|", " | ");
    case sfkObject: return "name of an object of the scene";
    case sfkTag: return "a tag";
    case sfkZone: return "name of a zone of the scene";
    case sfkVariable: return "a variable of the room, or game.<name> for one of the game";
    case sfkTemplate: return "name of a template of the scene";
    case sfkControl: return "name of a control of the game";
    case sfkBehaviour: return "title of a behaviour";
    case sfkMusic: return "name of a music of the project";
    case sfkRoom: return "name of a scene, or \"(this room)\"";
    default: return "text";
    }
    // Equal limits, such as 0 and 0, stand for no range. A field limited to a single value would
    // therefore show none either.
    if (field.MinValue != field.MaxValue)
        text += QString(", %1 to %2").arg(NumberText(field.MinValue), NumberText(field.MaxValue));
    return text;
}

// Serves transitions, events and actions, which share one definition type. Each entry opens with a
// blank line, so the caller adds none after its heading.
void AddItemDefs(const std::vector<TSceneRuleDef>& defs, TMcpLines& lines) {
    for (const TSceneRuleDef& def : defs) {
        lines << "" << EntryHead(def.Id, def.Caption);
        AddDescription(def.Description, lines);
        AddFieldLines(def.Fields, lines);
    }
}

void BehavioursPage(TMcpLines& lines) {
    const TSceneComponentDefs defs = uSceneComponents::BehaviourDefs();
    lines << "# Behaviours of the objects of a scene" << ""
          << "A behaviour is ready-made logic that the Scene Editor attaches to an object: the generated code of the "
             "scene runs it every frame, with no code of the user's. scene_add_object and scene_set_object take "
             "behaviours in \"behaviours\", as a list of {\"kind\": ..., \"values\": {\"field\": value}}; a field "
             "left out keeps its default. get_resource of a scene shows the behaviours of each object.";
    // The categories are fixed as 0, 1 and 2. A behaviour with another number would not appear on
    // the page until this limit grows.
    for (std::int32_t category = 0; category <= 2; ++category) {
        lines << "" << "## " + uSceneComponents::BehaviourCategoryText(category);
        // The whole list is gone through once per category, which keeps the catalogue's order
        // inside each heading without sorting.
        for (const TSceneComponentDef& def : defs) {
            if (def.Category != category) continue;
            QString head = EntryHead(def.Id, def.Caption);
            // These conditions go on the head line, before the description, and can add up: a
            // behaviour may be for sprites only and also need the physics.
            if (def.SpritesOnly) head += ", sprites only";
            if (def.NeedsPhysics) head += ", needs the physics of the room on";
            if (def.OnePerObject) head += ", one per object";
            lines << "" << head;
            AddDescription(def.Description, lines);
            AddFieldLines(def.Fields, lines);
        }
    }
}

void StatesPage(TMcpLines& lines) {
    const TSceneRuleDefs transitions = uSceneComponents::TransitionDefs();
    const TSceneComponentDefs behaviours = uSceneComponents::BehaviourDefs();
    lines << "# State machine of an object of a scene" << ""
          << "An object can have states: in each of them some of its behaviours are on and the others off, and "
             "transitions take it to another state (\"patrol until the player is near, then chase\"). The generated "
             "code runs it with no code of the user's, and the user sees it in the States window of the Scene "
             "Editor. scene_set_object (and scene_add_object) take it whole in \"states\": the list replaces the "
             "machine the object had, and [] removes it. The object starts in the first state. get_resource of the "
             "scene shows the states of each object."
          << ""
          << "A state: {\"name\": \"Chase\", \"behaviours\": [\"chase\"], \"values\": {\"patrol.speed\": 90}, "
             "\"actions\": [{\"kind\": \"...\", \"values\": {}}], \"transitions\": [{\"kind\": \"...\", \"to\": "
             "\"Patrol\", \"values\": {}}]}. Only name is needed."
          << "- behaviours: the kinds of the object's behaviours that are on in the state; behaviours that no state "
             "names are left alone and keep working."
          << "- values: what the state changes of a behaviour while it lasts, as \"behaviour.field\": value, only "
             "for the fields listed below."
          << "- actions: what is done on entering the state, like the actions of a rule (the page \"rules\" lists "
             "them)."
          << "- transitions: what takes the object out of the state, with the target state's name in \"to\" next "
             "to \"kind\", not inside \"values\"."
          << "" << "## Transitions: what takes an object out of a state";
    AddItemDefs(transitions, lines);
    lines << "" << "## Fields a state can change, by behaviour";
    for (const TSceneComponentDef& def : behaviours) {
        // A behaviour with an empty ListName is left out here, even if some of its fields are
        // marked StateCanSet.
        if (def.ListName.isEmpty()) continue;
        QStringList fields;
        for (const TSceneFieldDef& field : def.Fields)
            if (field.StateCanSet) fields << field.Key;
        // A behaviour with no field that a state can set gets no line, although a state may still
        // switch it on and off, as the closing sentence says.
        if (!fields.isEmpty()) lines << "- " + def.Id + ": " + fields.join(", ");
    }
    lines << "A state can switch on and off any behaviour of the object that runs every frame; reference with name "
             "\"behaviours\" explains each field.";
}

void RulesPage(TMcpLines& lines) {
    const TSceneRuleDefs events = uSceneComponents::RuleEventDefs();
    const TSceneRuleDefs actions = uSceneComponents::RuleActionDefs();
    lines << "# Rules of a scene" << ""
          << "A rule is \"when this happens, do that\": one event and a list of actions, which the generated code of "
             "the scene runs with no code of the user's. The user sees the rules in Room logic, in the Scene Editor. "
             "scene_add_rule adds one, scene_set_rule changes one and scene_remove_rule removes one; get_resource of "
             "a scene lists them with their numbers. The event is {\"kind\": \"...\", \"values\": {\"field\": "
             "value}}, each action has the same shape, and a field left out keeps its default."
          << ""
          << "In an action, \"subject\" is the object the event is about (the one with Tag A in collide, the one "
             "that entered the zone) and \"other\" is the second one of a collide (Tag B). A rule that names a tag "
             "acts on every object with that tag. Templates are made with scene_add_template."
          << "" << "## Events: what fires a rule";
    // Events and actions are printed by the same call under two headings, so the heading is the
    // only thing that tells them apart on the page.
    AddItemDefs(events, lines);
    lines << "" << "## Actions: what a rule does";
    AddItemDefs(actions, lines);
}
