/*
 * Turns the rules, states, actions and transitions of a scene document into row texts, and writes
 * edits of those rows back into it. Edits find their item afresh by index, or by element id and
 * state index, mostly through ruleAt and stateAt, so they hold no pointer between calls. Field
 * definitions looked up by kind or behaviour id drive both directions, from the summaries to the
 * grid commits. Row order ties pairs of functions together: StateValueRows hands out the keys
 * CommitStateValues reads, and SwitchableBehaviours sets the order SetStateBehavioursOn expects.
 * The copied rule is the one thing kept here outside the document.
 */
#include "scenes/editor/uSceneLogicRows.h"

#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/editor/uSceneDialogHelpers.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace uSceneComponents;

namespace {
// With size 3 the indexes 0 to 2 pass; an empty list accepts none. Callers rely on it before
// indexing or erasing, and a -1 from a failed lookup is turned down too.
bool inRange(int index, size_t size) { return index >= 0 && index < static_cast<int>(size); }

// The pointer is borrowed: the document's list keeps ownership, so it must not be used after that
// rule is erased.
TSceneEvent* ruleAt(TSceneDocument& doc, int rule) {
    return inRange(rule, doc.events.size()) ? doc.events[rule].get() : nullptr;
}

// The element is handed out even when the state index is out of range, so a filled element does
// not prove that the state exists. Callers test the returned state first.
TSceneState* stateAt(TSceneDocument& doc, std::int32_t id, int state, TSceneElement** element = nullptr) {
    TSceneElement* e = doc.FindElement(id);
    if (element) *element = e;
    return (e && inRange(state, e->states.size())) ? e->states[state].get() : nullptr;
}

// A field missing from the values is looked up with its default as the fallback. The comparison
// with the default is by exact text: with skipDefaults and a default of "1", a stored "1.0" still
// appears.
QString summary(const TSceneRuleDef& def, const TSceneValues& values, bool skipDefaults) {
    QStringList parts;
    for (const TSceneFieldDef& f : def.Fields) {
        if (f.Hidden) continue;
        const QString v = uSceneTypes::ListValue(&values, f.Key, f.DefaultValue);
        if (!v.isEmpty() && !(skipDefaults && v == f.DefaultValue)) parts << v;
    }
    return parts.join(' ');
}

std::unique_ptr<TSceneEvent> copyRule(const TSceneEvent& source) {
    auto copy = std::make_unique<TSceneEvent>();
    copy->Assign(&source);
    return copy;
}

// An empty pointer means nothing has been copied. The static sits inside the function, so it is
// created on first use and shared by all documents.
std::unique_ptr<TSceneEvent>& clipboard() {
    static std::unique_ptr<TSceneEvent> rule;
    return rule;
}

// Exchanges two entries instead of shifting those between: in A B C D, index 0 with delta 2 gives
// C B A D and returns 2. With delta 1 or -1 this is a plain move by one place. A target past
// either end, or a delta of 0, changes nothing and returns -1.
template <typename List>
int moveItem(List& list, int index, int delta) {
    const int target = index + delta;
    if (!inRange(index, list.size()) || !inRange(target, list.size()) || delta == 0) return -1;
    std::swap(list[index], list[target]);
    return target;
}
}  // namespace

// Values equal to their defaults are left out, so a rule still at its defaults gives an empty text
// and RuleRowText shows the caption alone. A kind without a definition is shown as it is stored.
QString RuleSummary(const TSceneEvent& rule) {
    TSceneRuleDef def;
    return FindRuleEvent(rule.kind, def) ? summary(def, rule.values, true) : rule.kind;
}

// Unlike a rule's summary, this one keeps values that equal their defaults.
QString ActionSummary(const TSceneAction& action) {
    TSceneRuleDef def;
    return FindRuleAction(action.kind, def) ? summary(def, action.values, false) : action.kind;
}

QString RuleRowText(const TSceneEvent& rule) {
    TSceneRuleDef def;
    const QString caption = FindRuleEvent(rule.kind, def) ? def.Caption : rule.kind;
    const QString s = RuleSummary(rule);
    return s.isEmpty() ? caption : caption + ": " + s;
}

QString RuleRowSecondary(const TSceneEvent& rule) { return QString::number(rule.actions.size()); }

