// The room file's frame: the facts read off the room, the header, the
// constants, structs and tables, then the functions in their fixed order;
// and the small line routines every emitter shares.
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/codegen/uSceneRoomGen.h"

#include <QSet>
#include <algorithm>

namespace {
using uSceneCodeGen::BoolText;
using uSceneCodeGen::CommentText;
using uSceneCodeGen::NumberText;
using uSceneCodeGen::QuotedText;
using uSceneCodeGen::SceneIdent;

const char* const Rule = "// =============================================================================";
// A list literal is built on the VM's value stack: at most this many rows,
// and this many slots while the last row is made; the rest go on as appends.
constexpr int ListLiteralRows = 192;
constexpr int ListLiteralSlots = 240;

bool isImageOrSprite(const TSceneElement& e) { return e.kind == ekSprite || e.kind == ekImage; }
bool isRow(const TSceneLayer& l, const TSceneElement& e) {
    return l.kind == lkEntities && !l.isDecor && e.visible && isImageOrSprite(e);
}

// The first text keeps its name; a later one that makes the same identifier
// gets _2, _3... so that no name is declared twice.
class TUniqueNames {
public:
    QString Take(const QString& ident) {
        QString key = ident.toUpper();
        if (!used.contains(key)) {
            used.insert(key);
            return ident;
        }
        for (int n = 2;; ++n) {
            const QString next = ident + "_" + QString::number(n);
            if (!used.contains(next.toUpper())) {
                used.insert(next.toUpper());
                return next;
            }
        }
    }

private:
    QSet<QString> used;
};

// How many value-stack slots one row takes while its literal is built: each
// argument, two per map entry, one per piece of a joined text.
int rowSlots(const QString& row) {
    int count = 1;
    QChar quote;
    for (int i = 0; i < row.size(); ++i) {
        const QChar c = row[i];
        if (!quote.isNull()) {
            if (c == '\\') ++i;
            else if (c == quote) quote = QChar();
            continue;
        }
        if (c == '"' || c == '\'') quote = c;
        else if (c == ',' || c == ':' || c == '+') ++count;
    }
    return count;
}

void collectTags(const TSceneDocument& scene, QStringList& tags) {
    QSet<QString> seen;  // ASCII-folded, as SceneSameText compares
    for (const auto& l : scene.layers)
        for (const auto& e : l->elements) {
            const QString t = SceneTrim(e->tag);
            if (t.isEmpty()) continue;
            QString key = t;
            for (QChar& c : key)
                if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + 32);
            if (!seen.contains(key)) {
                seen.insert(key);
                tags << t;
            }
        }
    std::sort(tags.begin(), tags.end(), [](const QString& a, const QString& b) { return SceneCompareText(a, b) < 0; });
}

bool ruleOfKind(const TSceneDocument& scene, const char* kind) {
    for (const auto& ev : scene.events)
        if (ev->enabled && SceneSameText(ev->kind, kind)) return true;
    return false;
}

// An entity layer that is not Decor, or a template's element.
template <class F>
void forObjects(const TSceneDocument& scene, F f) {
    for (const auto& l : scene.layers)
        if (l->kind == lkEntities && !l->isDecor)
            for (const auto& e : l->elements) f(*l, *e);
}

