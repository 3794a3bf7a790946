// The scene model: one room of a game (TSceneDocument with its layers,
// elements, behaviours, state machines, rules, templates and variables), the
// game settings every room shares (TSceneGame), their JSON files, the value
// conversions and the atomic save every scene file and generated text goes
// through. Window-free; it knows nothing of the editor, the project or the
// generators. Lookups return nullptr or -1 and never throw; the readers
// never reject a value (absent or mistyped members take defaults).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

using TSceneJson = nlohmann::ordered_json;

struct TScenePathPoint {
    double X = 0, Y = 0;
};
using TScenePathPoints = std::vector<TScenePathPoint>;
using TSceneIntArray = std::vector<std::int32_t>;

// ASCII-only case folding, as every name comparison of the scene tools uses.
bool SceneSameText(const QString& a, const QString& b);
int SceneCompareText(const QString& a, const QString& b);
// Characters up to and including space cut at both ends.
QString SceneTrim(const QString& text);

// An ordered name=value list: the first entry whose name matches
// (ASCII case ignored) wins; entries keep the order they were added in.
class TSceneValues {
public:
    struct TEntry {
        QString Name, Value;
        bool operator==(const TEntry&) const = default;
    };
    std::vector<TEntry> Items;

    int Count() const { return static_cast<int>(Items.size()); }
    void Clear() { Items.clear(); }
    void Add(const QString& name, const QString& value) { Items.push_back({name, value}); }
    int IndexOfName(const QString& name) const;
    // Replaces the first entry of that name, or appends one.
    void Set(const QString& name, const QString& value);
    bool operator==(const TSceneValues&) const = default;
};

class TSceneAction {
public:
    QString kind;
    TSceneValues values;
    QString GetValue(const QString& key, const QString& def) const;
    void Assign(const TSceneAction* source);
    std::unique_ptr<TSceneAction> Clone() const;
};
using TSceneActions = std::vector<std::unique_ptr<TSceneAction>>;

class TSceneTransition {
public:
    QString kind, target;
    TSceneValues values;
    QString GetValue(const QString& key, const QString& def) const;
    void Assign(const TSceneTransition* source);
    std::unique_ptr<TSceneTransition> Clone() const;
};

class TSceneState {
public:
    QString name;
    QStringList behaviours;
    TSceneValues values;
    TSceneActions actions;
    std::vector<std::unique_ptr<TSceneTransition>> transitions;
    QString GetBehaviourValue(const QString& behaviour, const QString& key) const;
    void SetBehaviourValue(const QString& behaviour, const QString& key, const QString& value);
    void Assign(const TSceneState* source);
    std::unique_ptr<TSceneState> Clone() const;
};

class TSceneComponent {
public:
    QString kind;
    bool enabled = true;
    TSceneValues values;
    QString GetValue(const QString& key, const QString& def) const;
    void Assign(const TSceneComponent* source);
    std::unique_ptr<TSceneComponent> Clone() const;
};

class TSceneEvent {
public:
    QString kind;
    bool enabled = true;
    TSceneValues values;
    TSceneActions actions;
    QString GetValue(const QString& key, const QString& def) const;
    void Assign(const TSceneEvent* source);
};

class TSceneVariable {
public:
    QString name;
    std::int32_t type = 0;  // 0 int, 1 float, 2 bool, 3 string
    QString value = "0";
};
using TSceneVariables = std::vector<std::unique_ptr<TSceneVariable>>;

class TSceneControl {
public:
    QString name;
    std::int32_t id = 0;
    QString key = "SPACE";
    std::int32_t gpioEsp32 = -1, gpioS3 = -1, gpioP4 = -1, gpioS31 = -1;
    QString pad;
    void Assign(const TSceneControl* source);
};
using TSceneControls = std::vector<std::unique_ptr<TSceneControl>>;

enum TSceneElementKind : std::int32_t { ekSprite = 0, ekImage = 1, ekShape = 2, ekMarker = 3, ekPath = 4 };
enum TSceneBodyType : std::int32_t { btVisual = 0, btDynamic = 1, btStatic = 2, btKinematic = 3 };

