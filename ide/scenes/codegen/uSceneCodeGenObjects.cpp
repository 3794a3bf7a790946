// Object programs as data: the behaviours of each object, the room's
// templates and the state machines, as sections 10 to 12 of a room record.
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeGenData.h"
#include "scenes/catalogue/uSceneComponents.h"

#include <algorithm>

namespace uSceneCodeGen {
namespace {
// A count byte filled in afterwards; more than 255 is the caller's error.
void PatchCount(TSceneWorldWriter& w, std::int32_t at, qsizetype n) {
    w.PatchByte(at, static_cast<std::int32_t>(std::min<qsizetype>(n, 255)));
}

// Only the list's entries are trimmed, so text has to come in trimmed.
bool ListHasText(const QStringList& list, const QString& text) {
    for (const QString& t : list)
        if (SceneSameText(SceneTrim(t), text)) return true;
    return false;
}

// The catalogue's own definition, not a copy: every object asks for one.
const TSceneComponentDef* DefOf(const QString& id) {
    // The result points into the catalogue's own list and is null for an unknown id, which callers
    // must test for.
    const int n = BehaviourNumber(id);
    return n < 0 ? nullptr : &uSceneComponents::BehaviourDefs()[static_cast<size_t>(n)];
}

// A switchable behaviour: the room uses it and a loaded room keeps a list of
// its objects.
const TSceneComponentDef* Switchable(const QString& id, const QStringList& roomBehaviours) {
    const TSceneComponentDef* def = DefOf(id);
    return def && FeatureListHas(roomBehaviours, def->Id) && !def->ListName.isEmpty() ? def : nullptr;
}

// Field is an index into Def->Fields, and Def points into the catalogue, so neither is owned here.
struct TChangedValue {
    const TSceneComponentDef* Def;
    int Field = 0;
};

// The kind is a number from WayOutKind and decides which fields follow it. The variable is read
// only for kind 2, where it must not be null; CollectWayOuts makes sure of that.
void PutWayOutFields(TSceneWorldWriter& w, int kind, const TSceneRuleDef& def,
                     const TSceneTransition& tr, const TSceneVariable* variable) {
    const auto get = [&](const QString& key) { return uSceneComponents::RuleFieldValue(def, tr.values, key); };
    switch (kind) {
    // A missing or unreadable time counts as 2 seconds, and the floor of 0.01 keeps it above zero:
    // "0" and "-1" both go out as 0.01.
    case 0: w.PutNumber(std::max(0.01, NumberOr(get("seconds"), 2))); break;
    case 1: w.PutText(SceneTrim(get("tag"))); break;
    case 2:
        w.PutText(variable->name);
        // The operator goes as its place in the list, so "<=" is 3. One that is not found becomes
        // 0, the place of "==".
        w.PutByte(std::max(0, uSceneComponents::ChoiceIndex("==|!=|<|<=|>|>=", get("op"))));
        WriteVariableValue(w, *variable, get("value"));
        break;
    default:
        w.PutText(SceneTrim(get("target")));
        w.PutNumber(NumberOr(get("dist"), 64));
        w.PutBool(get("mode") == "farther than");
        break;
    }
}

// The place in this list is the byte written to the record, from 0 for timer to 3 for near, so
// reordering it would change what existing numbers mean. An unknown kind gives -1.
int WayOutKind(const QString& kind) {
    static const QStringList kinds = {"timer", "touch", "var", "near"};
    for (int i = 0; i < kinds.size(); ++i)
        if (SceneSameText(kinds[i], kind)) return i;
    return -1;
}

// The ways out of one state that go into the table: "" or the error.
QString CollectWayOuts(const TSceneDocument& scene, const TSceneElement& e, const TSceneState& state,
                       std::vector<const TSceneTransition*>& kept, std::vector<const TSceneVariable*>& variables) {
    // A transition that cannot work is skipped without an error: an unknown kind, a target state
    // the element lacks, an empty tag or target, a variable that does not exist. Only a variable
    // that exists but is not a game one stops the whole table with a reason.
    for (const auto& tr : state.transitions) {
        TSceneRuleDef def;
        const int kind = WayOutKind(tr->kind);
        if (kind < 0 || !uSceneComponents::FindTransitionDef(tr->kind, def) || e.IndexOfState(SceneTrim(tr->target)) < 0)
            continue;
        const auto get = [&](const QString& key) { return SceneTrim(uSceneComponents::RuleFieldValue(def, tr->values, key)); };
        if ((kind == 1 && get("tag").isEmpty()) || (kind == 3 && get("target").isEmpty())) continue;
        const TSceneVariable* variable = nullptr;
        if (kind == 2) {
            bool isGame = false;
            variable = FindVariableRef(&scene, get("variable"), isGame);
            if (!variable) continue;
            if (!isGame)
                return "state \"" + state.name + "\": the transition on " + get("variable") +
                       " does not run as data yet: only game variables do";
        }
        // Both lists grow together, so variables[i] belongs to kept[i] and is null for kinds other
        // than 2. The pointers are borrowed from the scene.
        kept.push_back(tr.get());
        variables.push_back(variable);
    }
    return {};
}
}  // namespace

// The number is the behaviour's position in the catalogue. The records and the generated branches
// both use it, so they have to be made from the same catalogue: a definition inserted in the
// middle shifts the numbers after it.
int BehaviourNumber(const QString& id) {
    const TSceneComponentDefs& defs = uSceneComponents::BehaviourDefs();
    for (size_t i = 0; i < defs.size(); ++i)
        if (SceneSameText(defs[i].Id, id)) return static_cast<int>(i);
    return -1;
}

// The position in Fields, or -1. It is stored in the state tables and compared in SceneBehGet and
// SceneBehPut, so the order of a definition's fields matters as well.
int BehaviourFieldIndex(const TSceneComponentDef& def, const QString& name) {
    for (size_t i = 0; i < def.Fields.size(); ++i)
        if (SceneSameText(def.Fields[i].Key, name)) return static_cast<int>(i);
    return -1;
}

namespace {
// The test against 127 is needed beside isLetter, which also accepts letters outside ASCII: "é" is
// a letter but is refused here.
bool IsIdent(const QString& t) {
    if (t.isEmpty() || !(t[0].isLetter() || t[0] == '_') || t[0].unicode() > 127) return false;
    for (const QChar c : t)
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == '_')) return false;
    return true;
}
}  // namespace

