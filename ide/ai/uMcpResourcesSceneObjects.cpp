// The object edits of the scene tools: placing sprites, images, zones, shapes
// and paths, changing their fields, and removing them.
#include "ai/uMcpResourcesSceneEdit.h"

#include "scenes/editor/uSceneArrange.h"
#include "scenes/editor/uSceneAssets.h"
#include "scenes/check/uSceneCheck.h"
#include "scenes/editor/uSceneEditorAi.h"
#include "scenes/model/uSceneTypes.h"
#include "shell/uProjectManager.h"

#include <algorithm>
#include <cmath>

namespace {

// Places, changes and removes the objects of a scene from JSON arguments. Placing picks a layer,
// creates the element through the Scene Editor or directly, and then hands it to the same field
// code that changes an existing object, so both accept the same fields. A batch shares one set of
// taken names among its items and stops at the first error. Fields are written as they are read,
// so after an error the document can hold part of the edit. Renaming an object also updates the
// places that name it, whereas removing one leaves them and adds a note.
const char* const kPointsExample = "[[32, 96], [160, 96], [160, 32]]";

bool IsZoneOrShape(const TSceneElement& e) { return e.kind == ekMarker || e.kind == ekShape; }

// Accepts ASCII letters, digits and _, with no digit first: "player_1" passes, while "1up", "my
// coin" and an empty name fail.
bool ValidObjectName(const QString& name) {
    if (name.isEmpty() || name[0].isDigit()) return false;
    for (QChar c : name)
        if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// The text of a JSON string, or false.
bool StringArg(const McpJson& value, QString& text) {
    // text is left alone when the value is not a string.
    if (!value.is_string()) return false;
    text = QString::fromStdString(value.get<std::string>());
    return true;
}

// Tells why a physics field cannot apply to e, or returns an empty text when it can. needsDynamic
// asks for a dynamic body, as mass does; without it any body but a visual one will do. layer may
// be null, which skips the decoration test.
QString CheckBodyField(const TSceneElement& e, const TSceneLayer* layer, const QString& key, bool needsDynamic) {
    if (!IsPicture(e)) return key + " is only for sprites and images: " + e.DisplayName() + " has no body.";
    if (layer && layer->isDecor) return key + " is not for an object of a decoration layer: it has no body.";
    if (needsDynamic && e.bodyType != btDynamic)
        return key + " only counts in a dynamic body, and the body of " + e.DisplayName() + " is " +
               uSceneTypes::BodyTypeText(e.bodyType).toLower() + ": give \"body\": \"dynamic\" too, or leave " + key +
               " out.";
    if (!needsDynamic && e.bodyType == btVisual)
        return key + " only counts in a body that is not visual, and the body of " + e.DisplayName() +
               " is visual: give body too, or leave " + key + " out.";
    return {};
}

// Gives e its new name and then makes behaviours, rules and states that named the old one follow
// it. An object that had no name cannot have been named anywhere, so nothing is searched. The
// caller must have checked that the new name is free.
void Rename(TSceneDocument& doc, TSceneElement& e, const QString& name, QString& note) {
    const QString old = e.name;
    e.name = name;
    if (old.isEmpty()) return;
    const int count = uSceneCheck::RenameReferences(&doc, SceneRefObjectsAndZones, old, name);
    // Added on a new line, because note may already hold a remark and EditAddObjects splits it at
    // line breaks.
    if (count > 0)
        note = (note.isEmpty() ? "" : note + "\n") +
               QString("%1 places that named \"%2\" (behaviours, rules or states) now name \"%3\".")
                   .arg(count)
                   .arg(old, name);
}

// A tag can be shared, so the places that name it follow when its last object leaves it. With two
// objects tagged "coin", changing one to "gem" leaves the rules on "coin"; changing the second
// moves them to "gem".
void Retag(TSceneDocument& doc, TSceneElement& e, const QString& tag, QString& note) {
    const QString old = e.tag;
    e.tag = tag;
    // e.tag is already the new one here, so TagInUse looks for other objects that still have the
    // old tag. An empty new tag gives the references nothing to point to, and they are left alone.
    if (old.isEmpty() || tag.isEmpty() || SceneSameText(old, tag) || uSceneCheck::TagInUse(&doc, old)) return;
    const int count = uSceneCheck::RenameReferences(&doc, SceneRefTags, old, tag);
    if (count > 0)
        note = (note.isEmpty() ? "" : note + "\n") +
               QString("No object has the tag \"%1\" any more: the %2 places that named it now name \"%3\".")
                   .arg(old)
                   .arg(count)
                   .arg(tag);
}

// The form in which names are compared: trimmed, with A to Z made lower case by adding 32. " Coin"
// and "coin" are the same name; letters outside ASCII are not changed.
QString Folded(const QString& name) {
    QString s = SceneTrim(name);
    for (QChar& c : s)
        if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + 32);
    return s;
}

}  // namespace