QString ActionRowText(int index, const TSceneAction& action) {
    TSceneRuleDef def;
    return QString("%1.  %2").arg(index + 1).arg(FindRuleAction(action.kind, def) ? def.Caption : action.kind);
}

// The new rule goes to the end with no values stored, so with two rules present the result is 2.
int AddRoomRule(TSceneDocument& doc, const QString& kind) {
    if (kind.isEmpty()) return -1;
    auto rule = std::make_unique<TSceneEvent>();
    rule->kind = kind;
    doc.events.push_back(std::move(rule));
    return static_cast<int>(doc.events.size()) - 1;
}

int AddRuleAction(TSceneDocument& doc, int rule, const QString& kind) {
    TSceneEvent* r = ruleAt(doc, rule);
    if (!r || kind.isEmpty()) return -1;
    auto action = std::make_unique<TSceneAction>();
    action->kind = kind;
    // This pairing alone gets a value stored up front: without it, a destroy action added to a
    // collide rule would start from the field's default target like any other action.
    if (SceneSameText(kind, "destroy") && SceneSameText(r->kind, "collide")) action->values.Add("target", "other");
    r->actions.push_back(std::move(action));
    return static_cast<int>(r->actions.size()) - 1;
}

int MoveRuleAction(TSceneDocument& doc, int rule, int action, int delta) {
    TSceneEvent* r = ruleAt(doc, rule);
    return r ? moveItem(r->actions, action, delta) : -1;
}

// Any negative action means the whole rule with its actions, so a -1 from a failed action lookup
// must not be passed on here. An action index that is too large returns false and leaves the rule
// alone. Later entries move down by one, which makes indexes held for them stale.
bool DeleteRuleOrAction(TSceneDocument& doc, int rule, int action) {
    TSceneEvent* r = ruleAt(doc, rule);
    if (!r) return false;
    if (action >= 0) {
        if (!inRange(action, r->actions.size())) return false;
        r->actions.erase(r->actions.begin() + action);
        return true;
    }
    doc.events.erase(doc.events.begin() + rule);
    return true;
}

// The definition has to be found before the grid is read, because its field list says which value
// each row stands for. A kind without a definition therefore stores nothing and returns false.
bool CommitRuleValues(TSceneDocument& doc, int rule, int action, const QStringList& rowValues) {
    TSceneEvent* r = ruleAt(doc, rule);
    if (!r) return false;
    TSceneRuleDef def;
    if (action < 0) return FindRuleEvent(r->kind, def) && SceneDialogHelpers::ReadValueGrid(rowValues, def.Fields, &r->values);
    if (!inRange(action, r->actions.size())) return false;
    TSceneAction& a = *r->actions[action];
    return FindRuleAction(a.kind, def) && SceneDialogHelpers::ReadValueGrid(rowValues, def.Fields, &a.values);
}

// A bad index leaves the earlier clipboard content in place; a good one replaces and frees it.
bool CopyRuleToClipboard(const TSceneDocument& doc, int rule) {
    if (!inRange(rule, doc.events.size())) return false;
    clipboard() = copyRule(*doc.events[rule]);
    return true;
}

bool RuleClipboardFilled() { return clipboard() != nullptr; }
void ClearRuleClipboard() { clipboard().reset(); }

// Copies once more instead of moving the rule out, so the clipboard stays filled and the same rule
// can be pasted repeatedly, also into another document.
int PasteRule(TSceneDocument& doc) {
    if (!clipboard()) return -1;
    doc.events.push_back(copyRule(*clipboard()));
    return static_cast<int>(doc.events.size()) - 1;
}

// The start mark comes from position alone, so moving or deleting the first state passes it to
// whichever state is then at index 0.
QString StateRowText(int index, const TSceneState& state) {
    return index == 0 ? state.name + "   (start)" : state.name;
}

// Two behaviours, three values and one transition read "2 on, 3 set / 1 out"; without values it is
// "2 on / 1 out".
QString StateRowSecondary(const TSceneState& state) {
    const int on = static_cast<int>(state.behaviours.size()), out = static_cast<int>(state.transitions.size());
    if (state.values.Count() == 0) return QString("%1 on / %2 out").arg(on).arg(out);
    return QString("%1 on, %2 set / %3 out").arg(on).arg(state.values.Count()).arg(out);
}

