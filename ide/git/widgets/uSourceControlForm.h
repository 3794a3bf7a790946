// The "Version Control" window: the views of TSourceControl (initialise,
// main, remote configuration, history) on widgets. Everything it shows comes
// from TSourceControl and its models; every command goes to it.
#pragma once

#include "git/uSourceControl.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeView;
class QTreeWidget;

class TSourceControlForm : public QWidget {
    Q_OBJECT
public:
    explicit TSourceControlForm(QWidget* parent = nullptr);
    ~TSourceControlForm() override;

    // Opening, closing or creating a project: the state from the project folder.
    void ReloadForProject();
    TSourceControl& Control() { return control; }

    // The widgets, by the names tests and the layout use.
    QPushButton* Button(const QString& objectName) const;
    QTreeView* StagedList() const { return lvStaged; }
    QTreeView* UnstagedList() const { return lvUnstaged; }
    QTreeView* HistoryTree() const { return vstHistory; }
    QPlainTextEdit* CommitMemo() const { return commitMemo; }
    QStackedWidget* Views() const { return views; }

private:
    void build();
    QWidget* buildInitView();
    QWidget* buildMainView();
    QWidget* buildRemoteView();
    QWidget* buildHistoryView();
    void showState();
    void fillBranchCombo();
    void statusMenu(QTreeView* list, const QPoint& at);
    void branchMenu(const QPoint& at);
    std::vector<int> selectedRows(QTreeView* list) const;
    const TGitStatusEntry* selectedEntry(QTreeView* list) const;

    TSourceControl control;
    QStackedWidget* views = nullptr;
    QWidget* blankView = nullptr;
    QWidget* initView = nullptr;
    QWidget* mainView = nullptr;
    QWidget* remoteView = nullptr;
    QWidget* historyView = nullptr;
    QLabel* initText = nullptr;
    QPushButton* btnInitRepo = nullptr;
    QComboBox* cbBranches = nullptr;
    QPushButton* btnFetch = nullptr;
    QPushButton* btnPull = nullptr;
    QPushButton* btnPush = nullptr;
    QPushButton* btnGoHistory = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnRemoteConfig = nullptr;
    QLabel* busyLabel = nullptr;
    QWidget* mergeBar = nullptr;
    QLabel* mergeLabel = nullptr;
    QPushButton* finishMerge = nullptr;
    QTreeView* lvStaged = nullptr;
    QTreeView* lvUnstaged = nullptr;
    QTreeView* lvBranches = nullptr;
    QPlainTextEdit* commitMemo = nullptr;
    QLineEdit* editRemoteURL = nullptr;
    QLabel* lblLoadingStatus = nullptr;
    QWidget* pnlLoading = nullptr;
    QTreeView* vstHistory = nullptr;
    QLabel* lblBranchName = nullptr;
    QLabel* lblNumCommits = nullptr;
    QPlainTextEdit* memoCommitInfo = nullptr;
    QTreeWidget* lvChangedFiles = nullptr;
    bool filling = false;
};
