// The runtime pieces and the behaviours' code: how the prelude is cut,
// which pieces a name brings along, and the functions compiled and run on a
// small room.
#include "SceneTestSupport.h"

#include "scenes/codegen/uSceneCodeGen.h"

using namespace uSceneCodeGen;

// Checks the runtime library in two ways: as text, by how it is cut into pieces and which pieces a
// requested name pulls in, and in use, by compiling it with small Kivo programs and comparing what
// they print. In the second way SharedRuntimeText turns a list of features into
// SceneRuntime.gen.kvo, a program beside it imports that file, and the output is matched as a
// whole. The numbers in the programs and the expected output therefore belong together. The last
// test compiles behaviours one by one, to show that their code pulls in what it calls.
TEST(ScenePrelude, TwentyFivePiecesInOrderEachWithItsHead) {
    const TScenePreludePieces& pieces = uSceneComponents::PreludePieces();
    QStringList names;
    for (const auto& piece : pieces) names << piece.name;
    // The order is part of what is checked, because the whole prelude is these pieces joined in
    // this order. A new piece needs its place here, and in the list of heads below if it opens a
    // group.
    EXPECT_EQ(names, QStringList({"SceneTick", "SceneMove", "SceneFace", "SceneBehSet", "SceneBehSwitch",
                                  "SceneDestroy", "SceneCompactList", "SceneCompactTags", "SceneTag", "SceneIsNew",
                                  "SceneIsAfter", "SceneCompactSprites", "SceneKeepBox", "SceneKeep",
                                  "SceneKeepStep", "SceneGridBox", "SceneGridBoxOf", "SceneGridMove",
                                  "SceneGridAxis", "SceneGridSolid", "SceneZoneHits", "SceneInZone",
                                  "SceneTemplate", "SceneEntity", "SceneLoadEntities"}));
    QStringList heads;
    QString joined;
    for (const auto& piece : pieces) {
        EXPECT_TRUE(piece.text.endsWith('\n')) << piece.name.toStdString();
        // Pieces are joined with an empty line between them, so an empty line inside one would
        // look like the border between two.
        EXPECT_FALSE(piece.text.contains("\n\n")) << piece.name.toStdString();
        EXPECT_FALSE(piece.text.contains('\r')) << piece.name.toStdString();
        // A piece without such a title line belongs to the group opened above it. The title is
        // filled up to exactly 80 characters.
        if (piece.text.startsWith("// --- ")) {
            const QString line = piece.text.section('\n', 0, 0);
            EXPECT_EQ(line.size(), 80) << line.toStdString();
            heads << piece.name;
        }
        // A piece already ends with a line feed, so one more gives the empty line between two
        // pieces. None is put before the first.
        joined += (joined.isEmpty() ? "" : "\n") + piece.text;
    }
    EXPECT_EQ(heads, QStringList({"SceneTick", "SceneMove", "SceneFace", "SceneBehSet", "SceneDestroy",
                                  "SceneKeepBox", "SceneGridBox", "SceneZoneHits", "SceneTemplate", "SceneEntity"}));
    EXPECT_EQ(uSceneComponents::RuntimePreludeText(), joined);
    // The texts outside the prelude open with a title line of the same width, and only that first
    // line is measured.
    for (const QString& text : {uSceneComponents::StateMachineRuntimeText(), uSceneComponents::AnimationRuntimeText()})
        EXPECT_EQ(text.section('\n', 0, 0).size(), 80);
    // Every text plain ASCII with LF line ends and blanks for indents.
    QStringList texts = {joined, uSceneComponents::StateMachineRuntimeText(), uSceneComponents::BehaviourOfRuntimeText(),
                         uSceneComponents::AnimationRuntimeText()};
    // A behaviour without code adds an empty text, which the check on the ending lets pass.
    for (const auto& def : uSceneComponents::BehaviourDefs()) texts << def.Code;
    for (const QString& text : texts) {
        EXPECT_TRUE(text.isEmpty() || text.endsWith("end\n")) << text.left(40).toStdString();
        // Allowed are the line feed and the characters from 32 to 126, so a tab or a carriage
        // return fails.
        for (QChar c : text) EXPECT_TRUE(c == '\n' || (c >= ' ' && c.unicode() < 127)) << text.left(40).toStdString();
    }
}