class TSceneElement {
public:
    std::int32_t id = 0;
    std::int32_t kind = ekSprite;
    QString name, tag;
    std::int32_t resourceNodeID = -1;
    double x = 0, y = 0;
    std::int32_t w = 16, h = 16;
    double angle = 0;
    bool flipX = false, flipY = false;
    std::int32_t frame = 0, frameRate = -1;
    bool visible = true, locked = false;
    std::int32_t shapeKind = 0;
    std::int32_t shapeColor = 0xFFFFFF;
    bool shapeFilled = false;
    std::int32_t bodyType = btVisual;
    bool useCollider = false;
    std::int32_t colliderX = 0, colliderY = 0, colliderW = 16, colliderH = 16;
    bool rotates = true, keepInRoom = false, showInGame = false;
    double mass = 1.0, friction = 0, elasticity = 0.5, gravityScale = 1.0, damping = 0, angularDamping = 0;
    std::int32_t category = 1, collideWith = 0xFFFF;
    bool bullet = false;
    double vx = 0, vy = 0, spin = 0, angularVel = 0;
    TSceneValues props;
    std::vector<std::unique_ptr<TSceneComponent>> components;
    std::vector<std::unique_ptr<TSceneState>> states;
    QString prefab, code;
    TScenePathPoints points;

    void Assign(const TSceneElement* source);
    std::unique_ptr<TSceneElement> Clone() const;
    TSceneComponent* FindComponent(const QString& kind) const;
    TSceneComponent* AddComponent(const QString& kind);
    int IndexOfState(const QString& name) const;
    TSceneState* FindState(const QString& name) const;
    TSceneState* AddState(const QString& name);
    bool HasStates() const { return !states.empty(); }
    void CollectStateBehaviours(QStringList& list) const;
    QString DisplayName() const;
    TScenePathPoint PathPoint(int index) const;
    static double PathLength(const TSceneElement* element);
    void NormalizePath();
    bool IsDrawnShape() const;
    std::int32_t DrawnShapeKind() const;

    double EffectiveMass() const;
    double EffectiveFriction() const;
    double EffectiveElasticity() const;
    double EffectiveGravityScale() const;
    double EffectiveDamping() const;
    double EffectiveAngularDamping() const;
    std::int32_t EffectiveCategory() const;
    std::int32_t EffectiveCollideWith() const;
    bool IsBullet() const;
    double EffectiveVX() const;
    double EffectiveVY() const;
    double EffectiveAngularVel() const;
};
using TSceneElements = std::vector<std::unique_ptr<TSceneElement>>;

class TScenePrefab {
public:
    TScenePrefab() : element(std::make_unique<TSceneElement>()) {}
    QString prefabName;
    std::unique_ptr<TSceneElement> element;
};

enum TSceneLayerKind : std::int32_t { lkTiles = 0, lkEntities = 1, lkImage = 2 };

class TSceneLayer {
public:
    QString name = "Layer";
    std::int32_t kind = lkEntities;
    bool visible = true, locked = false;
    double parallaxX = 1.0, parallaxY = 1.0;
    std::int32_t offsetX = 0, offsetY = 0;
    std::uint8_t opacity = 255;
    std::int32_t tilemapNodeID = -1, imageNodeID = -1;
    double scrollSpeedX = 0, scrollSpeedY = 0;
    bool wrapX = false, wrapY = false, isSceneMap = false, isDecor = false;
    TSceneElements elements;
};

class TSceneDocument {
public:
    TSceneDocument();
    TSceneDocument(const TSceneDocument&) = delete;
    TSceneDocument& operator=(const TSceneDocument&) = delete;

