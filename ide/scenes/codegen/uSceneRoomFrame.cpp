// The functions of a room file that run every frame or on demand: one frame
// of logic, grid collision, the layer stack, camera follow and the zones.
#include "scenes/codegen/uSceneRoomGen.h"

namespace {
using uSceneCodeGen::BoolText;
using uSceneCodeGen::CommentText;
using uSceneCodeGen::LinearTermText;
using uSceneCodeGen::NumberText;
using uSceneCodeGen::QuotedText;

// The behaviours of the feature list that run every frame, in list order.
std::vector<TSceneComponentDef> steppedBehaviours(const TRoomGenContext& g) {
    // The order of Features decides the order in which behaviours step each frame. Features that
    // are not behaviours, or have no room list, are left out.
    std::vector<TSceneComponentDef> out;
    for (const QString& f : g.Features) {
        TSceneComponentDef def;
        if (uSceneComponents::FindBehaviourDef(f, def) && !def.ListName.isEmpty()) out.push_back(def);
    }
    return out;
}

// Image and tile layers both take their position from these two helpers, so offset, parallax and
// scrolling are treated alike for both.
QString xExpr(const TSceneLayer& l) { return LinearTermText(l.offsetX, l.parallaxX, l.scrollSpeedX, "cam[0]"); }
QString yExpr(const TSceneLayer& l) { return LinearTermText(l.offsetY, l.parallaxY, l.scrollSpeedY, "cam[1]"); }

// Relies on img, ix and iy, and for wrapping layers jx and jy, being declared by EmitLayerStack.
// The image number is an index into room.images.
void emitImageLayer(TRoomGenContext& g, const TSceneLayer& l, int image) {
    const QString R = g.ROOM;
    g.AddLine("    // " + CommentText(l.name) + " (image)");
    g.AddLine("    img = room.images[" + QString::number(image) + "]");
    g.AddLine("    ix = int(" + xExpr(l) + ")");
    g.AddLine("    iy = int(" + yExpr(l) + ")");
    // Moves the start to the last tile edge at or left of the screen edge, so no gap opens there.
    // With a width of 64, ix = 70 gives 6 and then -58, so copies land at -58, 6, 70 and onwards.
    // An ix of 0 stays 0.
    if (l.wrapX) g.Lines << "    ix = ix % img.width()" << "    if (ix > 0) then ix = ix - img.width() end";
    if (l.wrapY) g.Lines << "    iy = iy % img.height()" << "    if (iy > 0) then iy = iy - img.height() end";
    QString indent = "    ", y = "iy";
    // When the image repeats downwards, the horizontal part is nested in a loop over jy, hence the
    // deeper indent and the change of y from iy to jy.
    if (l.wrapY) {
        g.Lines << "    jy = iy" << "    while (jy < " + R + "_VIEW_H)";
        indent = "        ";
        y = "jy";
    }
    if (l.wrapX) {
        // jx restarts from ix on every row, so all rows line up.
        g.Lines << indent + "jx = ix" << indent + "while (jx < " + R + "_VIEW_W)" << indent + "    Draw.bitmap(jx, " + y + ", img)"
                << indent + "    jx = jx + img.width()" << indent + "end";
    } else {
        QString condition = "ix < " + R + "_VIEW_W and ix + img.width() > 0";
        // The vertical test is only needed without vertical wrapping, since the jy loop already
        // stays within the view height.
        if (!l.wrapY) condition += " and iy < " + R + "_VIEW_H and iy + img.height() > 0";
        g.Lines << indent + "if (" + condition + ") then" << indent + "    Draw.bitmap(ix, " + y + ", img)" << indent + "end";
    }
    if (l.wrapY) g.Lines << "        jy = jy + img.height()" << "    end";
}
}  // namespace

