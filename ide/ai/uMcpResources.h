// The AI's view of the project's assets: the lookup of a resource by path or
// name, the text helpers every resource tool shares, the picture items, and
// the descriptions that get_resource answers (and the writing tools reuse).
//
// Everything runs on the main thread inside one tool call. Files are read
// only through project nodes that stay inside the project folder, at most
// MaxResourceFileBytes, and no parse error or exception reaches the AI.
#pragma once

#include "ai/uMcpServer.h"
#include "ai/uMcpTools.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class TProjectNode;
class TSceneAssets;
class TSceneDocument;
class TSceneTilemapAsset;
class TSceneVariable;
class TSceneLayer;
class TSceneControl;

// Line lists join with a single line feed.
using TMcpLines = QStringList;

constexpr std::uint32_t kResourceKinds = 188;  // image, sprite, tilemap, music, scene
constexpr std::uint32_t kSceneKinds = 128;
extern const QString kResourceNoun;

constexpr std::int64_t MaxResourceFileBytes = 64LL * 1024 * 1024;

// The asset cache of the tool call in progress (null outside one).
TSceneAssets* McpCallAssets();

// The resource of one of the kinds that a path or a name gives; null with
// the message when there is none, several, or one whose file a link takes
// out of the project folder.
TProjectNode* FindResource(const QString& text, std::uint32_t kinds, const QString& noun, QString& message);
void CollectNodes(std::uint32_t kinds, std::vector<TProjectNode*>& list);
QString ResourceName(std::int32_t id);
QString NumberText(double x);
QString OneLine(QString text);
QString NormalizeCode(const QString& text);
void AddCodeLines(const QString& text, const QString& prefix, TMcpLines& lines);
// Colours in the IDE's order: red in the low byte.
QString ColorText(std::uint32_t color);
bool ParseColor(const QString& text, std::uint32_t& color);

std::optional<McpJson> LoadJsonObject(const QString& fullPath);
std::optional<McpJson> LoadJsonObject(const TProjectNode* node);
const McpJson* JsonObjectMember(const McpJson* object, const char* key);
const McpJson* JsonArrayMember(const McpJson* object, const char* key);

// A picture item for the bitmap, scaled for the AI; nullopt when none can be
// made. The note tells how it was scaled.
std::optional<McpJson> PictureItem(const QImage& bitmap, QString& note);
// The picture's final size and note for a bitmap of that size.
void PictureSize(int width, int height, int& finalWidth, int& finalHeight, QString& note);
QString PictureCaption(const QString& what, const QString& note);
McpJson TextWithPicture(const TMcpLines& lines, std::optional<McpJson> picture);
// The largest side of any bitmap a picture made (a test seam).
extern int McpLargestPictureSide;

// The room a description reads: the Scene Editor's own when it is open, or
// the file's as read once and shared until the file changes. Only read.
struct TSceneAccess {
    const TSceneDocument* Document = nullptr;
    std::shared_ptr<const TSceneDocument> Shared;
    QString Error;
};
TSceneAccess SceneForNode(TProjectNode* node);
bool SceneOpenInEditor(TProjectNode* node);
void ShowSceneEditor(bool bringIntoView);

std::optional<McpJson> DescribeImage(TProjectNode* node, bool picture, TMcpLines& lines);
std::optional<McpJson> DescribeSprite(TProjectNode* node, bool picture, TMcpLines& lines);
std::optional<McpJson> DescribeTilemap(TProjectNode* node, bool picture, TMcpLines& lines);
void TilemapRows(const QString& heading, int width, int height, bool tiles, const TSceneTilemapAsset& map,
                 TMcpLines& lines, int firstRow, int lastRow);