    std::int32_t NextElementId = 1;
    std::int32_t NodeId = -1;
    QString FileName, RelativePath;
    QString name = "Scene";
    bool Modified = false;
    std::int32_t worldWidth = 640, worldHeight = 480;
    std::int32_t tileWidth = 16, tileHeight = 16;
    std::int32_t snapX = 16, snapY = 16;
    std::int32_t backgroundColor = 0;
    std::int32_t backgroundImageNodeID = -1, musicNodeID = -1, collisionMapNodeID = -1;
    QString solidValues = "1", platformValues = "2";
    bool collisionFromTiles = false;
    std::int32_t viewWidth = 320, viewHeight = 240;
    bool generate = true;
    QString creationCode;
    bool useBounds = true;
    std::int32_t minX = 0, minY = 0, maxX = 640, maxY = 480;
    std::int32_t modeX = 0, modeY = 0;
    std::int32_t followId = -1;
    double smooth = 0.1;
    bool physicsEnabled = false;
    double gravity = 500.0;
    std::int32_t iters = 3, stepRate = 60;
    std::vector<std::unique_ptr<TSceneLayer>> layers;
    TSceneVariables variables;
    std::vector<std::unique_ptr<TSceneEvent>> events;
    std::vector<std::unique_ptr<TScenePrefab>> prefabs;
    TSceneControls controls;
    std::int32_t FileVersion = 2;
    bool ReadOnly = false;
    double editorZoom = 1.0;
    std::int32_t editorScrollX = 0, editorScrollY = 0, editorLayer = 0;

    void Reset();
    void ClearContent();
    void CopyRoomSettings(const TSceneDocument* source);
    // A deep copy of everything, file name and editor state included.
    void AssignFrom(const TSceneDocument& source);
    // The same, taking the source's layers, rules, templates and lists
    // instead of copying them (the source is left empty).
    void TakeFrom(TSceneDocument& source);

    // The next id no element holds yet; past the 32-bit range it takes the
    // lowest free id above 0 instead of wrapping.
    std::int32_t NewElementId();
    TSceneLayer* AddLayer(const QString& name, std::int32_t kind);
    void EnsureSceneMap(TSceneLayer* preferred);
    TSceneLayer* ActiveLayer() const;
    TSceneElement* FindElement(std::int32_t id, TSceneLayer** layer = nullptr) const;
    std::int32_t ElementCount() const;
    bool NameTaken(const QString& name, std::int32_t exceptId) const;
    QString UniqueElementName(const QString& base) const;
    TSceneVariable* FindVariable(const QString& name) const;
    TSceneVariable* AddVariable(const QString& name);
    TScenePrefab* FindPrefab(const QString& name) const;
    int IndexOfPrefab(const QString& name) const;
    TScenePrefab* AddPrefab(const QString& name);
    QString UniquePrefabName(const QString& base) const;
    TSceneElement* FindZone(const QString& name) const;
    TSceneLayer* CollisionMapLayer() const;
    TSceneElement* FindRoutePath(const QString& route) const;
    void CollectRouteShapes(const QString& route, std::vector<TSceneElement*>& list) const;
    TScenePathPoints RoutePoints(const QString& route) const;
    void CollectTags(QStringList& list) const;
    void CollectElementNames(QStringList& list) const;
    void CollectZoneNames(QStringList& list) const;
    void CameraRange(bool vertical, std::int32_t& low, std::int32_t& high) const;
    bool HasLogic() const;
    bool HasRoomLogic() const { return HasLogic(); }
    bool HasStateMachines() const;
    bool HasStateMachine() const { return HasStateMachines(); }
    bool HasStateValues() const;

    // The file (formatted, without the editor's view state) and the
    // snapshot (compact, with it). Errors throw EIdeError.
    void SaveToFile(const QString& fileName);
    void LoadFromFile(const QString& fileName);
    QString AsText() const;
    void LoadFromText(const QString& text);
    TSceneJson WriteJSON(bool withEditorState) const;
    void ReadJSON(const TSceneJson& root);

private:
    bool idUsed(std::int32_t id) const;
    void copyValues(const TSceneDocument& source);
};

class TSceneGamepad {
public:
    bool enable = false;
    QString type = "seesaw";
    std::int32_t address = 80, deadZone = 200;
    bool openBus = false;
};

struct TSceneFixedGameVar {
    const char* Name;
    const char* Value;
};
extern const TSceneFixedGameVar SceneFixedGameVars[4];
extern const char* const ScenePadButtons[10];

class TSceneGame {
public:
    TSceneGame();
    TSceneGame(const TSceneGame&) = delete;
    TSceneGame& operator=(const TSceneGame&) = delete;

    TSceneVariables variables;
    TSceneControls controls;
    bool ControlsInFile = false;
    TSceneGamepad gamepad;
    std::int32_t fps = 0;
    std::int32_t FileVersion = 1;
    bool ReadOnly = false;
    bool Modified = false;

