// <Room>Events(room): every rule of the room checked once a frame.
#include "scenes/codegen/uSceneRoomGen.h"

namespace {
using uSceneCodeGen::CommentText;
using uSceneCodeGen::NumberText;
using uSceneCodeGen::QuotedText;

// Writes the code of one rule. It holds references to the rule and its definition, so it must not
// outlive the loop pass that made it. The number i is the rule's position among all events of the
// scene, and both its slots in room.evt and its variable names come from it.
struct TRuleWriter {
    TRoomGenContext& g;
    const TSceneEvent& rule;
    const TSceneRuleDef& def;
    int i;
    // Each rule owns two slots: rule 3 has 6 and 7. This one holds time, either gathered or left
    // to wait; the odd one holds a flag, "has fired" or "was down". The array must have room for
    // twice the number of events.
    QString A() const { return QString::number(2 * i); }
    QString B() const { return QString::number(2 * i + 1); }
    // All rules share one generated function, so each local name carries the rule's number: k
    // becomes k3 in rule 3.
    QString n(const char* name) const { return name + QString::number(i); }
    QString value(const QString& key) const { return uSceneComponents::RuleFieldValue(def, rule.values, key); }
    QString trimmed(const QString& key) const { return SceneTrim(value(key)); }
    double number(const QString& key, double fallback) const {
        double v = 0;
        return uSceneCodeGen::ParseNumber(trimmed(key), v) ? v : fallback;
    }
    void actions(const QString& indent, const QString& subject, const QString& other) {
        QStringList scratch;
        uSceneCodeGen::EmitRuleActions(g, scratch, rule, indent, subject, other);
        g.Lines << scratch;
    }
    void line(const QString& text) { g.AddLine(text); }
    // Counts down once a frame and stops at or just below zero, which is why the conditions test
    // <= 0 and not == 0. It has to be written before the test that reads the slot.
    void cooldown() { line("    if (room.evt[" + A() + "] > 0) then room.evt[" + A() + "] = room.evt[" + A() + "] - room.dt end"); }

    // Gathers frame time in the even slot and fires when it reaches the period. With once, the odd
    // slot closes the outer test after the first firing, so the time is no longer counted either.
    void every(bool once) {
        double s = number("seconds", 2);
        // Keeps the period above zero; at 0 the test would hold on every frame.
        if (s < 0.01) s = 0.01;
        const QString S = NumberText(s);
        line("    // Every " + S + " s");
        if (once) line("    if (room.evt[" + B() + "] == 0) then");
        const QString I = once ? "        " : "    ";
        line(I + "room.evt[" + A() + "] = room.evt[" + A() + "] + room.dt");
        line(I + "if (room.evt[" + A() + "] >= " + S + ") then");
        if (once) {
            line(I + "    room.evt[" + B() + "] = 1");
            line(I + "    room.evt[" + A() + "] = 0");
        } else {
            // Subtracting keeps the remainder: with a period of 2 and 2.1 gathered, 0.1 carries
            // over and the rule does not drift. There is one firing a frame at most, even if
            // several periods have passed.
            line(I + "    room.evt[" + A() + "] = room.evt[" + A() + "] - " + S);
        }
        actions(I + "    ", "nil", "nil");
        line(I + "end");
        if (once) line("    end");
    }

    void key() {
        // The control is the first field of the definition, whatever its key; its order there
        // matters. The fixed code serves only a definition without fields.
        const QString C = def.Fields.empty() ? QString("14")
                                             : uSceneCodeGen::FieldValueText(*g.Scene, def.Fields[0], value(def.Fields[0].Key), nullptr);
        const QString tag = trimmed("tag");
        const double cool = number("cooldown", 0);
        line("    // Control \"" + CommentText(value("control")) + "\" " + CommentText(value("mode")));
        line("    var " + n("k") + " = Input.pressed(" + C + ")");
        if (cool > 0) cooldown();
        // Unless the mode is "while held", the rule asks that the control was up on the last
        // frame, which the odd slot remembers. Holding it down then fires once.
        QString condition = SceneSameText(trimmed("mode"), "while held") ? n("k") : n("k") + " and room.evt[" + B() + "] == 0";
        if (cool > 0) condition += " and room.evt[" + A() + "] <= 0";
        line("    if (" + condition + ") then");
        // The wait starts with the press itself, before tagged objects are looked for, so a press
        // that finds none uses it up too.
        if (cool > 0) line("        room.evt[" + A() + "] = " + NumberText(cool));
        if (tag.isEmpty()) {
            actions("        ", "nil", "nil");
        } else {
            const QString T = QuotedText(tag);
            // The tag is looked up before its list is read, as a room may hold no object with it.
            // The length is read once, so objects added to the list by the actions wait for the
            // next firing. Inactive ones are passed over.
            g.Lines << "        if (room.tagged.contains(" + T + ")) then" << "            var " + n("lk") + " = room.tagged[" + T + "]"
                    << "            var " + n("nk") + " = len(" + n("lk") + ")" << "            var " + n("ik") + " = 0"
                    << "            while (" + n("ik") + " < " + n("nk") + ")"
                    << "                var " + n("a") + " = " + n("lk") + "[" + n("ik") + "]"
                    << "                if (" + n("a") + ".active) then";
            actions(QString(20, ' '), n("a"), "nil");
            g.Lines << "                end" << "                " + n("ik") + "++" << "            end" << "        end";
        }
        line("    end");
        // Written after the test and outside it, so the flag follows the control on each frame. A
        // press made during the cooldown is marked as seen, and does not fire later just because
        // the control is still down.
        line("    if (" + n("k") + ") then room.evt[" + B() + "] = 1 else room.evt[" + B() + "] = 0 end");
    }