// Asking for one piece has to bring the pieces its code names, and those in turn theirs, or the
// generated file would not compile. Asking for more than needed is a failure too, since the lists
// are compared exactly.
TEST(ScenePrelude, ANameBringsAlongThePiecesItNames) {
    TSceneGame game;
    // Finds out what was written by looking for the full text of each piece in the result. The
    // names come back in the prelude's order, whatever the order of the request.
    auto written = [&](const QStringList& features) {
        const QString text = SharedRuntimeText(features, &game);
        QStringList names;
        // The pieces hold bare line feeds while the written runtime may have CRLF ends, so both
        // forms are looked for.
        for (const auto& piece : uSceneComponents::PreludePieces())
            if (text.contains(QString(piece.text).replace("\n", "\r\n")) || text.contains(piece.text))
                names << piece.name;
        return names;
    };
    // These five stand or fall together: asking for any of the three names tried below brings the
    // whole group, including the two that are not asked for by name here.
    const QStringList grid = {"SceneGridBox", "SceneGridBoxOf", "SceneGridMove", "SceneGridAxis", "SceneGridSolid"};
    for (const char* one : {"SceneGridBox", "SceneGridBoxOf", "SceneGridMove"})
        EXPECT_EQ(written({one}), grid) << one;
    // The wanted piece can come after the one it needs, as SceneInZone does after SceneZoneHits.
    // The result still lists them in the prelude's order.
    EXPECT_EQ(written({"SceneInZone"}), QStringList({"SceneZoneHits", "SceneInZone"}));
    EXPECT_EQ(written({"SceneBehSwitch"}), QStringList({"SceneBehSet", "SceneBehSwitch"}));
    EXPECT_EQ(written({"SceneKeep"}), QStringList({"SceneKeepBox", "SceneKeep"}));
    // The names with an @ ask for texts that are not prelude pieces, so they add nothing to this
    // list.
    EXPECT_EQ(written({"SceneLoadEntities", "@machine", "@machval", "@anim"}), QStringList({"SceneLoadEntities"}));
    // What the behaviours' code names.
    EXPECT_EQ(written({"sine", "spawner"}), QStringList());
    // Both behaviours need SceneDestroy, and one request for the two brings nothing more than that
    // piece.
    EXPECT_EQ(written({"health", "offscreen"}), QStringList({"SceneDestroy"}));
    // Patrol moves and turns its sprite and also looks for walls, so it brings the whole grid
    // group along.
    EXPECT_EQ(written({"patrol"}), QStringList({"SceneMove", "SceneFace"}) + grid);
}