void gatherFacts(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    uSceneCodeGen::CollectRoomFeatures(s, g.Features);
    // A room's own code that reads the room's size or clock needs them set,
    // as a room as data gives them.
    g.Logic = s.HasLogic() || !g.Features.isEmpty() || uSceneCodeGen::RoomCodeReadsSizeOrClock(s);
    g.ZoneRules = ruleOfKind(s, "zone") || ruleOfKind(s, "leave");
    g.Input = ruleOfKind(s, "key");
    g.AnyRule = !s.events.empty();
    g.MusicAction = uSceneCodeGen::RoomUsesAction(s, "music");
    g.MusicAutoplay = !uSceneCodeGen::ResourcePath(s.musicNodeID, ".kmu").isEmpty() && !g.MusicAction;
    g.Sound = uSceneCodeGen::RoomUsesAction(s, "sound") || uSceneCodeGen::RoomUsesAction(s, "sfx") || g.MusicAction ||
              g.MusicAutoplay;
    g.Random = uSceneCodeGen::FeatureListHas(g.Features, "spawner") || uSceneCodeGen::RoomUsesAction(s, "spawn");
    g.Anims = uSceneCodeGen::RoomUsesAction(s, "anim");
    g.GridOf.assign(s.layers.size(), -1);
    g.ImageOf.assign(s.layers.size(), -1);
    for (size_t i = 0; i < s.layers.size(); ++i) {
        const TSceneLayer& l = *s.layers[i];
        const bool moves = l.scrollSpeedX != 0 || l.scrollSpeedY != 0;
        if (l.kind == lkImage) {
            const QString path = uSceneCodeGen::ResourcePath(l.imageNodeID, ".bmp");
            if (path.isEmpty()) continue;
            g.ImagesFact = true;
            g.WrappingImages = g.WrappingImages || l.wrapX || l.wrapY;
            g.Scrolling = g.Scrolling || moves;
            int at = g.Images.indexOf(path);
            if (at < 0) {
                at = static_cast<int>(g.Images.size());
                g.Images << path;
            }
            g.ImageOf[i] = at;
        } else if (l.kind == lkTiles) {
            if (l.tilemapNodeID < 0 || uSceneCodeGen::TilemapDataPath(l.tilemapNodeID, false).isEmpty()) continue;
            g.GridOf[i] = g.TileGrids++;
            if (l.isSceneMap) g.SceneGrid = g.GridOf[i];
            else g.Scrolling = g.Scrolling || moves;
        } else if (l.isDecor && uSceneCodeGen::LayerHasDecorContent(l)) {
            g.DecorLayers = true;
            g.Scrolling = g.Scrolling || moves;
        }
        for (const auto& e : l.elements) {
            if (e->kind == ekSprite) g.SpriteObjects = true;
            if (l.kind == lkEntities && e->IsDrawnShape()) g.Shapes = true;
            if (l.kind != lkEntities) continue;
            if (l.isDecor && uSceneCodeGen::IsDecorRow(*e)) {
                g.DecorRows = true;
                g.DecorSprites = g.DecorSprites || e->kind == ekSprite;
                g.DecorImages = g.DecorImages || e->kind == ekImage;
            }
            if (!l.isDecor && e->visible && e->kind == ekImage &&
                uSceneCodeGen::ResourcePath(e->resourceNodeID, ".bmp").endsWith(".bmp", Qt::CaseInsensitive))
                g.ImageObjects = true;
        }
    }
    forObjects(s, [&](const TSceneLayer& l, const TSceneElement& e) {
        if (!isRow(l, e)) return;
        bool* x = g.Extras;
        x[TRoomGenContext::xRotates] |= !e.rotates;
        x[TRoomGenContext::xKeep] |= e.keepInRoom;
        x[TRoomGenContext::xMass] |= e.EffectiveMass() != 1;
        x[TRoomGenContext::xFriction] |= e.EffectiveFriction() != 0;
        x[TRoomGenContext::xElasticity] |= e.EffectiveElasticity() != 0.5;
        x[TRoomGenContext::xGravityScale] |= e.EffectiveGravityScale() != 1;
        x[TRoomGenContext::xDamping] |= e.EffectiveDamping() != 0;
        x[TRoomGenContext::xAngularDamping] |= e.EffectiveAngularDamping() != 0;
        x[TRoomGenContext::xCategory] |= e.EffectiveCategory() != 1;
        x[TRoomGenContext::xCollideWith] |= e.EffectiveCollideWith() != 0xFFFF;
        x[TRoomGenContext::xBullet] |= e.IsBullet();
        x[TRoomGenContext::xVx] |= e.EffectiveVX() != 0;
        x[TRoomGenContext::xVy] |= e.EffectiveVY() != 0;
        x[TRoomGenContext::xSpin] |= e.spin != 0;
        x[TRoomGenContext::xAngularVel] |= e.EffectiveAngularVel() != 0;
        x[TRoomGenContext::xScreen] |= uSceneCodeGen::ShownOnScreen(e);
    });
    for (const auto& p : s.prefabs)
        if (p->element && p->element->kind == ekSprite && p->element->keepInRoom) g.Extras[TRoomGenContext::xKeep] = true;
}