    // Without once the actions run on each frame while the comparison holds; with it, the odd slot
    // is set at the first match and shuts the rule. An unresolved variable leaves only a comment
    // and returns false.
    bool variable(bool once) {
        const QString name = trimmed("variable");
        const uSceneCodeGen::TVariableRef ref = uSceneCodeGen::VariableRefExpr(*g.Scene, name);
        if (ref.Reference.isEmpty()) {
            line("    // " + CommentText(ref.Error) + ": rule not emitted.");
            return false;
        }
        const QString typed = trimmed("op");
        // An operator outside the list is read as ==, so the typed text itself does not reach the
        // code, not even in the comment above the rule.
        QString op = "==";
        for (const char* o : {"==", "!=", "<", "<=", ">", ">="})
            if (typed == o) op = o;
        line("    // When " + CommentText(name) + " " + op + " " + CommentText(value("value")));
        if (once) line("    if (room.evt[" + B() + "] == 0) then");
        const QString I = once ? "        " : "    ";
        line(I + "if (" + ref.Reference + " " + op + " " + uSceneCodeGen::TypedValueText(ref.Variable, value("value")) + ") then");
        if (once) line(I + "    room.evt[" + B() + "] = 1");
        actions(I + "    ", "nil", "nil");
        line(I + "end");
        if (once) line("    end");
        return true;
    }

    // Walks the first tag's list and asks each active object which of the second list it hits.
    // Both tags must be present in room.tagged before either list is read.
    bool collide() {
        const QString ta = trimmed("taga"), tb = trimmed("tagb");
        if (ta.isEmpty() || tb.isEmpty()) {
            line("    // A collision rule needs both tags: not emitted.");
            return false;
        }
        const double cool = number("cooldown", 0);
        line("    // " + CommentText(ta) + " touches " + CommentText(tb));
        if (cool > 0) cooldown();
        const QString TA = QuotedText(ta), TB = QuotedText(tb);
        g.Lines << "    if (room.tagged.contains(" + TA + ") and room.tagged.contains(" + TB + ")) then"
                << "        var " + n("la") + " = room.tagged[" + TA + "]" << "        var " + n("lb") + " = room.tagged[" + TB + "]"
                << "        var " + n("ia") + " = 0" << "        var " + n("na") + " = len(" + n("la") + ")"
                << "        while (" + n("ia") + " < " + n("na") + ")" << "            var " + n("a") + " = " + n("la") + "[" + n("ia") + "]";
        // With a cooldown running the hit test is skipped altogether, not only its actions.
        line(cool > 0 ? "            if (" + n("a") + ".active and room.evt[" + A() + "] <= 0) then"
                      : "            if (" + n("a") + ".active) then");
        g.Lines << "                var " + n("h") + " = " + n("a") + ".hits(" + n("lb") + ")" << "                if (" + n("h") + " != nil) then"
                << "                    var " + n("ib") + " = 0" << "                    while (" + n("ib") + " < len(" + n("h") + "))"
                << "                        var " + n("b") + " = " + n("h") + "[" + n("ib") + "]";
        // Both are tested again for each pair, because the actions of an earlier pair may have
        // switched one of them off.
        QString condition = n("a") + ".active and " + n("b") + ".active";
        // The cooldown is tested again as well: the first pair sets it, so the others found in the
        // same frame do not fire. Without a cooldown every pair does.
        if (cool > 0) condition = "room.evt[" + A() + "] <= 0 and " + condition;
        // room.tagged is keyed by the exact tag: only the same list holds both.
        if (ta == tb) condition += " and SceneIsAfter(" + n("la") + ", " + n("ia") + ", " + n("b") + ")";
        line("                        if (" + condition + ") then");
        // Set before the actions, so the wait is already running when they start.
        if (cool > 0) line("                            room.evt[" + A() + "] = " + NumberText(cool));
        actions(QString(28, ' '), n("a"), n("b"));
        g.Lines << "                        end" << "                        " + n("ib") + "++" << "                    end" << "                end"
                << "            end" << "            " + n("ia") + "++" << "        end" << "    end";
        return true;
    }