namespace {
// A room as the generated room code lays it out, and the runtime's functions
// called on it: each line printed is checked below.
const QByteArray PreludeProgram = R"(import "SceneRuntime.gen.kvo"
use File
use Bitmap
use GridMap
struct Room
    var dt = 0, dtNext = 0, elapsed = 0, phys = false, collision = nil
    var named = nil, tagged = nil, tagNames = nil, sprites = nil, scene = nil
    var bound = nil, evtZone = nil, tpl = nil, anims = nil
end
struct Beh
    var spr = nil, enabled = true
end
var f = File.open("flash:dot.bmp", "wb");
Bitmap.writeHeader(f, 4, 4, 24);
for (var i = 0; i < 4; i++)
    Bitmap.writeLine(f, [0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000]);
end
f.close();
var dot = Bitmap.load("dot.bmp");
Display.open(160, 120);
var room = Room();
room.named = {};
room.tagged = {};
room.tagNames = [];
room.sprites = [];
room.scene = Scene.new();
room.bound = [];
room.evtZone = [nil, nil];
room.tpl = {};
room.anims = [];

// The clock: the load's frame counts 0, then the VM's frame, capped at 0.1.
SceneTick(room);
println("tick ", room.dt, " ", room.dtNext);
Display.update();
SceneTick(room);
println("tick ", room.dt, " ", room.elapsed);
room.dtNext = 0.25;
SceneTick(room);
println("tick ", room.dt, " ", room.dtNext);

var s = Sprite.new(10, 20, dot);
SceneMove(room, s, 50, -100);
SceneMove(room, nil, 1, 1);
println("move ", s.x, " ", s.y);
SceneFace(s, 2, -5);
print("face ", s.flipX);
SceneFace(s, 1, -5);
print(" ", s.flipX);
SceneFace(s, 1, 0);
print(" ", s.flipX);
SceneFace(s, 2, 3);
println(" ", s.flipX);
s.flipX = false;

room.phys = true;
SceneMove(room, s, 5, -6);
println("move ", s.x, " ", s.y, " ", s.vx, " ", s.vy);
var b = Beh(s);
s.vx = 7;
s.vy = 8;
SceneBehSwitch(room, [Beh(nil), b], s, false, 2);
println("switch ", b.enabled, " ", s.vx, " ", s.vy);
SceneBehSet(room, b, true, 1);
println("switch ", b.enabled);
room.phys = false;

var t1 = Sprite.new(0, 0, dot);
var t2 = Sprite.new(0, 0, dot);
SceneTag(room, t1, "coin");
SceneTag(room, t2, "coin");
SceneTag(room, t2, "");
SceneDestroy(t1);
SceneDestroy(nil);
var recs = [Beh(t1), Beh(nil), Beh(t2)];
SceneCompactList(recs);
SceneCompactTags(room);
var coins = room.tagged.get("coin");
println("tags ", room.tagNames, " ", coins.size(), " ", coins[0] == t2, " ", recs.size());
println("new ", SceneIsNew(nil, t1), " ", SceneIsNew([t2], t2), " ", SceneIsNew([t2], t1), " ", SceneIsAfter([t1, t2], 0, t2), " ", SceneIsAfter([t1, t2], 1, t2));
room.sprites.append(t1);
room.sprites.append(t2);
room.scene.addSprite(t1);
room.scene.addSprite(t2);
SceneCompactSprites(room);
println("sprites ", room.sprites.size(), " ", room.scene.spriteCount());

// Keep in room: colliders of a 4 x 4 sprite pivoted on its centre, flipped or not.
var k = Sprite.new(-5, 200, dot);
k.collider = [1, 0, 2, 4];
k.vx = -3;
k.vy = 4;
SceneKeep(room, k);
SceneKeep(room, k);
SceneKeepStep(room, 100, 50);
println("keep ", room.bound.size(), " ", k.x, " ", k.y, " ", k.vx, " ", k.vy);
k.collider = [0, 0, 1, 4];
SceneKeep(room, k);
k.flipX = true;
k.x = 99;
SceneKeepStep(room, 100, 50);
println("keep ", k.x);
var disc = Sprite.new(0, 0, dot);
disc.collider = [2, 2, 3];
SceneKeep(room, disc);
var rb = room.bound[1];
println("keep ", disc.colliderType == Sprite.CIRCLE, " ", rb.l, " ", rb.r, " ", rb.t, " ", rb.b, " ", rb.kx);

// The collision map: a wall in column 5 of 16-pixel tiles.
var map = GridMap.new(10, 4);
map.tSize(16, 16);
for (var r = 0; r < 4; r++)
    map.set(5, r, 1);
end
map.solids = [1];
room.collision = map;
var g = Sprite.new(40, 8, dot);
var box = SceneGridBoxOf(room, g);
println("grid ", SceneGridMove(room, g, box, 500, 0), " ", g.x, " ", box.hit);
println("grid ", SceneGridMove(room, g, box, -30, 20), " ", g.x, " ", g.y);
g.x = 82;
println("grid ", SceneGridMove(room, g, box, -10, 0), " ", g.x);
g.x = 86;
println("grid ", SceneGridMove(room, g, box, 5, 0), " ", g.x);
g.x = 150;
println("grid ", SceneGridMove(room, g, box, 40, 0), " ", g.x);

// Zones, names and tags.
var inside = Sprite.new(12, 12, dot);
var outside = Sprite.new(90, 90, dot);
var hits = SceneZoneHits(room, 1, [outside, inside], 0, 0, 20, 20);
println("zone ", SceneZoneHits(room, 1, [], 0, 0, 20, 20), " ", hits.size(), " ", hits[0] == inside, " ", room.evtZone[1] != nil, " ", room.scene.spriteCount());
println("zone ", SceneInZone(inside, [0, 0, 12, 12]), " ", SceneInZone(inside, [0, 0, 11, 12]), " ", SceneInZone(nil, [0, 0, 1, 1]));
room.named.insert("boss", outside);
println("dist ", SceneDistTo(room, inside, "boss"), " ", SceneDistTo(room, inside, "nobody"));
SceneDestroy(outside);
println("dist ", SceneDistTo(room, inside, "boss"));
SceneTag(room, outside, "enemy");
var near = Sprite.new(14, 14, dot);
SceneTag(room, near, "friend");
println("touch ", SceneTouches(room, inside, "friend"), " ", SceneTouches(room, inside, "enemy"), " ", SceneTouches(room, inside, "none"));
var rec = Beh(near);
println("of ", SceneBehOf([Beh(inside), rec], near) == rec, " ", SceneBehOf([], near));

// A stretch of four frames played ping-pong at 10 frames a second.
var a = Sprite.new(0, 0, dot);
for (var i = 0; i < 5; i++)
    a.addImage(dot);
end
SceneAnimPlay(room, a, 4, 1, 10, 2);
var anim = room.anims[0];
room.dt = 0.1;
var seen = [a.frame];
for (var i = 0; i < 7; i++)
    SceneAnimStep(anim, room);
    seen.append(a.frame);
end
println("anim ", seen, " ", a.frameRate);
SceneAnimPlay(room, a, 4, 1, 10, 2);
println("anim ", anim.cur, " ", room.anims.size());
SceneAnimPlay(room, a, 0, 99, 10, 1);
room.dt = 1;
SceneAnimStep(anim, room);
println("anim ", anim.first, " ", anim.last, " ", a.frame, " ", anim.done);
// A rule's fps of 1e9 still ends its update, on a frame of the stretch.
SceneAnimPlay(room, a, 1, 3, 1000000000, 0);
room.dt = 0.1;
SceneAnimStep(anim, room);
println("anim ", a.frame >= 1 and a.frame <= 3, " ", anim.t);

// A template loaded once per path, its frames shared by every copy.
var sheet = File.open("flash:tpl.bmp", "wb");
Bitmap.writeHeader(sheet, 4, 8, 24);
for (var i = 0; i < 8; i++)
    Bitmap.writeLine(sheet, [0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000]);
end
sheet.close();
var q = chr(34);
var meta = File.open("flash:tpl.json", "w");
meta.write("{" + q + "frameWidth" + q + ": 4, " + q + "frameHeight" + q + ": 4, " + q + "totalFrames" + q + ": 2, " + q + "sheet" + q + ": 1}");
meta.close();
var c1 = SceneTemplate(room, "tpl.spr");
var c2 = SceneTemplate(room, "tpl.spr");
println("template ", SceneTemplate(room, ""), " ", room.tpl.size(), " ", c1 != c2, " ", c2.frames);

// Entities: a spawn function keeps one, skips one and leaves one to build.
func spawn(e)
    if (e.name == "mine") then return false; end
    if (e.name == "made") then return Sprite.new(dot); end
    return nil;
end
var before = room.scene.spriteCount();
SceneLoadEntities(room, [SceneEntity("mine", "", "sprite", "dot.bmp"), SceneEntity("made", "", "marker", "", 5, 6, 0, 0, 0, true, false, 2, 0, 0, [0, 0, 3, 3]), SceneEntity("", "", "marker"), SceneEntity("copy", "", "sprite", "tpl.spr", 30, 40)], spawn);
var made = room.named.get("made");
var copy = room.named.get("copy");
println("entities ", room.scene.spriteCount() - before, " ", made.x, " ", made.prevY, " ", made.flipX, " ", made.frameRate, " ", made.collider, " ", copy.x, " ", copy.y, " ", room.tpl.size());
)";
}  // namespace

