// <Room>Load(spawn): the function that builds the room at run time.
#include "scenes/codegen/uSceneRoomGen.h"

namespace {
using uSceneCodeGen::BoolText;

// target = the list literal, or, when its values would not fit on the VM's
// stack at once, a local list built by appends.
void emitLongList(TRoomGenContext& g, const QString& target, const QString& literal) {
    // A list of up to 192 values keeps its one-line literal. For a room with 100 rules, room.evt
    // needs 200 zeros, so 192 go into the first literal and the other 8 become append lines.
    constexpr int most = 192;
    // Expects a bracketed list with ", " between values: the brackets are cut off and the rest is
    // split there. An empty list gives no items and is written as it came.
    const QStringList items = literal.mid(1, literal.size() - 2).split(", ", Qt::SkipEmptyParts);
    if (items.size() <= most) {
        g.AddLine("    " + target + " = " + literal);
        return;
    }
    // All the long lists end up in the same generated function, so the counter stays in the
    // context and goes up before each use. Two lists there never share a local name.
    const QString local = "list" + QString::number(++g.LocalCounter);
    g.AddLine("    var " + local + " = [" + items.mid(0, most).join(", ") + "]");
    for (int i = most; i < items.size(); ++i) g.AddLine("    " + local + ".append(" + items[i] + ")");
    // The field is set only once the local is complete, so the generated code never sees a
    // half-filled list in it.
    g.AddLine("    " + target + " = " + local);
}
using uSceneCodeGen::CommentText;
using uSceneCodeGen::NumberText;
using uSceneCodeGen::QuotedText;

// Writes the room record before anything else in the loader, because the code of the later
// emitters appends to its lists and reads its fields. Lists that only some rooms need depend on
// facts gathered earlier. A new append elsewhere needs its list created here under a condition at
// least as wide.
void emitRecord(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    g.Lines << "    var room = " + g.Room + "Room()" << "    room.game = sceneGame" << "    room.grids = []"
            << "    room.tilesets = []" << "    room.sprites = []" << "    room.named = {}" << "    room.tpl = {}"
            << "    room.background = " + g.ROOM + "_BACKGROUND";
    if (g.ImagesFact) g.AddLine("    room.images = []");
    if (g.Scrolling) g.AddLine("    room.clock0 = clock()");
    if (g.DecorRows) g.AddLine("    room.decor = []");
    if (g.Extras[TRoomGenContext::xKeep]) g.AddLine("    room.bound = []");
    if (g.Extras[TRoomGenContext::xScreen]) g.AddLine("    room.onScreen = []");
    // A room without logic stops here: it gets no made, vars, evt or fsm fields. emitEntities and
    // emitObjects test the same flag before they write code that uses them, so the tests must stay
    // in step.
    if (!g.Logic) return;
    g.Lines << "    room.made = []" << "    room.tagged = {}" << "    room.tagNames = []" << "    room.vars = " + g.Room + "Vars()";
    // A text no constant literal can hold starts as "" in the struct.
    const QStringList idents = uSceneCodeGen::RoomVariableIdents(s);
    // The identifiers are in variable order, so index i picks the field of variable i even when a
    // name clash gave it a suffix.
    for (size_t i = 0; i < s.variables.size(); ++i) {
        const TSceneVariable& v = *s.variables[i];
        QString literal;
        // QuotedLiteral is called only for its answer, and the text it fills in is dropped. Only
        // type 3 variables whose value it refuses get an assignment here, built with QuotedText.
        if (v.type == 3 && !uSceneCodeGen::QuotedLiteral(v.value, literal))
            g.AddLine("    room.vars." + idents[static_cast<int>(i)] + " = " + QuotedText(v.value));
    }
    g.Lines << "    room.phys = " + BoolText(s.physicsEnabled) << "    room.worldW = " + g.ROOM + "_WORLD_W"
            << "    room.worldH = " + g.ROOM + "_WORLD_H" << "    room.dtNext = 0";
    if (!s.prefabs.empty())
        g.Lines << "    // La fabrica viaja en un campo: el runtime es compartido y no"
                << "    // puede llamar por nombre a una funcion de UNA escena." << "    room.spawnFn = " + g.Room + "Spawn";
    QStringList paths;
    for (const auto& p : s.prefabs) {
        if (!p->element || p->element->kind != ekSprite) continue;
        const QString path = uSceneCodeGen::ResourcePath(p->element->resourceNodeID, QString());
        // An empty path counts as already present, so one test drops both missing resources and
        // repeats. Three templates of which two share a sprite give two load lines.
        bool have = path.isEmpty();
        for (const QString& x : paths) have = have || SceneSameText(x, path);
        if (!have) paths << path;
    }
    if (!paths.isEmpty()) {
        g.Lines << "    // The sprites of the templates, read now: reading one the first time"
                << "    // a copy is made would stop the game for a moment.";
        // The key is the resource path, in the same map that the entity and decor loops look in. A
        // row whose e.res is the same text finds the sprite here and does not load it again.
        for (const QString& p : paths) g.AddLine("    room.tpl[" + QuotedText(p) + "] = Sprite.load(" + QuotedText(p) + ")");
    }
    for (const QString& f : g.Features) {
        TSceneComponentDef def;
        // Behaviours that have no definition, or whose definition names no list, get no field.
        if (uSceneComponents::FindBehaviourDef(f, def) && !def.ListName.isEmpty()) g.AddLine("    room." + def.ListName + " = []");
    }
    // One list per distinct machine, not per object: objects that share a machine are appended to
    // the same list in emitObjects.
    for (size_t n = 0; n < g.Machines.size(); ++n) g.AddLine("    room.fsm" + QString::number(n) + " = []");
    if (g.Anims) g.AddLine("    room.anims = []");
    if (g.AnyRule) {
        // Counts all the rules, disabled ones too, so the size does not change when a rule is
        // switched off. With 5 rules, evt has 10 slots, and evtIn and evtZone have 5 each.
        const int n = static_cast<int>(s.events.size());
        emitLongList(g, "room.evt", uSceneCodeGen::ZeroListLiteral(2 * n));
        if (g.ZoneRules) {
            emitLongList(g, "room.evtIn", uSceneCodeGen::NilListLiteral(n));
            emitLongList(g, "room.evtZone", uSceneCodeGen::NilListLiteral(n));
        }
    }
    if (g.Random)
        g.Lines << "    // random() no viene sembrado: sin esto todas las partidas" << "    // repiten exactamente la misma secuencia."
                << "    randomize(clock())";
}

// Writes one block per layer that loads a grid, then the image layers. Later code reaches a grid
// by number, as room.grids[n], so the appends must come out in the order of the numbers in GridOf.
void emitGrids(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    bool anyMap = false;
    // The blocks below assign g and ts without declaring them, so both locals are declared once,
    // ahead of the first block.
    for (const auto& l : s.layers) anyMap = anyMap || (l->kind == lkTiles && l->tilemapNodeID >= 0);
    if (anyMap) g.Lines << "    var g = nil" << "    var ts = nil" << "";
    for (size_t i = 0; i < s.layers.size(); ++i) {
        const TSceneLayer& l = *s.layers[i];
        if (g.GridOf[i] < 0) continue;
        g.AddLine("    // Layer \"" + CommentText(l.name) + "\"  (grid " + QString::number(g.GridOf[i]) + ")" +
                  (l.isSceneMap ? "   <- scene map: Draw.scene paints it under the sprites" : ""));
        g.AddLine("    g = GridMap.load(" + QuotedText(uSceneCodeGen::TilemapDataPath(l.tilemapNodeID, false)) + ")");
        const QString tileset = uSceneCodeGen::TilesetBitmapPath(l.tilemapNodeID);
        if (!tileset.isEmpty()) {
            // g.Textures mirrors at generation time what room.tilesets will hold at run time. If
            // it starts empty and three layers use tilesets A, B, A, the third takes
            // room.tilesets[0] and loads nothing.
            const int at = g.Textures.indexOf(tileset);
            if (at >= 0) {
                g.AddLine("    g.tileset = room.tilesets[" + QString::number(at) + "]   // already loaded");
            } else {
                // The append in the generated code and the one to g.Textures go together. Doing
                // one without the other would shift the index of every later shared tileset.
                g.Lines << "    ts = Bitmap.load(" + QuotedText(tileset) + ")" << "    g.tileset = ts" << "    room.tilesets.append(ts)";
                g.Textures << tileset;
            }
        }
        // If either offset is set, both are written. With both at zero, and for a wrap that is
        // off, no line comes out and the grid keeps the values it was loaded with.
        if (l.offsetX != 0 || l.offsetY != 0)
            g.Lines << "    g.x = " + QString::number(l.offsetX) << "    g.y = " + QString::number(l.offsetY);
        if (l.wrapX) g.AddLine("    g.wrapX = true");
        if (l.wrapY) g.AddLine("    g.wrapY = true");
        g.Lines << "    room.grids.append(g)" << "";
    }
    QStringList loaded;
    for (size_t i = 0; i < s.layers.size(); ++i) {
        const TSceneLayer& l = *s.layers[i];
        // Layers that show the same picture share one bitmap. With ImageOf 0, 1, 0 only two
        // appends are written, and the third layer still finds its picture at index 0.
        if (g.ImageOf[i] < 0 || loaded.contains(g.Images[g.ImageOf[i]])) continue;
        const QString path = g.Images[g.ImageOf[i]];
        loaded << path;
        g.AddLine("    // Image layer \"" + CommentText(l.name) + "\"");
        g.AddLine("    room.images.append(Bitmap.load(" + QuotedText(path) + "))");
    }
    if (g.ImagesFact) g.AddLine("");
}

// Both lines write into room.collision, so the callers must have emitted its assignment first. A
// blank list writes nothing.
void emitSolids(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    if (!SceneTrim(s.solidValues).isEmpty()) emitLongList(g, "room.collision.solids", uSceneCodeGen::IntListLiteral(s.solidValues));
    if (!SceneTrim(s.platformValues).isEmpty())
        emitLongList(g, "room.collision.platforms", uSceneCodeGen::IntListLiteral(s.platformValues));
}

// Decides where collision comes from: nothing without a collision map, a grid that a layer already
// loaded, or a map loaded just for this. Runs after emitGrids because the shared case points into
// room.grids.
void emitCollision(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    if (s.collisionMapNodeID < 0) return;
    const TSceneLayer* layer = s.CollisionMapLayer();
    if (s.collisionFromTiles && layer) {
        // The layer is found by address, not by name, and its grid number is kept in the context.
        // If that layer loads no grid the number stays -1 and the map is loaded separately below.
        for (size_t i = 0; i < s.layers.size(); ++i)
            if (s.layers[i].get() == layer) g.CollisionGrid = g.GridOf[i];
    }
    if (g.CollisionGrid >= 0) {
        g.AddLine("    // Collision by tile number: the grid of the layer \"" + CommentText(layer->name) + "\" also collides.");
        // This is the same grid object the layer draws, so its offset is already set and is not
        // written again here.
        g.AddLine("    room.collision = room.grids[" + QString::number(g.CollisionGrid) + "]");
        emitSolids(g);
        g.AddLine("");
        return;
    }
    // With no data path for the map, room.collision is not assigned, and the lists of solids and
    // platforms are left out too.
    if (uSceneCodeGen::TilemapDataPath(s.collisionMapNodeID, !s.collisionFromTiles).isEmpty()) return;
    g.AddLine(s.collisionFromTiles ? "    // Collision map: by tile number, never drawn." : "    // Collision map: cell values, never drawn.");
    g.AddLine("    room.collision = GridMap.load(" + g.ROOM + "_COLLMAP)");
    emitSolids(g);
    if (layer && (layer->offsetX != 0 || layer->offsetY != 0))
        g.Lines << "    // Moved with the layer \"" + CommentText(layer->name) + "\", which paints this same map."
                << "    room.collision.x = " + QString::number(layer->offsetX)
                << "    room.collision.y = " + QString::number(layer->offsetY);
    g.AddLine("");
}

// Runs after emitGrids, whose grids it refers to, and before emitEntities, whose loop adds sprites
// to room.scene.
void emitScene(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    g.Lines << "    // --- Scene ---" << "    room.scene = Scene.new()";
    if (g.SceneGrid >= 0) {
        const QString n = QString::number(g.SceneGrid);
        // The length is tested at run time before indexing: for grid 2 the list must hold at least
        // three grids.
        g.AddLine("    if (len(room.grids) > " + n + ") then room.scene.setGridMap(room.grids[" + n + "]) end");
    }
    g.AddLine("    room.scene.physics = " + BoolText(s.physicsEnabled));
    if (s.physicsEnabled) {
        g.AddLine("    room.scene.gravity = " + NumberText(s.gravity));
        // At least one iteration is written, even if the scene says 0 or less. A step rate below 1
        // is left out, so the runtime keeps its own.
        g.AddLine("    room.scene.iters = " + QString::number(std::max(1, s.iters)));
        if (s.stepRate >= 1) g.AddLine("    room.scene.stepRate = " + QString::number(s.stepRate));
    }
    if (s.useBounds) {
        std::int32_t lx = 0, hx = 0, ly = 0, hy = 0;
        s.CameraRange(false, lx, hx);
        s.CameraRange(true, ly, hy);
        // Each axis is chosen on its own, and the comma keeps both assignments under the if. For
        // an area from 0 to 1000 and a screen 320 wide, mode 2 passes 0 and 1000, while clamping
        // passes 0 and 680.
        if (s.modeX == 2) lx = s.minX, hx = s.maxX;
        if (s.modeY == 2) ly = s.minY, hy = s.maxY;
        g.Lines << QString("    // Bounds %1, %2 - %3, %4 is what the camera may show. setBounds")
                       .arg(s.minX)
                       .arg(s.minY)
                       .arg(s.maxX)
                       .arg(s.maxY)
                << "    // limits the camera CORNER: CLAMP takes max - screen (centred if the"
                << "    // area is smaller than the screen), WRAP takes the area as its period."
                << QString("    room.scene.setBounds(%1, %2, %3, %4)").arg(lx).arg(ly).arg(hx).arg(hy);
    }
    // Written even when the scene has no bounds.
    g.AddLine(QString("    room.scene.cameraMode([%1, %2])").arg(s.modeX).arg(s.modeY));
    g.AddLine("");
}

// Emits the lines that turn a row into a sprite. The resource is loaded once into room.tpl and
// each row gets its own Sprite.new from it. With skipTest the lines also respect what spawn
// decided; decor has no spawn, and no skip variable to test.
void emitTemplateLoad(TRoomGenContext& g, const char* kind, const char* loader, const QString& indent, bool skipTest) {
    g.Lines << indent + (skipTest ? QString("if (s == nil and skip == false and e.kind == \"%1\" and e.res != \"\") then")
                                  : QString("if (e.kind == \"%1\" and e.res != \"\") then"))
                            .arg(kind)
            << indent + "    if (not room.tpl.contains(e.res)) then" << indent + "        room.tpl[e.res] = " + loader + "(e.res)"
            << indent + "    end" << indent + "    s = Sprite.new(room.tpl[e.res])" << indent + "end";
}

void emitEntities(TRoomGenContext& g) {
    if (g.EntityRows == 0) return;
    // The shared loop is enough only for plain sprite rows. An extra field, an image object or
    // room logic each needs lines of its own, so any one of them makes the room write the whole
    // loop.
    if (!g.AnyExtra() && !g.ImageObjects && !g.Logic) {
        g.Lines << "    // --- Entities: the loop is in SceneRuntime.gen.kvo ---"
                << "    SceneLoadEntities(room, " + g.ROOM + "_ENTITIES, spawn)" << "";
        return;
    }
    // A false from spawn is turned into nil plus skip, because the later lines test s against nil.
    // Without skip, a refused row would look like one spawn left to the scene, and would be loaded
    // after all.
    g.Lines << "    // --- Entities ---" << "    foreach (var e in " + g.ROOM + "_ENTITIES)" << "        var s = nil"
            << "        var skip = false" << "        if (spawn != nil) then" << "            s = spawn(e)"
            << "            if (s == false) then" << "                skip = true" << "                s = nil" << "            end"
            << "        end";
    if (g.SpriteObjects) emitTemplateLoad(g, "sprite", "Sprite.load", "        ", true);
    if (g.ImageObjects) emitTemplateLoad(g, "image", "Bitmap.load", "        ", true);
    // prevX and prevY start at the row's position, so the sprite does not begin with a jump from
    // somewhere else. A frame above 0 also stops the animation there; frame 0 leaves the sprite's
    // own rate alone.
    g.Lines << "        if (s != nil) then" << "            s.x = e.x" << "            s.y = e.y" << "            s.prevX = e.x"
            << "            s.prevY = e.y" << "            s.flipX = e.flipX" << "            s.flipY = e.flipY"
            << "            if (e.angle != 0) then s.angle = e.angle end" << "            if (e.frame > 0) then"
            << "                s.frameRate = 0" << "                s.frame = e.frame" << "            end"
            << "            s.bodyType = e.body" << "            if (e.coll != nil) then s.collider = e.coll end";
    // Indexed by the Extra enum, so the entries must keep its order and a new value needs its line
    // at the same place. The two nullptr entries are xKeep and xScreen, which are written by hand
    // below because they do more than copy a field.
    static const char* const extraLines[TRoomGenContext::xCount] = {
        "            if (e.rotates == false) then s.rotates = false end",
        nullptr,
        "            if (e.mass != 1) then s.mass = e.mass end",
        "            if (e.friction != 0) then s.friction = e.friction end",
        "            if (e.elasticity != 0.5) then s.elasticity = e.elasticity end",
        "            if (e.gravityScale != 1) then s.gravityScale = e.gravityScale end",
        "            if (e.damping != 0) then s.damping = e.damping end",
        "            if (e.angularDamping != 0) then s.angularDamping = e.angularDamping end",
        "            if (e.category != 1) then s.category = e.category end",
        "            if (e.collideWith != 65535) then s.collideWith = e.collideWith end",
        "            if (e.bullet) then s.bullet = true end",
        "            if (e.vx != 0) then s.vx = e.vx end",
        "            if (e.vy != 0) then s.vy = e.vy end",
        "            if (e.spin != 0) then s.spin = e.spin end",
        "            if (e.angularVel != 0) then s.angularVel = e.angularVel end",
        nullptr};
    // A line is written when some object in the room needs it, and then runs for every row. Its
    // own test skips the rows that hold the default.
    for (int x = 0; x < TRoomGenContext::xCount; ++x)
        if (g.Extras[x] && extraLines[x]) g.AddLine(extraLines[x]);
    if (g.Extras[TRoomGenContext::xKeep]) g.AddLine("            if (e.keep) then SceneKeep(room, s) end");
    // If two rows have the same name, both sprites stay in room.sprites but room.named keeps the
    // later one. Decor is built afterwards and writes to the same map.
    g.Lines << "            room.sprites.append(s)" << "            if (e.name != \"\") then room.named[e.name] = s end";
    if (g.Extras[TRoomGenContext::xScreen])
        g.Lines << "            // Out of the scene, it stays on screen with its text: the camera"
                << "            // never moves it, the physics never meets it, " + g.Room + "Draw paints it."
                << "            if (e.screen) then" << "                room.onScreen.append(s)" << "            else"
                << "                room.scene.addSprite(s)" << "            end";
    else
        g.AddLine("            room.scene.addSprite(s)");
    if (g.Logic) g.AddLine("            SceneTag(room, s, e.tag)");
    g.AddLine("        end");
    // Stands after the end of the nil test on purpose: a refused or unloaded row still appends its
    // nil, which keeps room.made in step with the table.
    if (g.Logic)
        g.Lines << "        // Una entrada por entidad, tambien si no llego a existir:"
                << "        // asi el indice de la tabla sigue valiendo mas abajo." << "        room.made.append(s)";
    g.Lines << "    end" << "";
}

// Builds the decor sprites without asking spawn or adding them to room.sprites. No position is set
// on them here.
void emitDecor(TRoomGenContext& g) {
    if (!g.DecorRows) return;
    g.Lines << "    // --- Decor: built here, painted by " + g.Room + "Draw, never in the scene ---"
            << "    foreach (var e in " + g.ROOM + "_DECOR)" << "        var s = nil";
    if (g.DecorSprites) emitTemplateLoad(g, "sprite", "Sprite.load", "        ", false);
    if (g.DecorImages) emitTemplateLoad(g, "image", "Bitmap.load", "        ", false);
    g.Lines << "        if (s != nil) then" << "            s.flipX = e.flipX" << "            s.flipY = e.flipY"
            << "            if (e.angle != 0) then s.angle = e.angle end" << "            if (e.frame > 0) then"
            << "                s.frameRate = 0" << "                s.frame = e.frame" << "            end"
            << "            if (e.name != \"\") then room.named[e.name] = s end" << "        end"
            << "        // One entry per row, nil included: " + g.Room + "Draw walks them by index."
            << "        room.decor.append(s)" << "    end" << "";
}

// Writes the per-object set-up after the entity loop has filled room.made. Everything is collected
// in two lists, so the components of all objects come out before the first line of object code.
void emitObjects(TRoomGenContext& g) {
    if (!g.Logic) return;
    const TSceneDocument& s = *g.Scene;
    QStringList components, code;
    int row = 0;
    for (const auto& l : s.layers) {
        if (l->kind != lkEntities || l->isDecor) continue;
        for (const auto& e : l->elements) {
            // Must pick the same elements, in the same order, as the rows of the entity table. For
            // a visible sprite, a hidden sprite and a visible image, the expressions are
            // room.made[0], nil and room.made[1].
            const bool isRow = e->visible && (e->kind == ekSprite || e->kind == ekImage);
            const QString sprite = isRow ? "room.made[" + QString::number(row) + "]" : QString("nil");
            // Also called for elements without a row, with nil as the sprite and isRow false, so
            // EmitComponents decides what is still worth writing for them.
            uSceneCodeGen::EmitComponents(g, components, *e, sprite, isRow, "    ");
            const int m = uSceneCodeGen::MachineIndex(g, *e);
            // The nil test is left to run time, since spawn may have refused the row. Only a
            // sprite that exists gets a machine record in the list.
            if (m >= 0 && isRow)
                components << "    if (" + sprite + " != nil) then"
                           << "        room.fsm" + QString::number(m) + ".append(" + g.Room + "Fsm" + QString::number(m) + "(" + sprite + "))"
                           << "    end";
            else if (m >= 0)
                components << "    // \"" + CommentText(e->DisplayName()) + "\" has states but no sprite: not emitted.";
            const int k = uSceneCodeGen::ObjectCodeIndex(g, *e);
            if (isRow && k >= 0)
                code << "    if (" + sprite + " != nil) then " + g.Room + "Code" + QString::number(k) + "(" + sprite + ", room, " + g.ROOM +
                            "_ENTITIES[" + QString::number(row) + "].props) end";
            else if (!isRow && !SceneTrim(e->code).isEmpty())
                code << "    // \"" + CommentText(e->DisplayName()) + "\" has code but no sprite: not emitted.";
            // Moves on only after every use of the number for this element, and only for elements
            // that have a row.
            if (isRow) ++row;
        }
    }
    if (!components.isEmpty()) g.Lines << "    // --- Components ---" << components << "";
    if (!code.isEmpty()) g.Lines << "    // --- Object code ---" << code << "";
    if (!g.Machines.empty()) {
        // The first state, number 0, is entered after all components and object code, so its
        // actions find every object already set up.
        g.AddLine("    // --- State machines: enter the first state ---");
        for (size_t n = 0; n < g.Machines.size(); ++n)
            g.AddLine("    foreach (var m in room.fsm" + QString::number(n) + ") " + g.Room + "Fsm" + QString::number(n) + "_Enter(m, room, 0) end");
        g.AddLine("");
    }
}

// Pastes the user's code into the body of the loader, where room and spawn are in scope. It runs
// once the objects are ready and before the start rules. Splitting it first lets each line get the
// indent of the function.
void emitCreationCode(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    if (SceneTrim(s.creationCode).isEmpty()) return;
    g.Lines << "" << "    // --- Room creation code (from the scene editor) ---";
    for (const QString& line : uSceneCodeGen::SplitCodeLines(s.creationCode)) g.AddLine("    " + line);
    g.AddLine("");
}

void emitStart(TRoomGenContext& g) {
    // Stands before the logic test, because a room without rules can still have music. It also
    // comes before the start rules, so one of them that plays or stops music has the last word.
    if (g.MusicAutoplay)
        g.Lines << "    // --- Room > Music: it plays from the start, looping. A rule that"
                << "    // --- plays or stops music would take over instead."
                << "    if (Sound.loadMusic(" + g.ROOM + "_MUSIC)) then Sound.playMusic(true) end" << "";
    if (!g.Logic) return;
    QStringList lines;
    // Only enabled rules of the start kind are written, in the order of the scene. No object sets
    // them off, so both the subject and the other are the text nil.
    for (const auto& ev : g.Scene->events)
        if (ev->enabled && SceneSameText(ev->kind, "start")) uSceneCodeGen::EmitRuleActions(g, lines, *ev, "    ", "nil", "nil");
    if (!lines.isEmpty()) g.Lines << "    // --- When the room starts ---" << lines << "";
}
}  // namespace