// Collects the names of the scene once, so a batch can look for a free one without going through
// all layers for each object. The set does not follow the document by itself: each later change
// needs Take or Drop.
TSceneNames::TSceneNames(const TSceneDocument& doc) {
    for (const auto& l : doc.layers)
        for (const auto& e : l->elements) taken.insert(Folded(e->name));
}

// Returns base, or base with the first free number from 2 up, and reserves it at once. With "zone"
// and "zone2" taken the result is "zone3".
QString TSceneNames::Unique(const QString& base) {
    QString b = SceneTrim(base);
    if (b.isEmpty()) b = "obj";
    QString name = b;
    for (int i = 2; taken.contains(Folded(name)); ++i) name = b + QString::number(i);
    Take(name);
    return name;
}

void TSceneNames::Take(const QString& name) { taken.insert(Folded(name)); }
// The set keeps no count of users, so a name may be dropped only when no other object has it.
void TSceneNames::Drop(const QString& name) { taken.remove(Folded(name)); }

// Checks what to place and where before anything is placed. The node is returned for a sprite or
// an image; null is the result both of a failure and of a valid zone, path or shape, so the caller
// has to look at error to tell them apart.
TProjectNode* CheckPlaceArgs(const McpJson& args, QString& error) {
    error.clear();
    const QString resource = ArgText(args, "resource");
    const QString kind = ArgText(args, "kind").toLower();
    if (resource.isEmpty() && kind.isEmpty()) {
        error = "Give resource (a sprite or an image of the project) or kind (\"zone\", \"path\", \"rect\", "
                "\"ellipse\" or \"line\").";
        return nullptr;
    }
    if (!resource.isEmpty() && !kind.isEmpty()) {
        error = "Give resource or kind, not both.";
        return nullptr;
    }
    TProjectNode* node = nullptr;
    if (!resource.isEmpty()) {
        // The mask has one bit for each accepted node type, so a resource of another type is not
        // matched.
        node = FindResource(resource, (1u << pntImage) | (1u << pntSprite), "a sprite or an image", error);
        if (!node) return nullptr;
    } else if (!QStringList{"zone", "path", "rect", "ellipse", "line"}.contains(kind)) {
        error = "kind must be \"zone\", \"path\", \"rect\", \"ellipse\" or \"line\".";
        return nullptr;
    }
    const bool hasPoints = args.contains("points");
    // A path takes its position from its points, so x and y are not asked for. Null is returned
    // either way, as a path has no resource.
    if (kind == "path") {
        if (!hasPoints)
            error = QString("A path needs points: a list like %1, in pixels of the room.").arg(kPointsExample);
        return nullptr;
    }
    // The order matters: contains is tested before args["x"] is read, because indexing a const
    // JSON object requires the key to exist.
    if (hasPoints) error = "points is only for kind \"path\".";
    else if (!args.contains("x") || !args["x"].is_number()) error = "x is missing or is not a number.";
    else if (!args.contains("y") || !args["y"].is_number()) error = "y is missing or is not a number.";
    else if (double d = 0; !PositionArg(args["x"], "x", d, error) || !PositionArg(args["y"], "y", d, error)) return nullptr;
    // Still null for a zone or a shape that passed, with error empty.
    return error.isEmpty() ? node : nullptr;
}

