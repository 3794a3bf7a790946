// The project file: one compact JSON object, the project's settings and its
// whole node tree, rewritten whenever the model changes.
#include "shell/IdeServices.h"
#include "shell/JsonMembers.h"
#include "shell/JsonReader.h"
#include "shell/ProjectPaths.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <climits>
#include <vector>

using JsonMembers::Json;
using JsonMembers::Utf8;
namespace jm = JsonMembers;

namespace {
// Folders nest at most this deep: the tree is walked recursively everywhere.
constexpr int kMaxNodeDepth = 200;

// One metadata member of a kind: its key, its field and the reader's default
// when the member is absent or of another JSON type. Keys in the written order.
struct MetaMember {
    const char* key;
    // The helpers below set one of these three member pointers and leave the other two null.
    // NodeToJson and nodeFromJson test integer, then real, and take flag for whatever is left, so
    // an entry with all three null would go through a null member pointer.
    std::int32_t TProjectNode::*integer;
    double TProjectNode::*real;
    bool TProjectNode::*flag;
    // One double serves every type: the reader casts it to int32 for an integer and compares it
    // with 0 for a flag, so 185 comes back as 185 and 1.0 as true.
    double fallback;
};

constexpr MetaMember Int(const char* key, std::int32_t TProjectNode::*field, double fallback) {
    return {key, field, nullptr, nullptr, fallback};
}
// There is no default to pass: every real falls back to 1.0, which suits the zoom factors below. A
// real with another default needs a parameter here.
constexpr MetaMember Real(const char* key, double TProjectNode::*field) { return {key, nullptr, field, nullptr, 1.0}; }
constexpr MetaMember Flag(const char* key, bool TProjectNode::*field, bool fallback) {
    return {key, nullptr, nullptr, field, fallback ? 1.0 : 0.0};
}

using N = TProjectNode;
// These tables drive both writing and reading, so one new entry makes a field saved and loaded.
// Renaming a key makes existing files lose that value: the reader finds nothing under the new key
// and takes the fallback.
const std::vector<MetaMember> kCodeMeta = {Flag("IsASTDirty", &N::IsASTDirty, true)};
const std::vector<MetaMember> kImageMeta = {Int("Width", &N::Width, 0), Int("Height", &N::Height, 0),
                                            Int("PaletteOption", &N::PaletteOption, 1),
                                            Flag("SaveToData", &N::SaveToData, false)};
const std::vector<MetaMember> kSpriteMeta = {
    Int("SpriteAlignment", &N::SpriteAlignment, 0), Real("ZoomFactor", &N::ZoomFactor),
    Int("BackgroundColor", &N::BackgroundColor, 0), Int("GridWidth", &N::GridWidth, 16),
    Int("GridHeight", &N::GridHeight, 16),          Int("PanX", &N::PanX, 0),
    Int("PanY", &N::PanY, 0),                       Flag("IsTransparent", &N::IsTransparent, false),
    Int("FPS", &N::FPS, 15),                        Int("CellSize", &N::CellSize, 16),
    Int("EditMode", &N::EditMode, 0),               Flag("AnimationStatic", &N::AnimationStatic, true),
    Int("AnimationPosition", &N::AnimationPosition, 1), Int("ImageNodeID", &N::ImageNodeID, -1)};
const std::vector<MetaMember> kTilemapMeta = {
    Int("TilemapMode", &N::TilemapMode, 0), Int("TilesetNodeID", &N::TilesetNodeID, -1),
    Int("MapWidth", &N::MapWidth, 20),      Int("MapHeight", &N::MapHeight, 15),
    Int("TileWidth", &N::TileWidth, 16),    Int("TileHeight", &N::TileHeight, 16),
    Int("BackgroundColor", &N::BackgroundColor, 0), Real("ZoomFactor", &N::ZoomFactor),
    Flag("ShowGrid", &N::ShowGrid, true)};
const std::vector<MetaMember> kMusicMeta = {Int("TickMs", &N::TickMs, 72), Int("Volume", &N::Volume, 185),
                                            Flag("LoopEnabled", &N::LoopEnabled, true),
                                            Int("LoopStartEvent", &N::LoopStartEvent, 0),
                                            Real("ZoomFactor", &N::ZoomFactor)};

// A kind without a table, such as a folder or a text document, gets the shared empty list: it
// writes an empty metadata object and reads no fields. The lists are static, so the returned
// reference stays valid.
const std::vector<MetaMember>& metadataOf(TProjectNodeType kind) {
    static const std::vector<MetaMember> none;
    switch (kind) {
    case pntCode: return kCodeMeta;
    case pntImage: return kImageMeta;
    case pntSprite: return kSpriteMeta;
    case pntTilemap: return kTilemapMeta;
    case pntMusic: return kMusicMeta;
    default: return none;
    }
}

// The root array counts as depth 1, so an array of children at depth 201 is refused, even an empty
// one. The walk stops there itself, which bounds its own recursion. It follows the children of
// nodes of any kind, although the reader later keeps only those of folders.
bool nestsTooDeep(const Json& nodes, int depth) {
    if (!nodes.is_array()) return false;
    if (depth > kMaxNodeDepth) return true;
    for (const Json& node : nodes) {
        const Json* children = jm::Member(node, "children");
        if (children && nestsTooDeep(*children, depth + 1)) return true;
    }
    return false;
}
}  // namespace

