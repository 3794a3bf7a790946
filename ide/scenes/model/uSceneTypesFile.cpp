// The scene file: its JSON form (members always in one order, so that two
// snapshots of one room are one text), its repairs on reading, and the
// atomic save that every scene file and generated text goes through.
#include "scenes/model/uSceneJsonRead.h"
#include "scenes/model/uSceneJsonWrite.h"
#include "scenes/model/uSceneTypes.h"

#include "shell/IdeServices.h"
#include "shell/uAtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>

using namespace uSceneJson;

namespace {
// The model keeps text as QString while the JSON side works on std::string; toStdString encodes as
// UTF-8, so names outside ASCII survive the trip.
std::string u8(const QString& s) { return s.toStdString(); }

// ---- writing ----
// One writer for the tree (WriteJSON) and for the text (files, snapshots).

template <class S>
void writeValues(S& s, const char* key, const TSceneValues& list) {
    // A name given twice keeps its first place and its last value.
    std::vector<std::pair<std::string, std::string>> unique;
    // Names are compared here exactly, case included, because a JSON object should hold a key
    // once. Entries A=1, B=2, A=3 come out as A=3, B=2. Names that differ only in case are both
    // written, and ReadValues merges them again through Set, which ignores ASCII case.
    for (const auto& e : list.Items) {
        // An entry without a name has no usable key and is left out of the output.
        if (e.Name.isEmpty()) continue;
        const std::string name = u8(e.Name), value = u8(e.Value);
        auto it = std::find_if(unique.begin(), unique.end(), [&](const auto& u) { return u.first == name; });
        if (it == unique.end()) unique.emplace_back(name, value);
        else it->second = value;
    }
    // The key is null where the object has no name of its own, as when WriteValues makes it the
    // root.
    s.BeginObject(key);
    for (const auto& [name, value] : unique) s.Value(name.c_str(), value);
    s.End();
}

// Shared by states and events. The array is written even when empty, and the caller must have an
// object open, since "actions" is a named member of it.
template <class S>
void writeActions(S& s, const TSceneActions& actions) {
    s.BeginArray("actions");
    for (const auto& act : actions) {
        s.BeginObject(nullptr);
        s.Value("kind", u8(act->kind));
        writeValues(s, "values", act->values);
        s.End();
    }
    s.End();
}

// Writes both placed elements and templates; prefabName is null for a placed element. Members left
// out at their default rely on readElement supplying that same default, so a default changed on
// one side must change on the other, or a saved room reads back differently.
template <class S>
void writeElement(S& s, const TSceneElement& e, const QString* prefabName) {
    s.BeginObject(nullptr);
    s.Value("id", e.id);
    s.Value("kind", u8(uSceneTypes::ElementKindText(e.kind)));
    s.Value("name", u8(e.name));
    s.Value("tag", u8(e.tag));
    s.Value("resourceNodeID", e.resourceNodeID);
    s.Real("x", e.x);
    s.Real("y", e.y);
    s.Value("w", e.w);
    s.Value("h", e.h);
    s.Real("angle", e.angle);
    s.Value("flipX", e.flipX);
    s.Value("flipY", e.flipY);
    s.Value("frame", e.frame);
    s.Value("frameRate", e.frameRate);
    s.Value("visible", e.visible);
    s.Value("locked", e.locked);
    s.Value("shapeKind", u8(uSceneTypes::ShapeKindText(e.shapeKind)));
    s.Value("shapeColor", e.shapeColor);
    s.Value("shapeFilled", e.shapeFilled);
    s.Value("bodyType", e.bodyType);
    s.Value("useCollider", e.useCollider);
    // From here to angularVel a member appears only when it differs from its default. The
    // comparisons are exact, so an elasticity of 0.5 is omitted and 0.51 is written; an absent
    // member must read back as precisely the value tested here.
    if (!e.rotates) s.Value("rotates", false);
    if (e.keepInRoom) s.Value("keepInRoom", true);
    if (e.showInGame) s.Value("showInGame", true);
    if (e.mass != 1) s.Real("mass", e.mass);
    if (e.friction != 0) s.Real("friction", e.friction);
    if (e.elasticity != 0.5) s.Real("elasticity", e.elasticity);
    if (e.gravityScale != 1) s.Real("gravityScale", e.gravityScale);
    if (e.damping != 0) s.Real("damping", e.damping);
    if (e.angularDamping != 0) s.Real("angularDamping", e.angularDamping);
    if (e.category != 1) s.Value("category", e.category);
    if (e.collideWith != 0xFFFF) s.Value("collideWith", e.collideWith);
    if (e.bullet) s.Value("bullet", true);
    if (e.vx != 0) s.Real("vx", e.vx);
    if (e.vy != 0) s.Real("vy", e.vy);
    if (e.spin != 0) s.Real("spin", e.spin);
    if (e.angularVel != 0) s.Real("angularVel", e.angularVel);
    // The collider is written without a default test because the reader's fallback for its size is
    // the element's own w and h, not a constant. Were a colliderW of 16 omitted on an element 32
    // wide, it would read back as 32.
    s.Value("colliderX", e.colliderX);
    s.Value("colliderY", e.colliderY);
    s.Value("colliderW", e.colliderW);
    s.Value("colliderH", e.colliderH);
    writeValues(s, "props", e.props);
    if (!e.prefab.isEmpty()) s.Value("prefab", u8(e.prefab));
    if (!e.components.empty()) {
        s.BeginArray("components");
        for (const auto& c : e.components) {
            s.BeginObject(nullptr);
            s.Value("kind", u8(c->kind));
            s.Value("enabled", c->enabled);
            writeValues(s, "values", c->values);
            s.End();
        }
        s.End();
    }
    if (!e.states.empty()) {
        s.BeginArray("states");
        for (const auto& st : e.states) {
            s.BeginObject(nullptr);
            s.Value("name", u8(st->name));
            s.BeginArray("behaviours");
            for (const QString& id : st->behaviours) s.Value(nullptr, u8(id));
            s.End();
            // An empty list is omitted; ReadValues gets a null object for it on reading and yields
            // an empty list again.
            if (st->values.Count() > 0) writeValues(s, "values", st->values);
            s.BeginArray("transitions");
            for (const auto& t : st->transitions) {
                s.BeginObject(nullptr);
                s.Value("kind", u8(t->kind));
                s.Value("target", u8(t->target));
                writeValues(s, "values", t->values);
                s.End();
            }
            s.End();
            writeActions(s, st->actions);
            s.End();
        }
        s.End();
    }
    // Trimming serves only the test: code made of blanks alone is dropped, while other code is
    // written untrimmed, with its indentation and line ends.
    if (!SceneTrim(e.code).isEmpty()) s.Value("code", u8(e.code));
    // Points belong to the path kind. An element of another kind that still carries points loses
    // them on saving.
    if (e.kind == ekPath) {
        s.BeginArray("points");
        for (const auto& p : e.points) {
            s.BeginArray(nullptr);
            s.Real(nullptr, p.X);
            s.Real(nullptr, p.Y);
            s.End();
        }
        s.End();
    }
    // This extra member is what turns an element into a template; on reading, a template without
    // it is skipped.
    if (prefabName) s.Value("prefabName", u8(*prefabName));
    s.End();
}

// Writes a named member, so the caller must have opened an object first; WriteVariables opens one
// just for this. The type is stored as its word rather than its number.
template <class S>
void writeVariables(S& s, const TSceneVariables& vars) {
    s.BeginArray("variables");
    for (const auto& v : vars) {
        s.BeginObject(nullptr);
        s.Value("name", u8(v->name));
        s.Value("type", u8(uSceneTypes::VariableTypeText(v->type)));
        s.Value("value", u8(v->value));
        s.End();
    }
    s.End();
}

// Defines the member order for every output form. Variables, events and prefabs are omitted when
// empty, and the reader takes an absent array as an empty one. A new member needs its counterpart
// in ReadJSON, or it is lost on the next load.
template <class S>
void writeDocument(S& s, const TSceneDocument& d, bool withEditorState) {
    s.BeginObject(nullptr);
    // A constant, not FileVersion: whatever version was read, the output has the version 2 layout.
    // ReadJSON marks anything above this number read-only, so the two must be raised together.
    s.Value("version", 2);
    s.Value("name", u8(d.name));
    s.Value("worldWidth", d.worldWidth);
    s.Value("worldHeight", d.worldHeight);
    s.Value("tileWidth", d.tileWidth);
    s.Value("tileHeight", d.tileHeight);
    s.Value("snapX", d.snapX);
    s.Value("snapY", d.snapY);
    s.Value("backgroundColor", d.backgroundColor);
    s.Value("backgroundImageNodeID", d.backgroundImageNodeID);
    s.Value("musicNodeID", d.musicNodeID);
    s.Value("collisionMapNodeID", d.collisionMapNodeID);
    s.Value("solidValues", u8(d.solidValues));
    s.Value("platformValues", u8(d.platformValues));
    if (d.collisionFromTiles) s.Value("collisionFromTiles", true);
    s.Value("viewWidth", d.viewWidth);
    s.Value("viewHeight", d.viewHeight);
    s.Value("generate", d.generate);
    s.Value("creationCode", u8(d.creationCode));
    s.BeginObject("camera");
    s.Value("useBounds", d.useBounds);
    s.Value("minX", d.minX);
    s.Value("minY", d.minY);
    s.Value("maxX", d.maxX);
    s.Value("maxY", d.maxY);
    s.Value("modeX", d.modeX);
    s.Value("modeY", d.modeY);
    s.Value("followId", d.followId);
    s.Real("smooth", d.smooth);
    s.End();
    s.BeginObject("physics");
    s.Value("enabled", d.physicsEnabled);
    s.Real("gravity", d.gravity);
    s.Value("iters", d.iters);
    s.Value("stepRate", d.stepRate);
    s.End();
    s.BeginArray("layers");
    for (const auto& l : d.layers) {
        s.BeginObject(nullptr);
        s.Value("name", u8(l->name));
        s.Value("kind", u8(uSceneTypes::LayerKindText(l->kind)));
        s.Value("visible", l->visible);
        s.Value("locked", l->locked);
        s.Real("parallaxX", l->parallaxX);
        s.Real("parallaxY", l->parallaxY);
        s.Value("offsetX", l->offsetX);
        s.Value("offsetY", l->offsetY);
        // Opacity is held in an 8-bit unsigned type, which C++ treats as a character type; the
        // cast passes it on as a 32-bit number like the other integer members.
        s.Value("opacity", static_cast<std::int32_t>(l->opacity));
        s.Value("tilemapNodeID", l->tilemapNodeID);
        s.Value("wrapX", l->wrapX);
        s.Value("wrapY", l->wrapY);
        s.Value("isSceneMap", l->isSceneMap);
        // The image node is kept for image layers alone; on another kind of layer it reads back as
        // -1.
        if (l->kind == lkImage) s.Value("imageNodeID", l->imageNodeID);
        // A speed of magnitude 0.0001 or less counts as standing still. For example 0.00005 is
        // omitted and reads back as 0, while -2 is written because the magnitude is tested.
        if (std::abs(l->scrollSpeedX) > 0.0001) s.Real("scrollSpeedX", l->scrollSpeedX);
        if (std::abs(l->scrollSpeedY) > 0.0001) s.Real("scrollSpeedY", l->scrollSpeedY);
        if (l->isDecor) s.Value("isDecor", true);
        s.BeginArray("elements");
        for (const auto& e : l->elements) writeElement(s, *e, nullptr);
        s.End();
        s.End();
    }
    s.End();
    if (!d.variables.empty()) writeVariables(s, d.variables);
    if (!d.events.empty()) {
        s.BeginArray("events");
        for (const auto& ev : d.events) {
            s.BeginObject(nullptr);
            s.Value("kind", u8(ev->kind));
            s.Value("enabled", ev->enabled);
            writeValues(s, "values", ev->values);
            writeActions(s, ev->actions);
            s.End();
        }
        s.End();
    }
    if (!d.prefabs.empty()) {
        s.BeginArray("prefabs");
        // A template whose element pointer is null is written as a default element, so its name
        // and its place in the list are kept.
        static const TSceneElement none;
        for (const auto& p : d.prefabs) writeElement(s, p->element ? *p->element : none, &p->prefabName);
        s.End();
    }
    // The view state goes into snapshots but not into the saved file, so zooming, scrolling or
    // choosing another layer leaves the file text unchanged.
    if (withEditorState) {
        s.Real("editorZoom", d.editorZoom);
        s.Value("editorScrollX", d.editorScrollX);
        s.Value("editorScrollY", d.editorScrollY);
        s.Value("editorLayer", d.editorLayer);
    }
    s.End();
}

// Produces the text straight from the writer without building a JSON tree first. The move matters:
// a member of a local object is not moved implicitly on return, so the whole text would be copied.
std::string documentText(const TSceneDocument& d, bool withEditorState, bool formatted) {
    uSceneJson::TTextSink sink(formatted);
    writeDocument(sink, d, withEditorState);
    return std::move(sink.Text);
}

// ---- reading ----

void readActions(const TSceneJson& object, TSceneActions& actions) {
    // Items are appended, so the caller passes an empty list. An entry that is not an object or
    // has no kind is skipped without an error, and the others keep their order.
    const TSceneJson* a = Array(object, "actions");
    if (!a) return;
    for (const auto& item : *a) {
        if (!item.is_object()) continue;
        const QString kind = Str(item, "kind");
        if (kind.isEmpty()) continue;
        auto act = std::make_unique<TSceneAction>();
        act->kind = kind;
        uSceneTypes::ReadValues(Object(item, "values"), act->values);
        actions.push_back(std::move(act));
    }
}

// Expects a freshly made element, because components, states and points are appended to what is
// there. It takes the id as stored, without checking for duplicates, and leaves raising the next
// id and normalizing paths to ReadJSON.
void readElement(const TSceneJson& o, TSceneElement& e) {
    e.id = Int(o, "id", 0);
    e.kind = uSceneTypes::ElementKindFromText(Str(o, "kind", "sprite"));
    e.name = Str(o, "name");
    e.tag = Str(o, "tag");
    e.resourceNodeID = Int(o, "resourceNodeID", -1);
    e.x = Float(o, "x", 0);
    e.y = Float(o, "y", 0);
    e.w = Int(o, "w", 16);
    e.h = Int(o, "h", 16);
    e.angle = Float(o, "angle", 0);
    e.flipX = Bool(o, "flipX", false);
    e.flipY = Bool(o, "flipY", false);
    e.frame = Int(o, "frame", 0);
    e.frameRate = Int(o, "frameRate", -1);
    e.visible = Bool(o, "visible", true);
    e.locked = Bool(o, "locked", false);
    e.shapeKind = uSceneTypes::ShapeKindFromText(Str(o, "shapeKind", "rect"));
    e.shapeColor = Int(o, "shapeColor", 0xFFFFFF);
    e.shapeFilled = Bool(o, "shapeFilled", false);
    e.bodyType = Int(o, "bodyType", 0);
    e.useCollider = Bool(o, "useCollider", false);
    e.rotates = Bool(o, "rotates", true);
    e.keepInRoom = Bool(o, "keepInRoom", false);
    e.showInGame = Bool(o, "showInGame", false);
    // The physics numbers pass through the sanitizers on reading, so a hand-edited value is
    // brought into shape before the rest of the program sees it.
    e.mass = uSceneTypes::SanitizeMass(Float(o, "mass", 1));
    e.friction = uSceneTypes::SanitizeUnitRatio(Float(o, "friction", 0));
    e.elasticity = uSceneTypes::SanitizeUnitRatio(Float(o, "elasticity", 0.5));
    e.gravityScale = uSceneTypes::SanitizeGravityScale(Float(o, "gravityScale", 1));
    e.damping = uSceneTypes::SanitizeDamping(Float(o, "damping", 0));
    e.angularDamping = uSceneTypes::SanitizeDamping(Float(o, "angularDamping", 0));
    e.category = Int(o, "category", 1);
    // A category must lie in 1 to 65535. Both 0 and 65536 fall back to 1 as a whole instead of
    // being cut to 16 bits.
    if (e.category <= 0 || e.category > 0xFFFF) e.category = 1;
    e.collideWith = Int(o, "collideWith", 0xFFFF);
    // Unlike the category, 0 is accepted here: an empty mask is a valid choice, colliding with no
    // category. Values outside 0 to 65535 become the full mask.
    if (e.collideWith < 0 || e.collideWith > 0xFFFF) e.collideWith = 0xFFFF;
    e.bullet = Bool(o, "bullet", false);
    e.vx = uSceneTypes::SanitizeSpeed(Float(o, "vx", 0));
    e.vy = uSceneTypes::SanitizeSpeed(Float(o, "vy", 0));
    e.spin = uSceneTypes::SanitizeSpeed(Float(o, "spin", 0));
    e.angularVel = uSceneTypes::SanitizeAngularVel(Float(o, "angularVel", 0));
    e.colliderX = Int(o, "colliderX", 0);
    e.colliderY = Int(o, "colliderY", 0);
    // The fallback is the element's size, so w and h must have been read already. An element with
    // w 48 and no colliderW gets a collider 48 wide.
    e.colliderW = Int(o, "colliderW", e.w);
    e.colliderH = Int(o, "colliderH", e.h);
    uSceneTypes::ReadValues(Object(o, "props"), e.props);
    e.prefab = Str(o, "prefab");
    if (const TSceneJson* a = Array(o, "components"))
        for (const auto& item : *a) {
            if (!item.is_object()) continue;
            const QString kind = Str(item, "kind");
            if (kind.isEmpty()) continue;
            auto c = std::make_unique<TSceneComponent>();
            c->kind = kind;
            c->enabled = Bool(item, "enabled", true);
            uSceneTypes::ReadValues(Object(item, "values"), c->values);
            e.components.push_back(std::move(c));
        }
    if (const TSceneJson* a = Array(o, "states"))
        for (const auto& item : *a) {
            // A state needs a name to be kept, since transitions refer to states by name in their
            // target. Targets are not checked here against the states that exist.
            if (!item.is_object()) continue;
            const QString stateName = Str(item, "name");
            if (stateName.isEmpty()) continue;
            auto s = std::make_unique<TSceneState>();
            s->name = stateName;
            if (const TSceneJson* b = Array(item, "behaviours"))
                for (const auto& id : *b) {
                    if (!id.is_string()) continue;
                    // Behaviour ids are trimmed and blank ones dropped; repeated ids stay in the
                    // list, in file order.
                    const QString t = SceneTrim(QString::fromStdString(id.get_ref<const std::string&>()));
                    if (!t.isEmpty()) s->behaviours << t;
                }
            uSceneTypes::ReadValues(Object(item, "values"), s->values);
            if (const TSceneJson* tr = Array(item, "transitions"))
                for (const auto& t : *tr) {
                    if (!t.is_object()) continue;
                    const QString kind = Str(t, "kind");
                    if (kind.isEmpty()) continue;
                    auto tt = std::make_unique<TSceneTransition>();
                    tt->kind = kind;
                    tt->target = Str(t, "target");
                    uSceneTypes::ReadValues(Object(t, "values"), tt->values);
                    s->transitions.push_back(std::move(tt));
                }
            readActions(item, s->actions);
            e.states.push_back(std::move(s));
        }
    e.code = Str(o, "code");
    if (const TSceneJson* pts = Array(o, "points")) {
        for (const auto& p : *pts) {
            // A point needs numbers in its first two places, otherwise the whole point is dropped.
            // [10, 20, 5] gives (10, 20), with the third value ignored; [10, "20"] gives nothing.
            if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number()) continue;
            e.points.push_back({p[0].get<double>(), p[1].get<double>()});
        }
    }
}