// Finds the layer that new objects go to. A given name must be that of an object layer; without
// one a layer is chosen. Null means error is filled.
TSceneLayer* TargetObjectLayer(TSceneDocument& doc, const QString& name, QString& error) {
    TSceneLayer* layer = nullptr;
    if (!name.isEmpty()) {
        for (const auto& l : doc.layers)
            if (SceneSameText(l->name, name)) layer = l.get();
        if (!layer) {
            error = "The scene has no layer called \"" + name + "\".";
            return nullptr;
        }
        if (layer->kind != lkEntities) {
            error = "The layer \"" + name + "\" is not an object layer.";
            return nullptr;
        }
    } else {
        TSceneLayer* active = doc.ActiveLayer();
        // Order of choice: the active layer if it holds objects, then the first object layer that
        // is not decoration, then any object layer. The !layer test in the loops keeps the first
        // find.
        if (active && active->kind == lkEntities) layer = active;
        for (const auto& l : doc.layers)
            if (!layer && l->kind == lkEntities && !l->isDecor) layer = l.get();
        for (const auto& l : doc.layers)
            if (!layer && l->kind == lkEntities) layer = l.get();
        if (!layer) {
            error = "The scene has no object layer: the user has to add one in the Scene Editor.";
            return nullptr;
        }
    }
    // Checked for a named and for a chosen layer alike; a locked choice is an error, not a reason
    // to try the next layer.
    if (layer->locked) {
        error = "The layer \"" + layer->name + "\" is locked by the user in the Scene Editor.";
        return nullptr;
    }
    return layer;
}

// Starts the messages about one item of a batch, like "Object 2 of 5 (coin): ". The text in
// brackets is the item's name, else its resource, else its kind, and is left out if none is given.
QString ObjectLabel(const McpJson& item, int index, int count) {
    QString label = QString::asprintf("Object %d of %d", index, count);
    QString what = item.is_object() ? ArgText(item, "name") : QString();
    if (what.isEmpty() && item.is_object()) what = ArgText(item, "resource");
    if (what.isEmpty() && item.is_object()) what = ArgText(item, "kind");
    if (!what.isEmpty()) label += " (" + what + ")";
    return label + ": ";
}