// Splits "$spr.alpha = 0.5" into alpha and 0.5; the 5 is the length of "$spr.". The outputs may be
// set even when the result is false, so use them only after true.
bool SpriteFieldLine(const QString& line, QString& field, QString& value) {
    const QString t = SceneTrim(line);
    const qsizetype eq = t.indexOf('=');
    if (!t.startsWith("$spr.") || eq < 0) return false;
    field = SceneTrim(t.mid(5, eq - 5));
    value = SceneTrim(t.mid(eq + 1));
    return IsIdent(field) && !value.isEmpty();
}

// True when all lines that are not blank set a sprite field to a "$" name or to an accepted
// literal; empty text is true with an empty list. One line of another shape empties the list and
// gives false, so callers never see half of a program.
bool SpriteFieldAssignments(const QString& text, QStringList& list) {
    list.clear();
    for (const QString& raw : text.split('\n')) {
        if (SceneTrim(raw).isEmpty()) continue;
        QString field, value;
        const bool shaped = SpriteFieldLine(raw, field, value);
        if (shaped && value.startsWith('$') && IsIdent(SceneTrim(value.mid(1)))) {
            // The line "$spr.speed = $rate" becomes "speed=rate": the sprite field, then the
            // behaviour field its value comes from. An accepted literal gets no entry, so neither
            // the record nor SceneBehRead carries a value for it.
            list << field + "=" + SceneTrim(value.mid(1));
        } else if (!shaped || !IsBodyFieldLiteral(field, value)) {
            list.clear();
            return false;
        }
    }
    return true;
}

