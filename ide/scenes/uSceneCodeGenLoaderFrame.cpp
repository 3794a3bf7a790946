// The frame functions of the data-mode loader: collision with the room's
// map, the paint of its whole layer stack, and one frame of its rules,
// machines and behaviours.
#include "scenes/uSceneCodeGenLoader.h"

namespace uSceneCodeGen {
// Builds the text of the generated SceneResolve as a string; nothing here runs against a room. The
// switches decide which optional lines go into it, so a loader carries only the code its rooms
// need. The first argument of t.Add, when it is a number, is the indent of the generated line.
QString SceneResolvePiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// Pushes the bodies of a room loaded by name out of the solid cells of its");
    t.Add("// collision map. Call it AFTER room.scene.update(). Returns the list of the");
    t.Add("// cell values it touched, or nil if the room has no collision map.");
    if (s.keep) t.Add("// It also keeps the sprites marked \"Keep in room\" inside the room.");
    t.Add("func SceneResolve(room)");
    // This goes ahead of the nil return, so a room with no collision map still keeps its sprites
    // inside. It also runs before the hits, so the map gets the last word on where a body ends up.
    if (s.keep) t.Add(4, "SceneKeepStep(room, room.worldW, room.worldH)");
    t.Add(4, "if (room.collision == nil) then return nil end");
    t.Add(4, "return room.collision.hits(room.sprites)");
    t.Add("end");
    return t.Text();
}

