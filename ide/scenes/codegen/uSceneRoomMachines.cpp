// State machines: objects with equal states share one machine, written as
// <Room>Fsm<N> with its _Enter and _Step functions.
#include "scenes/codegen/uSceneRoomGen.h"

namespace {
using uSceneCodeGen::BoolText;
using uSceneCodeGen::CommentText;
using uSceneCodeGen::NumberText;
using uSceneCodeGen::QuotedText;

// An item of a signature: quoted when it holds a blank, a comma or a quote.
QString item(const QString& text) {
    // Joined items are split by commas, so text that holds none of the three characters can go in
    // bare and the list still reads one way.
    if (!text.contains(' ') && !text.contains(',') && !text.contains('"')) return text;
    // Inner quotes are doubled before the outer pair goes on, so the end of an item stays
    // recognisable: a "b" becomes "a ""b""".
    return "\"" + QString(text).replace("\"", "\"\"") + "\"";
}
// Folds A to Z only, by adding 32 to the code ('Q' 81 becomes 'q' 113). Accented and other letters
// keep their case, so two names that differ there count as different.
QString folded(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + 32);
    return out;
}
// name=value items; a choice value of the definition is folded, any other
// value (a tag, a number as typed, a text) kept as it stands.
QString valuesText(const TSceneValues& values, const TSceneRuleDef* def) {
    // Items keep the order in which they are stored. Two elements with the same values in another
    // order therefore give different text, and do not share a machine.
    QStringList items;
    for (const auto& e : values.Items) {
        // Without a definition nothing counts as a choice, so the values keep their case and only
        // the names are folded.
        bool choice = false;
        if (def)
            for (const auto& f : def->Fields) choice = choice || (f.Kind == sfkChoice && SceneSameText(f.Key, e.Name));
        // The pair is quoted as a whole, after joining: name Text with value a, b gives "text=a,
        // b" as one item.
        items << item(folded(e.Name) + "=" + (choice ? folded(e.Value) : e.Value));
    }
    return items.join(',');
}

// Splits a key at its first dot: patrol.speed asks for behaviour patrol and field speed. It is
// true only if both exist. On false, def and field may already have been written, so callers must
// not use them then.
bool findBehaviourField(const QString& key, TSceneComponentDef& def, QString& field) {
    const int dot = key.indexOf('.');
    if (dot < 0 || !uSceneComponents::FindBehaviourDef(key.left(dot), def)) return false;
    field = key.mid(dot + 1);
    for (const auto& f : def.Fields)
        if (f.Key == field) return true;
    return false;
}

// Callers take a negative result as "no such state"; any other number is the position in e.states,
// which is also the number the generated code compares with st.
int stateIndex(const TSceneElement& e, const QString& name) { return e.IndexOfState(SceneTrim(name)); }
}  // namespace

