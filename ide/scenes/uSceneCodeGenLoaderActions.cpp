// The actions of the data-mode loader (SceneDo, SceneGameSet, SceneCall) and
// what it rebuilds of the objects' programs: behaviours, template copies,
// state machines, creation code, the followed camera and the zones.
#include "scenes/uSceneCodeGenLoader.h"

#include "scenes/uSceneCodeGenData.h"

namespace uSceneCodeGen {
namespace {
// whom 0 a, 1 b, anything else every live sprite of the tag.
void ForWhom(TLoaderText& t, const QString& whom, const QString& tag, const QString& each, const QString& call) {
    // Each $ in call becomes the variable of the sprite concerned. With "$.active = false" and
    // each as ts, the last case gives a loop over the tag that runs ts.active = false. The text is
    // copied before replacing, since replace changes it in place and call is used three times. A
    // nil a or b is passed over.
    t.Add(12, "if (" + whom + " == 0) then");
    t.Add(16, "if (a != nil) then " + QString(call).replace("$", "a") + " end");
    t.Add(12, "elsif (" + whom + " == 1) then");
    t.Add(16, "if (b != nil) then " + QString(call).replace("$", "b") + " end");
    // A tag that no sprite of the room has may be missing from the map, so it is looked for before
    // it is indexed.
    t.Add(12, "elsif (room.tagged.contains(" + tag + ")) then");
    t.Add(16, "foreach (var " + each + " in room.tagged[" + tag + "]) " + QString(call).replace("$", each) + " end");
    t.Add(12, "end");
}

// Writes the body of the spawn action. The operands depend on the place byte pw, so each case has
// to read all of its own, even when no copy comes out of it. SceneSpawn jumps to the template and
// returns sceneAt to where it was, which lets the next action be read.
void SpawnAction(TLoaderText& t, const TLoaderSwitches& s) {
    t.Add(12, "// a copy of a template: 0 in a place, 1 in a zone, 2 where who it");
    t.Add(12, "// happened to is, 3 where the other is (and facing like it)");
    t.Add(12, "var pi = SceneB()");
    t.Add(12, "var pw = SceneB()");
    t.Add(12, "if (pw == 0) then");
    t.Add(16, "var px = SceneN()");
    t.Add(16, "var py = SceneN()");
    t.Add(16, "SceneSpawn(room, pi, px, py)");
    t.Add(12, "elsif (pw == 1) then");
    t.Add(16, "var zx = SceneN()");
    t.Add(16, "var zy = SceneN()");
    t.Add(16, "var zw = SceneW()");
    t.Add(16, "var zh = SceneW()");
    t.Add(16, "SceneSpawn(room, pi, zx + random(zw), zy + random(zh))");
    t.Add(12, "else");
    t.Add(16, "var dx = SceneN()");
    t.Add(16, "var dy = SceneN()");
    t.Add(16, "var pf = SceneB()");
    t.Add(16, "var pl = SceneB() == 1");
    // All the operands have been read by now, so a who that is nil skips the copy without leaving
    // bytes behind for the next action.
    t.Add(16, "var who = a");
    t.Add(16, "if (pw == 3) then who = b end");
    t.Add(16, "if (who != nil) then");
    // pf 0 never mirrors, 1 mirrors when who has flipX, and 2 mirrors when it has not, for sheets
    // drawn facing the other way round.
    t.Add(20, "var left = false");
    t.Add(20, "if (pf == 1) then left = who.flipX end");
    t.Add(20, "if (pf == 2) then left = who.flipX == false end");
    t.Add(20, "if (left) then");
    t.Add(24, "// mirrored: the offset, the copy and its linear motion");
    // With who.x at 100 and dx at 20 the mirrored copy appears at 80, the plain one at 120. Only x
    // is mirrored; dy is added in both cases.
    t.Add(24, "var sp = SceneSpawn(room, pi, who.x - dx, who.y + dy)");
    t.Add(24, "if (sp != nil) then");
    // Turned over instead of set to true, because the template may already be flipped.
    t.Add(28, "sp.flipX = not sp.flipX");
    // The room has behLinear only when some object uses that behaviour, so the lines are left out
    // otherwise.
    if (s.Has("@data.beh.linear")) {
        t.Add(28, "if (pl) then");
        // SceneSpawn has just appended the copy's behaviours to the lists of the room, which is
        // why the last entry is taken for the copy's.
        t.Add(32, "var bl = room.behLinear[len(room.behLinear) - 1]");
        t.Add(32, "bl.vx = 0 - bl.vx");
        t.Add(28, "end");
    }
    t.Add(24, "end");
    t.Add(20, "else");
    t.Add(24, "SceneSpawn(room, pi, who.x + dx, who.y + dy)");
    t.Add(20, "end");
    t.Add(16, "end");
    t.Add(12, "end");
}
}  // namespace

// Writes the interpreter of actions. It saves sceneAt on entry and restores it at the end, so it
// can run while a record is being read, and inside itself: a spawn may enter a state, whose
// actions come back here.
QString SceneDoPiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// The actions of a rule, read from the table where they are (at), in");
    t.Add("// order: a is who it happened to and b the other one, or nil.");
    t.Add("func SceneDo(room, at, a, b)");
    t.Add(4, "var keep = sceneAt");
    t.Add(4, "sceneAt = at");
    t.Add(4, "var na = SceneB()");
    t.Add(4, "while (na > 0)");
    t.Add(8, "var k = SceneB()");
    TKindChain chain;
    // Opens the branch of a kind only if some room uses it, and tells the caller whether to write
    // the body. The numbers are those in the table. An action without a branch would leave its
    // operands unread and the next one would start in the wrong place, so the keys must cover
    // every kind in the table.
    const auto branch = [&](const QString& kind, int number, const QString& rest = QString()) {
        if (!s.Act(kind)) return false;
        t.Add(8, chain.Open() + QString(" (k == %1) then").arg(number) + rest);
        return true;
    };
    if (branch("goto", 0)) {
        t.Add(12, "// another room");
        // Only the wish is stored. The remaining actions of the list still run in this room.
        t.Add(12, "room.nextScene = SceneText(SceneW())");
    }
    if (branch("setvar", 1)) {
        t.Add(12, "// a game variable: name, op, value");
        t.Add(12, "var tw = SceneText(SceneW())");
        t.Add(12, "var op = SceneB()");
        t.Add(12, "var val = nil");
        // The type tag "d" keeps the names of this expansion apart from the others. With
        // SceneValue available it shrinks to a single call.
        ValueExpansion(t, s, 12, "val = ", "", "d");
        t.Add(12, "SceneGameSet(tw, op, val)");
    }
    if (branch("sfx", 2)) {
        t.Add(12, "if (SceneB() == 0) then");
        t.Add(16, "// a tone: channel, from, to, volume, wave, ms");
        for (const char* line : {"var ch = SceneB()", "var f0 = SceneW()", "var f1 = SceneW()", "var vol = SceneB()",
                                 "var wv = SceneB()", "var ms = SceneW()", "var w = Sound.SQUARE",
                                 "if (wv == 1) then w = Sound.SAW end", "if (wv == 2) then w = Sound.TRIANGLE end",
                                 "Sound.tone(ch, f0, vol, w, ms)",
                                 "if (f1 != f0) then Sound.slideFreq(ch, f1, ms) end"})
            t.Add(16, line);
        t.Add(12, "else");
        t.Add(16, "// a noise: volume, period");
        t.Add(16, "var nv = SceneB()");
        t.Add(16, "var np = SceneB()");
        t.Add(16, "Sound.noise(nv, np, 0, 450)");
        t.Add(12, "end");
    }
    if (branch("call", 3)) {
        t.Add(12, "// a function of the game, which may load another room: where");
        t.Add(12, "// the next action is, kept around the call");
        t.Add(12, "var tc = SceneText(SceneW())");
        t.Add(12, "var p = sceneAt");
        t.Add(12, "SceneCall(tc, a, b, room)");
        t.Add(12, "sceneAt = p");
    }
    if (branch("destroy", 4)) {
        t.Add(12, "// 0 who it happened to, 1 the other, 2 every sprite of a tag");
        t.Add(12, "var whom = SceneB()");
        // The tag is read whoever the action is for, so the record has the same size in the three
        // cases.
        t.Add(12, "var td = SceneText(SceneW())");
        ForWhom(t, "whom", "td", "ts", "$.active = false");
    }
    // These two have no operands, so the call fits on the line of the test.
    branch("loselife", 5, " SceneGameLoseLife()");
    branch("newgame", 6, " SceneGameReset()");
    if (branch("spawn", 7)) SpawnAction(t, s);
    if (branch("damage", 8)) {
        t.Add(12, "// health away: 0 who it happened to, 1 the other, 2 a tag; how much");
        t.Add(12, "var dw = SceneB()");
        t.Add(12, "var dtg = SceneText(SceneW())");
        t.Add(12, "var dam = SceneW()");
        ForWhom(t, "dw", "dtg", "tdm", "SceneDamage(room, $, dam)");
    }
    if (branch("music", 9)) {
        t.Add(12, "// music: 0 looping, 1 once, 2 stop");
        t.Add(12, "var mm = SceneB()");
        // The path is read before the mode is looked at, because it is in the table even for a
        // stop. Playing depends on the load having worked, and loops only for mode 0.
        t.Add(12, "var mp = SceneText(SceneW())");
        t.Add(12, "if (mm == 2) then");
        t.Add(16, "Sound.stopMusic()");
        t.Add(12, "elsif (Sound.loadMusic(mp)) then");
        t.Add(16, "Sound.playMusic(mm == 0)");
        t.Add(12, "end");
    }
    if (branch("anim", 10)) {
        t.Add(12, "// frames of the sheet: whom (as in health away), first, last, fps, mode");
        for (const char* line : {"var aw = SceneB()", "var atg = SceneText(SceneW())", "var af = SceneB()",
                                 "var al = SceneB()", "var afp = SceneN()", "var amo = SceneB()"})
            t.Add(12, line);
        // The frames, speed and mode are read once and given to every sprite that ForWhom picks.
        ForWhom(t, "aw", "atg", "tan", "SceneAnimPlay(room, $, af, al, afp, amo)");
    }
    if (branch("behaviour", 11)) {
        t.Add(12, "// a behaviour on or off: which, on, what it stops, whom (3: every");
        t.Add(12, "// one of the room)");
        for (const char* line : {"var bk = SceneB()", "var bon = SceneB() == 1", "var bst = SceneB()",
                                 "var bw = SceneB()", "var btg = SceneText(SceneW())",
                                 "var bli = SceneBehList(room, bk)"})
            t.Add(12, line);
        // Whom 0, 1 and a tag name sprites, so SceneBehSwitch gets the list together with the
        // sprite. Whom 3 has no sprite to look for and goes straight through the entries of the
        // list.
        t.Add(12, "if (bw == 0) then");
        t.Add(16, "SceneBehSwitch(room, bli, a, bon, bst)");
        t.Add(12, "elsif (bw == 1) then");
        t.Add(16, "SceneBehSwitch(room, bli, b, bon, bst)");
        t.Add(12, "elsif (bw == 3) then");
        t.Add(16, "foreach (var tb in bli) SceneBehSet(room, tb, bon, bst) end");
        t.Add(12, "elsif (room.tagged.contains(btg)) then");
        t.Add(16, "foreach (var tbb in room.tagged[btg]) SceneBehSwitch(room, bli, tbb, bon, bst) end");
        t.Add(12, "end");
    }
    // Closes the chain of tests only if some branch was opened; an end without its if would close
    // the loop instead.
    if (chain.Any) t.Add(8, "end");
    t.Add(8, "na = na - 1");
    t.Add(4, "end");
    t.Add(4, "sceneAt = keep");
    t.Add("end");
    return t.Text();
}