// Runs the program above with the whole runtime. Its sprites are 4 x 4 with the pivot in the
// centre, so they reach 2 pixels to each side. The wall is column 5 of 16-pixel tiles and starts
// at x 80, which stops a move to the right at 78. Collider [1, 0, 2, 4] starts 1 pixel left of the
// pivot, so keeping it in the room gives x 1, and y 50 - 2 = 48. Flipped, collider [0, 0, 1, 4]
// reaches 2 pixels to the right, so x ends at 100 - 2 = 98.
TEST(ScenePrelude, TheFunctionsRunOnARoom) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSceneGame game;
    QStringList features;
    for (const auto& piece : uSceneComponents::PreludePieces()) features << piece.name;
    // The program also calls functions that are not among the pieces, such as SceneAnimPlay,
    // SceneDistTo and SceneBehOf, so the runtime is asked for the other texts as well.
    features << "@machine" << "@machval" << "@anim";
    // The name must be the one the program imports, and both files must be in the same folder.
    WriteTextFile(dir.filePath("SceneRuntime.gen.kvo"), SharedRuntimeText(features, &game).toUtf8());
    WriteTextFile(dir.filePath("main.kvo"), PreludeProgram);
    const QByteArray out = RunKivoProgram(dir.path());
    // The whole output is compared, so one changed line in the program shifts the rest. With dt
    // 0.1 a speed of 50, -100 takes 10, 20 to 15, 10; with physics on, the same call sets the
    // speed and leaves the place. The distance is 78 across and 78 down, about 110.31. Ten frames
    // a second at 0.1 s is one frame for each step, hence 1, 2, 3, 4, 3, 2, 1, 2. A stretch to
    // frame 99 ends at 5, the last of the sprite's six frames.
    EXPECT_EQ(out, "tick 0 -1\n"
                   "tick 0.03999999910593033 0.03999999910593033\n"
                   "tick 0.1 -1\n"
                   "move 15 10\n"
                   "face false true true true\n"
                   "move 15 10 5 -6\n"
                   "switch false 0 8\n"
                   "switch true\n"
                   "tags [coin] 1 true 2\n"
                   "new true false true true false\n"
                   "sprites 1 1\n"
                   "keep 1 1 48 0 0\n"
                   "keep 98\n"
                   "keep true -3 3 -3 3 0\n"
                   "grid 1 78 true\n"
                   "grid 0 48 28\n"
                   "grid 0 72\n"
                   "grid 1 86\n"
                   "grid 0 190\n"
                   "zone nil 1 true true 1\n"
                   "zone true false false\n"
                   "dist 110.30865786510141 -1\n"
                   "dist -1\n"
                   "touch true false false\n"
                   "of true nil\n"
                   "anim [1, 2, 3, 4, 3, 2, 1, 2] 0\n"
                   "anim 2 1\n"
                   "anim 0 5 5 true\n"
                   "anim true 0\n"
                   "template nil 1 true 2\n"
                   "entities 2 5 6 true 0 [0, 0, 3, 3] 30 40 1\n")
        << out.constData();
}

