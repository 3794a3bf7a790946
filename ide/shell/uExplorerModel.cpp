/*
 * Keeps a tree of rows that mirrors the open project's nodes and carries out the explorer's
 * commands on both. Rows hold copies of a node's id, name, kind and size and are tied to it by id
 * alone, so commands look the node up again in the project manager. A command changes the project
 * first; a listener registered as an IDE subsystem then hears of added, renamed, moved and removed
 * nodes and brings the rows in line. SelectedId says what the commands act on, and pendingDrop
 * carries a drop's position from Drop to that listener. Commands that create, rename, move or
 * delete are refused while Busy answers true.
 */
#include "shell/uExplorerModel.h"

#include "shell/ProjectPaths.h"
#include "shell/UtilsIDE.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uEditorHub.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <functional>

namespace {
const QString kTitle = "KIVO IDE";

void errorBox(const QString& text) { uDialogs::ShowMessage(kTitle, text, TMsgDlgType::mtError); }
// A valid name whose path still resolves outside: the folder is a link out.
QString leadsOutsideText(const QString& folderName) {
    return "The folder \"" + folderName + "\" leads outside the project; nothing was created in it.";
}

QString quoted(const QString& text) { return "\"" + text + "\""; }

// Makes an empty file, never opening one that is there already.
bool createNewFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    // NewOnly makes the open fail when the file exists, so a file that appeared after the caller's
    // own check is kept and not emptied.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    // QFile buffers what is written, so a full disk may show up only at the flush; both have to
    // succeed.
    return file.write(content) == content.size() && file.flush();
}
}  // namespace

// Searched afresh at each call instead of stored, so inserts, removals and moves among the
// siblings need no renumbering. The invisible root has no parent and answers 0.
int TExplorerRow::Position() const {
    if (!Parent) return 0;
    for (std::size_t i = 0; i < Parent->Children.size(); ++i) {
        if (Parent->Children[i].get() == this) return int(i);
    }
    return 0;
}

