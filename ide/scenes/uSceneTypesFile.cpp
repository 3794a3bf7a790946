// The scene file: its JSON form (members always in one order, so that two
// snapshots of one room are one text), its repairs on reading, and the
// atomic save that every scene file and generated text goes through.
#include "scenes/uSceneJsonRead.h"
#include "scenes/uSceneTypes.h"

#include "shell/IdeServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace uSceneJson;
using uSceneTypes::JSONReal;

namespace {
// QString holds UTF-16 while the JSON text is UTF-8; toStdString does that conversion, so names
// with accents survive a save and a load.
std::string u8(const QString& s) { return s.toStdString(); }

// ---- writing ----

TSceneJson actionsJson(const TSceneActions& actions) {
    // Starts as an array, so an element or event without actions still gives [] and not null.
    TSceneJson a = TSceneJson::array();
    for (const auto& act : actions) {
        TSceneJson o = TSceneJson::object();
        o["kind"] = u8(act->kind);
        o["values"] = uSceneTypes::WriteValues(act->values);
        a.push_back(std::move(o));
    }
    return a;
}

// Members behind an if are left out when they hold their default, which keeps small elements short
// in the file. readElement fills a missing member with the same default, so the two must change
// together: a new default on one side alone would alter each scene that had left the member out.
TSceneJson elementJson(const TSceneElement& e) {
    TSceneJson o = TSceneJson::object();
    o["id"] = e.id;
    o["kind"] = u8(uSceneTypes::ElementKindText(e.kind));
    o["name"] = u8(e.name);
    o["tag"] = u8(e.tag);
    o["resourceNodeID"] = e.resourceNodeID;
    o["x"] = JSONReal(e.x);
    o["y"] = JSONReal(e.y);
    o["w"] = e.w;
    o["h"] = e.h;
    o["angle"] = JSONReal(e.angle);
    o["flipX"] = e.flipX;
    o["flipY"] = e.flipY;
    o["frame"] = e.frame;
    o["frameRate"] = e.frameRate;
    o["visible"] = e.visible;
    o["locked"] = e.locked;
    o["shapeKind"] = u8(uSceneTypes::ShapeKindText(e.shapeKind));
    o["shapeColor"] = e.shapeColor;
    o["shapeFilled"] = e.shapeFilled;
    o["bodyType"] = e.bodyType;
    o["useCollider"] = e.useCollider;
    // Written only when false, since readElement takes a missing "rotates" as true; the two flags
    // below work the other way round.
    if (!e.rotates) o["rotates"] = false;
    if (e.keepInRoom) o["keepInRoom"] = true;
    if (e.showInGame) o["showInGame"] = true;
    // Exact comparison is enough here: a value that was never touched is exactly the default.
    // Anything else, even 1.0001, is written.
    if (e.mass != 1) o["mass"] = JSONReal(e.mass);
    if (e.friction != 0) o["friction"] = JSONReal(e.friction);
    if (e.elasticity != 0.5) o["elasticity"] = JSONReal(e.elasticity);
    if (e.gravityScale != 1) o["gravityScale"] = JSONReal(e.gravityScale);
    if (e.damping != 0) o["damping"] = JSONReal(e.damping);
    if (e.angularDamping != 0) o["angularDamping"] = JSONReal(e.angularDamping);
    if (e.category != 1) o["category"] = e.category;
    // 0xFFFF has all sixteen bits set and is the default; 0 is a value of its own and is written.
    if (e.collideWith != 0xFFFF) o["collideWith"] = e.collideWith;
    if (e.bullet) o["bullet"] = true;
    if (e.vx != 0) o["vx"] = JSONReal(e.vx);
    if (e.vy != 0) o["vy"] = JSONReal(e.vy);
    if (e.spin != 0) o["spin"] = JSONReal(e.spin);
    if (e.angularVel != 0) o["angularVel"] = JSONReal(e.angularVel);
    o["colliderX"] = e.colliderX;
    o["colliderY"] = e.colliderY;
    o["colliderW"] = e.colliderW;
    o["colliderH"] = e.colliderH;
    o["props"] = uSceneTypes::WriteValues(e.props);
    if (!e.prefab.isEmpty()) o["prefab"] = u8(e.prefab);
    if (!e.components.empty()) {
        TSceneJson a = TSceneJson::array();
        for (const auto& c : e.components) {
            TSceneJson co = TSceneJson::object();
            co["kind"] = u8(c->kind);
            co["enabled"] = c->enabled;
            co["values"] = uSceneTypes::WriteValues(c->values);
            a.push_back(std::move(co));
        }
        o["components"] = std::move(a);
    }
    if (!e.states.empty()) {
        TSceneJson a = TSceneJson::array();
        for (const auto& s : e.states) {
            TSceneJson so = TSceneJson::object();
            so["name"] = u8(s->name);
            TSceneJson b = TSceneJson::array();
            for (const QString& id : s->behaviours) b.push_back(u8(id));
            so["behaviours"] = std::move(b);
            // Left out when there are none; ReadValues then gets a null object on loading and
            // leaves the list empty, so nothing is lost.
            if (s->values.Count() > 0) so["values"] = uSceneTypes::WriteValues(s->values);
            TSceneJson tr = TSceneJson::array();
            for (const auto& t : s->transitions) {
                TSceneJson to = TSceneJson::object();
                to["kind"] = u8(t->kind);
                to["target"] = u8(t->target);
                to["values"] = uSceneTypes::WriteValues(t->values);
                tr.push_back(std::move(to));
            }
            so["transitions"] = std::move(tr);
            so["actions"] = actionsJson(s->actions);
            a.push_back(std::move(so));
        }
        o["states"] = std::move(a);
    }
    // Code of nothing but blanks counts as no code. The trimming is for the test alone: real code
    // is written with its blanks and line ends as typed.
    if (!SceneTrim(e.code).isEmpty()) o["code"] = u8(e.code);
    // Points belong to the file for paths only. readElement accepts them on any kind, so points on
    // another kind vanish at the next write.
    if (e.kind == ekPath) {
        TSceneJson pts = TSceneJson::array();
        // Each point is a pair, [x, y], in the order readElement takes them back.
        for (const auto& p : e.points) pts.push_back(TSceneJson::array({JSONReal(p.X), JSONReal(p.Y)}));
        o["points"] = std::move(pts);
    }
    return o;
}

// The value goes out as text whatever the type is, so an int of 5 is stored as "5" beside its type
// word.
TSceneJson variablesJson(const TSceneVariables& vars) {
    TSceneJson a = TSceneJson::array();
    for (const auto& v : vars) {
        TSceneJson o = TSceneJson::object();
        o["name"] = u8(v->name);
        o["type"] = u8(uSceneTypes::VariableTypeText(v->type));
        o["value"] = u8(v->value);
        a.push_back(std::move(o));
    }
    return a;
}

// ---- reading ----

void readActions(const TSceneJson& object, TSceneActions& actions) {
    // A missing array means no actions. Entries are appended and the list is not cleared first, so
    // the caller passes a fresh one.
    const TSceneJson* a = Array(object, "actions");
    if (!a) return;
    for (const auto& item : *a) {
        if (!item.is_object()) continue;
        const QString kind = Str(item, "kind");
        // An action without a kind is dropped. A kind this code does not know is kept with its
        // values and written back unchanged, since no list of known kinds is consulted here.
        if (kind.isEmpty()) continue;
        auto act = std::make_unique<TSceneAction>();
        act->kind = kind;
        uSceneTypes::ReadValues(Object(item, "values"), act->values);
        actions.push_back(std::move(act));
    }
}

// Fills a newly made element. Components, states and points are appended, so calling this on an
// element that already has some would double them. Plain members may be missing and get the
// default given here; entries of the wrong shape in the lists are skipped one by one, so a single
// bad entry does not cost the rest.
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
    // The physics numbers pass through the Sanitize functions on the way in, because a file can be
    // edited by hand; whatever they return is what the next save writes.
    e.mass = uSceneTypes::SanitizeMass(Float(o, "mass", 1));
    e.friction = uSceneTypes::SanitizeUnitRatio(Float(o, "friction", 0));
    e.elasticity = uSceneTypes::SanitizeUnitRatio(Float(o, "elasticity", 0.5));
    e.gravityScale = uSceneTypes::SanitizeGravityScale(Float(o, "gravityScale", 1));
    e.damping = uSceneTypes::SanitizeDamping(Float(o, "damping", 0));
    e.angularDamping = uSceneTypes::SanitizeDamping(Float(o, "angularDamping", 0));
    e.category = Int(o, "category", 1);
    // The range is 1 to 0xFFFF: 0, -3 or 70000 all become 1.
    if (e.category <= 0 || e.category > 0xFFFF) e.category = 1;
    e.collideWith = Int(o, "collideWith", 0xFFFF);
    // Unlike the category, 0 is allowed here; -1 or 70000 falls back to 0xFFFF, the default.
    if (e.collideWith < 0 || e.collideWith > 0xFFFF) e.collideWith = 0xFFFF;
    e.bullet = Bool(o, "bullet", false);
    e.vx = uSceneTypes::SanitizeSpeed(Float(o, "vx", 0));
    e.vy = uSceneTypes::SanitizeSpeed(Float(o, "vy", 0));
    e.spin = uSceneTypes::SanitizeSpeed(Float(o, "spin", 0));
    e.angularVel = uSceneTypes::SanitizeAngularVel(Float(o, "angularVel", 0));
    e.colliderX = Int(o, "colliderX", 0);
    e.colliderY = Int(o, "colliderY", 0);
    // The collider size defaults to the element's own, so w and h must be read before this. An
    // element with w 32 and no "colliderW" gets a collider 32 wide.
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
            // A component with no "enabled" member counts as switched on.
            c->enabled = Bool(item, "enabled", true);
            uSceneTypes::ReadValues(Object(item, "values"), c->values);
            e.components.push_back(std::move(c));
        }
    if (const TSceneJson* a = Array(o, "states"))
        for (const auto& item : *a) {
            if (!item.is_object()) continue;
            const QString stateName = Str(item, "name");
            // A state must have a name to be kept; its behaviours, transitions and actions go with
            // it when it is dropped.
            if (stateName.isEmpty()) continue;
            auto s = std::make_unique<TSceneState>();
            s->name = stateName;
            if (const TSceneJson* b = Array(item, "behaviours"))
                for (const auto& id : *b) {
                    if (!id.is_string()) continue;
                    // Behaviour ids are trimmed, and those that turn out blank are dropped: ["walk
                    // ", " ", 7] gives the one id "walk".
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
                    // The target is kept as text and not checked against the states, some of which
                    // may still be unread at this point.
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
            // A point needs at least two numbers. [3, 4, 9] is read as (3, 4), while [3] and ["3",
            // 4] are skipped. The size is tested before the entries are looked at, because
            // indexing past the end of a constant JSON array is not allowed.
            if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number()) continue;
            e.points.push_back({p[0].get<double>(), p[1].get<double>()});
        }
    }
}

