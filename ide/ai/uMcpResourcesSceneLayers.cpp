// The room's settings and its layers as the scene tools change them. Both
// refuse a key they do not know.
#include "ai/uMcpResourcesSceneEdit.h"

#include "scenes/editor/uSceneAssets.h"
#include "scenes/model/uSceneTypes.h"
#include "shell/uProjectManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Writes the arguments of a tool call into the settings of a room and into its list of layers.
// Fields are written one by one as they are checked, so an error half way leaves the earlier ones
// changed and the caller has to roll the document back. Adding and changing a layer share
// ApplyLayerFields; changing and removing one first find it with LayerIndexArg. Callers count
// layers from 1 at the back, while doc.layers counts from 0. Moving or removing a layer shifts the
// indexes, so doc.editorLayer is worked out again from the layer's pointer.
QString WholeRangeText(const QString& key, double low, double high) {
    return key + " must be a whole number between " + NumberText(low) + " and " + NumberText(high) + ".";
}

// A whole-number setting: false with the range text.
bool WholeSetting(const McpJson& v, const char* key, double low, double high, std::int32_t& out, QString& error) {
    // The value goes through 64 bits and is narrowed only after the range test. The bounds passed
    // in this file all fit 32 bits, so the cast loses nothing, and out keeps its old value on a
    // refusal.
    std::int64_t n = 0;
    if (!WholeInRange(v, low, high, n)) {
        error = WholeRangeText(key, low, high);
        return false;
    }
    out = static_cast<std::int32_t>(n);
    return true;
}

// A resource named by a text, or "" for none (-1).
bool NodeSetting(const McpJson& v, std::uint32_t kinds, const QString& noun, const QString& kindText,
                 std::int32_t& id, QString& error) {
    if (!v.is_string()) {
        error = kindText;
        return false;
    }
    // The text is trimmed first, so one made of spaces also means none and stores -1.
    const QString text = QString::fromStdString(v.get<std::string>()).trimmed();
    if (text.isEmpty()) {
        id = -1;
        return true;
    }
    // kinds is a bit mask with one bit per kind of node, which is why callers pass 1u << pntMusic
    // and not the kind itself. The id is written only once a node is found.
    TProjectNode* node = FindResource(text, kinds, noun, error);
    if (!node) return false;
    id = node->ID;
    return true;
}

// Takes a list, a single number or a text, brings all three to one text and lets ParseIntList
// judge it: [1, 3] becomes "1, 3", the same as if that text had been given. stored is written only
// when everything parsed.
bool IntListSetting(const McpJson& v, const char* key, QString& stored, QString& error) {
    const QString likeText = QString(key) + " must be a list of whole numbers, like [1, 3].";
    QString text;
    if (v.is_array()) {
        QStringList items;
        for (const McpJson& item : v) {
            std::int64_t n = 0;
            // The bounds are those of a 32-bit integer, tested on each item before it is turned
            // into text.
            if (!WholeInRange(item, -2147483648.0, 2147483647.0, n)) {
                error = likeText;
                return false;
            }
            items << QString::number(n);
        }
        text = items.join(", ");
    } else if (v.is_number() || v.is_string()) {
        text = v.is_number() ? NumberText(v.get<double>()) : QString::fromStdString(v.get<std::string>());
    } else {
        error = likeText;
        return false;
    }
    QString bad;
    const TSceneIntArray list = uSceneTypes::ParseIntList(text, bad);
    if (!bad.isEmpty()) {
        error = QString(key) + " must be a list of whole numbers: " + bad + " is not one.";
        return false;
    }
    // What is stored is written anew from the parsed list, so the spacing of the text given is not
    // kept.
    stored = uSceneTypes::IntListText(list);
    return true;
}