// Creates one element in layer and applies the other arguments to it. node is the resource, or
// null for a path, a zone or a shape. A trial adds the element to doc directly instead of asking
// the Scene Editor. names is the shared set of a batch, or null for a single object.
void PlaceObject(QString& error, TSceneDocument& doc, TSceneLayer* layer, const McpJson& args, TProjectNode* node,
                 std::int32_t& id, QString& note, int& count, TSceneNames* names, bool trial) {
    const auto unique = [&](const char* base) { return names ? names->Unique(base) : doc.UniqueElementName(base); };
    // 0 stands in when no number is given, as for a path, whose points set the position later.
    const double x = args.contains("x") && args["x"].is_number() ? args["x"].get<double>() : 0;
    const double y = args.contains("y") && args["y"].is_number() ? args["y"].get<double>() : 0;
    // PlaceAsset below is given no layer, so the target is first made the current layer of the
    // document. layer must be one of doc.layers.
    const auto index = std::find_if(doc.layers.begin(), doc.layers.end(),
                                    [layer](const auto& l) { return l.get() == layer; });
    doc.editorLayer = static_cast<std::int32_t>(index - doc.layers.begin());
    TSceneElement* element = nullptr;
    if (node && trial) {
        // As the Scene Editor places it, but for the size of its picture.
        uSceneArrange::TScenePlaceRequest request;
        request.NodeId = node->ID;
        request.Sprite = node->NodeType == pntSprite;
        request.NodeName = node->Name;
        TSceneView view;
        view.Document = &doc;
        auto e = uSceneArrange::NewPlacedElement(view, doc, *layer, request);
        // The pointer is taken before the move; it stays valid because the layer then owns the
        // same heap object.
        element = e.get();
        layer->elements.push_back(std::move(e));
        if (names) names->Take(element->name);
    } else if (node) {
        // Rounded and limited to the range of int first, because casting a double outside that
        // range is undefined.
        const double px = std::clamp(std::nearbyint(x), -2147483648.0, 2147483647.0);
        const double py = std::clamp(std::nearbyint(y), -2147483648.0, 2147483647.0);
        element = SceneEditorAi()->PlaceAsset(node->ID, static_cast<int>(px), static_cast<int>(py));
        if (!element) {
            error = "The Scene Editor could not place " + node->Name + ".";
            return;
        }
        // The element arrives with a name already, which the set has to learn so that later items
        // of the batch do not reuse it.
        if (names) names->Take(element->name);
    } else {
        const QString kind = ArgText(args, "kind").toLower();
        auto e = std::make_unique<TSceneElement>();
        e->id = doc.NewElementId();
        if (kind == "path") {
            e->kind = ekPath;
            e->name = unique("route");
            // A placeholder size; the points applied at the end give the path its real shape.
            e->w = e->h = 1;
        } else {
            e->kind = kind == "zone" ? ekMarker : ekShape;
            e->name = unique(kind == "zone" ? "zone" : "shape");
            // 1 is an ellipse and 2 a line; 0 is a rectangle, which a zone gets as well.
            e->shapeKind = kind == "ellipse" ? 1 : kind == "line" ? 2 : 0;
            // A zone or a shape starts one tile large, and at least 1 pixel if the scene has no
            // tile size. The collider starts at the same size.
            e->w = e->colliderW = std::max(1, doc.tileWidth);
            e->h = e->colliderH = std::max(1, doc.tileHeight);
        }
        element = e.get();
        layer->elements.push_back(std::move(e));
    }
    // Sets the exact position: for x 10.4 the editor was given 10, and the fraction is restored
    // here.
    element->x = x;
    element->y = y;
    // Set before the fields are applied, so the caller has the id even if one of them fails.
    id = element->id;
    ApplyObjectFields(error, doc, *element, args, note, count, names);
}

// Replaces all points of a path. The new list is complete and checked before e is touched, so a
// bad point leaves the old path as it was.
void SetPathPoints(QString& error, TSceneElement& e, const McpJson& points) {
    if (!points.is_array()) {
        error = QString("points must be a list of points like %1, in pixels of the room.").arg(kPointsExample);
        return;
    }
    if (points.size() < 2) {
        error = "A path needs at least two points.";
        return;
    }
    if (points.size() > 200) {
        error = "A path can have 200 points at most.";
        return;
    }
    TScenePathPoints list;
    for (size_t i = 0; i < points.size(); ++i) {
        const McpJson& p = points[i];
        const McpJson* px = nullptr;
        const McpJson* py = nullptr;
        // A point is either [32, 96] or {"x": 32, "y": 96}. Both pointers are set together, so
        // testing px for null below covers py too.
        if (p.is_array() && p.size() == 2) px = &p[0], py = &p[1];
        else if (p.is_object() && p.contains("x") && p.contains("y")) px = &p["x"], py = &p["y"];
        // Written as !(a <= b) so that a NaN, for which each comparison is false, is refused as
        // well.
        if (!px || !px->is_number() || !py->is_number() || !(std::fabs(px->get<double>()) <= kMaxScenePosition) ||
            !(std::fabs(py->get<double>()) <= kMaxScenePosition)) {
            error = QString::asprintf("Point %d of points is not [x, y] with two numbers.", static_cast<int>(i + 1));
            return;
        }
        list.push_back({px->get<double>(), py->get<double>()});
    }
    // The points are positions in the room, so the old offset of the element has to be cleared
    // before NormalizePath works on them.
    e.x = e.y = 0;
    e.points = std::move(list);
    e.NormalizePath();
}

