// The runtime library the generated rooms call, in the KIVO language: the
// prelude of small pieces (only those a project names are written, because
// on a board every function costs memory) and the three texts written whole
// on demand. Lines end with LF alone; pieces are cut at really empty lines.
#include "scenes/uSceneComponents.h"

namespace {
// A section head: exactly 80 characters.
QString head(const QString& title) {
    // The title is padded with dashes: "Clock" gives 13 characters with its frame, so 67 dashes
    // follow. A title over 72 characters would pass 80, as nothing is cut off.
    QString line = "// --- " + title + " ";
    while (line.size() < 80) line += '-';
    return line + "\n";
}

QString lf(const char* text) { return QString::fromUtf8(text); }

// Empty lines are dropped, so an indented text can never bring in a blank line that would cut the
// piece around it in two. FlippedEdges, written at 4 spaces, lands at 12 with spaces set to 8, the
// depth it needs in SceneKeepStep.
QString Indented(const char* text, int spaces) {
    QString out;
    for (const QString& line : lf(text).split('\n', Qt::SkipEmptyParts)) out += QString(spaces, ' ') + line + '\n';
    return out;
}

// A sprite's collider edges around its position for the box k, shared by
// "Keep in room" and the collision map; each piece carries its own copy so
// that neither brings the other along.
const char* const BoxEdges = R"(    var c = s.collider;
    var p = s.pivot;
    if (c.size() == 3) then
        k.l = c[0] - c[2] - p[0];
        k.r = c[0] + c[2] - p[0];
        k.t = c[1] - c[2] - p[1];
        k.b = c[1] + c[2] - p[1];
    else
        k.l = c[0] - p[0];
        k.r = c[0] + c[2] - p[0];
        k.t = c[1] - p[1];
        k.b = c[1] + c[3] - p[1];
    end
    k.kx = s.width - 2 * p[0];
    k.ky = s.height - 2 * p[1];
)";

// The box's edges turned over for a flipped sprite.
const char* const FlippedEdges = R"(    var l = k.l;
    var r = k.r;
    if (s.flipX) then
        l = k.kx - k.r;
        r = k.kx - k.l;
    end
    var t = k.t;
    var b = k.b;
    if (s.flipY) then
        t = k.ky - k.b;
        b = k.ky - k.t;
    end
)";