namespace uExplorer {
QString FormatSize(std::int64_t bytes) {
    QLocale locale;
    // Just below the MB limit the number reaches four digits: 1048575 bytes divide to 1023.999 and
    // show as 1024.00 KB, which many locales would write with a thousands separator. The decimal
    // sign stays the locale's, so 1536 bytes read 1.50 KB or 1,50 KB.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (bytes > 1048575) return locale.toString(double(bytes) / 1048576.0, 'f', 2) + " MB";
    if (bytes >= 1024) return locale.toString(double(bytes) / 1024.0, 'f', 2) + " KB";
    return QString::number(bytes) + " Bytes";
}

int IconIndexFor(std::int32_t kind) {
    switch (kind) {
    case pntFolder: return 11;
    case pntCode: return 7;
    case pntSprite: return 9;
    case pntTilemap: return 6;
    case pntMusic: return 16;
    case pntText: return 7;
    case pntScene: return 17;
    default: return -1;  // images get a thumbnail
    }
}

TColor TextColorFor(std::int32_t kind) {
    switch (kind) {
    case pntFolder: return 0xD4D4D4;
    case pntCode: return 0xE0E0E0;
    case pntImage: return 0x5AD2FF;
    case pntSprite: return 0x70E070;
    case pntTilemap: return 0xFFC070;
    case pntMusic: return 0xDDA0FF;
    case pntText: return 0xB8D8E8;
    case pntScene: return 0x80D8FF;
    default: return 0xE2DAD6;
    }
}

QString DeleteQuestion(const TProjectNode* node) {
    // Indexed by the node type itself, so the order must follow the enum from pntFolder to
    // pntScene. A new kind needs its entry here before the range check below is widened.
    static const char* const what[] = {"the folder", "the code file", "the image", "the sprite",
                                       "the tilemap", "the music",     "the text document", "the scene"};
    const QString noun = node->NodeType >= pntFolder && node->NodeType <= pntScene ? what[node->NodeType] : "the item";
    QString question = "Delete " + noun + " " + quoted(node->Name) + "?";
    if (node->NodeType == pntFolder) question += "\r\n\r\nAll of its content goes with it.";
    return question;
}

// Just top-level nodes count: a folder deeper down may carry a base folder's name and still be
// deleted. Case is ignored.
bool IsBaseFolder(const TProjectNode* node) {
    if (!node || node->Parent) return false;
    for (const QString& name : RequiredFolders) {
        if (node->Name.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}
}  // namespace uExplorer

// ---- rows ----

TExplorerTreeModel::TExplorerTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TProjectManager* TExplorerTreeModel::Manager() const { return ProjectManager; }

// Adds the node with its whole subtree and sends no row signals, so it belongs inside a model
// reset; AddRow is the way to add one row to a live model.
void TExplorerTreeModel::addRows(TExplorerRow* parent, TProjectNode* node, bool expand) {
    auto row = std::make_unique<TExplorerRow>();
    row->Data = {node->ID, node->Name, std::int32_t(node->NodeType), node->FileSize};
    row->Parent = parent;
    row->Expanded = expand && node->NodeType == pntFolder;
    // Taken before the move empties the unique_ptr. The row itself stays at the same address, so
    // it can serve as the parent of the rows below.
    TExplorerRow* raw = row.get();
    parent->Children.push_back(std::move(row));
    for (auto& child : node->Children) addRows(raw, child.get(), expand);
}

void TExplorerTreeModel::Rebuild(bool expandFolders) {
    // Indexes carry raw row pointers, and clearing the root frees the rows behind them. The reset
    // tells views to drop their indexes. Without an open project the tree is left empty.
    beginResetModel();
    root.Children.clear();
    if (TProjectManager* manager = Manager()) {
        for (auto& node : manager->RootNodes) addRows(&root, node.get(), expandFolders);
    }
    endResetModel();
}

// Qt names the top level with an invalid index, which becomes the invisible root here. The
// const_cast lets the const query methods share this with callers that need a changeable row.
TExplorerRow* TExplorerTreeModel::rowOrRoot(const QModelIndex& index) const {
    if (!index.isValid()) return const_cast<TExplorerRow*>(&root);
    return static_cast<TExplorerRow*>(index.internalPointer());
}

TExplorerRow* TExplorerTreeModel::Row(const QModelIndex& index) const {
    // An index of another model, such as a proxy's, has an internal pointer that is no row, so it
    // is turned away before the cast. Unlike rowOrRoot, an invalid index gives null and not the
    // root.
    return index.isValid() && index.model() == this ? static_cast<TExplorerRow*>(index.internalPointer()) : nullptr;
}

QModelIndex TExplorerTreeModel::IndexOf(const TExplorerRow* row, int column) const {
    // The root must not get an index of its own; as a parent it is the invalid index, which the
    // begin calls below take as the top level.
    if (!row || row == &root) return {};
    return createIndex(row->Position(), column, const_cast<TExplorerRow*>(row));
}

// Appends one row without the node's children and opens the folder that received it. An invalid
// parent means the top level, while a valid index that Row does not accept adds nothing.
QModelIndex TExplorerTreeModel::AddRow(const QModelIndex& parent, TProjectNode* node) {
    if (!node) return {};
    TExplorerRow* owner = parent.isValid() ? Row(parent) : &root;
    if (!owner) return {};
    const int at = int(owner->Children.size());
    // Qt has to hear of the insertion before the list changes, with the first and last new
    // position. In a folder of two rows the new one is announced as 2 to 2.
    beginInsertRows(IndexOf(owner), at, at);
    auto row = std::make_unique<TExplorerRow>();
    row->Data = {node->ID, node->Name, std::int32_t(node->NodeType), node->FileSize};
    row->Parent = owner;
    TExplorerRow* raw = row.get();
    owner->Children.push_back(std::move(row));
    endInsertRows();
    owner->Expanded = true;
    return IndexOf(raw);
}

// Lists the rows depth first, a folder before its content, without the invisible root. The
// pointers hold until a row is removed or the tree is rebuilt.
std::vector<TExplorerRow*> TExplorerTreeModel::AllRows() const {
    std::vector<TExplorerRow*> rows;
    std::function<void(const TExplorerRow*)> walk = [&](const TExplorerRow* r) {
        for (auto& child : r->Children) {
            rows.push_back(child.get());
            walk(child.get());
        }
    };
    walk(&root);
    return rows;
}

// Walks the whole tree at each call and keeps no id table, so nothing has to be updated when rows
// come and go. An id that no row carries gives an invalid index.
QModelIndex TExplorerTreeModel::FindById(std::int32_t id) const {
    for (TExplorerRow* row : AllRows()) {
        if (row->Data.Id == id) return IndexOf(row);
    }
    return {};
}

void TExplorerTreeModel::RemoveRow(const QModelIndex& index) {
    TExplorerRow* row = Row(index);
    if (!row) return;
    TExplorerRow* owner = row->Parent;
    const int at = row->Position();
    beginRemoveRows(IndexOf(owner), at, at);
    // Frees the row together with all rows below it. The one announced removal covers the subtree,
    // but pointers and indexes into it are dead from here on.
    owner->Children.erase(owner->Children.begin() + at);
    endRemoveRows();
}

// Moves a row with its subtree and returns its new index, or the index it was given when nothing
// moved. The position is a gap counted while the row is still in its old place, which is also how
// beginMoveRows counts.
QModelIndex TExplorerTreeModel::MoveRowTo(const QModelIndex& index, const QModelIndex& destParent, int position) {
    TExplorerRow* row = Row(index);
    TExplorerRow* dest = destParent.isValid() ? Row(destParent) : &root;
    if (!row || !dest) return index;
    // Climbs from the destination to the root. Putting a row below itself would make it its own
    // ancestor and cut the branch off the tree.
    for (const TExplorerRow* up = dest; up; up = up->Parent) {
        if (up == row) return index;  // never into itself
    }
    TExplorerRow* owner = row->Parent;
    const int from = row->Position();
    position = std::clamp(position, 0, int(dest->Children.size()));
    // The gap before the row and the gap after it both leave it where it is. Qt refuses such a
    // move in beginMoveRows, and changing the list and calling endMoveRows after a refusal would
    // upset the views.
    if (owner == dest && (position == from || position == from + 1)) return index;
    beginMoveRows(IndexOf(owner), from, from, IndexOf(dest), position);
    std::unique_ptr<TExplorerRow> taken = std::move(owner->Children[std::size_t(from)]);
    owner->Children.erase(owner->Children.begin() + from);
    // Taking the row out shifts the later siblings down by one. With A, B, C, D and A going to
    // position 3, the list is B, C, D after the erase, position becomes 2, and the result is B, C,
    // A, D.
    if (owner == dest && position > from) --position;
    taken->Parent = dest;
    dest->Children.insert(dest->Children.begin() + position, std::move(taken));
    endMoveRows();
    // Moving the unique_ptr left the row at its address, so the pointer still holds; the index has
    // to be made anew, as its position changed.
    return IndexOf(row);
}

void TExplorerTreeModel::SetRowName(const QModelIndex& index, const QString& name) {
    if (TExplorerRow* row = Row(index)) {
        // Data.Name is the row's own copy, which display and filter read, so a renamed node shows
        // its old name until this runs.
        row->Data.Name = name;
        emit dataChanged(IndexOf(row, 0), IndexOf(row, 1));
    }
}

// Sets the Hidden and Expanded flags and signals; the rows stay in the model, and applying the
// flags is up to whoever handles filterApplied. Which folders were closed before is not
// remembered: clearing the filter opens every folder.
void TExplorerTreeModel::ApplyFilter(const QString& filter) {
    const std::vector<TExplorerRow*> rows = AllRows();
    if (filter.isEmpty()) {
        for (TExplorerRow* row : rows) {
            row->Hidden = false;
            if (row->Data.Kind == pntFolder) row->Expanded = true;
        }
        emit filterApplied();
        return;
    }
    auto matches = [&](const TExplorerRow* row) {
        // The sprite catalogue's rule: ASCII letters without case, the rest as typed.
        if (ContainsIgnoringAsciiCase(row->Data.Name, filter)) return true;
        // A row can also be found by the actor label that the sprite editor service gives for its
        // id, even when its file name does not match.
        const QString actor = Service<ISpriteEditorService>().SpriteActorLabel(row->Data.Id);
        return !actor.isEmpty() && ContainsIgnoringAsciiCase(actor, filter);
    };
    // A folder passes by its own name or by a match at any depth below it.
    std::function<bool(const TExplorerRow*)> matchesBelow = [&](const TExplorerRow* row) {
        if (matches(row)) return true;
        for (auto& child : row->Children) {
            if (matchesBelow(child.get())) return true;
        }
        return false;
    };
    for (TExplorerRow* row : rows) row->Hidden = true;
    for (TExplorerRow* row : rows) {
        const bool folder = row->Data.Kind == pntFolder;
        // A folder's match does not carry over to its content: with the filter "mus" the Music
        // folder shows, but a file song.kms in it stays hidden unless it matches on its own
        // account.
        if (!(folder ? matchesBelow(row) : matches(row))) continue;
        row->Hidden = false;
        if (folder) row->Expanded = true;
        // A match under a hidden folder could not be seen. Opening the folders above is not needed
        // here, since matchesBelow holds for them too and they are opened in their own turn.
        for (TExplorerRow* up = row->Parent; up && up != &root; up = up->Parent) up->Hidden = false;
    }
    emit filterApplied();
}

// Folders show the number of their direct children, without those of subfolders. Files show a
// size, and kinds outside pntCode to pntScene show nothing.
QString TExplorerTreeModel::SizeText(const TExplorerRow* row) const {
    const TProjectNode* node = Manager() ? Manager()->FindNodeById(row->Data.Id) : nullptr;
    if (row->Data.Kind == pntFolder) {
        if (!node) return {};
        const auto count = node->Children.size();
        return count == 1 ? QString("1 item") : QString("%1 items").arg(count);
    }
    if (row->Data.Kind < pntCode || row->Data.Kind > pntScene) return {};
    // The size on disk comes first, so a save made since the project was loaded shows up. A file
    // that is not there falls back to the node's stored size, and a row without a node to the copy
    // made when the row was added.
    if (!node) return uExplorer::FormatSize(row->Data.Size);
    const QFileInfo file(node->FullPath);
    if (!node->FullPath.isEmpty() && file.exists()) return uExplorer::FormatSize(file.size());
    return uExplorer::FormatSize(node->FileSize);
}

bool TExplorerTreeModel::IsMainRow(const TExplorerRow* row) const {
    const TProjectManager* manager = Manager();
    // The id alone does not decide: while MainFileName is empty no row is the main one, whatever
    // MainFileID holds.
    return row && manager && !manager->MainFileName.isEmpty() && row->Data.Id == manager->MainFileID;
}

std::vector<std::pair<QString, std::int32_t>> TExplorerTreeModel::MainFileEntries() const {
    std::vector<std::pair<QString, std::int32_t>> entries;
    const TProjectManager* manager = Manager();
    if (!manager) return entries;
    // Goes down into folders, so code files at any depth are listed, in the project's own node
    // order and not in the order the rows were dragged into.
    std::function<void(const TNodeList&)> walk = [&](const TNodeList& list) {
        for (auto& node : list) {
            if (TProjectNode::IsCodeFile(node.get())) entries.emplace_back(node->Name, node->ID);
            else if (node->NodeType == pntFolder) walk(node->Children);
        }
    };
    walk(manager->RootNodes);
    return entries;
}

QModelIndex TExplorerTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const TExplorerRow* owner = rowOrRoot(parent);
    if (!owner || row < 0 || column < 0 || column > 1 || row >= int(owner->Children.size())) return {};
    // Both columns of a row carry the same pointer, so Row gives the same result for the name cell
    // and the size cell.
    return createIndex(row, column, owner->Children[std::size_t(row)].get());
}

QModelIndex TExplorerTreeModel::parent(const QModelIndex& child) const {
    const TExplorerRow* row = Row(child);
    if (!row || !row->Parent || row->Parent == &root) return {};
    return IndexOf(row->Parent);
}

int TExplorerTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention children hang below the first column, so the Size cells report none.
    if (parent.isValid() && parent.column() != 0) return 0;
    const TExplorerRow* owner = rowOrRoot(parent);
    return owner ? int(owner->Children.size()) : 0;
}