class TSceneElement;
void DescribeElement(const TSceneElement& element, const QString& prefix, TMcpLines& lines);
// A sprite or an image: an object drawn from a picture.
bool IsPicture(const TSceneElement& e);
// A number as an int, held to int's range; NaN gives 0.
int Clamp32(double v);
QString LayerHeading(const TSceneLayer& layer, int index, int activeLayer = -1);
class TSceneValues;
class TSceneComponent;
class TSceneEvent;
class TSceneState;
class TScenePrefab;
QString ValuesText(const TSceneValues& values);
QString KindWithValues(const QString& kind, const TSceneValues& values);
QString BehaviourText(const TSceneComponent& behaviour);
QString RuleText(const TSceneEvent& rule);
QString StateText(const TSceneState& state);
QString TemplateText(const TScenePrefab& prefab);
void DescribeRoomSettings(const TSceneDocument& doc, TMcpLines& lines);
void DescribeAssetsUsed(const TSceneDocument& doc, TMcpLines& lines);
// The validator's problems, errors first.
void SceneProblemsText(const TSceneDocument& doc, TMcpLines& lines);
void DescribeScene(TProjectNode* node, const TSceneDocument& doc, TMcpLines& lines);
// False with the error text when the scene cannot be read.
bool DescribeSceneResource(TProjectNode* node, bool picture, TMcpLines& lines, std::optional<McpJson>& item,
                           QString& error);
// The game settings lines (they begin with an empty line), or nothing.
void DescribeGame(TMcpLines& lines);
QString VariableText(const TSceneVariable& variable);
QString ControlText(const TSceneControl& control);
void DescribeMusic(TProjectNode* node, TMcpLines& lines, int firstRow, bool listRows);
QString NoteName(int note);
bool ParseNote(const QString& text, int& note);
QString MusicCellText(const McpJson* cell, bool noise);
QString MusicRowText(const McpJson& row);

McpJson ToolGetResource(const McpJson& arguments);
McpJson ToolCreateScene(const McpJson& arguments);
// The scene that run plays alone; null with the message when it is not
// found, leads out of the project or cannot be read.
TProjectNode* FindSceneForRun(const QString& name, QString& message);
void ShowSceneEditorForRun();
void ResourceList(TMcpLines& lines);
// Sets handled when the name is a resource tool's.
McpJson DispatchResourceTool(const std::string& name, const McpJson& arguments, const McpCallPtr& call,
                             bool& handled);

// ---------------------------------------------------------------------------
// What the asset-writing tools share: a new name or an existing resource, the
// argument checks, files the AI names on the user's disk, and the creation of
// a new resource file that never replaces a file of someone else's.

// The name of a new scene or tile map: 1 to 64 characters, an ASCII letter,
// then letters, digits and "_".
bool IsNewSceneName(const QString& name);
TProjectNode* FindOrNewResource(const QString& text, std::uint32_t kinds, const QString& noun, bool& isNew,
                                QString& message);
int CountNamedResources(const QString& text, std::uint32_t kinds);
QString NewResourceName(const QString& text, const QString& folder, const QString& extension);
QString CheckArgumentNames(const McpJson& arguments, const QString& allowed, const QString& list);
bool OptionalWholeArg(const McpJson& arguments, const char* key, int minimum, int maximum, int& value, bool& given,
                      QString& message);
bool OptionalBoolArg(const McpJson& arguments, const char* key, bool& value, bool& given, QString& message);
// An absolute path: the only kind of path by which the AI names a file outside the project.
bool IsWholePath(const QString& path);
// A regular file the AI named, read whole when it has at most maxBytes. False
// with "There is no file <path>." when there is none, and a refusal by name
// of anything that is not a regular file (a FIFO, a device, a folder);
// tooLarge is set, with the size, when the file has more bytes.
bool ReadUserFile(const QString& path, std::int64_t maxBytes, QByteArray& bytes, bool& tooLarge,
                  std::int64_t& size, QString& message);
// Empty when the Project window is there to show a new node.
QString ProjectWindowRefusal();
// The document kind's editor (music, image, ...) or null.
class IDocumentEditor;
IDocumentEditor* DocumentEditorOf(std::int32_t nodeType);
// Tells the asset cache and the Scene Editor that the node's file changed.
void ResourceFileChanged(TProjectNode* node);

enum class TNewResourceKind { Image, Sprite, Music };
// Writes a file's bytes at a path; false with the reason.
using TResourceWriter = std::function<bool(const QString& fullPath, QString& error)>;
// A new file for the base name in the kind's folder, written by the writer
// over an empty file created exclusively, then added to the project. Null
// with the message on any failure; fullPath is set once it is known.
TProjectNode* CreateResourceFile(TNewResourceKind kind, const QString& baseName, const TResourceWriter& writer,
                                 QString& fullPath, QString& message);
