// The data-mode loader: one generic loader in the shared runtime that
// rebuilds any room of Scenes/World.gmap by name. Only the parts some room
// needs are written: every conditional line hangs on a feature key.
#include "scenes/codegen/uSceneCodeGenLoader.h"

#include "scenes/codegen/uSceneCodeGenData.h"

#include <QHash>

#include <algorithm>

namespace uSceneCodeGen {
namespace {
// Builds the shared loader's source from template pieces, guided by the feature keys of the scan.
// DataLoaderPieces is the way in: LoaderSwitches reduces the key list once to a TLoaderSwitches
// value, and the piece builders then read that value instead of the keys. Templates ask for
// conditions by name, and LoaderSwitchOn answers from the switches, the raw keys or the game. A
// new switch therefore has to be set in LoaderSwitches and also be reachable by name before a
// template can use it.
bool HasPrefix(const QStringList& features, const QString& prefix) {
    for (const QString& f : features)
        if (f.startsWith(prefix)) return true;
    return false;
}

}  // namespace

// Fills the switches from top to bottom; several depend on earlier ones, so the order matters. The
// game pointer is stored as it is, may be null, and must stay valid while the switches are used.
TLoaderSwitches LoaderSwitches(const QStringList& features, const TSceneGame* game) {
    TLoaderSwitches s;
    s.Features = features;
    s.Game = game;
    const auto has = [&](const QString& key) { return FeatureListHas(features, key); };
    s.image = has("@data.image");
    // A dependent switch is on only with its parent: the wrap key without the image key leaves it
    // off.
    s.imgwrap = s.image && has("@data.imgwrap");
    s.imgent = has("@data.imgent");
    s.scroll = has("@data.scroll");
    s.decor = has("@data.decor");
    s.decorimg = s.decor && has("@data.decorimg");
    s.shapes = has("@data.shapes");
    s.keep = has("@data.keep");
    s.rules = has("@data.rules");
    s.start = has("@data.start");
    s.zoneRule = s.rules && has("@data.rule.zone");
    s.tpl = has("@data.tpl");
    s.fsm = has("@data.fsm");
    s.beh = HasPrefix(features, "@data.beh.");
    s.code = HasPrefix(features, "@data.code:");
    s.animAction = has("@data.act.anim");
    // Reads five switches set above, so moving it up would make it see their initial values.
    s.machinery = s.rules || s.start || s.tpl || s.beh || s.fsm;
    s.followCamera = has("SceneFollowCamera");
    s.zones = has("SceneZone");
    s.view = s.image || s.decor;
    s.phys = has("@data.phys");
    s.bounds = has("@data.bounds");
    s.follows = has("@data.follows");
    s.gridpos = has("@data.gridpos");
    s.collmap = has("@data.collmap");
    s.plat = has("@data.plat");
    s.collpos = has("@data.collpos");
    s.collider = has("@data.collider");
    s.sametag = has("@data.sametag");
    s.cooldown = has("@data.cooldown");
    s.held = has("@data.held");
    s.keytag = has("@data.keytag");
    s.zonein = has("@data.zonein");
    // The follow behaviour finds its target by name; offscreen measures the room.
    s.named = s.followCamera || has("@data.field.named") || has("@data.fsm.tr.near") || has("@data.beh.follow");
    s.worldSize = s.keep || has("@data.field.worldW") || has("@data.field.worldH") || has("@data.beh.offscreen");
    s.clock = (s.rules && (has("@data.rule.every") || s.cooldown)) || s.animAction || has("@data.field.dt") ||
              has("@data.field.elapsed") || s.tpl || s.beh || s.fsm;
    s.collisionValues = has("@data.gridcoll") || has("SceneResolve") || s.phys;
    s.always = has("@data.always");
    for (const QString& name : BodyFieldNames()) s.anyBodyField = s.anyBodyField || has("@data." + name);
    s.propsFunction = s.decor;
    // Counts the places that read a typed value, starting from one. A setvar action plus a var
    // rule makes three and turns the shared function on; either alone makes two and leaves it off.
    int reads = 1;
    if ((s.rules || s.start) && s.Act("setvar")) ++reads;
    if (s.rules && s.Rule("var")) ++reads;
    s.valueFunction = reads >= 3;

    for (const QString& f : features) {
        if (f.startsWith("@data.call:")) {
            // The 11 is the length of the "@data.call:" prefix, and the 12 below that of
            // "@data.fsm.v."; changing a prefix means changing its number.
            const QString name = f.mid(11);
            if (!s.Calls.contains(name)) s.Calls << name;
        } else if (f.startsWith("@data.fsm.v.")) {
            s.StateValues << f.mid(12);
        } else if (f.startsWith("@data.code:")) {
            const QString rest = f.mid(11);
            // A code key holds the room name, character 1, then the code. Without the separator
            // the whole rest is code and the room name is empty.
            const qsizetype cut = rest.indexOf(QChar(1));
            const QString room = cut < 0 ? QString() : rest.left(cut);
            const QString code = cut < 0 ? rest : rest.mid(cut + 1);
            const qsizetype at = s.Codes.indexOf(code);
            if (at < 0) {
                s.Codes << code;
                s.CodeRooms << room;
            } else {
                // Codes and CodeRooms run in parallel. A code text already listed is kept once,
                // and the further room name joins that entry after another character 1.
                s.CodeRooms[at] += QChar(1) + room;
            }
        }
    }
    // Sorting makes the written calls independent of the order in which rooms were scanned.
    std::sort(s.Calls.begin(), s.Calls.end());
    // Behaviours follow the order of the definitions, not that of the keys.
    for (const TSceneComponentDef& def : uSceneComponents::BehaviourDefs())
        if (s.Has("@data.beh." + def.Id)) s.Behaviours.push_back(def);
    return s;
}

// The last line gets a newline too, which PieceLines takes off again when it splits a text.
QString TLoaderText::Text() const {
    QString out;
    for (const QString& l : Lines) out += l + '\n';
    return out;
}

namespace {
// The switches a template names, each a field of TLoaderSwitches.
const QHash<QString, bool TLoaderSwitches::*>& LoaderFlags() {
    // Ties the name used in a template to the field it tests. A field left out of this table reads
    // as off in LoaderSwitchOn, even when LoaderSwitches has set it.
    static const QHash<QString, bool TLoaderSwitches::*> flags = {
        {"image", &TLoaderSwitches::image}, {"imgwrap", &TLoaderSwitches::imgwrap},
        {"imgent", &TLoaderSwitches::imgent}, {"scroll", &TLoaderSwitches::scroll},
        {"decor", &TLoaderSwitches::decor}, {"decorimg", &TLoaderSwitches::decorimg},
        {"shapes", &TLoaderSwitches::shapes}, {"keep", &TLoaderSwitches::keep}, {"rules", &TLoaderSwitches::rules},
        {"start", &TLoaderSwitches::start}, {"zoneRule", &TLoaderSwitches::zoneRule}, {"tpl", &TLoaderSwitches::tpl},
        {"fsm", &TLoaderSwitches::fsm}, {"beh", &TLoaderSwitches::beh}, {"code", &TLoaderSwitches::code},
        {"animAction", &TLoaderSwitches::animAction}, {"machinery", &TLoaderSwitches::machinery},
        {"followCamera", &TLoaderSwitches::followCamera}, {"zones", &TLoaderSwitches::zones},
        {"view", &TLoaderSwitches::view}, {"phys", &TLoaderSwitches::phys}, {"bounds", &TLoaderSwitches::bounds},
        {"follows", &TLoaderSwitches::follows}, {"gridpos", &TLoaderSwitches::gridpos},
        {"collmap", &TLoaderSwitches::collmap}, {"plat", &TLoaderSwitches::plat},
        {"collpos", &TLoaderSwitches::collpos}, {"collider", &TLoaderSwitches::collider},
        {"sametag", &TLoaderSwitches::sametag}, {"cooldown", &TLoaderSwitches::cooldown},
        {"held", &TLoaderSwitches::held}, {"keytag", &TLoaderSwitches::keytag}, {"zonein", &TLoaderSwitches::zonein},
        {"named", &TLoaderSwitches::named}, {"worldSize", &TLoaderSwitches::worldSize},
        {"clock", &TLoaderSwitches::clock}, {"collisionValues", &TLoaderSwitches::collisionValues},
        {"always", &TLoaderSwitches::always}, {"anyBodyField", &TLoaderSwitches::anyBodyField},
        {"propsFunction", &TLoaderSwitches::propsFunction}, {"valueFunction", &TLoaderSwitches::valueFunction}};
    return flags;
}

// A feature key of the scan stands for itself.
bool IsFeatureKey(const QString& name) { return name.startsWith('@') || name.startsWith("Scene"); }
}  // namespace

// Tests the computed names first, then raw feature keys, then the table. An unknown name is simply
// off, so a misspelt condition drops its lines without an error; IsLoaderSwitch can tell such a
// name apart.
bool LoaderSwitchOn(const TLoaderSwitches& s, const QString& name) {
    if (name == "behaviours") return !s.Behaviours.empty();
    if (name == "stateValues") return !s.StateValues.isEmpty();
    if (name == "game") return s.Game != nullptr;
    if (name == "seesawPad") return s.Game && GamepadIsSeesaw(s.Game);
    if (IsFeatureKey(name)) return s.Has(name);
    const auto flag = LoaderFlags().constFind(name);
    return flag != LoaderFlags().constEnd() && s.*(*flag);
}

bool IsLoaderSwitch(const QString& name) {
    // Accepts longForm as well, which LoaderSwitchOn doesn't know: ValueLines answers that one
    // itself. Names added to LoaderSwitchOn by hand must be added here too.
    return name == "behaviours" || name == "stateValues" || name == "game" || name == "seesawPad" || name == "longForm" || IsFeatureKey(name) || LoaderFlags().contains(name);
}

QString LoaderPiece(const QString& file, const QString& piece, const TLoaderSwitches& s,
                    const TKvoTemplate::TValues& values) {
    return TKvoTemplate::Embedded(file).Piece(
        piece, [&s](const QString& name) { return LoaderSwitchOn(s, name); }, values);
}

namespace {
// Takes off the final newline before splitting, so "a", newline, "b", newline gives two lines and
// not a third empty one. It counts on the piece ending in a newline.
QStringList PieceLines(const QString& text) { return text.isEmpty() ? QStringList() : text.chopped(1).split('\n'); }

QString LoaderPiece(const QString& piece, const TLoaderSwitches& s, const TKvoTemplate::TValues& values = {}) {
    return LoaderPiece("loader.kvo", piece, s, values);
}
}  // namespace

// Expands the one "Value" piece for different uses: the prefix starts the generated statement,
// such as "return " or "ep[key] = ", and longForm is a choice of the call, not of the room set.
QStringList ValueLines(const TLoaderSwitches& s, const QString& prefix, const QString& tag, bool longForm) {
    const auto on = [&](const QString& name) { return name == "longForm" ? longForm : LoaderSwitchOn(s, name); };
    return PieceLines(TKvoTemplate::Embedded("loader.kvo").Piece("Value", on, {{"prefix", {prefix}}, {"tag", {tag}}}));
}

QStringList PropertyLines(const TLoaderSwitches& s) {
    return PieceLines(LoaderPiece("Properties", s, {{"value", ValueLines(s, "ep[key] = ", "p")}}));
}

QStringList BodyFieldLines(const TLoaderSwitches& s) { return PieceLines(LoaderPiece("BodyFields", s)); }

namespace {

QString RoomDataPiece(const TLoaderSwitches& s) {
    TLoaderText lists;
    for (const auto& def : s.Behaviours)
        if (!def.ListName.isEmpty()) lists.Add(QString("var %1 = nil").arg(def.ListName));
    return LoaderPiece("SceneRoomData", s, {{"behaviourLists", lists.Lines}});
}
}  // namespace

// Returns named pieces in a fixed order, leaving out those no switch asks for. The readers,
// SceneLoad, SceneResolve and SceneDraw are added for any feature list, even an empty one.
TScenePreludePieces DataLoaderPieces(const QStringList& features, const TSceneGame* game) {
    const TLoaderSwitches s = LoaderSwitches(features, game);
    TScenePreludePieces pieces;
    const auto add = [&pieces](const QString& name, const QString& text) { pieces.push_back({name, text}); };
    add("SceneRoomData", RoomDataPiece(s));
    for (const char* reader : {"sceneWorld", "SceneB", "SceneW", "SceneN", "SceneText", "SceneTextIs"})
        add(reader, LoaderPiece(reader, s));
    if (s.valueFunction) add("SceneValue", LoaderPiece("SceneValue", s, {{"value", ValueLines(s, "return ", "", true)}}));
    if (s.propsFunction) add("SceneProps", LoaderPiece("SceneProps", s, {{"value", ValueLines(s, "p[key] = ", "p")}}));
    if (s.beh || s.fsm) add("SceneLit", LoaderPiece("SceneLit", s));
    add("SceneLoad", SceneLoadPiece(s));
    add("SceneResolve", SceneResolvePiece(s));
    add("SceneDraw", SceneDrawPiece(s));
    // A game's loop calls it whatever its rooms hold.
    if (s.rules || s.beh || s.fsm || s.tpl || s.Has("SceneUpdate")) add("SceneUpdate", SceneUpdatePiece(s));
    if (s.rules || s.start || s.fsm) add("SceneDo", SceneDoPiece(s));
    // Needs a game as well as a use: with a null game the piece is left out even if a room sets a
    // variable.
    if ((s.Act("setvar") || s.Rule("var") || s.Way("var") || s.Has("@data.showvar")) && game)
        add("SceneGameSet", SceneGameSetPiece(s));
    if (s.Act("call")) add("SceneCall", SceneCallPiece(s));
    // Appends its pieces to the same list, after the ones above.
    AddObjectPieces(s, pieces);
    return pieces;
}
}  // namespace uSceneCodeGen