int TExplorerTreeModel::columnCount(const QModelIndex&) const { return 2; }

QVariant TExplorerTreeModel::data(const QModelIndex& index, int role) const {
    const TExplorerRow* row = Row(index);
    if (!row) return {};
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? row->Data.Name : SizeText(row);
    case IdRole: return row->Data.Id;
    case KindRole: return row->Data.Kind;
    case IconRole: return index.column() == 0 ? uExplorer::IconIndexFor(row->Data.Kind) : -1;
    // The main file's colour wins over the colour of its kind, and both columns get it.
    case ColorRole: return IsMainRow(row) ? uExplorer::MainFileColor : uExplorer::TextColorFor(row->Data.Kind);
    case MainRole: return IsMainRow(row);
    default: return {};
    }
}

QVariant TExplorerTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QString("Name") : QString("Size");
}

Qt::ItemFlags TExplorerTreeModel::flags(const QModelIndex& index) const {
    const TExplorerRow* row = Row(index);
    // The invalid index stands for the empty area and the top level, which accept drops.
    if (!row) return Qt::ItemIsDropEnabled;
    // Folders can be picked up as well; it is CanDrop that turns a dragged folder away.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (row->Data.Kind == pntFolder) f |= Qt::ItemIsDropEnabled;
    return f;
}