// Applies each field that is given, in a fixed order, and stops at the first error; fields before
// it stay written. count grows by one for each field present, which lets EditSetObject notice a
// call with nothing to do. Some fields depend on earlier ones, so the order of the blocks is part
// of the behaviour.
void ApplyObjectFields(QString& error, TSceneDocument& doc, TSceneElement& e, const McpJson& args, QString& note,
                       int& count, TSceneNames* names) {
    TSceneLayer* layer = nullptr;
    // The layer is needed for the decoration tests further down and may stay null, hence the
    // checks there.
    doc.FindElement(e.id, &layer);
    const McpJson* v = nullptr;
    QString text;
    if ((v = GivenArg(args, "name"))) {
        ++count;
        if (!StringArg(*v, text)) {
            error = "name must be a text.";
            return;
        }
        text = text.trimmed();
        if (!ValidObjectName(text)) {
            error = "name can only have letters, digits and _, and cannot start with a digit.";
            return;
        }
        // Giving the current name again is accepted and changes nothing.
        if (text != e.name) {
            if (doc.NameTaken(text, e.id)) {
                error = "Another object of the scene is already called \"" + text + "\".";
                return;
            }
            if (names) {
                // Must run before Rename, while e still has its old name. That name is freed only
                // if no other object uses it, since the set holds it once for all.
                if (!doc.NameTaken(e.name, e.id)) names->Drop(e.name);
                names->Take(text);
            }
            Rename(doc, e, text, note);
        }
    }
    // Unlike a name, a tag may be empty, shared or contain other characters.
    if ((v = GivenArg(args, "tag"))) {
        ++count;
        if (!StringArg(*v, text)) {
            error = "tag must be a text.";
            return;
        }
        Retag(doc, e, text.trimmed(), note);
    }
    if ((v = GivenArg(args, "points"))) {
        ++count;
        if (e.kind != ekPath) {
            error = "points is only for paths: an object placed with kind \"path\".";
            return;
        }
        // Both would set the position, and x or y applied after the points would move the path
        // away from them.
        if (GivenArg(args, "x") || GivenArg(args, "y")) {
            error = "Give points or x and y, not both: the points already are positions in the room. x and y "
                    "alone move the whole path.";
            return;
        }
        SetPathPoints(error, e, *v);
        if (!error.isEmpty()) return;
    }
    // For a path this moves the whole of it, since its points were not given in the same call.
    for (const char* key : {"x", "y"}) {
        if (!(v = GivenArg(args, key))) continue;
        ++count;
        double d = 0;
        if (!PositionArg(*v, key, d, error)) return;
        (key[0] == 'x' ? e.x : e.y) = d;
    }
    for (const char* key : {"w", "h"}) {
        if (!(v = GivenArg(args, key))) continue;
        ++count;
        if (e.kind == ekPath) {
            error = "w and h are not for paths: a path has the size of its points.";
            return;
        }
        if (!IsZoneOrShape(e)) {
            error = "w and h are only for zones and shapes: a sprite or an image has the size of its resource.";
            return;
        }
        double d = 0;
        if (!NumberArg(*v, key, d, error)) return;
        // Rounded before the limits are tested, so 0.6 becomes 1 and passes while 0.4 becomes 0
        // and is refused.
        const double r = std::nearbyint(d);
        if (r < 1) {
            error = QString(key) + " must be 1 or more.";
            return;
        }
        if (r > 65535) {
            error = QString(key) + " must be between 1 and 65535.";
            return;
        }
        const auto size = static_cast<std::int32_t>(r);
        if (key[0] == 'w') {
            e.w = size;
            // The collider follows the size unless the object has a box of its own, which is kept.
            if (!e.useCollider) e.colliderW = size;
        } else {
            e.h = size;
            if (!e.useCollider) e.colliderH = size;
        }
    }
    if ((v = GivenArg(args, "angle"))) {
        ++count;
        if (!BoundedNumberArg(*v, "angle", "an angle in degrees", e.angle, error)) return;
    }
    for (const auto& [key, flag] : {std::pair<const char*, bool*>{"flip_x", &e.flipX}, {"flip_y", &e.flipY},
                                    {"visible", &e.visible}}) {
        if (!(v = GivenArg(args, key))) continue;
        ++count;
        if (!LooseBoolArg(*v, key, *flag, error)) return;
    }
    if ((v = GivenArg(args, "frame"))) {
        ++count;
        if (e.kind != ekSprite) {
            error = "frame is only for sprites.";
            return;
        }
        double d = 0;
        if (!NumberArg(*v, "frame", d, error)) return;
        TSceneAssets* assets = McpCallAssets();
        // 0 means the number of frames is not known, and then the upper limit is just the largest
        // int. A sprite of 4 frames accepts 0 to 3.
        const int frames = assets ? assets->SpriteFrameCount(e.resourceNodeID) : 0;
        const double r = std::nearbyint(d);
        if (r < 0 || r > (frames > 0 ? frames - 1 : 2147483647.0)) {
            error = QString::asprintf("frame must be between 0 and %d: the sprite has %d frames.",
                                      frames > 0 ? frames - 1 : 0, frames);
            return;
        }
        e.frame = static_cast<std::int32_t>(r);
    }
    // Handled before mass, friction and elasticity, which look at e.bodyType: this is what lets
    // {"body": "dynamic", "mass": 2} work in one call.
    if ((v = GivenArg(args, "body"))) {
        ++count;
        if (!IsPicture(e)) {
            error = "body is only for sprites and images: a zone or a shape has no body.";
            return;
        }
        const QStringList words{"visual", "dynamic", "static", "kinematic"};
        // The position in words is stored as the body type, so the order of the list must match
        // the values of bodyType. Anything but a known text gives -1.
        const int type = v->is_string() ? static_cast<int>(words.indexOf(ArgText(args, "body").toLower())) : -1;
        if (type < 0) {
            error = "body must be \"visual\", \"dynamic\", \"static\" or \"kinematic\".";
            return;
        }
        e.bodyType = type;
    }
    // dynamic is passed on as needsDynamic: mass asks for a dynamic body, the other two for any
    // that is not visual.
    const struct {
        const char* key;
        bool dynamic;
        double low, high;
        const char* range;
    } physics[] = {{"mass", true, 0.0001, 1000000, "mass must be a number between 0.0001 and 1000000."},
                   {"friction", false, 0, 1, "friction must be a number between 0 and 1."},
                   {"elasticity", false, 0, 1, "elasticity must be a number between 0 and 1."}};
    for (const auto& p : physics) {
        if (!(v = GivenArg(args, p.key))) continue;
        ++count;
        error = CheckBodyField(e, layer, p.key, p.dynamic);
        if (!error.isEmpty()) return;
        // A value that is not a number becomes NaN, fails both comparisons and gets the same range
        // message.
        const double d = v->is_number() ? v->get<double>() : std::nan("");
        if (!(d >= p.low && d <= p.high)) {
            error = p.range;
            return;
        }
        // The first letter of the key picks the field: m for mass, f for friction, and elasticity
        // for what remains. A new row in the table needs its own case here.
        if (p.key[0] == 'm') e.mass = uSceneTypes::SanitizeMass(d);
        else (p.key[0] == 'f' ? e.friction : e.elasticity) = uSceneTypes::SanitizeUnitRatio(d);
    }
    if ((v = GivenArg(args, "own_collider"))) {
        ++count;
        // Works in one direction: an own box can be taken away here but not given.
        if (!v->is_boolean() || v->get<bool>()) {
            error = "own_collider can only be false: an object collides with the collider of its sprite, which is "
                    "set in the Sprite Editor. false removes the box of its own that an older editor gave it.";
            return;
        }
        e.useCollider = false;
    }
    if ((v = GivenArg(args, "keep_in_room"))) {
        ++count;
        if (!IsPicture(e)) {
            error = "keep_in_room is only for sprites and images.";
            return;
        }
        if (!LooseBoolArg(*v, "keep_in_room", e.keepInRoom, error)) return;
    }
    if ((v = GivenArg(args, "show_in_game"))) {
        ++count;
        if (e.kind != ekMarker) {
            error = "show_in_game is only for zones.";
            return;
        }
        if (!LooseBoolArg(*v, "show_in_game", e.showInGame, error)) return;
    }
    if ((v = GivenArg(args, "color"))) {
        ++count;
        if (!IsZoneOrShape(e)) {
            error = "color is only for zones and shapes.";
            return;
        }
        std::uint32_t color = 0;
        // StringArg fills text before ParseColor reads it; the || keeps that order and skips the
        // parsing if the value is no text.
        if (!StringArg(*v, text) || !ParseColor(text, color)) {
            error = "color must be like \"#FF8800\".";
            return;
        }
        e.shapeColor = static_cast<std::int32_t>(color);
    }
    if ((v = GivenArg(args, "filled"))) {
        ++count;
        if (!IsZoneOrShape(e)) {
            error = "filled is only for zones and shapes.";
            return;
        }
        if (!LooseBoolArg(*v, "filled", e.shapeFilled, error)) return;
    }
    if ((v = GivenArg(args, "props"))) {
        ++count;
        if (!v->is_object()) {
            error = "props must be an object of key/value pairs.";
            return;
        }
        // The new set replaces the old one instead of being merged into it, so {} removes all
        // props. It is built apart, and a bad key or value leaves e.props as it was.
        TSceneValues props;
        for (const auto& [k, value] : v->items()) {
            const QString key = QString::fromStdString(k).trimmed();
            if (key.isEmpty() || key.contains('=')) {
                error = "A key of props cannot be empty or have \"=\".";
                return;
            }
            // Kept as given: the generated code quotes it.
            if (!ScalarText(value, text)) {
                error = "props." + key + " must be a text, a number or true/false.";
                return;
            }
            props.Add(key, text);
        }
        e.props = std::move(props);
    }
    if ((v = GivenArg(args, "behaviours"))) {
        ++count;
        if (!v->is_array()) {
            error = "behaviours must be a list like [{\"kind\": \"patrol\", \"values\": {\"speed\": 60}}].";
            return;
        }
        ApplyBehaviours(error, e, *v);
        if (!error.isEmpty()) return;
    }
    if ((v = GivenArg(args, "code"))) {
        ++count;
        if (!StringArg(*v, text)) {
            error = "code must be a text: KIVO code, or \"\" for none.";
            return;
        }
        // Tested after normalizing, so that code which comes out empty is accepted for any object
        // and clears what it had.
        const QString code = NormalizeCode(text);
        if (!code.isEmpty() && (!IsPicture(e) || (layer && layer->isDecor))) {
            error = "Only a sprite or an image that is not in a decoration layer can have code of its own. " +
                    e.DisplayName() + " cannot.";
            return;
        }
        e.code = code;
    }
    // Comes last, so ApplyStates sees the object with the other fields of the call already in
    // place.
    if ((v = GivenArg(args, "states"))) {
        ++count;
        ApplyStates(error, doc, e, *v);
        if (!error.isEmpty()) return;
    }
}