// Appends to the list and does not look for repeated names. A missing type reads as int and a
// missing value as "0", matching a new TSceneVariable.
void readVariables(const TSceneJson& root, TSceneVariables& vars) {
    const TSceneJson* a = Array(root, "variables");
    if (!a) return;
    for (const auto& item : *a) {
        if (!item.is_object()) continue;
        const QString n = Str(item, "name");
        if (n.isEmpty()) continue;
        auto v = std::make_unique<TSceneVariable>();
        v->name = n;
        v->type = uSceneTypes::VariableTypeFromText(Str(item, "type", "int"));
        v->value = Str(item, "value", "0");
        vars.push_back(std::move(v));
    }
}

// Keeps NextElementId above the ids read so far: with 3 as the next id, reading id 7 makes it 8,
// and reading id 2 afterwards changes nothing. The largest 32-bit value is kept as it is, because
// adding 1 would overflow; NewElementId handles that end of the range.
void raiseNextId(TSceneDocument& doc, std::int32_t id) {
    if (id >= doc.NextElementId) doc.NextElementId = id == 2147483647 ? id : id + 1;
}

}  // namespace

void uSceneJson::ReadVariables(const TSceneJson& root, TSceneVariables& vars) { readVariables(root, vars); }
TSceneJson uSceneJson::WriteVariables(const TSceneVariables& vars) {
    TTreeSink sink;
    // writeVariables emits a named member and so needs an enclosing object. That object is
    // temporary: just the array inside it is handed back.
    sink.BeginObject(nullptr);
    writeVariables(sink, vars);
    sink.End();
    return std::move(sink.Root["variables"]);
}
QByteArray uSceneJson::ReadFileBytes(const QString& fileName, bool& exists, const JsonReader::TKind& kind) {
    return JsonReader::ReadFile(fileName, kind, &exists);
}