// Recurses through NodesToJson, so a node's parent is expressed by nesting alone. FullPath is not
// written: nodeFromJson works it out again from the relative path, which lets a project folder be
// moved.
Json TProjectManager::NodeToJson(const TProjectNode* node) const {
    Json obj = Json::object();
    obj["id"] = node->ID;
    obj["name"] = Utf8(node->Name);
    obj["filename"] = Utf8(node->FileName);
    obj["filepathrelative"] = Utf8(node->FilePathRelative);
    obj["filesize"] = node->FileSize;
    // The kind is stored as the number of its enum value, so renumbering TProjectNodeType would
    // change what existing project files mean.
    obj["nodetype"] = std::int32_t(node->NodeType);
    Json meta = Json::object();
    for (const MetaMember& m : metadataOf(node->NodeType)) {
        if (m.integer) meta[m.key] = node->*m.integer;
        else if (m.real) meta[m.key] = node->*m.real;
        // A code node always writes IsASTDirty true: a project read is parsed anew.
        else meta[m.key] = m.flag == &TProjectNode::IsASTDirty || node->*m.flag;
    }
    obj["metadata"] = std::move(meta);
    if (!node->Children.empty()) obj["children"] = NodesToJson(node->Children);
    return obj;
}

Json TProjectManager::NodesToJson(const TNodeList& list) const {
    Json array = Json::array();
    for (auto& node : list) array.push_back(NodeToJson(node.get()));
    return array;
}

std::string TProjectManager::ProjectToText() const {
    Json doc = Json::object();
    doc["projectname"] = Utf8(ProjectName);
    doc["description"] = Utf8(Description);
    doc["mainfilename"] = Utf8(MainFileName);
    doc["mainfileid"] = MainFileID;
    doc["active_esp32_profile_id"] = Utf8(ActiveESP32ProfileID);
    doc["active_esp32_chip"] = Utf8(ActiveESP32Chip);
    doc["target_id"] = Utf8(TargetID);
    doc["line_numbers"] = LineNumbers;
    doc["nodes"] = NodesToJson(RootNodes);
    return doc.dump();
}

// The checks here report by dialog or log and return without writing. A missing project folder is
// raised by SaveProjectFile as EIdeError instead, so callers must be ready for both.
void TProjectManager::SaveProject() {
    if (ProjectName.isEmpty()) {
        uDialogs::ShowMessage("Error", "The project file path is not set.", TMsgDlgType::mtError);
        return;
    }
    // The name comes from the project file: it must not lead the write elsewhere.
    const QString fileName = ProjectName + ".kpr";
    if (!IsValidFileName(fileName)) {
        uDialogs::ShowMessage("Error", "The project name is not a valid file name: " + ProjectName,
                              TMsgDlgType::mtError);
        return;
    }
    // Named (by the wizard, or during an open) but not read yet: writing now
    // would replace the project's nodes with an empty tree.
    const QString path = QDir::cleanPath(QDir(ProjectFolder).absoluteFilePath(fileName));
    // HeldProjectFile is built by the same cleaned absolute path expression after a load or a
    // save, so comparing the strings is enough. A path with no file yet passes, which lets a new
    // project write its first one. If a.kpr is held and the name becomes b while b.kpr exists, the
    // save is refused.
    if (path != HeldProjectFile && QFileInfo::exists(path)) {
        uOutputWin::Log("The project file " + path + " was not saved: that project is not loaded.", clLogWarning);
        return;
    }
    SaveProjectFile(fileName);
}

// Writes without the checks of SaveProject: a direct caller replaces whatever file has that name.
void TProjectManager::SaveProjectFile(const QString& fileName) {
    if (ProjectFolder.isEmpty()) throw EIdeError("The project folder is not set.");
    const std::string text = ProjectToText();
    const QString path = QDir::cleanPath(QDir(ProjectFolder).absoluteFilePath(fileName));
    WriteFileAtomically(path, QByteArray(text.data(), qsizetype(text.size())));
    // Set only once the write has returned, so a write that throws leaves the earlier file as the
    // held one.
    HeldProjectFile = path;
}