// ---- commands ----

namespace {
const char* const kExplorerListener = "explorer";
}  // namespace

// Passes the project's events on to the commands object. It holds a plain reference to it, so the
// commands must take the listener out of the registry before they go. Opening and closing a
// project just emit projectChanged; the rows are not rebuilt here.
class TExplorerCommands::TRowListener : public IProjectListener {
public:
    explicit TRowListener(TExplorerCommands& commands) : commands(commands) {}
    void ProjectOpened(TProjectManager&) override { emit commands.projectChanged(); }
    void ProjectClosed() override { emit commands.projectChanged(); }
    void NodeAdded(TProjectNode* node) override { commands.nodeAdded(node); }
    void NodeRenamed(TProjectNode* node, const QString&) override { commands.nodeRenamed(node); }
    void NodeMoved(TProjectNode* node) override { commands.nodeMoved(node); }
    void NodeRemoved(TProjectNode* node) override { commands.nodeRemoved(node); }

private:
    TExplorerCommands& commands;
};

TExplorerCommands::TExplorerCommands(TExplorerTreeModel& m, QObject* parent)
    : QObject(parent), model(m), listener(std::make_shared<TRowListener>(*this)) {
    // The subsystem brings a name and a listener, nothing more. Through it the rows also follow
    // changes to the project that did not start in the explorer.
    TIdeSubsystem rows;
    rows.Name = kExplorerListener;
    rows.Listener = listener;
    RegisterIdeSubsystem(std::move(rows));
}

TExplorerCommands::~TExplorerCommands() {
    // Another explorer made since may have taken the place.
    bool ours = false;
    // The name cannot decide, since each explorer registers under the same one; the listener
    // pointer must match too. Unregistering waits until the loop is over because it changes the
    // list being walked.
    for (const TIdeSubsystem& s : IdeSubsystems()) ours = ours || (s.Name == kExplorerListener && s.Listener == listener);
    if (ours) UnregisterIdeSubsystem(kExplorerListener);
}

bool TExplorerCommands::shows(const TProjectNode* node) const {
    // Only the nodes of the project the rows show (a creator may fill another).
    TProjectManager* manager = model.Manager();
    // The pointer is compared and not just the id, since a node of another project can carry an id
    // that is in use here as well.
    return node && manager && manager->FindNodeById(node->ID) == node;
}

void TExplorerCommands::nodeAdded(TProjectNode* node) {
    // Told twice, it is one row.
    if (!shows(node) || model.FindById(node->ID).isValid()) return;
    QModelIndex parent;
    if (node->Parent) {
        parent = model.FindById(node->Parent->ID);
        // A child whose folder has no row is left out, because an invalid parent would put it at
        // the top level.
        if (!parent.isValid()) return;
    }
    model.AddRow(parent, node);
}

void TExplorerCommands::nodeRemoved(TProjectNode* node) {
    // The manager must still find the node at this point, so the row goes only when the event
    // comes before the node leaves the project.
    if (!shows(node)) return;
    const QModelIndex row = model.FindById(node->ID);
    // Takes the rows below along. If a folder's children are reported afterwards, FindById finds
    // no row for them and nothing more happens.
    if (row.isValid()) model.RemoveRow(row);
    if (SelectedId == node->ID) SelectedId = -1;
}

void TExplorerCommands::nodeRenamed(TProjectNode* node) {
    if (!shows(node)) return;
    const QModelIndex row = model.FindById(node->ID);
    if (row.isValid()) model.SetRowName(row, node->Name);
}

void TExplorerCommands::nodeMoved(TProjectNode* node) {
    if (!shows(node)) return;
    const QModelIndex row = model.FindById(node->ID);
    if (!row.isValid()) return;
    QModelIndex dest;
    if (node->Parent) {
        dest = model.FindById(node->Parent->ID);
        if (!dest.isValid()) return;
    }
    const TExplorerRow* destRow = model.Row(dest);
    // Row gives null for the top level, so its rows are counted through the model instead.
    const int last = int(destRow ? destRow->Children.size() : std::size_t(model.rowCount()));
    // A move started by Drop lands where the user let go. The id check keeps that position from
    // being used for another node; other moves go to the end of the folder.
    model.MoveRowTo(row, dest, pendingDrop.Id == node->ID ? pendingDrop.Position : last);
}

// Gives a node only while the id has a row as well as a node, so a selection left over from an
// earlier project ends as null unless its id is in use again.
TProjectNode* TExplorerCommands::SelectedNode() const {
    TProjectManager* manager = model.Manager();
    return manager && SelectedId >= 0 && model.FindById(SelectedId).isValid() ? manager->FindNodeById(SelectedId)
                                                                               : nullptr;
}