QString SceneGameSetPiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// The game variable called name: op 0 sets it to value, 1 adds, 2");
    t.Add("// subtracts, 3 multiplies and 4 only reads it. Returns its value. A");
    t.Add("// struct is not indexed by a string: hence the names, one by one.");
    t.Add("func SceneGameSet(name, op, value)");
    t.Add(4, "var v = nil");
    // Exactly the variables the game-variables section holds: a name left out
    // for a clash of identifiers gets no branch and stores nothing.
    const auto fields = GameVariableFields(*s.Game);
    // Writes one test per variable from a format. It serves both the reading and the storing, so
    // the two always know the same names. With no variables it writes nothing, not even the end.
    const auto chain = [&](const QString& format) {
        for (size_t i = 0; i < fields.size(); ++i)
            t.Add(format.arg(i == 0 ? "    if" : "    elsif", QuotedText(fields[i].first), fields[i].second));
        if (!fields.empty()) t.Add(4, "end");
    };
    chain("%1 (name == %2) then v = sceneGame.%3");
    // Reading leaves here, before anything is stored or clamped. The state machines compare
    // variables this way.
    t.Add(4, "if (op == 4) then return v end");
    t.Add(4, "if (op == 0) then");
    t.Add(8, "v = value");
    t.Add(4, "elsif (op == 1) then");
    t.Add(8, "v = v + value");
    t.Add(4, "elsif (op == 2) then");
    t.Add(8, "v = v - value");
    t.Add(4, "else");
    t.Add(8, "v = v * value");
    t.Add(4, "end");
    chain("%1 (name == %2) then sceneGame.%3 = v");
    t.Add(4, "// health never leaves [0, maxHealth].");
    // The clamp works on the stored values, so it has to come after the assignment. Changing
    // maxHealth calls it too, because a lower maximum can leave health above it.
    t.Add(QString("    if (name == %1 or name == %2) then SceneGameClamp() end")
              .arg(QuotedText("health"), QuotedText("maxHealth")));
    // What the clamp made of it, so the value returned is the one stored.
    for (const auto& [name, ident] : fields)
        if (name == "health" || name == "maxHealth")
            t.Add(QString("    if (name == %1) then v = sceneGame.%2 end").arg(QuotedText(name), ident));
    t.Add(4, "return v");
    t.Add("end");
    return t.Text();
}