namespace {
// The room's dt is 0.1 here, so a step covers a tenth of the speed. Patrol at 40 moves 4 and
// begins at 104 or, backwards, at 96. The blocked tile 8 starts at x 128 and the sprite reaches 1
// pixel to the side, so it gets to 127. The chaser at 100 moves 10 and then stands still, since 90
// is within its stop distance of 95. The fleer ignores that distance and goes from 90 to 80. For
// the sine wave dt is 0.001 for a moment, and the platform part at the end uses 0.04.
const QByteArray BehaviourProgram = R"(import "SceneRuntime.gen.kvo"
use Display
use File
use Bitmap
use GridMap
struct Room
    var dt = 0.1, dtNext = -1, elapsed = 0, phys = false, collision = nil
    var named = nil, sprites = nil, scene = nil, worldW = 320, worldH = 240, spawnFn = nil
    var behHealth = nil, behSpawner = nil
end
var f = File.open("flash:dot.bmp", "wb");
Bitmap.writeHeader(f, 2, 2, 24);
Bitmap.writeLine(f, [0xFF0000, 0xFF0000]);
Bitmap.writeLine(f, [0xFF0000, 0xFF0000]);
f.close();
var dot = Bitmap.load("dot.bmp");
var room = Room();
room.named = {};

// A patrol of range 48 placed at x 100 turns at 148 and at 52.
func patrolRange(back, room)
    var s = Sprite.new(100, 0, dot);
    var b = SceneBehPatrol(s, 0, 48, 40, back);
    var lo = 1000;
    var hi = -1000;
    var first = 0;
    for (var i = 0; i < 80; i++)
        SceneBehPatrol_Step(b, room);
        if (i == 0) then first = s.x; end
        if (s.x < lo) then lo = s.x; end
        if (s.x > hi) then hi = s.x; end
    end
    println("patrol ", first, " ", Math.round(lo), " ", Math.round(hi));
end
patrolRange(0, room);
patrolRange(1, room);

// Without physics against a wall two tiles to its right, it turns there.
var map = GridMap.new(20, 4);
map.tSize(16, 16);
map.set(8, 0, 1);
map.solids = [1];
room.collision = map;
var ps = Sprite.new(100, 8, dot);
var pb = SceneBehPatrol(ps, 0, 200, 40, 0);
var far = 0;
for (var i = 0; i < 40; i++)
    SceneBehPatrol_Step(pb, room);
    if (ps.x > far) then far = ps.x; end
end
println("wall ", far, " ", pb.dir < 0 or ps.x < far);
room.collision = nil;

// Routes: one point does nothing, ping-pong goes there and back, stop stays.
var rs = Sprite.new(0, 0, dot);
var one = SceneBehPath(rs, [[50, 50]], 1000, 0);
SceneBehPath_Step(one, room);
print("route ", rs.x);
var pp = SceneBehPath(rs, [[0, 0], [10, 0], [20, 0]], 1000, 1);
var seen = [];
for (var i = 0; i < 7; i++)
    SceneBehPath_Step(pp, room);
    seen.append(rs.x);
end
println(" ", seen);
var st = SceneBehPath(rs, [[0, 0], [10, 0]], 1000, 2);
for (var i = 0; i < 5; i++)
    SceneBehPath_Step(st, room);
end
println("route ", rs.x, " ", st.i);

// Follow: a missing target for good, a chaser that stops, a fleer that does not.
var fs = Sprite.new(0, 0, dot);
var missing = SceneBehFollow(fs, "nobody", 10);
SceneBehFollow_Step(missing, room);
room.named.insert("nobody", Sprite.new(100, 0, dot));
SceneBehFollow_Step(missing, room);
println("follow ", fs.x, " ", missing.missing);
room.named.insert("hero", Sprite.new(100, 0, dot));
var chase = SceneBehFollow(fs, "hero", 100, 0, 95);
for (var i = 0; i < 10; i++)
    SceneBehFollow_Step(chase, room);
end
var gs = Sprite.new(90, 0, dot);
var flee = SceneBehFollow(gs, "hero", 100, 1, 95);
SceneBehFollow_Step(flee, room);
println("follow ", fs.x, " ", gs.x);

// A sine wave with phase 0.25 and period 2 starts near its top.
var ws = Sprite.new(0, 50, dot);
var wave = SceneBehSine(ws, 1, 10, 2, 0.25);
room.dt = 0.001;
SceneBehSine_Step(wave, room);
room.dt = 0.1;
println("sine ", Math.round(ws.y * 10) / 10, " ", ws.x);

// Top-down with up and right held: right only in four ways, 0.7071 in eight.
Input.set(1, true);
Input.set(2, true);
var ts = Sprite.new(0, 0, dot);
SceneBehTopdown_Step(SceneBehTopdown(ts, 100, 0), room);
print("topdown ", ts.x, " ", ts.y);
ts.x = 0;
SceneBehTopdown_Step(SceneBehTopdown(ts, 100, 1), room);
println(" ", Math.round(ts.x * 10000), " ", Math.round(ts.y * 10000));
Input.set(1, false);
Input.set(2, false);

// Health: damage until it runs out, none while it is off; then destroyed.
var hs = Sprite.new(0, 0, dot);
var hp = SceneBehHealth(hs, 3);
room.behHealth = [hp];
print("health ", SceneDamage(room, hs, 2), " ", SceneDamage(room, nil, 2), " ", SceneDamage(room, ts, 2));
hp.enabled = false;
print(" ", SceneDamage(room, hs, 5), " ", hp.hp);
hp.enabled = true;
SceneBehHealth_Step(hp, room);
print(" ", hs.active);
println(" ", SceneDamage(room, hs, 1));
SceneBehHealth_Step(hp, room);
println("health ", hs.active);

// Leaving the room by more than the margin.
var os = Sprite.new(330, 10, dot);
var leave = SceneBehOffscreen(os, 16);
SceneBehOffscreen_Step(leave, room);
print("offscreen ", os.active);
os.x = 337;
SceneBehOffscreen_Step(leave, room);
println(" ", os.active);

// A spawner every 0.25 s, two at a time, four alive at most; the time carries over.
var made = [];
func spawn(room, prefab, x, y)
    var s = Sprite.new(x, y, dot);
    made.append(s);
    return s;
end
var sp = SceneBehSpawner(nil, 0, 0.25, 2, 4, nil, true, 7, 9);
room.behSpawner = [sp];
SceneBehSpawner_Step(sp, room);
room.spawnFn = spawn;
for (var i = 0; i < 5; i++)
    SceneBehSpawner_Step(sp, room);
end
print("spawner ", made.size(), " ", made[0].x, " ", made[0].y);
made[0].active = false;
SceneSpawners(room, false);
for (var i = 0; i < 5; i++)
    SceneBehSpawner_Step(sp, room);
end
print(" ", made.size(), " ", sp.kids.size());
SceneSpawners(room, true);
for (var i = 0; i < 3; i++)
    SceneBehSpawner_Step(sp, room);
end
println(" ", made.size());
// A zone of no width: every child on the zone's x, its y inside the zone.
made = [];
var zoned = SceneBehSpawner(nil, 0, 0.1, 3, 3, [40, 50, 0, 16]);
SceneBehSpawner_Step(zoned, room);
var placed = made.size() == 3;
foreach (var kid in made)
    placed = placed and kid.x == 40 and kid.y >= 50 and kid.y <= 65;
end
println("zone spawn ", placed);
var linear = Sprite.new(0, 0, dot);
SceneBehLinear_Step(SceneBehLinear(linear, 10, -20), room);
println("linear ", linear.x, " ", linear.y);

// Platform control jumps once per press, and only from the ground.
Display.open(160, 120);
var world = Scene.new();
world.gravity = 900;
var floor = Sprite.new(50, 100, dot);
floor.collider = [-100, 0, 300, 10];
floor.bodyType = Sprite.STATIC;
var hero = Sprite.new(50, 90, dot);
hero.bodyType = Sprite.DYNAMIC;
world.addSprite(floor);
world.addSprite(hero);
room.phys = true;
var plat = SceneBehPlatformer(hero, 90, 260);
var jumps = 0;
func frames(n)
    for (var i = 0; i < n; i++)
        Display.update();
        SceneBehPlatformer_Step(plat, room);
        if (hero.vy == -260) then jumps = jumps + 1; end
        world.update();
    end
end
room.dt = 0.04;
frames(30);
Input.set(1, true);
frames(5);
Input.set(1, false);
print("platformer ", Math.round(hero.x), " ", hero.flipX);
Input.set(2, true);
frames(90);
print(" ", jumps, " ", hero.onGround());
Input.set(2, false);
frames(1);
Input.set(2, true);
frames(90);
println(" ", jumps);
)";
}  // namespace