void TProjectManager::LoadProjectFile(const QString& fileName) {
    if (ProjectFolder.isEmpty()) throw EIdeError("The project folder is not set.");
    const QString path = QDir(ProjectFolder).filePath(fileName);
    QString reason;
    const auto bytes = JsonReader::TryReadFile(path, JsonReader::Project, &reason);
    if (!bytes) throw EIdeError("Could not read " + path + ": " + reason);
    LoadProjectFromBytes(*bytes);
    // Marked as held only after the whole load succeeded. After a load that throws, this file has
    // not become the held one, so a half-read tree does not gain the right to overwrite it.
    HeldProjectFile = QDir::cleanPath(QDir(ProjectFolder).absoluteFilePath(fileName));
}

// Bad JSON, a root that is no object and too deep a nesting are all refused before the first field
// is assigned, so the model is unchanged then. A later throw, for ids or required folders, leaves
// a partly filled model that the caller has to clear, as OpenProject does.
void TProjectManager::LoadProjectFromBytes(const QByteArray& bytes) {
    Json doc;
    try {
        doc = JsonReader::Parse<Json>(bytes, JsonReader::Project);
    } catch (const EIdeError& e) {
        throw EIdeError("The project file is not valid JSON: " + e.Message);
    }
    if (!doc.is_object()) throw EIdeError("The project file does not hold a JSON object.");
    const Json* nodes = jm::Member(doc, "nodes");
    if (nodes && nestsTooDeep(*nodes, 1)) {
        throw EIdeError(QString("The project file nests its folders more than %1 levels deep.").arg(kMaxNodeDepth));
    }

    ProjectName = jm::String(doc, "projectname", "");
    Description = jm::String(doc, "description", "");
    MainFileName = jm::String(doc, "mainfilename", "");
    MainFileID = jm::Int(doc, "mainfileid", 0);
    ActiveESP32ProfileID = jm::String(doc, "active_esp32_profile_id", "");
    ActiveESP32Chip = jm::String(doc, "active_esp32_chip", "ESP32");
    // Older files named the target "publish_target_id".
    TargetID = jm::String(doc, "target_id", jm::String(doc, "publish_target_id", "windows"));
    LineNumbers = jm::Bool(doc, "line_numbers", true);

    // The dictionary holds plain pointers to nodes owned by the tree, so it is emptied before
    // RootNodes frees them.
    NodesById.clear();
    ParsedNodes.clear();  // it points into the tree freed here
    RootNodes.clear();
    NodeIdCounter = 0;
    std::vector<TProjectNode*> needFreshIds;
    if (nodes && nodes->is_array()) {
        for (const Json& element : *nodes) {
            if (auto node = nodeFromJson(element, 1, needFreshIds)) {
                TProjectNode* raw = node.get();
                RootNodes.push_back(std::move(node));
                RegisterNode(raw);
            }
        }
    }
    // Ids 3 and 7 give 8, and a tree without nodes gives 0. The sum cannot overflow, because
    // nodeFromJson does not accept INT32_MAX as an id.
    NodeIdCounter = GetMaxNodeId() + 1;
    // A repeated id, or one the counter cannot pass, would let a row or a
    // DeleteNode(id) act on another node's file: those nodes get fresh ids.
    for (TProjectNode* node : needFreshIds) {
        // Tested before the increment: 2147483646 is the last id given out, and the next request
        // throws instead of overflowing the counter.
        if (NodeIdCounter == INT32_MAX) throw EIdeError("The project file uses too many node ids.");
        node->ID = NodeIdCounter++;
        RegisterNode(node);
    }
    // Must follow the reading of the tree, because it looks for the folders by name among
    // RootNodes and would add second ones to a tree not filled yet.
    EnsureRequiredFolders();
}

// Reads one subtree into the current model, taking fresh ids from the running counter. The result
// is null when the value is no object. Otherwise the caller owns a subtree that is not attached to
// any parent, though its nodes are already registered.
std::unique_ptr<TProjectNode> TProjectManager::NodeFromJson(const Json& object) {
    std::vector<TProjectNode*> needFreshIds;
    auto node = nodeFromJson(object, 1, needFreshIds);
    for (TProjectNode* n : needFreshIds) {
        if (NodeIdCounter == INT32_MAX) throw EIdeError("The project file uses too many node ids.");
        n->ID = NodeIdCounter++;
        RegisterNode(n);
    }
    return node;
}

