// The branch list and the commit history as models: texts, the lane of each
// commit and its colour. Window-free; the windows only show them.
#pragma once

#include "git/uGitManager.h"

#include <QAbstractTableModel>
#include <QHash>
#include <vector>

namespace uGitHistory {
// The commits of the list (newest first) get their lanes: a commit continues
// its first parent's lane while no other child took it, else the lowest free
// one of 20 (lane 0 when all are taken).
void AssignLanes(std::vector<TGitHistoryCommitData>& commits);
TColor LaneColour(int lane);  // $BBGGRR
// A stored date (days since 1899-12-30, UTC) as "dd/MM/yyyy hh:mm:ss".
QString FormatDate(double date);
}  // namespace uGitHistory

// Columns: graph (empty text), "Branch", "Message", "Author", "Date", "Hash".
class TGitHistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int LaneRole = Qt::UserRole + 1;       // int
    static constexpr int ColourRole = Qt::UserRole + 2;     // $BBGGRR of the lane
    static constexpr int IsMergeRole = Qt::UserRole + 3;    // bool: two parents or more
    static constexpr int HasRefsRole = Qt::UserRole + 4;    // bool: a branch or tag points here
    // The size of a page of history.
    static constexpr int PageSize = 200;

    using QAbstractTableModel::QAbstractTableModel;
    void Clear();
    // Appends a page; the lanes are assigned again over everything loaded.
    void AppendPage(std::vector<TGitHistoryCommitData> page);
    const TGitHistoryCommitData* Commit(int row) const;
    int RowOfHash(const QString& shortHash) const { return byHash.value(shortHash, -1); }
    int Count() const { return int(commits.size()); }
    // The last page was full, so more may follow.
    bool MayHaveMore() const { return mayHaveMore; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TGitHistoryCommitData> commits;
    QHash<QString, int> byHash;
    bool mayHaveMore = false;
};

// Columns "Branch" ("* name" for the current one, "  name" else) and "Type".
class TGitBranchListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetBranches(std::vector<TGitBranch> list);
    const std::vector<TGitBranch>& Branches() const { return branches; }
    const TGitBranch* Branch(int row) const;
    int CurrentRow() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TGitBranch> branches;
};
