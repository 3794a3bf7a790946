// The Staged and Unstaged lists of the source-control window: which entry goes
// where, in which order, with which text and colour. Window-free; the window
// shows the two models.
#pragma once

#include "git/uGitManager.h"

#include <QAbstractTableModel>
#include <vector>

struct TGitStatusRow {
    TGitStatusEntry Entry;
    QString Text;
    TColor Colour = 0;
};

struct TGitStatusLists {
    std::vector<TGitStatusRow> Staged;
    std::vector<TGitStatusRow> Unstaged;
};

namespace uGitStatusList {
// Every tracked file once (unchanged ones as "Unmodified"), then what git
// reports but does not track, in git's order; conflicts head the Unstaged list.
TGitStatusLists BuildStatusLists(const std::vector<TGitStatusEntry>& status, const QStringList& tracked);
// The status a row shows: the work tree's when it changed, else the index's.
TGitFileStatus ShownStatus(const TGitStatusEntry& entry);
QString StatusText(const TGitStatusEntry& entry);
TColor StatusColour(const TGitStatusEntry& entry);  // $BBGGRR

bool IsConflict(const TGitStatusEntry* entry);
bool HasChanges(const TGitStatusEntry* entry);
// A file the last commit has, changed or deleted since.
bool CanDiscard(const TGitStatusEntry* entry);
}  // namespace uGitStatusList

// One status list: columns "File" and "Status".
class TGitStatusListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The row's colour as $BBGGRR (the view turns it into its brush).
    static constexpr int ColourRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;
    void SetRows(std::vector<TGitStatusRow> rows);
    const std::vector<TGitStatusRow>& Rows() const { return rows; }
    const TGitStatusRow* Row(int row) const;
    int ConflictCount() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TGitStatusRow> rows;
};