namespace uSceneTypes {

void ReadValues(const TSceneJson* object, TSceneValues& list) {
    // Clearing comes before the null test, so an absent or mistyped object leaves an empty list,
    // not the old entries.
    list.Clear();
    if (!object || !object->is_object()) return;
    for (auto it = object->begin(); it != object->end(); ++it) {
        const QString n = QString::fromStdString(it.key());
        // A value that is not a string is kept as its JSON text: 5 becomes "5", true becomes
        // "true" and [1,2] becomes "[1,2]". The next save writes these as strings.
        const QString v = it.value().is_string() ? QString::fromStdString(it.value().get_ref<const std::string&>())
                                                 : QString::fromStdString(it.value().dump());
        // Set rather than Add, so keys that differ only in ASCII case end up as one entry carrying
        // the later value.
        list.Set(n, v);
    }
}

TSceneJson WriteValues(const TSceneValues& list) {
    uSceneJson::TTreeSink sink;
    writeValues(sink, nullptr, list);
    return std::move(sink.Root);
}

void SaveTextAtomic(const QString& fileName, const QByteArray& bytes) {
    // The folder has to exist before the atomic write starts. A relative name is resolved against
    // the current directory, and mkpath also succeeds when the folder is already there.
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder)) throw EIdeError("Could not create the folder " + folder);
    WriteFileAtomically(fileName, bytes);
}

}  // namespace uSceneTypes