namespace {
// Emits the branch for image layers. The text starts with an elsif and leaves the chain open, so
// it is only valid after the grid branch that SceneDrawPiece opens, and SceneDrawPiece writes the
// closing end. It relies on img, ix and iy, plus jx and jy when imgwrap is on, being declared at
// the top of SceneDraw.
void ImageStep(TLoaderText& t, const TLoaderSwitches& s) {
    t.Add(12, "elsif (st[0] == 2) then");
    t.Add(16, "// [2, image, x, y, parallax x, parallax y, speed x, speed y,");
    t.Add(16, "// wrapX, wrapY]. Draw.bitmap truncates: so does int(), here.");
    t.Add(16, "img = room.images[st[1]]");
    t.Add(16, "ix = int(st[2] - cam[0] * st[4]" + ScrollTerm(s, 6) + ")");
    t.Add(16, "iy = int(st[3] - cam[1] * st[5]" + ScrollTerm(s, 7) + ")");
    // The test for a single copy of the image, used both without imgwrap and for a row that
    // repeats on neither axis. It is strict on each side: an image 100 wide at ix = -100 has no
    // visible column and is skipped, at -99 it is painted.
    const QString onScreen =
        "if (ix < room.viewW and ix + img.width() > 0 and iy < room.viewH and iy + img.height() > 0) then";
    if (!s.imgwrap) {
        t.Add(16, "// Only if it falls on screen: Draw.bitmap keeps x/y in 16 bits.");
        t.Add(16, onScreen);
        t.Add(20, "Draw.bitmap(ix, iy, img)");
        t.Add(16, "end");
        return;
    }
    t.Add(16, "// Repeated, the first copy starts in (-width, 0].");
    t.Add(16, "if (st[8]) then");
    // The subtraction below gives the same start whether the remainder takes the sign of ix or
    // not. With a width of 100, ix = 130 gives 30 and then -70. With ix = -130, the remainder is
    // either -30, which stays, or 70, which becomes -30. Starting at 0 or to its left leaves no
    // gap at the edge of the view.
    t.Add(20, "ix = ix % img.width()");
    t.Add(20, "if (ix > 0) then ix = ix - img.width() end");
    t.Add(16, "end");
    t.Add(16, "if (st[9]) then");
    t.Add(20, "iy = iy % img.height()");
    t.Add(20, "if (iy > 0) then iy = iy - img.height() end");
    t.Add(16, "end");
    // Both axes repeat: rows from iy down and, in each one, copies from ix to the right until the
    // view is covered. ix is kept as it is and jx restarts from it in each row, so the columns
    // line up. No test is needed for each copy because the starts are already wrapped to just
    // before the view.
    t.Add(16, "if (st[8] and st[9]) then");
    t.Add(20, "jy = iy");
    t.Add(20, "while (jy < room.viewH)");
    t.Add(24, "jx = ix");
    t.Add(24, "while (jx < room.viewW)");
    t.Add(28, "Draw.bitmap(jx, jy, img)");
    t.Add(28, "jx = jx + img.width()");
    t.Add(24, "end");
    t.Add(24, "jy = jy + img.height()");
    t.Add(20, "end");
    t.Add(16, "elsif (st[8]) then");
    // The row is off screen as a whole when its y is: 16 bits again.
    t.Add(20, "if (iy < room.viewH and iy + img.height() > 0) then");
    t.Add(24, "jx = ix");
    t.Add(24, "while (jx < room.viewW)");
    t.Add(28, "Draw.bitmap(jx, iy, img)");
    t.Add(28, "jx = jx + img.width()");
    t.Add(24, "end");
    t.Add(20, "end");
    t.Add(16, "elsif (st[9]) then");
    // The column counterpart of the row above: x is the same for each copy, so one test decides
    // for the whole column.
    t.Add(20, "if (ix < room.viewW and ix + img.width() > 0) then");
    t.Add(24, "jy = iy");
    t.Add(24, "while (jy < room.viewH)");
    t.Add(28, "Draw.bitmap(ix, jy, img)");
    t.Add(28, "jy = jy + img.height()");
    t.Add(24, "end");
    t.Add(20, "end");
    t.Add(16, "else");
    t.Add(20, onScreen);
    t.Add(24, "Draw.bitmap(ix, iy, img)");
    t.Add(20, "end");
    t.Add(16, "end");
}

// Emits one branch for two kinds of row, since both paint shapes from an ox/oy origin. Like
// ImageStep, it continues an open chain and does not close it. The order inside matters: the
// origin first, then the shapes, then the Decor sprites, which therefore end up on top of the
// shapes of their own layer.
void ShapeAndDecorSteps(TLoaderText& t, const TLoaderSwitches& s) {
    t.Add(12, "elsif (st[0] == 3 or st[0] == 4) then");
    if (s.decor) {
        t.Add(16, "// The shapes of a layer of objects, [3, shapes], or a Decor");
        t.Add(16, "// layer, [4, x, y, parallax x, parallax y, speed x, speed y,");
        t.Add(16, "// from, to, shapes]: ox/oy is where the origin of the world");
        t.Add(16, "// falls on screen for the layer.");
        t.Add(16, "if (st[0] == 3) then");
        t.Add(20, "ox = 0 - cam[0]");
        t.Add(20, "oy = 0 - cam[1]");
        t.Add(16, "else");
        // The columns sit one place earlier than in an image row, because a Decor row has no image
        // index: the speeds are in 5 and 6 here, in 6 and 7 there. The two layouts must not be
        // mixed when a column is added.
        t.Add(20, "ox = st[1] - cam[0] * st[3]" + ScrollTerm(s, 5));
        t.Add(20, "oy = st[2] - cam[1] * st[4]" + ScrollTerm(s, 6));
        t.Add(16, "end");
    } else {
        t.Add(16, "// The shapes of a layer of objects, [3, shapes]: ox/oy is");
        t.Add(16, "// where the origin of the world falls on screen.");
        t.Add(16, "ox = 0 - cam[0]");
        t.Add(16, "oy = 0 - cam[1]");
    }
    if (s.shapes) {
        t.Add(16, "var shapes = st[1]");
        // The list of shapes is in column 1 of a row of kind 3 but in column 9 of a row of kind 4,
        // where column 1 is the x of the layer.
        if (s.decor) t.Add(16, "if (st[0] == 4) then shapes = st[9] end");
        t.Add(16, "foreach (var sh in shapes)");
        t.Add(20, "Draw.color = sh[1]");
        t.Add(20, "if (sh[0] == 1) then");
        t.Add(24, "Draw.ellipse(sh[2] + ox, sh[3] + oy, sh[4], sh[5], sh[6])");
        t.Add(20, "elsif (sh[0] == 2) then");
        // A line carries two end points, so both are moved by ox/oy. In the ellipse and the
        // rectangle, columns 4 and 5 are passed on unmoved.
        t.Add(24, "Draw.line(sh[2] + ox, sh[3] + oy, sh[4] + ox, sh[5] + oy)");
        t.Add(20, "else");
        t.Add(24, "Draw.rect(sh[2] + ox, sh[3] + oy, sh[4], sh[5], sh[6])");
        t.Add(20, "end");
        t.Add(16, "end");
    }
    if (s.decor) {
        t.Add(16, "if (st[0] == 4) then");
        t.Add(20, "// Each sprite at its row plus ox/oy, on screen. Out of");
        t.Add(20, "// the screen it is not painted (nor does it animate);");
        t.Add(20, "// w + h of margin covers any turn around its pivot.");
        t.Add(20, "q = st[7]");
        // The range is half open: from 7 to 10 covers 7, 8 and 9, and equal ends paint nothing.
        // The same index q reads room.decor and room.decorRows, so the two lists must stay
        // parallel. A nil entry in room.decor is skipped without shifting the rest.
        t.Add(20, "while (q < st[8])");
        t.Add(24, "ds = room.decor[q]");
        t.Add(24, "if (ds != nil) then");
        t.Add(28, "e = room.decorRows[q]");
        // The position is computed from the row each time, never added to the previous ds.x, so
        // camera moves do not pile up. Whatever else writes x or y on a Decor sprite is
        // overwritten at the next paint.
        t.Add(28, "ds.x = e[4] + ox");
        t.Add(28, "ds.y = e[5] + oy");
        // The margin is enough because no point of the sprite is farther from a pivot inside it
        // than its diagonal, which is at most w + h. For 30 by 40 the diagonal is 50 and the
        // margin 70.
        t.Add(28, "if (ds.x + e[6] + e[7] > 0 and ds.x - e[6] - e[7] < room.viewW and");
        t.Add(32, "ds.y + e[6] + e[7] > 0 and ds.y - e[6] - e[7] < room.viewH) then");
        t.Add(32, "Draw.sprite(ds)");
        t.Add(28, "end");
        t.Add(24, "end");
        t.Add(24, "q = q + 1");
        t.Add(20, "end");
        t.Add(16, "end");
    }
}
}  // namespace

