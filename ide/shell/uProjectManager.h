// The IDE's picture of the open project: a tree of nodes (folders and the
// project's files with the editor settings of their kind) owned by the one
// project manager, its settings, the IDE's tool paths, and the project file.
//
// Paths: FilePathRelative is stored with "\" between segments, as project
// files carry it; FullPath is the native absolute path, and is empty for a
// node whose stored path would lead outside the project folder (".." or an
// absolute path or a symbolic link out of it): no operation touches the disk
// for such a node.
#pragma once

#include "shell/LanguageServices.h"
#include "shell/UtilsIDE.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

enum TProjectNodeType : std::int32_t {
    pntFolder = 0,
    pntCode = 1,
    pntImage = 2,
    pntSprite = 3,
    pntTilemap = 4,
    pntMusic = 5,
    pntText = 6,
    pntScene = 7,
};

class TProjectNode;
using TNodeList = std::vector<std::unique_ptr<TProjectNode>>;

// How the resource build treats an image's colours.
enum TPaletteOption : std::int32_t { poKeepOriginal = 1, poOwnPalette = 2, poUnified = 3 };

class TProjectNode {
public:
    // A folder node with the next id.
    TProjectNode();
    virtual ~TProjectNode();
    TProjectNode(const TProjectNode&) = delete;
    TProjectNode& operator=(const TProjectNode&) = delete;

    std::int32_t ID = 0;
    TProjectNodeType NodeType = pntFolder;
    QString Name;
    QString FileName;
    QString FullPath;
    QString FilePathRelative;
    std::int64_t FileSize = 0;
    TNodeList Children;
    TProjectNode* Parent = nullptr;

    // Code.
    bool IsASTDirty = false;
    std::unique_ptr<ISyntaxRoot> AST;
    QStringList Imports;
    std::vector<std::unique_ptr<ISourceToken>> Tokens;
    // Image.
    std::int32_t Width = 0, Height = 0;
    std::int32_t PaletteOption = 0;  // a TPaletteOption
    bool SaveToData = false;
    // Sprite (ZoomFactor and BackgroundColor also serve tile maps, ZoomFactor music).
    std::vector<TSpriteRegion> Regions;
    std::int32_t ImageNodeID = 0;
    std::int32_t SpriteAlignment = 0;
    double ZoomFactor = 0;
    std::int32_t BackgroundColor = 0;
    std::int32_t GridWidth = 0, GridHeight = 0;
    std::int32_t PanX = 0, PanY = 0;
    bool IsTransparent = false;
    std::int32_t FPS = 0;
    std::int32_t CellSize = 0;
    std::int32_t EditMode = 0;
    bool AnimationStatic = false;
    std::int32_t AnimationPosition = 0;
    // Tile map.
    std::int32_t TilemapMode = 0;
    std::int32_t TilesetNodeID = 0;
    std::int32_t MapWidth = 0, MapHeight = 0;
    std::int32_t TileWidth = 0, TileHeight = 0;
    bool ShowGrid = false;
    // Music.
    std::int32_t TickMs = 0;
    std::int32_t Volume = 0;
    bool LoopEnabled = false;
    std::int32_t LoopStartEvent = 0;

    // Sets the kind and gives its metadata the defaults of a new node; a kind
    // outside 0..7 touches no metadata.
    void SetNodeType(std::int32_t kind);
    // Only a folder takes children; on other kinds nothing happens.
    void AddChild(std::unique_ptr<TProjectNode> child);

    static bool IsCodeFile(const TProjectNode* node);
    static std::int32_t GetImageNodeID(const TProjectNode* node);
    static void SetImageNodeID(TProjectNode* node, std::int32_t id);
    static QString GetImageRelativePath(const TProjectNode* node);
};

namespace uProjectManager {
bool IsSourceFileName(const QString& fileName);
bool IsTextDocumentName(const QString& fileName);
// A source file's stamp: its modification time in nanoseconds (high and low
// 32-bit halves) and its size, joined by colons; empty when there is no file.
QString GetFileStamp(const QString& path);
// Deletes a file or folder to the Trash; true when nothing is left at the path.
bool MoveToRecycleBin(const QString& path);
// The IDE's per-user configuration folder (…/KivoIDE, no trailing separator).
QString IdeConfigFolder();
}  // namespace uProjectManager

// The id the next node receives. New ids stop below INT32_MAX: a node made
// when the counter has reached it raises EIdeError.
extern std::int32_t NodeIdCounter;
// Set by the code editor: true when a tab holds unsaved changes of the node.
extern std::function<bool(TProjectNode*)> NodeEditedHook;
// The root folders every project has, in this order.
extern const QStringList RequiredFolders;

class TProjectManager {
public:
    TProjectManager();
    virtual ~TProjectManager();
    TProjectManager(const TProjectManager&) = delete;
    TProjectManager& operator=(const TProjectManager&) = delete;

    QHash<std::int32_t, TProjectNode*> NodesById;
    std::vector<TProjectNode*> ParsedNodes;
    TNodeList ExternalNodes;
    QStringList ExternalStamps;
    QStringList FileStamps;
    QString Description;
    std::unique_ptr<ITypeInferenceTable> TypeTable;
    std::unique_ptr<ITypeInferenceAnalyzer> TypeAnalyzer;
    TNodeList RootNodes;
    QString ProjectName;
    QString MainFileName;
    std::int32_t MainFileID = 0;
    QString ActiveESP32ProfileID;
    QString ActiveESP32Chip;
    QString TargetID;
    bool LineNumbers = true;
    QString ProjectsFolder;
    QString ProjectFolder;
    QString ProjectFolderName;
    // The project file the nodes were read from or last written to; empty
    // after ClearProject.
    QString HeldProjectFile;
    QString IdeFolder;
    QString PathCompiler;
    QString PathVM;
    QString PathESP32VM;
    // The folder of esptool and the board image tools; empty: the search path.
    QString PathBoardTools;
    bool CheckForUpdates = true;
    bool ClaudeEnabled = false;
    QString SkippedVersion;
    QString RemindVersion;
    QString RemindUntil;
    QString DismissedMessages;