// Runs the same writer as the text forms, so the tree and the text cannot drift apart in members
// or order.
TSceneJson TSceneDocument::WriteJSON(bool withEditorState) const {
    uSceneJson::TTreeSink sink;
    writeDocument(sink, *this, withEditorState);
    return std::move(sink.Root);
}

// Replaces the room with what root holds; both callers check first that root is an object. The
// order matters in places: sizes come before the defaults derived from them, layers before
// EnsureSceneMap, and the background conversion before the limit on editorLayer.
void TSceneDocument::ReadJSON(const TSceneJson& root) {
    ClearContent();
    // A file without a version counts as version 1. Version 3 or later is still read as far as its
    // members are known, but the room is marked read-only.
    FileVersion = Int(root, "version", 1);
    ReadOnly = FileVersion > 2;
    name = Str(root, "name", "Scene");
    worldWidth = Int(root, "worldWidth", 640);
    worldHeight = Int(root, "worldHeight", 480);
    tileWidth = Int(root, "tileWidth", 16);
    tileHeight = Int(root, "tileHeight", 16);
    // The snap step defaults to the tile size and never drops below 1: with tileWidth 32, a
    // missing snapX gives 32, while a stored 0 or -4 gives 1.
    snapX = std::max(1, Int(root, "snapX", tileWidth));
    snapY = std::max(1, Int(root, "snapY", tileHeight));
    backgroundColor = Int(root, "backgroundColor", 0);
    backgroundImageNodeID = Int(root, "backgroundImageNodeID", -1);
    musicNodeID = Int(root, "musicNodeID", -1);
    collisionMapNodeID = Int(root, "collisionMapNodeID", -1);
    solidValues = Str(root, "solidValues", "1");
    platformValues = Str(root, "platformValues", "2");
    collisionFromTiles = Bool(root, "collisionFromTiles", false);
    viewWidth = Int(root, "viewWidth", 320);
    viewHeight = Int(root, "viewHeight", 240);
    generate = Bool(root, "generate", true);
    creationCode = Str(root, "creationCode");
    // Without a camera object nothing is assigned here and the values ClearContent left remain.
    // Inside the object, a missing maxX or maxY follows the world size read above.
    if (const TSceneJson* cam = Object(root, "camera")) {
        useBounds = Bool(*cam, "useBounds", true);
        minX = Int(*cam, "minX", 0);
        minY = Int(*cam, "minY", 0);
        maxX = Int(*cam, "maxX", worldWidth);
        maxY = Int(*cam, "maxY", worldHeight);
        modeX = Int(*cam, "modeX", 0);
        modeY = Int(*cam, "modeY", 0);
        followId = Int(*cam, "followId", -1);
        smooth = Float(*cam, "smooth", 0.1);
    }
    if (const TSceneJson* phys = Object(root, "physics")) {
        physicsEnabled = Bool(*phys, "enabled", false);
        gravity = Float(*phys, "gravity", 500);
        iters = Int(*phys, "iters", 3);
        // A physics object lacking this member gives 0, not the 60 the class member is initialized
        // with.
        stepRate = Int(*phys, "stepRate", 0);
    }
    if (const TSceneJson* ls = Array(root, "layers"))
        for (const auto& lo : *ls) {
            if (!lo.is_object()) continue;
            auto l = std::make_unique<TSceneLayer>();
            l->name = Str(lo, "name", "Layer");
            const QString kindWord = Str(lo, "kind", "entities");
            // An unknown word reads as an entities layer, so the layer and its elements are kept.
            // The comparison is case-sensitive.
            l->kind = kindWord == "tiles" ? lkTiles : kindWord == "image" ? lkImage : lkEntities;
            l->visible = Bool(lo, "visible", true);
            l->locked = Bool(lo, "locked", false);
            l->parallaxX = Float(lo, "parallaxX", 1);
            l->parallaxY = Float(lo, "parallaxY", 1);
            l->offsetX = Int(lo, "offsetX", 0);
            l->offsetY = Int(lo, "offsetY", 0);
            // Keeps the low 8 bits instead of clamping: 255 stays 255, 256 becomes 0 and 300
            // becomes 44.
            l->opacity = static_cast<std::uint8_t>(Int(lo, "opacity", 255) & 0xFF);
            l->tilemapNodeID = Int(lo, "tilemapNodeID", -1);
            l->wrapX = Bool(lo, "wrapX", false);
            l->wrapY = Bool(lo, "wrapY", false);
            l->isSceneMap = Bool(lo, "isSceneMap", false);
            l->imageNodeID = Int(lo, "imageNodeID", -1);
            l->scrollSpeedX = Float(lo, "scrollSpeedX", 0);
            l->scrollSpeedY = Float(lo, "scrollSpeedY", 0);
            // The decor mark has meaning on entity layers alone, so it is dropped when the kind is
            // tiles or image. The kind must therefore be settled first.
            l->isDecor = l->kind == lkEntities && Bool(lo, "isDecor", false);
            if (const TSceneJson* es = Array(lo, "elements"))
                for (const auto& eo : *es) {
                    if (!eo.is_object()) continue;
                    auto e = std::make_unique<TSceneElement>();
                    readElement(eo, *e);
                    raiseNextId(*this, e->id);
                    // Must follow readElement, which has filled the points the normalization works
                    // on.
                    if (e->kind == ekPath) e->NormalizePath();
                    l->elements.push_back(std::move(e));
                }
            layers.push_back(std::move(l));
        }
    // Called once the file's layers are all in place, with no preferred layer given.
    EnsureSceneMap(nullptr);
    if (const TSceneJson* ps = Array(root, "prefabs"))
        for (const auto& po : *ps) {
            if (!po.is_object()) continue;
            const QString pn = Str(po, "prefabName");
            if (pn.isEmpty()) continue;
            auto e = std::make_unique<TSceneElement>();
            readElement(po, *e);
            // The stored id still pushes the next id up before it is cleared below. A template
            // holds id 0 because it is not an element placed in the room, so it cannot be mistaken
            // for one by its id.
            raiseNextId(*this, e->id);
            if (e->kind == ekPath) e->NormalizePath();
            e->id = 0;
            auto p = std::make_unique<TScenePrefab>();
            p->prefabName = pn;
            p->element = std::move(e);
            prefabs.push_back(std::move(p));
        }
    if (!uSceneTypes::ReadControls(root, controls)) uSceneTypes::SetDefaultControls(controls);
    readVariables(root, variables);
    if (const TSceneJson* a = Array(root, "events"))
        for (const auto& item : *a) {
            if (!item.is_object()) continue;
            const QString kind = Str(item, "kind");
            if (kind.isEmpty()) continue;
            auto ev = std::make_unique<TSceneEvent>();
            ev->kind = kind;
            ev->enabled = Bool(item, "enabled", true);
            uSceneTypes::ReadValues(Object(item, "values"), ev->values);
            readActions(item, ev->actions);
            events.push_back(std::move(ev));
        }
    editorZoom = Float(root, "editorZoom", 1.0);
    if (editorZoom <= 0) editorZoom = 1.0;
    editorScrollX = Int(root, "editorScrollX", 0);
    editorScrollY = Int(root, "editorScrollY", 0);
    editorLayer = Int(root, "editorLayer", 0);
    // A room-wide background image is turned into an image layer at the front of the list. The old
    // member is then set to -1, so a saved and reloaded room does not get a second background
    // layer.
    if (backgroundImageNodeID >= 0) {
        auto bg = std::make_unique<TSceneLayer>();
        bg->name = "Background";
        bg->kind = lkImage;
        bg->imageNodeID = backgroundImageNodeID;
        layers.insert(layers.begin(), std::move(bg));
        backgroundImageNodeID = -1;
        // The insertion moved every layer up by one, so the index moves too and still means the
        // same layer: index 2 of three layers becomes 3 of four. The test avoids overflow at the
        // largest 32-bit value.
        if (editorLayer < 2147483647) ++editorLayer;
    }
    // The upper limit is applied before the lower one. With no layers it yields -1, which the next
    // line turns into 0, so an index of 0 does not prove that a layer exists.
    if (editorLayer > static_cast<int>(layers.size()) - 1) editorLayer = static_cast<int>(layers.size()) - 1;
    if (editorLayer < 0) editorLayer = 0;
}

