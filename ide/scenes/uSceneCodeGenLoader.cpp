// The data-mode loader: one generic loader in the shared runtime that
// rebuilds any room of Scenes/World.gmap by name. Only the parts some room
// needs are written: every conditional line hangs on a feature key.
#include "scenes/uSceneCodeGenLoader.h"

#include "scenes/uSceneCodeGenData.h"

#include <algorithm>

namespace uSceneCodeGen {
namespace {
// Serves keys that carry a name or code after the prefix, where an exact lookup cannot tell
// whether one of the kind is present.
bool HasPrefix(const QStringList& features, const QString& prefix) {
    for (const QString& f : features)
        if (f.startsWith(prefix)) return true;
    return false;
}

// Lines up the field comments of the generated struct. Code under 26 characters is padded to 26: "
// var scene = nil" has 19 and gets 7 spaces. Longer code gets a single space, so the comment never
// touches it.
QString Pad27(const QString& line, const QString& comment) {
    QString l = line;
    l += l.size() < 26 ? QString(26 - l.size(), ' ') : QString(" ");
    return l + "// " + comment;
}
}  // namespace

// Turns the feature keys into the flags that the piece writers test. Some flags build on earlier
// ones, so the order of the assignments matters: machinery needs rules, start, tpl, beh and fsm,
// while view needs image and decor.
TLoaderSwitches LoaderSwitches(const QStringList& features, const TSceneGame* game) {
    TLoaderSwitches s;
    s.Features = features;
    s.Game = game;
    const auto has = [&](const QString& key) { return FeatureListHas(features, key); };
    s.image = has("@data.image");
    // A detail of a layer kind counts only when the kind itself is in use, so no piece has to test
    // both.
    s.imgwrap = s.image && has("@data.imgwrap");
    s.imgent = has("@data.imgent");
    s.scroll = has("@data.scroll");
    s.decor = has("@data.decor");
    s.decorimg = s.decor && has("@data.decorimg");
    s.shapes = has("@data.shapes");
    s.keep = has("@data.keep");
    s.rules = has("@data.rules");
    s.start = has("@data.start");
    s.zoneRule = s.rules && has("@data.rule.zone");
    s.tpl = has("@data.tpl");
    s.fsm = has("@data.fsm");
    s.beh = HasPrefix(features, "@data.beh.");
    s.code = HasPrefix(features, "@data.code:");
    s.animAction = has("@data.act.anim");
    s.machinery = s.rules || s.start || s.tpl || s.beh || s.fsm;
    s.followCamera = has("SceneFollowCamera");
    s.zones = has("SceneZone");
    s.view = s.image || s.decor;
    s.phys = has("@data.phys");
    s.bounds = has("@data.bounds");
    s.follows = has("@data.follows");
    s.gridpos = has("@data.gridpos");
    s.collmap = has("@data.collmap");
    s.plat = has("@data.plat");
    s.collpos = has("@data.collpos");
    s.collider = has("@data.collider");
    s.sametag = has("@data.sametag");
    s.cooldown = has("@data.cooldown");
    s.held = has("@data.held");
    s.keytag = has("@data.keytag");
    s.zonein = has("@data.zonein");
    // The follow behaviour finds its target by name; offscreen measures the room.
    s.named = s.followCamera || has("@data.field.named") || has("@data.fsm.tr.near") || has("@data.beh.follow");
    s.worldSize = s.keep || has("@data.field.worldW") || has("@data.field.worldH") || has("@data.beh.offscreen");
    // The clock is needed by anything that measures time. The rule keys count only together with
    // rules, while templates, behaviours and state machines turn it on by themselves.
    s.clock = (s.rules && (has("@data.rule.every") || s.cooldown)) || s.animAction || has("@data.field.dt") ||
              has("@data.field.elapsed") || s.tpl || s.beh || s.fsm;
    s.collisionValues = has("@data.gridcoll") || has("SceneResolve") || s.phys;
    s.always = has("@data.always");
    for (const QString& name : BodyFieldNames()) s.anyBodyField = s.anyBodyField || has("@data." + name);
    s.propsFunction = s.decor;
    // Counts the places that would each hold the long expansion of a typed value. The free
    // properties are the one always counted; setvar and the variable rule add one each. Only with
    // all three does reads reach 3 and a shared SceneValue get written; with fewer, the expansion
    // goes inline.
    int reads = 1;
    if ((s.rules || s.start) && s.Act("setvar")) ++reads;
    if (s.rules && s.Rule("var")) ++reads;
    s.valueFunction = reads >= 3;

    for (const QString& f : features) {
        if (f.startsWith("@data.call:")) {
            // 11 is the length of "@data.call:", so what remains is the function name. The
            // prefixes of the two branches below are cut in the same way, at 12 and 11.
            const QString name = f.mid(11);
            if (!s.Calls.contains(name)) s.Calls << name;
        } else if (f.startsWith("@data.fsm.v.")) {
            s.StateValues << f.mid(12);
        } else if (f.startsWith("@data.code:")) {
            const QString rest = f.mid(11);
            // A code key holds the room, character 1 and the code. Codes and CodeRooms run in
            // parallel: if rooms A and B share the same code, Codes gets one entry and CodeRooms
            // at that index holds A, character 1, B. RoomCodePiece splits it again. Without the
            // separator the whole rest is code and the room is empty.
            const qsizetype cut = rest.indexOf(QChar(1));
            const QString room = cut < 0 ? QString() : rest.left(cut);
            const QString code = cut < 0 ? rest : rest.mid(cut + 1);
            const qsizetype at = s.Codes.indexOf(code);
            if (at < 0) {
                s.Codes << code;
                s.CodeRooms << room;
            } else {
                s.CodeRooms[at] += QChar(1) + room;
            }
        }
    }
    // Sorted so the branches of SceneCall do not depend on the order in which the rooms brought
    // their keys.
    std::sort(s.Calls.begin(), s.Calls.end());
    // Walking the definitions instead of the keys gives Behaviours the order of the definitions,
    // without duplicates from the keys.
    for (const TSceneComponentDef& def : uSceneComponents::BehaviourDefs())
        if (s.Has("@data.beh." + def.Id)) s.Behaviours.push_back(def);
    return s;
}

QString TLoaderText::Text() const {
    QString out;
    for (const QString& l : Lines) out += l + '\n';
    return out;
}

// Writes the read of a 24-bit number, low word first. The bytes 2, 0, 1 give 2 + 1 * 65536 =
// 65538. Each read moves the shared position, so the word has to come before the byte.
void Read24(TLoaderText& t, int indent, const QString& x, bool isNew) {
    t.Add(indent, (isNew ? "var " : "") + x + " = SceneW()");
    t.Add(indent, x + " = " + x + " + SceneB() * 65536");
}

// In the table a text is a 16-bit number into the text directory; the generated line declares x
// and resolves that number at once.
void TextInto(TLoaderText& t, int indent, const QString& x) { t.Add(indent, "var " + x + " = SceneText(SceneW())"); }

// The term uses secs and st, which the generated code around it must have declared. When no layer
// scrolls by itself it is empty, and the expression it is joined to stays as it was.
QString ScrollTerm(const TLoaderSwitches& s, int index) {
    return s.scroll ? QString(" + secs * st[%1]").arg(index) : QString();
}

// Writes the read of one typed value, wrapped in prefix and suffix. The tag goes into the variable
// names, to keep apart expansions that share a function. longForm is for the body of SceneValue
// itself, which would otherwise do nothing but call itself.
void ValueExpansion(TLoaderText& t, const TLoaderSwitches& s, int i, const QString& prefix, const QString& suffix,
                    const QString& tag, bool longForm) {
    if (s.valueFunction && !longForm) {
        t.Add(i, prefix + "SceneValue()" + suffix);
        return;
    }
    // Type 3 is a number and SceneN reads all of it. For the other types a 16-bit word follows and
    // is read even for nil, false and true, where its value is dropped; skipping it there would
    // shift everything read afterwards.
    t.Add(i, "var vt" + tag + " = SceneB()");
    t.Add(i, "if (vt" + tag + " == 3) then");
    t.Add(i + 4, prefix + "SceneN()" + suffix);
    t.Add(i, "else");
    t.Add(i + 4, "var vw" + tag + " = SceneW()");
    t.Add(i + 4, "if (vt" + tag + " == 1) then");
    t.Add(i + 8, prefix + "false" + suffix);
    t.Add(i + 4, "elsif (vt" + tag + " == 2) then");
    t.Add(i + 8, prefix + "true" + suffix);
    t.Add(i + 4, "elsif (vt" + tag + " == 4) then");
    t.Add(i + 8, "var tv" + tag + " = SceneText(vw" + tag + ")");
    t.Add(i + 8, prefix + "tv" + tag + suffix);
    t.Add(i + 4, "else");
    t.Add(i + 8, prefix + "nil" + suffix);
    t.Add(i + 4, "end");
    t.Add(i, "end");
}

// Leaves in x the free properties of an object, or nil when the count is 0. SceneProps exists only
// with Decor layers (propsFunction follows decor), so the call is written just in that case and
// the loop is written inline otherwise.
void PropertiesInto(TLoaderText& t, const TLoaderSwitches& s, int i, const QString& x) {
    if (s.decor) {
        t.Add(i, "var " + x + " = SceneProps()");
        return;
    }
    t.Add(i, "var " + x + " = nil");
    t.Add(i, "var np = SceneB()");
    t.Add(i, "if (np > 0) then");
    t.Add(i + 4, x + " = {}");
    t.Add(i + 4, "while (np > 0)");
    TextInto(t, i + 8, "key");
    ValueExpansion(t, s, i + 8, x + "[key] = ", "", "p");
    t.Add(i + 8, "np = np - 1");
    t.Add(i + 4, "end");
    t.Add(i, "end");
}

// Writes the reads of the body fields that a record changes. The generated code around it must
// have mask, s and room in scope. Statement k, name k of BodyFieldNames and bit k of the mask
// belong together, so the three orders must change together.
void BodyFieldReads(TLoaderText& t, const TLoaderSwitches& s, int i) {
    static const char* const statements[15] = {
        "s.rotates = false",     "s.mass = SceneN()",    "s.friction = SceneN()",       "s.elasticity = SceneN()",
        "s.gravityScale = SceneN()", "s.damping = SceneN()", "s.angularDamping = SceneN()", "s.category = SceneW()",
        "s.collideWith = SceneW()",  "s.bullet = true",      "s.vx = SceneN()",             "s.vy = SceneN()",
        "s.spin = SceneN()",     "s.angularVel = SceneN()", "SceneKeep(room, s)"};
    for (int k = 0; k < 15; ++k) {
        // A field without a key gets no test. The values follow the mask without marks, so a
        // record that set such a bit would leave its value unread and displace the fields after
        // it.
        if (!s.Has("@data." + BodyFieldNames()[k])) continue;
        // Bits are tested from low to high, the order in which the values are read. Mask 514 is 2
        // + 512: bit 1 reads the mass and bit 9 sets bullet, which has no value in the table, as
        // the bit says it all.
        t.Add(i, k == 0 ? QString("if (mask % 2 == 1) then") : QString("if ((mask div %1) % 2 == 1) then").arg(1 << k));
        t.Add(i + 4, statements[k]);
        t.Add(i, "end");
    }
}

namespace {
// Writes the struct of a loaded room, leaving out the fields that no feature key asks for. A
// generated function that uses an optional field must hang on the same switch as the field, or it
// would name one the struct lacks.
QString RoomDataPiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// --- Rooms as data ------------------------------------------------------------");
    t.Add("// The build writes everything of every room but its tile maps into one");
    t.Add("// table of bytes, Scenes/World.gmap, and each tile layer stays its own");
    t.Add("// .gmap. One loader serves every room: only the room being played is in");
    t.Add("// memory. This is the room it builds: the fields of the room of a");
    t.Add("// generated scene, plus what it keeps from the table.");
    t.Add("struct SceneRoomData");
    const auto field = [&](const QString& name, const QString& init, const QString& comment) {
        const QString line = "    var " + name + " = " + init;
        t.Add(comment.isEmpty() ? line : Pad27(line, comment));
    };
    field("scene", "nil", "the Scene, ready for Draw.scene()");
    field("grids", "nil", "list of GridMap, one per tile layer");
    field("tilesets", "nil", "list of tileset Bitmap (keep them alive)");
    if (s.image) field("images", "nil", "Bitmaps of the image layers, each loaded once");
    if (s.scroll) field("clock0", "0", "clock() at load, for layers that scroll by themselves");
    field("collision", "nil", "the GridMap that collides, or nil");
    field("sprites", "nil", "list of the placed sprites");
    if (s.named) field("named", "nil", "map name -> sprite");
    if (s.keep) field("bound", "nil", "boxes of the sprites kept inside the room");
    if (s.decor) {
        field("decor", "nil", "sprite per row of decorRows (never in the scene)");
        field("decorRows", "nil", "the rows of the Decor layers");
    }
    field("tpl", "nil", "sprite templates by path, shared");
    field("game", "nil", "sceneGame: the game variables, the same in every room");
    field("music", "\"\"", "the music of the room (a .kmu), or \"\"");
    if (s.worldSize) {
        field("worldW", "0", {});
        field("worldH", "0", {});
    }
    if (s.view) {
        field("viewW", "0", "the screen the room was made for");
        field("viewH", "0", {});
    }
    field("draw", "nil", "what gets painted, layer by layer");
    if (s.followCamera) field("follow", "nil", "[name, smooth] of the object the camera follows, or nil");
    if (s.zones) field("zonesAt", "0", "where its shapes and markers are in the table (SceneZone)");
    // Written from two places whose conditions exclude each other, with and without machinery, so
    // the struct declares these fields at most once.
    const auto clockFields = [&] {
        field("dt", "0", "seconds of this frame");
        field("elapsed", "0", "seconds since the room loaded");
        field("dtNext", "0", ">= 0: the dt of the next frame (0 after a load)");
    };
    // A room's own code may read the clock of a room without rules.
    if (s.clock && !s.machinery) clockFields();
    if (s.machinery) {
        t.Add("    // --- rules ---");
        field("tagged", "nil", "map tag -> list of live sprites");
        field("tagNames", "nil", "the keys of tagged, to walk them");
        if (s.clock) clockFields();
        t.Add("    // The room asked to switch. Nobody switches it for you: the");
        t.Add("    // game owns the loop, so read it and decide when.");
        field("nextScene", "\"\"", {});
        field("rules", "nil", "the rules of the room: a list each, with what it");
        t.Add(QString(26, ' ') + "// keeps between frames");
        if (s.zoneRule) field("probe", "nil", "the invisible sprite that tries the zones");
    }
    if (s.tpl) {
        t.Add("    // --- templates ---");
        field("tplAt", "nil", "where each template of the room is in the table");
        field("spawnFn", "nil", "makes a copy of a template, as in a generated room");
    }
    if (s.beh || s.fsm || s.tpl) field("phys", "false", "true: behaviours set velocities; false: positions");
    if (!s.Behaviours.empty()) {
        t.Add("    // --- behaviours ---");
        // A behaviour without a list name keeps no list in the room; BehListPiece leaves it out by
        // the same test.
        for (const auto& def : s.Behaviours)
            if (!def.ListName.isEmpty()) t.Add(QString("    var %1 = nil").arg(def.ListName));
    }
    if (s.animAction) field("anims", "nil", "sprites playing a stretch of their sheet");
    if (s.fsm) {
        t.Add("    // --- state machines ---");
        field("fsms", "nil", "the machine of each object that has states");
        field("fsmAt", "nil", "where each machine of the room is in the table");
    }
    t.Add("end");
    return t.Text();
}

// Writes the globals that the readers share. sceneAt is the one reading position: SceneB moves it,
// and through it SceneW and SceneN do too. Functions that jump elsewhere in the table therefore
// save it first and put it back before they return.
QString WorldPiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// The table of the rooms (Scenes/World.gmap), where it is being read, and");
    t.Add("// where its texts start.");
    t.Add("var sceneWorld = nil");
    t.Add("var sceneAt = 0");
    t.Add("var sceneTexts = 0");
    t.Add("// The letters of the text being read, the same list every time, and the");
    t.Add("// string that joins them: reading a text leaves no garbage behind.");
    t.Add("var sceneChars = []");
    t.Add("var sceneSep = \"\"");
    t.Add("// The tilesets of the last room loaded, by path: the next one reuses");
    t.Add("// the ones it shares instead of reading them again.");
    t.Add("var sceneTilesets = {}");
    if (s.always) {
        t.Add("// The templates of the sprites and images that every room has, by path:");
        t.Add("// loaded the first time a room needs them and kept, room after room.");
        t.Add("var sceneAlways = {}");
    }
    return t.Text();
}