namespace uSceneCodeGen {

// Writes the whole function by calling the emitters in the order their code must run: record,
// grids, collision, scene, entities, decor, objects, creation code, start rules. Each may use what
// the earlier ones left in room or in the context, so moving a call can break the generated code.
void EmitLoader(TRoomGenContext& g) {
    g.Lines << "// =============================================================================";
    g.Lines << "//  Builds the scene: loads the tilemaps, creates the Scene, sets the camera" << "//  and walks the entities." << "//";
    if (g.AnyExtra()) g.AddLine("//  spawn may be nil. If given, it receives each " + g.Room + "Entity and returns:");
    else g.AddLine("//  spawn may be nil. If given, it receives each entity and returns:");
    g.Lines << "//     a sprite -> it is placed and added to the scene" << "//     false    -> the entity is ignored (it is all yours)"
            << "//     nil      -> the scene creates the sprite out of e.res"
            << "// =============================================================================" << "func " + g.Room + "Load(spawn)";
    // Comes first in the body, so sound is on before the creation code, the music or a start rule
    // can use it.
    if (g.Sound)
        g.Lines << "    // On a board the sound only comes out after Sound.init() (Windows"
                << "    // starts it by itself); once it is on, this does nothing." << "    Sound.init()";
    emitRecord(g);
    g.AddLine("");
    emitGrids(g);
    emitCollision(g);
    emitScene(g);
    emitEntities(g);
    emitDecor(g);
    emitObjects(g);
    emitCreationCode(g);
    emitStart(g);
    g.Lines << "    return room" << "end" << "";
}

}  // namespace uSceneCodeGen
