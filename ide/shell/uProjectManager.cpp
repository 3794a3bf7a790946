/*
 * Keeps the project's nodes as an owning tree in RootNodes, with NodesById and ParsedNodes as bare
 * pointers into it, so a node has to leave both before it is freed. A code node's file is stamped,
 * parsed into the node's AST, and the type analyzer then fills TypeTable from the trees. Later
 * refreshes compare stamps and parse only files that changed or have no usable tree. Source files
 * outside the project get nodes with negative ids in ExternalNodes, which the id lookup does not
 * reach. The id counter is shared by all nodes and starts again at 0 when the project is cleared.
 */
#include "shell/uProjectManager.h"

#include "shell/IdeServices.h"
#include "shell/ProjectPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QStandardPaths>
#include <climits>
#include <sys/stat.h>

std::int32_t NodeIdCounter = 0;
std::function<bool(TProjectNode*)> NodeEditedHook;
// The order also fixes ids: after ClearProject the counter is 0, so Code becomes node 0 and Scenes
// node 5.
const QStringList RequiredFolders = {"Code", "Images", "Sprites", "Maps", "Music", "Scenes"};
TProjectManager* ProjectManager = nullptr;

namespace {
// The extension runs from the last dot and includes it: "a.b.kvo" gives ".kvo", "README" gives an
// empty string.
QString extensionOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf('.');
    return dot < 0 ? QString() : fileName.mid(dot);
}
}  // namespace

TProjectNode::TProjectNode() {
    // The counter must never wrap: a wrapped id would name another node.
    if (NodeIdCounter == INT32_MAX) throw EIdeError("The project has no node ids left.");
    ID = NodeIdCounter++;
}

TProjectNode::~TProjectNode() = default;

void TProjectNode::SetNodeType(std::int32_t kind) {
    NodeType = TProjectNodeType(kind);
    switch (kind) {
    case pntCode:
        // A dirty node without a tree is what RefreshParsedNodes looks for, so a new code node is
        // parsed at the next refresh.
        IsASTDirty = true;
        AST.reset();
        Imports.clear();
        break;
    case pntImage:
        Width = Height = PaletteOption = 0;
        break;
    case pntSprite:
        Regions.clear();
        // -1 stands for "no image", the same answer GetImageNodeID gives for a node that is not a
        // sprite.
        ImageNodeID = -1;
        SpriteAlignment = 0;
        ZoomFactor = 1.0;
        BackgroundColor = 0;
        GridWidth = GridHeight = 16;
        PanX = PanY = 0;
        IsTransparent = false;
        FPS = 15;
        CellSize = 16;
        EditMode = 0;
        AnimationStatic = true;
        AnimationPosition = 1;
        break;
    case pntTilemap:
        TilemapMode = 0;
        TilesetNodeID = -1;
        MapWidth = 20;
        MapHeight = 15;
        TileWidth = TileHeight = 16;
        BackgroundColor = 0;
        ZoomFactor = 1.0;
        ShowGrid = true;
        break;
    case pntMusic:
        TickMs = 72;
        Volume = 185;
        LoopEnabled = true;
        LoopStartEvent = 0;
        ZoomFactor = 1.0;
        break;
    // Folders, text files and scenes end here too: they have no metadata to reset.
    default:
        break;
    }
}

// Ownership passes in either case: a child offered to a node that is no folder is destroyed on
// return. The child is not entered in NodesById here, so a caller that wants it found by id must
// register it as well.
void TProjectNode::AddChild(std::unique_ptr<TProjectNode> child) {
    if (NodeType != pntFolder || !child) return;
    child->Parent = this;
    Children.push_back(std::move(child));
}

// Both the kind and the .kvo extension must fit; a null node is simply no code file. The parsing
// and type steps below rely on this test to pass over everything else.
bool TProjectNode::IsCodeFile(const TProjectNode* node) {
    return node && node->NodeType == pntCode && uProjectManager::IsSourceFileName(node->FileName);
}

std::int32_t TProjectNode::GetImageNodeID(const TProjectNode* node) {
    return node && node->NodeType == pntSprite ? node->ImageNodeID : -1;
}

void TProjectNode::SetImageNodeID(TProjectNode* node, std::int32_t id) {
    if (node && node->NodeType == pntSprite) node->ImageNodeID = id;
}