QString StateActionRowText(int index, const TSceneAction& action) {
    return QString("%1.  %2").arg(index + 1).arg(RuleActionLabel(action.kind));
}

QString TransitionRowText(int index, const TSceneTransition& transition) {
    return QString("%1.  %2").arg(index + 1).arg(TransitionLabel(transition.kind));
}

// A transition without a target reads "-> ?", as one added to an object with a single state does.
QString TransitionRowSecondary(const TSceneTransition& transition) {
    return "-> " + (transition.target.isEmpty() ? QString("?") : transition.target);
}

namespace {
// The first spelling of an id stays and keeps its place; later ones that SceneSameText treats as
// equal are dropped.
void addOnce(QStringList& list, const QString& id) {
    for (const QString& have : list)
        if (SceneSameText(have, id)) return;
    list << id;
}
}  // namespace

// The object's own listed behaviours come first, then ids its states name. The second pass keeps a
// row for a behaviour that a state names but the object no longer has, so it can still be switched
// off. Changing this order would make SetStateBehavioursOn apply rows to the wrong behaviours.
QStringList SwitchableBehaviours(const TSceneElement& element) {
    QStringList list;
    for (const auto& c : element.components) {
        TSceneComponentDef def;
        if (FindBehaviourDef(c->kind, def) && !def.ListName.isEmpty()) addOnce(list, def.Id);
    }
    QStringList named;
    element.CollectStateBehaviours(named);
    for (const QString& id : named) addOnce(list, id);
    return list;
}

// Here the second source is the values stored in this one state, and an id without a definition is
// left out because it has no fields to show.
QStringList StateValueBehaviours(const TSceneElement& element, const TSceneState& state) {
    QStringList list;
    for (const auto& c : element.components) {
        TSceneComponentDef def;
        if (FindBehaviourDef(c->kind, def) && !def.ListName.isEmpty()) addOnce(list, def.Id);
    }
    for (const auto& entry : state.values.Items) {
        const int dot = entry.Name.indexOf('.');
        TSceneComponentDef def;
        // An entry "walk.speed" yields the id "walk"; a name without a dot, or starting with one,
        // names no behaviour.
        if (dot > 0 && FindBehaviourDef(entry.Name.left(dot), def)) addOnce(list, def.Id);
    }
    return list;
}

// Starts one above the number of states and climbs past names in use: with "state 1" and "state 3"
// the first try, "state 3", is taken, so the result is "state 4".
QString NewStateName(const TSceneElement& element) {
    int n = static_cast<int>(element.states.size()) + 1;
    while (element.FindState(QString("state %1").arg(n))) ++n;
    return QString("state %1").arg(n);
}

int AddObjectState(TSceneDocument& doc, std::int32_t id) {
    TSceneElement* e = doc.FindElement(id);
    if (!e) return -1;
    e->AddState(NewStateName(*e));
    return static_cast<int>(e->states.size()) - 1;
}

bool DeleteObjectState(TSceneDocument& doc, std::int32_t id, int state) {
    TSceneElement* e = nullptr;
    if (!stateAt(doc, id, state, &e)) return false;
    e->states.erase(e->states.begin() + state);
    return true;
}

int MoveObjectState(TSceneDocument& doc, std::int32_t id, int state, int delta) {
    TSceneElement* e = doc.FindElement(id);
    return e ? moveItem(e->states, state, delta) : -1;
}

// The name is trimmed first, so " run " is stored as "run". An empty, unchanged or already used
// name is refused, and the check for use has to come before the assignment, or the state would
// find itself.
bool RenameObjectState(TSceneDocument& doc, std::int32_t id, int state, const QString& text) {
    TSceneElement* e = nullptr;
    TSceneState* s = stateAt(doc, id, state, &e);
    const QString name = SceneTrim(text);
    if (!s || name.isEmpty() || name == s->name || e->FindState(name)) return false;
    // This must be a copy, since the loop below still needs the old name after the state has the
    // new one. The loop covers the renamed state too, so its transitions to itself follow.
    const QString old = s->name;
    s->name = name;
    for (const auto& other : e->states)
        for (const auto& t : other->transitions)
            if (t->target == old) t->target = name;
    return true;
}