// The resource of a layer named by the text of the key, or none (-1) for an
// empty text.
bool LayerNode(const McpJson& args, const char* key, std::int32_t kind, const QString& noun, std::int32_t& id,
               TProjectNode*& node, QString& error) {
    // True with a null node means that none was asked for; false means that a name was given and
    // not found, and then id is left alone. A caller has to test the result before it reads node.
    const QString text = ArgText(args, key);
    node = text.isEmpty() ? nullptr : FindResource(text, 1u << kind, noun, error);
    if (!text.isEmpty() && !node) return false;
    id = node ? node->ID : -1;
    return true;
}

// Compares addresses, not names, since several layers may have the same name. It gives -1 for a
// layer that is not in the document.
int IndexOfLayer(const TSceneDocument& doc, const TSceneLayer* layer) {
    for (size_t i = 0; i < doc.layers.size(); ++i)
        if (doc.layers[i].get() == layer) return static_cast<int>(i);
    return -1;
}

// Finds a layer by name or by number and returns its index from 0, or -1 with the error set.
int LayerIndexArg(const TSceneDocument& doc, const McpJson& args, QString& error) {
    const McpJson* v = GivenArg(args, "layer");
    const QString text = ArgText(args, "layer");
    const int count = static_cast<int>(doc.layers.size());
    if (!v || (!v->is_number() && !v->is_string()) || text.isEmpty()) {
        error = "layer is missing: the name of the layer, or its number as get_resource of the scene lists it (1 is "
                "the one at the back).";
        return -1;
    }
    double number = 0;
    if (v->is_number()) {
        // A number with a fraction becomes 0, which the range test below refuses: 2.5 ends as
        // "there is no layer 2.5".
        const double d = v->get<double>();
        number = std::isfinite(d) && d == std::trunc(d) ? d : 0;
    } else {
        // Names are tried before numbers, so "2" finds a layer called 2 even when another layer is
        // the second one. When several match, only their count is used.
        int named = 0, found = -1;
        for (int i = 0; i < count; ++i)
            if (SceneSameText(doc.layers[static_cast<size_t>(i)]->name, text)) ++named, found = i;
        if (named == 1) return found;
        if (named > 1) {
            error = QString("%1 layers are called \"%2\": give its number instead, as get_resource of the scene lists "
                            "it.")
                        .arg(named)
                        .arg(text);
            return -1;
        }
        bool ok = false;
        // A text that is no layer's name may still be a number, with or without #: "#3" and "3"
        // both give 3. What can't be read and a plain 0 both end as 0, and the refusal then speaks
        // of a name.
        const qlonglong n = (text.startsWith('#') ? text.mid(1) : text).toLongLong(&ok);
        number = ok ? static_cast<double>(n) : 0;
        if (number == 0) {
            error = "The scene has no layer called \"" + text + "\".";
            return -1;
        }
    }
    // The range is tested on the double, before the cast to int: a huge value such as 1e300 is
    // refused here and never converted.
    if (number < 1 || number > count) {
        error = QString("The scene has %1 layers: there is no layer %2.").arg(count).arg(text);
        return -1;
    }
    return static_cast<int>(number) - 1;
}

// The target index counts in the list without the moved layer. With A, B, C, D, moving 0 to 2
// first leaves B, C, D and then gives B, C, A, D, so the layer ends exactly at index 2.
void MoveLayer(TSceneDocument& doc, int from, int to) {
    if (from == to) return;
    // Taken before the list changes, because editorLayer is an index and would mean another layer
    // afterwards. The layer objects stay where they are in memory; only their owning pointers
    // move, so the address still finds the active one.
    TSceneLayer* active = doc.ActiveLayer();
    auto layer = std::move(doc.layers[static_cast<size_t>(from)]);
    doc.layers.erase(doc.layers.begin() + from);
    doc.layers.insert(doc.layers.begin() + to, std::move(layer));
    if (active) doc.editorLayer = IndexOfLayer(doc, active);
}