namespace {
// Atomic, so the listener can be set on one thread while a room is saved on another without a data
// race on the pointer.
std::atomic<void (*)(const QString&)> roomSavedListener{nullptr};
}  // namespace

// Replaces the previous listener; null turns the notification off, which SaveToFile tests for.
void uSceneTypes::SetRoomSavedListener(void (*listener)(const QString& fileName)) { roomSavedListener = listener; }

// If the write throws, the listener is not called and FileName and Modified keep their values, so
// the room still counts as unsaved. The listener comes after the write, so a cache that forgets
// the file then rereads the new content.
void TSceneDocument::SaveToFile(const QString& fileName) {
    uSceneTypes::SaveTextAtomic(fileName, QByteArray::fromStdString(documentText(*this, false, true)));
    // The pointer is loaded once and that copy is both tested and called, so a listener removed in
    // between cannot lead to a null call.
    if (const auto listener = roomSavedListener.load()) listener(fileName);
    FileName = fileName;
    Modified = false;
}

// A missing, empty or blank file is not an error: the room stays as Reset left it, under the new
// file name. Reset has already run when a malformed file throws, so a caller that needs the
// previous content must keep it itself.
void TSceneDocument::LoadFromFile(const QString& fileName) {
    Reset();
    FileName = fileName;
    bool exists = false;
    const QByteArray bytes = uSceneJson::ReadFileBytes(fileName, exists, JsonReader::Scene);
    if (exists && !bytes.isEmpty()) {
        const TSceneJson root = uSceneTypes::ParseJSON(bytes);
        // An array or a plain value at the top is refused, whereas a discarded value, which
        // ParseJSON gives for blank text, passes as an empty room.
        if (root.is_object()) ReadJSON(root);
        else if (!root.is_discarded()) throw EIdeError("the file is not a scene (its JSON is not an object)");
    }
    // Comes last, so that repairs made while reading, such as the background conversion, do not
    // mark the room as edited.
    Modified = false;
}

QString TSceneDocument::AsText() const { return QString::fromStdString(documentText(*this, true, false)); }

// Restores a snapshot made by AsText. Text that is empty or not an object leaves the room
// untouched, and a parse error throws before anything changes. Modified is not set here, so the
// caller decides about it.
void TSceneDocument::LoadFromText(const QString& text) {
    if (text.isEmpty()) return;
    const TSceneJson root = uSceneTypes::ParseJSON(text.toUtf8());
    if (!root.is_object()) return;
    // The file name, relative path and node id are not part of the snapshot. They are set aside
    // and put back around ReadJSON, so the restored room stays tied to the same file and node.
    const QString oldName = name, oldFile = FileName, oldRelative = RelativePath;
    const std::int32_t oldNode = NodeId;
    ReadJSON(root);
    FileName = oldFile;
    RelativePath = oldRelative;
    NodeId = oldNode;
    // The current name survives only when the snapshot holds an explicitly empty one. With "name"
    // absent, ReadJSON's default "Scene" stands.
    if (const TSceneJson* n = Member(root, "name"); n && n->is_string() && n->get_ref<const std::string&>().empty())
        name = oldName;
}