// Rows and keys are appended in pairs, so row i edits keys[i]; a field skipped for one must be
// skipped for the other.
SceneDialogHelpers::TSceneValueRows StateValueRows(const TSceneDocument* doc, const TSceneElement& element,
                                                   const TSceneState& state,
                                                   const SceneDialogHelpers::TSceneChoiceSources& sources,
                                                   QStringList& keys) {
    SceneDialogHelpers::TSceneValueRows rows;
    keys.clear();
    for (const QString& id : StateValueBehaviours(element, state)) {
        TSceneComponentDef def;
        if (!FindBehaviourDef(id, def)) continue;
        const TSceneComponent* own = element.FindComponent(def.Id);
        for (const TSceneFieldDef& f : def.Fields) {
            if (!f.StateCanSet) continue;
            const QString ownValue = own ? own->GetValue(f.Key, f.DefaultValue) : QString("not on it");
            QStringList choices;
            SceneDialogHelpers::FillValueChoices(doc, f, choices, sources);
            // The empty entry lets the user take a value back out of the state. It is added only
            // to a filled list, as otherwise a field without choices would turn into a pick list
            // holding nothing else.
            if (!choices.isEmpty()) choices.prepend(QString());
            rows.push_back({QString("%1 \u00b7 %2  [%3]").arg(def.Caption, f.Caption, ownValue),
                            state.GetBehaviourValue(def.Id, f.Key), choices, !choices.isEmpty()});
            keys << def.Id + "." + f.Key;
        }
    }
    return rows;
}