// Builds the generated SceneDraw, which walks room.draw once and paints each row according to the
// kind in st[0]. The variables are declared under the same switches as the branches that use them,
// so a new use in ImageStep or ShapeAndDecorSteps needs its declaration here too.
QString SceneDrawPiece(const TLoaderSwitches& s) {
    TLoaderText t;
    t.Add("// Paints a room loaded by name: the whole layer stack, in the order set in");
    t.Add("// the editor and with the parallax of each layer. Draw.scene alone paints");
    t.Add("// only the scene map and the sprites.");
    t.Add("func SceneDraw(room)");
    t.Add(4, "var cam = nil");
    // The scroll is worked out from the time since room.clock0 and not added up frame by frame, so
    // a slow or skipped paint does not change the speed of a layer.
    if (s.scroll) t.Add(4, "var secs = (clock() - room.clock0) / 1000.0");
    // The shapes change Draw.color, which outlives the function. It is saved here and put back
    // after the last layer, so what the caller paints next keeps its own colour.
    if (s.shapes) t.Add(4, "var prevColor = Draw.color");
    if (s.image) {
        t.Add(4, "var img = nil");
        t.Add(4, "var ix = 0");
        t.Add(4, "var iy = 0");
        if (s.imgwrap) {
            t.Add(4, "var jx = 0");
            t.Add(4, "var jy = 0");
        }
    }
    if (s.shapes || s.decor) {
        t.Add(4, "var ox = 0");
        t.Add(4, "var oy = 0");
    }
    if (s.decor) {
        t.Add(4, "var q = 0");
        t.Add(4, "var ds = nil");
        t.Add(4, "var e = nil");
    }
    t.Add(4, "foreach (var st in room.draw)");
    t.Add(8, "if (st[0] == 0) then");
    t.Add(12, "Draw.scene(room.scene)");
    t.Add(8, "else");
    t.Add(12, "// Read once per frame, and only if a layer needs it.");
    t.Add(12, "if (cam == nil) then cam = room.scene.getCamera() end");
    t.Add(12, "if (st[0] == 1) then");
    t.Add(16, "var g = room.grids[st[1]]");
    t.Add(16, "g.x = st[2] - cam[0] * st[4]" + ScrollTerm(s, 6));
    t.Add(16, "g.y = st[3] - cam[1] * st[5]" + ScrollTerm(s, 7));
    t.Add(16, "Draw.tilemap(g)");
    t.Add(16, "// The grid that also collides goes back to its place in the");
    t.Add(16, "// world, or the next frame collides where it was painted.");
    t.Add(16, "if (g == room.collision) then");
    t.Add(20, "g.x = st[2]");
    t.Add(20, "g.y = st[3]");
    t.Add(16, "end");
    if (s.image) ImageStep(t, s);
    if (s.shapes || s.decor) ShapeAndDecorSteps(t, s);
    // Closes the chain of kinds that starts with the grid branch and that ImageStep and
    // ShapeAndDecorSteps may have extended. A new kind has to be added before this line.
    t.Add(12, "end");
    t.Add(8, "end");
    t.Add(4, "end");
    if (s.shapes) t.Add(4, "Draw.color = prevColor");
    t.Add("end");
    return t.Text();
}

