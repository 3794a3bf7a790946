// Behaviours, rule events and actions, transitions and state machines as the
// AI gives them ({"kind": ..., "values": {...}}), checked against the
// catalogue before anything of the object is touched.
#include "ai/uMcpResourcesSceneEdit.h"

#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/model/uSceneTypes.h"

#include <cmath>

namespace {

// Turns the JSON form of behaviours, rule events and actions, transitions and states into scene
// values, looking up kinds and fields in the uSceneComponents catalogue. CheckCatalogueValue is
// the one check of a value; behaviours and rule items reach it through ReadValue, the values of a
// state directly. ApplyBehaviours and ApplyStates build a complete new list and move it into the
// element as their last step, so a refusal leaves the old list there. Success is read from the
// error text being empty, so it must come in empty. States are checked against the components the
// element holds at that moment, so new behaviours have to be applied before states that use them.
const TSceneComponentDef* BehaviourDef(const QString& kind) {
    for (const auto& def : uSceneComponents::BehaviourDefs())
        if (SceneSameText(def.Id, kind)) return &def;
    return nullptr;
}

// Field keys are compared exactly, case included, while kinds go through SceneSameText. The
// pointer returned points into the list passed in, so it lives no longer than that list.
const TSceneFieldDef* FieldOf(const TSceneFieldDefs& fields, const QString& key) {
    for (const auto& f : fields)
        if (f.Key == key) return &f;
    return nullptr;
}

// Builds the field names for the refusals. With onlyState the test is StateCanSet alone and Hidden
// is not looked at; without it the hidden fields are left out.
QString FieldList(const TSceneFieldDefs& fields, bool onlyState) {
    QStringList keys;
    for (const auto& f : fields)
        if (onlyState ? f.StateCanSet : !f.Hidden) keys << f.Key;
    return keys.isEmpty() ? QString(onlyState ? "(none)" : "(it has no fields)") : keys.join(", ");
}

// Reads a "values" object's entry into "<field>=<value>".
bool ReadValue(QString& error, const QString& owner, const TSceneFieldDef& field, const McpJson& value,
               TSceneValues& values) {
    // ScalarText turns a number or a boolean into text first, so 90 and "90" go through the same
    // check.
    QString text;
    if (!ScalarText(value, text)) {
        error = owner + "." + field.Key + " must be a text, a number or true/false.";
        return false;
    }
    // The check may rewrite text, so what is added below is the normalised form and not the one
    // given. Since failure is seen by a non-empty error, text left there by an earlier step would
    // make a good value fail.
    CheckCatalogueValue(error, owner, field, text);
    if (!error.isEmpty()) return false;
    values.Add(field.Key, text);
    return true;
}

}  // namespace

// Checks a text against the kind of its field and rewrites it in place to the form that is stored.
// On a refusal the value stays as it came and only the error is set.
void CheckCatalogueValue(QString& error, const QString& owner, const TSceneFieldDef& field, QString& value) {
    const QString name = owner + "." + field.Key;
    switch (field.Kind) {
    case sfkInteger:
    case sfkNumber: {
        double d = 0;
        // The test for a finite number has to come before the range test: every comparison with
        // NaN is false, so NaN would pass as being within the range.
        if (!uSceneTypes::TryParseNumber(value, d) || !std::isfinite(d)) {
            error = name + " must be a number, not \"" + value + "\".";
            return;
        }
        // The tolerance lets a number that is whole but for rounding noise through: 3.0000000001
        // is 1e-10 from 3 and passes, 2.5 is 0.5 from a whole number and is refused.
        if (field.Kind == sfkInteger && std::fabs(d - std::round(d)) > 1e-9) {
            error = name + " must be a whole number.";
            return;
        }
        // Equal bounds mean that the field has no range, so a field with 0 and 0 takes any finite
        // number. With different bounds both ends are allowed: for 0 to 100, 100 passes and 100.5
        // does not.
        if (field.MinValue != field.MaxValue && (d < field.MinValue || d > field.MaxValue)) {
            error = name + " must be between " + NumberText(field.MinValue) + " and " + NumberText(field.MaxValue) + ".";
            return;
        }
        value = NumberText(d);
        return;
    }
    case sfkBoolean: {
        // Spaces around the word and its case are forgiven, and the stored text is the cleaned
        // one: " TRUE " becomes "true".
        const QString t = value.trimmed().toLower();
        if (t != "true" && t != "false") {
            error = name + " must be true or false.";
            return;
        }
        value = t;
        return;
    }
    case sfkChoice:
        // A choice is only checked, not rewritten: the text is kept with the spelling it was given
        // in. The choices are split into a list just for the refusal.
        if (uSceneComponents::ChoiceIndex(field.Choices, value) < 0) {
            QStringList choices;
            uSceneComponents::SplitChoices(field.Choices, choices);
            error = name + " must be one of: " + choices.join(" | ") + ".";
        }
        return;
    default: return;  // any text, kept as given: the generated code quotes it
    }
}