void readVariables(const TSceneJson& root, TSceneVariables& vars) {
    const TSceneJson* a = Array(root, "variables");
    if (!a) return;
    for (const auto& item : *a) {
        if (!item.is_object()) continue;
        const QString n = Str(item, "name");
        // Nameless variables are dropped; a missing type reads as int and a missing value as the
        // text 0.
        if (n.isEmpty()) continue;
        auto v = std::make_unique<TSceneVariable>();
        v->name = n;
        v->type = uSceneTypes::VariableTypeFromText(Str(item, "type", "int"));
        v->value = Str(item, "value", "0");
        vars.push_back(std::move(v));
    }
}

// Keeps NextElementId above each id met while loading, so that an element added later does not
// take one in use. Ids 3, 9 and 5 read in turn, starting from 1, leave it at 10. The largest
// 32-bit id stays as it is, because adding 1 would overflow.
void raiseNextId(TSceneDocument& doc, std::int32_t id) {
    if (id >= doc.NextElementId) doc.NextElementId = id == 2147483647 ? id : id + 1;
}

// Tells a missing file from an empty one: both give no bytes, but only the first clears `exists`.
// A file that is there and cannot be opened throws.
QByteArray readWhole(const QString& fileName, bool& exists) {
    exists = QFileInfo::exists(fileName);
    if (!exists) return {};
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) throw EIdeError(f.errorString());
    return f.readAll();
}
}  // namespace