// The table holds the function's name as text, which cannot be called, so each name used by some
// room gets a test and a direct call. A name outside the list does nothing.
QString SceneCallPiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// Calls the function of the game called name, as the rule action that");
    t.Add("// calls a function of yours does: f(spr, other, room).");
    t.Add("func SceneCall(name, spr, other, room)");
    for (qsizetype i = 0; i < s.Calls.size(); ++i)
        t.Add(QString("%1 (name == %2) then %3(spr, other, room)")
                  .arg(i == 0 ? "    if" : "    elsif", QuotedText(s.Calls[i]), s.Calls[i]));
    if (!s.Calls.isEmpty()) t.Add(4, "end");
    t.Add("end");
    return t.Text();
}

namespace {
// Writes the reader of an object's behaviours. Each value goes into the list of its behaviour or
// into a field of the sprite, and the length byte makes it possible to pass over what is not
// wanted.
QString BehReadPiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// The behaviours of an object, as the table has them: how many and, for");
    t.Add("// each, its number, the length of what follows and its values. s may be");
    t.Add("// nil (an entity the game kept for itself): they are only skipped.");
    t.Add("func SceneBehRead(room, s)");
    t.Add(4, "var n = SceneB()");
    t.Add(4, "while (n > 0)");
    t.Add(8, "var k = SceneB()");
    t.Add(8, "var bl = SceneB()");
    // Taken after the length byte has been read, so it points just past the values. Going there at
    // the end of each turn keeps the reading in step when s is nil or when k has no branch.
    t.Add(8, "var bend = sceneAt + bl");
    t.Add(8, "if (s != nil) then");
    TKindChain chain;
    for (const auto& def : s.Behaviours) {
        const int number = BehaviourNumber(def.Id);
        t.Add(QString("%1 (k == %2) then    // %3").arg("            " + chain.Open()).arg(number).arg(def.Id));
        if (!def.StructName.isEmpty()) {
            QString args;
            for (size_t f = 0; f < def.Fields.size(); ++f) {
                // Every value is read into a variable of its own before the struct is made, in the
                // order of the fields. Number 2 with two fields gives b2_0 and b2_1, then an
                // append of the struct made from s, b2_0 and b2_1.
                t.Add(QString("                var b%1_%2 = SceneLit()").arg(number).arg(f));
                args += QString(", b%1_%2").arg(number).arg(f);
            }
            t.Add(QString("                room.%1.append(%2(s%3))").arg(def.ListName, def.StructName, args));
        }
        QStringList assignments;
        // When the init code amounts to sprite field assignments, only the field names are kept,
        // the part before the equals sign, and the values come from the table. They follow the
        // values of the struct, so this order must match the record.
        if (SpriteFieldAssignments(def.InitCode, assignments))
            for (const QString& a : assignments) t.Add(QString("                s.%1 = SceneLit()").arg(a.section('=', 0, 0)));
    }
    if (chain.Any) t.Add(12, "end");
    t.Add(8, "end");
    t.Add(8, "sceneAt = bend");
    t.Add(8, "n = n - 1");
    t.Add(4, "end");
    t.Add("end");
    return t.Text();
}

