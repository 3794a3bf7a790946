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

struct TSceneAccess {
    TSceneDocument* Document = nullptr;
    std::unique_ptr<TSceneDocument> Owned;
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
QString LayerHeading(const TSceneLayer& layer, int index);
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
// 1 to 64 ASCII letters, digits and _, starting with a letter: the name of a
// new scene or tile map.
bool IsNewSceneName(const QString& text);
// The scene that run plays alone; null with the message when it is not
// found, leads out of the project or cannot be read.
TProjectNode* FindSceneForRun(const QString& name, QString& message);
void ShowSceneEditorForRun();
void ResourceList(TMcpLines& lines);
// Sets handled when the name is a resource tool's.
McpJson DispatchResourceTool(const std::string& name, const McpJson& arguments, const McpCallPtr& call,
                             bool& handled);