namespace uSceneCodeGen {

// The order of the generated lines is the order of the frame: input, tick, state machines,
// behaviours, animations, event rules, and cleaning up last. Moving a step changes what the later
// ones see in the same frame.
void EmitOneFrame(TRoomGenContext& g) {
    const QString r = g.Room;
    g.Lines << "// --- One frame ---------------------------------------------------------------"
            << "// Call it BEFORE room.scene.update(): the behaviours write velocities"
            << "// that the physics of this very frame has to consume." << "//" << "//      " + r + "Update(room)"
            << "//      room.scene.update()" << "//      " + r + "Draw(room)" << "func " + r + "Update(room)";
    TSceneGame game;
    QString error;
    CopyGameSettings(game, error);
    // If the game settings cannot be read, the gamepad line is simply left out and the rest of the
    // function is still written.
    if (error.isEmpty() && GamepadIsSeesaw(&game)) g.AddLine("    if (sceneGamepad != nil) then sceneGamepad.update() end");
    g.AddLine("    SceneTick(room)");
    for (size_t n = 0; n < g.Machines.size(); ++n)
        g.AddLine("    foreach (var m in room.fsm" + QString::number(n) + ") " + r + "Fsm" + QString::number(n) + "_Step(m, room) end");
    // The list is built once and used for both stepping and compacting, so every list that is
    // stepped is also compacted.
    const auto stepped = steppedBehaviours(g);
    for (const auto& def : stepped) {
        // The enabled test is written only for behaviours that can be switched off. Those marked
        // StepsWhenOff are stepped even while off, and the rest skip a test that nothing needs.
        if (g.Switchable.contains(def.Id) && !def.StepsWhenOff)
            g.AddLine("    foreach (var b in room." + def.ListName + ") if (b.enabled) then " + def.StructName + "_Step(b, room) end end");
        else
            g.AddLine("    foreach (var b in room." + def.ListName + ") " + def.StructName + "_Step(b, room) end");
    }
    if (g.Anims) g.AddLine("    foreach (var a in room.anims) SceneAnimStep(a, room) end");
    if (g.RulesWritten) g.AddLine("    " + r + "Events(room)");
    g.Lines << "    // Lo destruido se quita al final del frame, nunca mientras se" << "    // recorre una lista.";
    for (const auto& def : stepped) g.AddLine("    SceneCompactList(room." + def.ListName + ")");
    for (size_t n = 0; n < g.Machines.size(); ++n) g.AddLine("    SceneCompactList(room.fsm" + QString::number(n) + ")");
    if (g.Anims) g.AddLine("    SceneCompactList(room.anims)");
    // room.bound is touched only when the keep-in-room feature is in use, the same condition
    // EmitResolve uses for its own keep step.
    if (g.Extras[TRoomGenContext::xKeep]) g.AddLine("    SceneCompactList(room.bound)");
    g.Lines << "    SceneCompactTags(room)" << "    SceneCompactSprites(room)" << "end" << "";
}

void EmitResolve(TRoomGenContext& g) {
    const bool keep = g.Extras[TRoomGenContext::xKeep];
    g.Lines << "// --- Grid collision ----------------------------------------------------------"
            << "// Call it AFTER room.scene.update(): the physics moves the bodies and this"
            << "// pushes them out of the solid cells. Returns the list of tile values it"
            << "// touched, or nil if the room has no collision map." << "//"
            << "// The collision map is a GridMap of CELL VALUES and is never drawn. Point it"
            << "// at the SAME .map as your tile layer if you want to collide against what"
            << "// you see: a build exports both halves of a .map, the tiles and the cells." << "//"
            << "// Only DYNAMIC bodies are resolved, so handing it the whole list is fine.";
    if (keep) g.AddLine("// It also keeps the sprites marked \"Keep in room\" inside the room.");
    g.AddLine("func " + g.Room + "Resolve(room)");
    // This step must stay before the nil test below. A room without a collision map returns there,
    // and its sprites would no longer be kept inside.
    if (keep) g.AddLine("    SceneKeepStep(room, " + g.ROOM + "_WORLD_W, " + g.ROOM + "_WORLD_H)");
    g.Lines << "    if (room.collision == nil) then return nil end" << "    return room.collision.hits(room.sprites)" << "end" << "";
}

// Works in two passes. The first finds out which variables the Draw function needs, so that unused
// ones are not declared; the second writes the layers in order, later ones painting over earlier
// ones.
void EmitLayerStack(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    bool shown = false, shownInWorld = false;
    ScanShownVariables(s, shown, shownInWorld);
    // Shapes and texts placed in the world subtract the camera position, so either one needs cam
    // even when no layer has parallax.
    bool camera = g.Shapes || shownInWorld;
    for (size_t i = 0; i < s.layers.size(); ++i) {
        const TSceneLayer& l = *s.layers[i];
        // The scene map layer is left out because Draw.scene paints it without using cam. GridOf
        // and ImageOf are indexed by layer position, and a negative value means the layer has no
        // grid or image.
        const bool drawn = (l.kind == lkTiles && !l.isSceneMap && g.GridOf[i] >= 0) || g.ImageOf[i] >= 0 ||
                           (l.kind == lkEntities && l.isDecor && LayerHasDecorContent(l));
        if (drawn && (l.parallaxX != 0 || l.parallaxY != 0)) camera = true;
    }
    g.Lines << "// Draws the whole layer stack in the order set in the editor."
            << "// Use it instead of Draw.scene when the room has more than one" << "// tilemap or any layer with parallax.";
    if (g.ImagesFact) g.AddLine("// It also paints the image layers.");
    if (g.Shapes) g.AddLine("// It also paints the shapes placed in the editor.");
    if (g.DecorLayers) g.AddLine("// It also paints the Decor layers, which Draw.scene never does.");
    if (shown) g.AddLine("// It also writes the \"Show a variable\" texts, over everything.");
    if (g.Extras[TRoomGenContext::xScreen])
        g.AddLine("// The objects that show them fixed on screen are painted there, under the texts.");
    g.AddLine("func " + g.Room + "Draw(room)");
    if (camera) g.AddLine("    var cam = room.scene.getCamera()");
    // The clock difference is divided by 1000.0, so 1500 becomes 1.5.
    if (g.Scrolling) g.AddLine("    var secs = (clock() - room.clock0) / 1000.0");
    if (g.ImagesFact) {
        // These are declared once at the top because every layer of the same kind reuses them.
        g.Lines << "    var img = nil" << "    var ix = 0" << "    var iy = 0";
        if (g.WrappingImages) g.Lines << "    var jx = 0" << "    var jy = 0";
    }
    // Each shape changes Draw.color, so the old value is saved here and put back at the end of the
    // function.
    if (g.Shapes) g.AddLine("    var prevColor = Draw.color");
    if (g.DecorLayers) g.Lines << "    var dx = 0" << "    var dy = 0";
    if (g.DecorRows) g.Lines << "    var k = 0" << "    var d = nil" << "    var e = nil";
    bool sceneDrawn = false;
    for (size_t i = 0; i < s.layers.size(); ++i) {
        const TSceneLayer& l = *s.layers[i];
        if (l.kind == lkEntities) {
            // A Decor layer without content falls into the second branch, where it writes nothing
            // because it has no shapes either. Shapes on ordinary layers follow the camera one to
            // one.
            if (l.isDecor && LayerHasDecorContent(l)) EmitDecorLayerDraw(g, l);
            else if (g.Shapes) EmitLayerShapes(g, l, " - cam[0]", " - cam[1]");
        } else if (l.kind == lkImage && g.ImageOf[i] >= 0) {
            emitImageLayer(g, l, g.ImageOf[i]);
        } else if (l.kind == lkTiles && g.GridOf[i] >= 0) {
            const QString n = QString::number(g.GridOf[i]);
            if (l.isSceneMap) {
                g.AddLine("    Draw.scene(room.scene)");
                // Draw.scene takes the place of the scene map in the stack, so layers after it
                // cover the scene. If no layer writes it, the call is added after all the layers.
                sceneDrawn = true;
                continue;
            }
            g.Lines << "    // " + CommentText(l.name) << "    room.grids[" + n + "].x = " + xExpr(l)
                    << "    room.grids[" + n + "].y = " + yExpr(l) << "    Draw.tilemap(room.grids[" + n + "])";
            if (g.GridOf[i] == g.CollisionGrid && s.collisionFromTiles)
                g.Lines << "    // This grid is also room.collision: back to its place in the world,"
                        << "    // or the next frame collides where it was painted on screen."
                        << "    room.grids[" + n + "].x = " + QString::number(l.offsetX)
                        << "    room.grids[" + n + "].y = " + QString::number(l.offsetY);
        }
    }
    if (!sceneDrawn) g.AddLine("    Draw.scene(room.scene)");
    // Objects fixed on screen are drawn after the scene and all layers, and the texts come after
    // them, so a text lies over its own object.
    if (g.Extras[TRoomGenContext::xScreen]) g.AddLine("    foreach (var s in room.onScreen) Draw.sprite(s) end");
    if (shown) EmitShownVariables(g);
    if (g.Shapes) g.AddLine("    Draw.color = prevColor");
    g.Lines << "end" << "";
}

// Returns null when there is nothing to follow: an id below 1, an unknown id, an object on a Decor
// layer, or one without a name. The name is required because the generated function finds the
// sprite through room.named.
const TSceneElement* FollowedElement(const TSceneDocument& s) {
    if (s.followId < 1) return nullptr;
    TSceneLayer* layer = nullptr;
    const TSceneElement* e = s.FindElement(s.followId, &layer);
    if (!e || !layer || layer->isDecor || SceneTrim(e->name).isEmpty()) return nullptr;
    return e;
}

void EmitFollowCamera(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    const TSceneElement* e = FollowedElement(s);
    // Without a followed object the FollowCamera function is not written at all, so code that
    // calls it must first check for this same case.
    if (!e) return;
    const QString name = QuotedText(e->name);
    g.Lines << "// The camera follows the entity marked in the editor. Call it after"
            << "// " + g.Room + "Load, once the sprite exists." << "func " + g.Room + "FollowCamera(room)"
            << "    if (room.named.contains(" + name + ")) then"
            << "        room.scene.follow(room.named[" + name + "], " + NumberText(s.smooth) + ")" << "    end" << "end" << "";
}

// Shapes and markers are taken from all layers, hidden ones included, so an invisible zone can
// still serve as a trigger. The column order must match the header line written below, and Zone
// relies on the name being column 0.
void EmitZones(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    QStringList rows;
    for (const auto& l : s.layers)
        for (const auto& e : l->elements) {
            if (e->kind != ekShape && e->kind != ekMarker) continue;
            // Joined, not formatted: a name may hold "%1".
            rows << "    [" +
                        QStringList{QuotedText(e->name), QuotedText(e->tag), QuotedText(e->kind == ekShape ? "shape" : "marker"),
                                    QuotedText(uSceneTypes::ShapeKindText(e->shapeKind)), NumberText(e->x), NumberText(e->y),
                                    QString::number(std::max(1, e->w)), QString::number(std::max(1, e->h)),
                                    QString::number(ColorRGB(e->shapeColor)), BoolText(e->shapeFilled)}
                            .join(", ") +
                        "]";
        }
    // With no rows, neither the table nor the Zone function is written, and the three marks keep
    // the values they had.
    if (rows.isEmpty()) return;
    // The marks are positions in g.Lines: the start of this section, the start of the finder
    // function, and one past the last line. Inserting or removing lines before them later would
    // make them point to the wrong place.
    g.MarkZones = static_cast<int>(g.Lines.size());
    g.Lines << "// --- Zones and shapes --------------------------------------------------------"
            << "// The VM has no persistent primitives: Draw.rect and friends are immediate"
            << "// mode. What the editor places is emitted here as data, to use as a trigger"
            << "// region, a spawn point, or to paint it yourself.";
    if (g.Shapes) g.AddLine("// The visible shapes are already painted by " + g.Room + "Draw.");
    g.AddLine("// [name, tag, kind, shape, x, y, w, h, color, filled]");
    g.EmitListLiteral(g.ROOM + "_ZONES", rows);
    g.AddLine("");
    g.MarkZoneFinder = static_cast<int>(g.Lines.size());
    // When several zones have the same name, the first one in layer order is returned.
    g.Lines << "// Finds a zone by name. Returns the row, or nil." << "func " + g.Room + "Zone(name)"
            << "    foreach (var z in " + g.ROOM + "_ZONES)" << "        if (z[0] == name) then return z end" << "    end"
            << "    return nil" << "end" << "";
    g.MarkZonesEnd = static_cast<int>(g.Lines.size());
}

}  // namespace uSceneCodeGen