QString TProjectNode::GetImageRelativePath(const TProjectNode* node) {
    // Id 0 counts as no image along with the negative ones: it is the field's initial value, and
    // in a fresh default tree it belongs to the Code folder.
    if (!node || node->NodeType != pntSprite || node->ImageNodeID <= 0 || !ProjectManager) return {};
    const TProjectNode* image = ProjectManager->FindNodeById(node->ImageNodeID);
    // The id may lead to nothing or to a node of another kind, so the kind is checked before the
    // path is handed out.
    return image && image->NodeType == pntImage ? image->FilePathRelative : QString();
}

namespace uProjectManager {
bool IsSourceFileName(const QString& fileName) {
    return extensionOf(fileName).compare(QLatin1String(".kvo"), Qt::CaseInsensitive) == 0;
}

// The three bare names match whole and in any letter case: "readme" is a text document,
// "readme.rst" is not.
bool IsTextDocumentName(const QString& fileName) {
    const QString ext = extensionOf(fileName).toLower();
    if (ext == ".md" || ext == ".txt") return true;
    const QString upper = fileName.toUpper();
    return upper == "README" || upper == "LICENSE" || upper == "CHANGELOG";
}

bool MoveToRecycleBin(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Where no trash folder can be made, Qt moves the file into "files" below
    // the working folder and calls that success: make sure the user's Trash
    // exists first, and take back a file that went astray all the same.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    if (!QDir().mkpath(trash + "/files") || !QDir().mkpath(trash + "/info")) return false;
    QString inTrash;
    if (!QFile::moveToTrash(absolute, &inTrash)) return false;
    // A relative result marks a file that landed below the working folder instead of in the Trash.
    if (!QDir::isAbsolutePath(inTrash)) {
        // The info entry lies beside the "files" folder: for "files/a.png" the outer path is ".",
        // which gives "./info/a.png.trashinfo".
        const QString info = QFileInfo(QFileInfo(inTrash).path()).path() + "/info/" + QFileInfo(inTrash).fileName() +
                             ".trashinfo";
        QFile::remove(info);
        if (QFileInfo(inTrash).isDir()) QDir().rename(inTrash, absolute);
        else QFile::rename(inTrash, absolute);
        // Still a failure after the file is back in place, since nothing went to the Trash.
        return false;
    }
    // exists() follows links and is false for a link whose target is gone, so the link itself is
    // asked about separately.
    const QFileInfo after(absolute);
    return !after.exists() && !after.isSymLink();
}

QString IdeConfigFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/KivoIDE";
}
}  // namespace uProjectManager

TProjectManager::TProjectManager() {
    ActiveESP32Chip = "ESP32";
    TargetID = "windows";
    LineNumbers = true;
    CreateDefaultTree();
    // KivoCompiler and KivoVM are installed beside KivoIDE.
    IdeFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    // The tool paths below are built by plain joining and need the separator at the end.
    if (!IdeFolder.endsWith('/')) IdeFolder += '/';
    PathCompiler = IdeFolder + "KivoCompiler";
    PathVM = IdeFolder + "KivoVM";
    PathESP32VM = IdeFolder + "ESP32";
    CheckForUpdates = true;
    ClaudeEnabled = false;
    UseLanguageModel();
    // The settings file is the IDE's alone (LoadIdeConfig): a command-line
    // tool that opens a project must leave it as it is.
}

// The lists of bare pointers go before the nodes they point to, and the analyzer before the table
// it was made over.
TProjectManager::~TProjectManager() {
    ParsedNodes.clear();
    ExternalNodes.clear();
    NodesById.clear();
    TypeAnalyzer.reset();
    TypeTable.reset();
    RootNodes.clear();
}

// The first node registered under an id keeps it; a later one with the same id stays out of the
// lookup.
void TProjectManager::RegisterNode(TProjectNode* node) {
    if (node && !NodesById.contains(node->ID)) NodesById.insert(node->ID, node);
}

// The node must not be null and must still be alive, as its id is read here.
void TProjectManager::UnregisterNode(TProjectNode* node) {
    // Only the node registered under the id leaves: a second node of that id
    // must not take the first one's entry away.
    auto it = NodesById.find(node->ID);
    if (it != NodesById.end() && it.value() == node) NodesById.erase(it);
    // A node leaving the tree is about to be freed: the parsed list must not
    // keep pointing at it until the next refresh.
    std::erase(ParsedNodes, node);
}