namespace uSceneCodeGen {

// Builds the text that decides whether two elements share a machine. States, behaviours,
// transitions and actions go in by stored order, because a state's number is its position and the
// first transition that holds wins. A state Idle with behaviour Patrol and nothing else gives
// S|idle|patrol|. Whatever EmitMachine reads from a state's data must show here, or objects that
// need different code would be merged.
QString MachineSignature(const TSceneElement& e) {
    QString s;
    for (const auto& st : e.states) {
        QStringList behaviours;
        for (const QString& b : st->behaviours) behaviours << item(folded(SceneTrim(b)));
        s += "S|" + folded(st->name) + "|" + behaviours.join(',') + "|";
        // State values are keyed by behaviour field, not by a rule definition, so none is passed
        // and their case counts.
        if (st->values.Count()) s += "V|" + valuesText(st->values, nullptr) + "|";
        for (const auto& t : st->transitions) {
            TSceneRuleDef def;
            // An unknown kind still enters the signature, with its values as typed; EmitMachine
            // later writes a note in place of the transition.
            const bool known = uSceneComponents::FindTransitionDef(t->kind, def);
            s += "T|" + folded(t->kind) + "|" + folded(t->target) + "|" + valuesText(t->values, known ? &def : nullptr) + "|";
        }
        for (const auto& a : st->actions) {
            TSceneRuleDef def;
            const bool known = uSceneComponents::FindRuleAction(a->kind, def);
            s += "A|" + folded(a->kind) + "|" + valuesText(a->values, known ? &def : nullptr) + "|";
        }
    }
    return s;
}

// Fills Signatures, Machines and MachineNames in parallel: position j in all three is the same
// machine, and j is the N of its generated name. It has to run before MachineIndex and
// EmitMachines can give useful results.
void CollectMachines(TRoomGenContext& g) {
    auto add = [&](const TSceneElement& e) {
        if (!e.HasStates()) return;
        const QString s = MachineSignature(e);
        const int j = static_cast<int>(g.Signatures.indexOf(s));
        if (j < 0) {
            g.Signatures << s;
            // The first element with a signature stands for all that match it, and its spelling of
            // the state names is what gets written. Only its address is kept, so the scene's
            // elements must stay in place until EmitMachines is done.
            g.Machines.push_back(&e);
            g.MachineNames << e.DisplayName();
        } else {
            g.MachineNames[j] += ", " + e.DisplayName();
        }
    };
    // Placed entities come before prefabs, which fixes the numbering. Elements of other layer
    // kinds and of decor layers get no machine from here.
    for (const auto& l : g.Scene->layers)
        if (l->kind == lkEntities && !l->isDecor)
            for (const auto& e : l->elements) add(*e);
    for (const auto& p : g.Scene->prefabs)
        if (p->element) add(*p->element);
}

// Works the signature out again and looks it up, so an element changed since CollectMachines may
// no longer be found. The result is -1 both for that and for an element without states.
int MachineIndex(const TRoomGenContext& g, const TSceneElement& e) {
    return e.HasStates() ? static_cast<int>(g.Signatures.indexOf(MachineSignature(e))) : -1;
}

// Narrows the behaviours the states name to those in g.Features. One that is left out gets no
// switch line in _Enter.
void MachineBehaviours(const TRoomGenContext& g, const TSceneElement& e, QStringList& list) {
    list.clear();
    QStringList named;
    e.CollectStateBehaviours(named);
    for (const QString& b : named)
        if (FeatureListHas(g.Features, b)) list << b;
}

void EmitMachine(TRoomGenContext& g, int n, const TSceneElement& e) {
    const QString name = g.Room + "Fsm" + QString::number(n);
    QStringList behaviours, keys, fieldBehaviours;
    MachineBehaviours(g, e, behaviours);
    // Gathers the fields that at least one state sets. Every state needs the full set, because
    // entering it must also restore what another state changed. Keys patrol.speed and patrol.range
    // would give two keys but one entry in fieldBehaviours, since both values live on the same
    // object.
    for (const auto& st : e.states)
        for (const auto& v : st->values.Items) {
            TSceneComponentDef def;
            QString field;
            if (!findBehaviourField(v.Name, def, field) || keys.contains(v.Name)) continue;
            keys << v.Name;
            if (!fieldBehaviours.contains(def.Id)) fieldBehaviours << def.Id;
        }
    // A dot cannot stand inside a field name of the struct, so patrol.speed is kept in
    // v_patrol_speed.
    auto keyIdent = [](const QString& key) { return QString(key).replace('.', '_'); };
    g.AddLine("// --- State machine of " + CommentText(g.MachineNames[n]) + " ------------------------------------");
    for (size_t i = 0; i < e.states.size(); ++i) g.AddLine("//   " + QString::number(i) + " = " + CommentText(e.states[i]->name));
    g.Lines << "struct " + name << "    var spr = nil" << "    var st = 0        // el estado, por su numero"
            << "    var t = 0         // segundos desde que entro en el";
    // A machine whose states set no fields goes without these members, and without the code in
    // _Enter that fills them.
    if (!keys.isEmpty()) {
        g.AddLine("    var ready = false // ya sabe lo que el objeto trae de suyo");
        for (const QString& b : fieldBehaviours) g.AddLine("    var o_" + b + " = nil");
        for (const QString& k : keys) g.AddLine("    var v_" + keyIdent(k) + " = 0");
    }
    g.Lines << "end" << "";

    g.Lines << "// Entrar en un estado: enciende lo que toca, apaga lo demas y hace"
            << "// las acciones de entrada. Se llama tambien al cargar la sala." << "func " + name + "_Enter(m, room, st)" << "    m.st = st"
            << "    m.t = 0";
    // The object's own values must be read before the state branches below write to the same
    // fields. The ready flag limits this to the first entry; read again later, the values would be
    // those of the state being left.
    if (!keys.isEmpty()) {
        g.Lines << "    // La primera vez, lo que el objeto trae de suyo: al salir de un" << "    // estado que lo cambia, cada campo vuelve a eso."
                << "    if (m.ready == false) then" << "        m.ready = true";
        for (const QString& b : fieldBehaviours) {
            TSceneComponentDef def;
            // If this line is not written, o_ stays nil, and the nil tests around each read and
            // write of its fields skip them.
            if (uSceneComponents::FindBehaviourDef(b, def) && !def.ListName.isEmpty())
                g.AddLine("        m.o_" + b + " = SceneBehOf(room." + def.ListName + ", m.spr)");
        }
        for (const QString& k : keys) {
            TSceneComponentDef def;
            QString field;
            findBehaviourField(k, def, field);
            g.AddLine("        if (m.o_" + def.Id + " != nil) then m.v_" + keyIdent(k) + " = m.o_" + def.Id + "." + field + " end");
        }
        g.AddLine("    end");
    }
    bool any = false;
    for (size_t i = 0; i < e.states.size(); ++i) {
        const TSceneState& st = *e.states[i];
        QStringList lines;
        // Each state switches every listed behaviour, off as well as on. That is why no exit code
        // exists: the state entered does not depend on which one was left.
        for (const QString& b : behaviours) {
            TSceneComponentDef def;
            if (!uSceneComponents::FindBehaviourDef(b, def) || def.ListName.isEmpty()) continue;
            bool on = false;
            for (const QString& x : st.behaviours) on = on || SceneSameText(SceneTrim(x), b);
            lines << "        SceneBehSwitch(room, room." + def.ListName + ", m.spr, " + BoolText(on) + ", " + QString::number(def.StopMode) + ")";
        }
        for (const QString& k : keys) {
            TSceneComponentDef def;
            QString field;
            findBehaviourField(k, def, field);
            const QString v = SceneTrim(uSceneTypes::ListValue(&st.values, k, QString()));
            // The saved value is the default. A state that leaves the field out or blank puts the
            // object's own value back; only a filled one replaces it with a literal.
            QString code = "m.v_" + keyIdent(k);
            if (!v.isEmpty())
                for (const auto& f : def.Fields)
                    if (f.Key == field) code = FieldValueText(*g.Scene, f, v, &e);
            lines << "        if (m.o_" + def.Id + " != nil) then m.o_" + def.Id + "." + field + " = " + code + " end";
        }
        for (const auto& a : st.actions) EmitAction(g, lines, *a, "        ", "m.spr", "nil");
        // A state with nothing to do gets no branch. Whether a branch opens with if or elsif
        // depends on what was written before it, not on i, so the chain stays well formed when
        // state 0 is skipped.
        if (lines.isEmpty()) continue;
        g.AddLine(QString(any ? "    elsif" : "    if") + " (st == " + QString::number(i) + ") then    // " + CommentText(st.name));
        g.Lines << lines;
        any = true;
    }
    if (any) g.AddLine("    end");
    g.Lines << "end" << "";

    g.Lines << "// Un paso de la maquina. Va ANTES que los comportamientos, para que"
            << "// el cambio de estado valga ya en este mismo frame." << "func " + name + "_Step(m, room)"
            << "    if (m.spr == nil or m.spr.active == false) then return end" << "    m.t = m.t + room.dt";
    // Notes about transitions that cannot be written wait here until the if chain is closed. They
    // do not count as lines, so a state with only notes gets no branch.
    QStringList deferred;
    any = false;
    for (size_t i = 0; i < e.states.size(); ++i) {
        const TSceneState& st = *e.states[i];
        const QString from = "    // From \"" + CommentText(st.name) + "\"";
        QStringList lines;
        for (size_t j = 0; j < st.transitions.size(); ++j) {
            const TSceneTransition& t = *st.transitions[j];
            TSceneRuleDef def;
            if (!uSceneComponents::FindTransitionDef(t.kind, def)) {
                deferred << "    // Transition \"" + CommentText(t.kind) + "\" is unknown to this IDE: not emitted.";
                continue;
            }
            const int target = stateIndex(e, t.target);
            if (target < 0) {
                deferred << from + ": there is no state \"" + CommentText(t.target) + "\", so this transition is not emitted.";
                continue;
            }
            auto value = [&](const char* key) { return SceneTrim(uSceneComponents::RuleFieldValue(def, t.values, key)); };
            QString condition;
            if (SceneSameText(def.Id, "timer")) {
                double s = 0;
                // Text that is no number means 2 seconds. The floor then turns 0 or a negative
                // time into 0.01, so the new state lasts for some time before the timer holds.
                if (!ParseNumber(value("seconds"), s)) s = 2;
                condition = "m.t >= " + NumberText(std::max(s, 0.01));
            } else if (SceneSameText(def.Id, "touch")) {
                if (value("tag").isEmpty()) {
                    deferred << from + ": a touch transition needs a tag.";
                    continue;
                }
                condition = "SceneTouches(room, m.spr, " + QuotedText(value("tag")) + ")";
            } else if (SceneSameText(def.Id, "var")) {
                const TVariableRef ref = VariableRefExpr(*g.Scene, value("variable"));
                if (ref.Reference.isEmpty()) {
                    deferred << from + (ref.IsGame ? ": game variable \"" + CommentText(value("variable")) + "\" does not exist."
                                                   : ": variable \"" + CommentText(value("variable")) + "\" does not exist in this room.");
                    continue;
                }
                // The comparison goes into the code as an operator, so only the six listed ones
                // are let through; anything else becomes ==.
                QString op = "==";
                for (const char* o : {"==", "!=", "<", "<=", ">", ">="})
                    if (value("op") == o) op = o;
                // The value is taken here without the trimming that value() does, so blanks at its
                // ends reach TypedValueText.
                condition = ref.Reference + " " + op + " " + TypedValueText(ref.Variable, uSceneComponents::RuleFieldValue(def, t.values, "value"));
            } else if (SceneSameText(def.Id, "near")) {
                if (value("target").isEmpty()) {
                    deferred << from + ": a distance transition needs an object.";
                    continue;
                }
                double dist = 0;
                if (!ParseNumber(value("dist"), dist)) dist = 64;
                // State and transition number together keep the variables apart within one
                // function: transition 2 of state 1 uses d1_2.
                const QString d = "d" + QString::number(i) + "_" + QString::number(j);
                lines << "        var " + d + " = SceneDistTo(room, m.spr, " + QuotedText(value("target")) + ")";
                // A negative distance must not pass for a close one, hence the lower bound: with
                // 64 the test reads d1_2 >= 0 and d1_2 < 64.
                condition = SceneSameText(value("mode"), "farther than") ? d + " >= " + NumberText(dist)
                                                                         : d + " >= 0 and " + d + " < " + NumberText(dist);
            } else {
                deferred << "    // Transition \"" + CommentText(t.kind) + "\" has no translation.";
                continue;
            }
            // The return limits a step to one transition. The order in the editor's list is thus
            // the priority, and the new state's own transitions wait for the next step, with m.t
            // back at 0.
            lines << "        if (" + condition + ") then"
                  << "            " + name + "_Enter(m, room, " + QString::number(target) + ")    // " +
                         CommentText(e.states[static_cast<size_t>(target)]->name)
                  << "            return" << "        end";
        }
        if (lines.isEmpty()) continue;
        g.AddLine(QString(any ? "    elsif" : "    if") + " (m.st == " + QString::number(i) + ") then    // " + CommentText(st.name));
        g.Lines << lines;
        any = true;
    }
    if (any) g.AddLine("    end");
    g.Lines << deferred << "end" << "";
}

// n is the position in g.Machines, the same number MachineIndex returns, so callers of the
// generated functions and their definitions agree.
void EmitMachines(TRoomGenContext& g) {
    for (size_t n = 0; n < g.Machines.size(); ++n) EmitMachine(g, static_cast<int>(n), *g.Machines[n]);
}

}  // namespace uSceneCodeGen
