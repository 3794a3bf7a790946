// SceneLoad of the data-mode loader: one room rebuilt from its record, read
// in exactly the order the room encoder writes it.
#include "scenes/uSceneCodeGenLoader.h"

namespace uSceneCodeGen {
namespace {
// Emits the head of the script function and the search for the room. The emitted code reads
// through one cursor, sceneAt: SceneB moves it 1 byte, SceneW 2 and a Read24 field 3. Skips
// elsewhere in these writers are counted in those sizes.
void Opening(TLoaderText& t, const TLoaderSwitches& s) {
    t.Add("// Builds the room <name> out of the table of the rooms:");
    t.Add("//");
    t.Add("//     var room = SceneLoad(\"Level1\", spawn)");
    t.Add("//");
    t.Add("// spawn may be nil. If given, it receives each entity and returns a sprite");
    t.Add("// (it is placed and added to the scene), false (the entity is ignored, it");
    t.Add("// is all yours) or nil (the sprite is built out of e.res).");
    t.Add("func SceneLoad(name, spawn)");
    t.Add(4, "// First: on a board, opening a file fails with the internal RAM full.");
    t.Add(4, "GC.collect()");
    // The world file is loaded only while sceneWorld is nil, so later calls reuse it. The 24-bit
    // field at offset 5 fills sceneTexts and ends at offset 8, where the room count starts.
    // sceneAt is still set to 8 below, because a call that finds the world loaded skips this
    // block.
    t.Add(4, "if (sceneWorld == nil) then");
    t.Add(8, "sceneWorld = GridMap.load(\"Scenes/World.gmap\")");
    t.Add(8, "sceneAt = 5");
    Read24(t, 8, "sceneTexts", false);
    t.Add(4, "end");
    if (s.Act("sfx") || s.Act("music")) {
        t.Add(4, "// On a board the sound only comes out after Sound.init() (Windows");
        t.Add(4, "// starts it by itself); once it is on, this does nothing.");
        t.Add(4, "Sound.init()");
    }
    t.Add(4, "// The room, by its name.");
    t.Add(4, "sceneAt = 8");
    t.Add(4, "var count = SceneW()");
    Read24(t, 4, "at", true);
    // rec doubles as the found flag: it stays -1 until a name matches, and the loop stops at the
    // first match, so of two rooms with the same name the earlier one is loaded.
    t.Add(4, "var rec = -1");
    t.Add(4, "var i = 0");
    t.Add(4, "while (i < count and rec < 0)");
    // A directory entry is 5 bytes, a name index (2) and the position of the record (3). With at =
    // 100, entry 2 starts at 110: its name is at 110 and its position at 112.
    t.Add(8, "sceneAt = at + i * 5");
    t.Add(8, "if (SceneTextIs(SceneW(), name)) then");
    Read24(t, 12, "rec", false);
    t.Add(8, "end");
    t.Add(8, "i = i + 1");
    t.Add(4, "end");
    // An unknown name prints a message and returns nil before any room value exists, so the caller
    // has to test the result.
    t.Add(4, "if (rec < 0) then");
    t.Add(8, "println(\"SceneLoad: there is no room \" + name + \" in Scenes/World.gmap\")");
    t.Add(8, "return nil");
    t.Add(4, "end");
    t.Add(4, "sceneAt = rec");
}

// Creates the fields that the later sections append to, so it has to be emitted before them. A
// field appears only when its switch is on; code elsewhere that uses one has to depend on the same
// switch.
void RoomValue(TLoaderText& t, const TLoaderSwitches& s) {
    t.Add(4, "var room = SceneRoomData()");
    t.Add(4, "room.game = sceneGame");
    t.Add(4, "room.grids = []");
    t.Add(4, "room.tilesets = []");
    t.Add(4, "room.sprites = []");
    if (s.named) t.Add(4, "room.named = {}");
    t.Add(4, "room.tpl = {}");
    t.Add(4, "room.draw = []");
    if (s.image) t.Add(4, "room.images = []");
    if (s.scroll) t.Add(4, "room.clock0 = clock()");
    if (s.keep) t.Add(4, "room.bound = []");
    if (s.machinery) {
        t.Add(4, "room.tagged = {}");
        t.Add(4, "room.tagNames = []");
        t.Add(4, "room.rules = []");
    }
    if (s.clock) t.Add(4, "room.dtNext = 0");
    if (s.tpl) {
        t.Add(4, "room.tplAt = []");
        t.Add(4, "room.spawnFn = SceneSpawn");
    }
    // Each behaviour definition with a list name gets an empty list of that name in the room; one
    // without a name gets no field.
    for (const auto& def : s.Behaviours)
        if (!def.ListName.isEmpty()) t.Add(QString("    room.%1 = []").arg(def.ListName));
    if (s.animAction) t.Add(4, "room.anims = []");
    if (s.fsm) {
        t.Add(4, "room.fsms = []");
        t.Add(4, "room.fsmAt = []");
    }
    if (s.Act("spawn")) {
        t.Add(4, "// random() is not seeded: without this every game would make the");
        t.Add(4, "// same copies in the same places of a zone.");
        t.Add(4, "randomize(clock())");
    }
}

// Emits four variables, base0 to base3, from words stored with 32768 added so that negative
// numbers fit an unsigned word: 32768 reads as 0, 32668 as -100 and 65535 as 32767.
void SignedWords(TLoaderText& t, int indent, const QString& base) {
    for (int k = 0; k < 4; ++k) t.Add(indent, QString("var %1%2 = SceneW() - 32768").arg(base).arg(k));
}

// Reads the fixed head of the record. Wherever a switch is off, the other branch still has to move
// the cursor over the same bytes, or every later read of the room would be shifted.
void RoomHead(TLoaderText& t, const TLoaderSwitches& s) {
    if (s.worldSize) {
        t.Add(4, "room.worldW = SceneW()");
        t.Add(4, "room.worldH = SceneW()");
    } else {
        // Stands for the two words of the world size, 2 bytes each.
        t.Add(4, "sceneAt = sceneAt + 4");
    }
    if (s.view) {
        t.Add(4, "room.viewW = SceneW()");
        t.Add(4, "room.viewH = SceneW()");
    } else {
        // The values are dropped; the calls are there only to move the cursor past the view size.
        t.Add(4, "SceneW()");
        t.Add(4, "SceneW()");
    }
    TextInto(t, 4, "tmu");
    t.Add(4, "room.music = tmu");
    if (s.phys) {
        t.Add(4, "var phys = SceneB()");
        // These are declared outside the if because SceneObject emits code further down that uses
        // them. They hold real values only when phys is 1, and that code tests phys again before
        // using them.
        t.Add(4, "var grav = 0");
        t.Add(4, "var iters = 0");
        t.Add(4, "var step = 0");
        t.Add(4, "if (phys == 1) then");
        t.Add(8, "grav = SceneN()");
        t.Add(8, "iters = SceneB()");
        t.Add(8, "step = SceneW()");
        t.Add(4, "end");
    } else {
        // Only the flag byte is consumed here. That is enough as long as the flag is not 1, since
        // a room with physics has three more fields after it; the switch must therefore be on if
        // any room has physics.
        t.Add(4, "SceneB()");
    }
    if (s.bounds) {
        t.Add(4, "var bounds = nil");
        t.Add(4, "if (SceneB() == 1) then");
        SignedWords(t, 8, "b");
        t.Add(8, "bounds = [b0, b1, b2, b3]");
        t.Add(4, "end");
    } else {
        t.Add(4, "SceneB()");
    }
    t.Add(4, "var camX = SceneB()");
    t.Add(4, "var camY = SceneB()");
    // Three cases for the same bytes: keep the followed name and its smoothing, step over them
    // when some room has them but the value is not wanted, or read just the flag when no room
    // follows anything. The name is one word in the record, so the middle case skips it with
    // SceneW().
    if (s.followCamera) {
        t.Add(4, "if (SceneB() == 1) then");
        TextInto(t, 8, "fname");
        t.Add(8, "var fsmooth = SceneN()");
        t.Add(8, "room.follow = [fname, fsmooth]");
        t.Add(4, "end");
    } else if (s.follows) {
        t.Add(4, "if (SceneB() == 1) then");
        t.Add(8, "SceneW()");
        t.Add(8, "SceneN()");
        t.Add(4, "end");
    } else {
        t.Add(4, "SceneB()");
    }
}

// Emits the reading of one optional list of tile values. A count of 255 means no list and leaves
// the member of the map as it was loaded, while a count of 0 assigns an empty list. A real list
// can therefore hold at most 254 values. It reuses the variable n that Layers declares.
void ValueList(TLoaderText& t, const QString& list, const QString& member) {
    t.Add(8, "n = SceneB()");
    t.Add(8, "if (n != 255) then");
    t.Add(12, "var " + list + " = []");
    t.Add(12, "while (n > 0)");
    t.Add(16, list + ".append(SceneB())");
    t.Add(16, "n = n - 1");
    t.Add(12, "end");
    t.Add(12, "room.collision." + member + " = " + list);
    t.Add(8, "end");
}

// Besides filling the room, this declares two variables that later sections rely on: n, the loop
// counter they reuse, and smap, the layer index that SceneObject reads.
void Layers(TLoaderText& t, const TLoaderSwitches& s) {
    t.Add(4, "// --- tilesets, images and tile layers: each map is its own .gmap ---");
    t.Add(4, "var n = SceneB()");
    t.Add(4, "var tsKeep = {}");
    t.Add(4, "while (n > 0)");
    TextInto(t, 8, "tp");
    t.Add(8, "var tb = nil");
    // A tileset the previous room already loaded is taken from sceneTilesets instead of being read
    // from its file again. The list keeps the order of the record, because the layers below refer
    // to tilesets by index.
    t.Add(8, "if (sceneTilesets.contains(tp)) then tb = sceneTilesets[tp] else tb = Bitmap.load(tp) end");
    t.Add(8, "tsKeep[tp] = tb");
    t.Add(8, "room.tilesets.append(tb)");
    t.Add(8, "n = n - 1");
    t.Add(4, "end");
    // Replaced only after the loop, since the loop still looks up the old map. Tilesets this room
    // does not use drop out here, and the GC.collect() below can then reclaim them, if nothing
    // else holds them, before the tile maps are loaded.
    t.Add(4, "sceneTilesets = tsKeep");
    if (s.image) {
        t.Add(4, "n = SceneB()");
        t.Add(4, "while (n > 0)");
        TextInto(t, 8, "ip");
        t.Add(8, "room.images.append(Bitmap.load(ip))");
        t.Add(8, "n = n - 1");
        t.Add(4, "end");
    } else {
        t.Add(4, "SceneB()");
    }
    t.Add(4, "GC.collect()");
    t.Add(4, "n = SceneB()");
    t.Add(4, "while (n > 0)");
    TextInto(t, 8, "gp");
    t.Add(8, "var g = GridMap.load(gp)");
    t.Add(8, "var ts = SceneB()");
    // 255 means the layer names no tileset, so the map keeps what it was loaded with; any other
    // value is an index into room.tilesets.
    t.Add(8, "if (ts != 255) then g.tileset = room.tilesets[ts] end");
    if (s.gridpos) {
        t.Add(8, "var ox = SceneW() - 32768");
        t.Add(8, "var oy = SceneW() - 32768");
        t.Add(8, "if (ox != 0 or oy != 0) then");
        t.Add(12, "g.x = ox");
        t.Add(12, "g.y = oy");
        t.Add(8, "end");
        t.Add(8, "if (SceneB() == 1) then g.wrapX = true end");
        t.Add(8, "if (SceneB() == 1) then g.wrapY = true end");
    } else {
        // Steps over the two offset words and the two wrap bytes: 2 + 2 + 1 + 1 = 6.
        t.Add(8, "sceneAt = sceneAt + 6");
    }
    t.Add(8, "room.grids.append(g)");
    t.Add(8, "n = n - 1");
    t.Add(4, "end");
    t.Add(4, "var smap = SceneB()");
}

void Collision(TLoaderText& t, const TLoaderSwitches& s) {
    t.Add(4, "// --- collision: the grid of a layer (by tile number) or a map of its own ---");
    t.Add(4, "if (SceneB() == 1) then");
    if (s.collmap) {
        // A flag of 1 means the collision map is one of the layers, given by its index, so
        // room.collision and that entry of room.grids are the same map. Otherwise a text gives the
        // file of a separate one.
        t.Add(8, "if (SceneB() == 1) then");
        t.Add(12, "room.collision = room.grids[SceneB()]");
        t.Add(8, "else");
        TextInto(t, 12, "cp");
        t.Add(12, "room.collision = GridMap.load(cp)");
        t.Add(8, "end");
    } else {
        // Without collmap the flag is dropped and the next byte is taken as a layer index, which
        // holds only if no room has a collision map of its own.
        t.Add(8, "SceneB()");
        t.Add(8, "room.collision = room.grids[SceneB()]");
    }
    if (s.collisionValues) {
        ValueList(t, "sl", "solids");
        if (s.plat) ValueList(t, "pl", "platforms");
        else t.Add(8, "SceneB()");
    } else {
        t.Add(8, "// Its solid and platform values are skipped: no code of the game uses");
        t.Add(8, "// the native collision with a map (hits, hitsGrid, path...). Use it and");
        t.Add(8, "// the next build loads them.");
        // A list is skipped by its length: a count of 3 moves the cursor 3 bytes, and 255 has no
        // bytes after it. With plat both lists may hold values; without it the second is a lone
        // count byte, consumed below.
        for (int k = 0; k < (s.plat ? 2 : 1); ++k) {
            t.Add(8, "n = SceneB()");
            t.Add(8, "if (n != 255) then sceneAt = sceneAt + n end");
        }
        if (!s.plat) t.Add(8, "SceneB()");
    }
    if (s.collpos) {
        t.Add(8, "var cx = SceneW() - 32768");
        t.Add(8, "var cy = SceneW() - 32768");
        t.Add(8, "if (cx != 0 or cy != 0) then");
        t.Add(12, "room.collision.x = cx");
        t.Add(12, "room.collision.y = cy");
        t.Add(8, "end");
    } else {
        t.Add(8, "sceneAt = sceneAt + 4");
    }
    t.Add(4, "end");
}

// Builds the scene from values read earlier: smap from Layers, and phys, grav, iters, step,
// bounds, camX and camY from RoomHead. It reads nothing from the table, so it does not move the
// cursor.
void SceneObject(TLoaderText& t, const TLoaderSwitches& s) {
    t.Add(4, "// --- scene ---");
    t.Add(4, "room.scene = Scene.new()");
    // smap is an index into room.grids, and 255 means the scene gets no tile map.
    t.Add(4, "if (smap != 255) then room.scene.setGridMap(room.grids[smap]) end");
    if (s.phys) {
        t.Add(4, "if (phys == 1) then");
        t.Add(8, "room.scene.physics = true");
        if (s.beh || s.fsm || s.tpl) t.Add(8, "room.phys = true");
        t.Add(8, "room.scene.gravity = grav");
        t.Add(8, "room.scene.iters = iters");
        // A step of 0 leaves the scene's own step rate in place.
        t.Add(8, "if (step > 0) then room.scene.stepRate = step end");
        t.Add(4, "else");
        t.Add(8, "room.scene.physics = false");
        t.Add(4, "end");
    } else {
        t.Add(4, "room.scene.physics = false");
    }
    if (s.bounds) t.Add(4, "if (bounds != nil) then room.scene.setBounds(bounds[0], bounds[1], bounds[2], bounds[3]) end");
    t.Add(4, "room.scene.cameraMode([camX, camY])");
}

// Turns each paint step into a flat list whose layout depends on its kind, so whoever paints must
// read it by the same positions. Kind 3 is [3, shapes]; kind 4 is [4, six motion values, two
// words, shapes], with the shapes at index 9.
void PaintSteps(TLoaderText& t, const TLoaderSwitches& s) {
    t.Add(4, "// --- the paint, layer by layer: [kind, ...] for each step ---");
    t.Add(4, "n = SceneB()");
    t.Add(4, "while (n > 0)");
    t.Add(8, "var kind = SceneB()");
    t.Add(8, "var slen = SceneW()");
    // The end is worked out from the stored length before the step is read, and the cursor is put
    // there afterwards. Fields that a switched-off branch leaves unread, such as the two flags of
    // kind 2, do no harm to the next step.
    t.Add(8, "var end0 = sceneAt + slen");
    t.Add(8, "var st = [kind]");
    const auto motion = [&](int i) {
        t.Add(i, "st.append(SceneW() - 32768)");
        t.Add(i, "st.append(SceneW() - 32768)");
        for (int k = 0; k < 4; ++k) t.Add(i, "st.append(SceneN())");
    };
    t.Add(8, "if (kind == 1 or kind == 2) then");
    t.Add(12, "st.append(SceneB())");
    motion(12);
    if (s.image) {
        t.Add(12, "if (kind == 2) then");
        t.Add(16, "st.append(SceneB() == 1)");
        t.Add(16, "st.append(SceneB() == 1)");
        t.Add(12, "end");
    }
    if (s.decor) {
        // This elsif continues the if opened for kinds 1 and 2, and the end emitted after this
        // block closes both forms. Kind 4 goes on into the separate shapes test below, so its
        // motion has to be read first.
        t.Add(8, "elsif (kind == 4) then");
        motion(12);
        t.Add(12, "st.append(SceneW())");
        t.Add(12, "st.append(SceneW())");
    }
    t.Add(8, "end");
    if (s.shapes) {
        t.Add(8, "if (kind == 3 or kind == 4) then");
        t.Add(12, "var shapes = []");
        t.Add(12, "var ns = SceneB()");
        t.Add(12, "while (ns > 0)");
        t.Add(16, "var sk = SceneB()");
        t.Add(16, "var sc = SceneW()");
        // The value is 24 bits wide, low word first and then the high byte: a word of 0x3456
        // followed by 0x12 gives 0x123456.
        t.Add(16, "sc = sc + SceneB() * 65536");
        for (int k = 1; k <= 4; ++k) t.Add(16, QString("var s%1 = SceneN()").arg(k));
        t.Add(16, "shapes.append([sk, sc, s1, s2, s3, s4, SceneB() == 1])");
        t.Add(16, "ns = ns - 1");
        t.Add(12, "end");
        t.Add(12, "st.append(shapes)");
        t.Add(8, "end");
    }
    t.Add(8, "sceneAt = end0");
    t.Add(8, "room.draw.append(st)");
    t.Add(8, "n = n - 1");
    t.Add(4, "end");
}

// The kind byte: ek ("sprite" or "image") and, with always, the template
// map its sprite comes from.
void KindByte(TLoaderText& t, const TLoaderSwitches& s, const QString& k, const QString& map) {
    // Bit 0 of the byte selects an image and a value of 2 or more selects sceneAlways: 0 is a
    // sprite of the room, 1 an image of the room, 2 a sprite kept in sceneAlways and 3 an image
    // kept there.
    if (s.always) {
        t.Add(8, "var " + k + "b = SceneB()");
        t.Add(8, "var " + k + " = \"sprite\"");
        t.Add(8, "if (" + k + "b % 2 == 1) then " + k + " = \"image\" end");
        t.Add(8, "// Every room has it: its template stays in sceneAlways.");
        t.Add(8, "var " + map + " = room.tpl");
        t.Add(8, "if (" + k + "b >= 2) then " + map + " = sceneAlways end");
    } else {
        t.Add(8, "var " + k + " = \"sprite\"");
        // The remainder keeps only the image bit, so the kind comes out right whatever the rest of
        // the byte holds.
        t.Add(8, "if (SceneB() % 2 == 1) then " + k + " = \"image\" end");
    }
}

// A sprite from the template map, the template loaded the first time.
void FromTemplate(TLoaderText& t, const QString& cond, const QString& map, const QString& res,
                  const QString& loader, const QString& into) {
    // The variable named by into must already exist in the script, and it is left untouched when
    // cond is false. The resource name is the key of the map, so objects with the same resource
    // share one template and each gets its own Sprite.new.
    t.Add(8, "if (" + cond + ") then");
    t.Add(12, "if (" + map + ".contains(" + res + ") == false) then " + map + "[" + res + "] = " + loader + "(" +
                  res + ") end");
    t.Add(12, into + " = Sprite.new(" + map + "[" + res + "])");
    t.Add(8, "end");
}

// Reads each entity completely before deciding what to do with it, because the table has to be
// consumed even when spawn rejects the entity. The e value is built first, since it is what spawn
// receives.
void Entities(TLoaderText& t, const TLoaderSwitches& s) {
    t.Add(4, "// --- entities ---");
    if (s.beh || s.fsm) t.Add(4, "var made = []         // the sprite of each entity, or nil, by its index");
    t.Add(4, "n = SceneW()");
    t.Add(4, "while (n > 0)");
    TextInto(t, 8, "en");
    TextInto(t, 8, "et");
    KindByte(t, s, "ek", "etm");
    TextInto(t, 8, "er");
    // One read per line, in the order of the record. These calls move the cursor, so swapping two
    // lines would change which bytes each variable gets.
    for (const char* line : {"var ex = SceneN()", "var ey = SceneN()", "var ew = SceneW()", "var eh = SceneW()",
                             "var ea = SceneN()", "var efx = SceneB() == 1", "var efy = SceneB() == 1",
                             "var efr = SceneW()", "var ely = SceneB()", "var ebd = SceneB()", "var ec = nil"})
        t.Add(8, line);
    if (s.collider) {
        t.Add(8, "if (SceneB() == 1) then");
        SignedWords(t, 12, "c");
        t.Add(12, "ec = [c0, c1, c2, c3]");
        t.Add(8, "end");
    } else {
        t.Add(8, "SceneB()");
    }
    PropertiesInto(t, s, 8, "ep");
    t.Add(8, "var e = SceneEntity(en, et, ek, er, ex, ey, ew, eh, ea, efx, efy, efr, ely, ebd, ec, ep)");
    t.Add(8, "// The body fields that are not the default ones, with their length.");
    // xl is the byte length of the optional body fields and xend the position after them. The
    // cursor goes to xend at the end of the pass, so the fields are stepped over when no sprite
    // was made or no body switch is on.
    t.Add(8, "var xl = SceneB()");
    t.Add(8, "var xend = sceneAt + xl");
    t.Add(8, "var s = nil");
    // Both false and nil from spawn end up with s as nil; skip is what tells them apart, so that
    // an ignored entity is not built from its resource.
    t.Add(8, "var skip = false");
    t.Add(8, "if (spawn != nil) then");
    t.Add(12, "s = spawn(e)");
    t.Add(12, "if (s == false) then");
    t.Add(16, "skip = true");
    t.Add(16, "s = nil");
    t.Add(12, "end");
    t.Add(8, "end");
    // KindByte declares etm only with s.always; without it the room's own template map is named
    // directly.
    const QString map = s.always ? "etm" : "room.tpl";
    FromTemplate(t, "s == nil and skip == false and e.kind == \"sprite\" and e.res != \"\"", map, "e.res",
                 "Sprite.load", "s");
    if (s.imgent)
        FromTemplate(t, "s == nil and skip == false and e.kind == \"image\" and e.res != \"\"", map, "e.res",
                     "Bitmap.load", "s");
    t.Add(8, "if (s != nil) then");
    for (const char* line : {"s.x = e.x", "s.y = e.y", "s.prevX = e.x", "s.prevY = e.y", "s.flipX = e.flipX",
                             "s.flipY = e.flipY", "if (e.angle != 0) then s.angle = e.angle end"})
        t.Add(12, line);
    // A chosen frame is held by setting the rate to 0. Frame 0 changes nothing, so such a sprite
    // keeps the rate of its template.
    t.Add(12, "if (e.frame > 0) then");
    t.Add(16, "s.frameRate = 0");
    t.Add(16, "s.frame = e.frame");
    t.Add(12, "end");
    t.Add(12, "s.bodyType = e.body");
    if (s.collider) t.Add(12, "if (e.coll != nil) then s.collider = e.coll end");
    if (s.anyBodyField) {
        // The mask word exists only when there are body fields, so a length of 0 must not read it.
        t.Add(12, "if (xl > 0) then");
        t.Add(16, "var mask = SceneW()");
        BodyFieldReads(t, s, 16);
        t.Add(12, "end");
    }
    t.Add(12, "room.sprites.append(s)");
    // Names are not checked for duplicates: the last sprite with a name is the one found under it.
    if (s.named) t.Add(12, "if (e.name != \"\") then room.named[e.name] = s end");
    t.Add(12, "room.scene.addSprite(s)");
    if (s.machinery) t.Add(12, "SceneTag(room, s, e.tag)");
    t.Add(8, "end");
    // Appended even when s is nil, so that positions in made match the entity indexes that
    // LaterSections looks up.
    if (s.beh || s.fsm) t.Add(8, "made.append(s)");
    t.Add(8, "sceneAt = xend");
    t.Add(8, "n = n - 1");
    t.Add(4, "end");
}

void Decor(TLoaderText& t, const TLoaderSwitches& s) {
    // The section starts with its length, so a build without decor jumps over it whole by way of
    // dend.
    Read24(t, 4, "dl", true);
    t.Add(4, "var dend = sceneAt + dl");
    if (s.decor) {
        t.Add(4, "// --- decor: built here, painted on screen, never in the scene ---");
        t.Add(4, "room.decor = []");
        t.Add(4, "room.decorRows = []");
        t.Add(4, "n = SceneW()");
        t.Add(4, "while (n > 0)");
        t.Add(8, "// Same fields as the entities; tag, body and collider do not apply.");
        TextInto(t, 8, "dn");
        // The tag word, read only to pass it.
        t.Add(8, "SceneW()");
        KindByte(t, s, "dk", "dtm");
        TextInto(t, 8, "dr");
        for (const char* line : {"var dx = SceneN()", "var dy = SceneN()", "var dw = SceneW()", "var dh = SceneW()",
                                 "var da = SceneN()", "var dfx = SceneB() == 1", "var dfy = SceneB() == 1",
                                 "var dfr = SceneW()", "var dly = SceneB()", "SceneB()", "SceneB()"})
            t.Add(8, line);
        // The row follows the argument order of SceneEntity, with an empty tag, body 0 and no
        // collider. SceneProps() reads from the cursor and is the last field of the record, so it
        // has to run after all the reads above.
        t.Add(8, "var row = [dn, \"\", dk, dr, dx, dy, dw, dh, da, dfx, dfy, dfr, dly, 0, nil, SceneProps()]");
        t.Add(8, "room.decorRows.append(row)");
        t.Add(8, "var ds = nil");
        const QString map = s.always ? "dtm" : "room.tpl";
        FromTemplate(t, "dk == \"sprite\" and dr != \"\"", map, "dr", "Sprite.load", "ds");
        if (s.decorimg) FromTemplate(t, "dk == \"image\" and dr != \"\"", map, "dr", "Bitmap.load", "ds");
        t.Add(8, "if (ds != nil) then");
        t.Add(12, "ds.flipX = dfx");
        t.Add(12, "ds.flipY = dfy");
        t.Add(12, "if (da != 0) then ds.angle = da end");
        t.Add(12, "if (dfr > 0) then");
        t.Add(16, "ds.frameRate = 0");
        t.Add(16, "ds.frame = dfr");
        t.Add(12, "end");
        // Decor shares room.named with the entities and is read after them, so a decor object
        // takes over a name that an entity already had.
        if (s.named) t.Add(12, "if (dn != \"\") then room.named[dn] = ds end");
        t.Add(8, "end");
        t.Add(8, "// One entry per row, nil included: the paint walks them by index.");
        t.Add(8, "room.decor.append(ds)");
        t.Add(8, "n = n - 1");
        t.Add(4, "end");
    }
    t.Add(4, "sceneAt = dend");
}

// Handles two sections, each led by its length. The start actions are not run here: their position
// is kept in startAt and they are skipped, to be run when the room is complete.
void Rules(TLoaderText& t, const TLoaderSwitches& s) {
    Read24(t, 4, "sl0", true);
    t.Add(4, "var send = sceneAt + sl0");
    if (s.start) t.Add(4, "var startAt = sceneAt");
    t.Add(4, "sceneAt = send");
    Read24(t, 4, "rl", true);
    t.Add(4, "var rend = sceneAt + rl");
    if (s.rules) {
        t.Add(4, "// --- rules: a list each, [kind, ..., where its actions are in the table,");
        t.Add(4, "// what it keeps between frames] ---");
        t.Add(4, "n = SceneB()");
        t.Add(4, "while (n > 0)");
        t.Add(8, "var rk = SceneB()");
        t.Add(8, "var rlen = SceneW()");
        // After its own fields the cursor rests at the rule's actions, and that position is stored
        // in the list instead of the actions themselves. The jump to rnext is therefore needed for
        // known kinds too, to get past the actions.
        t.Add(8, "var rnext = sceneAt + rlen");
        if (s.Rule("every")) {
            t.Add(8, "if (rk == 0) then");
            t.Add(12, "var es = SceneN()");
            t.Add(12, "var eo = SceneB() == 1");
            // sceneAt is taken after the fields are read, so it is where the actions begin. Its
            // index in the list varies with the kind: 3 here, 5 for kinds 1 and 2, 4 for kind 3
            // and 7 for kind 4. The values after it are working state with their starting values.
            t.Add(12, "room.rules.append([0, es, eo, sceneAt, 0, 0])");
            t.Add(8, "end");
        }
        if (s.Rule("key")) {
            t.Add(8, "if (rk == 1) then");
            t.Add(12, "var kc = SceneB()");
            t.Add(12, "var kh = SceneB() == 1");
            TextInto(t, 12, "tk");
            t.Add(12, "var kd = SceneN()");
            t.Add(12, "room.rules.append([1, kc, kh, tk, kd, sceneAt, 0, 0])");
            t.Add(8, "end");
        }
        if (s.Rule("var")) {
            t.Add(8, "if (rk == 2) then");
            TextInto(t, 12, "tvn");
            t.Add(12, "var vo = SceneB()");
            t.Add(12, "var vv = nil");
            ValueExpansion(t, s, 12, "vv = ", "", "r");
            t.Add(12, "var v1 = SceneB() == 1");
            t.Add(12, "room.rules.append([2, tvn, vo, vv, v1, sceneAt, 0])");
            t.Add(8, "end");
        }
        if (s.Rule("collide")) {
            t.Add(8, "if (rk == 3) then");
            TextInto(t, 12, "tca");
            TextInto(t, 12, "tcb");
            t.Add(12, "var cd = SceneN()");
            t.Add(12, "room.rules.append([3, tca, tcb, cd, sceneAt, 0])");
            t.Add(8, "end");
        }
        if (s.Rule("zone")) {
            t.Add(8, "if (rk == 4) then");
            TextInto(t, 12, "tz");
            t.Add(12, "var zx = SceneN()");
            t.Add(12, "var zy = SceneN()");
            t.Add(12, "var zw = SceneW()");
            t.Add(12, "var zh = SceneW()");
            t.Add(12, "var ze = SceneB() == 1");
            t.Add(12, "room.rules.append([4, tz, zx, zy, zw, zh, ze, sceneAt, nil])");
            t.Add(8, "end");
        }
        t.Add(8, "// One the runtime does not know (a table of another build) is skipped.");
        t.Add(8, "sceneAt = rnext");
        t.Add(8, "n = n - 1");
        t.Add(4, "end");
    }
    t.Add(4, "sceneAt = rend");
}

void LaterSections(TLoaderText& t, const TLoaderSwitches& s) {
    // True when anything behind the zones is needed. The sections can only be reached in order, so
    // even a build that needs just the room code reads the length of each one to arrive at the
    // hasCode byte.
    const bool later = s.tpl || s.beh || s.fsm || s.code;
    if (s.zones) {
        t.Add(4, "// --- shapes and markers: SceneZone reads them when asked ---");
        Read24(t, 4, "zl", true);
        // Only the position is kept; the zones are not parsed while loading.
        t.Add(4, "room.zonesAt = sceneAt");
        if (later) t.Add(4, "sceneAt = sceneAt + zl");
    } else if (later) {
        Read24(t, 4, "zl", true);
        t.Add(4, "sceneAt = sceneAt + zl");
    }
    // With nothing more to read the cursor can stay where it is: the start actions have their own
    // position in startAt.
    if (!later) return;
    t.Add(4, "// --- templates: where each one is, and its sprite, read now: reading it");
    t.Add(4, "// --- the first time a copy is made would stop the game for a moment ---");
    Read24(t, 4, "tl", true);
    t.Add(4, "var tend = sceneAt + tl");
    if (s.tpl) {
        t.Add(4, "n = SceneB()");
        t.Add(4, "while (n > 0)");
        t.Add(8, "var tlen = SceneW()");
        // The kept position is that of the template's first field, its resource text, and not of
        // the length before it. Resources the entities already put in room.tpl are not loaded
        // again.
        t.Add(8, "var tat = sceneAt");
        t.Add(8, "room.tplAt.append(tat)");
        t.Add(8, "var tres = SceneText(SceneW())");
        t.Add(8, "if (tres != \"\" and room.tpl.contains(tres) == false) then room.tpl[tres] = Sprite.load(tres) end");
        t.Add(8, "sceneAt = tat + tlen");
        t.Add(8, "n = n - 1");
        t.Add(4, "end");
    }
    t.Add(4, "sceneAt = tend");
    t.Add(4, "// --- the behaviours and the machine of each entity that has them ---");
    Read24(t, 4, "ol", true);
    t.Add(4, "var oend = sceneAt + ol");
    if (s.beh || s.fsm) {
        if (s.fsm) t.Add(4, "var owners = []");
        t.Add(4, "n = SceneW()");
        t.Add(4, "while (n > 0)");
        t.Add(8, "var os = made[SceneW()]");
        // Called even when os is nil, because the entity's behaviours have to be read to reach the
        // machine byte after them.
        t.Add(8, "SceneBehRead(room, os)");
        t.Add(8, "var om = SceneB()");
        // The pairs are only collected here, since the positions of the machines come in the next
        // section. 255 means no machine, and an entity without a sprite gets none.
        if (s.fsm) t.Add(8, "if (om != 255 and os != nil) then owners.append([os, om]) end");
        t.Add(8, "n = n - 1");
        t.Add(4, "end");
    }
    t.Add(4, "sceneAt = oend");
    t.Add(4, "// --- state machines: where each one is ---");
    Read24(t, 4, "ml", true);
    t.Add(4, "var mend = sceneAt + ml");
    if (s.fsm) {
        t.Add(4, "n = SceneB()");
        t.Add(4, "while (n > 0)");
        t.Add(8, "var mlen = SceneW()");
        t.Add(8, "room.fsmAt.append(sceneAt)");
        t.Add(8, "sceneAt = sceneAt + mlen");
        t.Add(8, "n = n - 1");
        t.Add(4, "end");
        // Run once room.fsmAt is full. Creating all the machines here and entering their first
        // states in a second loop further down means that no state is entered while another
        // machine is still missing.
        t.Add(4, "foreach (var ow in owners) SceneFsmNew(room, ow[0], ow[1]) end");
    }
    t.Add(4, "sceneAt = mend");
    t.Add(4, "var hasCode = SceneB() == 1");
    if (s.fsm) {
        t.Add(4, "// Into the first state, with everything built: what a state does on");
        t.Add(4, "// entering may touch any other object of the room.");
        t.Add(4, "foreach (var m in room.fsms) SceneFsmEnter(m, room, 0) end");
    }
    if (s.code) {
        t.Add(4, "// --- the code of the room (Room > creation code) ---");
        t.Add(4, "if (hasCode) then SceneRoomCode(room, name) end");
    }
}
}  // namespace

// Joins the pieces into the text of one script function. They share its local variables and its
// cursor, so the order of these calls is both the order of the record and the order in which n,
// smap, phys, made and startAt get declared before use.
QString SceneLoadPiece(const TLoaderSwitches& s) {
    TLoaderText t;
    Opening(t, s);
    RoomValue(t, s);
    RoomHead(t, s);
    Layers(t, s);
    Collision(t, s);
    SceneObject(t, s);
    PaintSteps(t, s);
    Entities(t, s);
    Decor(t, s);
    Rules(t, s);
    LaterSections(t, s);
    if (s.start) {
        t.Add(4, "// --- when the room starts: the last thing, with everything built ---");
        // startAt is declared by Rules under the same s.start switch. By now the machines are in
        // their first states and the room code has run.
        t.Add(4, "SceneDo(room, startAt, nil, nil)");
    }
    t.Add(4, "return room");
    // Closes the func line that Opening wrote.
    t.Add("end");
    return t.Text();
}
}  // namespace uSceneCodeGen