// Writes a count byte, then for each behaviour its number, a length byte and its literals. An
// error leaves what was written so far in w, so the caller has to rewind or throw the writer away.
QString WriteBehaviours(TSceneWorldWriter& w, const TSceneDocument& scene, const TSceneElement& element,
                        QStringList* keys, bool hasSprite) {
    const std::int32_t countAt = w.Position();
    w.PutByte(0);
    qsizetype count = 0;
    for (const auto& placed : element.components) {
        // What is skipped from here on is not an error and not counted: disabled behaviours, those
        // that need physics in a room without it, and those that need a sprite the object lacks.
        if (!placed->enabled) continue;
        const TSceneComponentDef* found = DefOf(placed->kind);
        if (!found) return "the behaviour \"" + placed->kind + "\" is unknown to this IDE";
        const TSceneComponentDef& def = *found;
        if (def.NeedsPhysics && !scene.physicsEnabled) continue;
        // Its text is one of the room's paint steps, no program of the object.
        if (SceneSameText(def.Id, "showvar") || (def.SpritesOnly && !hasSprite)) continue;
        QStringList assignments;
        const QString notYet = "\"" + def.Caption + "\" does not run as data yet";
        // A behaviour goes as data only if it has a struct or InitCode, and only if that InitCode
        // is plain field assignments. Other code cannot be rebuilt from literals and refuses the
        // object.
        if ((def.StructName.isEmpty() && def.InitCode.isEmpty()) || !SpriteFieldAssignments(def.InitCode, assignments))
            return notYet;
        w.PutByte(BehaviourNumber(def.Id));
        const std::int32_t lengthAt = w.Position();
        w.PutByte(0);
        const auto literal = [&](const TSceneFieldDef& f) {
            WriteLiteral(w, FieldValueText(scene, f, placed->GetValue(f.Key, f.DefaultValue), &element));
        };
        if (!def.StructName.isEmpty())
            for (const auto& f : def.Fields) literal(f);
        // These values follow the struct's fields, the order in which SceneBehRead reads them. The
        // name after "=" must be a field of the behaviour, or there is no value to write.
        for (const QString& a : assignments) {
            const int field = BehaviourFieldIndex(def, a.section('=', 1));
            if (field < 0) return notYet;
            literal(def.Fields[static_cast<size_t>(field)]);
        }
        // The length leaves out its own byte: with the length byte at 10 and the writer now at 31,
        // it is 20.
        const std::int32_t length = w.Position() - lengthAt - 1;
        if (length > 255) return "\"" + def.Caption + "\" has too many values to go as data";
        w.PatchByte(lengthAt, length);
        AddDataKey(keys, "@data.beh." + def.Id);
        ++count;
    }
    // Tested before the count is patched, as PatchCount would otherwise cut it to 255 and leave
    // entries the count does not cover.
    if (count > 255) return "an object with more than 255 behaviours";
    PatchCount(w, countAt, count);
    return w.FirstError();
}

// The machineIndex is the machine's place in section 12, or 255 for none. If a behaviour is
// refused, the length word stays 0 and the record is unfinished, so the output must not be kept.
QString WriteTemplate(TSceneWorldWriter& w, const TSceneDocument& scene, const TSceneElement& e,
                      std::int32_t machineIndex, QStringList* keys) {
    const std::int32_t lengthAt = w.Position();
    w.PutWord(0);
    w.PutText(e.kind == ekSprite ? ResourcePath(e.resourceNodeID, QString()) : QString());
    w.PutText(SceneTrim(e.tag));
    // Flip bits: 1 for X, 2 for Y, so 3 when both are set.
    w.PutByte((e.flipX ? 1 : 0) + (e.flipY ? 2 : 0));
    w.PutNumber(e.angle);
    w.PutWord(std::max(0, e.frame));
    w.PutByte(e.bodyType);
    PutCollider(w, e);
    // The mask goes before the values because it tells which of them follow. Each set bit also
    // records the data key of its field.
    const std::int32_t mask = BodyFieldMask(scene, e);
    w.PutWord(mask);
    PutBodyFieldValues(w, scene, e);
    for (int bit = 0; bit < 15; ++bit)
        if (mask & (1 << bit)) AddDataKey(keys, "@data." + BodyFieldNames()[bit]);
    const QString error = WriteBehaviours(w, scene, e, keys);
    if (!error.isEmpty()) return error;
    w.PutByte(machineIndex);
    // The length covers what follows its own two bytes.
    w.PatchWord(lengthAt, w.Position() - lengthAt - 2);
    return w.FirstError();
}