// Writes the factory of templates. The reads follow the record field by field, and some bytes are
// read only to get past them. Every way out after the jump restores sceneAt, as the caller is
// often halfway through an action.
QString SpawnPiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// Makes a copy of template idx of the room at x, y, as the factory of a");
    t.Add("// generated room does, reading the template where it is in the table.");
    t.Add("// Returns the sprite, or nil.");
    t.Add("func SceneSpawn(room, idx, x, y)");
    t.Add(4, "if (idx < 0 or idx >= len(room.tplAt)) then return nil end");
    t.Add(4, "var keep = sceneAt");
    t.Add(4, "sceneAt = room.tplAt[idx]");
    for (const char* line : {"var tr = SceneText(SceneW())", "var tt = SceneText(SceneW())", "var tf = SceneB()",
                             "var ta = SceneN()", "var tfr = SceneW()", "var tb = SceneB()", "var s = nil",
                             "if (tr != \"\") then s = SceneTemplate(room, tr) end"})
        t.Add(4, line);
    // Without a template path, or if the template cannot be had, there is nothing to copy. The
    // position goes back first, so the caller goes on reading its own record.
    t.Add(4, "if (s == nil) then");
    t.Add(8, "sceneAt = keep");
    t.Add(8, "return nil");
    t.Add(4, "end");
    // The previous position is set along with the current one, so the copy does not seem to have
    // moved from somewhere else. In tf the bit 1 flips x and the bit 2 flips y: 3 does both.
    for (const char* line : {"s.x = x", "s.y = y", "s.prevX = x", "s.prevY = y",
                             "if (tf % 2 == 1) then s.flipX = true end", "if (tf >= 2) then s.flipY = true end",
                             "if (ta != 0) then s.angle = ta end"})
        t.Add(4, line);
    // A frame above 0 is held by setting the frame rate to 0; frame 0 leaves the template's own
    // frame and rate.
    t.Add(4, "if (tfr > 0) then");
    t.Add(8, "s.frameRate = 0");
    t.Add(8, "s.frame = tfr");
    t.Add(4, "end");
    t.Add(4, "s.bodyType = tb");
    t.Add(4, "if (SceneB() == 1) then");
    // The four numbers of the collider can be negative and are stored with 32768 added: 32760
    // stands for -8.
    for (int k = 0; k < 4; ++k) t.Add(8, QString("var c%1 = SceneW() - 32768").arg(k));
    t.Add(8, "s.collider = [c0, c1, c2, c3]");
    t.Add(4, "end");
    // BodyFieldReads writes code that uses the names mask, s and room, so these cannot be renamed
    // here alone.
    t.Add(4, "var mask = SceneW()");
    BodyFieldReads(t, s, 4);
    t.Add(4, "room.sprites.append(s)");
    t.Add(4, "room.scene.addSprite(s)");
    t.Add(4, "SceneTag(room, s, tt)");
    // The count of behaviours is in the record even when no room uses any. It has to be consumed,
    // or the next line would take it for the number of the machine.
    t.Add(4, s.beh || s.fsm ? "SceneBehRead(room, s)" : "SceneB()");
    t.Add(4, "var mi = SceneB()");
    // Number 255 means no machine. Entering state 0 comes last because it switches behaviours and
    // runs actions, which need the copy already tagged, in the scene and with its behaviours in
    // the lists.
    if (s.fsm) t.Add(4, "if (mi != 255) then SceneFsmEnter(SceneFsmNew(room, s, mi), room, 0) end");
    t.Add(4, "sceneAt = keep");
    t.Add(4, "return s");
    t.Add("end");
    return t.Text();
}