// Blank lines carry meaning here. One after each function or struct ends its piece, and one inside
// a function would split it. A section head and the comments above a function belong to the piece
// that follows them, so they come and go with it.
QString preludeText() {
    QString t;
    t += head("Clock");
    // dtNext replaces the measured time for one frame and is then set to -1, which means unused; 0
    // is a real value. The limit also holds for dtNext. A frame of 0.25 s adds 0.1 to elapsed.
    // SceneMove and SceneAnimStep read room.dt, so this has to run before them in a frame.
    t += lf(R"(// The frame clock of every behaviour of the room. The first frame after a
// load uses dtNext (the loader sets it to 0: that frame also carried the load).
// A long frame (a breakpoint) counts 0.1 s at most, so nobody jumps.
func SceneTick(room)
    var d = Display.dt;
    if (room.dtNext >= 0) then
        d = room.dtNext;
        room.dtNext = -1;
    end
    if (d > 0.1) then d = 0.1; end
    room.dt = d;
    room.elapsed = room.elapsed + d;
end

)");
    t += head("Kinematic movement");
    // At vx 60 and a dt of 0.05 a sprite without physics moves 3 pixels. With physics the position
    // is not touched here.
    t += lf(R"(// Moves a sprite by a velocity in pixels per second. With physics the solver
// moves it (writing the position would fight it); without, the scene does
// not integrate velocities, so the position moves here.
func SceneMove(room, s, vx, vy)
    if (s == nil) then return; end
    if (room.phys) then
        s.vx = vx;
        s.vy = vy;
    else
        s.x = s.x + vx * room.dt;
        s.y = s.y + vy * room.dt;
    end
end

)");
    t += head("Facing");
    // With vx at -40, face 1 sets flipX to true and face 2 sets it to false. Face 0 leaves the
    // sprite alone.
    t += lf(R"(// Flips a sprite towards where it goes: face 1 for art that faces right,
// 2 for art that faces left. Standing still it keeps facing the last way.
func SceneFace(s, face, vx)
    if (s == nil or face == 0 or vx == 0) then return; end
    if (face == 1) then
        s.flipX = vx < 0;
    else
        s.flipX = vx > 0;
    end
end

)");
    t += head("Turning behaviours on and off");
    // Setting the flag it already has returns early, so switching off twice does not clear a
    // velocity that something else wrote in between. A stop of 0 leaves the velocity alone.
    t += lf(R"(// Turns a behaviour record on or off. Off, it keeps its settings and state;
// with physics it also clears the velocity it was writing (stop 1: vx and
// vy, stop 2: vx only).
func SceneBehSet(room, b, flag, stop)
    if (b.enabled == flag) then return; end
    b.enabled = flag;
    if (flag == false and stop > 0 and room.phys and b.spr != nil) then
        b.spr.vx = 0;
        if (stop == 1) then b.spr.vy = 0; end
    end
end

// An object carries at most one behaviour of a kind: the first record of the
// sprite is switched.
func SceneBehSwitch(room, list, s, flag, stop)
    if (s == nil) then return; end
    foreach (var b in list)
        if (b.spr == s) then
            SceneBehSet(room, b, flag, stop);
            return;
        end
    end
end

)");
    t += head("Destroying");
    // The lists are walked from the end because pop moves the later entries down: after popping
    // index 1, the old entry 2 sits at 1 and has already been looked at. SceneCompactTags finds
    // its lists through tagNames, so a new tag must be added by SceneTag, which fills both. In a
    // list a, b, c, SceneIsAfter from 0 is true for b and c and false for a.
    t += lf(R"(// Marks a sprite as gone. The lists drop it at the end of the frame, so
// nothing is removed while a list is being walked.
func SceneDestroy(s)
    if (s != nil) then s.active = false; end
end

// Drops the records of gone sprites. A record without a sprite stays: a
// spawner can live on a marker.
func SceneCompactList(list)
    if (list == nil) then return; end
    for (var i = list.size() - 1; i >= 0; i--)
        var s = list[i].spr;
        if (s != nil and s.active == false) then list.pop(i); end
    end
end

func SceneCompactTags(room)
    foreach (var tag in room.tagNames)
        var list = room.tagged.get(tag);
        for (var i = list.size() - 1; i >= 0; i--)
            if (list[i].active == false) then list.pop(i); end
        end
    end
end

// A new tag gets its list, so a template may bring a tag nobody else uses.
func SceneTag(room, s, tag)
    if (tag == "") then return; end
    if (room.tagged.contains(tag) == false) then
        room.tagged.insert(tag, []);
        room.tagNames.append(tag);
    end
    room.tagged.get(tag).append(s);
end

// Tells "enters the zone" from "stays inside" without state in the sprite.
func SceneIsNew(prev, s)
    if (prev == nil) then return true; end
    foreach (var p in prev)
        if (p == s) then return false; end
    end
    return true;
end

// Whether the sprite comes after position from: a contact rule with one tag
// on both sides handles every pair once.
func SceneIsAfter(list, from, s)
    for (var i = from + 1; i < list.size(); i++)
        if (list[i] == s) then return true; end
    end
    return false;
end

func SceneCompactSprites(room)
    for (var i = room.sprites.size() - 1; i >= 0; i--)
        var s = room.sprites[i];
        if (s.active == false) then
            room.scene.removeSprite(s);
            room.sprites.pop(i);
        end
    end
end

)");
    t += head("Keep in room");
    // A collider of three values is a circle, one of four a box. Collider [2, 0, 10, 16] with
    // pivot [8, 8] and width 16 gives l -6, r 4 and kx 0; flipped, the edges become -4 and 6. At x
    // 3 the unflipped sprite's left edge is at -3, so x becomes 6. Speed is cleared only when it
    // points out of the room, so the sprite can still walk back in. Marking a sprite twice reuses
    // its record.
    t += lf(R"(// A kept sprite's collider edges around its position, worked out once when
// it is marked; kx and ky turn them over for a flipped sprite.
struct SceneKeepBox
    var spr = nil
    var l = 0, r = 0, kx = 0, t = 0, b = 0, ky = 0
end

// Marks a sprite as "Keep in room", or works its box out again (call it after
// changing a kept sprite's collider or pivot). A rotated sprite is kept by
// its unrotated box.
func SceneKeep(room, s)
    if (s == nil) then return; end
    var k = nil;
    foreach (var e in room.bound)
        if (e.spr == s) then k = e; end
    end
    if (k == nil) then
        k = SceneKeepBox(s);
        room.bound.append(k);
    end
)") + BoxEdges + lf(R"(end

func SceneKeepStep(room, w, h)
    foreach (var k in room.bound)
        var s = k.spr;
        if (s != nil and s.active) then
)") + Indented(FlippedEdges, 8) + lf(R"(            if (s.x + l < 0) then
                s.x = -l;
                if (s.vx < 0) then s.vx = 0; end
            elsif (s.x + r > w) then
                s.x = w - r;
                if (s.vx > 0) then s.vx = 0; end
            end
            if (s.y + t < 0) then
                s.y = -t;
                if (s.vy < 0) then s.vy = 0; end
            elsif (s.y + b > h) then
                s.y = h - b;
                if (s.vy > 0) then s.vy = 0; end
            end
        end
    end
end

)");
    // The box and tile size are a copy made by SceneGridBoxOf, so a changed collider, pivot or map
    // needs a new box. SceneGridMove reads k.hit straight after each axis, since the next
    // SceneGridAxis call resets it.
    t += head("Moving against the collision map without physics");
    // With tiles of 16, a sprite at x 20 with right edge 4 moving by 20 first steps 16 to 36. Its
    // edge at 40 falls in cell 2; if that is solid, x becomes 32 - 4 = 28. The 0.001 keeps a box
    // whose edge is exactly at 32 in cell 1, so touching a wall is no hit. The y move takes its
    // columns from the x already reached. A tile size not above 0 returns at once, because the
    // loop's steps would never use up the distance.
    t += lf(R"(// A sprite's collider box against the collision map, worked out once, for
// SceneGridMove.
struct SceneGridBox
    var spr = nil
    var l = 0, r = 0, kx = 0, t = 0, b = 0, ky = 0
    var tw = 16, th = 16
    var hit = false
end

func SceneGridBoxOf(room, s)
    var k = SceneGridBox(s);
)") + BoxEdges + lf(R"(    var size = room.collision.tSize();
    k.tw = size[0];
    k.th = size[1];
    return k;
end

// Moves a sprite by dx, dy against room.collision, one axis at a time, x
// first; its box k comes from SceneGridBoxOf. Returns 0 when it got there,
// 1 when a solid cell stopped it across x, 2 across y, 3 both.
func SceneGridMove(room, s, k, dx, dy)
    var g = room.collision;
    var sol = g.solids;
)") + FlippedEdges + lf(R"(    var stopped = 0;
    if (dx != 0) then
        var r0 = Math.floor((s.y + t - g.y) / k.th);
        var r1 = Math.floor((s.y + b - 0.001 - g.y) / k.th);
        s.x = SceneGridAxis(g, sol, k, s.x, dx, l, r, g.x, k.tw, r0, r1, true);
        if (k.hit) then stopped = stopped + 1; end
    end
    if (dy != 0) then
        var c0 = Math.floor((s.x + l - g.x) / k.tw);
        var c1 = Math.floor((s.x + r - 0.001 - g.x) / k.tw);
        s.y = SceneGridAxis(g, sol, k, s.y, dy, t, b, g.y, k.th, c0, c1, false);
        if (k.hit) then stopped = stopped + 2; end
    end
    return stopped;
end

// Where pos gets to going d along one axis, at most one tile a step so a
// fast sprite does not jump a wall. It stops against the face of a solid
// cell, never behind where it was: a sprite placed inside a wall stays put.
func SceneGridAxis(g, sol, k, pos, d, lo, hi, o, size, a0, a1, horiz)
    k.hit = false;
    if ((size > 0) == false) then return pos + d; end
    var rest = d;
    var cell = 0;
    var edge = 0;
    while (rest > 0 or rest < 0)
        var step = rest;
        if (step > size) then step = size; end
        if (step < -size) then step = -size; end
        rest = rest - step;
        var np = pos + step;
        if (step > 0) then
            cell = Math.floor((np + hi - 0.001 - o) / size);
            if (SceneGridSolid(g, sol, cell, a0, a1, horiz)) then
                edge = o + cell * size - hi;
                if (edge < pos) then edge = pos; end
                k.hit = true;
                return edge;
            end
        else
            cell = Math.floor((np + lo - o) / size);
            if (SceneGridSolid(g, sol, cell, a0, a1, horiz)) then
                edge = o + (cell + 1) * size - lo;
                if (edge > pos) then edge = pos; end
                k.hit = true;
                return edge;
            end
        end
        pos = np;
    end
    return pos;
end

// Outside the map nothing is solid: the room's edges are the job of "Keep in
// room".
func SceneGridSolid(g, sol, a, a0, a1, horiz)
    if (sol == nil) then return false; end
    var w = g.width();
    var h = g.height();
    for (var i = a0; i <= a1; i++)
        var cx = a;
        var cy = i;
        if (horiz == false) then
            cx = i;
            cy = a;
        end
        if (cx >= 0 and cy >= 0 and cx < w and cy < h) then
            var v = g.get(cx, cy);
            foreach (var one in sol)
                if (v == one) then return true; end
            end
        end
    end
    return false;
end

)");
    t += head("Zones");
    // The zone sprite is made on the first call with a list that is not empty and then kept in its
    // slot. Later calls do not read x, y, w and h again, so a slot must stand for one fixed zone.
    // SceneInZone tests the position alone: [10, 20, 30, 40] takes x from 10 to 40 and y from 20
    // to 60.
    t += lf(R"(// The sprites of the list that touch a zone, by their colliders, or nil. The
// zone is an invisible sprite kept per rule; it borrows the frames of the
// list's first sprite and never joins the scene.
func SceneZoneHits(room, slot, list, x, y, w, h)
    if (list == nil or list.size() == 0) then return nil; end
    var z = room.evtZone[slot];
    if (z == nil) then
        z = Sprite.new(x, y, list[0]);
        z.flipX = false;
        z.flipY = false;
        z.pivot = [0, 0];
        z.collider = [0, 0, w, h];
        room.evtZone[slot] = z;
    end
    return z.hits(list);
end

// Whether a sprite's position lies inside the zone [x, y, w, h], edges
// included. The zone rule uses SceneZoneHits; this one is for user code.
func SceneInZone(s, z)
    if (s == nil or z == nil) then return false; end
    return s.x >= z[0] and s.x <= z[0] + z[2] and s.y >= z[1] and s.y <= z[1] + z[3];
end

)");
    t += head("Sprite templates");
    // Shares room.tpl with SceneLoadEntities, so a file loaded by either is reused by the other.
    // The new sprite is not yet in the room's lists or its scene; that is left to the caller.
    t += lf(R"(// A new sprite from a sprite file, loaded once per path: every copy shares
// its frames.
func SceneTemplate(room, path)
    if (path == "") then return nil; end
    var tpl = room.tpl.get(path);
    if (tpl == nil) then
        tpl = Sprite.load(path);
        room.tpl.insert(path, tpl);
    end
    return Sprite.new(tpl);
end

)");
    t += head("Entities of a room");
    // The rows depend on the field order, so a field put in the middle would shift the values
    // after it. The previous position is set along with the position, so placing a sprite does not
    // look like movement. A frame above 0 also stops the sprite's own animation, or that frame
    // would not stay. Sprites returned by spawn get the same placing as those built here.
    t += lf(R"(// One entity placed in the editor. The order of the fields is the order of
// the arguments in the rows of a room's entity table; coll is a custom
// collider [x, y, w, h].
struct SceneEntity
    var name = "", tag = "", kind = "", res = ""
    var x = 0, y = 0, w = 0, h = 0, angle = 0
    var flipX = false, flipY = false
    var frame = 0, layer = 0, body = 0
    var coll = nil, props = nil
end

// Builds the sprites of a room's entity table. spawn, when given, sees each
// entity first: a sprite is used, false skips the entity (it is the
// caller's), nil builds it here.
func SceneLoadEntities(room, list, spawn)
    foreach (var e in list)
        var s = nil;
        if (spawn != nil) then s = spawn(e); end
        if (s == nil and e.kind == "sprite" and e.res != "") then
            var tpl = room.tpl.get(e.res);
            if (tpl == nil) then
                tpl = Sprite.load(e.res);
                room.tpl.insert(e.res, tpl);
            end
            s = Sprite.new(tpl);
        end
        if (s != nil and s != false) then
            s.x = e.x;
            s.y = e.y;
            s.prevX = e.x;
            s.prevY = e.y;
            s.flipX = e.flipX;
            s.flipY = e.flipY;
            if (e.angle != 0) then s.angle = e.angle; end
            if (e.frame > 0) then
                s.frameRate = 0;
                s.frame = e.frame;
            end
            s.bodyType = e.body;
            if (e.coll != nil) then s.collider = e.coll; end
            room.sprites.append(s);
            if (e.name != "") then room.named.insert(e.name, s); end
            room.scene.addSprite(s);
        end
    end
end
)");
    return t;
}