// Reads one {"kind", "values"} object. Values are emptied first, so nothing the caller had in them
// survives. The id is set as soon as the kind is known and may therefore be filled even when a
// value is refused afterwards. Other keys of the item are not looked at, which lets ApplyStates
// read "to" from the same object.
void ReadCatalogueItem(QString& error, const McpJson& item, TCatalogueItemKind kind, TSceneValues& values,
                       QString& id) {
    values.Clear();
    const char* noun = kind == TCatalogueItemKind::Event ? "event" : kind == TCatalogueItemKind::Action ? "action"
                                                                                                        : "transition";
    const char* page = kind == TCatalogueItemKind::Transition ? "states" : "rules";
    if (!item.is_object()) {
        error = QString("The %1 must be an object like {\"kind\": \"...\", \"values\": {}}.").arg(noun);
        return;
    }
    // The three catalogues share one type, so after this choice events, actions and transitions
    // follow the same path; noun and page only change the wording of the refusals.
    const TSceneRuleDefs& defs = kind == TCatalogueItemKind::Event    ? uSceneComponents::RuleEventDefs()
                                 : kind == TCatalogueItemKind::Action ? uSceneComponents::RuleActionDefs()
                                                                      : uSceneComponents::TransitionDefs();
    const QString given = ArgText(item, "kind");
    const TSceneRuleDef* def = nullptr;
    // The test of def makes the first match win although the loop runs to the end. An empty kind
    // is kept from matching anything and ends in the refusal below.
    for (const auto& d : defs)
        if (!def && !given.isEmpty() && SceneSameText(d.Id, given)) def = &d;
    if (!def) {
        error = QString("There is no %1 of kind \"%2\". reference with name \"%3\" lists them.").arg(noun, given, page);
        return;
    }
    // The id stored is the catalogue's spelling, so later comparisons don't depend on how the kind
    // was typed.
    id = def->Id;
    const McpJson* v = GivenArg(item, "values");
    // No values, or null, is a valid item: only fields that were given are put into values, and
    // nothing is filled in for the others.
    if (!v) return;
    if (!v->is_object()) {
        error = QString("\"values\" of the %1 \"%2\" must be an object.").arg(noun, id);
        return;
    }
    for (const auto& [k, value] : v->items()) {
        const QString key = QString::fromStdString(k);
        const TSceneFieldDef* field = FieldOf(def->Fields, key);
        // A hidden field is refused just like an unknown one, and FieldList with false leaves it
        // out of the names offered.
        if (!field || field->Hidden) {
            error = QString("The %1 \"%2\" has no field \"%3\". Its fields: %4.")
                        .arg(noun, id, key, FieldList(def->Fields, false));
            return;
        }
        if (!ReadValue(error, id, *field, value, values)) return;
    }
}

// The list replaces all the behaviours of the element: one that is not in it is removed, and an
// empty list removes them all.
void ApplyBehaviours(QString& error, TSceneElement& element, const McpJson& list) {
    std::vector<std::unique_ptr<TSceneComponent>> read;
    for (const McpJson& item : list) {
        if (!item.is_object()) {
            error = "Each behaviour must be an object like {\"kind\": \"patrol\", \"values\": {}}.";
            return;
        }
        const QString kind = ArgText(item, "kind");
        const TSceneComponentDef* def = kind.isEmpty() ? nullptr : BehaviourDef(kind);
        if (!def) {
            error = "There is no behaviour of kind \"" + kind + "\". reference with name \"behaviours\" lists them.";
            return;
        }
        if (def->SpritesOnly && element.kind != ekSprite) {
            error = "The behaviour \"" + def->Id + "\" only works on a sprite.";
            return;
        }
        // Both sides are catalogue ids, so two spellings that found the same definition still
        // count as a duplicate.
        for (const auto& c : read)
            if (c->kind == def->Id) {
                error = "An object can have only one \"" + def->Id + "\" behaviour.";
                return;
            }
        auto c = std::make_unique<TSceneComponent>();
        c->kind = def->Id;
        const auto enabled = item.find("enabled");
        // Only a JSON false switches the behaviour off. A missing key, null or a value of another
        // type leaves it enabled.
        c->enabled = enabled == item.end() || !enabled->is_boolean() || enabled->get<bool>();
        if (const McpJson* v = GivenArg(item, "values")) {
            if (!v->is_object()) {
                error = "\"values\" of the behaviour \"" + def->Id + "\" must be an object.";
                return;
            }
            for (const auto& [k, value] : v->items()) {
                const QString key = QString::fromStdString(k);
                const TSceneFieldDef* field = FieldOf(def->Fields, key);
                if (!field) {
                    error = "The behaviour \"" + def->Id + "\" has no field \"" + key +
                            "\". Its fields: " + FieldList(def->Fields, false) + ".";
                    return;
                }
                if (!ReadValue(error, def->Id, *field, value, c->values)) return;
            }
        }
        read.push_back(std::move(c));
    }
    // The only write to the element. The old components are freed here, so pointers to them must
    // not be kept across this call.
    element.components = std::move(read);
}

