// The program text of the behaviours that run every frame: a struct whose
// first variable is the sprite, then the fields in catalogue order, then the
// behaviour's own state; and its step function. Every step scales by
// room.dt, the clamped frame time of SceneTick. Lines end with LF alone.
#include "scenes/uSceneComponents.h"

namespace {
// The velocity is handed over without room.dt: in these texts SceneMove gets a speed, while
// SceneGridMove gets the distance of one frame, already multiplied by room.dt. The step does not
// look at enabled.
const char* const Linear = R"(struct SceneBehLinear
    var spr = nil
    var vx = 0
    var vy = 0
    var enabled = true
end

func SceneBehLinear_Step(b, room)
    SceneMove(room, b.spr, b.vx, b.vy);
end
)";

// The ends are fixed on the first step, around where the sprite then is: at x 200 with a range of
// 50 it walks between 150 and 250. Each end is tested together with the direction, so a sprite
// that overshoots to 253 turns once and is not turned again while it is still beyond 250. The
// collision box is made on the first step that needs it and kept in b.box.
const char* const Patrol = R"(struct SceneBehPatrol
    var spr = nil
    var axis = 0
    var range = 0
    var speed = 0
    var back = 0
    var enabled = true
    var face = 0
    var ready = false
    var a = 0
    var b = 0
    var dir = 1
    var box = nil
end

// It turns on the sprite's real coordinate, not on a count of its own, so a
// wall or a push cannot throw the patrol off for good. Against the collision
// map a solid cell turns it round like the end of its range.
func SceneBehPatrol_Step(b, room)
    var s = b.spr;
    if (s == nil) then return; end
    var p = s.x;
    if (b.axis == 1) then p = s.y; end
    if (b.ready == false) then
        b.a = p - b.range;
        b.b = p + b.range;
        if (b.back == 1) then b.dir = -1; end
        b.ready = true;
    end
    if (b.dir > 0 and p >= b.b) then
        b.dir = -1;
    elsif (b.dir < 0 and p <= b.a) then
        b.dir = 1;
    end
    if (room.phys or room.collision == nil) then
        if (b.axis == 0) then
            SceneFace(s, b.face, b.dir);
            SceneMove(room, s, b.speed * b.dir, 0);
        else
            SceneMove(room, s, 0, b.speed * b.dir);
        end
        return;
    end
    if (b.box == nil) then b.box = SceneGridBoxOf(room, s); end
    var d = b.speed * b.dir * room.dt;
    var hit = 0;
    if (b.axis == 0) then
        SceneFace(s, b.face, b.dir);
        hit = SceneGridMove(room, s, b.box, d, 0);
    else
        hit = SceneGridMove(room, s, b.box, 0, d);
    end
    if (hit != 0) then b.dir = -b.dir; end
end
)";

// A point counts as reached when this frame's travel would cover the distance: at speed 240 and a
// dt of 1/60 that is 4, so from 3 away the sprite is put on the point and does not overshoot. Mode
// 0 starts again at the first point. Mode 1 turns back without repeating the end: three points
// give 0, 1, 2, 1, 0, 1. Any other mode keeps aiming at the last point, so the sprite is held
// there. The arrival test also keeps a zero distance from the division at the end.
const char* const Path = R"(struct SceneBehPath
    var spr = nil
    var pts = nil
    var speed = 0
    var mode = 0
    var enabled = true
    var i = 0
    var step = 1
end

// A point reached in this frame puts the sprite on it and stops it for the
// frame; the next point is aimed at from the next frame.
func SceneBehPath_Step(b, room)
    var s = b.spr;
    if (s == nil or b.pts == nil) then return; end
    var n = b.pts.size();
    if (n < 2) then return; end
    if (b.i < 0 or b.i >= n) then b.i = 0; end
    var pt = b.pts[b.i];
    var dx = pt[0] - s.x;
    var dy = pt[1] - s.y;
    var d = sqrt(dx * dx + dy * dy);
    if (d <= b.speed * room.dt or d < 0.5) then
        s.x = pt[0];
        s.y = pt[1];
        b.i = b.i + b.step;
        if (b.i >= n) then
            if (b.mode == 0) then
                b.i = 0;
            elsif (b.mode == 1) then
                b.step = -1;
                b.i = n - 2;
            else
                b.i = n - 1;
                SceneMove(room, s, 0, 0);
                return;
            end
        elsif (b.i < 0) then
            b.step = 1;
            b.i = 1;
        end
        SceneMove(room, s, 0, 0);
        return;
    end
    SceneMove(room, s, b.speed * dx / d, b.speed * dy / d);
end
)";

// Dividing the speed by the distance gives a factor for both axes: an offset of 30, 40 is 50 away,
// so speed 100 gives the factor 2 and a velocity of 60, 80. The return below 0.001 keeps that
// division from a zero distance. Mode 1 negates the factor and so runs away; the stop distance
// counts in mode 0 only. A name that is not found sets missing, and the lookup is not tried again.
const char* const Follow = R"(struct SceneBehFollow
    var spr = nil
    var target = ""
    var speed = 0
    var mode = 0
    var stop = 0
    var enabled = true
    var tgt = nil
    var missing = false
    var box = nil