// Builds the behaviours by hand, without a generated room, and calls their step functions in
// loops. The program's own Room has to offer the fields that those functions use, so a step that
// starts to read a new field needs it added there.
TEST(SceneBehaviourCode, TheStepsRunOnARoom) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSceneGame game;
    QStringList features;
    // Only the behaviours' ids are asked for. The pieces they call, and helpers such as
    // SceneDamage and SceneSpawners that the program uses, have to come along by themselves.
    for (const auto& def : uSceneComponents::BehaviourDefs()) features << def.Id;
    WriteTextFile(dir.filePath("SceneRuntime.gen.kvo"), SharedRuntimeText(features, &game).toUtf8());
    WriteTextFile(dir.filePath("main.kvo"), BehaviourProgram);
    const QByteArray out = RunKivoProgram(dir.path());
    // Diagonal top-down movement is 10 * 0.7071 on each axis, printed times 10000. Three health
    // less 2 leaves 1, a hit while it is off takes nothing, and the sprite goes at the step after
    // the last hit. The room is 320 wide with a margin of 16, so 330 stays and 337 is past 336.
    // The spawner stops at four alive; with one gone, three are left, and a round meant for two
    // adds one, making five in all. Five frames of 0.04 s at speed 90 are 18 pixels, from 50 to
    // 68. Holding the key for 90 frames is one jump, and a second press makes two.
    EXPECT_EQ(out, "patrol 104 52 148\n"
                   "patrol 96 52 148\n"
                   "wall 127 true\n"
                   "route 0 [0, 10, 20, 10, 0, 10, 20]\n"
                   "route 10 1\n"
                   "follow 0 true\n"
                   "follow 10 80\n"
                   "sine 60 0\n"
                   "topdown 10 0 70710 -70710\n"
                   "health false false false false 1 true true\n"
                   "health false\n"
                   "offscreen true false\n"
                   "spawner 4 7 9 4 3 5\n"
                   "zone spawn true\n"
                   "linear 1 -2\n"
                   "platformer 68 false 1 true 2\n")
        << out.constData();
}