// Writes the given fields into a layer, new or existing. The order matters: decor comes before the
// offsets and scene_map before the parallax and scroll keys, as those test what the earlier ones
// set, and position comes last. count goes up for each field given, so the caller can tell an
// empty request.
void ApplyLayerFields(QString& error, TSceneDocument& doc, TSceneLayer& layer, const McpJson& args, bool isNew,
                      QString& note, int& count) {
    // Also holds the keys that only address the call (scene, layer, kind), which the message below
    // leaves out of the fields on offer.
    static const QStringList keys{"scene", "layer", "kind", "name", "tilemap", "image", "decor", "scene_map",
                                  "offset_x", "offset_y", "parallax_x", "parallax_y", "scroll_x", "scroll_y",
                                  "wrap_x", "wrap_y", "position"};
    for (const auto& [k, value] : args.items())
        if (!keys.contains(QString::fromStdString(k))) {
            error = "\"" + QString::fromStdString(k) +
                    "\" is not a field of a layer. The fields are: name, tilemap, image, decor, scene_map, offset_x, "
                    "offset_y, parallax_x, parallax_y, scroll_x, scroll_y, wrap_x, wrap_y and position.";
            return;
        }
    // Uses contains and not GivenArg, so for an existing layer even "kind": null is refused.
    if (!isNew && args.contains("kind")) {
        error = "The kind of a layer cannot be changed: add another layer.";
        return;
    }
    const McpJson* v = nullptr;
    if ((v = GivenArg(args, "name"))) {
        ++count;
        // Anything but a text becomes an empty name here, so one message serves both a wrong type
        // and an empty text.
        const QString name = v->is_string() ? QString::fromStdString(v->get<std::string>()).trimmed() : QString();
        if (name.isEmpty()) {
            error = "name must be a text, and not an empty one.";
            return;
        }
        // Any text: the generated code quotes a layer's name.
        layer.name = name;
    }
    // Handled before the offsets and the parallax, so one call can turn an object layer into a
    // decoration layer and give it an offset as well.
    if ((v = GivenArg(args, "decor"))) {
        ++count;
        bool flag = false;
        if (!StrictBoolArg(*v, "decor", flag, error)) return;
        if (layer.kind != lkEntities) {
            error = "decor is only for an object layer.";
            return;
        }
        layer.isDecor = flag;
    }
    if ((v = GivenArg(args, "tilemap"))) {
        ++count;
        if (layer.kind != lkTiles) {
            error = "tilemap is only for a tile layer.";
            return;
        }
        TProjectNode* node = nullptr;
        if (!LayerNode(args, "tilemap", pntTilemap, "a tilemap", layer.tilemapNodeID, node, error)) return;
        if (node) {
            // The assets may be missing. The layer then still gets its tilemap and only the note
            // about the size is left out.
            TSceneAssets* assets = McpCallAssets();
            if (const TSceneTilemapAsset* map = assets ? assets->Tilemap(node->ID) : nullptr) {
                // Multiplied in 64 bits so that a large map can't overflow. A map of 40 x 30 tiles
                // of 16 pixels gives 640 x 480, which is compared with the room; a different size
                // adds a note and changes nothing in the room.
                const std::int64_t w = std::int64_t(map->MapWidth) * map->TileWidth;
                const std::int64_t h = std::int64_t(map->MapHeight) * map->TileHeight;
                if (w > 0 && h > 0 && (w != doc.worldWidth || h != doc.worldHeight))
                    note = (note.isEmpty() ? "" : note + "\n") +
                           QString("The map is %1 x %2 pixels and the room is %3 x %4: scene_set_settings changes the "
                                   "size of the room.")
                               .arg(w)
                               .arg(h)
                               .arg(doc.worldWidth)
                               .arg(doc.worldHeight);
            }
        }
    }
    if ((v = GivenArg(args, "image"))) {
        ++count;
        if (layer.kind != lkImage) {
            error = "image is only for an image layer.";
            return;
        }
        TProjectNode* node = nullptr;
        if (!LayerNode(args, "image", pntImage, "an image", layer.imageNodeID, node, error)) return;
    }
    // Stays null unless this call gives scene_map as true; EnsureSceneMap then gets this layer as
    // the preferred one.
    TSceneLayer* preferred = nullptr;
    if ((v = GivenArg(args, "scene_map"))) {
        ++count;
        bool flag = false;
        if (!StrictBoolArg(*v, "scene_map", flag, error)) return;
        if (layer.kind != lkTiles) {
            error = "scene_map is only for a tile layer.";
            return;
        }
        if (!flag) {
            error = "scene_map can only be true: a scene has one map of the scene, so give scene_map to the tile "
                    "layer that takes its place.";
            return;
        }
        preferred = &layer;
    }
    // Called on every edit of a layer, even without scene_map. It has to stay above the line that
    // computes moving, which reads isSceneMap and must see the flag as it is after this call.
    doc.EnsureSceneMap(preferred);
    // The two permissions differ for one layer only: the tile layer that is the map of the scene
    // may have an offset, but no parallax or scrolling. An object layer that is not decoration has
    // neither.
    const bool offsets = layer.kind != lkEntities || layer.isDecor;
    const bool moving = (layer.kind != lkEntities && !layer.isSceneMap) || (layer.kind == lkEntities && layer.isDecor);
    for (const char* key : {"offset_x", "offset_y"}) {
        if (!(v = GivenArg(args, key))) continue;
        ++count;
        if (!offsets) {
            error = QString(key) + " is only for a tile, image or decoration layer.";
            return;
        }
        // "offset_" is 7 characters long, so key[7] is the letter of the axis. A new key in this
        // loop must keep that shape.
        if (!WholeSetting(*v, key, -65535, 65535, key[7] == 'x' ? layer.offsetX : layer.offsetY, error)) return;
    }
    const QString allowance = " is only for a tile or image layer that is not the map of the scene, or for a "
                              "decoration layer: the game draws the map of the scene and the objects with the camera "
                              "as it is.";
    for (const char* key : {"parallax_x", "parallax_y", "scroll_x", "scroll_y"}) {
        if (!(v = GivenArg(args, key))) continue;
        ++count;
        if (!moving) {
            error = key + allowance;
            return;
        }
        // The keys differ in length ("parallax_x", "scroll_x"), so the axis is read from the last
        // letter and not from a fixed index.
        const bool parallax = key[0] == 'p';
        const bool x = key[std::strlen(key) - 1] == 'x';
        // A value that is not a number becomes NaN, and the negated test below refuses it because
        // both comparisons are false. Written as d < 0 || d > 4 it would let NaN through. An
        // accepted value is rounded to hundredths: 0.333 becomes 33.3, then 33, then 0.33.
        const double d = v->is_number() ? v->get<double>() : std::nan("");
        if (parallax) {
            if (!(d >= 0 && d <= 4)) {
                error = QString(key) + " must be a number between 0 and 4.";
                return;
            }
            (x ? layer.parallaxX : layer.parallaxY) = std::nearbyint(d * 100) / 100;
        } else {
            // Speeds are taken as whole numbers from -9999 to 9999, although the fields they go to
            // are set as doubles.
            std::int64_t n = 0;
            if (!WholeInRange(*v, -9999, 9999, n)) {
                error = WholeRangeText(key, -9999, 9999);
                return;
            }
            (x ? layer.scrollSpeedX : layer.scrollSpeedY) = static_cast<double>(n);
        }
    }
    for (const char* key : {"wrap_x", "wrap_y"}) {
        if (!(v = GivenArg(args, key))) continue;
        ++count;
        bool flag = false;
        if (!StrictBoolArg(*v, key, flag, error)) return;
        // Wrapping looks at the kind alone, so a decoration layer, which may have an offset and
        // parallax, is refused here.
        if (layer.kind == lkEntities) {
            error = QString(key) + " is only for a tile or image layer.";
            return;
        }
        (key[5] == 'x' ? layer.wrapX : layer.wrapY) = flag;
    }
    if ((v = GivenArg(args, "position"))) {
        ++count;
        // A layer being added is already in the list, so it counts: adding one to a scene of 3
        // allows positions 1 to 4.
        const int layers = static_cast<int>(doc.layers.size());
        std::int64_t position = 0;
        if (!WholeInRange(*v, 1, layers, position)) {
            error = QString::asprintf("position must be between 1 and %d: the number the layer takes, 1 being the one "
                                      "at the back.",
                                      layers);
            return;
        }
        // Position 1 is index 0. The reference to the layer stays valid through the move, since
        // only the pointer that owns it changes place.
        MoveLayer(doc, IndexOfLayer(doc, &layer), static_cast<int>(position - 1));
    }
}

}  // namespace