end

// The target is looked up once: the names of a room do not change after it
// is loaded. Against the collision map the follower stops at solid cells
// and slides along a wall, but does not find its way round it.
func SceneBehFollow_Step(b, room)
    var s = b.spr;
    if (s == nil or b.missing) then return; end
    if (b.tgt == nil) then
        b.tgt = room.named.get(b.target);
        if (b.tgt == nil) then
            b.missing = true;
            return;
        end
    end
    var o = b.tgt;
    if (o.active == false) then return; end
    var dx = o.x - s.x;
    var dy = o.y - s.y;
    var d = sqrt(dx * dx + dy * dy);
    if (d < 0.001) then return; end
    if (b.mode == 0 and b.stop > 0 and d <= b.stop) then
        SceneMove(room, s, 0, 0);
        return;
    end
    var k = b.speed / d;
    if (b.mode == 1) then k = -k; end
    if (room.phys or room.collision == nil) then
        SceneMove(room, s, dx * k, dy * k);
        return;
    end
    if (b.box == nil) then b.box = SceneGridBoxOf(room, s); end
    SceneGridMove(room, s, b.box, dx * k * room.dt, dy * k * room.dt);
end
)";

// The phase is a fraction of the period: 0.25 with a period of 2 starts the time at 0.5, a quarter
// of the wave, near its crest. The base is read on the first step only, so whatever else moves the
// sprite along this axis later is overwritten. Subtracting the period, not setting the time to
// zero, keeps the remainder and the wave smooth. The check of the period stands before the
// division by it.
const char* const Sine = R"(struct SceneBehSine
    var spr = nil
    var axis = 0
    var amp = 0
    var period = 1
    var phase = 0
    var enabled = true
    var ready = false
    var base = 0
    var t = 0
end

// The one behaviour that writes the position: a wave is no constant
// velocity. While it is off it is not stepped, so its time stands still
// and the wave resumes where it left off.
func SceneBehSine_Step(b, room)
    var s = b.spr;
    if (s == nil) then return; end
    if (b.ready == false) then
        b.base = s.x;
        if (b.axis == 1) then b.base = s.y; end
        b.t = b.phase * b.period;
        b.ready = true;
    end
    if (b.period <= 0) then return; end
    b.t = b.t + room.dt;
    if (b.t >= b.period) then b.t = b.t - b.period; end
    var v = b.base + b.amp * Math.sin(b.t / b.period * 6.283185307);
    if (b.axis == 1) then
        s.y = v;
    else
        s.x = v;
    end
end
)";

// Left and right held together cancel out. The jump speed is negative because y grows downwards.
// wasJump is updated in the air as well, so a button held through the landing does not jump again
// until it has been let go.
const char* const Platformer = R"(struct SceneBehPlatformer
    var spr = nil
    var speed = 0
    var jump = 0
    var aleft = 0
    var aright = 1
    var ajump = 2
    var enabled = true
    var face = 0
    var wasJump = false
end

// On the ground the sprite is moved by hand: a lateral speed fed to the
// solver together with gravity would be eaten by the ground contact. The
// jump edge is worked out here, because a query for a fresh press loses the
// pulse when input is read more than once a frame.
func SceneBehPlatformer_Step(b, room)
    var s = b.spr;
    if (s == nil) then return; end
    var want = 0;
    if (Input.pressed(b.aleft)) then want = want - b.speed; end
    if (Input.pressed(b.aright)) then want = want + b.speed; end
    SceneFace(s, b.face, want);
    var ground = s.onGround();
    if (ground) then
        s.vx = 0;
        if (want != 0) then s.x = s.x + want * room.dt; end
    else
        s.vx = want;
    end
    var held = Input.pressed(b.ajump);
    if (held and b.wasJump == false and ground) then s.vy = -b.jump; end
    b.wasJump = held;
end
)";

// Opposite keys cancel out. The vertical part is dropped before the scaling, so only eight-way
// movement is scaled: speed 100 becomes 70.71 on each axis, about 100 along the diagonal. With no
// key held SceneMove is still called, with zero, which stops the sprite.
const char* const Topdown = R"(struct SceneBehTopdown
    var spr = nil
    var speed = 0
    var diag = 0
    var aleft = 0
    var aright = 1
    var aup = 2
    var adown = 3
    var enabled = true
    var face = 0
    var box = nil
end

// Four directions: horizontal wins. Eight: a diagonal is not 41% faster.
func SceneBehTopdown_Step(b, room)
    var s = b.spr;
    if (s == nil) then return; end
    var vx = 0;
    var vy = 0;
    if (Input.pressed(b.aleft)) then vx = vx - 1; end
    if (Input.pressed(b.aright)) then vx = vx + 1; end
    if (Input.pressed(b.aup)) then vy = vy - 1; end
    if (Input.pressed(b.adown)) then vy = vy + 1; end
    SceneFace(s, b.face, vx);
    if (b.diag == 0 and vx != 0 and vy != 0) then vy = 0; end
    if (vx != 0 and vy != 0) then
        vx = vx * 0.7071;
        vy = vy * 0.7071;
    end
    if (room.phys or room.collision == nil) then
        SceneMove(room, s, vx * b.speed, vy * b.speed);
        return;
    end
    if (b.box == nil) then b.box = SceneGridBoxOf(room, s); end
    SceneGridMove(room, s, b.box, vx * b.speed * room.dt, vy * b.speed * room.dt);