TProjectNode* TExplorerCommands::GetSelectedFolderNode() const {
    TProjectManager* manager = model.Manager();
    if (!manager || SelectedId < 0) return nullptr;
    // Climbs from the selected row to the nearest folder, the row itself included: with a.kvo in
    // Code/lib selected the answer is lib. A file at the top level has no folder above it and
    // gives null.
    for (const TExplorerRow* row = model.Row(model.FindById(SelectedId)); row && row->Data.Id >= 0; row = row->Parent) {
        if (row->Data.Kind == pntFolder) return manager->FindNodeById(row->Data.Id);
    }
    return nullptr;
}

// Chooses where a new document goes. A selected folder is taken as it is, whatever its name. For a
// selected file its folder counts just when it is the default folder or lies below it; otherwise
// the default folder is used. With a file in Code\lib selected a new sprite goes to Sprites, with
// one in Sprites\enemies it goes to enemies.
TProjectNode* TExplorerCommands::ResolveTargetFolder(const QString& defaultName) const {
    TProjectManager* manager = model.Manager();
    if (!manager) return nullptr;
    const TExplorerRow* selected = model.Row(model.FindById(SelectedId));
    if (selected && selected->Data.Kind == pntFolder) {
        if (TProjectNode* folder = manager->FindNodeById(selected->Data.Id)) return folder;
    }
    TProjectNode* d = manager->FindFolderByName(defaultName);
    TProjectNode* s = GetSelectedFolderNode();
    // The separator is added before the prefix test so that a folder Sprites2 does not pass as
    // lying below Sprites. If the project has no default folder, the selected file's folder
    // stands.
    if (s && d && s->FilePathRelative.compare(d->FilePathRelative, Qt::CaseInsensitive) != 0 &&
        !s->FilePathRelative.startsWith(d->FilePathRelative + "\\", Qt::CaseInsensitive)) {
        s = d;
    }
    return s ? s : d;
}

// Selects the node's row, adding it first if no event has done so; the parent index matters in
// that case alone. Looking the row up first keeps the node from getting two.
void TExplorerCommands::AddTreeNode(const QModelIndex& parent, TProjectNode* node) {
    if (!node) return;
    // As a rule the row came with the project model's NodeAdded.
    QModelIndex row = model.FindById(node->ID);
    if (!row.isValid()) row = model.AddRow(parent, node);
    if (!row.isValid()) return;
    SelectedId = node->ID;
    emit rowSelected(row);
}

namespace {
// Holds what differs between the document kinds, so NewDocument can run one flow for all of them.
// Add is the manager's method that lists the file in the project.
struct TDocumentMember {
    const char* Folder;
    const char* Title;
    const char* Prompt;
    const char* Extension;
    TProjectNode* (TProjectManager::*Add)(const QString&, std::int32_t);
    const char* ModelFailure;
    const char* RaisedError;
};

const TDocumentMember& memberOf(TNewDocumentKind kind) {
    static const TDocumentMember members[] = {
        {"Code", "New Code File", "Enter the file name:", ".kvo", &TProjectManager::AddCodeFile,
         "Could not create the item in the Project Manager.", "Error creating the file: "},
        {"Sprites", "New Sprite", "Enter the sprite file name:", ".spr", &TProjectManager::AddSpriteFile,
         "Could not create the sprite node in the Project Manager.", "Error creating the physical file: "},
        {"Music", "New Music", "Enter the music file name:", ".kms", &TProjectManager::AddMusicFile,
         "Could not create the music node in the Project Manager.", "Error creating the music file: "},
        {"Maps", "New Tilemap", "Enter the map file name:", ".map", &TProjectManager::AddTilemapFile,
         "Could not create the tilemap node in the Project Manager", "Error creating the file : "},
        {"Scenes", "New Scene", "Enter the scene file name:", ".scn", &TProjectManager::AddSceneFile,
         "Could not create the scene node in the Project Manager", "Error creating the file : "},
    };
    // The enum value is the index, so the table's order must match TNewDocumentKind.
    return members[int(kind)];
}

QString missingFolderText(const QString& name) {
    return "The destination folder " + quoted(name) + " does not exist in the project and no other folder is selected.";
}
}  // namespace