QString BehListPiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// The list of the room that holds behaviour k (its number in the table).");
    t.Add("func SceneBehList(room, k)");
    for (const auto& def : s.Behaviours)
        if (!def.ListName.isEmpty())
            t.Add(QString("    if (k == %1) then return room.%2 end").arg(BehaviourNumber(def.Id)).arg(def.ListName));
    // An empty list for a number without one lets the callers walk the result without testing for
    // nil.
    t.Add(4, "return []");
    t.Add("end");
    return t.Text();
}

// A behaviour field that some state changes: the two numbers the table uses for it and the name it
// has in the generated struct.
struct TStateValue {
    int Number, Field;
    QString Key;
};

// Resolves the entries of StateValues, such as walk.speed: the part before the first dot finds the
// behaviour and the rest its field. Entries that lead to no behaviour or no field are dropped.
// SceneBehGet and SceneBehPut are both written from this list, so what can be saved can also be
// put back.
std::vector<TStateValue> StateValueFields(const TLoaderSwitches& s) {
    std::vector<TStateValue> out;
    for (const QString& v : s.StateValues) {
        const qsizetype dot = v.indexOf('.');
        TSceneComponentDef def;
        if (dot < 0 || !uSceneComponents::FindBehaviourDef(v.left(dot), def)) continue;
        const int field = BehaviourFieldIndex(def, v.mid(dot + 1));
        if (field < 0) continue;
        out.push_back({BehaviourNumber(def.Id), field, def.Fields[static_cast<size_t>(field)].Key});
    }
    return out;
}

// The table names fields by number and a struct cannot be indexed so, hence one test for each pair
// in use. Any other pair gives nil.
QString BehGetPiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// Field f of behaviour b (number k), one of those a state changes.");
    t.Add("func SceneBehGet(b, k, f)");
    for (const TStateValue& v : StateValueFields(s))
        t.Add(QString("    if (k == %1 and f == %2) then return b.%3 end").arg(v.Number).arg(v.Field).arg(v.Key));
    t.Add(4, "return nil");
    t.Add("end");
    return t.Text();
}

// The counterpart of SceneBehGet, with the same pairs; any other pair changes nothing.
QString BehPutPiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// Gives field f of behaviour b (number k) the value v.");
    t.Add("func SceneBehPut(b, k, f, v)");
    TKindChain chain;
    for (const TStateValue& v : StateValueFields(s))
        t.Add(QString("%1 (k == %2 and f == %3) then b.%4 = v").arg("    " + chain.Open()).arg(v.Number).arg(v.Field).arg(v.Key));
    if (chain.Any) t.Add(4, "end");
    t.Add("end");
    return t.Text();
}

QString FsmDataPiece() {
    TLoaderText t;
    t.Add("// The state machine of an object of a room loaded by name: where it is in");
    t.Add("// the table, the state it is in and for how long, the behaviours a state");
    t.Add("// changes with the value they had of their own, and the ways out of the");
    t.Add("// state it is in: [kind, a, b, c, state it goes to].");
    t.Add("struct SceneFsmData");
    // The order of the first two matters: SceneFsmNew fills spr and at by position. A nil objs
    // marks a machine that has not entered a state yet.
    for (const char* f : {"spr = nil", "at = 0", "st = 0", "t = 0", "objs = nil", "orig = nil", "tr = nil"})
        t.Add(4, QString("var ") + f);
    t.Add("end");
    return t.Text();
}

// Until SceneFsmEnter has run, tr is nil and there are no ways out to walk, so a new machine has
// to enter a state before its first step, as SceneSpawn does right away.
QString FsmNewPiece() {
    TLoaderText t;
    t.Add("// A machine for sprite s: machine mi of the room. It enters no state yet.");
    t.Add("func SceneFsmNew(room, s, mi)");
    t.Add(4, "var m = SceneFsmData(s, room.fsmAt[mi])");
    t.Add(4, "room.fsms.append(m)");
    t.Add(4, "return m");
    t.Add("end");
    return t.Text();
}

