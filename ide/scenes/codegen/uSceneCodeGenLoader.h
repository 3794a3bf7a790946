// The data-mode loader text: the switches its feature keys turn into, and
// the pieces of its templates (templates/loader*.kvo) filled with them.
#pragma once

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeGenTemplate.h"
#include "scenes/catalogue/uSceneComponents.h"

#include <QStringList>
#include <vector>

namespace uSceneCodeGen {
struct TLoaderSwitches {
    QStringList Features;
    const TSceneGame* Game = nullptr;
    bool image = false, imgwrap = false, imgent = false, scroll = false, decor = false, decorimg = false;
    bool shapes = false, keep = false, rules = false, start = false, zoneRule = false, tpl = false, fsm = false;
    bool beh = false, code = false, animAction = false, machinery = false, followCamera = false, zones = false;
    bool view = false, phys = false, bounds = false, follows = false, gridpos = false, collmap = false, plat = false;
    bool collpos = false, collider = false, sametag = false, cooldown = false, held = false, keytag = false;
    bool zonein = false, named = false, worldSize = false, clock = false, collisionValues = false, always = false;
    bool anyBodyField = false, propsFunction = false, valueFunction = false;
    QStringList Calls;                          // sorted, each once
    std::vector<TSceneComponentDef> Behaviours;  // in use, catalogue order
    QStringList StateValues;                     // "behaviour.field"
    QStringList Codes, CodeRooms;                // rooms sharing a code joined by byte 1

    bool Has(const QString& key) const { return FeatureListHas(Features, key); }
    bool Act(const QString& kind) const { return Has("@data.act." + kind); }
    bool Rule(const QString& kind) const { return Has("@data.rule." + kind); }
    bool Way(const QString& kind) const { return Has("@data.fsm.tr." + kind); }
};

TLoaderSwitches LoaderSwitches(const QStringList& features, const TSceneGame* game);

// The lines of one piece, each ended by LF when joined.
class TLoaderText {
public:
    void Add(int indent, const QString& line) { Lines << QString(indent, ' ') + line; }
    void Add(const QString& line) { Lines << line; }
    QString Text() const;
    QStringList Lines;
};

// The read of a typed value after PREFIX: one call of SceneValue, or the long
// form (always when longForm), its locals told apart by TAG.
QStringList ValueLines(const TLoaderSwitches& s, const QString& prefix, const QString& tag, bool longForm = false);
// The free properties of an entity into ep; the body fields in use of s.
QStringList PropertyLines(const TLoaderSwitches& s);
QStringList BodyFieldLines(const TLoaderSwitches& s);

// Switch NAME of a loader template: a field of TLoaderSwitches, "behaviours"
// (any in use), "stateValues" (a state changes one), "game", "seesawPad" (the
// game's gamepad is the seesaw one), "longForm" (of Value), or a feature key.
bool LoaderSwitchOn(const TLoaderSwitches& s, const QString& name);
bool IsLoaderSwitch(const QString& name);
// Piece PIECE of templates/FILE, its switches read from s.
QString LoaderPiece(const QString& file, const QString& piece, const TLoaderSwitches& s,
                    const TKvoTemplate::TValues& values = {});

QString SceneLoadPiece(const TLoaderSwitches& s);
QString SceneResolvePiece(const TLoaderSwitches& s);
QString SceneDrawPiece(const TLoaderSwitches& s);
QString SceneUpdatePiece(const TLoaderSwitches& s);
QString SceneDoPiece(const TLoaderSwitches& s);
QString SceneGameSetPiece(const TLoaderSwitches& s);
QString SceneCallPiece(const TLoaderSwitches& s);
void AddObjectPieces(const TLoaderSwitches& s, TScenePreludePieces& pieces);
}  // namespace uSceneCodeGen