void emitHeader(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    const QString r = g.Room;
    g.AddLine(Rule);
    g.AddLine("//  " + CommentText(s.name) + " - scene generated by the KIVO IDE scene editor.");
    g.AddLine("//");
    g.AddLine("//  GENERATED FROM " + CommentText(QString(s.RelativePath).replace('\\', '/')));
    g.Lines << "//  DO NOT EDIT BY HAND: every Build rewrites this file, so any change"
            << "//  made here is lost. To change the scene, open it in the IDE editor." << "//"
            << "//  How to use it from the game code:" << "//"
            << "//      import \"Screen.kvo\"       // <- yours: it opens the display (see below)"
            << "//      import \"" + uSceneCodeGen::RoomFileName(s) + "\"" << "//"
            << "//      // Yours: the sprite of an entity tagged \"enemy\". nil lets the"
            << "//      // scene build it from its own .spr, as it does any other."
            << "//      func NewEnemy(x, y, props)" << "//          return nil" << "//      end" << "//"
            << "//      SceneInputMap()          // <- the keys of Game > Controls"
            << "//      var room = " + r + "Load(fn (e):"
            << "//          // Return a sprite to place it yourself, false to ignore the"
            << "//          // entity, or nil to let the scene create it on its own."
            << "//          if (e.tag == \"enemy\") then return NewEnemy(e.x, e.y, e.props) end"
            << "//          return nil" << "//      end)";
    if (uSceneCodeGen::FollowedElement(s))
        g.Lines << "//      " + r + "FollowCamera(room)    // <- the camera follows " +
                       CommentText(uSceneCodeGen::FollowedElement(s)->name);
    g.Lines << "//" << "//      // the game loop: one frame each time round" << "//      while (true)";
    if (g.Logic) g.Lines << "//          " + r + "Update(room)     // <- behaviours, spawners, rules";
    g.Lines << "//          room.scene.update()"
            << "//          " + r + "Resolve(room)    // <- pushes bodies out of solid tiles"
            << "//          " + r + "Draw(room)"
            << "//          Display.update()    // <- shows the frame and reads the keys"
            << "//          if (room.nextScene != \"\") then"
            << "//              // A rule asks for the room it names: load that one"
            << "//              // here (its Load and FollowCamera) and run its loop."
            << "//              room.nextScene = \"\"" << "//          end" << "//      end" << "//"
            << "//  Screen.kvo, a file of yours, only opens the display:" << "//"
            << "//      use Display" << "//"
            << "//      Display.open(" + QString::number(s.viewWidth) + ", " + QString::number(s.viewHeight) + ")";
    if (g.Logic)
        g.Lines << "//" << "//  The order is the whole point. " + r + "Update runs BEFORE"
                << "//  room.scene.update() because the behaviours write velocities that the"
                << "//  physics of that same frame consumes; without it the room loads and"
                << "//  nothing ever moves. " + r + "Resolve runs AFTER, because it"
                << "//  pushes the bodies out of the tiles the physics just moved them into.";
    g.Lines << "//" << "//  The game variables (Scenes/Game.json) are in room.game, the same object"
            << "//  in every room: what one room leaves there is what the next one finds."
            << "//  The functions that start a new game, take a life and keep health inside"
            << "//  its limits are in SceneRuntime.gen.kvo, with their names." << "//"
            << "//  Open the display ONCE, and before anything else. Its frame buffer needs"
            << "//  its RAM in one piece, and on a board that is only sure while nothing"
            << "//  else has been built. An import runs before the first line of the file"
            << "//  that imports it, wherever it is written, and imports run in the order"
            << "//  they appear. So call Display.open from a small file of your own and"
            << "//  import it first: in the main file, however early, it comes after"
            << "//  everything the imported rooms build." << "//";
    if (g.TileGrids >= 2 || g.ImagesFact) {
        g.Lines << "//  NOTE: a VM scene holds only ONE GridMap: the layer marked as scene"
                << "//  map, which Draw.scene paints right under the sprites. The other tile";
        if (g.ImagesFact)
            g.Lines << "//  layers, the image layers and their parallax are painted by"
                    << "//  " + r + "Draw, so call that instead of Draw.scene.";
        else
            g.Lines << "//  layers and their parallax are painted by " + r + "Draw, so call"
                    << "//  that instead of Draw.scene.";
        g.Lines << "//";
    }
    if (g.DecorLayers)
        g.Lines << "//  NOTE: the layers marked Decor are NOT in the scene: Draw.scene does"
                << "//  not paint them. " + r + "Draw paints them in their place in the"
                << "//  stack, on screen, with the parallax of the layer. Their sprites have"
                << "//  no body, collider, tag or behaviour; the named ones are in room.named,"
                << "//  to hide them (isActive) or change their frame. Their position comes"
                << "//  from the " + g.ROOM + "_DECOR table every frame, so moving them from the"
                << "//  game has no effect." << "//";
    g.Lines << Rule << "";
    QString use = "use Bitmap, GridMap, Sprite, Scene, Draw";
    if (g.Sound) use += ", Sound";
    if (g.Input) use += ", Input";
    g.Lines << use << "" << "// Game variables and behaviours shared by every scene of the project."
            << "// Importing it from several scenes is free: the preprocessor keeps only" << "// the first one."
            << "import \"SceneRuntime.gen.kvo\"" << "";
}