// Byte p lies in column p % 256 of row p div 256: position 600 is column 88 of row 2.
QString ReaderB() {
    TLoaderText t;
    t.Add("// The next byte of the table: 256 to a row.");
    t.Add("func SceneB()");
    t.Add(4, "var b = sceneWorld.get(sceneAt % 256, sceneAt div 256)");
    t.Add(4, "sceneAt = sceneAt + 1");
    t.Add(4, "return b");
    t.Add("end");
    return t.Text();
}

QString ReaderW() {
    TLoaderText t;
    t.Add("// The next 16-bit number of the table.");
    t.Add("func SceneW()");
    // The low byte goes into a variable first, which fixes the order of the two reads: bytes 1 and
    // 2 give 1 + 2 * 256 = 513.
    t.Add(4, "var lo = SceneB()");
    t.Add(4, "return lo + SceneB() * 256");
    t.Add("end");
    return t.Text();
}

// Writes the reader of numbers, which take 2 or 6 bytes. Code that wants to pass over one must
// call SceneN, since no fixed step fits both.
QString ReaderN() {
    TLoaderText t;
    t.Add("// The next number of the table. Small whole numbers go as they are; the");
    t.Add("// others as the literal of the editor without its point, and how many");
    t.Add("// decimals it had: m / 10^k gives the same double as the literal.");
    t.Add("func SceneN()");
    t.Add(4, "var c = SceneW()");
    // The short form holds -16384 to 16383 with 16384 added: 16389 in the table is 5.
    t.Add(4, "if (c < 32768) then return c - 16384 end");
    t.Add(4, "var lo = SceneW()");
    // The long form has 32768 plus the number of decimals, then the low word and the high word of
    // m, the latter with 32768 added. For 2.5 the words are 32769, 25 and 32768: m is 25, one turn
    // of the loop makes d 10.0, and 25 / 10.0 is 2.5. For -2.5 the last two are 65511 and 32767,
    // and m is -25.
    t.Add(4, "var m = lo + (SceneW() - 32768) * 65536");
    t.Add(4, "if (c == 32768) then return m end");
    t.Add(4, "var d = 1.0");
    t.Add(4, "while (c > 32768)");
    t.Add(8, "d = d * 10.0");
    t.Add(8, "c = c - 1");
    t.Add(4, "end");
    t.Add(4, "return m / d");
    t.Add("end");
    return t.Text();
}