namespace {
// Writes a comparison whose operator is known only at run time, as a number in the rule. Codes 0
// to 4 are ==, !=, <, <= and >, and any other value falls to >=. For example, with code 3 and 5
// against 5, the variable becomes true. The text declares the variable itself, so the caller must
// not declare it as well.
void ComparisonHit(TLoaderText& t, int i, const QString& hit, const QString& op, const QString& v, const QString& to) {
    t.Add(i, "var " + hit + " = false");
    t.Add(i, "if (" + op + " == 0) then " + hit + " = " + v + " == " + to);
    t.Add(i, "elsif (" + op + " == 1) then " + hit + " = " + v + " != " + to);
    t.Add(i, "elsif (" + op + " == 2) then " + hit + " = " + v + " < " + to);
    t.Add(i, "elsif (" + op + " == 3) then " + hit + " = " + v + " <= " + to);
    t.Add(i, "elsif (" + op + " == 4) then " + hit + " = " + v + " > " + to);
    t.Add(i, "else " + hit + " = " + v + " >= " + to + " end");
}

// Columns of the rule: r[1] the period, r[2] whether it fires only once, r[3] the actions, r[4]
// the time gathered so far, r[5] whether a single shot is spent. The state is written before
// SceneDo, so the actions already find the rule up to date.
void EveryRule(TLoaderText& t) {
    t.Add(12, "if (r[2] == false or r[5] == 0) then");
    t.Add(16, "r[4] = r[4] + room.dt");
    t.Add(16, "if (r[4] >= r[1]) then");
    t.Add(20, "if (r[2]) then");
    t.Add(24, "r[5] = 1");
    t.Add(24, "r[4] = 0");
    t.Add(20, "else");
    // Subtracting the period, where the single shot sets zero, keeps the excess and so the average
    // rhythm. With a period of 0.5, 0.48 gathered and a frame of 0.05, the rule fires at 0.53 and
    // starts the next count from 0.03.
    t.Add(24, "r[4] = r[4] - r[1]");
    t.Add(20, "end");
    t.Add(20, "SceneDo(room, r[3], nil, nil)");
    t.Add(16, "end");
    t.Add(12, "end");
}

// Columns of the rule: r[1] the key, r[2] whether holding it keeps firing, r[3] a tag, r[4] the
// cooldown, r[5] the actions, r[6] what is left of the cooldown, r[7] whether the key was down in
// the frame before. An empty tag runs the actions once with no sprite; a tag the room does not
// have runs nothing.
void KeyRule(TLoaderText& t, const TLoaderSwitches& s) {
    t.Add(12, "var kp = Input.pressed(r[1])");
    // The countdown runs whether or not the key is down, and before the test below, so the frame
    // that brings it to zero can already fire.
    if (s.cooldown) t.Add(12, "if (r[4] > 0 and r[6] > 0) then r[6] = r[6] - room.dt end");
    if (s.held) {
        t.Add(12, "var go = kp");
        t.Add(12, "if (r[2] == false) then go = kp and r[7] == 0 end");
    } else {
        t.Add(12, "var go = kp and r[7] == 0");
    }
    if (s.cooldown) t.Add(12, "if (go and r[4] > 0) then go = r[6] <= 0 end");
    t.Add(12, "if (go) then");
    if (s.cooldown) t.Add(16, "if (r[4] > 0) then r[6] = r[4] end");
    if (s.keytag) {
        t.Add(16, "if (r[3] == \"\") then");
        t.Add(20, "SceneDo(room, r[5], nil, nil)");
        t.Add(16, "elsif (room.tagged.contains(r[3])) then");
        t.Add(20, "var lk = room.tagged[r[3]]");
        t.Add(20, "// Up to the length it had at the start: an action can");
        t.Add(20, "// make another one with the same tag.");
        t.Add(20, "var nk = len(lk)");
        t.Add(20, "var j1 = 0");
        t.Add(20, "while (j1 < nk)");
        t.Add(24, "var a1 = lk[j1]");
        t.Add(24, "if (a1.active) then SceneDo(room, r[5], a1, nil) end");
        t.Add(24, "j1 = j1 + 1");
        t.Add(20, "end");
        t.Add(16, "end");
    } else {
        t.Add(16, "SceneDo(room, r[5], nil, nil)");
    }
    t.Add(12, "end");
    // Stored at the end, once the old value has been used to detect the press, and also when the
    // rule did not fire. So a press during the cooldown is spent: a rule that does not repeat
    // while held needs the key released and pressed again.
    t.Add(12, "if (kp) then r[7] = 1 else r[7] = 0 end");
}

// Columns of the rule: r[2] the operator, r[3] the value to compare with, r[4] whether it fires
// only once, r[5] the actions, r[6] whether that shot is spent. Without r[4] the actions run in
// each frame in which the comparison holds, not just when it becomes true.
void VarRule(TLoaderText& t) {
    t.Add(12, "if (r[4] == false or r[6] == 0) then");
    t.Add(16, "var v = SceneGameSet(r[1], 4, 0)");
    ComparisonHit(t, 16, "hit", "r[2]", "v", "r[3]");
    t.Add(16, "if (hit) then");
    t.Add(20, "if (r[4]) then r[6] = 1 end");
    t.Add(20, "SceneDo(room, r[5], nil, nil)");
    t.Add(16, "end");
    t.Add(12, "end");
}

// Columns of the rule: r[1] and r[2] the two tags, r[3] the cooldown, r[4] the actions, r[5] what
// is left of it. The cooldown belongs to the rule and not to a pair: once one pair fires, the
// other pairs of that frame are held back too, which is why it is tested in both loops.
void CollideRule(TLoaderText& t, const TLoaderSwitches& s) {
    if (s.cooldown) t.Add(12, "if (r[3] > 0 and r[5] > 0) then r[5] = r[5] - room.dt end");
    t.Add(12, "if (room.tagged.contains(r[1]) and room.tagged.contains(r[2])) then");
    t.Add(16, "var la = room.tagged[r[1]]");
    t.Add(16, "var lb = room.tagged[r[2]]");
    if (s.sametag) t.Add(16, "var same = r[1] == r[2]");
    t.Add(16, "var ia = 0");
    // The length is read again on each turn, unlike in the key rule, so a sprite that an action
    // adds to this list is visited in the same frame.
    t.Add(16, "while (ia < len(la))");
    t.Add(20, "var a2 = la[ia]");
    t.Add(20, "// One a.hits(list) for each a, in native code.");
    t.Add(20, s.cooldown ? "if ((r[3] <= 0 or r[5] <= 0) and a2.active) then" : "if (a2.active) then");
    // hits() gives nil, not an empty list, when nothing is touched.
    t.Add(24, "var h = a2.hits(lb)");
    t.Add(24, "if (h == nil) then h = [] end");
    t.Add(24, "foreach (var b in h)");
    t.Add(28, "// Active again: an action may have destroyed");
    t.Add(28, "// either. With the same tag on both sides,");
    t.Add(28, "// each pair once.");
    // The four variants are the same test with the unused parts left out. With one tag on both
    // sides, two touching sprites at 0 and 1 find each other twice: the pair counts from 0 and is
    // dropped from 1.
    if (s.sametag && s.cooldown) {
        t.Add(28, "if ((r[3] <= 0 or r[5] <= 0) and a2.active and b.active and");
        t.Add(32, "(same == false or SceneIsAfter(la, ia, b))) then");
    } else if (s.sametag) {
        t.Add(28, "if (a2.active and b.active and (same == false or SceneIsAfter(la, ia, b))) then");
    } else if (s.cooldown) {
        t.Add(28, "if ((r[3] <= 0 or r[5] <= 0) and a2.active and b.active) then");
    } else {
        t.Add(28, "if (a2.active and b.active) then");
    }
    if (s.cooldown) t.Add(32, "if (r[3] > 0) then r[5] = r[3] end");
    t.Add(32, "SceneDo(room, r[4], a2, b)");
    t.Add(28, "end");
    t.Add(24, "end");
    t.Add(20, "end");
    t.Add(20, "ia = ia + 1");
    t.Add(16, "end");
    t.Add(12, "end");
}

void ZoneRule(TLoaderText& t, const TLoaderSwitches& s) {
    t.Add(12, "// [4, tag, x, y, width, height, on entering, actions, who was");
    t.Add(12, "// inside the frame before]. Who of the tag is inside now is found");
    t.Add(12, "// by one invisible probe sprite per room, moved to each zone and");
    t.Add(12, "// given its size as a collider: it is made from the");
    t.Add(12, "// frames of a sprite of the tag, and it never joins the scene.");
    t.Add(12, "if (room.tagged.contains(r[1])) then");
    t.Add(16, "var lz = room.tagged[r[1]]");
    // The probe is made from lz[0], so an empty list has to be ruled out first.
    t.Add(16, "if (len(lz) > 0) then");
    t.Add(20, "var pr = room.probe");
    t.Add(20, "if (pr == nil) then");
    t.Add(24, "pr = Sprite.new(r[2], r[3], lz[0])");
    // The new sprite may come with the flips and pivot of the one it is made from. They are reset
    // so that the box starts at the corner of the zone, whichever sprite was first.
    t.Add(24, "pr.flipX = false");
    t.Add(24, "pr.flipY = false");
    t.Add(24, "pr.pivot = [0, 0]");
    t.Add(24, "room.probe = pr");
    t.Add(20, "end");
    t.Add(20, "pr.x = r[2]");
    t.Add(20, "pr.y = r[3]");
    // Only the size changes; the first two numbers stay at 0, since the position of the probe
    // already places the box. The list is filled before it is assigned: changing it afterwards
    // would not reach the collider.
    t.Add(20, "sceneBox[2] = r[4]");
    t.Add(20, "sceneBox[3] = r[5]");
    t.Add(20, "pr.collider = sceneBox");
    t.Add(20, "var cur = pr.hits(lz)");
    t.Add(20, "if (cur == nil) then cur = [] end");
    t.Add(20, "var prev = r[8]");
    t.Add(20, "foreach (var a3 in cur)");
    t.Add(24, "var fresh = true");
    // With r[6] on, only a sprite missing from the previous list counts. In the first frame prev
    // is nil, so a sprite that starts inside the zone counts as entering. With r[6] off, the
    // actions run for each sprite inside in each frame.
    t.Add(24, s.zonein ? "if (r[6] and prev != nil) then" : "if (prev != nil) then");
    t.Add(28, "fresh = SceneIsNew(prev, a3)");
    t.Add(24, "end");
    t.Add(24, "if (fresh and a3.active) then SceneDo(room, r[7], a3, nil) end");
    t.Add(20, "end");
    t.Add(20, "r[8] = cur");
    t.Add(16, "end");
    t.Add(12, "end");
}
}  // namespace

