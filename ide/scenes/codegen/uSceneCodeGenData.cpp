/*
 * Writes one room as a compact binary record, section by section in a fixed order that a loader
 * has to follow. WriteRoomRecord drives the pass: layers are planned first, because the collision
 * and paint sections refer to grids, tilesets and images by index. The sections share one writer,
 * which holds the first error, while lesser problems become messages and the part concerned is
 * left out. Feature keys are gathered along the way to tell which loader pieces the room needs.
 */
#include "scenes/codegen/uSceneCodeGenData.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/model/uSceneJsonRead.h"
#include "scenes/codegen/uSceneRoomGen.h"
#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"
#include "shell/uProjectManager.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cmath>

namespace uSceneCodeGen {
namespace {

const TProjectNode* NodeOf(std::int32_t id) {
    return (id >= 0 && ProjectManager) ? ProjectManager->FindNodeById(id) : nullptr;
}

QString RelativeText(const TProjectNode* node) { return QString(node->FilePathRelative).replace('\\', '/'); }

// A count the loader reads as one byte: more than 255 would shift everything
// after it, so it is an error rather than a wrapped count.
void PutCount(TSceneWorldWriter& w, qsizetype n, const QString& what) {
    if (n > 255) w.Record(what + " cannot go in the table");
    // For 300 rows the byte is 255, and the error recorded above makes WriteRoomRecord return
    // false.
    w.PutByte(static_cast<std::int32_t>(std::min<qsizetype>(n, 255)));
}

// A section whose length is filled in at its end.
struct TBlock {
    // Held by reference, so the writer must outlive the block. Wide picks a three-byte length
    // field, otherwise it has two bytes.
    TSceneWorldWriter& W;
    std::int32_t Start;
    bool Wide;
    TBlock(TSceneWorldWriter& w, bool wide) : W(w), Start(w.Position()), Wide(wide) {
        if (wide) W.Put24(0);
        else W.PutWord(0);
    }
    // Runs when the scope ends, also through a continue, so the scope has to close right after the
    // section's last byte. The length leaves out its own field: a narrow block begun at 100 and
    // ended at 112 holds 10.
    ~TBlock() {
        const std::int32_t length = W.Position() - Start - (Wide ? 3 : 2);
        if (Wide) W.Patch24(Start, length);
        else W.PatchWord(Start, length);
    }
};

std::int32_t NonNegative(std::int32_t v) { return v < 0 ? 0 : v; }

void PutColour(TSceneWorldWriter& w, std::int32_t colour) {
    w.Put24(static_cast<std::int32_t>(TColorToRGBValue(static_cast<std::uint32_t>(colour)) & 0xFFFFFF));
}

// A blank text is written as the single byte 255, which differs from a list that has no usable
// value (0). The list stops at 254 values so that its count can never be read as that mark. Parsed
// values 3, 300 and 7 give the bytes 2, 3, 7.
void PutValueList(TSceneWorldWriter& w, const QString& text) {
    if (SceneTrim(text).isEmpty()) {
        w.PutByte(255);
        return;
    }
    QString bad;
    std::vector<std::int32_t> values;
    for (std::int32_t v : uSceneTypes::ParseIntList(text, bad))
        if (v >= 0 && v <= 255 && values.size() < 254) values.push_back(v);
    w.PutByte(static_cast<std::int32_t>(values.size()));
    for (std::int32_t v : values) w.PutByte(v);
}

// Decides which elements become object rows. The row counts, the decor ranges and the entity
// indices of shown texts all rest on this test, so a differing condition in one of those places
// would shift the indices against the rows. Hidden elements get no row.
bool IsEntityKind(const TSceneElement& e) { return e.visible && (e.kind == ekSprite || e.kind == ekImage); }
bool IsEntityLayer(const TSceneLayer& l) { return l.kind == lkEntities && !l.isDecor; }
bool IsDecorLayer(const TSceneLayer& l) { return l.kind == lkEntities && l.isDecor; }

QString ElementResource(const TSceneElement& e) {
    return ResourcePath(e.resourceNodeID, e.kind == ekImage ? QString(".bmp") : QString());
}

// Writes a tag byte and then its payload: 0, 1 and 2 are nil, false and true with a zero word, 3
// is followed by a number and 4 by the text. The three words are compared trimmed, but a text is
// stored untrimmed.
void PutTypedValue(TSceneWorldWriter& w, const QString& value) {
    const QString t = SceneTrim(value);
    for (int type = 0; type < 3; ++type)
        if (SceneSameText(t, QStringList{"nil", "false", "true"}[type])) {
            w.PutByte(type);
            w.PutWord(0);
            return;
        }
    bool isInt = false;
    const int whole = value.toInt(&isInt);
    double number = whole;
    // A whole number is taken as it is and StrictNumber is not called; it only decides for what
    // toInt refuses, such as a fraction.
    if (isInt || StrictNumber(value, number)) {
        w.PutByte(3);
        w.PutNumber(number);
        return;
    }
    w.PutByte(4);
    w.PutText(value);
}

// One optional body field. When on, it sets its bit in the mask; kinds 1 and 2 also put a value
// after the mask, while kind 0 is carried by the bit alone.
struct TBodyField {
    bool on;
    int kind;  // 0 none, 1 number, 2 word
    double value;
};
using TBodyFields = std::array<TBodyField, 15>;

// The body field that "$spr.FIELD = LITERAL" sets, as its bit and what the
// table holds for it. A flag is on when it is not the sprite's default
// (rotates false, bullet true); Keep in room is the loader's, no sprite field.
bool BodyFieldLiteral(const QString& field, const QString& literal, int& bit, TBodyField& out) {
    bit = static_cast<int>(BodyFieldNames().indexOf(field));
    if (bit < 0 || field == "keep") return false;
    // Indexed by mask bit, so the order must match BodyFieldNames and the rows in BodyFields. A
    // wrong kind would write a value of another width and shift what follows it.
    static const std::array<int, 15> kinds = {0, 1, 1, 1, 1, 1, 1, 2, 2, 0, 1, 1, 1, 1, 0};
    out.kind = kinds[static_cast<size_t>(bit)];
    out.value = 0;
    if (out.kind == 0) {
        if (literal != "true" && literal != "false") return false;
        // For rotates, "false" compares false with false and is on; for bullet, "true" compares
        // true with true and is on.
        out.on = (literal == "true") == (field == "bullet");
        return true;
    }
    out.on = true;
    if (!StrictNumber(literal, out.value)) return false;
    // A word field takes only whole numbers from 0 to 65535, so 2.5 or -1 is refused and the line
    // does not count as a constant setting.
    return out.kind == 1 || (out.value == std::floor(out.value) && out.value >= 0 && out.value <= 65535);
}

// The body fields in mask-bit order; a real value differs from its default
// when it prints differently. A behaviour of the object whose init code sets
// one to a constant gives it that value, as its code does after the object's.
TBodyFields BodyFields(const TSceneDocument& scene, const TSceneElement& e) {
    // Equal numbers print alike, so only a different one needs its text.
    const auto differs = [](double value, double def) { return value != def && NumberText(value) != NumberText(def); };
    TBodyFields fields = {{
        {!e.rotates, 0, 0},
        {differs(e.EffectiveMass(), 1), 1, e.EffectiveMass()},
        {differs(e.EffectiveFriction(), 0), 1, e.EffectiveFriction()},
        {differs(e.EffectiveElasticity(), 0.5), 1, e.EffectiveElasticity()},
        {differs(e.EffectiveGravityScale(), 1), 1, e.EffectiveGravityScale()},
        {differs(e.EffectiveDamping(), 0), 1, e.EffectiveDamping()},
        {differs(e.EffectiveAngularDamping(), 0), 1, e.EffectiveAngularDamping()},
        {e.EffectiveCategory() != 1, 2, double(e.EffectiveCategory())},
        {e.EffectiveCollideWith() != 65535, 2, double(e.EffectiveCollideWith())},
        {e.IsBullet(), 0, 0},
        {differs(e.EffectiveVX(), 0), 1, e.EffectiveVX()},
        {differs(e.EffectiveVY(), 0), 1, e.EffectiveVY()},
        {differs(e.spin, 0), 1, e.spin},
        {differs(e.EffectiveAngularVel(), 0), 1, e.EffectiveAngularVel()},
        {e.keepInRoom, 0, 0},
    }};
    // Components are taken in their stored order and their lines from top to bottom, each
    // replacing what stood in the field. An object with mass 3 and a behaviour that sets the
    // constant 2 is written with 2.
    for (const auto& placed : e.components) {
        const int number = BehaviourNumber(placed->kind);
        if (!placed->enabled || number < 0) continue;
        const TSceneComponentDef& def = uSceneComponents::BehaviourDefs()[static_cast<size_t>(number)];
        // In a room without physics, the constants of a behaviour that needs it do not reach the
        // table.
        if (def.InitCode.isEmpty() || (def.NeedsPhysics && !scene.physicsEnabled)) continue;
        for (const QString& line : def.InitCode.split('\n')) {
            QString field, value;
            int bit = -1;
            TBodyField set{};
            if (SpriteFieldLine(line, field, value) && BodyFieldLiteral(field, value, bit, set))
                fields[static_cast<size_t>(bit)] = set;
        }
    }
    return fields;
}

// Writes a length byte, the mask and the values, or just a zero byte when no field is on. Mask and
// values both come from BodyFields, which keeps the bits and the values in step.
void PutBodyFields(TSceneWorldWriter& w, const TSceneDocument& s, const TSceneElement& e) {
    const std::int32_t mask = BodyFieldMask(s, e);
    const std::int32_t lengthAt = w.Position();
    w.PutByte(0);
    if (mask == 0) return;
    w.PutWord(mask);
    PutBodyFieldValues(w, s, e);
    // The length covers the mask and the values but not itself: with only a category set, that is
    // 2 + 2 = 4.
    w.PatchByte(lengthAt, w.Position() - lengthAt - 1);
}

// Entities and decor share one row layout up to the properties. Decor writes an empty tag, body
// type 0 and no collider in those places, and leaves out the body fields at the end, so a reader
// must know which of the two it is reading.
void PutObject(TSceneWorldWriter& w, const TSceneDocument& s, const TSceneElement& e, std::int32_t layerIndex, bool decor,
               const QStringList& commonSprites) {
    const QString resource = ElementResource(e);
    w.PutText(e.name);
    w.PutText(decor ? QString() : e.tag);
    std::int32_t bits = e.kind == ekImage ? 1 : 0;
    // Bit 2 marks a resource that is in the list of common sprites; an empty resource never gets
    // it.
    if (!resource.isEmpty() && commonSprites.contains(resource)) bits |= 2;
    w.PutByte(bits);
    w.PutText(resource);
    // An image is stored by its corner and written by its centre: x 10 and w 24 give 22. Sprites
    // already hold the position that is written.
    w.PutNumber(e.kind == ekImage ? e.x + e.w / 2 : e.x);
    w.PutNumber(e.kind == ekImage ? e.y + e.h / 2 : e.y);
    w.PutWord(NonNegative(e.w));
    w.PutWord(NonNegative(e.h));
    w.PutNumber(e.angle);
    w.PutBool(e.flipX);
    w.PutBool(e.flipY);
    w.PutWord(NonNegative(e.frame));
    // Indices start at 0, so 255 is the 256th layer and the last one that fits the byte.
    if (layerIndex > 255) w.Record("an object on a layer past the 256th cannot go in the table");
    w.PutByte(layerIndex);
    w.PutByte(decor ? 0 : e.bodyType);
    if (decor) w.PutByte(0);
    else PutCollider(w, e);
    std::vector<const TSceneValues::TEntry*> props;
    for (const auto& p : e.props.Items)
        if (!p.Name.isEmpty()) props.push_back(&p);
    PutCount(w, static_cast<qsizetype>(props.size()), "an object with more than 255 properties");
    for (const TSceneValues::TEntry* p : props) {
        // The property's name is added only to an error that this property caused. An error from
        // an earlier part keeps its own text.
        const bool clean = w.FirstError().isEmpty();
        w.PutText(p->Name);
        PutTypedValue(w, p->Value);
        if (clean && !w.FirstError().isEmpty()) w.ExtendError(QString(" (property \"%1\")").arg(p->Name));
    }
    if (!decor) PutBodyFields(w, s, e);
}

void PutShapes(TSceneWorldWriter& w, const TSceneLayer& layer) {
    std::vector<const TSceneElement*> shapes;
    for (const auto& e : layer.elements)
        if (e->IsDrawnShape()) shapes.push_back(e.get());
    PutCount(w, static_cast<qsizetype>(shapes.size()), QString("Layer \"%1\": more than 255 drawn shapes").arg(layer.name));
    for (const TSceneElement* e : shapes) {
        const std::int32_t kind = e->DrawnShapeKind();
        w.PutByte(kind);
        PutColour(w, e->shapeColor);
        // Sizes are at least 1, and they are doubles so that halving an odd size keeps its
        // fraction.
        const double sw = std::max(1, e->w), sh = std::max(1, e->h);
        // The kind decides what the four numbers mean: centre and half sizes for 1, two end points
        // for 2, corner and size otherwise. For x 10 and w 5, the horizontal pair is 12.5 and 2.5,
        // or 10 and 15, or 10 and 5.
        if (kind == 1) {
            w.PutNumber(e->x + sw / 2);
            w.PutNumber(e->y + sh / 2);
            w.PutNumber(sw / 2);
            w.PutNumber(sh / 2);
        } else if (kind == 2) {
            w.PutNumber(e->x);
            w.PutNumber(e->y);
            w.PutNumber(e->x + sw);
            w.PutNumber(e->y + sh);
        } else {
            w.PutNumber(e->x);
            w.PutNumber(e->y);
            w.PutNumber(sw);
            w.PutNumber(sh);
        }
        w.PutBool(e->shapeFilled);
    }
}

// The tile, image and decor paint steps all contain this run of six values, so a change in its
// order or width changes all three.
void PutMotion(TSceneWorldWriter& w, const TSceneLayer& l) {
    w.PutSignedWord(l.offsetX);
    w.PutSignedWord(l.offsetY);
    w.PutNumber(l.parallaxX);
    w.PutNumber(l.parallaxY);
    w.PutNumber(l.scrollSpeedX);
    w.PutNumber(l.scrollSpeedY);
}

// Returns the low camera limit of one axis and hands back the high one through the reference. Mode
// 2 takes the limits stored in the scene; other modes have CameraRange work them out.
std::int32_t CameraLow(const TSceneDocument& s, bool vertical, std::int32_t& high) {
    std::int32_t low = 0;
    if ((vertical ? s.modeY : s.modeX) == 2) {
        low = vertical ? s.minY : s.minX;
        high = vertical ? s.maxY : s.maxX;
    } else {
        s.CameraRange(vertical, low, high);
    }
    return low;
}

// The record refers to the followed object by name, so an element with a blank name counts as
// none. So does one on a decor layer, or an id that is no longer in the scene.
const TSceneElement* FollowedElement(const TSceneDocument& s) {
    if (s.followId <= 0) return nullptr;
    TSceneLayer* layer = nullptr;
    const TSceneElement* e = s.FindElement(s.followId, &layer);
    if (!e || SceneTrim(e->name).isEmpty() || (layer && IsDecorLayer(*layer))) return nullptr;
    return e;
}

void PutHead(TSceneWorldWriter& w, const TSceneDocument& s, QStringList* keys) {
    w.PutWord(s.worldWidth);
    w.PutWord(s.worldHeight);
    w.PutWord(s.viewWidth);
    w.PutWord(s.viewHeight);
    w.PutText(ResourcePath(s.musicNodeID, ".kmu"));
    PutColour(w, s.backgroundColor);
    w.PutBool(s.physicsEnabled);
    // Physics, bounds and follow data are optional: the flag is written first and the fields only
    // when it is true, so a reader has to branch on the flag before it goes on.
    if (s.physicsEnabled) {
        AddDataKey(keys, "@data.phys");
        w.PutNumber(s.gravity);
        // Kept to what one byte holds, and at least one: 0 becomes 1 and 300 becomes 255.
        w.PutByte(std::clamp(s.iters, 1, 255));
        w.PutWord(NonNegative(s.stepRate));
    }
    w.PutBool(s.useBounds);
    if (s.useBounds) {
        AddDataKey(keys, "@data.bounds");
        std::int32_t hx = 0, hy = 0;
        const std::int32_t lx = CameraLow(s, false, hx), ly = CameraLow(s, true, hy);
        // The order is both low limits and then both high ones, not low and high per axis.
        for (std::int32_t v : {lx, ly, hx, hy}) w.PutSignedWord(v);
    }
    w.PutByte(s.modeX);
    w.PutByte(s.modeY);
    const TSceneElement* followed = FollowedElement(s);
    w.PutBool(followed != nullptr);
    if (followed) {
        AddDataKey(keys, "@data.follows");
        w.PutText(followed->name);
        w.PutNumber(s.smooth);
    }
}

// Where each layer's grid went, as the first pass over the layers found it.
struct TGrids {
    std::vector<std::int32_t> LayerGrid;  // per layer, -1 without a grid
    // Per layer, an index into Tilesets; 255 stands for no tileset.
    std::vector<std::int32_t> LayerTileset;
    // Tilesets and Images hold each path once, but Files has one entry per grid, so a map used on
    // two layers is in it twice.
    QStringList Tilesets, Images, Files;
    // The grid index of the scene map, or 255 when no layer supplies one.
    std::int32_t SceneMap = 255;
};

TGrids PlanLayers(const TSceneDocument& s, QStringList& messages) {
    TGrids g;
    for (const auto& l : s.layers) {
        // The defaults are pushed before any continue, which keeps both vectors parallel to the
        // scene's layers even for layers that are left out.
        g.LayerGrid.push_back(-1);
        g.LayerTileset.push_back(255);
        if (l->kind == lkImage) {
            const QString p = ResourcePath(l->imageNodeID, ".bmp");
            if (!p.isEmpty() && !g.Images.contains(p)) g.Images << p;
        }
        if (!IsMappedTileLayer(*l)) continue;
        bool tiles = false, cells = false;
        QString reason;
        if (!ReadTileMapMode(l->tilemapNodeID, tiles, cells, reason)) {
            messages << QString("Layer \"%1\": %2. It is left out.").arg(l->name, reason);
            continue;
        }
        if (!tiles) {
            messages << QString("Layer \"%1\": its map has cell values and no tiles. It is left out.").arg(l->name);
            continue;
        }
        // The index is taken before the file is appended, so the first grid gets 0.
        g.LayerGrid.back() = static_cast<std::int32_t>(g.Files.size());
        g.Files << TilemapDataPath(l->tilemapNodeID, false);
        const QString tileset = TilesetBitmapPath(l->tilemapNodeID);
        if (!tileset.isEmpty()) {
            if (!g.Tilesets.contains(tileset)) g.Tilesets << tileset;
            g.LayerTileset.back() = static_cast<std::int32_t>(g.Tilesets.indexOf(tileset));
        }
        // Reached only by layers that got a grid. If several are marked as the scene map, the last
        // one counts.
        if (l->isSceneMap) g.SceneMap = g.LayerGrid.back();
    }
    return g;
}

void PutLayers(TSceneWorldWriter& w, const TSceneDocument& s, const TGrids& g, QStringList* keys) {
    PutCount(w, g.Tilesets.size(), "more than 255 tilesets");
    for (const QString& t : g.Tilesets) w.PutText(t);
    PutCount(w, g.Images.size(), "more than 255 images");
    for (const QString& t : g.Images) w.PutText(t);
    PutCount(w, g.Files.size(), "more than 255 tile layers");
    for (size_t i = 0; i < s.layers.size(); ++i) {
        // Both passes walk the layers in the same order, so the rows written here stand at the
        // indices that PlanLayers gave out.
        if (g.LayerGrid[i] < 0) continue;
        const TSceneLayer& l = *s.layers[i];
        w.PutText(g.Files[g.LayerGrid[i]]);
        w.PutByte(g.LayerTileset[i]);
        w.PutSignedWord(l.offsetX);
        w.PutSignedWord(l.offsetY);
        w.PutBool(l.wrapX);
        w.PutBool(l.wrapY);
        if (l.offsetX != 0 || l.offsetY != 0 || l.wrapX || l.wrapY) AddDataKey(keys, "@data.gridpos");
    }
    w.PutByte(g.SceneMap);
}

// Counts the mapped tile layers in front of the given one, or gives -1 when it is not in the
// scene. It goes by IsMappedTileLayer alone, so a layer whose map PlanLayers rejects still takes a
// number here; these numbers are therefore not LayerGrid indices.
std::int32_t MappedLayerIndex(const TSceneDocument& s, const TSceneLayer* layer) {
    std::int32_t n = 0;
    for (const auto& l : s.layers) {
        if (l.get() == layer) return n;
        if (IsMappedTileLayer(*l)) ++n;
    }
    return -1;
}

void PutCollision(TSceneWorldWriter& w, const TSceneDocument& s, const TGrids& g, QStringList& messages,
                  QStringList* keys) {
    QString file;
    std::int32_t unused = -1;
    CollisionSource(s, file, unused);
    bool has = !file.isEmpty();
    // The map must hold the kind of data the room collides by: tiles for collision by tile number,
    // cell values otherwise. If it does not, a message is added and the section shrinks to a
    // single false.
    if (has) {
        bool tiles = false, cells = false;
        QString reason;
        if (!ReadTileMapMode(s.collisionMapNodeID, tiles, cells, reason)) {
            messages << "Collision map: " + reason + ". The room has no collision.";
            has = false;
        } else if (s.collisionFromTiles && !tiles) {
            messages << "Collision map: it collides by tile number and its map has no tiles. The room has no collision.";
            has = false;
        } else if (!s.collisionFromTiles && !cells) {
            messages << "Collision map: its map has tiles and no cell values. The room has no collision.";
            has = false;
        }
    }
    w.PutBool(has);
    if (!has) return;
    const TSceneLayer* layer = s.CollisionMapLayer();
    std::int32_t grid = -1;
    for (size_t i = 0; layer && i < s.layers.size(); ++i)
        if (s.layers[i].get() == layer) grid = g.LayerGrid[i];
    // Collision by tile number can reuse a grid that PutLayers has already written, and then only
    // its index is stored. Without such a grid the path of the data file is written instead.
    const bool fromLayer = s.collisionFromTiles && grid >= 0;
    if (fromLayer) {
        w.PutByte(1);
        w.PutByte(grid);
    } else {
        AddDataKey(keys, "@data.collmap");
        w.PutByte(0);
        w.PutText(file);
    }
    PutValueList(w, s.solidValues);
    PutValueList(w, s.platformValues);
    QString bad;
    // The key is asked for only when a platform value from 0 to 255 is present, the range that
    // PutValueList keeps.
    for (std::int32_t v : uSceneTypes::ParseIntList(s.platformValues, bad))
        if (v >= 0 && v <= 255) AddDataKey(keys, "@data.plat");
    // A reused grid already carries its layer's offset from PutLayers, so zeros go here; a
    // separate file needs the offset of its layer.
    const std::int32_t ox = (!fromLayer && layer) ? layer->offsetX : 0;
    const std::int32_t oy = (!fromLayer && layer) ? layer->offsetY : 0;
    if (ox != 0 || oy != 0) AddDataKey(keys, "@data.collpos");
    w.PutSignedWord(ox);
    w.PutSignedWord(oy);
}

bool HasDrawnShape(const TSceneLayer& l) {
    for (const auto& e : l.elements)
        if (e->IsDrawnShape()) return true;
    return false;
}

qsizetype DecorRows(const TSceneLayer& l) {
    qsizetype n = 0;
    for (const auto& e : l.elements) n += IsEntityKind(*e) ? 1 : 0;
    return n;
}

// A "Show a variable" of the room and, when its object is an entity fixed on
// screen with the text, the entity's index (65535: none).
struct TShownText {
    const TSceneElement* Element;
    const TSceneComponent* Show;
    const TSceneVariable* Variable;
    std::int32_t Entity;
};

std::vector<TShownText> ShownTexts(const TSceneDocument& s, QStringList& messages) {
    std::vector<TShownText> list;
    std::int32_t entity = 0;
    for (const auto& l : s.layers) {
        if (l->kind != lkEntities) continue;
        for (const auto& e : l->elements) {
            const bool isEntity = IsEntityLayer(*l) && IsEntityKind(*e);
            if (const TSceneComponent* show = ShowVarComponent(*e)) {
                const QString name = SceneTrim(ShowVarValue(*show, "variable"));
                bool isGame = false;
                // A blank or unknown variable name leaves v null, and the text is skipped without
                // a message.
                const TSceneVariable* v = name.isEmpty() ? nullptr : FindVariableRef(&s, name, isGame);
                if (v && !isGame)
                    messages << "\"Show a variable\" on " + name + " does not run as data yet: only game variables do.";
                else if (v)
                    list.push_back({e.get(), show, v, isEntity && ShowVarFixed(*show) ? entity : 65535});
            }
            // Advances for each entity, with or without a text, so that the number equals the
            // object's row in PutObjects. With three entities and a fixed text on the last, the
            // index is 2.
            if (isEntity) ++entity;
        }
    }
    return list;
}

// The texts, over everything: the last paint step.
void PutShownTexts(TSceneWorldWriter& w, const std::vector<TShownText>& texts, QStringList* keys) {
    w.PutByte(5);
    TBlock block(w, false);
    PutCount(w, static_cast<qsizetype>(texts.size()), "more than 255 \"Show a variable\" texts");
    for (const TShownText& t : texts) {
        w.PutNumber(t.Element->x);
        w.PutNumber(t.Element->y);
        const QString label = ShowVarValue(*t.Show, "label");
        // A label gets a blank behind it to part it from the value: "Score" is written as "Score
        // ".
        w.PutText(label.isEmpty() ? QString() : label + " ");
        w.PutText(t.Variable->name);
        // Types 2 and 3 keep their number; the others are written as 0.
        w.PutByte(t.Variable->type == 2 || t.Variable->type == 3 ? t.Variable->type : 0);
        w.Put24(ShowVarColour(*t.Show));
        w.PutBool(ShowVarFixed(*t.Show));
        w.PutWord(t.Entity);
        if (t.Entity != 65535) AddDataKey(keys, "@data.showsprite");
    }
    AddDataKey(keys, "@data.showvar");
}

void PutPaintSteps(TSceneWorldWriter& w, const TSceneDocument& s, const TGrids& g, QStringList& messages,
                   QStringList* keys) {
    const std::vector<TShownText> texts = ShownTexts(s, messages);
    // The scene map step is written in each record: at its own layer when there is one, otherwise
    // near the end. That is why it is counted here only when no layer supplies it.
    qsizetype count = (g.SceneMap == 255 ? 1 : 0) + (texts.empty() ? 0 : 1);
    // The number of steps goes in front of them, so this loop has to count by the same conditions
    // as the writing loop below. A step added to one loop only would make the count wrong.
    for (size_t i = 0; i < s.layers.size(); ++i) {
        const TSceneLayer& l = *s.layers[i];
        if (g.LayerGrid[i] >= 0) ++count;
        else if (l.kind == lkImage && !ResourcePath(l.imageNodeID, ".bmp").isEmpty()) ++count;
        else if (IsEntityLayer(l) && HasDrawnShape(l)) ++count;
        else if (IsDecorLayer(l) && (DecorRows(l) > 0 || HasDrawnShape(l))) ++count;
    }
    PutCount(w, count, "more than 255 paint steps");
    qsizetype decorFrom = 0;
    for (size_t i = 0; i < s.layers.size(); ++i) {
        const TSceneLayer& l = *s.layers[i];
        if (g.LayerGrid[i] >= 0) {
            if (g.LayerGrid[i] == g.SceneMap) {
                w.PutByte(0);
                // An empty block: this step consists of its tag and a length of 0.
                TBlock block(w, false);
                continue;
            }
            w.PutByte(1);
            TBlock block(w, false);
            w.PutByte(g.LayerGrid[i]);
            PutMotion(w, l);
        } else if (l.kind == lkImage) {
            const QString p = ResourcePath(l.imageNodeID, ".bmp");
            if (p.isEmpty()) continue;
            w.PutByte(2);
            TBlock block(w, false);
            w.PutByte(static_cast<std::int32_t>(g.Images.indexOf(p)));
            PutMotion(w, l);
            w.PutBool(l.wrapX);
            w.PutBool(l.wrapY);
        } else if (IsEntityLayer(l) && HasDrawnShape(l)) {
            w.PutByte(3);
            TBlock block(w, false);
            PutShapes(w, l);
        } else if (IsDecorLayer(l)) {
            const qsizetype rows = DecorRows(l);
            if (rows > 0 || HasDrawnShape(l)) {
                w.PutByte(4);
                TBlock block(w, false);
                PutMotion(w, l);
                // The decor rows of this layer as a half-open range into the decor list of
                // PutObjects. Two layers with 2 and 3 rows get 0 to 2 and 2 to 5.
                w.PutWord(static_cast<std::int32_t>(decorFrom));
                w.PutWord(static_cast<std::int32_t>(decorFrom + rows));
                PutShapes(w, l);
            }
            decorFrom += rows;
        }
    }
    if (g.SceneMap == 255) {
        w.PutByte(0);
        TBlock block(w, false);
    }
    if (!texts.empty()) PutShownTexts(w, texts, keys);
}

void PutObjects(TSceneWorldWriter& w, const TSceneDocument& s, const QStringList& common, QStringList* keys) {
    qsizetype entities = 0;
    for (const auto& l : s.layers)
        if (IsEntityLayer(*l))
            for (const auto& e : l->elements) entities += IsEntityKind(*e) ? 1 : 0;
    // The number of entities comes before their rows, so this count and the loop below must select
    // the same elements.
    w.PutWord(static_cast<std::int32_t>(entities));
    for (size_t i = 0; i < s.layers.size(); ++i) {
        if (!IsEntityLayer(*s.layers[i])) continue;
        for (const auto& e : s.layers[i]->elements) {
            if (!IsEntityKind(*e)) continue;
            if (e->useCollider) AddDataKey(keys, "@data.collider");
            // The index is the layer's place among all layers of the scene, not among the entity
            // layers.
            PutObject(w, s, *e, static_cast<std::int32_t>(i), false, common);
        }
    }
    // Stays open to the end of the function, so its length spans the decor count and all decor
    // rows.
    TBlock block(w, true);
    qsizetype rows = 0;
    for (const auto& l : s.layers)
        if (IsDecorLayer(*l)) rows += DecorRows(*l);
    w.PutWord(static_cast<std::int32_t>(rows));
    for (size_t i = 0; i < s.layers.size(); ++i) {
        if (!IsDecorLayer(*s.layers[i])) continue;
        for (const auto& e : s.layers[i]->elements)
            if (IsEntityKind(*e)) PutObject(w, s, *e, static_cast<std::int32_t>(i), true, common);
    }
}

// Gathers shapes and markers from layers of every kind, hidden ones included, since visibility is
// not tested here. The wide block in front gives the length of the whole section.
void PutZones(TSceneWorldWriter& w, const TSceneDocument& s) {
    TBlock block(w, true);
    std::vector<const TSceneElement*> zones;
    for (const auto& l : s.layers)
        for (const auto& e : l->elements)
            if (e->kind == ekShape || e->kind == ekMarker) zones.push_back(e.get());
    w.PutWord(static_cast<std::int32_t>(zones.size()));
    static const QStringList shapeNames = {"rect", "ellipse", "line"};
    for (const TSceneElement* e : zones) {
        w.PutText(e->name);
        w.PutText(e->tag);
        w.PutText(e->kind == ekShape ? "shape" : "marker");
        // A shape number outside 0 to 2 is written as "rect".
        w.PutText(e->shapeKind >= 0 && e->shapeKind < 3 ? shapeNames[e->shapeKind] : QString("rect"));
        w.PutNumber(e->x);
        w.PutNumber(e->y);
        w.PutWord(NonNegative(e->w));
        w.PutWord(NonNegative(e->h));
        PutColour(w, e->shapeColor);
        w.PutBool(e->shapeFilled);
    }
}

}  // namespace

void AddDataKey(QStringList& keys, const QString& key) {
    // Most keys come again exactly as they were: that test is cheap.
    if (keys.contains(key)) return;
    // These keys carry text behind the prefix in which case can matter. They are compared exactly,
    // because AddFeature ignores ASCII case and would keep only one of two texts that differ in
    // case.
    if (key.startsWith("@data.call:") || key.startsWith("@data.code:")) {
        if (!keys.contains(key)) keys << key;
    } else {
        AddFeature(keys, key);
    }
}

void AddDataKey(QStringList* keys, const QString& key) {
    // A null list means that the caller gathers no keys, and nothing is done.
    if (keys) AddDataKey(*keys, key);
}

void PutCollider(TSceneWorldWriter& w, const TSceneElement& e) {
    w.PutBool(e.useCollider);
    if (!e.useCollider) return;
    w.PutSignedWord(e.colliderX);
    w.PutSignedWord(e.colliderY);
    // The size is raised to at least 1, while the offsets above may be negative.
    w.PutSignedWord(std::max(1, e.colliderW));
    w.PutSignedWord(std::max(1, e.colliderH));
}

bool IsBodyFieldLiteral(const QString& field, const QString& literal) {
    int bit = -1;
    TBodyField unused{};
    return BodyFieldLiteral(field, literal, bit, unused);
}

// Writes bare values in rising bit order with nothing to tell them apart, so a reader needs the
// mask from BodyFieldMask first. Flags are skipped because their bit says it all.
void PutBodyFieldValues(TSceneWorldWriter& w, const TSceneDocument& scene, const TSceneElement& element) {
    for (const TBodyField& f : BodyFields(scene, element)) {
        if (!f.on || f.kind == 0) continue;
        if (f.kind == 1) w.PutNumber(f.value);
        else w.PutWord(static_cast<std::int32_t>(f.value));
    }
}

// Lists the entities in the order of their rows in PutObjects, so a position here is also a row
// index. The pointers belong to the scene and last only as long as its elements do.
std::vector<const TSceneElement*> RoomEntities(const TSceneDocument& scene) {
    std::vector<const TSceneElement*> list;
    for (const auto& l : scene.layers)
        if (IsEntityLayer(*l))
            for (const auto& e : l->elements)
                if (IsEntityKind(*e)) list.push_back(e.get());
    return list;
}

std::int32_t BodyFieldMask(const TSceneDocument& scene, const TSceneElement& element) {
    std::int32_t mask = 0;
    const TBodyFields fields = BodyFields(scene, element);
    for (int bit = 0; bit < 15; ++bit)
        if (fields[static_cast<size_t>(bit)].on) mask |= 1 << bit;
    return mask;
}

QString RoomIndexName(const TSceneDocument& scene) {
    // The file name comes first, then the relative path, and the scene's own name only when both
    // are empty. Only the last extension is cut off: "rooms\cave.v2.json" gives "cave.v2".
    const QString file = !scene.FileName.isEmpty() ? scene.FileName : scene.RelativePath;
    if (file.isEmpty()) return scene.name;
    return QFileInfo(QString(file).replace('\\', '/')).completeBaseName();
}

bool IsMappedTileLayer(const TSceneLayer& layer) {
    // A layer whose map has no data path counts as unmapped, and PlanLayers passes over it without
    // a message.
    return layer.kind == lkTiles && layer.tilemapNodeID >= 0 && !TilemapDataPath(layer.tilemapNodeID, false).isEmpty();
}

bool ReadTileMapMode(std::int32_t nodeId, bool& hasTiles, bool& hasCellValues, QString& reason) {
    hasTiles = hasCellValues = false;
    reason.clear();
    const TProjectNode* node = NodeOf(nodeId);
    if (!node) {
        reason = "its map is not in the project";
        return false;
    }
    const QString relative = RelativeText(node);
    // NodeFilePath keeps the read inside the project: a path leading out
    // counts as missing.
    const QString file = NodeFilePath(node);
    if (file.isEmpty()) {
        reason = "its map " + relative + " does not exist";
        return false;
    }
    TSceneJson root;
    try {
        bool exists = false;
        root = uSceneTypes::ParseJSON(uSceneJson::ReadFileBytes(file, exists, JsonReader::TileMap));
        if (!exists) {
            reason = "its map " + relative + " does not exist";
            return false;
        }
    } catch (const EIdeError& e) {
        reason = "its map " + relative + " cannot be read: " + e.Message;
        return false;
    } catch (const std::exception& e) {
        reason = "its map " + relative + " cannot be read: " + QString::fromUtf8(e.what());
        return false;
    }
    if (!root.is_object()) {
        reason = "its map " + relative + " is not valid JSON";
        return false;
    }
    const auto mode = root.find("mode");
    // A missing mode, or one that is not a string, is read as "tiles".
    const QString m = (mode != root.end() && mode->is_string()) ? QString::fromStdString(mode->get<std::string>())
                                                                : QString("tiles");
    hasTiles = m != "collision" && m != "cellvalues_only";
    // "tiles" gives tiles only, "tiles_collision" gives both and "collision" gives cell values
    // only. An unknown mode counts as tiles only.
    hasCellValues = m == "tiles_collision" || m == "tiles_cellvalues" || !hasTiles;
    return true;
}

// Gives the path of the collision data and, for collision by tile number, the index of the mapped
// layer that shows the map. The layer stays -1 for cell values, for an empty path and when no
// mapped layer fits.
void CollisionSource(const TSceneDocument& scene, QString& path, std::int32_t& layer) {
    path = TilemapDataPath(scene.collisionMapNodeID, !scene.collisionFromTiles);
    layer = -1;
    if (path.isEmpty() || !scene.collisionFromTiles) return;
    if (const TSceneLayer* l = scene.CollisionMapLayer(); l && IsMappedTileLayer(*l)) layer = MappedLayerIndex(scene, l);
}

void CollectRoomSprites(const TSceneDocument& scene, QStringList& list) {
    list.clear();
    for (const auto& l : scene.layers) {
        if (l->kind != lkEntities) continue;
        for (const auto& e : l->elements) {
            if (!IsEntityKind(*e)) continue;
            const QString p = ElementResource(*e);
            if (!p.isEmpty() && !list.contains(p)) list << p;
        }
    }
}

// Called once per room with the same list and counter, which must start at 0: the first room fills
// the list and each later one removes what it does not place. Rooms with A, B and then B, C leave
// B.
void IntersectRoomSprites(const TSceneDocument& scene, QStringList& common, std::int32_t& rooms) {
    QStringList placed;
    CollectRoomSprites(scene, placed);
    if (rooms == 0) {
        common = placed;
    } else {
        // Runs backwards so that a removal does not move the entries still to be visited.
        for (qsizetype i = common.size() - 1; i >= 0; --i)
            if (!placed.contains(common[i])) common.removeAt(i);
    }
    ++rooms;
}

void FinishCommonSprites(QStringList& list, std::int32_t rooms) {
    // After a single room the list would hold all of its sprites, though nothing is shared yet, so
    // it is emptied.
    if (rooms < 2) list.clear();
}

// Writes the sections in the order in which they have to be read, so moving a call changes the
// format. On false the writer still holds the bytes written so far, and the caller has to test the
// result before using them.
bool WriteRoomRecord(TSceneWorldWriter& writer, const TSceneDocument& scene, QStringList& messages,
                     QStringList* keys, const QStringList& commonSprites) {
    PutHead(writer, scene, keys);
    const TGrids grids = PlanLayers(scene, messages);
    PutLayers(writer, scene, grids, keys);
    PutCollision(writer, scene, grids, messages, keys);
    PutPaintSteps(writer, scene, grids, messages, keys);
    PutObjects(writer, scene, commonSprites, keys);
    {
        // The braces end the block here, which fills in its length before the next section begins.
        TBlock start(writer, true);
        WriteStartActions(writer, scene, messages);
    }
    {
        TBlock rules(writer, true);
        WriteRules(writer, scene, messages, keys);
    }
    PutZones(writer, scene);
    WriteObjectPrograms(writer, scene, messages, keys);
    const QString code = SceneTrim(scene.creationCode);
    writer.PutBool(!code.isEmpty());
    // Character 1 parts the room's name from its code within the key, and the record itself holds
    // only the flag.
    if (!code.isEmpty()) AddDataKey(keys, "@data.code:" + RoomIndexName(scene) + QChar(1) + code);
    return writer.FirstError().isEmpty();
}
}  // namespace uSceneCodeGen