void emitConstants(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    const QString R = g.ROOM;
    g.MarkWorld = static_cast<int>(g.Lines.size());
    g.AddLine("// --- World measurements ------------------------------------------------------");
    const std::pair<const char*, std::int32_t> sizes[] = {{"_WORLD_W = ", s.worldWidth}, {"_WORLD_H = ", s.worldHeight},
                                                          {"_TILE_W  = ", s.tileWidth},  {"_TILE_H  = ", s.tileHeight},
                                                          {"_VIEW_W  = ", s.viewWidth},  {"_VIEW_H  = ", s.viewHeight}};
    for (const auto& [suffix, value] : sizes) {
        const QString name = R + QString(suffix).section(' ', 0, 0);
        g.AddConstantLine(name, "const " + R + suffix + QString::number(value));
    }
    // The Background of the room, for the code that loads it to clear with.
    g.AddConstantLine(R + "_BACKGROUND", "const " + R + "_BACKGROUND = " + uSceneCodeGen::RoomBackgroundLiteral(s));
    g.AddLine("");
    const QString music = uSceneCodeGen::ResourcePath(s.musicNodeID, ".kmu");
    const QString bg = uSceneCodeGen::ResourcePath(s.backgroundImageNodeID, ".bmp");
    const QString coll = uSceneCodeGen::TilemapDataPath(s.collisionMapNodeID, !s.collisionFromTiles);
    if (!music.isEmpty() || !bg.isEmpty() || !coll.isEmpty()) {
        g.AddLine("// --- Scene resources ---------------------------------------------------------");
        if (!music.isEmpty()) g.AddConstantLine(R + "_MUSIC", "const " + R + "_MUSIC   = " + QuotedText(music));
        if (!bg.isEmpty()) g.AddConstantLine(R + "_BG", "const " + R + "_BG      = " + QuotedText(bg));
        if (!coll.isEmpty()) g.AddConstantLine(R + "_COLLMAP", "const " + R + "_COLLMAP = " + QuotedText(coll));
        g.AddLine("");
    }
    QStringList tags;
    collectTags(s, tags);
    if (tags.isEmpty()) return;
    g.AddLine("// --- Tags used in this scene -------------------------------------------------");
    TUniqueNames names;
    for (const QString& tag : tags) {
        const QString ident = SceneIdent(tag).toUpper();
        const QString name = R + "_TAG_" + names.Take(ident);
        if (name != R + "_TAG_" + ident) g.AddLine("// " + name + " is the tag \"" + CommentText(tag) + "\"");
        g.AddConstantLine(name, "const " + name + " = " + QuotedText(tag));
    }
    g.AddLine("");
}

struct TExtraText {
    const char* Field;
    const char* Line;
};
const TExtraText ExtraTexts[TRoomGenContext::xCount] = {
    {"rotates", "    var rotates = true    // false: collisions never tilt the body"},
    {"keep", nullptr},
    {"mass", "    var mass = 1          // sprite.mass, when it is not the default"},
    {"friction", "    var friction = 0      // sprite.friction, 0..1"},
    {"elasticity", "    var elasticity = 0.5  // sprite.elasticity, 0..1"},
    {"gravityScale", "    var gravityScale = 1  // sprite.gravityScale: how much of the room gravity it gets"},
    {"damping", "    var damping = 0       // sprite.damping: it slows down on its own"},
    {"angularDamping", "    var angularDamping = 0 // sprite.angularDamping: its spin slows down on its own"},
    {"category", "    var category = 1      // sprite.category: bits of its collision groups (group 3 is 4)"},
    {"collideWith", "    var collideWith = 65535 // sprite.collideWith: bits of the groups it collides with"},
    {"bullet", "    var bullet = false    // true: sprite.bullet, a fast body never goes through another"},
    {"vx", "    var vx = 0            // sprite.vx it starts with, in px/s"},
    {"vy", "    var vy = 0            // sprite.vy it starts with, in px/s"},
    {"spin", "    var spin = 0          // sprite.spin: it turns as it is drawn, in degrees/s"},
    {"angularVel", "    var angularVel = 0    // sprite.angularVel it starts with, in degrees/s"},
    {"screen", "    var screen = false    // true: it stays on screen with its \"Show a variable\" text"},
};

void emitEntityStruct(TRoomGenContext& g) {
    g.MarkEntityStruct = static_cast<int>(g.Lines.size());
    g.Lines << "// --- One entity placed in the editor -----------------------------------------"
            << "// Field order is the argument order used to build them further down." << "struct " + g.Room + "Entity"
            << "    var name = \"\"" << "    var tag = \"\"" << "    var kind = \"\"" << "    var res = \"\""
            << "    var x = 0, y = 0" << "    var w = 0, h = 0" << "    var angle = 0" << "    var flipX = false, flipY = false"
            << "    var frame = 0" << "    var layer = 0" << "    var body = 0"
            << "    var coll = nil        // custom collider [x, y, w, h], or nil" << "    var props = nil";
    for (int x = 0; x < TRoomGenContext::xCount; ++x) {
        if (!g.Extras[x]) continue;
        if (x == TRoomGenContext::xKeep)
            g.AddLine("    var keep = false      // true: " + g.Room + "Resolve keeps it inside the room");
        else
            g.AddLine(ExtraTexts[x].Line);
    }
    g.Lines << "end" << "";
}