// Writes the entry into a state. The record of a machine starts with a count and pairs of
// behaviour and field; then comes one byte and then the states, each behind a 16-bit length. A
// state has its switches, values, actions with their length, and ways out, and they are read in
// that order.
QString FsmEnterPiece(const TLoaderSwitches& s) {
    const bool values = !s.StateValues.isEmpty();
    TLoaderText t;
    t.Add("// Into state st: what it turns on and off, the values it gives, its ways");
    t.Add("// out and, last, its actions on entering. Called when the room loads too.");
    t.Add("func SceneFsmEnter(m, room, st)");
    for (const char* line : {"var keep = sceneAt", "sceneAt = m.at", "m.st = st", "m.t = 0", "var np = SceneB()"})
        t.Add(4, line);
    // Done once, before any state has touched a value, so orig holds the object's own. On later
    // entries the pairs are only stepped over.
    t.Add(4, "if (m.objs == nil) then");
    t.Add(8, "// The first time, what the object brings of its own: leaving a state");
    t.Add(8, "// that changes a value puts this one back.");
    t.Add(8, "m.objs = []");
    t.Add(8, "m.orig = []");
    t.Add(8, "var pq = 0");
    t.Add(8, "while (pq < np)");
    t.Add(12, "var pk = SceneB()");
    t.Add(12, "var pf = SceneB()");
    if (values) {
        t.Add(12, "var o = SceneBehOf(SceneBehList(room, pk), m.spr)");
        t.Add(12, "m.objs.append(o)");
        // One entry is appended to each list for every pair, nil included, so that index q means
        // the same pair in objs, orig and the values of a state.
        t.Add(12, "if (o != nil) then m.orig.append(SceneBehGet(o, pk, pf)) else m.orig.append(nil) end");
    } else {
        // With no values to change there is nothing to look up, but the lists still need np
        // entries, since the loop over the values reads m.orig[q].
        t.Add(12, "m.objs.append(nil)");
        t.Add(12, "m.orig.append(nil)");
    }
    t.Add(12, "pq = pq + 1");
    t.Add(8, "end");
    t.Add(4, "else");
    // Two bytes for each pair: with np at 3, it moves on by 6.
    t.Add(8, "sceneAt = sceneAt + np * 2");
    t.Add(4, "end");
    t.Add(4, "SceneB()");
    t.Add(4, "var i = 0");
    // The states before this one are passed over by their lengths. To reach state 2, it reads a
    // length and jumps, twice; the length of the state itself is then read and dropped.
    t.Add(4, "while (i < st)");
    t.Add(8, "var sl = SceneW()");
    t.Add(8, "sceneAt = sceneAt + sl");
    t.Add(8, "i = i + 1");
    t.Add(4, "end");
    t.Add(4, "SceneW()");
    t.Add(4, "var nsw = SceneB()");
    t.Add(4, "while (nsw > 0)");
    t.Add(8, "var bk = SceneB()");
    t.Add(8, "var son = SceneB() == 1");
    t.Add(8, "var stop = SceneB()");
    t.Add(8, "SceneBehSwitch(room, SceneBehList(room, bk), m.spr, son, stop)");
    t.Add(8, "nsw = nsw - 1");
    t.Add(4, "end");
    t.Add(4, "var nv = SceneB()");
    t.Add(4, "var q = 0");
    t.Add(4, "while (q < nv)");
    t.Add(8, "var vk = SceneB()");
    t.Add(8, "var vf = SceneB()");
    // Starts from the object's own value and replaces it only if the state brings one. If speed
    // was 2 and the last state made it 5, a state with flag 0 here puts 2 back.
    t.Add(8, "var v = m.orig[q]");
    t.Add(8, "if (SceneB() == 1) then v = SceneLit() end");
    if (values) t.Add(8, "if (m.objs[q] != nil) then SceneBehPut(m.objs[q], vk, vf, v) end");
    t.Add(8, "q = q + 1");
    t.Add(4, "end");
    t.Add(4, "var al = SceneW()");
    // The actions come before the ways out in the table but must run after them, so their position
    // is noted and they are skipped for now.
    t.Add(4, "var actAt = sceneAt");
    t.Add(4, "sceneAt = sceneAt + al");
    t.Add(4, "m.tr = []");
    t.Add(4, "var nt = SceneB()");
    t.Add(4, "while (nt > 0)");
    t.Add(8, "var tk = SceneB()");
    // Each way out becomes a list with its kind first and its target state at index 4, whatever
    // the kind; unused places hold 0. The operands go into variables first, in the order of the
    // table. As with actions, a kind in the table without its branch would leave bytes unread.
    TKindChain chain;
    if (s.Way("timer")) {
        t.Add(8, chain.Open() + " (tk == 0) then");
        t.Add(12, "var ts = SceneN()");
        t.Add(12, "var t0 = SceneB()");
        t.Add(12, "m.tr.append([0, ts, 0, 0, t0])");
    }
    if (s.Way("touch")) {
        t.Add(8, chain.Open() + " (tk == 1) then");
        TextInto(t, 12, "tg");
        t.Add(12, "var t1 = SceneB()");
        t.Add(12, "m.tr.append([1, tg, 0, 0, t1])");
    }
    if (s.Way("var")) {
        t.Add(8, chain.Open() + " (tk == 2) then");
        TextInto(t, 12, "vn");
        t.Add(12, "var vo = SceneB()");
        t.Add(12, "var vv = nil");
        ValueExpansion(t, s, 12, "vv = ", "", "m");
        t.Add(12, "var t2 = SceneB()");
        t.Add(12, "m.tr.append([2, vn, vo, vv, t2])");
    }
    if (s.Way("near")) {
        t.Add(8, chain.Open() + " (tk == 3) then");
        TextInto(t, 12, "nn");
        t.Add(12, "var nd = SceneN()");
        t.Add(12, "var nf = SceneB() == 1");
        t.Add(12, "var t3 = SceneB()");
        t.Add(12, "m.tr.append([3, nn, nd, nf, t3])");
    }
    if (chain.Any) t.Add(8, "end");
    t.Add(8, "nt = nt - 1");
    t.Add(4, "end");
    // The position is restored before the actions run. They may move this same machine on or start
    // others, and by now its state, values and ways out are complete.
    t.Add(4, "sceneAt = keep");
    t.Add(4, "SceneDo(room, actAt, m.spr, nil)");
    t.Add("end");
    return t.Text();
}