TProjectNode* TProjectManager::AddRootNode(std::unique_ptr<TProjectNode> node) {
    // The pointer is taken before the move, which leaves node empty.
    TProjectNode* raw = node.get();
    RootNodes.push_back(std::move(node));
    RegisterNode(raw);
    return raw;
}

std::unique_ptr<TProjectNode> TProjectManager::RemoveNodeTree(TProjectNode* node) {
    std::function<void(TProjectNode*)> unregister = [&](TProjectNode* n) {
        UnregisterNode(n);
        for (auto& child : n->Children) unregister(child.get());
    };
    // Runs while the whole subtree is alive, so that no lookup still leads to it when the caller
    // frees it.
    unregister(node);
    for (auto it = RootNodes.begin(); it != RootNodes.end(); ++it) {
        if (it->get() == node) {
            std::unique_ptr<TProjectNode> taken = std::move(*it);
            RootNodes.erase(it);
            return taken;
        }
    }
    return nullptr;
}

void TProjectManager::CreateDefaultTree() {
    for (const QString& name : RequiredFolders) {
        auto folder = std::make_unique<TProjectNode>();
        folder->Name = name;
        folder->FilePathRelative = name;
        folder->FullPath = ResolveProjectPath(name);
        AddRootNode(std::move(folder));
    }
}

// Back to an empty project with the six default folders. The IDE's own settings, such as the tool
// paths, stay as they are.
void TProjectManager::ClearProject() {
    // Must be emptied before the default tree is made: the new folders reuse ids 0 to 5, and
    // RegisterNode would leave stale entries under those ids in place.
    NodesById.clear();
    RootNodes.clear();
    ParsedNodes.clear();
    ExternalNodes.clear();
    ExternalStamps.clear();
    FileStamps.clear();
    if (TypeTable) TypeTable->Clear();
    NodeIdCounter = 0;
    ProjectName.clear();
    Description.clear();
    MainFileName.clear();
    ActiveESP32ProfileID.clear();
    // Cleared before CreateDefaultTree, which resolves the folders' full paths against it.
    ProjectFolder.clear();
    HeldProjectFile.clear();
    MainFileID = 0;
    ActiveESP32Chip = "ESP32";
    TargetID = "windows";
    LineNumbers = true;
    CreateDefaultTree();
}

TProjectNode* TProjectManager::FindNodeById(std::int32_t id) const { return NodesById.value(id, nullptr); }

namespace {
// Depth first, a node before its children, and the first match wins: of two files with the same
// name the one earlier in the tree is returned. With a start node only its subtree is searched,
// the start itself included.
template <typename Match>
TProjectNode* findInTree(const TNodeList& roots, TProjectNode* start, const Match& match) {
    std::function<TProjectNode*(TProjectNode*)> walk = [&](TProjectNode* node) -> TProjectNode* {
        if (match(node)) return node;
        for (auto& child : node->Children) {
            if (TProjectNode* found = walk(child.get())) return found;
        }
        return nullptr;
    };
    if (start) return walk(start);
    for (auto& root : roots) {
        if (TProjectNode* found = walk(root.get())) return found;
    }
    return nullptr;
}

// Brings both sides of a comparison to one form: "Code/a.kvo" and "Code\\a.kvo" both become
// "Code\a.kvo".
QString normalisedRelative(QString path) {
    path.replace('/', '\\');
    return path.replace("\\\\", "\\");
}
}  // namespace

TProjectNode* TProjectManager::FindNodeByFileName(const QString& fileName, TProjectNode* start) const {
    return findInTree(RootNodes, start, [&](TProjectNode* n) { return n->FileName == fileName; });
}

TProjectNode* TProjectManager::FindFolderByName(const QString& name, TProjectNode* start) const {
    return findInTree(RootNodes, start, [&](TProjectNode* n) { return n->NodeType == pntFolder && n->Name == name; });
}