void emitRoomStruct(TRoomGenContext& g) {
    const QString r = g.Room;
    g.MarkRoomStruct = static_cast<int>(g.Lines.size());
    g.Lines << "// --- What " + r + "Load returns ---------------------------------------------" << "struct " + r + "Room"
            << "    var scene = nil       // the Scene, ready for Draw.scene()"
            << "    var grids = nil       // list of GridMap, one per tile layer"
            << "    var tilesets = nil    // list of tileset Bitmap (keep them alive)";
    if (g.ImagesFact) g.AddLine("    var images = nil      // Bitmaps of the image layers, each loaded once");
    if (g.Scrolling) g.AddLine("    var clock0 = 0        // clock() at load, for layers that scroll by themselves");
    g.Lines << "    var collision = nil   // cell-value GridMap, or nil" << "    var sprites = nil     // list of the placed sprites"
            << "    var named = nil       // map name -> sprite"
            << "    var background = 0    // the Background, 0xRRGGBB: set Draw.colorBG to it when it loads";
    if (g.Extras[TRoomGenContext::xKeep])
        g.AddLine("    var bound = nil       // boxes of the sprites " + r + "Resolve keeps inside the room");
    if (g.DecorRows) g.AddLine("    var decor = nil       // sprite per row of " + g.ROOM + "_DECOR (never in the scene)");
    if (g.Extras[TRoomGenContext::xScreen])
        g.AddLine("    var onScreen = nil    // the sprites that stay on screen with their text (never in the scene)");
    g.Lines << "    var tpl = nil         // sprite templates by path, shared"
            << "    var game = nil        // sceneGame: the game variables, the same in every room";
    if (g.Logic) {
        g.Lines << "    // --- behaviour ---" << "    var vars = nil        // " + r + "Vars: the room variables"
                << "    var made = nil        // sprite per entity of the table, or nil"
                << "    var tagged = nil      // map tag -> list of live sprites"
                << "    var tagNames = nil    // the keys of tagged, to walk them"
                << "    var dt = 0            // seconds of this frame" << "    var elapsed = 0       // seconds since the room loaded"
                << "    var dtNext = 0        // >= 0: the dt of the next frame (0 after a load)"
                << "    var phys = false      // true: behaviours set velocities; false: positions" << "    var worldW = 0"
                << "    var worldH = 0" << "    // The room asked to switch. Nobody switches it for you: the"
                << "    // game owns the loop, so read it and decide when." << "    var nextScene = \"\""
                << "    var spawnFn = nil     // " + r + "Spawn, for the shared runtime";
        if (g.AnyRule) g.AddLine("    var evt = nil         // timer or flag per event");
        if (g.AnyRule && g.ZoneRules)
            g.Lines << "    var evtIn = nil       // who was inside each zone last frame"
                    << "    var evtZone = nil     // the invisible sprite of each zone rule";
        for (const QString& f : g.Features) {
            TSceneComponentDef def;
            if (uSceneComponents::FindBehaviourDef(f, def) && !def.ListName.isEmpty()) g.AddLine("    var " + def.ListName + " = nil");
        }
        for (size_t n = 0; n < g.Machines.size(); ++n)
            g.AddLine("    var fsm" + QString::number(n) + " = nil      // " + CommentText(g.MachineNames[static_cast<int>(n)]));
        if (g.Anims) g.AddLine("    var anims = nil       // SceneAnim: sprites playing a stretch of their sheet");
    } else {
        g.AddLine("    var nextScene = \"\"    // this room never asks for another; loops read it anyway");
    }
    g.Lines << "end" << "";
}