// Places a single object. Without a set of names, PlaceObject asks the document itself for a free
// one.
void EditAddObject(QString& error, TSceneDocument& doc, TSceneEdit& edit) {
    TSceneLayer* layer = TargetObjectLayer(doc, ArgText(edit.Arguments, "layer"), error);
    if (!layer) return;
    int count = 0;
    PlaceObject(error, doc, layer, edit.Arguments, edit.Resource, edit.ObjectId, edit.Note, count, nullptr, edit.Trial);
}

// Places a list of objects, each in its own layer if it names one and otherwise in the common
// layer. Messages and notes start with the label of the item they belong to.
void EditAddObjects(QString& error, TSceneDocument& doc, TSceneEdit& edit) {
    // Read without a test, so the caller must have made sure that objects is there and is a list.
    const McpJson& objects = edit.Arguments["objects"];
    const int total = static_cast<int>(objects.size());
    const QString layerName = ArgText(edit.Arguments, "layer");
    // Kept apart from error, because having no common layer does not matter if each item names its
    // own. A common layer that was named but cannot be used ends the call below.
    QString defaultError;
    TSceneLayer* defaultLayer = TargetObjectLayer(doc, layerName, defaultError);
    TSceneNames names(doc);
    if (!defaultLayer && !layerName.isEmpty()) {
        error = defaultError + " No object was placed.";
        return;
    }
    for (int i = 0; i < total; ++i) {
        const McpJson& item = objects[static_cast<size_t>(i)];
        const QString label = ObjectLabel(item, i + 1, total);
        const QString own = ArgText(item, "layer");
        // Starts as the reason why there is no common layer, and is what an item without a layer
        // of its own reports.
        QString layerError = defaultError;
        TSceneLayer* layer = own.isEmpty() ? defaultLayer : TargetObjectLayer(doc, own, layerError);
        if (!layer) {
            error = label + layerError + " No object was placed.";
            return;
        }
        std::int32_t id = 0;
        QString note;
        int count = 0;
        // Resources runs parallel to objects; null, or an index past its end, means an item
        // without a resource.
        PlaceObject(error, doc, layer, item, i < static_cast<int>(edit.Resources.size()) ? edit.Resources[i] : nullptr,
                    id, note, count, &names, edit.Trial);
        if (!error.isEmpty()) {
            error = label + error + " No object was placed.";
            return;
        }
        edit.PlacedIds.push_back(id);
        // One item can leave several remarks, one on each line, and each gets the label so that it
        // can be told whose it is.
        for (const QString& remark : note.split('\n', Qt::SkipEmptyParts)) AddEditNote(edit, label + remark);
    }
    // PlaceObject made the layer of each item the current one, so the common layer is put back;
    // otherwise the last item would decide it.
    if (defaultLayer) {
        const auto index = std::find_if(doc.layers.begin(), doc.layers.end(),
                                        [defaultLayer](const auto& l) { return l.get() == defaultLayer; });
        doc.editorLayer = static_cast<std::int32_t>(index - doc.layers.begin());
    }
}