QString stateMachineText() {
    // An offset of 30 and 40 gives 50. Real distances are never below 0, so -1 cannot be mistaken
    // for one, but a test for "nearer than" has to rule it out first.
    return head("State machines") + lf(R"(// The distance to the object of that name, or -1 when there is none or it
// is gone: a transition that watches a target that died must not fire.
func SceneDistTo(room, s, name)
    if (s == nil) then return -1; end
    var o = room.named.get(name);
    if (o == nil) then return -1; end
    if (o.active == false) then return -1; end
    var dx = o.x - s.x;
    var dy = o.y - s.y;
    return sqrt(dx * dx + dy * dy);
end

// Whether the sprite touches a live sprite of the tag (one native call; it
// skips the sprite itself and the inactive ones).
func SceneTouches(room, s, tag)
    if (s == nil) then return false; end
    var list = room.tagged.get(tag);
    if (list == nil) then return false; end
    return s.hits(list) != nil;
end
)");
}

QString behaviourOfText() {
    // Gives the first match, the same record SceneBehSwitch would switch. The text has no section
    // head of its own.
    return lf(R"(// The behaviour record of a sprite in a list, or nil: a state machine finds
// once the behaviours whose values its states change.
func SceneBehOf(list, s)
    foreach (var b in list)
        if (b.spr == s) then return b; end
    end
    return nil;
end
)");
}