// Writes over an existing resource's file; false with the message.
bool WriteResourceFile(TProjectNode* node, const TResourceWriter& writer, QString& message);
// A test seam: when set, every resource write fails with this reason before
// it touches the file.
extern QString McpResourceWriteFailure;

// ---------------------------------------------------------------------------
// Music: tracker rows as text, set_music and import_midi.

// Nothing for an empty cell (and for a refused one, with the message).
std::optional<McpJson> ParseMusicCell(const QString& text, bool noise, QString& message);
std::optional<McpJson> ParseMusicRow(const QString& text, int rowTicks, QString& message);
// The rows of a text file of the open project, named by its path in the
// project or by a whole path inside it; anything else is refused unread.
bool ReadRowsFile(const QString& path, QString& message, QStringList& rows, std::vector<int>& lineNumbers);
// A rows file's text: without its byte-order mark, blank and "#" lines
// skipped, each row with its line number from 1.
void SplitRowsText(QByteArray bytes, QStringList& rows, std::vector<int>& lineNumbers);
bool SlideTargetMilliHz(const QString& text, std::int64_t& milliHz);
QString DurationListText();
QString MusicEditorRefusal(TProjectNode* node);
// Compiles the song in memory, then writes it (a new node for a new song).
bool WriteMusicResource(QString& message, TProjectNode*& node, const QString& baseName, const QByteArray& json,
                        int& compiledSize);
McpJson ToolSetMusic(const McpJson& arguments);
McpJson ToolImportMidi(const McpJson& arguments);

// ---------------------------------------------------------------------------
// Images and sprites.

// The decoder's allocation limit in MiB (a test seam).
extern int McpImageAllocationLimitMiB;
bool PixelBlockFromArgs(const McpJson& arguments, QString& message, QImage& block);
// Decodes a picture file's bytes; a file declaring more than 2048 pixels a
// side is refused before decoding, with declared set to its size.
bool LoadImageBytes(const QByteArray& bytes, QString& message, QImage& image, QSize& declared);
bool LoadImageFile(const QString& fullPath, QString& message, QImage& image);
// import_image's fold: a pixel less than half opaque becomes black, every
// other one opaque; counts the first and the pure black among the others.
void FoldAlpha(QImage& bitmap, long long& transparent, long long& black);
QString ImageEditorRefusal(TProjectNode* node);
bool WriteImageResource(QString& message, TProjectNode*& node, const QString& baseName, const QImage& bitmap,
                        TMcpLines& notes);
void WarnSpriteFramesOutside(TProjectNode* image, int width, int height, TMcpLines& notes);
void RefreshEditorsOfImage(TProjectNode* image, TMcpLines& notes);
McpJson ToolDrawImage(const McpJson& arguments);
McpJson ToolImportImage(const McpJson& arguments);
// Up to 4 whole numbers 0..2048.
bool ReadWholeList(const McpJson& value, int numbers[4], int& count);
McpJson ToolSetSprite(const McpJson& arguments);

// ---------------------------------------------------------------------------
// Tile maps, through the Tilemap Editor.

struct TMapWanted {
    std::int32_t Width = -1, Height = -1, TileWidth = -1, TileHeight = -1;
    QString ModeText;
    bool ModeGiven = false;
    std::int32_t Mode = 0;
    TProjectNode* Tileset = nullptr;
    bool Discard = false;
};
// The cells map_set_cells was asked for: -2 is a cell not asked.
struct TPendingCells {
    int Width = 0, Height = 0;
    std::vector<std::int32_t> Grid;
    int Requested = 0;
    int LowRow = std::numeric_limits<int>::max(), HighRow = -1;
    // False for a cell outside the grid (nothing is written then).
    bool Put(int x, int y, int value);
};
void ShowTilemapEditor();
bool OpenMapInEditor(TProjectNode* node, QString& message);
bool ReadMapWanted(const McpJson& arguments, const QString& allowed, QString& message, TMapWanted& wanted);
bool ReadCellValue(const McpJson& item, const QString& label, bool tiles, std::int64_t tileCount, int& value,
                   QString& message);
bool ReadCellsAndRects(const McpJson& arguments, bool tiles, std::int64_t tileCount, TPendingCells& pending,
                       QString& message);
McpJson ToolMapSetCells(const McpJson& arguments);
McpJson ToolCreateMap(const McpJson& arguments);
McpJson ToolMapSetSettings(const McpJson& arguments);