// Replaces the state machine of an element in two passes: the first reads each state on its own,
// the second matches the targets of the transitions with the names of the states.
void ApplyStates(QString& error, TSceneDocument& doc, TSceneElement& element, const McpJson& list) {
    if (!list.is_array()) {
        error = "states must be a list like [{\"name\": \"idle\", \"behaviours\": [], \"transitions\": [{\"kind\": "
                "\"...\", \"to\": \"chase\"}]}]. [] removes the state machine.";
        return;
    }
    // The layer is wanted only for its isDecor flag. If the element is not found in the document
    // it stays null and the decoration test is skipped.
    TSceneLayer* layer = nullptr;
    doc.FindElement(element.id, &layer);
    // An empty list passes for any element, so states can still be cleared from a path or from an
    // object in a decoration layer.
    if (!list.empty() && (element.kind == ekPath || (layer && layer->isDecor))) {
        error = "A path or an object of a decoration layer cannot have states. " + element.DisplayName() + " cannot.";
        return;
    }
    // The behaviours a state may name: those the element has whose definition has a ListName. The
    // enabled flag plays no part, so a behaviour that is switched off can be named too.
    QStringList switchable;
    for (const auto& c : element.components) {
        const TSceneComponentDef* def = BehaviourDef(c->kind);
        if (def && !def->ListName.isEmpty() && !switchable.contains(def->Id)) switchable << def->Id;
    }
    const QString has = switchable.isEmpty() ? QString("(none)") : switchable.join(", ");
    std::vector<std::unique_ptr<TSceneState>> states;
    const QStringList keys{"name", "behaviours", "values", "actions", "transitions"};
    int number = 0;
    for (const McpJson& item : list) {
        ++number;
        if (!item.is_object()) {
            error = QString::asprintf("State %d must be an object like {\"name\": \"idle\"}.", number);
            return;
        }
        for (const auto& [k, value] : item.items())
            if (!keys.contains(QString::fromStdString(k))) {
                error = QString("State %1: \"%2\" is not a field of a state. Its fields: name, behaviours, values, "
                                "actions and transitions.")
                            .arg(number)
                            .arg(QString::fromStdString(k));
                return;
            }
        auto state = std::make_unique<TSceneState>();
        state->name = ArgText(item, "name");
        if (state->name.isEmpty()) {
            error = QString::asprintf("State %d has no name.", number);
            return;
        }
        // Names are compared in the same way as the targets in the second pass, so a target can't
        // match two states.
        for (const auto& s : states)
            if (SceneSameText(s->name, state->name)) {
                error = "Two states are called \"" + state->name +
                        "\": transitions go to a state by its name, so each needs its own.";
                return;
            }
        const QString prefix = "State \"" + state->name + "\"";
        if (const McpJson* v = GivenArg(item, "behaviours")) {
            if (!v->is_array()) {
                error = prefix + ": behaviours must be a list of kinds, like [\"patrol\"].";
                return;
            }
            for (const McpJson& b : *v) {
                // An entry that is not a text becomes an empty id and is looked up like any other,
                // so there is no separate message for a wrong type.
                const QString id = b.is_string() ? QString::fromStdString(b.get<std::string>()).trimmed().toLower()
                                                 : QString();
                const auto at = std::find_if(switchable.begin(), switchable.end(),
                                             [&id](const QString& s) { return SceneSameText(s, id); });
                if (at == switchable.end()) {
                    error = prefix + ": the object has no behaviour \"" + id + "\" that a state can switch on. It "
                                                                              "has: " + has + ".";
                    return;
                }
                // A behaviour named twice is taken once without an error, and the spelling kept is
                // the one in switchable.
                if (!state->behaviours.contains(*at)) state->behaviours << *at;
            }
        }
        if (const McpJson* v = GivenArg(item, "values")) {
            if (!v->is_object()) {
                error = prefix + ": values must be an object like {\"patrol.speed\": 90}.";
                return;
            }
            for (const auto& [k, value] : v->items()) {
                const QString key = QString::fromStdString(k);
                // Splits at the first dot: "patrol.speed" has it at 6, giving the behaviour
                // "patrol" and the field "speed". Without a dot (-1) or with one at the start (0)
                // the behaviour stays empty and the key is refused.
                const int point = static_cast<int>(key.indexOf('.'));
                const QString behaviour = point > 0 ? key.left(point).toLower() : QString();
                const TSceneComponentDef* def = behaviour.isEmpty() ? nullptr : BehaviourDef(behaviour);
                // The behaviour must be one the object has, but it need not be in this state's own
                // "behaviours" list.
                if (!def || !switchable.contains(def->Id)) {
                    error = prefix + ": \"" + key + "\" is not a value of a state. A value is \"behaviour.field\", "
                                                     "such as \"patrol.speed\", of a behaviour the object has: " +
                            has + ".";
                    return;
                }
                const TSceneFieldDef* field = FieldOf(def->Fields, key.mid(point + 1));
                if (!field || !field->StateCanSet) {
                    error = prefix + ": \"" + key + "\" is not a field a state can change. Of " + def->Id +
                            ", a state can change: " + FieldList(def->Fields, true) + ".";
                    return;
                }
                QString text;
                if (!ScalarText(value, text)) {
                    error = prefix + ": " + key + " must be a text, a number or true/false.";
                    return;
                }
                // Called directly and not through ReadValue, because the text goes to
                // SetBehaviourValue under both the behaviour and the field, and the refusal gets
                // the name of the state in front.
                CheckCatalogueValue(error, def->Id, *field, text);
                if (!error.isEmpty()) {
                    error = prefix + ": " + error;
                    return;
                }
                state->SetBehaviourValue(def->Id, field->Key, text);
            }
        }
        if (const McpJson* v = GivenArg(item, "actions")) {
            if (!v->is_array()) {
                error = prefix + ": actions must be a list like [{\"kind\": \"sfx\", \"values\": {}}].";
                return;
            }
            int n = 0;
            // n counts from 1 and serves the message only. An action joins the state after it has
            // been read without error.
            for (const McpJson& a : *v) {
                ++n;
                auto action = std::make_unique<TSceneAction>();
                ReadCatalogueItem(error, a, TCatalogueItemKind::Action, action->values, action->kind);
                if (!error.isEmpty()) {
                    error = prefix + QString(", action %1: ").arg(n) + error;
                    return;
                }
                state->actions.push_back(std::move(action));
            }
        }
        if (const McpJson* v = GivenArg(item, "transitions")) {
            if (!v->is_array()) {
                error = prefix + ": transitions must be a list like [{\"kind\": \"...\", \"to\": \"chase\", "
                                 "\"values\": {}}].";
                return;
            }
            int n = 0;
            for (const McpJson& t : *v) {
                ++n;
                auto transition = std::make_unique<TSceneTransition>();
                ReadCatalogueItem(error, t, TCatalogueItemKind::Transition, transition->values, transition->kind);
                if (!error.isEmpty()) {
                    error = prefix + QString(", transition %1: ").arg(n) + error;
                    return;
                }
                // The target is kept as typed for now: the state it names may come later in the
                // list and not have been read yet.
                transition->target = ArgText(t, "to");
                if (transition->target.isEmpty()) {
                    error = prefix + QString(", transition %1: \"to\" is missing: the name of the state it goes to.")
                                         .arg(n);
                    return;
                }
                state->transitions.push_back(std::move(transition));
            }
        }
        states.push_back(std::move(state));
    }
    // With every name known, a transition may go forwards, backwards or to its own state. Doing
    // this inside the loop above would refuse each target that comes later in the list.
    QStringList names;
    for (const auto& s : states) names << s->name;
    for (const auto& s : states) {
        int n = 0;
        for (const auto& t : s->transitions) {
            ++n;
            const auto at = std::find_if(names.begin(), names.end(),
                                         [&t](const QString& name) { return SceneSameText(name, t->target); });
            if (at == names.end()) {
                error = QString("State \"%1\", transition %2: it goes to a state called \"%3\", and there is none. "
                                "The states: %4.")
                            .arg(s->name)
                            .arg(n)
                            .arg(t->target, names.join(", "));
                return;
            }
            // The target takes the spelling of the state's own name, so both texts are identical
            // from here on.
            t->target = *at;
        }
    }
    // The element changes only here, after both passes. For [] the vector is empty, and that
    // removes the state machine.
    element.states = std::move(states);
}