// Writes the check of a machine's ways out. They are tried in the order of the table and the first
// that holds wins, so a machine changes state at most once per step from here.
QString FsmStepPiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// One step of a machine, BEFORE the behaviours: a state that changes now");
    t.Add("// already counts for this frame.");
    t.Add("func SceneFsmStep(m, room)");
    t.Add(4, "if (m.spr == nil or m.spr.active == false) then return end");
    t.Add(4, "m.t = m.t + room.dt");
    t.Add(4, "foreach (var r in m.tr)");
    t.Add(8, "var k = r[0]");
    t.Add(8, "var go = false");
    TKindChain chain;
    if (s.Way("timer")) {
        t.Add(8, chain.Open() + " (k == 0) then");
        // The time counts from the entry into the state, which sets t to 0. With a limit of 2, t
        // at 1.99 and a frame of 0.02, it reaches 2.01 and the state changes.
        t.Add(12, "go = m.t >= r[1]");
    }
    if (s.Way("touch")) {
        t.Add(8, chain.Open() + " (k == 1) then");
        t.Add(12, "go = SceneTouches(room, m.spr, r[1])");
    }
    if (s.Way("var")) {
        t.Add(8, chain.Open() + " (k == 2) then");
        // Operation 4 only reads, so the 0 given as value is not used.
        t.Add(12, "var v = SceneGameSet(r[1], 4, 0)");
        t.Add(12, "if (r[2] == 0) then go = v == r[3]");
        t.Add(12, "elsif (r[2] == 1) then go = v != r[3]");
        t.Add(12, "elsif (r[2] == 2) then go = v < r[3]");
        t.Add(12, "elsif (r[2] == 3) then go = v <= r[3]");
        t.Add(12, "elsif (r[2] == 4) then go = v > r[3]");
        t.Add(12, "else go = v >= r[3] end");
    }
    if (s.Way("near")) {
        t.Add(8, chain.Open() + " (k == 3) then");
        t.Add(12, "var dn = SceneDistTo(room, m.spr, r[1])");
        // r[3] turns the test round, from near to far. With r[2] at 50, a distance of 30 counts as
        // near and 60 as far. A negative distance is kept from passing as near by the dn >= 0
        // test.
        t.Add(12, "if (r[3]) then");
        t.Add(16, "go = dn >= r[2]");
        t.Add(12, "else");
        t.Add(16, "go = dn >= 0 and dn < r[2]");
        t.Add(12, "end");
    }
    if (chain.Any) t.Add(8, "end");
    t.Add(8, "if (go) then");
    t.Add(12, "SceneFsmEnter(m, room, r[4])");
    // Entering a state replaces m.tr, the list this loop is walking, so the loop must end here.
    t.Add(12, "return");
    t.Add(8, "end");
    t.Add(4, "end");
    t.Add("end");
    return t.Text();
}