// Each behaviour with only the pieces it names, and everything at once,
// compile without an error or a warning and load in the VM.
TEST(SceneBehaviourCode, EachBehaviourCompilesWithOnlyWhatItNames) {
    TSceneGame game;
    // Starts as the runtime without behaviours. The loop below adds the behaviours' ids to it, and
    // it is then tried a second time as the largest case.
    QStringList everything = {"@machine", "@machval", "@anim"};
    for (const auto& piece : uSceneComponents::PreludePieces()) everything << piece.name;
    // The list is copied here, so what the loop adds to it later does not change this first case.
    std::vector<QStringList> cases = {everything};
    for (const auto& def : uSceneComponents::BehaviourDefs()) {
        // True for exactly these two: they must have no code and the others must have some. A new
        // behaviour without code has to be named here.
        EXPECT_EQ(def.Code.isEmpty(), def.Id == "showvar" || def.Id == "animator") << def.Id.toStdString();
        if (def.Code.isEmpty()) continue;
        // The sprite has to be the struct's first variable, because the constructor takes its
        // values by position and the sprite is passed first.
        EXPECT_TRUE(def.Code.startsWith("struct " + def.StructName + "\n    var spr = nil\n")) << def.Id.toStdString();
        // The step function's name is the struct's name with "_Step", with the behaviour and the
        // room as its parameters. The program above calls the steps in this form.
        EXPECT_TRUE(def.Code.contains("\nfunc " + def.StructName + "_Step(b, room)\n")) << def.Id.toStdString();
        // The behaviour goes in alone. If its code called a piece that it does not bring along, a
        // larger case could hide that, and this one cannot.
        cases.push_back({def.Id});
        everything << def.Id;
    }
    cases.push_back(everything);
    for (const QStringList& features : cases) {
        // A new folder for each case, so a program compiled for an earlier one cannot be run by
        // mistake.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        WriteTextFile(dir.filePath("SceneRuntime.gen.kvo"), SharedRuntimeText(features, &game).toUtf8());
        WriteTextFile(dir.filePath("main.kvo"), "import \"SceneRuntime.gen.kvo\"\nprintln(\"ok\");\n");
        // The compiler is started directly here because the check for warnings needs what it says.
        QProcess compiler;
        compiler.start(KIVO_COMPILER_BINARY, {"-i", dir.filePath("main.kvo"), "-o", dir.filePath("main.kxr")});
        compiler.waitForFinished(60000);
        // Both streams are joined, so it does not matter which one a warning is written to.
        const QByteArray said = compiler.readAllStandardOutput() + compiler.readAllStandardError();
        EXPECT_FALSE(said.contains(" Warning | ")) << features.join(' ').toStdString() << said.constData();
        // Also catches a compile error, which the search for warnings does not look for: without a
        // working program there is no "ok".
        EXPECT_EQ(RunKivoProgram(dir.path()), "ok\n") << features.join(' ').toStdString();
    }
    // The struct's variables follow the fields, so the constructor call lines up.
    TSceneComponentDef patrol;
    ASSERT_TRUE(uSceneComponents::FindBehaviourDef("patrol", patrol));
    QStringList vars;
    // Four blanks, "var" and a blank are eight characters, so the name starts at 8 and ends at the
    // next blank. A line gives one name, so this relies on the struct declaring one variable on a
    // line.
    for (const QString& line : patrol.Code.split('\n'))
        if (line.startsWith("    var ")) vars << line.mid(8).section(' ', 0, 0);
    QStringList keys;
    for (const auto& field : patrol.Fields) keys << field.Key;
    // The sprite at position 0 is skipped. After it come the fields in the catalogue's order, and
    // variables after those are the behaviour's own and are not compared. With two fields in the
    // wrong order the constructor would put one's value into the other.
    EXPECT_EQ(vars.mid(1, keys.size()), keys);
}