// Writes the lookup of text i, leaving its position in a and its length in n for the code that
// follows. An entry has 4 bytes: three of position, low byte first, and one of length, so a text
// has at most 255 characters. Entry 3 starts at sceneTexts + 12. It moves q and not sceneAt, so
// the reading of a record goes on undisturbed.
void DirectoryEntry(TLoaderText& t) {
    t.Add(4, "var q = sceneTexts + i * 4");
    t.Add(4, "var a = sceneWorld.get(q % 256, q div 256)");
    t.Add(4, "q = q + 1");
    t.Add(4, "a = a + sceneWorld.get(q % 256, q div 256) * 256");
    t.Add(4, "q = q + 1");
    t.Add(4, "a = a + sceneWorld.get(q % 256, q div 256) * 65536");
    t.Add(4, "q = q + 1");
    t.Add(4, "var n = sceneWorld.get(q % 256, q div 256)");
}

QString ReaderText() {
    TLoaderText t;
    t.Add("// Text i of the table, made a string only now: only the texts of the room");
    t.Add("// being loaded become strings.");
    t.Add("func SceneText(i)");
    // Text 0 is the empty text and needs no directory entry to be looked up.
    t.Add(4, "if (i == 0) then return \"\" end");
    DirectoryEntry(t);
    t.Add(4, "sceneChars.clear()");
    t.Add(4, "while (n > 0)");
    t.Add(8, "sceneChars.append(chr(sceneWorld.get(a % 256, a div 256)))");
    t.Add(8, "a = a + 1");
    t.Add(8, "n = n - 1");
    t.Add(4, "end");
    t.Add(4, "var s = sceneSep.join(sceneChars)");
    t.Add(4, "sceneChars.clear()");
    t.Add(4, "return s");
    t.Add("end");
    return t.Text();
}