// Builds a node from its own fields, then its children, and registers it last. Nodes without a
// usable id are put in needFreshIds instead, and the caller must number and register them. Those
// pointers stay good while the tree is assembled, because moving a unique_ptr does not move its
// node. A null result means the entry is skipped.
std::unique_ptr<TProjectNode> TProjectManager::nodeFromJson(const Json& object, int depth,
                                                            std::vector<TProjectNode*>& needFreshIds) {
    if (!object.is_object() || depth > kMaxNodeDepth) return nullptr;
    auto node = std::make_unique<TProjectNode>();
    // Read as 64 bits so that an id beyond 32 bits is seen as out of range: cut down, 4294967297
    // would pass for 1. A missing id reads as 0, which is accepted like any other.
    const std::int64_t id = jm::Int64(object, "id", 0);
    bool freshId = id < 0 || id >= INT32_MAX;
    node->ID = freshId ? 0 : std::int32_t(id);
    node->Name = jm::String(object, "name", "");
    node->FileName = jm::String(object, "filename", "");
    // A doubled separator (of an old writer) is one; so is a longer run, so
    // that what is read once reads back the same.
    static const QRegularExpression separatorRun(QStringLiteral("\\\\{2,}"));
    node->FilePathRelative = jm::String(object, "filepathrelative", "").replace(separatorRun, QStringLiteral("\\"));
    node->FullPath = ResolveProjectPath(node->FilePathRelative);
    const QFileInfo file(node->FullPath);
    // The size on disk wins over the stored one, which is used only when the file cannot be found.
    if (!node->FullPath.isEmpty() && file.isFile()) {
        node->FileSize = file.size();
    } else {
        node->FileSize = jm::Int64(object, "filesize", 0);
    }
    // The kind has to be settled before the metadata is read, since it selects the table. A
    // missing kind means a folder. A code node with a text document's name becomes text here, so
    // it reads no code metadata and is saved as text from then on.
    node->SetNodeType(jm::Int(object, "nodetype", pntFolder));
    if (node->NodeType == pntCode && uProjectManager::IsTextDocumentName(node->FileName)) node->SetNodeType(pntText);

    static const Json empty = Json::object();
    const Json* found = jm::Member(object, "metadata");
    // Metadata that is missing or no object is read as an empty one, so every field still gets its
    // fallback: a tilemap becomes 20 by 15 cells with tiles of 16 by 16.
    const Json& meta = found && found->is_object() ? *found : empty;
    for (const MetaMember& m : metadataOf(node->NodeType)) {
        if (m.integer) (*node).*m.integer = jm::Int(meta, m.key, std::int32_t(m.fallback));
        else if (m.real) (*node).*m.real = jm::Float(meta, m.key, m.fallback);
        else (*node).*m.flag = jm::Bool(meta, m.key, m.fallback != 0);
    }
    if (node->NodeType == pntSprite) node->Regions.clear();

    // Only a folder takes children: entries under another kind are dropped
    // (never registered, so no id points at a freed node).
    const Json* children = jm::Member(object, "children");
    if (node->NodeType == pntFolder && children && children->is_array()) {
        for (const Json& element : *children) {
            if (auto child = nodeFromJson(element, depth + 1, needFreshIds)) node->AddChild(std::move(child));
        }
    }
    // Children enter the dictionary before their parent; the first node
    // registered under an id keeps it.
    if (!freshId && NodesById.contains(node->ID)) freshId = true;
    if (freshId) {
        needFreshIds.push_back(node.get());
    } else {
        RegisterNode(node.get());
    }
    return node;
}

// Matches each required name against the root folders without regard to case, and the first match
// takes the list's spelling and path. A missing one is added as a node. The directory is then made
// on disk, so a throw can come after the tree has already changed.
void TProjectManager::EnsureRequiredFolders() {
    for (const QString& name : RequiredFolders) {
        TProjectNode* found = nullptr;
        for (auto& root : RootNodes) {
            if (root->NodeType == pntFolder && !root->Parent && root->Name.compare(name, Qt::CaseInsensitive) == 0) {
                found = root.get();
                break;
            }
        }
        const QString directory = ResolveProjectPath(name);
        if (!found) {
            auto folder = std::make_unique<TProjectNode>();
            folder->Name = name;
            folder->FilePathRelative = name;
            folder->FullPath = directory;
            AddRootNode(std::move(folder));
        } else {
            found->Name = name;
            found->FilePathRelative = name;
            found->FullPath = directory;
        }
        // An empty directory means the name could not be resolved within the project, so it is
        // tested before mkpath. mkpath also succeeds when the directory exists. The message joins
        // the path itself, because directory may be empty.
        if (directory.isEmpty() || !QDir().mkpath(directory)) {
            throw EIdeError("Could not create required project directory: " + QDir(ProjectFolder).filePath(name));
        }
    }
}

// Gives -1 when no node is registered, so that adding one starts the ids at 0.
std::int32_t TProjectManager::GetMaxNodeId() const {
    std::int32_t highest = -1;
    for (auto it = NodesById.begin(); it != NodesById.end(); ++it) highest = std::max(highest, it.key());
    return highest;
}