// Writes the creation code of all the rooms into one function. Rooms with the same code share a
// branch: with A and B in CodeRooms[i], the test is name equal to "A" or name equal to "B".
QString RoomCodePiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// The code of each room (Room > creation code in the editor), run at the end");
    t.Add("// of loading it, with the room built. name is the room.");
    t.Add("func SceneRoomCode(room, name)");
    for (qsizetype i = 0; i < s.Codes.size(); ++i) {
        QStringList tests;
        for (const QString& room : s.CodeRooms[i].split(QChar(1))) tests << "name == " + QuotedText(room);
        t.Add(QString(i == 0 ? "    if" : "    elsif") + " (" + tests.join(" or ") + ") then");
        // Carriage returns are removed so that code with Windows line ends does not leave one at
        // the end of each generated line.
        for (const QString& line : QString(s.Codes[i]).remove('\r').split('\n')) t.Add(8, line);
    }
    if (!s.Codes.isEmpty()) t.Add(4, "end");
    t.Add("end");
    return t.Text();
}

QString FollowCameraPiece() {
    TLoaderText t;
    t.Add("// The camera follows the object marked in the editor, in a room loaded by");
    t.Add("// name. Call it once the room is loaded.");
    t.Add("func SceneFollowCamera(room)");
    t.Add(4, "var f = room.follow");
    // The object may be missing from the map, so its name is looked for first; then the camera is
    // left as it is. f[1] is the smoothing, handed on to the scene.
    t.Add(4, "if (f != nil and room.named.contains(f[0])) then");
    t.Add(8, "room.scene.follow(room.named[f[0]], f[1])");
    t.Add(4, "end");
    t.Add("end");
    return t.Text();
}

QString ZonePiece() {
    TLoaderText t;
    t.Add("// A shape or marker of a room loaded by name, found by its name: [name, tag,");
    t.Add("// kind, shape, x, y, w, h, colour, filled], or nil. It is read from the");
    t.Add("// table when asked: the room keeps where they are, not the list.");
    t.Add("func SceneZone(room, name)");
    t.Add(4, "var keep = sceneAt");
    t.Add(4, "sceneAt = room.zonesAt");
    t.Add(4, "var z = nil");
    t.Add(4, "var n = SceneW()");
    // Stops at the first match, so among zones with the same name the earliest in the table is the
    // one returned.
    t.Add(4, "while (n > 0 and z == nil)");
    t.Add(8, "if (SceneTextIs(SceneW(), name)) then");
    t.Add(12, "z = [name]");
    for (int k = 0; k < 3; ++k) t.Add(12, "z.append(SceneText(SceneW()))");
    t.Add(12, "z.append(SceneN())");
    t.Add(12, "z.append(SceneN())");
    t.Add(12, "z.append(SceneW())");
    t.Add(12, "z.append(SceneW())");
    // The colour takes three bytes, low word first. It is read into zc before the last byte so the
    // order of the reads is certain.
    t.Add(12, "var zc = SceneW()");
    t.Add(12, "z.append(zc + SceneB() * 65536)");
    t.Add(12, "z.append(SceneB() == 1)");
    t.Add(8, "else");
    t.Add(12, "// tag, kind and shape; x and y; w, h, colour and filled");
    // The record is crossed without making any string: three text numbers are 6 bytes. x and y
    // vary in size and need SceneN. The last 8 are w and h with 2 each, 3 of colour and 1 of
    // filled.
    t.Add(12, "sceneAt = sceneAt + 6");
    t.Add(12, "SceneN()");
    t.Add(12, "SceneN()");
    t.Add(12, "sceneAt = sceneAt + 8");
    t.Add(8, "end");
    t.Add(8, "n = n - 1");
    t.Add(4, "end");
    t.Add(4, "sceneAt = keep");
    t.Add(4, "return z");
    t.Add("end");
    return t.Text();
}
}  // namespace

// Adds the pieces that belong to objects, after those of DataLoaderPieces. The conditions mirror
// the calls between the generated functions, so a new call in one of them may need a wider
// condition here.
void AddObjectPieces(const TLoaderSwitches& s, TScenePreludePieces& pieces) {
    const auto add = [&pieces](const QString& name, const QString& text) { pieces.push_back({name, text}); };
    if (s.beh || s.fsm) add("SceneBehRead", BehReadPiece(s));
    if (s.tpl) add("SceneSpawn", SpawnPiece(s));
    // SceneFsmEnter and the behaviour action both turn a behaviour number into its list through
    // this function.
    if (s.fsm || s.Act("behaviour")) add("SceneBehList", BehListPiece(s));
    // The same condition decides in FsmEnterPiece whether the calls to these two are written.
    if (!s.StateValues.isEmpty()) {
        add("SceneBehGet", BehGetPiece(s));
        add("SceneBehPut", BehPutPiece(s));
    }
    if (s.fsm) {
        add("SceneFsmData", FsmDataPiece());
        add("SceneFsmNew", FsmNewPiece());
        add("SceneFsmEnter", FsmEnterPiece(s));
        add("SceneFsmStep", FsmStepPiece(s));
    }
    if (s.code) add("SceneRoomCode", RoomCodePiece(s));
    // Added whatever the switches say. The fields they read, follow and zonesAt, are declared in
    // SceneRoomData under the feature keys with the names of these two functions.
    add("SceneFollowCamera", FollowCameraPiece());
    add("SceneZone", ZonePiece());
}
}  // namespace uSceneCodeGen