    void Reset();
    TSceneVariable* FindVariable(const QString& name) const;
    TSceneVariable* AddVariable(const QString& name);
    void EnsureFixedVariables();
    void NormalizeHealth();
    std::int64_t StartHealth() const;
    TSceneControl* FindControl(const QString& name) const;
    std::int32_t FreeControlId() const;
    TSceneControl* AddControl(const QString& name, const QString& key);
    void ControlNames(QStringList& list) const;
    void ResetControls();
    void FixControlIds();
    void ClearDuplicatePads();
    // A deep copy (the shared runtime works on one, off the store's lock).
    void AssignFrom(const TSceneGame& source);

    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName);
    QString AsText() const;
    void LoadFromText(const QString& text);
    TSceneJson WriteJSON() const;
    void ReadJSON(const TSceneJson& root);
};

namespace uSceneTypes {
// Word maps of the file.
QString ElementKindText(std::int32_t kind);
std::int32_t ElementKindFromText(const QString& word);
QString ShapeKindText(std::int32_t kind);
std::int32_t ShapeKindFromText(const QString& word);
QString LayerKindText(std::int32_t kind);
QString BodyTypeText(std::int32_t type);
QString BodyTypeCaption(std::int32_t type);
QString VariableTypeText(std::int32_t type);
std::int32_t VariableTypeFromText(const QString& word);

TSceneValues NewValuesList();
QString ListValue(const TSceneValues* list, const QString& key, const QString& def);

double SanitizeMass(double v);
double SanitizeUnitRatio(double v);
double SanitizeGravityScale(double v);
double SanitizeDamping(double v);
double SanitizeSpeed(double v);
double SanitizeAngularVel(double v);

QString CategoryMaskText(std::int32_t mask);
bool ParseCategoryList(const QString& text, std::int32_t& mask);
QString IgnoreMaskText(std::int32_t collideWith);
bool ParseIgnoreText(const QString& text, std::int32_t& collideWith);

bool TryParseNumber(const QString& text, double& value);
// A decimal number with an optional sign, "." its only separator, locale-free.
bool ParseDecimal(const std::string& text, double& value);
TSceneIntArray ParseIntList(const QString& text, QString& badItems);
QString IntListText(const TSceneIntArray& list);
QString VariableValueError(std::int32_t type, const QString& text);
int CompareNumberedNames(const QString& a, const QString& b);

// Rounds half to even and clamps into the 32-bit range (the integer members
// of the files, whatever number a hand-edited file holds).
std::int32_t RoundToInt32(double value);

// The float text of the files: at most 15 significant digits, "." always,
// whole values without a point, E only for exponents below -4 or from 15 up.
std::string FloatText(double value);
TSceneJson JSONReal(double value);
// Parses a JSON text (UTF-8, a byte-order mark skipped) with arrays and
// objects nested at most 512 deep; throws EIdeError with the parser's message.
// An empty or blank text gives a discarded value.
TSceneJson ParseJSON(const QByteArray& bytes);
// The formatted file form (indent 2, one member or item a line, LF) and the
// compact one-line form.
std::string FormatJSON(const TSceneJson& value);
std::string CompactJSON(const TSceneJson& value);

void ReadValues(const TSceneJson* object, TSceneValues& list);
TSceneJson WriteValues(const TSceneValues& list);

void SetDefaultControls(TSceneControls& list);
bool ReadControls(const TSceneJson& object, TSceneControls& list);
TSceneJson WriteControls(const TSceneControls& list);
bool ControlsAreDefault(const TSceneControls& list);
bool IsFixedGameVariable(const QString& name);
QString NormalizePadButton(const QString& text);
void FillPadButtons(QStringList& list);
bool SplitGamePrefix(const QString& reference, QString& name);

// WriteFileAtomically, with the file's folders made as needed.
void SaveTextAtomic(const QString& fileName, const QByteArray& bytes);
// Told the file's name after every save of a room: the code generation's
// cache of rooms read forgets what it kept of that file. One listener.
void SetRoomSavedListener(void (*listener)(const QString& fileName));
}  // namespace uSceneTypes