// These three open the file-local helpers to other units, so that variables and file bytes are
// handled in one way everywhere they are used.
void uSceneJson::ReadVariables(const TSceneJson& root, TSceneVariables& vars) { readVariables(root, vars); }
TSceneJson uSceneJson::WriteVariables(const TSceneVariables& vars) { return variablesJson(vars); }
QByteArray uSceneJson::ReadFileBytes(const QString& fileName, bool& exists) { return readWhole(fileName, exists); }

namespace uSceneTypes {

// Clears the list before looking at the object, so a null or non-object argument leaves it empty
// and not with its old values.
void ReadValues(const TSceneJson* object, TSceneValues& list) {
    list.Clear();
    if (!object || !object->is_object()) return;
    for (auto it = object->begin(); it != object->end(); ++it) {
        const QString n = QString::fromStdString(it.key());
        // The list holds text, so other JSON values are kept as their JSON form: 5 becomes "5",
        // true becomes "true", [1,2] becomes "[1,2]". WriteValues then writes them as strings, and
        // later loads read the same text.
        const QString v = it.value().is_string() ? QString::fromStdString(it.value().get_ref<const std::string&>())
                                                 : QString::fromStdString(it.value().dump());
        list.Set(n, v);
    }
}

TSceneJson WriteValues(const TSceneValues& list) {
    TSceneJson o = TSceneJson::object();
    for (const auto& e : list.Items)
        if (!e.Name.isEmpty()) o[u8(e.Name)] = u8(e.Value);
    return o;
}

// Writes the bytes to a temporary file, forces them to disk and renames it over the target, so a
// reader finds either the old text or the new one, whole. Each failure before the rename removes
// the temporary file and throws, leaving the target as it was.
void SaveTextAtomic(const QString& fileName, const QByteArray& bytes) {
    const QFileInfo info(fileName);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) throw EIdeError("Could not create the folder " + folder);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    mode_t mode = 0644;
    struct stat st {};
    // A replaced file keeps its permission bits, which the rename would otherwise lose, because
    // the new file is a different one.
    if (::stat(target.constData(), &st) == 0) mode = st.st_mode & 07777;
    else {
        // The mask can be read only by setting it, hence the second call that puts it back. With a
        // mask of 022 a new file gets 0666 & ~022, which is 0644, as an ordinary create would
        // give.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // A name of its own for each writer, made exclusively and never through a
    // link, so that two saves of one file cannot write into each other's.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The temporary file sits in the target's own folder, because a rename cannot cross file
        // systems.
        temp = target + "." + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        // Mode 0600 keeps the half-written text to its owner; the final permissions are set once
        // all of it is in.
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name already taken is worth another try. A missing right or a full disk would
        // fail the same way each time, so the loop ends with errno still telling why.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw EIdeError("Could not create a temporary file beside " + fileName + ": " + std::strerror(errno));
    // For failures while the descriptor is open. It takes errno first, since close and unlink may
    // overwrite it, and it always throws, so callers need no return after it.
    auto fail = [&](const QString& what) {
        const int code = errno;
        ::close(fd);
        ::unlink(temp.constData());
        throw EIdeError(what + ": " + std::strerror(code));
    };
    // One write may take fewer bytes than asked. If 4096 of 10000 go in, the next call starts at
    // byte 4096 with 5904 left. Empty input skips the loop and gives an empty file.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            // A signal arrived before anything was written; the same piece is tried again.
            if (errno == EINTR) continue;
            fail("Could not write " + fileName);
        }
        done += n;
    }
    // fchmod sets the exact bits, as the process mask does not apply to it. The fsync must come
    // before the rename: otherwise a crash could leave the target's name on a file whose contents
    // had not reached the disk.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) fail("Could not write " + fileName);
    // Not handled through fail, which would close the descriptor a second time; that number may by
    // then belong to a file opened by another thread.
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        throw EIdeError("Could not write " + fileName + ": " + std::strerror(code));
    }
    // Replaces the target in one step. From here on the temporary name is gone and there is
    // nothing left to tidy.
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        throw EIdeError(QString("Could not replace %1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(code))));
    }
    // The rename is an entry in the folder, so the folder is synced too, to have it outlast a
    // power cut. Failure here is not reported: the new file is already in place.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace uSceneTypes

// Builds the whole document as one JSON object. With editor state it serves AsText; without it,
// SaveToFile, so that scrolling or zooming alone does not change the scene file.
TSceneJson TSceneDocument::WriteJSON(bool withEditorState) const {
    TSceneJson o = TSceneJson::object();
    o["version"] = 2;
    o["name"] = u8(name);
    o["worldWidth"] = worldWidth;
    o["worldHeight"] = worldHeight;
    o["tileWidth"] = tileWidth;
    o["tileHeight"] = tileHeight;
    o["snapX"] = snapX;
    o["snapY"] = snapY;
    o["backgroundColor"] = backgroundColor;
    o["backgroundImageNodeID"] = backgroundImageNodeID;
    o["musicNodeID"] = musicNodeID;
    o["collisionMapNodeID"] = collisionMapNodeID;
    o["solidValues"] = u8(solidValues);
    o["platformValues"] = u8(platformValues);
    if (collisionFromTiles) o["collisionFromTiles"] = true;
    o["viewWidth"] = viewWidth;
    o["viewHeight"] = viewHeight;
    o["generate"] = generate;
    o["creationCode"] = u8(creationCode);
    // Camera and physics are grouped in objects of their own in the file, though their fields lie
    // directly on the document; ReadJSON unpacks the same two groups.
    TSceneJson cam = TSceneJson::object();
    cam["useBounds"] = useBounds;
    cam["minX"] = minX;
    cam["minY"] = minY;
    cam["maxX"] = maxX;
    cam["maxY"] = maxY;
    cam["modeX"] = modeX;
    cam["modeY"] = modeY;
    cam["followId"] = followId;
    cam["smooth"] = JSONReal(smooth);
    o["camera"] = std::move(cam);
    TSceneJson phys = TSceneJson::object();
    phys["enabled"] = physicsEnabled;
    phys["gravity"] = JSONReal(gravity);
    phys["iters"] = iters;
    phys["stepRate"] = stepRate;
    o["physics"] = std::move(phys);
    TSceneJson ls = TSceneJson::array();
    for (const auto& l : layers) {
        TSceneJson lo = TSceneJson::object();
        lo["name"] = u8(l->name);
        lo["kind"] = u8(uSceneTypes::LayerKindText(l->kind));
        lo["visible"] = l->visible;
        lo["locked"] = l->locked;
        lo["parallaxX"] = JSONReal(l->parallaxX);
        lo["parallaxY"] = JSONReal(l->parallaxY);
        lo["offsetX"] = l->offsetX;
        lo["offsetY"] = l->offsetY;
        lo["opacity"] = l->opacity;
        lo["tilemapNodeID"] = l->tilemapNodeID;
        lo["wrapX"] = l->wrapX;
        lo["wrapY"] = l->wrapY;
        lo["isSceneMap"] = l->isSceneMap;
        // For image layers only; on the other kinds the id is not saved and reads back as -1.
        if (l->kind == lkImage) lo["imageNodeID"] = l->imageNodeID;
        // Speeds within 0.0001 of zero, either way, are left out and so load as exactly 0.
        if (std::abs(l->scrollSpeedX) > 0.0001) lo["scrollSpeedX"] = JSONReal(l->scrollSpeedX);
        if (std::abs(l->scrollSpeedY) > 0.0001) lo["scrollSpeedY"] = JSONReal(l->scrollSpeedY);
        if (l->isDecor) lo["isDecor"] = true;
        TSceneJson es = TSceneJson::array();
        for (const auto& e : l->elements) es.push_back(elementJson(*e));
        lo["elements"] = std::move(es);
        ls.push_back(std::move(lo));
    }
    o["layers"] = std::move(ls);
    if (!variables.empty()) o["variables"] = variablesJson(variables);
    if (!events.empty()) {
        TSceneJson a = TSceneJson::array();
        for (const auto& ev : events) {
            TSceneJson eo = TSceneJson::object();
            eo["kind"] = u8(ev->kind);
            eo["enabled"] = ev->enabled;
            eo["values"] = uSceneTypes::WriteValues(ev->values);
            eo["actions"] = actionsJson(ev->actions);
            a.push_back(std::move(eo));
        }
        o["events"] = std::move(a);
    }
    if (!prefabs.empty()) {
        TSceneJson a = TSceneJson::array();
        for (const auto& p : prefabs) {
            // The prefab's name is added among the members of its element, not in an object around
            // it, so ReadJSON reads both from the same object. A prefab without an element becomes
            // an object holding just the name.
            TSceneJson po = p->element ? elementJson(*p->element) : TSceneJson::object();
            po["prefabName"] = u8(p->prefabName);
            a.push_back(std::move(po));
        }
        o["prefabs"] = std::move(a);
    }
    if (withEditorState) {
        o["editorZoom"] = JSONReal(editorZoom);
        o["editorScrollX"] = editorScrollX;
        o["editorScrollY"] = editorScrollY;
        o["editorLayer"] = editorLayer;
    }
    return o;
}

// Replaces the content. The order matters: world and tile sizes come before the members that
// default to them, and the layers before the editor's layer index is brought into range.
void TSceneDocument::ReadJSON(const TSceneJson& root) {
    ClearContent();
    // A file without a version counts as 1. Anything above the 2 that WriteJSON writes marks the
    // document read-only, as it may hold members that are not known here and would be lost on
    // saving.
    FileVersion = Int(root, "version", 1);
    ReadOnly = FileVersion > 2;
    name = Str(root, "name", "Scene");
    worldWidth = Int(root, "worldWidth", 640);
    worldHeight = Int(root, "worldHeight", 480);
    tileWidth = Int(root, "tileWidth", 16);
    tileHeight = Int(root, "tileHeight", 16);
    // The step defaults to the tile size and is at least 1, so 0 or a negative number in the file
    // becomes 1.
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
    // Without a camera object these fields keep what ClearContent left in them; with one, each
    // missing member gets the default given here.
    if (const TSceneJson* cam = Object(root, "camera")) {
        useBounds = Bool(*cam, "useBounds", true);
        minX = Int(*cam, "minX", 0);
        minY = Int(*cam, "minY", 0);
        // The far bounds default to the room's size read above, so a camera without them covers
        // the whole room.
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
        stepRate = Int(*phys, "stepRate", 0);
    }
    if (const TSceneJson* ls = Array(root, "layers"))
        for (const auto& lo : *ls) {
            if (!lo.is_object()) continue;
            auto l = std::make_unique<TSceneLayer>();
            l->name = Str(lo, "name", "Layer");
            const QString kindWord = Str(lo, "kind", "entities");
            // Any word other than tiles or image gives an entity layer, so a layer of an unknown
            // kind keeps its elements.
            l->kind = kindWord == "tiles" ? lkTiles : kindWord == "image" ? lkImage : lkEntities;
            l->visible = Bool(lo, "visible", true);
            l->locked = Bool(lo, "locked", false);
            l->parallaxX = Float(lo, "parallaxX", 1);
            l->parallaxY = Float(lo, "parallaxY", 1);
            l->offsetX = Int(lo, "offsetX", 0);
            l->offsetY = Int(lo, "offsetY", 0);
            l->opacity = static_cast<std::uint8_t>(Int(lo, "opacity", 255) & 0xFF);
            l->tilemapNodeID = Int(lo, "tilemapNodeID", -1);
            l->wrapX = Bool(lo, "wrapX", false);
            l->wrapY = Bool(lo, "wrapY", false);
            l->isSceneMap = Bool(lo, "isSceneMap", false);
            l->imageNodeID = Int(lo, "imageNodeID", -1);
            l->scrollSpeedX = Float(lo, "scrollSpeedX", 0);
            l->scrollSpeedY = Float(lo, "scrollSpeedY", 0);
            // The mark is accepted on entity layers alone, so the kind has to be settled first.
            l->isDecor = l->kind == lkEntities && Bool(lo, "isDecor", false);
            if (const TSceneJson* es = Array(lo, "elements"))
                for (const auto& eo : *es) {
                    if (!eo.is_object()) continue;
                    auto e = std::make_unique<TSceneElement>();
                    readElement(eo, *e);
                    raiseNextId(*this, e->id);
                    // Runs after readElement, when the points and the rectangle are both filled
                    // in.
                    if (e->kind == ekPath) e->NormalizePath();
                    l->elements.push_back(std::move(e));
                }
            layers.push_back(std::move(l));
        }
    EnsureSceneMap(nullptr);
    if (const TSceneJson* ps = Array(root, "prefabs"))
        for (const auto& po : *ps) {
            if (!po.is_object()) continue;
            const QString pn = Str(po, "prefabName");
            if (pn.isEmpty()) continue;
            auto e = std::make_unique<TSceneElement>();
            readElement(po, *e);
            // A prefab is a pattern and not an object in the room, so its id is set to 0 below.
            // The id from the file is counted first, which keeps numbers once given to prefabs
            // from being handed out again.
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
    // Zero and negative zooms are replaced by 1.
    if (editorZoom <= 0) editorZoom = 1.0;
    editorScrollX = Int(root, "editorScrollX", 0);
    editorScrollY = Int(root, "editorScrollY", 0);
    editorLayer = Int(root, "editorLayer", 0);
    // A background image set on the room itself is turned into an image layer at the front of the
    // list. The room's id is then set to -1, so that writing and reading the document again does
    // not add a second one.
    if (backgroundImageNodeID >= 0) {
        auto bg = std::make_unique<TSceneLayer>();
        bg->name = "Background";
        bg->kind = lkImage;
        bg->imageNodeID = backgroundImageNodeID;
        layers.insert(layers.begin(), std::move(bg));
        backgroundImageNodeID = -1;
        // Every layer moved up by one, so the index follows: layer 1 of two becomes layer 2 of
        // three. The test avoids an overflow when the file holds the largest int.
        if (editorLayer < 2147483647) ++editorLayer;
    }
    // Brings the index into the list. The upper limit goes first: with no layers it gives -1,
    // which the next line turns into 0.
    if (editorLayer > static_cast<int>(layers.size()) - 1) editorLayer = static_cast<int>(layers.size()) - 1;
    if (editorLayer < 0) editorLayer = 0;
}

// The save throws on failure, so the file name and the Modified flag change only once the text is
// in place; after a failed save the document still counts as unsaved.
void TSceneDocument::SaveToFile(const QString& fileName) {
    uSceneTypes::SaveTextAtomic(fileName, QByteArray::fromStdString(uSceneTypes::FormatJSON(WriteJSON(false))));
    FileName = fileName;
    Modified = false;
}

// Resets and takes the file name before reading, so a missing or empty file gives a fresh scene
// that will be saved under that name. If reading throws, the previous content is already gone.
void TSceneDocument::LoadFromFile(const QString& fileName) {
    Reset();
    FileName = fileName;
    bool exists = false;
    const QByteArray bytes = readWhole(fileName, exists);
    if (exists && !bytes.isEmpty()) {
        const TSceneJson root = uSceneTypes::ParseJSON(bytes);
        if (root.is_object()) ReadJSON(root);
        else if (!root.is_discarded()) throw EIdeError("the file is not a scene (its JSON is not an object)");
    }
    Modified = false;
}

// The snapshot that LoadFromText takes back: compact, and with zoom, scroll and current layer, so
// that these return along with the content.
QString TSceneDocument::AsText() const { return QString::fromStdString(uSceneTypes::CompactJSON(WriteJSON(true))); }

// Puts a snapshot back. Empty text, or text that is not a JSON object, is turned away before
// ReadJSON clears anything, so the document stays as it was.
void TSceneDocument::LoadFromText(const QString& text) {
    if (text.isEmpty()) return;
    const TSceneJson root = uSceneTypes::ParseJSON(text.toUtf8());
    if (!root.is_object()) return;
    // Where the document lives is not part of the snapshot, so the paths and the node id are held
    // here and put back after ReadJSON.
    const QString oldName = name, oldFile = FileName, oldRelative = RelativePath;
    const std::int32_t oldNode = NodeId;
    ReadJSON(root);
    FileName = oldFile;
    RelativePath = oldRelative;
    NodeId = oldNode;
    // An empty name in the text keeps the one the document had. A text with no name member at all
    // does not come here and gets the default from ReadJSON.
    if (const TSceneJson* n = Member(root, "name"); n && n->is_string() && n->get_ref<const std::string&>().empty())
        name = oldName;
}