// Builds the generated SceneUpdate. Its order is part of the behaviour: the frame time first,
// because later steps read room.dt, then machines, behaviours and animations, then the rules, and
// the removal of inactive sprites last.
QString SceneUpdatePiece(const TLoaderSwitches& s) {
    TLoaderText t;
    if (s.zoneRule) {
        t.Add("// The box of the zone being tried, one list for all of them: the collider");
        t.Add("// of a sprite keeps its numbers, not the list.");
        t.Add("var sceneBox = [0, 0, 0, 0]");
    }
    t.Add("// One frame of the rules of a room loaded by name. Call it BEFORE");
    t.Add("// room.scene.update(), as the update of a generated room.");
    t.Add("func SceneUpdate(room)");
    if (s.Game && GamepadIsSeesaw(s.Game)) t.Add(4, "if (sceneGamepad != nil) then sceneGamepad.update() end");
    if (s.clock) {
        t.Add(4, "var d = Display.dt");
        // A value of 0 or more in room.dtNext replaces the measured time for one frame, and 0
        // itself is valid: that frame advances nothing. Setting it to -1 gives the next frame back
        // to Display.dt.
        t.Add(4, "if (room.dtNext >= 0) then");
        t.Add(8, "d = room.dtNext");
        t.Add(8, "room.dtNext = -1");
        t.Add(4, "end");
        // A long pause advances the room by at most 0.1: after 0.7 the rules see 0.1. room.elapsed
        // adds the limited value, so it is time of the room and can fall behind the real clock.
        t.Add(4, "if (d > 0.1) then d = 0.1 end");
        t.Add(4, "room.dt = d");
        t.Add(4, "room.elapsed = room.elapsed + d");
    }
    if (s.fsm) t.Add(4, "foreach (var m in room.fsms) SceneFsmStep(m, room) end");
    for (const auto& def : s.Behaviours) {
        if (def.ListName.isEmpty()) continue;
        bool hasEnabled = false;
        for (const auto& f : def.Fields) hasEnabled = hasEnabled || f.Key == "enabled";
        // The test of b.enabled is written only if the behaviour has that field. A behaviour
        // marked StepsWhenOff is stepped even when disabled, and its own step has to deal with
        // that.
        if (hasEnabled && !def.StepsWhenOff)
            t.Add(QString("    foreach (var b in room.%1) if (b.enabled) then %2_Step(b, room) end end")
                      .arg(def.ListName, def.StructName));
        else
            t.Add(QString("    foreach (var b in room.%1) %2_Step(b, room) end").arg(def.ListName, def.StructName));
    }
    if (s.animAction) t.Add(4, "foreach (var a in room.anims) SceneAnimStep(a, room) end");
    if (s.rules) {
        t.Add(4, "var n = len(room.rules)");
        t.Add(4, "var i = 0");
        t.Add(4, "while (i < n)");
        t.Add(8, "var r = room.rules[i]");
        t.Add(8, "var k = r[0]");
        TKindChain chain;
        // Writes the head of a branch and returns true only if the rooms use that kind of rule, so
        // the body is emitted just after its own head. The number must match what r[0] holds for
        // that kind. chain supplies the opening word, which lets any subset of kinds form one
        // chain.
        const auto branch = [&](const QString& kind, int number) {
            if (!s.Rule(kind)) return false;
            t.Add(8, chain.Open() + QString(" (k == %1) then").arg(number));
            return true;
        };
        if (branch("every", 0)) EveryRule(t);
        if (branch("key", 1)) KeyRule(t, s);
        if (branch("var", 2)) VarRule(t);
        if (branch("collide", 3)) CollideRule(t, s);
        if (branch("zone", 4)) ZoneRule(t, s);
        // With no branch written there is nothing to close, and a lone end would finish the while
        // loop too early.
        if (chain.Any) t.Add(8, "end");
        t.Add(8, "i = i + 1");
        t.Add(4, "end");
    }
    t.Add(4, "// What was destroyed leaves at the end of the frame, never while a");
    t.Add(4, "// list is being walked.");
    for (const auto& def : s.Behaviours)
        if (!def.ListName.isEmpty()) t.Add(QString("    SceneCompactList(room.%1)").arg(def.ListName));
    if (s.fsm) t.Add(4, "SceneCompactList(room.fsms)");
    if (s.animAction) t.Add(4, "SceneCompactList(room.anims)");
    if (s.keep) t.Add(4, "SceneCompactList(room.bound)");
    t.Add(4, "foreach (var t in room.tagNames)");
    t.Add(8, "var l = room.tagged[t]");
    t.Add(8, "var k = len(l) - 1");
    // Walked from the end because pop(k) shifts only the entries after k, which have been seen
    // already. Going forward, two inactive neighbours would leave the second one in the list.
    t.Add(8, "while (k >= 0)");
    t.Add(12, "if (l[k].active == false) then l.pop(k) end");
    t.Add(12, "k = k - 1");
    t.Add(8, "end");
    t.Add(4, "end");
    t.Add(4, "var j = len(room.sprites) - 1");
    t.Add(4, "while (j >= 0)");
    t.Add(8, "var sj = room.sprites[j]");
    t.Add(8, "if (sj.active == false) then");
    // The sprite leaves the scene and then the room's own list, while sj still refers to it.
    // Setting active to false is therefore final for a sprite in room.sprites: it is removed at
    // the end of that update, not just hidden.
    t.Add(12, "room.scene.removeSprite(sj)");
    t.Add(12, "room.sprites.pop(j)");
    t.Add(8, "end");
    t.Add(8, "j = j - 1");
    t.Add(4, "end");
    t.Add("end");
    return t.Text();
}
}  // namespace uSceneCodeGen