// Asks for the name, makes the file on disk, adds the node, then selects the row and opens the
// editor. The file comes before the node, so a failed write leaves no entry in the project. Null
// means cancelled, refused or failed; failures have been shown to the user by then.
TProjectNode* TExplorerCommands::NewDocument(TNewDocumentKind kind) {
    TProjectManager* manager = model.Manager();
    if (!manager) return nullptr;
    if (refusedWhileBusy()) return nullptr;
    const TDocumentMember& m = memberOf(kind);
    TProjectNode* folder = ResolveTargetFolder(m.Folder);
    if (!folder) {
        errorBox(missingFolderText(m.Folder));
        return nullptr;
    }
    int musicTemplate = 0;
    // The template is asked for before the name, and cancelling either question ends the command
    // without a message.
    if (kind == TNewDocumentKind::Music && !Service<IMusicEditorService>().PickMusicTemplate(musicTemplate)) return nullptr;
    QString name;
    if (!uPrompts::InputQuery(m.Title, m.Prompt, name)) return nullptr;
    if (name.isEmpty() || !IsValidFileName(name)) {
        errorBox("Invalid file name.");
        return nullptr;
    }
    // Completed before the path is built, so typing "hero" is checked against an existing hero.spr
    // and not against a file without extension.
    EnsureExtension(name, m.Extension);
    // A file the project does not list is never replaced either.
    const QString path = folder->FullPath.isEmpty()
                             ? QString()
                             : manager->ResolveProjectPath(ProjectPaths::JoinStored(folder->FilePathRelative, name));
    // The name may have changed since the first check, so the completed one is checked too. It
    // also comes before the test for an empty path, so a bad name is not reported as a folder that
    // leads outside.
    if (!IsValidFileName(name)) {
        errorBox("Invalid file name.");
        return nullptr;
    }
    if (path.isEmpty()) {
        errorBox(leadsOutsideText(folder->Name));
        return nullptr;
    }
    if (TProjectManager::FolderHasFile(name, folder) || ProjectPaths::ExistsOnDisk(path)) {
        errorBox(kind == TNewDocumentKind::Source
                     ? "A file with that name already exists in the folder. " + quoted(folder->Name) + "."
                     : "A file with that name already exists in the folder " + quoted(folder->Name) + ".");
        return nullptr;
    }
    try {
        // The project can list a folder whose directory is gone from disk, so it is made again.
        // The exception is caught just below and shown with the kind's own wording.
        if (!QDir().mkpath(QFileInfo(path).path())) throw EIdeError("Could not create the folder " + QFileInfo(path).path());
        const QByteArray content =
            kind == TNewDocumentKind::Music ? Service<IMusicEditorService>().MusicTemplateText(musicTemplate).toUtf8() : QByteArray();
        if (!createNewFile(path, content)) {
            if (kind == TNewDocumentKind::Music) throw EIdeError("Could not write " + path);
            errorBox("Error creating the file on disk: " + path);
            return nullptr;
        }
    } catch (const std::exception& e) {
        errorBox(m.RaisedError + QString::fromUtf8(e.what()));
        return nullptr;
    }
    TProjectNode* node = nullptr;
    try {
        node = (manager->*m.Add)(path, folder->ID);
    } catch (const std::exception& e) {
        errorBox(m.RaisedError + QString::fromUtf8(e.what()));
        return nullptr;
    }
    if (!node) {
        errorBox(m.ModelFailure);
        return nullptr;
    }
    AddTreeNode(model.FindById(folder->ID), node);
    if (kind == TNewDocumentKind::Source) emit mainFilesChanged();
    if (kind == TNewDocumentKind::Sprite) {
        Service<ISpriteEditorService>().OpenNewSprite(node);
    } else {
        EditorHub().OpenNode(node);
    }
    return node;
}