// Writes one machine: the values that states change, then the states, each with its switches,
// values, actions and ways out. The lists of switches and values are gathered over all states
// first, so every state repeats the same entries in the same order. On an error the lengths are
// left unpatched.
QString WriteStateMachine(TSceneWorldWriter& w, const TSceneDocument& scene, const TSceneElement& e,
                          const QStringList& roomBehaviours, QStringList* keys) {
    QStringList named;
    e.CollectStateBehaviours(named);
    std::vector<const TSceneComponentDef*> switchable;
    for (const QString& id : named)
        if (const TSceneComponentDef* def = Switchable(id, roomBehaviours)) switchable.push_back(def);
    std::vector<TChangedValue> changed;
    QStringList changedNames;
    for (const auto& state : e.states)
        for (const auto& entry : state->values.Items) {
            const QString key = SceneTrim(entry.Name);
            const qsizetype dot = key.indexOf('.');
            // Only "behaviour.field" names belong here: a name without a dot, or with nothing
            // before it, is passed over.
            if (dot < 1) continue;
            const TSceneComponentDef* def = Switchable(key.left(dot), roomBehaviours);
            if (!def) continue;
            const int field = BehaviourFieldIndex(*def, key.mid(dot + 1));
            if (field < 0 || !def->Fields[static_cast<size_t>(field)].StateCanSet) continue;
            // Built from the catalogue's spelling, so two states that write the same field
            // differently still give one entry.
            const QString name = def->Id + "." + def->Fields[static_cast<size_t>(field)].Key;
            if (changedNames.contains(name)) continue;
            changedNames << name;
            changed.push_back({def, field});
            AddDataKey(keys, "@data.fsm.v." + name);
        }
    const std::int32_t machineAt = w.Position();
    w.PutWord(0);
    // V, W and the ways out are single bytes, so more than 255 cannot be read.
    if (changed.size() > 255) return "more than 255 values that states change cannot go in the table";
    if (switchable.size() > 255) return "more than 255 behaviours that states switch cannot go in the table";
    w.PutByte(static_cast<std::int32_t>(changed.size()));
    for (const TChangedValue& c : changed) {
        w.PutByte(BehaviourNumber(c.Def->Id));
        w.PutByte(c.Field);
    }
    if (e.states.size() > 255) return "more than 255 states";
    w.PutByte(static_cast<std::int32_t>(e.states.size()));
    for (const auto& state : e.states) {
        const QString in = "state \"" + state->name + "\": ";
        const std::int32_t stateAt = w.Position();
        w.PutWord(0);
        w.PutByte(static_cast<std::int32_t>(switchable.size()));
        for (const TSceneComponentDef* def : switchable) {
            w.PutByte(BehaviourNumber(def->Id));
            // Behaviours that the state does not name are written too, with false, so the record
            // says for each switchable one whether it is on in this state.
            w.PutBool(ListHasText(state->behaviours, def->Id));
            w.PutByte(def->StopMode);
        }
        w.PutByte(static_cast<std::int32_t>(changed.size()));
        for (const TChangedValue& c : changed) {
            const TSceneFieldDef& field = c.Def->Fields[static_cast<size_t>(c.Field)];
            const QString value = state->GetBehaviourValue(c.Def->Id, field.Key);
            w.PutByte(BehaviourNumber(c.Def->Id));
            w.PutByte(c.Field);
            // The flag tells whether a literal follows. A state that leaves the value empty writes
            // false and no literal.
            w.PutBool(!value.isEmpty());
            if (!value.isEmpty()) WriteLiteral(w, FieldValueText(scene, field, value, &e));
        }
        // This pass finds an action that cannot go before the action block is started. The later
        // pass with true can therefore ignore the result.
        for (const auto& action : state->actions) {
            const QString error = WriteAction(w, scene, *action, false);
            if (!error.isEmpty()) return in + error;
        }
        const std::int32_t actionsAt = w.Position();
        w.PutWord(0);
        if (state->actions.size() > 255) return in + "more than 255 actions";
        w.PutByte(static_cast<std::int32_t>(state->actions.size()));
        TSceneRuleDef callDef;
        uSceneComponents::FindRuleAction("call", callDef);
        for (const auto& action : state->actions) {
            WriteAction(w, scene, *action, true);
            AddDataKey(keys, "@data.act." + action->kind.toLower());
            if (SceneSameText(action->kind, "call"))
                AddDataKey(keys, "@data.call:" + SceneIdent(SceneTrim(
                                                     uSceneComponents::RuleFieldValue(callDef, action->values, "fn"))));
        }
        w.PatchWord(actionsAt, w.Position() - actionsAt - 2);
        std::vector<const TSceneTransition*> ways;
        std::vector<const TSceneVariable*> variables;
        const QString error = CollectWayOuts(scene, e, *state, ways, variables);
        // Returned without the prefix, because CollectWayOuts already names the state in its
        // message.
        if (!error.isEmpty()) return error;
        if (ways.size() > 255) return in + "more than 255 ways out cannot go in the table";
        w.PutByte(static_cast<std::int32_t>(ways.size()));
        for (size_t i = 0; i < ways.size(); ++i) {
            TSceneRuleDef def;
            uSceneComponents::FindTransitionDef(ways[i]->kind, def);
            const int kind = WayOutKind(ways[i]->kind);
            AddDataKey(keys, "@data.fsm.tr." + ways[i]->kind.toLower());
            w.PutByte(kind);
            PutWayOutFields(w, kind, def, *ways[i], variables[i]);
            // Not negative, since CollectWayOuts dropped transitions without a target state, and
            // at most 254, since there are no more than 255 states.
            w.PutByte(e.IndexOfState(SceneTrim(ways[i]->target)));
        }
        w.PatchWord(stateAt, w.Position() - stateAt - 2);
    }
    w.PatchWord(machineAt, w.Position() - machineAt - 2);
    AddDataKey(keys, "@data.fsm");
    return w.FirstError();
}