void emitVars(TRoomGenContext& g) {
    if (!g.Logic) return;
    g.Lines << "// --- Room variables ----------------------------------------------------------"
            << "// Fields and not a map: direct access with no hashing, and a typo in a"
            << "// name is caught by the compiler instead of quietly returning nil." << "struct " + g.Room + "Vars";
    const QStringList idents = uSceneCodeGen::RoomVariableIdents(*g.Scene);
    for (size_t i = 0; i < g.Scene->variables.size(); ++i) {
        const TSceneVariable& v = *g.Scene->variables[i];
        QString value = uSceneCodeGen::VariableValueText(v);
        QString literal;
        // A field's default must be one constant literal; the loader sets the rest.
        if (v.type == 3 && !uSceneCodeGen::QuotedLiteral(v.value, literal)) value = "\"\"";
        else if (v.type == 3) value = literal;
        if (idents[static_cast<int>(i)] != uSceneCodeGen::VariableIdent(v))
            g.AddLine("    // " + idents[static_cast<int>(i)] + " is the variable \"" + CommentText(v.name) + "\"");
        g.AddLine("    var " + idents[static_cast<int>(i)] + " = " + value);
    }
    if (g.Scene->variables.empty()) g.AddLine("    var unused = 0    // the room declares no variables yet");
    g.Lines << "end" << "";
}

// A props map of many entries overflows the stack as one literal: such a
// map is built by a small function of the room, one entry a line.
constexpr int PropsLiteralEntries = 60;
QString propsText(TRoomGenContext& g, const TSceneValues& props) {
    if (props.Count() <= PropsLiteralEntries) return uSceneCodeGen::PropsLiteral(props);
    const QString name = g.Room + "Props" + QString::number(++g.PropsCounter);
    QStringList f{"func " + name + "()", "    var p = {}"};
    for (const auto& entry : props.Items) {
        TSceneValues one;
        one.Add(entry.Name, entry.Value);
        const QString literal = uSceneCodeGen::PropsLiteral(one);
        if (literal == "nil") continue;
        // {key: value} -> p[key] = value
        const QString inner = literal.mid(1, literal.size() - 2);
        const QString key = uSceneCodeGen::QuotedText(entry.Name);
        f << "    p[" + key + "] = " + inner.mid(key.size() + 2);
    }
    f << "    return p" << "end" << "";
    g.PropsFunctions << f.join('\x01');
    return name + "()";
}

QString entityRow(TRoomGenContext& g, const TSceneLayer& layer, int layerIndex, const TSceneElement& e, bool decor) {
    (void)layer;
    const bool image = e.kind == ekImage;
    const QString res = uSceneCodeGen::ResourcePath(e.resourceNodeID, image ? ".bmp" : QString());
    const double x = image ? e.x + e.w / 2 : e.x;
    const double y = image ? e.y + e.h / 2 : e.y;
    // Written into one text: a room has thousands of rows.
    QString row = "    " + g.EntityStruct() + "(";
    row.reserve(row.size() + 240);
    bool first = true;
    auto add = [&](const QString& value) {
        if (!first) row += u", ";
        first = false;
        row += value;
    };
    static const QString none = QStringLiteral("\"\""), imageKind = QStringLiteral("\"image\""),
                         spriteKind = QStringLiteral("\"sprite\""), zero = QStringLiteral("0"), nil = QStringLiteral("nil");
    add(QuotedText(e.name));
    add(decor ? none : QuotedText(e.tag));
    add(image ? imageKind : spriteKind);
    add(QuotedText(res));
    add(NumberText(x));
    add(NumberText(y));
    add(QString::number(e.w));
    add(QString::number(e.h));
    add(NumberText(e.angle));
    add(BoolText(e.flipX));
    add(BoolText(e.flipY));
    add(QString::number(e.frame));
    add(QString::number(layerIndex));
    if (decor) {
        add(zero);
        add(nil);
        add(propsText(g, e.props));
        row += u')';
        return row;
    }
    add(uSceneCodeGen::BodyTypeConst(e.bodyType));
    add(e.useCollider ? QString("[%1, %2, %3, %4]")
                            .arg(e.colliderX)
                            .arg(e.colliderY)
                            .arg(std::max(1, e.colliderW))
                            .arg(std::max(1, e.colliderH))
                      : nil);
    add(propsText(g, e.props));
    if (g.AnyExtra()) {
        const QString values[TRoomGenContext::xCount] = {
            BoolText(e.rotates), BoolText(e.keepInRoom), NumberText(e.EffectiveMass()), NumberText(e.EffectiveFriction()),
            NumberText(e.EffectiveElasticity()), NumberText(e.EffectiveGravityScale()), NumberText(e.EffectiveDamping()),
            NumberText(e.EffectiveAngularDamping()), QString::number(e.EffectiveCategory()),
            QString::number(e.EffectiveCollideWith()), BoolText(e.IsBullet()), NumberText(e.EffectiveVX()),
            NumberText(e.EffectiveVY()), NumberText(e.spin), NumberText(e.EffectiveAngularVel()),
            BoolText(uSceneCodeGen::ShownOnScreen(e))};
        for (int i = 0; i < TRoomGenContext::xCount; ++i)
            if (g.Extras[i]) add(values[i]);
    }
    row += u')';
    return row;
}

