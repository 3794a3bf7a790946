// The room file: one scene document turned into the source text of
// Code/<Room>.gen.kvo, which the game imports. One generation context is made
// per room and every emitter writes its lines into it, so they all see the
// same facts, lists and line order. Lines end with CR LF in the joined text.
#pragma once

#include "scenes/codegen/uSceneCodeGen.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct TRoomGenContext {
    const TSceneDocument* Scene = nullptr;
    QString Room, ROOM;  // SceneIdent of the name, and it in upper case
    QStringList Lines;
    bool HasConstantIndex = false;
    std::vector<std::pair<QString, int>> ConstantIndex;
    QStringList Features;
    QStringList Textures, Images;  // paths in load order: their index in room.tilesets / room.images

    // Facts gathered before any line is written.
    bool Logic = false, ZoneRules = false, Input = false, Sound = false, MusicAction = false, MusicAutoplay = false;
    bool Random = false, Anims = false, ImagesFact = false, WrappingImages = false, Scrolling = false;
    bool ImageObjects = false, SpriteObjects = false, DecorLayers = false, DecorRows = false;
    bool DecorSprites = false, DecorImages = false, AnyRule = false, Shapes = false;
    int TileGrids = 0;
    enum Extra { xRotates, xKeep, xMass, xFriction, xElasticity, xGravityScale, xDamping, xAngularDamping,
                 xCategory, xCollideWith, xBullet, xVx, xVy, xSpin, xAngularVel, xScreen, xCount };
    bool Extras[xCount] = {};
    bool AnyExtra() const;
    QString EntityStruct() const { return AnyExtra() ? Room + "Entity" : QString("SceneEntity"); }

    // Grid numbers (-1: the layer loads no grid), image indexes per layer.
    std::vector<int> GridOf, ImageOf;
    int SceneGrid = -1, CollisionGrid = -1;
    int EntityRows = 0;
    struct TNamedEntity {
        QString Name;  // <ROOM>_I_<NAME>
        int Row = 0;
        QString Original;  // the element's name when a clash renamed it
    };
    std::vector<TNamedEntity> NamedEntities;
    // Section marks (line indexes; -1 when the section is not written).
    int MarkWorld = -1, MarkEntityStruct = -1, MarkRoomStruct = -1, MarkEntityTable = -1, MarkEntityTableEnd = -1,
        MarkNamedIndex = -1, MarkZones = -1, MarkZoneFinder = -1, MarkZonesEnd = -1;
    int SpawnCounter = 0;
    int LocalCounter = 0;       // list<N> locals of the loader
    int PropsCounter = 0;
    QStringList Codes, CodeNames;  // the object-code table: K of <Room>Code<K>
    // The machine table: N of <Room>Fsm<N>, its representative and the
    // names of the objects sharing it.
    QStringList Signatures, MachineNames;
    std::vector<const TSceneElement*> Machines;
    QStringList PropsFunctions; // functions that build a props map too big for one literal
    QStringList Switchable;     // behaviour ids whose step tests b.enabled
    bool RulesWritten = false;  // <Room>Events exists

    void AddLine(const QString& line) { Lines << line; }
    void AddConstantLine(const QString& name, const QString& line);
    void EmitListLiteral(const QString& name, const QStringList& rows);
};