// Empty text passes for any field, since it means the state sets no value. A behaviour or key
// without a definition passes as well, because there is nothing to check it against.
bool StateValueAccepted(const TSceneDocument& doc, const QString& behaviour, const QString& key, const QString& value) {
    if (value.isEmpty()) return true;
    TSceneComponentDef def;
    if (!FindBehaviourDef(behaviour, def)) return true;
    for (const TSceneFieldDef& f : def.Fields) {
        if (f.Key != key) continue;
        if (f.Kind == sfkInteger || f.Kind == sfkNumber) {
            bool ok = false;
            const double v = value.toDouble(&ok);
            for (QChar c : value)
                if (!(c.isDigit() || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) ok = false;
            if (!ok || !std::isfinite(v)) return false;
            // Limits count only when the minimum is below the maximum, so 0 and 0 mean no limits.
            // Both ends are included: with 0 to 400, 400 passes and 401 does not.
            return !(f.MinValue < f.MaxValue) || (v >= f.MinValue && v <= f.MaxValue);
        }
        if (f.Kind == sfkBoolean || f.Kind == sfkChoice || f.Kind == sfkControl) {
            QStringList choices;
            SceneDialogHelpers::FillValueChoices(&doc, f, choices);
            for (const QString& c : choices)
                if (SceneSameText(c, value)) return true;
            return false;
        }
        return true;
    }
    return true;
}

// Rows are judged one by one, so a refused row does not hold back the others: with three changed
// rows and one refused, two are stored, the result is true and refused is true as well. Surplus
// entries in the longer list are ignored.
bool CommitStateValues(TSceneDocument& doc, std::int32_t id, int state, const QStringList& keys,
                       const QStringList& rowValues, bool& refused) {
    refused = false;
    TSceneState* s = stateAt(doc, id, state);
    if (!s) return false;
    bool stored = false;
    for (int i = 0; i < keys.size() && i < rowValues.size(); ++i) {
        const int dot = keys[i].indexOf('.');
        if (dot <= 0) continue;
        const QString behaviour = keys[i].left(dot), key = keys[i].mid(dot + 1);
        const QString value = SceneTrim(rowValues[i]);
        // Unchanged rows are skipped before the check, so a stored value that would not pass today
        // is neither refused nor counted as a change.
        if (value == s->GetBehaviourValue(behaviour, key)) continue;
        if (!StateValueAccepted(doc, behaviour, key, value)) {
            refused = true;
            continue;
        }
        s->SetBehaviourValue(behaviour, key, value);
        stored = true;
    }
    return stored;
}

int AddStateAction(TSceneDocument& doc, std::int32_t id, int state, const QString& kind) {
    TSceneState* s = stateAt(doc, id, state);
    if (!s || kind.isEmpty()) return -1;
    auto action = std::make_unique<TSceneAction>();
    action->kind = kind;
    s->actions.push_back(std::move(action));
    return static_cast<int>(s->actions.size()) - 1;
}

int AddStateTransition(TSceneDocument& doc, std::int32_t id, int state, const QString& kind) {
    TSceneElement* e = nullptr;
    TSceneState* s = stateAt(doc, id, state, &e);
    if (!s || kind.isEmpty()) return -1;
    auto t = std::make_unique<TSceneTransition>();
    t->kind = kind;
    // The target starts as the first state in order that is not this one: with idle, run and jump,
    // a transition from idle gets run, and one from run gets idle. In an object with one state it
    // stays empty.
    for (const auto& other : e->states)
        if (other.get() != s) {
            t->target = other->name;
            break;
        }
    s->transitions.push_back(std::move(t));
    return static_cast<int>(s->transitions.size()) - 1;
}

// The two lists are numbered separately, so index 0 can be valid in both and the flag alone
// decides which entry goes.
bool DeleteStateEntry(TSceneDocument& doc, std::int32_t id, int state, bool transition, int index) {
    TSceneState* s = stateAt(doc, id, state);
    if (!s) return false;
    if (transition) {
        if (!inRange(index, s->transitions.size())) return false;
        s->transitions.erase(s->transitions.begin() + index);
    } else {
        if (!inRange(index, s->actions.size())) return false;
        s->actions.erase(s->actions.begin() + index);
    }
    return true;
}

int MoveStateEntry(TSceneDocument& doc, std::int32_t id, int state, bool transition, int index, int delta) {
    TSceneState* s = stateAt(doc, id, state);
    if (!s) return -1;
    return transition ? moveItem(s->transitions, index, delta) : moveItem(s->actions, index, delta);
}

bool CommitStateEntryValues(TSceneDocument& doc, std::int32_t id, int state, bool transition, int index,
                            const QStringList& rowValues) {
    TSceneState* s = stateAt(doc, id, state);
    // The range is checked against the list the flag selects, before either branch dereferences an
    // entry.
    if (!s || !inRange(index, transition ? s->transitions.size() : s->actions.size())) return false;
    TSceneRuleDef def;
    if (transition) {
        TSceneTransition& t = *s->transitions[index];
        return FindTransitionDef(t.kind, def) && SceneDialogHelpers::ReadValueGrid(rowValues, def.Fields, &t.values);
    }
    TSceneAction& a = *s->actions[index];
    return FindRuleAction(a.kind, def) && SceneDialogHelpers::ReadValueGrid(rowValues, def.Fields, &a.values);
}

// Setting the same target again returns false, so it does not count as an edit. The text is stored
// as given, without looking for a state of that name.
bool SetTransitionTarget(TSceneDocument& doc, std::int32_t id, int state, int index, const QString& target) {
    TSceneState* s = stateAt(doc, id, state);
    if (!s || !inRange(index, s->transitions.size()) || s->transitions[index]->target == target) return false;
    s->transitions[index]->target = target;
    return true;
}

bool SetStateBehavioursOn(TSceneDocument& doc, std::int32_t id, int state, const QStringList& rowValues) {
    TSceneElement* e = nullptr;
    TSceneState* s = stateAt(doc, id, state, &e);
    if (!s) return false;
    // Taken once before the loop, because the list also depends on the behaviours the states name.
    // Building it again after a removal could shift the later rows.
    const QStringList ids = SwitchableBehaviours(*e);
    bool changed = false;
    for (int i = 0; i < std::min<qsizetype>(ids.size(), rowValues.size()); ++i) {
        const bool on = SceneSameText(SceneTrim(rowValues[i]), "true");
        const auto it = std::find_if(s->behaviours.begin(), s->behaviours.end(),
                                     [&](const QString& b) { return SceneSameText(b, ids[i]); });
        // Skips a row when the wish and the stored list agree, which prevents double entries and
        // ensures that the erase below has a valid position. Behaviours beyond the last given row
        // stay as they are.
        if (on == (it != s->behaviours.end())) continue;
        if (on) s->behaviours << ids[i];
        else s->behaviours.erase(it);
        changed = true;
    }
    return changed;
}