// Finds objects that are not room entities but have at least one behaviour that runs without a
// sprite. The tests mirror what WriteBehaviours skips, and the break lists an object once however
// many such behaviours it has.
std::vector<const TSceneElement*> SpritelessOwners(const TSceneDocument& scene) {
    std::vector<const TSceneElement*> list;
    for (const auto& l : scene.layers) {
        if (l->kind != lkEntities || l->isDecor) continue;
        for (const auto& e : l->elements) {
            if (e->visible && (e->kind == ekSprite || e->kind == ekImage)) continue;  // an entity
            for (const auto& placed : e->components) {
                const TSceneComponentDef* def = DefOf(placed->kind);
                if (placed->enabled && def && !def->SpritesOnly && !SceneSameText(def->Id, "showvar") &&
                    !(def->NeedsPhysics && !scene.physicsEnabled)) {
                    list.push_back(e.get());
                    break;
                }
            }
        }
    }
    return list;
}

// A rehearsal into a scratch writer that records no keys and gives the first reason, with the name
// of the object or template. The template's machine index is a plain 255 here, as only errors
// matter.
QString CheckObjectsAsData(const TSceneDocument& scene) {
    TSceneWorldWriter scratch;
    QStringList roomBehaviours;
    CollectRoomFeatures(scene, roomBehaviours);
    if (scene.prefabs.size() > 255) return "more than 255 templates do not go as data";
    qsizetype machines = 0;
    for (const auto& prefab : scene.prefabs) {
        const TSceneElement& e = *prefab->element;
        QString error = WriteTemplate(scratch, scene, e, 255, nullptr);
        if (!error.isEmpty()) return "template \"" + prefab->prefabName + "\": " + error;
        if (e.HasStates()) {
            ++machines;
            error = WriteStateMachine(scratch, scene, e, roomBehaviours, nullptr);
            if (!error.isEmpty()) return "the states of template \"" + prefab->prefabName + "\": " + error;
        }
    }
    for (const TSceneElement* e : SpritelessOwners(scene)) {
        const QString error = WriteBehaviours(scratch, scene, *e, nullptr, false);
        if (!error.isEmpty()) return e->DisplayName() + ": " + error;
    }
    for (const TSceneElement* e : RoomEntities(scene)) {
        QString error = WriteBehaviours(scratch, scene, *e, nullptr);
        if (!error.isEmpty()) return e->DisplayName() + ": " + error;
        if (e->HasStates()) {
            ++machines;
            error = WriteStateMachine(scratch, scene, *e, roomBehaviours, nullptr);
            if (!error.isEmpty()) return "the states of " + e->DisplayName() + ": " + error;
        }
    }
    // Indexes 0 to 254 are left for machines because 255 means none, which makes 255 machines the
    // limit.
    if (machines > 255) return "more than 255 state machines do not go as data";
    return {};
}