// Writes the settings given in the call into the document in a fixed order, whatever their order
// in the JSON. Some settings touch the same fields, and there the later block wins.
void EditSceneSettings(QString& error, TSceneDocument& doc, TSceneEdit& edit) {
    const McpJson& args = edit.Arguments;
    static const QStringList keys{"scene", "width", "height", "background", "music", "collision_map", "solid_values",
                                  "platform_values", "collision_from_tiles", "camera_follow", "camera_smooth",
                                  "camera_x", "camera_y", "camera_bounds", "camera_bounds_on", "physics", "gravity",
                                  "step_rate", "creation_code", "screen_width", "screen_height"};
    // All keys are checked before the first write, so a misspelt one is refused with the document
    // still untouched.
    for (const auto& [k, value] : args.items())
        if (!keys.contains(QString::fromStdString(k))) {
            error = "\"" + QString::fromStdString(k) +
                    "\" is not a setting of a scene. The settings are: width, height, screen_width, screen_height, "
                    "background, music, collision_map, solid_values, platform_values, collision_from_tiles, "
                    "camera_follow, camera_smooth, camera_x, camera_y, camera_bounds, camera_bounds_on, physics, "
                    "gravity, step_rate and creation_code.";
            return;
        }
    int count = 0;
    const McpJson* v = nullptr;
    bool screen = false;
    for (const char* key : {"screen_width", "screen_height"}) {
        if (!(v = GivenArg(args, key))) continue;
        ++count;
        screen = true;
        // The letter after "screen_" is at index 7 and picks the width or the height. The
        // document's field is passed as the output and keeps its value when the range test fails.
        if (!WholeSetting(*v, key, 16, 4096, key[7] == 'w' ? doc.viewWidth : doc.viewHeight, error)) return;
    }
    if (screen)
        AddEditNote(edit, QString::asprintf("The screen of this scene is now %d x %d. The code of the game has to open "
                                            "the display with that size, Display.open(%d, %d), and every scene of a "
                                            "game should have the same screen.",
                                            doc.viewWidth, doc.viewHeight, doc.viewWidth, doc.viewHeight));
    // Must be read before the size changes, as afterwards the old bounds would be compared with
    // the new size. In a room of 640 x 480 with bounds 0, 0, 640, 480, a width of 1000 moves the
    // right bound to 1000; bounds of 0, 0, 320, 240 would stay as they are.
    const bool wholeRoom = doc.minX == 0 && doc.minY == 0 && doc.maxX == doc.worldWidth && doc.maxY == doc.worldHeight;
    bool sized = false;
    for (const char* key : {"width", "height"}) {
        if (!(v = GivenArg(args, key))) continue;
        ++count;
        sized = true;
        if (!WholeSetting(*v, key, 16, 65535, key[0] == 'w' ? doc.worldWidth : doc.worldHeight, error)) return;
    }
    // Done before camera_bounds is read, so bounds given in the same call replace these. The
    // bounds follow the room even while they are switched off, but the note is added only when
    // they are in use.
    if (sized && wholeRoom) {
        doc.maxX = doc.worldWidth;
        doc.maxY = doc.worldHeight;
        if (doc.useBounds) AddEditNote(edit, "The bounds of the camera were the whole room and follow its new size.");
    }
    if ((v = GivenArg(args, "background"))) {
        ++count;
        std::uint32_t color = 0;
        if (!v->is_string() || !ParseColor(QString::fromStdString(v->get<std::string>()), color)) {
            error = "background must be a color like \"#102040\".";
            return;
        }
        doc.backgroundColor = static_cast<std::int32_t>(color);
    }
    if ((v = GivenArg(args, "music"))) {
        ++count;
        if (!NodeSetting(*v, 1u << pntMusic, "a music",
                         "music must be the name of a music of the project, or \"\" for none.", doc.musicNodeID, error))
            return;
    }
    if ((v = GivenArg(args, "collision_map"))) {
        ++count;
        if (!NodeSetting(*v, 1u << pntTilemap, "a tilemap",
                         "collision_map must be the name of a tilemap of the project, or \"\" for none.",
                         doc.collisionMapNodeID, error))
            return;
    }
    for (const char* key : {"solid_values", "platform_values"}) {
        if (!(v = GivenArg(args, key))) continue;
        ++count;
        // The first letter tells the two keys apart: s for solid_values, p for platform_values.
        if (!IntListSetting(*v, key, key[0] == 's' ? doc.solidValues : doc.platformValues, error)) return;
    }
    if ((v = GivenArg(args, "collision_from_tiles"))) {
        ++count;
        if (!StrictBoolArg(*v, "collision_from_tiles", doc.collisionFromTiles, error)) return;
    }
    if ((v = GivenArg(args, "camera_follow"))) {
        ++count;
        if (!v->is_string()) {
            error = "camera_follow must be the name of a sprite of the scene, or \"\" for a camera that follows "
                    "nothing.";
            return;
        }
        const QString text = QString::fromStdString(v->get<std::string>()).trimmed();
        // An empty text, or one of spaces only, stops the following: -1 stands for no object.
        if (text.isEmpty()) {
            doc.followId = -1;
        } else {
            TSceneLayer* layer = nullptr;
            TSceneElement* e = FindSceneObject(doc, text, &layer, error);
            if (!e) return;
            if (e->kind != ekSprite || e->name.isEmpty() || (layer && layer->isDecor)) {
                error = "The camera can only follow a sprite with a name that is not in a decoration layer: " +
                        e->DisplayName() + " is not one.";
                return;
            }
            // The id is stored and not the name, so what the setting holds doesn't depend on the
            // text the object was found by.
            doc.followId = e->id;
        }
    }
    if ((v = GivenArg(args, "camera_smooth"))) {
        ++count;
        std::int32_t percent = 0;
        if (!WholeSetting(*v, "camera_smooth", 0, 100, percent, error)) return;
        // Given in percent and stored as a fraction: 25 becomes 0.25. Dividing by 100.0 and not by
        // 100 keeps it from being cut to 0.
        doc.smooth = percent / 100.0;
    }
    for (const char* key : {"camera_x", "camera_y"}) {
        if (!(v = GivenArg(args, key))) continue;
        ++count;
        const QString word = v->is_string() ? QString::fromStdString(v->get<std::string>()).trimmed().toLower() : "";
        // The place of the word in this list is the number stored: clamp 0, free 1, wrap 2.
        // Reordering the list would change what is written. A value that is not a text becomes an
        // empty word, is not in the list and is refused.
        const int mode = static_cast<int>(QStringList{"clamp", "free", "wrap"}.indexOf(word));
        if (mode < 0) {
            error = QString(key) + " must be \"clamp\" (the camera stops at the bounds), \"free\" (it does not) or "
                                   "\"wrap\" (the room repeats).";
            return;
        }
        (key[7] == 'x' ? doc.modeX : doc.modeY) = mode;
    }
    if ((v = GivenArg(args, "camera_bounds"))) {
        ++count;
        if (!v->is_array() || v->size() != 4) {
            error = "camera_bounds must be [left, top, right, bottom] in pixels of the room. camera_bounds_on "
                    "switches them on and off.";
            return;
        }
        // The four values are read into a local array first, so the document's bounds change only
        // when all of them pass and the rectangle has a width and a height.
        std::int64_t b[4] = {};
        for (size_t i = 0; i < 4; ++i)
            if (!WholeInRange((*v)[i], 0, 65535, b[i])) {
                error = "Every value of camera_bounds must be a whole number between 0 and 65535.";
                return;
            }
        if (b[2] <= b[0] || b[3] <= b[1]) {
            error = "camera_bounds is [left, top, right, bottom]: right must be more than left and bottom more than "
                    "top.";
            return;
        }
        doc.minX = static_cast<std::int32_t>(b[0]), doc.minY = static_cast<std::int32_t>(b[1]);
        doc.maxX = static_cast<std::int32_t>(b[2]), doc.maxY = static_cast<std::int32_t>(b[3]);
        // Giving bounds also switches them on. As camera_bounds_on is read after this, a false in
        // the same call still wins and stores the bounds switched off.
        doc.useBounds = true;
    }
    if ((v = GivenArg(args, "camera_bounds_on"))) {
        ++count;
        if (!StrictBoolArg(*v, "camera_bounds_on", doc.useBounds, error)) return;
    }
    if ((v = GivenArg(args, "physics"))) {
        ++count;
        if (!StrictBoolArg(*v, "physics", doc.physicsEnabled, error)) return;
    }
    if ((v = GivenArg(args, "gravity"))) {
        ++count;
        double gravity = 0;
        // A string is no number here, as before.
        if (!v->is_number() || !BoundedNumberArg(*v, "gravity", "in pixels per second squared", gravity, error)) {
            // A value that is not a number never reaches BoundedNumberArg, which leaves the error
            // empty; the general text is filled in then, and a message from the range test is
            // kept.
            if (error.isEmpty()) error = "gravity must be a number.";
            return;
        }
        doc.gravity = gravity;
    }
    if ((v = GivenArg(args, "step_rate"))) {
        ++count;
        if (!WholeSetting(*v, "step_rate", 0, 240, doc.stepRate, error)) return;
    }
    if ((v = GivenArg(args, "creation_code"))) {
        ++count;
        if (!v->is_string()) {
            error = "creation_code must be a text: KIVO code, or \"\" for none.";
            return;
        }
        doc.creationCode = NormalizeCode(QString::fromStdString(v->get<std::string>()));
    }
    // A key with null counts as not given, so a call whose settings are all null ends here as
    // well.
    if (count == 0)
        error = "Nothing to change: give at least one setting (width, height, background, music, camera_follow, "
                "physics, gravity, creation_code...).";
}