TProjectNode* TProjectManager::FindNodeByRelativePath(const QString& path, TProjectNode* start) const {
    const QString wanted = normalisedRelative(path);
    return findInTree(RootNodes, start, [&](TProjectNode* n) {
        return normalisedRelative(n->FilePathRelative).compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

// Looks at direct children only, and letter case counts.
bool TProjectManager::FolderHasFile(const QString& fileName, const TProjectNode* folder) {
    if (!folder || folder->NodeType != pntFolder) return false;
    for (auto& child : folder->Children) {
        if (child->FileName == fileName) return true;
    }
    return false;
}

bool TProjectManager::IsExternalNode(const TProjectNode* node) const {
    for (auto& external : ExternalNodes) {
        if (external.get() == node) return true;
    }
    return false;
}

// Tells whether a built file is out of date. A missing target counts as out of date; a source with
// exactly the target's time does not count as newer.
bool TProjectManager::anyNewerThan(const QString& path, bool code) const {
    const QFileInfo target(path);
    if (!target.exists()) return true;
    const qint64 age = target.lastModified().toMSecsSinceEpoch();
    std::function<bool(const TNodeList&)> walk = [&](const TNodeList& list) {
        for (auto& node : list) {
            if (node->NodeType == pntFolder) {
                if (walk(node->Children)) return true;
                continue;
            }
            // Resources are the kinds from image to music (2 to 5); text files and scenes never
            // make a target out of date.
            const bool counts = code ? TProjectNode::IsCodeFile(node.get())
                                     : node->NodeType >= pntImage && node->NodeType <= pntMusic;
            if (!counts || node->FullPath.isEmpty()) continue;
            const QFileInfo file(node->FullPath);
            if (file.isFile() && file.lastModified().toMSecsSinceEpoch() > age) return true;
        }
        return false;
    };
    return walk(RootNodes);
}

bool TProjectManager::IsCodeNewerThan(const QString& path) const { return anyNewerThan(path, true); }
bool TProjectManager::AreResourcesNewerThan(const QString& path) const { return anyNewerThan(path, false); }

QString TProjectManager::ResolveProjectPath(const QString& relative) const {
    return ProjectPaths::ResolveInside(ProjectFolder, relative);
}

// ------------------------------------------------------------ parsed sources

QString uProjectManager::GetFileStamp(const QString& path) {
    if (path.isEmpty()) return {};
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // Nanoseconds: a save within the same second that keeps the size is still seen.
    const std::uint64_t ns = std::uint64_t(st.st_mtim.tv_sec) * 1000000000u + std::uint64_t(st.st_mtim.tv_nsec);
    // For example 5 s and 120 bytes: 5000000000 ns is 1 * 2^32 + 705032704, so the stamp is
    // "1:705032704:120".
    return QString::number(ns >> 32) + ":" + QString::number(ns & 0xffffffffu) + ":" + QString::number(qint64(st.st_size));
}

QString TProjectManager::storedStamp(std::int32_t id) const {
    // The "=" closes the id: without it, looking for id 1 would also find the entry "12=...".
    const QString prefix = QString::number(id) + "=";
    for (const QString& entry : FileStamps)
        if (entry.startsWith(prefix)) return entry.mid(prefix.size());
    return {};
}

// Keeps at most one entry per id by replacing it in place; an empty stamp removes the entry.
void TProjectManager::setStoredStamp(std::int32_t id, const QString& stamp) {
    const QString prefix = QString::number(id) + "=";
    for (qsizetype i = 0; i < FileStamps.size(); ++i) {
        if (!FileStamps[i].startsWith(prefix)) continue;
        if (stamp.isEmpty())
            FileStamps.removeAt(i);
        else
            FileStamps[i] = prefix + stamp;
        return;
    }
    if (!stamp.isEmpty()) FileStamps.append(prefix + stamp);
}

void TProjectManager::StoreFileStamp(TProjectNode* node) {
    if (!TProjectNode::IsCodeFile(node)) return;
    setStoredStamp(node->ID, uProjectManager::GetFileStamp(node->FullPath));
}

// A folder parses everything below it. For a code file the old tree goes first, so an unreadable
// file, a refused parse or an exception leaves the node without a tree and dirty.
void TProjectManager::ParseCodeNode(TProjectNode* node) {
    if (!node) return;
    if (node->NodeType == pntFolder) {
        for (auto& child : node->Children) ParseCodeNode(child.get());
        return;
    }
    if (!TProjectNode::IsCodeFile(node)) return;
    node->AST.reset();
    node->Imports.clear();
    node->Tokens.clear();
    node->IsASTDirty = true;
    // Stamped before reading: a save that comes in between leaves an older stamp behind, and the
    // next refresh sees the difference.
    StoreFileStamp(node);
    QFile file(node->FullPath);
    if (node->FullPath.isEmpty() || !file.open(QIODevice::ReadOnly)) return;
    try {
        // Lines joined with CR LF, as the editor holds them.
        QString text;
        QTextStream in(&file);
        in.setEncoding(QStringConverter::Utf8);
        while (!in.atEnd()) text += in.readLine() + "\r\n";
        TParsedSource parsed;
        if (!LanguageModel().ParseSource(node->ID, text, node->FullPath, parsed)) return;
        node->AST = std::move(parsed.Root);
        node->Imports = parsed.Imports;
        node->Tokens = std::move(parsed.Tokens);
        node->IsASTDirty = false;
    } catch (const std::exception&) {
        node->AST.reset();
        node->IsASTDirty = true;
    }
}

void TProjectManager::ParseAllCodeNodes() {
    for (auto& root : RootNodes) ParseCodeNode(root.get());
    // Inference comes after all files are parsed, as it works on their trees.
    RebuildTypeInference();
}

// Returns true when at least one file was parsed again. Nodes without a clean tree are passed over
// here; RefreshParsedNodes parses those.
bool TProjectManager::RefreshChangedFiles(std::int32_t exceptId) {
    std::vector<TProjectNode*> changed;
    for (TProjectNode* node : NodesById) {
        if (!TProjectNode::IsCodeFile(node) || node->ID == exceptId || !node->AST || node->IsASTDirty) continue;
        // Unsaved changes in a tab take precedence over the file on disk.
        if (NodeEditedHook && NodeEditedHook(node)) continue;
        const QString stamp = uProjectManager::GetFileStamp(node->FullPath);
        // A file that is gone keeps its last tree.
        if (stamp.isEmpty()) continue;
        const QString stored = storedStamp(node->ID);
        if (stored.isEmpty())
            setStoredStamp(node->ID, stamp);
        else if (stored != stamp)
            changed.push_back(node);
    }
    for (TProjectNode* node : changed) {
        LanguageModel().RemoveDiagnostics(node->ID, node->FullPath);
        ParseCodeNode(node);
        UpdateTypeInference(node);
    }
    return !changed.empty();
}

void TProjectManager::RefreshParsedNodes(std::int32_t exceptId) {
    // Comes first, so that the list below is gathered from up-to-date trees. Its order follows the
    // hash and is not to be relied on.
    RefreshChangedFiles(exceptId);
    ParsedNodes.clear();
    try {
        for (TProjectNode* node : NodesById) {
            if (!TProjectNode::IsCodeFile(node) || node->ID == exceptId) continue;
            if (!node->AST || node->IsASTDirty) ParseCodeNode(node);
            if (node->AST && !node->IsASTDirty) ParsedNodes.push_back(node);
        }
    } catch (const std::exception& e) {
        uDialogs::ShowMessage("KivoIDE", QString("Error while collecting ASTs: ") + e.what(), TMsgDlgType::mtError);
    }
}

TProjectNode* TProjectManager::GetExternalCodeNode(const QString& path) {
    if (path.isEmpty() || !uProjectManager::IsSourceFileName(QFileInfo(path).fileName())) return nullptr;
    const QString stamp = uProjectManager::GetFileStamp(path);
    if (stamp.isEmpty()) return nullptr;
    // One node per file: the canonical path decides, letter case included.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // ExternalStamps runs parallel to ExternalNodes, so the index serves both.
    for (std::size_t i = 0; i < ExternalNodes.size(); ++i) {
        TProjectNode* node = ExternalNodes[i].get();
        if (QFileInfo(node->FullPath).canonicalFilePath() != canonical) continue;
        if (qsizetype(i) < ExternalStamps.size() && ExternalStamps[qsizetype(i)] != stamp) {
            ParseCodeNode(node);
            ExternalStamps[qsizetype(i)] = stamp;
        }
        // A file that could not be parsed keeps its node but yields none, and is tried again only
        // once its stamp changes.
        return node->AST ? node : nullptr;
    }
    const std::int32_t saved = NodeIdCounter;
    auto node = std::make_unique<TProjectNode>();
    NodeIdCounter = saved;  // an external node takes no project id
    // The first external node gets -1000, the next -1001, well clear of the -1 that means "no
    // node" elsewhere.
    node->ID = -(1000 + std::int32_t(ExternalNodes.size()));
    node->NodeType = pntCode;
    node->Name = node->FileName = QFileInfo(path).fileName();
    node->FullPath = canonical;
    // The closing slash keeps a neighbour out: with "/p/game" the file "/p/game/lib/a.kvo" becomes
    // "lib/a.kvo", while "/p/game2/a.kvo" keeps its whole path.
    const QString folder = ProjectFolder.endsWith('/') ? ProjectFolder : ProjectFolder + "/";
    node->FilePathRelative = !ProjectFolder.isEmpty() && canonical.startsWith(folder) ? canonical.mid(folder.size()) : canonical;
    TProjectNode* raw = node.get();
    ExternalNodes.push_back(std::move(node));
    ExternalStamps.append(stamp);
    ParseCodeNode(raw);
    return raw->AST ? raw : nullptr;
}

// Hands the analyzer the type names of the whole project, each once. With dirtyToo the trees
// marked dirty contribute their names as well.
void TProjectManager::giveTypeNames(bool dirtyToo) {
    QStringList classes, structs, enums;
    std::function<void(const TNodeList&)> walk = [&](const TNodeList& list) {
        for (auto& node : list) {
            if (TProjectNode::IsCodeFile(node.get()) && node->AST && (dirtyToo || !node->IsASTDirty))
                LanguageModel().CollectTypeNames(node->AST.get(), classes, structs, enums);
            walk(node->Children);
        }
    };
    walk(RootNodes);
    for (QStringList* l : {&classes, &structs, &enums}) {
        l->sort();
        l->removeDuplicates();
    }
    TypeAnalyzer->SetProjectTypeNames(classes, structs, enums);
}

void TProjectManager::UseLanguageModel() {
    // The old analyzer was made over the old table, so it must go before the table is replaced.
    TypeAnalyzer.reset();
    TypeTable = LanguageModel().CreateTypeTable();
    TypeAnalyzer = LanguageModel().CreateTypeAnalyzer(*TypeTable);
    TypeAnalyzer->AddModuleNames(KnownModuleNames());
    RebuildTypeInference();
}

void TProjectManager::RebuildTypeInference() {
    if (!TypeTable || !TypeAnalyzer) return;
    TypeTable->Clear();
    // All type names are given before the first file is analysed, so a file can refer to a type
    // declared in one that comes later in the tree.
    giveTypeNames(false);
    std::function<void(const TNodeList&)> walk = [&](const TNodeList& list) {
        for (auto& node : list) {
            if (TProjectNode::IsCodeFile(node.get()) && node->AST && !node->IsASTDirty)
                TypeAnalyzer->AnalyzeFile(node->AST.get(), node->FullPath, node->ID);
            walk(node->Children);
        }
    };
    walk(RootNodes);
}

// Renews the facts of one file and leaves those of the others in the table, unlike
// RebuildTypeInference, which starts from an empty one.
void TProjectManager::UpdateTypeInference(TProjectNode* node) {
    if (!TypeTable || !TypeAnalyzer || !TProjectNode::IsCodeFile(node) || !node->AST) return;
    const bool broken = LanguageModel().HasSyntaxErrors(node->ID);
    giveTypeNames(true);
    // A file with syntax errors keeps the facts it had: they can be neither replaced nor purged.
    TypeTable->SetFileLocked(node->ID, broken);
    try {
        TypeAnalyzer->AnalyzeFile(node->AST.get(), node->FullPath, node->ID);
        if (!broken) TypeTable->PurgeUntouchedEntries(node->ID);
    } catch (...) {
        // The lock must not outlive the call: left in place, it would still hold at later updates
        // of this file.
        TypeTable->SetFileLocked(node->ID, false);
        throw;
    }
    TypeTable->SetFileLocked(node->ID, false);
}
