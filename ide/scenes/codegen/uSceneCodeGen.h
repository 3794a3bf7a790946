// Code generation from scenes: the small rules every generated text is made
// of (identifiers, literals, behaviour parameters, features, paths), the one
// game-settings object of the IDE, and the shared runtime every room imports.
// Every name a user typed reaches generated code only through SceneIdent,
// VariableIdent, QuotedText, QuotedLiteral and CommentText.
#pragma once

#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/model/uSceneTypes.h"
#include "shell/uESP32I2CBus.h"

#include <QString>
#include <QStringList>
#include <functional>

class TProjectNode;


namespace uSceneCodeGen {
// ---- identifiers and literals ----
QString SceneIdent(const QString& name);
QString VariableIdent(const TSceneVariable& variable);
inline QString SafeIdent(const TSceneVariable& variable) { return VariableIdent(variable); }
QString NumberText(double value);
QString BoolText(bool value);
// An expression that gives back exactly the text's bytes at run time (a NUL
// dropped): a literal, or literals joined with chr(34), chr(13), chr(10).
QString QuotedText(const QString& text);
inline QString QuoteText(const QString& text) { return QuotedText(text); }
// One constant literal of the text, for a place that takes no expression
// (a struct field's default); false when the text cannot be one.
bool QuotedLiteral(const QString& text, QString& literal);
// A user's text inside a "//" comment: line breaks, NUL and other control
// characters become blanks, so the comment cannot end early.
QString CommentText(const QString& text);
bool ParseNumber(const QString& text, double& value);
// The text's number, or fallback when it is none.
double NumberOr(const QString& text, double fallback);
bool StrictNumber(const QString& text, double& value);
QString IntListLiteral(const QString& text);
QString ZeroListLiteral(int n);
QString NilListLiteral(int n);
QString PropsLiteral(const TSceneValues& list);
QString BodyTypeConst(std::int32_t bodyType);
QString LinearTermText(std::int32_t base, double factor, double rate, const QString& name);
QString VariableValueText(const TSceneVariable& variable);
QString TypedValueText(const TSceneVariable* variable, const QString& text);

// ---- behaviours and features ----
// Feature lists: names each added once, looked up with ASCII case ignored.
bool FeatureListHas(const QStringList& list, const QString& name);
void AddFeature(QStringList& list, const QString& name);
QString FieldValueText(const TSceneDocument& scene, const TSceneFieldDef& field, const QString& value,
                       const TSceneElement* element);
QString BehaviourCtorText(const TSceneDocument& scene, const TSceneComponentDef& def, const TSceneComponent& placed,
                          const TSceneElement* element, const QString& spriteExpression);
QString BehaviourInitText(const TSceneDocument& scene, const TSceneComponentDef& def, const TSceneComponent& placed,
                          const TSceneElement* element, const QString& spriteExpression);
inline QString FieldArgument(const TSceneDocument& s, const TSceneFieldDef& f, const QString& v, const TSceneElement* e) {
    return FieldValueText(s, f, v, e);
}
inline QString BehaviourConstructorCall(const TSceneDocument& s, const TSceneComponentDef& d, const TSceneComponent& p,
                                        const TSceneElement* e, const QString& x) {
    return BehaviourCtorText(s, d, p, e, x);
}
inline QString InitLines(const TSceneDocument& s, const TSceneComponentDef& d, const TSceneComponent& p,
                         const TSceneElement* e, const QString& x) {
    return BehaviourInitText(s, d, p, e, x);
}
bool RoomUsesAction(const TSceneDocument& scene, const QString& kind);
bool StatesUseAction(const TSceneDocument& scene, const QString& kind);
void CollectRoomFeatures(const TSceneDocument& scene, QStringList& features);
inline void CollectRuntimeNeeds(const TSceneDocument& scene, QStringList& features) {
    CollectRoomFeatures(scene, features);
}

// ---- code text scans ----
bool ContainsIdentifier(const QString& text, const QString& name);
inline bool ContainsWord(const QString& text, const QString& name) { return ContainsIdentifier(text, name); }
bool LinesContainIdentifier(const QStringList& lines, const QString& name);
bool LinesOutsideContainIdentifier(const QStringList& lines, const QString& name, int first, int end);
bool ListHasExact(const QStringList* list, const QString& text);
QString StripLineComments(const QString& code);
QString NormalizeCode(const QString& code);
int LeadingBlankLines(const QString& code);
bool IsObjectCodeHeader(const QString& line);
bool LocateGeneratedLine(const TSceneDocument* scene, const QStringList* lines, int n, std::int32_t& id,
                         int& codeLine);

// ---- paths and the project (the open project of ProjectManager) ----
QString ResourcePath(std::int32_t nodeId, const QString& extension);
QString TilemapDataPath(std::int32_t nodeId, bool cells);
inline QString TilemapResourcePath(std::int32_t nodeId, bool cells) { return TilemapDataPath(nodeId, cells); }
QString TilesetBitmapPath(std::int32_t nodeId);
// The native path of a node's file inside the project, or empty when it has
// none there (a stored path leading out of the project counts as missing).
QString NodeFilePath(const TProjectNode* node);
void CollectMusicNodes(const TProjectNode* node, std::vector<const TProjectNode*>& list);
QString MusicResourcePath(const QString& name);
QString RoomFileName(const TSceneDocument& scene);
// "0x" and the RRGGBB digits of the room's background.
QString RoomBackgroundLiteral(const TSceneDocument& scene);
// Tells the project's listeners (the explorer among them) of a node a
// generator has just added.
void ShowNodeInExplorer(TProjectNode* node);

// ---- the game settings store ----
QString GameSettingsPath();
QString FileStamp(const QString& path);
// The one game object; reloaded when the project or the file changed (unless
// it holds unsaved edits). Never null; callers never free it.
TSceneGame& GameSettings();
// The message of the last load that failed, empty after a good one. While
// it is set the object is ReadOnly, generation fails and saving refuses.
QString GameSettingsError();
void SaveGameSettings();
void DiscardGameSettings();
TSceneVariable* FindVariableRef(const TSceneDocument* scene, const QString& reference, bool& isGame);
// A copy of the settings made under the store's lock, for a worker thread.
void CopyGameSettings(TSceneGame& into, QString& error);
// Builds the game's controls from the rooms' own old lists (uSceneMigrate.h);
// true when the project has a scene node.
bool MigrateSceneControls(TSceneGame& game, QStringList& messages);
inline bool MigrateLegacyControls(TSceneGame& game, QStringList& messages) { return MigrateSceneControls(game, messages); }

// ---- the shared runtime ----
using TI2CBusLookup =
    std::function<bool(const QString& projectFolder, const QString& profileId, const QString& chip, TESP32I2CBus& bus)>;
// The board tools install the real lookup; until then no board has a bus.
void SetI2CBusLookup(TI2CBusLookup lookup);
bool FindI2CBusForChip(const QString& projectFolder, const QString& profileId, const QString& chip, TESP32I2CBus& bus);

QString RuntimeFilePath();
inline QString SceneRuntimePath() { return RuntimeFilePath(); }
void CollectNamedHelpers(const QString& code, QStringList& names);
inline void AddPiecesUsedByText(const QString& code, QStringList& names) { CollectNamedHelpers(code, names); }
bool GamepadIsSeesaw(const TSceneGame* game);
inline bool SeesawGamepadOn(const TSceneGame* game) { return GamepadIsSeesaw(game); }
QString GameVarStartText(const TSceneGame& game, const TSceneVariable& variable);
QString GameVarsText(const TSceneGame& game, const QStringList& wanted, bool note);
QString GamepadText(const TSceneGame& game);
// The game variables a clash of identifiers leaves out, each as the comment
// line the runtime holds in its place (for the build's warnings).
QStringList GameVariableClashes(const TSceneGame& game);
// The text of Code/SceneRuntime.gen.kvo. Without a game the store's settings
// are used (a copy); a Game.json that cannot be read throws EIdeError
// "Scenes/Game.json: <message>".
QString SharedRuntimeText(const QStringList& features, const TSceneGame* game);
// The name and the sceneGame field of every game variable the runtime holds
// (a clash of identifiers leaves the later one out).
std::vector<std::pair<QString, QString>> GameVariableFields(const TSceneGame& game);
// Data mode: the pieces of the one loader of every room, as the keys of the
// feature list ask for them. Never fails.
TScenePreludePieces DataLoaderPieces(const QStringList& features, const TSceneGame* game);
inline QString SceneRuntimeText(const QStringList& features, const TSceneGame* game) {
    return SharedRuntimeText(features, game);
}
}  // namespace uSceneCodeGen

// What one generation of the open project did: the lines to report ("wrote
// <path>", "warning: <text>", "error: <text>") and the features it gathered.
struct TSceneGenResult {
    QStringList Lines;
    QStringList Features;
    bool Failed = false;
};