// Adds the layer first and checks its fields afterwards, so after an error the new layer is still
// in the document for the caller to roll back.
void EditAddLayer(QString& error, TSceneDocument& doc, TSceneEdit& edit) {
    const QString kind = ArgText(edit.Arguments, "kind").toLower();
    // The place in this list becomes the layer's kind (tiles 0, objects 1, image 2) and also the
    // index into words below. The order has to agree with the lk constants that ApplyLayerFields
    // tests.
    const int type = static_cast<int>(QStringList{"tiles", "objects", "image"}.indexOf(kind));
    if (type < 0) {
        error = "kind must be \"tiles\", \"objects\" or \"image\".";
        return;
    }
    const char* words[] = {"Tiles", "Objects", "Image"};
    // The default name takes the number of layers plus one: in a scene of 2 layers a tile layer
    // starts as "Tiles 3". A name in the arguments replaces it in the next step.
    TSceneLayer* layer =
        doc.AddLayer(QString("%1 %2").arg(words[type]).arg(doc.layers.size() + 1), static_cast<std::int32_t>(type));
    // The count is not used here: a new layer with no fields at all is a valid request.
    int count = 0;
    ApplyLayerFields(error, doc, *layer, edit.Arguments, true, edit.Note, count);
    if (!error.isEmpty()) return;
    // Looked up by pointer after the fields, because "position" may have moved the layer away from
    // the end. The number reported counts from 1.
    doc.editorLayer = IndexOfLayer(doc, layer);
    edit.Number = doc.editorLayer + 1;
}