end
)";

const char* const Health = R"(struct SceneBehHealth
    var spr = nil
    var hp = 1
    var ondeath = 0
    var enabled = true
    var pool = 0
end

// With "nothing" the object stays when its hit points run out and the rules
// decide.
func SceneBehHealth_Step(b, room)
    var left = b.hp;
    if (b.pool == 1) then left = sceneGame.health; end
    if (left <= 0 and b.ondeath == 0) then SceneDestroy(b.spr); end
end

// Takes health away; true when it has run out. A health that is off takes no
// damage: that is how a rule gives invulnerability after a hit (damage taken
// meanwhile would kill it when switched on again).
func SceneDamage(room, s, amount)
    if (s == nil) then return false; end
    foreach (var b in room.behHealth)
        if (b.spr == s) then
            if (b.enabled == false) then return false; end
            if (b.pool == 1) then
                sceneGame.health = sceneGame.health - amount;
                SceneGameClamp();
                return sceneGame.health <= 0;
            end
            b.hp = b.hp - amount;
            return b.hp <= 0;
        end
    end
    return false;
end
)";

// Only the sprite's own x and y are compared, not its size. The limits themselves still count as
// inside: with a margin of 16 and a world 320 wide, 336 stays and 337 is destroyed.
const char* const Offscreen = R"(struct SceneBehOffscreen
    var spr = nil
    var margin = 0
    var enabled = true
end

func SceneBehOffscreen_Step(b, room)
    var s = b.spr;
    if (s == nil) then return; end
    var m = b.margin;
    if (s.x < -m or s.y < -m or s.x > room.worldW + m or s.y > room.worldH + m) then SceneDestroy(s); end
end
)";

// Dead children are removed from the back, so that pop does not shift entries still to be visited.
// The timer keeps its remainder: an interval of 1 reached at 1.02 leaves 0.02. The limit is
// checked before each child, so a count of 3 with 2 alive and a maximum of 4 spawns 2. The area
// holds x, y, width and height. While the spawner is off its timer stands still.
const char* const Spawner = R"(struct SceneBehSpawner
    var spr = nil
    var prefab = -1
    var interval = 1
    var count = 1
    var maxalive = 1
    var area = nil
    var enabled = true
    var x = 0
    var y = 0
    var t = 0
    var kids = nil
end

// Stepped also while it is off, so its count of live children stays right.
// The spawn function travels in the room, so that two scenes built into one
// program do not clash by name.
func SceneBehSpawner_Step(b, room)
    if (b.kids == nil) then b.kids = []; end
    for (var i = b.kids.size() - 1; i >= 0; i--)
        if (b.kids[i].active == false) then b.kids.pop(i); end
    end
    if (b.enabled == false or b.prefab < 0 or room.spawnFn == nil) then return; end
    b.t = b.t + room.dt;
    if (b.t < b.interval) then return; end
    b.t = b.t - b.interval;
    for (var n = 0; n < b.count; n++)
        if (b.kids.size() >= b.maxalive) then return; end
        var px = b.x;
        var py = b.y;
        if (b.area != nil) then
            // random(n) includes n; a side below 2 (a zone of no width) would
            // ask random for a negative bound, which draws any number.
            px = b.area[0];
            py = b.area[1];
            if (b.area[2] >= 2) then px = px + random(b.area[2] - 1); end
            if (b.area[3] >= 2) then py = py + random(b.area[3] - 1); end
        end
        var spawn = room.spawnFn;
        var kid = spawn(room, b.prefab, px, py);
        if (kid == nil) then return; end
        b.kids.append(kid);
    end
end

func SceneSpawners(room, flag)
    foreach (var b in room.behSpawner)
        b.enabled = flag;
    end
end
)";
}  // namespace

namespace uSceneComponents {
// Returns the struct and the functions of one behaviour as a single text. The comments inside the
// literals are part of that text, so editing them changes the generated program.
QString BehaviourCode(const QString& id) {
    // A new behaviour needs its entry here as well as its literal; without one its id is not
    // found.
    static const struct {
        const char* id;
        const char* code;
    } texts[] = {{"linear", Linear},         {"patrol", Patrol},   {"path", Path},       {"follow", Follow},
                 {"sine", Sine},             {"platformer", Platformer}, {"topdown", Topdown}, {"health", Health},
                 {"offscreen", Offscreen}, {"spawner", Spawner}};
    // The match is exact, upper and lower case included.
    for (const auto& t : texts)
        if (id == QLatin1String(t.id)) return QString::fromUtf8(t.code);
    // An unknown id gives an empty string and no error, so the caller has to tell the two cases
    // apart.
    return {};
}
}  // namespace uSceneComponents