// Creates the folder below the selected folder, or below the folder of a selected file; without
// either it goes to the top level.
TProjectNode* TExplorerCommands::NewFolder() {
    TProjectManager* manager = model.Manager();
    if (!manager) return nullptr;
    if (refusedWhileBusy()) return nullptr;
    QString name;
    if (!uPrompts::InputQuery("New Folder", "Enter the folder name:", name)) return nullptr;
    if (name.isEmpty() || !IsValidFileName(name)) {
        errorBox("The folder name is not valid.");
        return nullptr;
    }
    TProjectNode* parent = GetSelectedFolderNode();
    // Two nodes on one directory would take each other's files along when
    // one of them is deleted: a name in use at the top level, or anything on
    // disk under that name, is refused like a listed one.
    bool taken = parent && TProjectManager::FolderHasFile(name, parent);
    if (!parent) {
        // The top level has no parent node to pass to FolderHasFile, so its nodes are compared one
        // by one, by file name and by shown name.
        for (auto& root : manager->RootNodes) taken = taken || root->FileName == name || root->Name == name;
    }
    const QString relative = parent ? ProjectPaths::JoinStored(parent->FilePathRelative, name) : name;
    const QString path = manager->ResolveProjectPath(relative);
    if (!taken && !path.isEmpty() && ProjectPaths::ExistsOnDisk(path)) taken = true;
    if (taken) {
        errorBox("An item with that name already exists " + quoted(name) + " in this location.");
        return nullptr;
    }
    try {
        // The id -1 asks for the top level, as it does in Drop.
        TProjectNode* node = manager->AddFolder(name, parent ? parent->ID : -1);
        if (node) AddTreeNode(parent ? model.FindById(parent->ID) : QModelIndex(), node);
        return node;
    } catch (const std::exception& e) {
        errorBox("Error creating the folder: " + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

void TExplorerCommands::ImportImage() {
    if (refusedWhileBusy()) return;
    TProjectNode* folder = ResolveTargetFolder("Images");
    if (!folder) {
        errorBox(missingFolderText("Images"));
        return;
    }
    Service<IImageEditorService>().ImportImage(folder);
}

void TExplorerCommands::NewImage() {
    if (!refusedWhileBusy()) Service<IImageEditorService>().NewImage();
}

// Busy is an optional callback, and without one nothing is refused. Callers that pass an error
// string get the text and no dialog; the others have the warning shown to the user.
bool TExplorerCommands::refusedWhileBusy(QString* error) const {
    if (!Busy || !Busy()) return false;
    if (error) *error = BusyText();
    else uDialogs::ShowMessage(kTitle, BusyText(), TMsgDlgType::mtWarning);
    return true;
}

bool TExplorerCommands::DeleteSelected() {
    if (refusedWhileBusy()) return false;
    TProjectManager* manager = model.Manager();
    const QModelIndex row = model.FindById(SelectedId);
    if (!manager || !row.isValid()) {
        uDialogs::ShowMessage(kTitle, "Please select an item to delete.", TMsgDlgType::mtInformation);
        return false;
    }
    TProjectNode* node = manager->FindNodeById(SelectedId);
    if (!node) return false;
    if (uExplorer::IsBaseFolder(node)) {
        uDialogs::ShowMessage(kTitle,
                              "The project base folders (Code, Images, Sprites, Maps, Music, Scenes) cannot be deleted.",
                              TMsgDlgType::mtInformation);
        return false;
    }
    if (!uPrompts::Confirm("Confirm Deletion", uExplorer::DeleteQuestion(node))) return false;
    // Kept apart because DeleteNode may free the node, and the id is needed afterwards to see
    // whether it is gone.
    const std::int32_t id = node->ID;
    try {
        // Editors are closed by node, so this has to happen while the node exists.
        CloseNodeEditors(node);
        const QString error = manager->DeleteNode(id, true);
        // A file that cannot go to the Trash stays, with its node and row.
        if (manager->FindNodeById(id)) {
            errorBox("Error deleting the item: " + error);
            return false;
        }
        manager->SaveProject();
        SelectedId = -1;
        emit mainFilesChanged();
        return true;
    } catch (const std::exception& e) {
        errorBox("Error deleting the item: " + QString::fromUtf8(e.what()));
        return false;
    }
}

TProjectNode* TExplorerCommands::RenameSelected() {
    if (refusedWhileBusy()) return nullptr;
    TProjectManager* manager = model.Manager();
    const QModelIndex index = model.FindById(SelectedId);
    const TExplorerRow* row = model.Row(index);
    if (!manager || !row) return nullptr;
    const QString old = row->Data.Name;
    QString answer = old;
    if (!uPrompts::InputQuery("Rename File", "New name for " + quoted(old) + ":", answer)) return nullptr;
    // An answer that differs from the old name in case alone counts as no change: "Player" to
    // "player" ends here without a message.
    if (answer.isEmpty() || answer.compare(old, Qt::CaseInsensitive) == 0) return nullptr;
    TProjectNode* node = nullptr;
    try {
        node = manager->RenameNode(row->Data.Id, answer);
    } catch (const std::exception& e) {
        errorBox(QString::fromUtf8(e.what()));
        return nullptr;
    }
    if (!node) return nullptr;
    if (TProjectNode::IsCodeFile(node)) {
        emit mainFilesChanged();
        // Sent after mainFilesChanged, so a listener that refills its list of main files on the
        // first signal can choose the renamed file again on the second.
        if (manager->MainFileID == node->ID) emit mainFileChosen(node->ID);
    }
    return node;
}

bool TExplorerCommands::SetMain(std::int32_t id) {
    TProjectManager* manager = model.Manager();
    TProjectNode* node = manager ? manager->FindNodeById(id) : nullptr;
    if (!TProjectNode::IsCodeFile(node)) return false;
    // Name and id are set together and before the signals, because IsMainRow reads both and the
    // rows take their colour from it.
    manager->MainFileName = node->FileName;
    manager->MainFileID = node->ID;
    emit mainFilesChanged();
    emit mainFileChosen(node->ID);
    Service<IBoardToolsService>().SelectProjectApplication();
    emit repaintRequested();
    return true;
}

// Creates an empty scene or map without dialogs and reports failures through error. The name is
// used as given, with no extension added, the folder is the named one whatever is selected, and no
// editor is opened.
TProjectNode* TExplorerCommands::addDocumentByName(const QString& folderName, const QString& name, bool scene,
                                                   QString& error) {
    error.clear();
    if (refusedWhileBusy(&error)) return nullptr;
    const QString what = scene ? "scene" : "map";
    TProjectManager* manager = model.Manager();
    TProjectNode* folder = manager ? manager->FindFolderByName(folderName) : nullptr;
    if (!folder) {
        error = "This project has no " + folderName + " folder.";
        return nullptr;
    }
    try {
        // An empty path can mean a bad name, a folder without a path or a link out of the project.
        // The checks below sort these out to give the right text.
        const QString path = IsValidFileName(name) && !folder->FullPath.isEmpty()
                                 ? manager->ResolveProjectPath(ProjectPaths::JoinStored(folder->FilePathRelative, name))
                                 : QString();
        if (path.isEmpty() && IsValidFileName(name)) {
            // The folder inside, the name a link already there that leads out.
            if (!manager->ResolveProjectPath(folder->FilePathRelative).isEmpty())
                throw EIdeError(quoted(folder->Name + "/" + name) +
                                " is a link that leads outside the project; nothing was created.");
            throw EIdeError(leadsOutsideText(folder->Name));
        }
        // Valid names with an empty path have thrown above, so just invalid ones get here.
        if (path.isEmpty()) throw EIdeError("the name " + quoted(name) + " is not a valid file name.");
        if (TProjectManager::FolderHasFile(name, folder) || ProjectPaths::ExistsOnDisk(path)) {
            error = "The project already has a " + what + " called " + quoted(name) + ".";
            return nullptr;
        }
        if (!QDir().mkpath(QFileInfo(path).path()) || !createNewFile(path, {})) {
            error = "KIVO IDE could not create " + path + ".";
            return nullptr;
        }
        TProjectNode* node = scene ? manager->AddSceneFile(path, folder->ID) : manager->AddTilemapFile(path, folder->ID);
        if (!node) {
            error = "KIVO IDE could not add the " + what + " to the project.";
            return nullptr;
        }
        AddTreeNode(model.FindById(folder->ID), node);
        return node;
    } catch (const std::exception& e) {
        error = "KIVO IDE could not create the " + what + ": " + QString::fromUtf8(e.what());
        return nullptr;
    }
}

TProjectNode* TExplorerCommands::AddSceneByName(const QString& name, QString& error) {
    return addDocumentByName("Scenes", name, true, error);
}

TProjectNode* TExplorerCommands::AddMapByName(const QString& name, QString& error) {
    return addDocumentByName("Maps", name, false, error);
}

bool TExplorerCommands::DeleteNodeToRecycleBin(TProjectNode* node, QString& error) {
    error.clear();
    if (refusedWhileBusy(&error)) return false;
    TProjectManager* manager = model.Manager();
    // Folders are refused, and the pointer must be the very node the manager holds under that id,
    // so a node of another project cannot remove a file here.
    if (!manager || !node || node->NodeType == pntFolder || manager->FindNodeById(node->ID) != node) {
        error = "It is not a file of the project.";
        return false;
    }
    try {
        const QString path = node->FullPath;
        const std::int32_t id = node->ID;
        CloseNodeEditors(node);
        // The file goes first and the node follows, so a failed move leaves the project as it was.
        // A node without a path or without a file on disk counts as gone, which lets stale entries
        // be removed.
        const bool gone =
            path.isEmpty() || !ProjectPaths::ExistsOnDisk(path) || uProjectManager::MoveToRecycleBin(path);
        if (!gone) {
            error = "It could not be sent to the Recycle Bin (a drive without one, or another program has the file "
                    "open). Nothing was deleted.";
            return false;
        }
        // The file has been dealt with above, so the manager is told with false to drop just the
        // node.
        manager->DeleteNode(id, false);
        manager->SaveProject();
        emit mainFilesChanged();
        return true;
    } catch (const std::exception& e) {
        error = "KIVO IDE could not delete it: " + QString::fromUtf8(e.what());
        return false;
    }
}

// Renames without asking and reports through error. Unlike RenameSelected, it passes a name that
// differs in case alone on to the manager.
TProjectNode* TExplorerCommands::RenameNode(TProjectNode* node, const QString& newName, QString& error) {
    error.clear();
    if (refusedWhileBusy(&error)) return nullptr;
    TProjectManager* manager = model.Manager();
    if (!manager || !node) {
        error = "It is not a file of the project.";
        return nullptr;
    }
    TProjectNode* result = nullptr;
    try {
        result = manager->RenameNode(node->ID, newName);
    } catch (const std::exception& e) {
        error = "KIVO IDE could not rename it: " + QString::fromUtf8(e.what());
        return nullptr;
    }
    if (!result) {
        error = "KIVO IDE could not rename it.";
        return nullptr;
    }
    if (TProjectNode::IsCodeFile(result)) {
        emit mainFilesChanged();
        if (manager->MainFileID == result->ID) emit mainFileChosen(result->ID);
    }
    return result;
}

void TExplorerCommands::CloseNodeEditors(TProjectNode* node) {
    if (!node) return;
    // Goes down the whole subtree, so deleting a folder closes the editors of all files in it.
    // Folders have no editor of their own.
    for (auto& child : node->Children) CloseNodeEditors(child.get());
    if (node->NodeType != pntFolder) EditorHub().CloseNodeEditor(node);
}

void TExplorerCommands::OpenNode(std::int32_t id) {
    TProjectManager* manager = model.Manager();
    if (!manager || !model.FindById(id).isValid()) return;
    TProjectNode* node = manager->FindNodeById(id);
    if (node && node->NodeType != pntFolder) EditorHub().OpenNode(node);
}

// Folders cannot be moved by dragging. Onto needs a folder as target, while Above and Below take
// any other row, a top-level folder too, which puts the file at the top level.
bool TExplorerCommands::CanDrop(std::int32_t draggedId, std::int32_t targetId, TDropMode mode) const {
    const TExplorerRow* dragged = model.Row(model.FindById(draggedId));
    const TExplorerRow* target = model.Row(model.FindById(targetId));
    if (!dragged || !target || dragged == target || dragged->Data.Kind == pntFolder) return false;
    return mode != TDropMode::Onto || target->Data.Kind == pntFolder;
}

// Moves the node in the project and lets nodeMoved place the row. The position is counted with the
// dragged row still in place, as MoveRowTo expects: dropped above the row at 2 it is 2, below it
// 3.
bool TExplorerCommands::Drop(std::int32_t draggedId, std::int32_t targetId, TDropMode mode) {
    TProjectManager* manager = model.Manager();
    if (!manager || !CanDrop(draggedId, targetId, mode)) return false;
    if (refusedWhileBusy()) return false;
    const QModelIndex draggedRow = model.FindById(draggedId);
    const QModelIndex targetRow = model.FindById(targetId);
    const TExplorerRow* target = model.Row(targetRow);
    QModelIndex destRow;
    int position = 0;
    if (mode == TDropMode::Onto) {
        destRow = targetRow;
        position = int(target->Children.size());
    } else {
        destRow = targetRow.parent();
        position = target->Position() + (mode == TDropMode::Below ? 1 : 0);
    }
    const TExplorerRow* dest = model.Row(destRow);
    // Row gives null when the destination is the top level, which MoveNode is told as -1.
    const std::int32_t destId = dest ? dest->Data.Id : -1;
    // Within its own folder only the rows' order changes: the project keeps
    // no order to tell its listeners about.
    const bool sameFolder = draggedRow.parent() == destRow;
    try {
        // Clears pendingDrop on each way out, a refusal or an exception included. Left standing,
        // it would send a later move of the same node to this drop's position.
        struct TDropGuard {
            TPendingDrop& drop;
            ~TDropGuard() { drop = {}; }
        } guard{pendingDrop};
        // Must be set before MoveNode, since nodeMoved reads it when the manager reports the move.
        pendingDrop = {draggedId, position};
        if (!manager->MoveNode(draggedId, destId)) return false;
        // After a move to another folder the index taken earlier is out of date, so the row is
        // looked up by id. Within one folder no row has moved yet, and the index still fits.
        const QModelIndex moved =
            sameFolder ? model.MoveRowTo(draggedRow, destRow, position) : model.FindById(draggedId);
        if (mode == TDropMode::Onto) {
            if (TExplorerRow* folder = model.Row(destRow)) folder->Expanded = true;
        }
        SelectedId = draggedId;
        emit rowSelected(moved);
        return true;
    } catch (const std::exception& e) {
        uDialogs::ShowMessage("Error moving the file", QString::fromUtf8(e.what()), TMsgDlgType::mtError);
        return false;
    }
}