    // Tree maintenance and lookups.
    void RegisterNode(TProjectNode* node);
    void UnregisterNode(TProjectNode* node);
    TProjectNode* AddRootNode(std::unique_ptr<TProjectNode> node);
    // Unregisters the subtree and, for a root, hands it back out of RootNodes
    // (nullptr for a node that is not a root: it stays with its parent).
    std::unique_ptr<TProjectNode> RemoveNodeTree(TProjectNode* node);
    void CreateDefaultTree();
    void ClearProject();
    TProjectNode* FindNodeById(std::int32_t id) const;
    TProjectNode* FindNodeByFileName(const QString& fileName, TProjectNode* start = nullptr) const;
    TProjectNode* FindFolderByName(const QString& name, TProjectNode* start = nullptr) const;
    TProjectNode* FindNodeByRelativePath(const QString& path, TProjectNode* start = nullptr) const;
    static bool FolderHasFile(const QString& fileName, const TProjectNode* folder);
    bool IsExternalNode(const TProjectNode* node) const;
    bool IsCodeNewerThan(const QString& path) const;
    bool AreResourcesNewerThan(const QString& path) const;

    // The native absolute path of a stored relative path, or empty when it
    // would lead outside the project folder.
    QString ResolveProjectPath(const QString& relative) const;

    // The project file. SaveProject rewrites an existing file only when its
    // nodes are the ones held here (read from it or written to it since the
    // last ClearProject): a project named but not loaded is never saved over.
    void SaveProject();
    void SaveProjectFile(const QString& fileName);
    nlohmann::ordered_json NodeToJson(const TProjectNode* node) const;
    nlohmann::ordered_json NodesToJson(const TNodeList& list) const;
    // The document as SaveProjectFile writes it.
    std::string ProjectToText() const;
    void LoadProjectFile(const QString& fileName);
    // The reader over the file's bytes: a text that is not JSON, or whose top
    // value is not an object, raises EIdeError and changes nothing.
    void LoadProjectFromBytes(const QByteArray& bytes);
    std::unique_ptr<TProjectNode> NodeFromJson(const nlohmann::ordered_json& object);
    void EnsureRequiredFolders();
    std::int32_t GetMaxNodeId() const;

    // Project operations: add, delete, move and rename, on disk and in the tree.
    TProjectNode* AddCodeFile(const QString& path, std::int32_t folderId);
    TProjectNode* AddTextFile(const QString& path, std::int32_t folderId);
    TProjectNode* AddImageFile(const QString& path, std::int32_t folderId);
    TProjectNode* AddSpriteFile(const QString& path, std::int32_t folderId);
    TProjectNode* AddTilemapFile(const QString& path, std::int32_t folderId);
    TProjectNode* AddMusicFile(const QString& path, std::int32_t folderId);
    TProjectNode* AddSceneFile(const QString& path, std::int32_t folderId);
    TProjectNode* AddFolder(const QString& name, std::int32_t parentId);
    // Empty on success, else why nothing (or not everything) was deleted: a
    // file that cannot go to the Trash is kept, with its node.
    QString DeleteNode(std::int32_t id, bool useRecycleBin);
    bool MoveNode(std::int32_t sourceId, std::int32_t destFolderId);
    TProjectNode* RenameNode(std::int32_t id, const QString& newName);

    // The parsed-source cache: a tree per code node, parsed again only when
    // its file changed on disk, and the type inference over the trees.
    void StoreFileStamp(TProjectNode* node);
    void ParseCodeNode(TProjectNode* node);
    void ParseAllCodeNodes();
    bool RefreshChangedFiles(std::int32_t exceptId = -1);
    void RefreshParsedNodes(std::int32_t exceptId = -1);
    // A parsed node for a source file outside the project, kept until the
    // project is cleared; none for no such file or another extension.
    TProjectNode* GetExternalCodeNode(const QString& path);
    void RebuildTypeInference();
    // A fresh type table and analyzer from the installed language model: the
    // model is put in place after the project manager is made.
    void UseLanguageModel();
    void UpdateTypeInference(TProjectNode* node);

    // The IDE configuration file (ide_config.xml in the per-user folder).
    QString IdeConfigPath() const;
    void LoadIdeConfig();
    void SaveIdeConfig();

private:
    TProjectNode* addFile(const QString& path, std::int32_t folderId, TProjectNodeType kind);
    void attach(std::unique_ptr<TProjectNode> node, std::int32_t folderId, const QString& error);
    std::unique_ptr<TProjectNode> detach(TProjectNode* node);
    std::unique_ptr<TProjectNode> nodeFromJson(const nlohmann::ordered_json& object, int depth,
                                               std::vector<TProjectNode*>& needFreshIds);
    void setTypeNamesOfTree();
    void giveTypeNames(bool dirtyToo);
    QString storedStamp(std::int32_t id) const;
    void setStoredStamp(std::int32_t id, const QString& stamp);
    bool anyNewerThan(const QString& path, bool code) const;
    QString deleteTree(TProjectNode* node, bool useRecycleBin);
};

extern TProjectManager* ProjectManager;