// Meant for searches that compare many names and want one of them. The lengths are compared first,
// which rejects most candidates cheaply and also keeps s[k] within s in the loop.
QString ReaderTextIs() {
    TLoaderText t;
    t.Add("// True if text i of the table is s, letter by letter: no string is made.");
    t.Add("func SceneTextIs(i, s)");
    DirectoryEntry(t);
    t.Add(4, "if (n != s.size()) then return false end");
    t.Add(4, "var k = 0");
    t.Add(4, "while (k < n)");
    t.Add(8, "if (chr(sceneWorld.get(a % 256, a div 256)) != s[k]) then return false end");
    t.Add(8, "a = a + 1");
    t.Add(8, "k = k + 1");
    t.Add(4, "end");
    t.Add(4, "return true");
    t.Add("end");
    return t.Text();
}

// The long form with the prefix "return ", so each type ends the function with its value. The
// empty tag is enough here because the function holds one expansion.
QString ValuePiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// The next value with its type: nil, false, true, a number or a text.");
    t.Add("func SceneValue()");
    ValueExpansion(t, s, 4, "return ", "", "", true);
    t.Add("end");
    return t.Text();
}

// Writes the same loop that PropertiesInto writes inline, as a function. The values inside it go
// through SceneValue when that exists.
QString PropsPiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// The free properties of an object, as a map, or nil if it has none.");
    t.Add("func SceneProps()");
    t.Add(4, "var n = SceneB()");
    t.Add(4, "if (n == 0) then return nil end");
    t.Add(4, "var p = {}");
    t.Add(4, "while (n > 0)");
    TextInto(t, 8, "key");
    ValueExpansion(t, s, 8, "p[key] = ", "", "p");
    t.Add(8, "n = n - 1");
    t.Add(4, "end");
    t.Add(4, "return p");
    t.Add("end");
    return t.Text();
}