// Changes the fields of an existing object unless the object itself is locked. The reference
// remarks of Rename and Retag end up in edit.Note.
void EditSetObject(QString& error, TSceneDocument& doc, TSceneEdit& edit) {
    TSceneElement* element = FindSceneObject(doc, ArgText(edit.Arguments, "object"), nullptr, error);
    if (!element) return;
    if (element->locked) {
        error = element->DisplayName() + " is locked by the user in the Scene Editor.";
        return;
    }
    edit.ObjectId = element->id;
    int count = 0;
    ApplyObjectFields(error, doc, *element, edit.Arguments, edit.Note, count);
    // Counts fields present rather than values that differ, and does not replace an error found
    // earlier.
    if (error.isEmpty() && count == 0)
        error = "Nothing to change: give at least one field (x, y, tag, body, behaviours...).";
}

// Removes an object if neither it nor its layer is locked. Places that still name it are counted
// for a note and not changed.
void EditRemoveObject(QString& error, TSceneDocument& document, TSceneEdit& edit) {
    TSceneLayer* layer = nullptr;
    TSceneElement* element = FindSceneObject(document, ArgText(edit.Arguments, "object"), &layer, error);
    if (!element) return;
    if (element->locked) {
        error = element->DisplayName() + " is locked by the user in the Scene Editor.";
        return;
    }
    if (!layer) {
        error = "The object is in no layer.";
        return;
    }
    if (layer->locked) {
        error = "The layer \"" + layer->name + "\" is locked by the user in the Scene Editor.";
        return;
    }
    edit.ObjectId = element->id;
    // Name, count and notes need the element, so they come before EraseOwned destroys it.
    edit.Name = element->DisplayName();
    // An object without a name cannot be named by a behaviour, a rule or a state, so there is
    // nothing to count.
    if (!element->name.isEmpty()) {
        const int count = uSceneCheck::CountReferences(&document, SceneRefObjectsAndZones, element->name);
        if (count > 0)
            AddEditNote(edit, QString("%1 places (behaviours, rules or states) still name \"%2\": see the problems "
                                      "below.")
                                  .arg(count)
                                  .arg(element->name));
    }
    // The camera refers to the object by id, which the count by name above does not cover.
    if (document.followId == element->id) AddEditNote(edit, "The camera of the room was following it.");
    EraseOwned(layer->elements, element);
}
