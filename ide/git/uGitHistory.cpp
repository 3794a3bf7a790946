/*
 * Holds commits and branches for Qt's table views and works out the graph lane of each commit.
 * AppendPage adds a page, extends the hash index and assigns the lanes over the whole list again,
 * because newly loaded parents can change the lanes of the commits above them. data then only
 * reads the stored lanes and derives colours and date texts from them.
 */
#include "git/uGitHistory.h"

#include <QDateTime>
#include <QTimeZone>
#include <array>
#include <cmath>

namespace uGitHistory {

void AssignLanes(std::vector<TGitHistoryCommitData>& commits) {
    QHash<QString, int> byHash;
    for (int i = 0; i < int(commits.size()); ++i) {
        commits[size_t(i)].Lane = -1;
        byHash.insert(commits[size_t(i)].ShortHash, i);
    }
    // Each entry is the index of the newest commit so far on that lane, or -1 for a free lane.
    std::array<int, 20> laneTable;
    laneTable.fill(-1);
    // Runs from the oldest commit to the newest, so that a parent has its lane before its children
    // ask for it.
    for (int i = int(commits.size()) - 1; i >= 0; --i) {
        TGitHistoryCommitData& c = commits[size_t(i)];
        int expected = -1, parent = -1;
        if (!c.Parents.isEmpty()) {
            // Stays -1 for a parent that is not loaded yet; the commit then takes a free lane.
            parent = byHash.value(c.Parents.first(), -1);
            if (parent >= 0) expected = commits[size_t(parent)].Lane;
        }
        // Only the first child reached finds its parent still at the tip. If C and D both descend
        // from B on lane 0, the older C continues lane 0 and D gets lane 1.
        if (expected >= 0 && laneTable[size_t(expected)] == parent) {
            c.Lane = expected;
        } else {
            c.Lane = 0;
            for (int s = 0; s < int(laneTable.size()); ++s)
                if (laneTable[size_t(s)] == -1) {
                    c.Lane = s;
                    break;
                }
        }
        // Parents give up the lanes they still hold, so a merge frees the lane of the merged
        // branch for later commits. The merge has chosen its own lane by then and cannot land on
        // that one.
        for (const QString& p : c.Parents) {
            const int pi = byHash.value(p, -1);
            if (pi < 0) continue;
            const int lane = commits[size_t(pi)].Lane;
            if (lane >= 0 && laneTable[size_t(lane)] == pi) laneTable[size_t(lane)] = -1;
        }
        laneTable[size_t(c.Lane)] = i;
    }
}

TColor LaneColour(int lane) {
    static const TColor palette[8] = {0xFFB382, 0x87E387, 0x5CE0E0, 0xF0D0A9,
                                      0x55A8FF, 0xE0A0E0, 0xC0C0C0, 0xFFFF00};
    // The eight colours repeat: lane 9 gets the colour of lane 1, and a commit without a lane that
    // of lane 0.
    return palette[(lane < 0 ? 0 : lane) % 8];
}

QString FormatDate(double date) {
    // 25569 is the day number of 1970-01-01. A date of 25569.5 gives 43200 seconds and reads
    // "01/01/1970 12:00:00"; rounding keeps a fraction just below a whole second from losing one.
    const qint64 seconds = qint64(std::llround((date - 25569.0) * 86400.0));
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString("dd/MM/yyyy hh:mm:ss");
}

}  // namespace uGitHistory

void TGitHistoryModel::Clear() {
    beginResetModel();
    commits.clear();
    byHash.clear();
    mayHaveMore = false;
    endResetModel();
}

void TGitHistoryModel::AppendPage(std::vector<TGitHistoryCommitData> page) {
    // Set before the early return, so that an empty page also ends the loading.
    mayHaveMore = int(page.size()) >= PageSize;
    if (page.empty()) return;
    const int first = int(commits.size());
    beginInsertRows({}, first, first + int(page.size()) - 1);
    for (auto& c : page) {
        // Taken before push_back, when the size is still the index of the new row.
        byHash.insert(c.ShortHash, int(commits.size()));
        commits.push_back(std::move(c));
    }
    // Runs inside the insertion, so the new rows have their lanes before a view reads them.
    uGitHistory::AssignLanes(commits);
    endInsertRows();
    // The rows that were there before may have moved to other lanes, which changes only these two
    // roles.
    if (first > 0) emit dataChanged(index(0, 0), index(first - 1, 0), {LaneRole, ColourRole});
}

// The pointer leads into the vector and holds only until the next AppendPage or Clear.
const TGitHistoryCommitData* TGitHistoryModel::Commit(int row) const {
    return row >= 0 && row < int(commits.size()) ? &commits[size_t(row)] : nullptr;
}

// A valid parent is a cell, and cells of a table have no rows below them.
int TGitHistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(commits.size()); }

int TGitHistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant TGitHistoryModel::data(const QModelIndex& index, int role) const {
    const TGitHistoryCommitData* c = Commit(index.row());
    if (!c) return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 1: return c->Refs;
        case 2: return c->Subject;
        case 3: return c->Author;
        case 4: return uGitHistory::FormatDate(c->Date);
        case 5: return c->ShortHash;
        default: return QString();
        }
    case LaneRole: return c->Lane < 0 ? 0 : c->Lane;
    case ColourRole: return QVariant::fromValue<uint>(uGitHistory::LaneColour(c->Lane));
    case IsMergeRole: return c->Parents.size() >= 2;
    case HasRefsRole: return !c->Refs.isEmpty();
    default: return {};
    }
}

QVariant TGitHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* titles[] = {"", "Branch", "Message", "Author", "Date", "Hash"};
    return section >= 0 && section < 6 ? QString(titles[section]) : QString();
}

void TGitBranchListModel::SetBranches(std::vector<TGitBranch> list) {
    beginResetModel();
    branches = std::move(list);
    endResetModel();
}

const TGitBranch* TGitBranchListModel::Branch(int row) const {
    return row >= 0 && row < int(branches.size()) ? &branches[size_t(row)] : nullptr;
}

int TGitBranchListModel::CurrentRow() const {
    for (int i = 0; i < int(branches.size()); ++i)
        if (branches[size_t(i)].IsCurrent) return i;
    // Reached when no branch is current, as with a detached HEAD.
    return -1;
}

int TGitBranchListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(branches.size());
}

int TGitBranchListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TGitBranchListModel::data(const QModelIndex& index, int role) const {
    const TGitBranch* b = Branch(index.row());
    if (!b || role != Qt::DisplayRole) return {};
    if (index.column() == 1) return b->IsRemote ? QStringLiteral("Remote") : QStringLiteral("Local");
    return (b->IsCurrent ? "* " : "  ") + b->DisplayName;
}

QVariant TGitBranchListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("Branch") : QStringLiteral("Type");
}