// In SceneAnimPlay a reversed stretch is swapped and then fitted to the sheet: 6..9 on a sheet of
// 4 frames ends as 3..3. A finished animation does start again when asked for, because the early
// return needs done to be false.
QString animationText() {
    // Time left over is carried on: at 8 fps a step is 0.125 s, so two updates of 0.1 s give one
    // step and keep 0.075. A stretch of 3 frames moves at most 3 steps per update, and the time
    // beyond that is dropped. Ping-pong over 0..2 shows 0, 1, 2, 1, 0, 1, so the end frames are
    // not doubled.
    return head("Animations") + lf(R"(// The VM plays only a sprite's whole sheet; to play a stretch first..last
// its animation is stopped and SceneAnimStep moves the frame every update.
// mode 0 loops, 1 plays once and stays on the last frame, 2 ping-pongs.
struct SceneAnim
    var spr = nil
    var first = 0, last = 0, fps = 8, mode = 0
    var cur = 0, dir = 1, t = 0, done = false
end

// One animation per sprite: playing another replaces it. The same one again
// changes nothing, so a rule that fires every frame does not restart it. The
// sprite's frame rate goes to 0 and never to "not loop": at its end the VM
// would switch the sprite off, and a switched-off sprite is dead.
func SceneAnimPlay(room, s, first, last, fps, mode)
    if (s == nil) then return; end
    if (s.frames <= 0) then return; end
    if (last < first) then
        var swap = first;
        first = last;
        last = swap;
    end
    if (first < 0) then first = 0; end
    if (last > s.frames - 1) then last = s.frames - 1; end
    if (first > last) then first = last; end
    var a = nil;
    foreach (var e in room.anims)
        if (e.spr == s) then a = e; end
    end
    if (a == nil) then
        a = SceneAnim(s);
        room.anims.append(a);
    elsif (a.first == first and a.last == last and a.fps == fps and a.mode == mode and a.done == false) then
        return;
    end
    a.first = first;
    a.last = last;
    a.fps = fps;
    a.mode = mode;
    a.cur = first;
    a.dir = 1;
    a.t = 0;
    a.done = false;
    s.frameRate = 0;
    s.frame = first;
end

func SceneAnimStep(a, room)
    var s = a.spr;
    if (s == nil) then return; end
    if (s.active == false or a.done or a.fps <= 0) then return; end
    a.t = a.t + room.dt;
    var step = 1.0 / a.fps;
    // At most one pass over the stretch per update: a huge fps from a rule
    // must not freeze the game.
    var rounds = a.last - a.first + 1;
    if (rounds < 1) then rounds = 1; end
    while (a.t >= step and a.done == false)
        if (rounds <= 0) then
            a.t = 0;
            break;
        end
        rounds = rounds - 1;
        a.t = a.t - step;
        a.cur = a.cur + a.dir;
        if (a.cur > a.last) then
            if (a.mode == 0) then
                a.cur = a.first;
            elsif (a.mode == 2) then
                a.dir = -1;
                a.cur = a.last - 1;
                if (a.cur < a.first) then a.cur = a.first; end
            else
                a.cur = a.last;
                a.done = true;
            end
        elsif (a.cur < a.first) then
            a.dir = 1;
            a.cur = a.first + 1;
            if (a.cur > a.last) then a.cur = a.last; end
        end
    end
    s.frame = a.cur;
end
)");
}
}  // namespace

namespace uSceneComponents {
// Fills only the catalogue's texts. The three separate pieces stay out of runtimeSource, so
// cutting that source does not yield them.
void BuildRuntimePrelude(TCatalogue& catalogue) {
    catalogue.runtimeSource = preludeText();
    catalogue.stateMachinePiece = stateMachineText();
    catalogue.behaviourLookupPiece = behaviourOfText();
    catalogue.animationPiece = animationText();
}
}  // namespace uSceneComponents