// Inserts the props functions the rows made at `at` (above the table's
// header, so the pruning of the table leaves them alone); how many lines.
int emitPropsFunctions(TRoomGenContext& g, int at) {
    QStringList lines;
    for (const QString& f : g.PropsFunctions) lines << f.split('\x01');
    g.PropsFunctions.clear();
    for (int i = 0; i < lines.size(); ++i) g.Lines.insert(at + i, lines[i]);
    return static_cast<int>(lines.size());
}

void emitEntityTable(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    g.MarkEntityTable = static_cast<int>(g.Lines.size());
    g.AddLine("// --- Entities placed in the editor -------------------------------------------");
    if (g.ImageObjects)
        g.Lines << "// Images go in as sprites (Sprite.new of the Bitmap): their x/y is the"
                << "// centre, which is where a sprite keeps its pivot.";
    g.Lines << "// Order: back layer to front layer, and inside each layer the order they"
            << "// were placed in. That is also the paint order of Draw.scene.";
    QStringList rows;
    TUniqueNames names;
    for (size_t li = 0; li < s.layers.size(); ++li) {
        const TSceneLayer& l = *s.layers[li];
        for (const auto& e : l.elements) {
            if (!isRow(l, *e)) continue;
            const QString name = SceneTrim(e->name);
            if (!name.isEmpty()) {
                const QString ident = SceneIdent(name).toUpper();
                const QString taken = names.Take(ident);
                g.NamedEntities.push_back({g.ROOM + "_I_" + taken, static_cast<int>(rows.size()),
                                           taken == ident ? QString() : CommentText(name)});
            }
            rows << entityRow(g, l, static_cast<int>(li), *e, false);
        }
    }
    g.EntityRows = static_cast<int>(rows.size());
    g.MarkEntityTable += emitPropsFunctions(g, g.MarkEntityTable);
    if (!rows.isEmpty()) {
        if (!g.AnyExtra())
            g.Lines << "// Each row is a SceneEntity, the struct of SceneRuntime.gen.kvo."
                    << "// Its fields, in order: name, tag, kind, res, x, y, w, h, angle, flipX,"
                    << "// flipY, frame, layer, body, coll, props.";
        g.EmitListLiteral(g.ROOM + "_ENTITIES", rows);
    } else {
        g.AddLine("var " + g.ROOM + "_ENTITIES = []");
    }
    g.AddLine("");
    g.MarkEntityTableEnd = static_cast<int>(g.Lines.size());
}

void emitDecorTable(TRoomGenContext& g) {
    if (!g.DecorRows) return;
    const TSceneDocument& s = *g.Scene;
    const int header = static_cast<int>(g.Lines.size());
    g.Lines << "// --- Decor placed in the editor ----------------------------------------------"
            << "// Rows of the layers marked Decor, back to front. They never enter the"
            << "// scene: " + g.Room + "Draw paints them in their layer, on screen, with its"
            << "// parallax. Same fields as " + g.EntityStruct() + "; tag, body and coll do not apply.";
    QStringList rows;
    for (size_t li = 0; li < s.layers.size(); ++li) {
        const TSceneLayer& l = *s.layers[li];
        if (l.kind != lkEntities || !l.isDecor) continue;
        for (const auto& e : l.elements)
            if (uSceneCodeGen::IsDecorRow(*e)) rows << entityRow(g, l, static_cast<int>(li), *e, true);
    }
    emitPropsFunctions(g, header);
    g.EmitListLiteral(g.ROOM + "_DECOR", rows);
    g.AddLine("");
}

void emitNamedIndex(TRoomGenContext& g) {
    if (g.NamedEntities.empty()) return;
    g.MarkNamedIndex = static_cast<int>(g.Lines.size());
    if (g.HasConstantIndex) return;  // the pruning writes it
    QStringList block;
    for (const auto& n : g.NamedEntities) {
        if (!n.Original.isEmpty()) block << "// " + n.Name + " is the entity \"" + n.Original + "\"";
        block << "const " + n.Name + " = " + QString::number(n.Row);
    }
    g.AddLine("// --- Index of every named entity inside the table ----------------------------");
    g.AddLine(block.join('\n'));
    g.AddLine("");
}

}  // namespace

bool TRoomGenContext::AnyExtra() const { return std::any_of(std::begin(Extras), std::end(Extras), [](bool b) { return b; }); }

void TRoomGenContext::AddConstantLine(const QString& name, const QString& line) {
    if (HasConstantIndex) ConstantIndex.push_back({name, static_cast<int>(Lines.size())});
    Lines << line;
}