namespace {
// Sections 10 to 12, or three empty ones without go; the first reason a
// program cannot go ('' when all went).
QString PutProgramSections(TSceneWorldWriter& w, const TSceneDocument& scene, QStringList* keys, bool go) {
    // The order of this list matters twice: section 11 refers to an entity by its index in it, and
    // machines are numbered along it.
    const std::vector<const TSceneElement*> entities = RoomEntities(scene);
    std::int32_t machines = 0;
    for (const TSceneElement* e : entities) machines += e->HasStates() ? 1 : 0;
    QStringList roomBehaviours;
    CollectRoomFeatures(scene, roomBehaviours);
    QString failed;
    // Keeps the first reason only. Writing carries on after a failure, so the caller must rewind
    // when a reason comes back.
    const auto keep = [&failed](const QString& error) {
        if (failed.isEmpty()) failed = error;
    };
    // Puts a three-byte length before a section and fills it in once the body has run; the length
    // does not count its own three bytes.
    const auto block = [&w](auto&& body) {
        const std::int32_t at = w.Position();
        w.Put24(0);
        body();
        w.Patch24(at, w.Position() - at - 3);
    };
    if (go && scene.prefabs.size() > 255) keep("more than 255 templates");
    block([&] {
        w.PutByte(go ? static_cast<std::int32_t>(std::min<size_t>(scene.prefabs.size(), 255)) : 0);
        if (!go) return;
        // Templates' machines are numbered after those of the entities: with 3 entities that have
        // states, the first template with states gets 3. Section 12 has to list them in that
        // order.
        std::int32_t next = machines;
        for (const auto& prefab : scene.prefabs) {
            const TSceneElement& e = *prefab->element;
            keep(WriteTemplate(w, scene, e, e.HasStates() ? next++ : 255, keys));
        }
        if (!scene.prefabs.empty()) AddDataKey(keys, "@data.tpl");
    });
    block([&] {
        // An entity with states but no behaviours is included too, since this section is where its
        // machine's number is stored.
        std::vector<std::pair<std::int32_t, const TSceneElement*>> owners;
        for (size_t i = 0; go && i < entities.size(); ++i)
            if (!entities[i]->components.empty() || entities[i]->HasStates())
                owners.emplace_back(static_cast<std::int32_t>(i), entities[i]);
        // Then the objects without a sprite (markers, shapes, hidden ones)
        // whose behaviours need none, as 65535: no machine, as in a room file.
        const std::vector<const TSceneElement*> spriteless = go ? SpritelessOwners(scene) : std::vector<const TSceneElement*>();
        w.PutWord(static_cast<std::int32_t>(owners.size() + spriteless.size()));
        std::int32_t next = 0;
        for (const auto& [index, e] : owners) {
            w.PutWord(index);
            keep(WriteBehaviours(w, scene, *e, keys));
            // Counts only entities with states, so the numbers match their places at the head of
            // the list in section 12.
            w.PutByte(e->HasStates() ? next++ : 255);
        }
        for (const TSceneElement* e : spriteless) {
            w.PutWord(65535);
            keep(WriteBehaviours(w, scene, *e, keys, false));
            w.PutByte(255);
        }
        if (!spriteless.empty()) AddDataKey(keys, "@data.spriteless");
    });
    block([&] {
        // Entities first, then templates, which is the numbering sections 10 and 11 have already
        // written. Changing this order would give objects the wrong machine.
        std::vector<const TSceneElement*> list;
        for (const TSceneElement* e : entities)
            if (go && e->HasStates()) list.push_back(e);
        for (const auto& prefab : scene.prefabs)
            if (go && prefab->element->HasStates()) list.push_back(prefab->element.get());
        if (list.size() > 255) keep("more than 255 state machines");
        w.PutByte(static_cast<std::int32_t>(std::min<size_t>(list.size(), 255)));
        for (const TSceneElement* e : list) keep(WriteStateMachine(w, scene, *e, roomBehaviours, keys));
    });
    return failed;
}
}  // namespace

void WriteObjectPrograms(TSceneWorldWriter& w, const TSceneDocument& scene, QStringList& messages, QStringList* keys) {
    // Written straight away; only a room whose programs cannot all go is
    // taken back and asked the check's reason, and then goes without them.
    if (w.FirstError().isEmpty()) {
        const TSceneWorldWriter::TMark mark = w.Mark();
        // The failed attempt may have added keys for programs that are then left out, so the list
        // is put back along with the writer.
        const QStringList keysBefore = keys ? *keys : QStringList();
        if (PutProgramSections(w, scene, keys, true).isEmpty()) return;
        w.Rewind(mark);
        if (keys) *keys = keysBefore;
    }
    const QString refused = CheckObjectsAsData(scene);
    if (!refused.isEmpty()) messages << refused + ".";
    // A refused room still gets its three sections, with counts of zero, so the layout of the
    // record stays the same.
    PutProgramSections(w, scene, keys, refused.isEmpty());
}
}  // namespace uSceneCodeGen