    // Serves zone and leave rules. Both compare who is inside now with the list kept in
    // room.evtIn[i] from the last frame; leaving is treated as being out of a zone as large as the
    // world.
    bool zone(bool leave) {
        const QString tag = trimmed("tag");
        const TSceneElement* z = leave ? nullptr : g.Scene->FindZone(trimmed("zone"));
        // For a leave rule z is null by design and is not read below; for a zone rule this test is
        // what makes reading z valid.
        if (tag.isEmpty() || (!leave && !z)) {
            line(leave ? "    // A leave rule needs a tag: not emitted." : "    // A zone rule needs a tag and an existing zone: not emitted.");
            return false;
        }
        const QString T = QuotedText(tag), cur = n("cur");
        line(leave ? "    // " + CommentText(tag) + " leaves the room" : "    // " + CommentText(tag) + " in zone " + CommentText(z->name));
        // Stays nil when no object carries the tag, and nil is then also what the next frame finds
        // as the earlier list.
        line("    var " + cur + " = nil");
        line("    if (room.tagged.contains(" + T + ")) then");
        if (leave)
            line("        " + cur + " = SceneZoneHits(room, " + QString::number(i) + ", room.tagged[" + T + "], 0, 0, " + g.ROOM + "_WORLD_W, " +
                 g.ROOM + "_WORLD_H)");
        else
            line("        " + cur + " = SceneZoneHits(room, " + QString::number(i) + ", room.tagged[" + T + "], " + NumberText(z->x) + ", " +
                 NumberText(z->y) + ", " + QString::number(std::max(1, z->w)) + ", " + QString::number(std::max(1, z->h)) + ")");
        line("    end");
        // A leaver is by definition missing from the current list, so a leave rule walks the
        // earlier one and looks its objects up in cur. A zone rule walks cur; with mode "enter" it
        // looks them up in the earlier list, and with another mode it fires for each active object
        // on each frame.
        const QString list = leave ? n("was") : cur, k = leave ? n("il") : n("iz");
        if (leave) line("    var " + n("was") + " = room.evtIn[" + QString::number(i) + "]");
        g.Lines << "    if (" + list + " != nil) then" << "        var " + k + " = 0" << "        while (" + k + " < len(" + list + "))"
                << "            var " + n("a") + " = " + list + "[" + k + "]";
        if (leave) line("            if (" + n("a") + ".active and SceneIsNew(" + cur + ", " + n("a") + ")) then");
        else if (SceneSameText(trimmed("mode"), "enter"))
            line("            if (" + n("a") + ".active and SceneIsNew(room.evtIn[" + QString::number(i) + "], " + n("a") + ")) then");
        else line("            if (" + n("a") + ".active) then");
        actions(QString(16, ' '), n("a"), "nil");
        // The list is stored after the loop. Stored before it, an enter rule would compare cur
        // with itself and find nobody new.
        g.Lines << "            end" << "            " + k + "++" << "        end" << "    end"
                << "    room.evtIn[" + QString::number(i) + "] = " + cur;
        return true;
    }
};
}  // namespace

namespace uSceneCodeGen {

// Writes one function that runs the rules in the scene's order. Rules of kind start are left out
// here, as are disabled ones; if no others exist, nothing is written and RulesWritten is not set.
void EmitRoomRules(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    bool any = false;
    for (const auto& ev : s.events) any = any || (ev->enabled && !SceneSameText(ev->kind, "start"));
    if (!any) return;
    g.RulesWritten = true;
    g.Lines << "// --- Room rules --------------------------------------------------------------" << "func " + g.Room + "Events(room)";
    for (size_t i = 0; i < s.events.size(); ++i) {
        const TSceneEvent& ev = *s.events[i];
        // A skipped rule still uses up its i, so the slots of the others do not depend on how many
        // are enabled before them.
        if (!ev.enabled || SceneSameText(ev.kind, "start")) continue;
        TSceneRuleDef def;
        const bool known = uSceneComponents::FindRuleEvent(ev.kind, def);
        TRuleWriter w{g, ev, def, static_cast<int>(i)};
        // Read through the definition for each kind, though only every and variable take it.
        const bool once = SceneSameText(w.trimmed("once"), "true");
        const QString kind = def.Id;
        // Dispatch goes by the definition's own Id, not the kind as typed. An unknown kind falls
        // through to the comment at the end, so the rule stays visible in the output.
        if (known && SceneSameText(kind, "every")) w.every(once);
        else if (known && SceneSameText(kind, "key")) w.key();
        else if (known && SceneSameText(kind, "var")) w.variable(once);
        else if (known && SceneSameText(kind, "collide")) w.collide();
        else if (known && SceneSameText(kind, "zone")) w.zone(false);
        else if (known && SceneSameText(kind, "leave")) w.zone(true);
        else g.AddLine("    // Rule \"" + CommentText(ev.kind) + "\" is unknown to this IDE: not emitted.");
        g.AddLine("");
    }
    g.Lines << "end" << "";
}

}  // namespace uSceneCodeGen