void EditSetLayer(QString& error, TSceneDocument& doc, TSceneEdit& edit) {
    const int index = LayerIndexArg(doc, edit.Arguments, error);
    if (index < 0) return;
    // Kept as a pointer, since index may be out of date once the fields are applied.
    TSceneLayer* layer = doc.layers[static_cast<size_t>(index)].get();
    if (layer->locked) {
        error = "The layer \"" + layer->name + "\" is locked by the user in the Scene Editor.";
        return;
    }
    int count = 0;
    ApplyLayerFields(error, doc, *layer, edit.Arguments, false, edit.Note, count);
    if (error.isEmpty() && count == 0)
        error = "Nothing to change: give at least one field (name, tilemap, image, offset_x, parallax_x, position...).";
    // Looked up again for the same reason: a call with position 1 on the third layer reports 1 and
    // not 3.
    edit.Number = IndexOfLayer(doc, layer) + 1;
}

// Makes its checks before it erases anything, so each refusal leaves the list of layers as it was.
void EditRemoveLayer(QString& error, TSceneDocument& doc, TSceneEdit& edit) {
    const int index = LayerIndexArg(doc, edit.Arguments, error);
    if (index < 0) return;
    TSceneLayer* layer = doc.layers[static_cast<size_t>(index)].get();
    if (layer->locked) {
        error = "The layer \"" + layer->name + "\" is locked by the user in the Scene Editor.";
        return;
    }
    if (doc.layers.size() == 1) {
        error = "A scene needs at least one layer.";
        return;
    }
    const int objects = static_cast<int>(layer->elements.size());
    if (objects > 0) {
        // Only a JSON true counts as consent; the text "true" or the number 1 is refused. An empty
        // layer needs no consent.
        const McpJson* with = GivenArg(edit.Arguments, "with_objects");
        if (!with || !with->is_boolean() || !with->get<bool>()) {
            error = QString("The layer \"%1\" has %2 objects, which would go with it. Give \"with_objects\": true to "
                            "remove it with them, or remove them first.")
                        .arg(layer->name)
                        .arg(objects);
            return;
        }
        // One locked object is enough to refuse the whole removal, even with with_objects given.
        for (const auto& e : layer->elements) {
            if (e->locked) {
                error = e->DisplayName() + ", in that layer, is locked by the user in the Scene Editor.";
                return;
            }
            if (doc.followId == e->id) edit.Note = "The camera of the room was following one of them.";
        }
    }
    // Copied out before the erase, which frees the layer and its objects. For this tool ObjectId
    // carries the number of objects removed, not an id.
    edit.Name = layer->name;
    edit.Number = index + 1;
    edit.ObjectId = objects;
    // Read while editorLayer still matches the list; after the erase the same index could mean the
    // next layer.
    TSceneLayer* active = doc.ActiveLayer();
    doc.layers.erase(doc.layers.begin() + index);
    // After the erase layer is only an address to compare with. With 4 layers and the last one
    // active, removing index 1 makes the active one index 2. If the active layer itself went, its
    // index is kept, or the new last one is taken: removing index 3 of 4 gives min(3, 2) = 2.
    const int stays = active && active != layer ? IndexOfLayer(doc, active) : -1;
    doc.editorLayer = stays >= 0 ? stays : std::min(index, static_cast<int>(doc.layers.size()) - 1);
    // The layer removed may have been the map of the scene, so the choice is made again among the
    // layers that remain, with none preferred.
    doc.EnsureSceneMap(nullptr);
}