namespace uSceneCodeGen {
// The whole room file. With a names-in-use list, what the project's code
// never names is commented out or left unwritten.
QString RoomSourceText(const TSceneDocument& scene, const QStringList* namesInUse = nullptr);

// A room read for generation: its project-relative path, and a name that is
// empty or the reader's default "Scene" (which would declare the runtime's
// own SceneEntity) replaced by the file's name without its extension.
void NameRoomDocument(TSceneDocument& scene, const QString& relativePath);
// The names the room file declares that a piece of the shared runtime also
// declares; such a room does not compile.
QStringList RoomRuntimeClashes(const TSceneDocument& scene);

// The room file of one scene file inside the open project, as the build
// writes it: 0, or 2 for a missing file or one outside the project, 1 for
// one that cannot be read (error says why).
int RoomTextOfFile(const QString& sceneFile, const QStringList* namesInUse, QString& text, QString& error);

// A room or game variable as the expression that reaches it ("room.vars.x",
// "room.game.score"); empty with the reason in error when there is none.
struct TVariableRef {
    QString Reference;
    TSceneVariable* Variable = nullptr;
    bool IsGame = false;
    QString Error;
};
// The field of each room variable in <Room>Vars, in variable order: a later
// variable whose identifier clashes with an earlier one gets _2, _3...
QStringList RoomVariableIdents(const TSceneDocument& scene);
TVariableRef VariableRefExpr(const TSceneDocument& scene, const QString& name);

// A scene colour as the 24-bit RGB value Draw.color takes.
int ColorRGB(std::int32_t colour);
// The behaviours some object can have turned off, each id once.
void CollectSwitchableBehaviours(const TSceneDocument& scene, QStringList& set);

// User code split into lines at CR LF, LF and a lone CR, NUL dropped.
QStringList SplitCodeLines(const QString& code);

// ---- the emitters, in file order ----
void EmitLoader(TRoomGenContext& g);
void EmitOneFrame(TRoomGenContext& g);
void EmitResolve(TRoomGenContext& g);
void EmitLayerStack(TRoomGenContext& g);
void EmitFollowCamera(TRoomGenContext& g);
// The entity the camera follows, when the room writes <Room>FollowCamera.
const TSceneElement* FollowedElement(const TSceneDocument& s);
void EmitZones(TRoomGenContext& g);
void PruneRoomLines(TRoomGenContext& g, const QStringList& namesInUse);
// Every identifier of the text in order (a word that starts with a digit is a number).
void ForEachIdentifier(const QString& text, const std::function<void(const QString&)>& f);

// ---- object code ----
QString ElementCodeText(const TSceneElement* e);
void AddObjectCode(TRoomGenContext& g, const TSceneElement& e, const QString& name);
void CollectObjectCode(TRoomGenContext& g);
int ObjectCodeIndex(const TRoomGenContext& g, const TSceneElement& e);
void EmitObjectCode(TRoomGenContext& g);
void EmitTemplateSpawn(TRoomGenContext& g);

// ---- state machines ----
QString MachineSignature(const TSceneElement& e);
void CollectMachines(TRoomGenContext& g);
int MachineIndex(const TRoomGenContext& g, const TSceneElement& e);
void MachineBehaviours(const TRoomGenContext& g, const TSceneElement& e, QStringList& list);
void EmitMachine(TRoomGenContext& g, int n, const TSceneElement& e);
void EmitMachines(TRoomGenContext& g);

// ---- rules and actions ----
void EmitRoomRules(TRoomGenContext& g);
QString ActionTargetExpr(const TSceneRuleDef& def, const TSceneAction& action, const QString& subject, const QString& other);
void EmitAction(TRoomGenContext& g, QStringList& list, const TSceneAction& action, const QString& indent,
                const QString& subject, const QString& other);
// A synthesised effect by name ("jump", "coin", ... "explosion"); pitch in percent.
void EmitSoundEffect(QStringList& list, const QString& indent, const QString& effect, int channel, int volume, int pitch);
QString PitchedFrequency(int hz, int pitch);
void EmitRuleActions(TRoomGenContext& g, QStringList& list, const TSceneEvent& rule, const QString& indent,
                     const QString& subject, const QString& other);

// ---- components, decor, shapes and shown variables ----
bool IsDecorRow(const TSceneElement& e);
bool LayerHasDecorContent(const TSceneLayer& layer);
void DecorRowRange(const TSceneDocument& scene, const TSceneLayer& layer, int& first, int& end);
const TSceneComponent* ShowVarComponent(const TSceneElement& e);
QString ShowVarValue(const TSceneComponent& component, const QString& key);
int ShowVarColour(const TSceneComponent& component);  // as RGB
bool ShowVarFixed(const TSceneComponent& component);   // "Fixed on screen"
// The object shows a variable fixed on screen: its own picture stays there too.
bool ShownOnScreen(const TSceneElement& e);
void ScanShownVariables(const TSceneDocument& scene, bool& anyShown, bool& inWorld);
void EmitComponents(TRoomGenContext& g, QStringList& list, const TSceneElement& e, const QString& sprite,
                    bool hasSprite, const QString& indent);
void EmitDecorLayerDraw(TRoomGenContext& g, const TSceneLayer& layer);
void EmitLayerShapes(TRoomGenContext& g, const TSceneLayer& layer, const QString& xs, const QString& ys);
void EmitShownVariables(TRoomGenContext& g);
}  // namespace uSceneCodeGen
