/*
 * Turns parsed status entries and the list of tracked files into the rows of two lists, staged and
 * unstaged, and shows such rows through a two-column table model. BuildStatusLists gives each path
 * one row, with its text and colour worked out once, and SetRows then hands rows to the model. The
 * predicates on entries accept null, so a missing row simply answers false.
 */
#include "git/uGitStatusList.h"

#include <QHash>

namespace uGitStatusList {

TGitFileStatus ShownStatus(const TGitStatusEntry& e) {
    // The work tree side wins: a file added and then edited ("AM") reads Modified, though its
    // index side still puts it in the staged list.
    return e.WorkTreeStatus != fsUnmodified ? e.WorkTreeStatus : e.IndexStatus;
}

QString StatusText(const TGitStatusEntry& e) { return uGitManager::GitFileStatusText(ShownStatus(e)); }

TColor StatusColour(const TGitStatusEntry& e) {
    switch (ShownStatus(e)) {
    case fsModified: return 0x5CE0E0;
    case fsAdded: return 0x87E387;
    case fsDeleted: return 0x8181FA;
    case fsRenamed:
    case fsCopied: return 0xF0D0A9;
    case fsUpdatedButUnmerged: return 0x55A8FF;
    case fsUntracked: return 0xFFDDAA;
    case fsIgnored: return 0x808080;
    default: return 0xCCCCCC;
    }
}

bool IsConflict(const TGitStatusEntry* e) { return e && e->IndexStatus == fsUpdatedButUnmerged; }

bool HasChanges(const TGitStatusEntry* e) {
    return e && (e->IndexStatus != fsUnmodified || e->WorkTreeStatus != fsUnmodified);
}

bool CanDiscard(const TGitStatusEntry* e) {
    // HasChanges comes first because it also rejects null, which the later tests dereference.
    if (!HasChanges(e) || IsConflict(e) || e->WorkTreeStatus == fsUntracked) return false;
    switch (e->IndexStatus) {
    case fsAdded:
    case fsRenamed:
    case fsCopied:
    case fsUntracked: return false;
    default: return true;
    }
}

TGitStatusLists BuildStatusLists(const std::vector<TGitStatusEntry>& status, const QStringList& tracked) {
    // Git's entries by path; a second entry of a path (a file deleted in the
    // index and back as untracked) is dropped, as the first says more.
    QHash<QString, qsizetype> byPath;
    // Marks entries that need no row any more: repeated paths at once, the others when their
    // tracked path is placed.
    std::vector<bool> used(status.size(), false);
    for (qsizetype i = 0; i < qsizetype(status.size()); ++i)
        if (!byPath.contains(status[i].Path)) byPath.insert(status[i].Path, i);
        else used[i] = true;

    TGitStatusLists lists;
    size_t conflicts = 0;
    auto place = [&](const TGitStatusEntry& e) {
        TGitStatusRow row{e, StatusText(e), StatusColour(e)};
        if (e.IndexStatus == fsUnmodified || e.IndexStatus == fsUntracked || e.IndexStatus == fsUpdatedButUnmerged) {
            if (e.IndexStatus == fsUpdatedButUnmerged)
                lists.Unstaged.insert(lists.Unstaged.begin() + conflicts++, std::move(row));
            else
                lists.Unstaged.push_back(std::move(row));
        } else {
            lists.Staged.push_back(std::move(row));
        }
    };
    QSet<QString> seen;
    for (const QString& path : tracked) {
        if (seen.contains(path)) continue;
        seen.insert(path);
        const auto it = byPath.constFind(path);
        if (it != byPath.constEnd()) {
            used[*it] = true;
            place(status[*it]);
        } else {
            place(TGitStatusEntry{fsUnmodified, fsUnmodified, path, {}});
        }
    }
    // What is left is not among the tracked paths, such as untracked files or deletions already
    // staged; it follows in git's order.
    for (size_t i = 0; i < status.size(); ++i)
        if (!used[i]) place(status[i]);
    return lists;
}

}  // namespace uGitStatusList

void TGitStatusListModel::SetRows(std::vector<TGitStatusRow> newRows) {
    // Views must be told before and after the swap; pointers obtained from Row earlier are invalid
    // afterwards.
    beginResetModel();
    rows = std::move(newRows);
    endResetModel();
}

const TGitStatusRow* TGitStatusListModel::Row(int row) const {
    return row >= 0 && row < int(rows.size()) ? &rows[size_t(row)] : nullptr;
}

int TGitStatusListModel::ConflictCount() const {
    int n = 0;
    for (const TGitStatusRow& r : rows) n += uGitStatusList::IsConflict(&r.Entry) ? 1 : 0;
    return n;
}

// A valid parent is a cell of this flat table, and cells have no children.
int TGitStatusListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows.size()); }

int TGitStatusListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TGitStatusListModel::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, for which Row returns null.
    const TGitStatusRow* r = Row(index.row());
    if (!r) return {};
    if (role == Qt::DisplayRole) return index.column() == 0 ? r->Entry.Path : r->Text;
    if (role == Qt::ToolTipRole && index.column() == 0 && !r->Entry.OldPath.isEmpty())
        return r->Entry.OldPath + " \u2192 " + r->Entry.Path;
    if (role == ColourRole) return QVariant::fromValue<uint>(r->Colour);
    return {};
}

QVariant TGitStatusListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("File") : QStringLiteral("Status");
}