// Not interchangeable with SceneValue: here nil, false and true are the type byte alone, with no
// word after it. Any type above 4 is a list: a byte with the count, then that many values in this
// same form, read by recursion. A point of two numbers is thus a list type, a count of 2 and two
// values of type 3.
QString LitPiece() {
    TLoaderText t;
    t.Add("// The next value with its type, as the editor writes it: nil, false,");
    t.Add("// true, a number, a text or a list of them (the points of a route).");
    t.Add("func SceneLit()");
    t.Add(4, "var t = SceneB()");
    t.Add(4, "if (t == 0) then return nil end");
    t.Add(4, "if (t == 1) then return false end");
    t.Add(4, "if (t == 2) then return true end");
    t.Add(4, "if (t == 3) then return SceneN() end");
    t.Add(4, "if (t == 4) then return SceneText(SceneW()) end");
    t.Add(4, "var n = SceneB()");
    t.Add(4, "var l = []");
    t.Add(4, "while (n > 0)");
    t.Add(8, "l.append(SceneLit())");
    t.Add(8, "n = n - 1");
    t.Add(4, "end");
    t.Add(4, "return l");
    t.Add("end");
    return t.Text();
}
}  // namespace

// Puts the loader together as named pieces of source text. The table readers, loading, resolving
// and drawing are always added; the others depend on the switches, and each condition has to cover
// every piece that calls the function, or the generated code would call one that is not there.
TScenePreludePieces DataLoaderPieces(const QStringList& features, const TSceneGame* game) {
    const TLoaderSwitches s = LoaderSwitches(features, game);
    TScenePreludePieces pieces;
    const auto add = [&pieces](const QString& name, const QString& text) { pieces.push_back({name, text}); };
    add("SceneRoomData", RoomDataPiece(s));
    add("sceneWorld", WorldPiece(s));
    add("SceneB", ReaderB());
    add("SceneW", ReaderW());
    add("SceneN", ReaderN());
    add("SceneText", ReaderText());
    add("SceneTextIs", ReaderTextIs());
    if (s.valueFunction) add("SceneValue", ValuePiece(s));
    if (s.propsFunction) add("SceneProps", PropsPiece(s));
    // SceneBehRead and SceneFsmEnter are the callers of SceneLit, and they are added under these
    // same two switches.
    if (s.beh || s.fsm) add("SceneLit", LitPiece());
    add("SceneLoad", SceneLoadPiece(s));
    add("SceneResolve", SceneResolvePiece(s));
    add("SceneDraw", SceneDrawPiece(s));
    if (s.rules || s.beh || s.fsm || s.tpl) add("SceneUpdate", SceneUpdatePiece(s));
    // State machines need SceneDo even without rules or start actions, because SceneFsmEnter ends
    // by calling it.
    if (s.rules || s.start || s.fsm) add("SceneDo", SceneDoPiece(s));
    // The piece reads the game's variables through s.Game, so a null game must not get here. The
    // three users are the setvar action, the variable rule and the variable way out of a state.
    if ((s.Act("setvar") || s.Rule("var") || s.Way("var")) && game) add("SceneGameSet", SceneGameSetPiece(s));
    if (s.Act("call")) add("SceneCall", SceneCallPiece(s));
    AddObjectPieces(s, pieces);
    return pieces;
}
}  // namespace uSceneCodeGen