void TRoomGenContext::EmitListLiteral(const QString& name, const QStringList& rows) {
    // Each row's own stack need counts, so a table of big rows starts its
    // appends earlier than the plain row limit.
    // The rows already built hold one slot each while the next one is made.
    int n = 0;
    while (n < rows.size() && n < ListLiteralRows && (n == 0 || n + rowSlots(rows[n]) <= ListLiteralSlots)) ++n;
    AddLine("var " + name + " = [");
    for (int i = 0; i < n; ++i) AddLine(i + 1 < n ? rows[i] + "," : rows[i]);
    AddLine("]");
    if (n >= rows.size()) return;
    AddLine("// More rows than a list literal can hold on the VM stack: the rest, one by one.");
    for (int i = n; i < rows.size(); ++i) {
        QString row = rows[i];
        int k = 0;
        while (k < row.size() && row[k].unicode() <= ' ') ++k;
        AddLine(name + ".append(" + row.mid(k) + ")");
    }
}

namespace uSceneCodeGen {

QStringList RoomVariableIdents(const TSceneDocument& scene) {
    QStringList out;
    TUniqueNames names;
    for (const auto& v : scene.variables) out << names.Take(VariableIdent(*v));
    return out;
}

TVariableRef VariableRefExpr(const TSceneDocument& scene, const QString& name) {
    TVariableRef r;
    r.Variable = FindVariableRef(&scene, name, r.IsGame);
    if (!r.Variable) {
        r.Error = r.IsGame ? "Game variable \"" + name + "\" does not exist"
                           : "Variable \"" + name + "\" does not exist in this room";
        return r;
    }
    if (r.IsGame) {
        r.Reference = "room.game." + VariableIdent(*r.Variable);
        return r;
    }
    const QStringList idents = RoomVariableIdents(scene);
    for (size_t i = 0; i < scene.variables.size(); ++i)
        if (scene.variables[i].get() == r.Variable) r.Reference = "room.vars." + idents[static_cast<int>(i)];
    return r;
}

QStringList SplitCodeLines(const QString& code) {
    QString text = code;
    text.remove(QChar(0));
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text.split('\n');
}

void NameRoomDocument(TSceneDocument& scene, const QString& relativePath) {
    scene.RelativePath = relativePath;
    if (SceneTrim(scene.name).isEmpty() || scene.name == "Scene") {
        QString file = QString(relativePath).replace('\\', '/');
        file = file.mid(file.lastIndexOf('/') + 1);
        const int dot = file.lastIndexOf('.');
        scene.name = dot > 0 ? file.left(dot) : file;
    }
}

QStringList RoomRuntimeClashes(const TSceneDocument& scene) {
    const QString r = SceneIdent(scene.name);
    const QStringList declared{r + "Room", r + "Vars", r + "Entity", r + "Load", r + "Update", r + "Resolve",
                               r + "Draw", r + "FollowCamera", r + "Zone", r + "Spawn", r + "Events"};
    QStringList clashes;
    for (const auto& piece : uSceneComponents::RuntimePieces())
        for (const QString& name : declared)
            if (ContainsIdentifier(piece.text, name) &&
                (piece.text.contains("struct " + name) || piece.text.contains("func " + name + "(")) && !clashes.contains(name))
                clashes << name;
    return clashes;
}

QString RoomSourceText(const TSceneDocument& scene, const QStringList* namesInUse) {
    TRoomGenContext g;
    g.Scene = &scene;
    g.Room = SceneIdent(scene.name);
    g.ROOM = g.Room.toUpper();
    g.HasConstantIndex = namesInUse != nullptr;
    gatherFacts(g);
    CollectMachines(g);
    CollectObjectCode(g);
    CollectSwitchableBehaviours(scene, g.Switchable);
    emitHeader(g);
    emitConstants(g);
    emitEntityStruct(g);
    emitRoomStruct(g);
    emitVars(g);
    emitEntityTable(g);
    emitDecorTable(g);
    emitNamedIndex(g);
    EmitLoader(g);
    if (g.Logic) {
        if (!g.Codes.isEmpty()) EmitObjectCode(g);
        if (!scene.prefabs.empty()) EmitTemplateSpawn(g);
        EmitMachines(g);
        EmitRoomRules(g);
        EmitOneFrame(g);
    }
    EmitResolve(g);
    EmitLayerStack(g);
    EmitFollowCamera(g);
    EmitZones(g);
    if (namesInUse) PruneRoomLines(g, *namesInUse);
    qsizetype size = 0;
    for (const QString& line : g.Lines) size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString& line : g.Lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

}  // namespace uSceneCodeGen
