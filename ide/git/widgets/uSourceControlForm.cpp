/*
 * Builds the version control panel and keeps it in step with a TSourceControl object, which holds
 * the state and does the git work. A click or menu choice calls a method of that object; its
 * Changed and BusyChanged signals then lead to showState, which picks the page and copies the
 * current state into the widgets. No button switches pages itself. The status, branch and history
 * lists read their models straight from the control object, so row numbers in the views serve as
 * row numbers in its calls. Diffs open in a separate viewer window, which can hand a discard back
 * to the control object.
 */
#include "git/widgets/uSourceControlForm.h"

#include "git/uSourceControlHost.h"
#include "git/widgets/uGitDiffForm.h"
#include "shell/uProjectManager.h"
#include "shell/widgets/uIDEThemeWidgets.h"
#include "shell/widgets/uMainServices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The models give colours as $BBGGRR; the views want brushes.
class TColourProxy : public QIdentityProxyModel {
public:
    // The source is not owned here: parent owns the proxy, while the model stays with whoever made
    // it. The proxy changes colours alone and keeps rows as they are, so a row selected in the
    // view can be passed on as a row of the source model.
    TColourProxy(QAbstractItemModel* source, int role, QObject* parent) : QIdentityProxyModel(parent), colourRole(role) {
        setSourceModel(source);
    }
    // Answers a request for the text colour from the model's own colour role. The number has red
    // in its low byte, so $0000FF stands for pure red and has to go through ToQColor before it
    // becomes a brush. When the model gives no colour, the request falls through to the normal
    // lookup and the view uses its default.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ForegroundRole) {
            const QVariant c = QIdentityProxyModel::data(index, colourRole);
            if (c.isValid()) return QBrush(uIDETheme::ToQColor(c.toUInt()));
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    const int colourRole;
};

// The history's first column: the commit's dot in its lane.
class TLaneDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class paints first, so the selection background lies under the dot. The dot's
    // centre is 10 pixels from the cell's left edge plus 10 for each lane: lane 2 is centred at 30
    // and its box runs from 25 to 35. A commit with refs gets a thicker white outline, and a merge
    // is drawn as a square instead of a circle.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        if (index.column() != 0) return;
        const int lane = index.data(TGitHistoryModel::LaneRole).toInt();
        const int x = option.rect.left() + 10 + lane * 10;
        const int y = option.rect.top() + option.rect.height() / 2;
        // The view uses the same painter for the other cells, so the clip, pen and brush must be
        // put back by the restore at the end.
        p->save();
        // Keeps high lanes inside the column. At the starting width of 50, lane 4 is centred on
        // the right edge and just its left half shows; widening the column reveals the rest.
        p->setClipRect(option.rect);
        p->setRenderHint(QPainter::Antialiasing, false);
        const bool refs = index.data(TGitHistoryModel::HasRefsRole).toBool();
        p->setPen(QPen(refs ? Qt::white : Qt::black, refs ? 2 : 1));
        p->setBrush(uIDETheme::ToQColor(index.data(TGitHistoryModel::ColourRole).toUInt()));
        const QRect box(x - 5, y - 5, 10, 10);
        if (index.data(TGitHistoryModel::IsMergeRole).toBool()) p->drawRect(box);
        else p->drawEllipse(box);
        p->restore();
    }
};

// Lets the source control object reach the rest of the IDE through an interface, so that it can
// save, reopen the project or close the viewer without dealing with widgets.
class TWidgetHost : public ISourceControlHost {
public:
    void SaveAll() override { MainServices().SaveAll(); }
    // Rebuilds the project file's path from folder and name: folder /work/demo with name demo
    // opens /work/demo/demo.kpr. With no project manager there is nothing to reopen and the call
    // does nothing.
    void ReopenProject() override {
        if (ProjectManager) MainServices().OpenProject(ProjectManager->ProjectFolder + "/" + ProjectManager->ProjectName + ".kpr");
    }
    void CloseChangeViewer() override { uGitDiffForm::CloseGitDiff(); }
};

// The name becomes the object name that TSourceControlForm::Button searches for, so it has to be
// unique within the form. The kind goes to the theme unchanged; in this form 1 is used for the
// main action of a page or section and 3 for the buttons that stop or abort something.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int kind = 0) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    uIDETheme::StyleButton(b, kind, false);
    return b;
}

// The common set-up of the lists. Editing is off, which leaves the double click free to open a
// diff or switch branch. The custom menu policy makes a right click emit
// customContextMenuRequested, so a list shows a menu only if a handler is connected to that
// signal. Selection is by single row unless the caller widens it, as the two status lists do.
QTreeView* MakeList(QWidget* parent, const QString& name) {
    auto* v = new QTreeView(parent);
    v->setObjectName(name);
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    v->setStyleSheet("QTreeView { background: #1a1c22; }");
    return v;
}

// The remote view's picture: a branch that leaves the line and joins it again.
QPixmap RepositoryLogo(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 64 by 64 grid and are multiplied by this factor. A size of 32
    // gives 0.5, so the 5-unit line becomes 2.5 pixels wide.
    const double s = size / 64.0;
    p.setBrush(QColor(0xE8, 0x5A, 0x3C));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2 * s, 2 * s, 60 * s, 60 * s), 12 * s, 12 * s);
    QPen line(Qt::white, 5 * s, Qt::SolidLine, Qt::RoundCap);
    p.setPen(line);
    p.drawLine(QPointF(22 * s, 14 * s), QPointF(22 * s, 50 * s));
    QPainterPath branch(QPointF(22 * s, 44 * s));
    branch.cubicTo(QPointF(22 * s, 30 * s), QPointF(42 * s, 34 * s), QPointF(42 * s, 22 * s));
    // drawPath also fills an open path with the current brush, which is still the background
    // colour, so it is switched off to leave just the stroke.
    p.setBrush(Qt::NoBrush);
    p.drawPath(branch);
    // Without a pen the dots keep their exact radius of 6 units; the thick line pen would make
    // them larger.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (const QPointF& c : {QPointF(22, 14), QPointF(22, 50), QPointF(42, 20)}) p.drawEllipse(c * s, 6 * s, 6 * s);
    return pixmap;
}

QLabel* Header(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}
}  // namespace

// The order matters. The host is set before anything can ask for it, build creates the widgets
// that showState writes to, and the signals are connected before Reload so that whatever it
// reports reaches the panel.
TSourceControlForm::TSourceControlForm(QWidget* parent) : QWidget(parent) {
    setObjectName("SourceControlForm");
    setWindowTitle("Version Control");
    control.SetHost(std::make_shared<TWidgetHost>());
    build();
    connect(&control, &TSourceControl::Changed, this, &TSourceControlForm::showState);
    connect(&control, &TSourceControl::BusyChanged, this, &TSourceControlForm::showState);
    // The typed message stays in the memo until this signal arrives, so a commit that is refused
    // does not cost the user the text.
    connect(&control, &TSourceControl::CommitSucceeded, this, [this] { commitMemo->clear(); });
    connect(&control, &TSourceControl::ShowDiff, this, [this](const TGitDiffRequest& r) {
        // Stays empty when the request does not allow a discard, and the viewer is then given an
        // empty function. Otherwise the path is read from the viewer at the moment of the click,
        // because the one window is reused and its file can change.
        std::function<void(TFormGitDiff*)> discard;
        if (r.CanDiscard) discard = [this](TFormGitDiff* viewer) { control.DiscardFile(viewer->FilePath()); };
        uGitDiffForm::ShowGitDiff(r, discard);
    });
    control.Reload();
}

TSourceControlForm::~TSourceControlForm() = default;

void TSourceControlForm::ReloadForProject() { control.ReloadForProject(); }

// Finds a button by object name at any depth, on hidden pages too. Gives null when no button has
// that name.
QPushButton* TSourceControlForm::Button(const QString& name) const { return findChild<QPushButton*>(name); }

// Creates all pages at once, not on first use. showState relies on this, since it updates widgets
// on every page whichever one is visible. The blank page is added first and is therefore the
// current one until showState chooses another.
void TSourceControlForm::build() {
    setStyleSheet("TSourceControlForm, QStackedWidget > QWidget { background: #262931; } "
                  "QLabel { color: #d6dae2; } QPlainTextEdit, QLineEdit, QComboBox { background: #3d4352; color: #d6dae2; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    views = new QStackedWidget(this);
    layout->addWidget(views);
    blankView = new QWidget(views);
    views->addWidget(blankView);
    views->addWidget(initView = buildInitView());
    views->addWidget(mainView = buildMainView());
    views->addWidget(remoteView = buildRemoteView());
    views->addWidget(historyView = buildHistoryView());
}

// The page offered before a repository exists. Its text and the button's enabled state are filled
// in later by showState.
QWidget* TSourceControlForm::buildInitView() {
    auto* w = new QWidget(views);
    w->setObjectName("pnlInitView");
    auto* v = new QVBoxLayout(w);
    v->addStretch();
    for (QLabel* l : {Header(w, "Version Control"), new QLabel("Git Repository", w)}) {
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
    }
    initText = new QLabel(w);
    initText->setAlignment(Qt::AlignCenter);
    initText->setWordWrap(true);
    v->addWidget(initText);
    btnInitRepo = MakeButton(w, "btnInitRepo", "Initialize Repository", 1);
    v->addWidget(btnInitRepo, 0, Qt::AlignCenter);
    v->addStretch();
    connect(btnInitRepo, &QPushButton::clicked, this, [this] { control.InitializeRepository(); });
    return w;
}

// Lays out the working page: branch and remote buttons, the merge bar, then a splitter with staged
// files, unstaged files, the commit message and the branch list. Buttons that showState enables,
// hides or renames are kept as members; the others are locals, owned by their parent widget. The
// connections come last, when all widgets they use exist.
QWidget* TSourceControlForm::buildMainView() {
    auto* w = new QWidget(views);
    w->setObjectName("pnlMainView");
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(4, 4, 4, 4);

    auto* row1 = new QHBoxLayout;
    cbBranches = new QComboBox(w);
    cbBranches->setObjectName("cbBranches");
    row1->addWidget(cbBranches, 1);
    auto* newBranch = MakeButton(w, "btnNewBranch", "New Branch");
    row1->addWidget(newBranch);
    v->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    btnFetch = MakeButton(w, "btnFetch", "Fetch");
    btnPull = MakeButton(w, "btnPull", "Pull");
    btnPush = MakeButton(w, "btnPush", "Push");
    btnGoHistory = MakeButton(w, "btnGoHistory", "History");
    auto* refresh = MakeButton(w, "btnRefresh", QString::fromUtf8("\u21BB"));
    refresh->setToolTip("Refresh");
    btnStop = MakeButton(w, "btnStop", "Stop", 3);
    btnStop->setToolTip("End the operation that is running");
    for (QPushButton* b : {btnFetch, btnPull, btnPush, btnGoHistory, refresh, btnStop}) row2->addWidget(b);
    busyLabel = new QLabel("Working...", w);
    busyLabel->setStyleSheet("color: #9aa0ae;");
    row2->addWidget(busyLabel);
    row2->addStretch();
    v->addLayout(row2);

    mergeBar = new QWidget(w);
    mergeBar->setObjectName("MergeBar");
    mergeBar->setStyleSheet("#MergeBar { background: #3b312d; }");
    mergeBar->setFixedHeight(62);
    auto* mb = new QVBoxLayout(mergeBar);
    mergeLabel = Header(mergeBar, "Merge in progress");
    mergeLabel->setStyleSheet("color: #e8b04a;");
    mb->addWidget(mergeLabel);
    auto* mbButtons = new QHBoxLayout;
    finishMerge = MakeButton(mergeBar, "FinishMergeButton", "Finish merge", 1);
    finishMerge->setToolTip("Commit the merge. Available when no file is left in conflict");
    auto* abortMerge = MakeButton(mergeBar, "AbortMergeButton", "Abort merge", 3);
    abortMerge->setToolTip("Undo the merge: everything goes back to how it was before it");
    mbButtons->addWidget(finishMerge);
    mbButtons->addWidget(abortMerge);
    mbButtons->addStretch();
    mb->addLayout(mbButtons);
    v->addWidget(mergeBar);

    auto* split = new QSplitter(Qt::Vertical, w);
    auto* stagedPart = new QWidget(split);
    auto* sv = new QVBoxLayout(stagedPart);
    sv->setContentsMargins(0, 0, 0, 0);
    auto* sh = new QHBoxLayout;
    sh->addWidget(Header(stagedPart, "Staged"));
    sh->addStretch();
    auto* unstage = MakeButton(stagedPart, "BCButton2", "Unstage");
    btnRemoteConfig = MakeButton(stagedPart, "btnRemoteConfig", "Remote Config");
    sh->addWidget(unstage);
    sh->addWidget(btnRemoteConfig);
    sv->addLayout(sh);
    lvStaged = MakeList(stagedPart, "lvStaged");
    lvStaged->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // setModel does not take ownership, so the proxy is given the form as its parent to be deleted
    // with it.
    lvStaged->setModel(new TColourProxy(&control.Staged, TGitStatusListModel::ColourRole, this));
    sv->addWidget(lvStaged);
    auto* unstagedPart = new QWidget(split);
    auto* uv = new QVBoxLayout(unstagedPart);
    uv->setContentsMargins(0, 0, 0, 0);
    auto* uh = new QHBoxLayout;
    uh->addWidget(Header(unstagedPart, "Unstaged"));
    uh->addStretch();
    auto* stageAll = MakeButton(unstagedPart, "btnStageAll", "Stage All");
    auto* stage = MakeButton(unstagedPart, "btnStageAll1", "Stage");
    uh->addWidget(stageAll);
    uh->addWidget(stage);
    uv->addLayout(uh);
    lvUnstaged = MakeList(unstagedPart, "lvUnstaged");
    lvUnstaged->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvUnstaged->setModel(new TColourProxy(&control.Unstaged, TGitStatusListModel::ColourRole, this));
    uv->addWidget(lvUnstaged);
    for (QTreeView* list : {lvStaged, lvUnstaged}) {
        // Must follow setModel: a header has no sections until the model supplies columns, and
        // resizing one that does not exist has no effect.
        list->header()->resizeSection(0, 250);
        connect(list, &QTreeView::customContextMenuRequested, this, [this, list](const QPoint& at) { statusMenu(list, at); });
        connect(list, &QTreeView::doubleClicked, this, [this, list] {
            // A double click works on the current row, and does nothing when that row is not
            // selected.
            if (const TGitStatusEntry* e = selectedEntry(list)) control.ShowChanges(*e);
        });
    }
    auto* commitPart = new QWidget(split);
    auto* cv = new QVBoxLayout(commitPart);
    cv->setContentsMargins(0, 0, 0, 0);
    commitMemo = new QPlainTextEdit(commitPart);
    commitMemo->setPlaceholderText("Briefly describe the changes made.");
    commitMemo->setObjectName("RichmemoCommitMsg");
    cv->addWidget(commitMemo);
    auto* commit = MakeButton(commitPart, "btnCommit", "Commit", 1);
    cv->addWidget(commit);
    lvBranches = MakeList(split, "lvBranches");
    lvBranches->setModel(&control.Branches);
    lvBranches->header()->resizeSection(0, 250);
    v->addWidget(split, 1);

    connect(newBranch, &QPushButton::clicked, this, [this] { control.NewBranch(); });
    connect(btnFetch, &QPushButton::clicked, this, [this] { control.Fetch(); });
    connect(btnPull, &QPushButton::clicked, this, [this] { control.Pull(); });
    connect(btnPush, &QPushButton::clicked, this, [this] { control.Push(); });
    connect(btnGoHistory, &QPushButton::clicked, this, [this] { control.ShowHistory(true); });
    connect(refresh, &QPushButton::clicked, this, [this] { control.Refresh(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { control.Stop(); });
    connect(finishMerge, &QPushButton::clicked, this, [this] { control.FinishMerge(); });
    connect(abortMerge, &QPushButton::clicked, this, [this] { control.AbortMerge(); });
    // Reads the selection at the time of the click. With nothing selected, an empty list of rows
    // is passed.
    connect(unstage, &QPushButton::clicked, this, [this] { control.Unstage(selectedRows(lvStaged)); });
    connect(stage, &QPushButton::clicked, this, [this] { control.Stage(selectedRows(lvUnstaged)); });
    connect(stageAll, &QPushButton::clicked, this, [this] { control.StageAll(); });
    connect(btnRemoteConfig, &QPushButton::clicked, this, [this] { control.ShowRemoteConfig(true); });
    // A false result moves the focus to the message so that the user can type one or correct it. A
    // true result does not clear the memo; that waits for CommitSucceeded.
    connect(commit, &QPushButton::clicked, this, [this] {
        if (!control.Commit(commitMemo->toPlainText())) commitMemo->setFocus();
    });
    // This signal also fires for changes made by code. While fillBranchCombo empties the combo,
    // the index becomes -1, whose missing item data reads as 0, and branch row 0 would look like
    // the user's choice. The filling flag keeps such changes away from the control object.
    connect(cbBranches, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling) control.ComboBranchChosen(cbBranches->itemData(index).toInt());
    });
    connect(lvBranches, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) { control.CheckoutRow(i.row()); });
    connect(lvBranches, &QTreeView::customContextMenuRequested, this, &TSourceControlForm::branchMenu);
    return w;
}

// The page for connecting a remote. Connect and Push passes the address as typed, without trimming
// or checking it here, and Cancel asks the control object to leave the page. The loading panel
// starts hidden and appears when showState finds a loading status.
QWidget* TSourceControlForm::buildRemoteView() {
    auto* w = new QWidget(views);
    w->setObjectName("pnlAddRemoteView");
    auto* v = new QVBoxLayout(w);
    v->addStretch();
    auto* logo = new QLabel(w);
    logo->setObjectName("imgLogoGit");
    logo->setPixmap(RepositoryLogo(64));
    logo->setAlignment(Qt::AlignCenter);
    v->addWidget(logo);
    for (QLabel* l : {Header(w, "Remote Repository Configuration"), new QLabel("Your local repository is not connected to ", w),
                      new QLabel(" a remote server.", w)}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        v->addWidget(l);
    }
    v->addWidget(new QLabel("Remote Repository URL", w));
    editRemoteURL = new QLineEdit(w);
    editRemoteURL->setObjectName("editRemoteURL");
    v->addWidget(editRemoteURL);
    auto* note = new QLabel("Ensure valid URL and write access", w);
    note->setStyleSheet("color: #9aa0ae;");
    v->addWidget(note);
    auto* buttons = new QHBoxLayout;
    auto* connectPush = MakeButton(w, "btnAddRemoteAndPush", "Connect and Push", 1);
    auto* cancel = MakeButton(w, "btnCancelRemoteConfig", "Cancel");
    buttons->addWidget(connectPush);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    // Shown while the remote is added and the first push runs.
    pnlLoading = new QWidget(w);
    pnlLoading->setObjectName("pnlLoading");
    auto* loading = new QVBoxLayout(pnlLoading);
    lblLoadingStatus = new QLabel("Loading...", pnlLoading);
    lblLoadingStatus->setObjectName("lblLoadingStatus");
    lblLoadingStatus->setAlignment(Qt::AlignCenter);
    auto* progress = new QProgressBar(pnlLoading);
    progress->setObjectName("pbLoading");
    progress->setRange(0, 0);  // a marquee: how long git takes is not known
    progress->setTextVisible(false);
    progress->setFixedHeight(14);
    loading->addWidget(lblLoadingStatus);
    loading->addWidget(progress);
    pnlLoading->hide();
    v->addWidget(pnlLoading);
    v->addStretch();
    connect(connectPush, &QPushButton::clicked, this, [this] { control.ConnectAndPush(editRemoteURL->text()); });
    connect(cancel, &QPushButton::clicked, this, [this] { control.ShowRemoteConfig(false); });
    return w;
}

// The commit list on top, with the details and changed files of the chosen commit below. Selecting
// a commit does not fill the lower parts directly: SelectCommit is told the row, and showState
// writes out the details the control object then holds.
QWidget* TSourceControlForm::buildHistoryView() {
    auto* w = new QWidget(views);
    w->setObjectName("pnlHistoryView");
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(4, 4, 4, 4);
    auto* head = new QHBoxLayout;
    auto* back = MakeButton(w, "btnShowChanges", "Back");
    head->addWidget(back);
    head->addWidget(Header(w, "Commit History"));
    lblBranchName = new QLabel("Branch: ", w);
    lblNumCommits = new QLabel("Total Commits: 0", w);
    head->addStretch();
    head->addWidget(lblBranchName);
    head->addWidget(lblNumCommits);
    v->addLayout(head);
    auto* split = new QSplitter(Qt::Vertical, w);
    vstHistory = MakeList(split, "vstHistory");
    vstHistory->setModel(&control.History);
    // The view does not take ownership of a delegate, so the list is made its parent. It serves
    // column 0 alone; the other columns keep the standard painting.
    vstHistory->setItemDelegateForColumn(0, new TLaneDelegate(vstHistory));
    // The ref names stay hidden until the user widens their column.
    vstHistory->header()->setMinimumSectionSize(0);
    const int widths[] = {50, 0, 350, 120, 150, 100};
    for (int c = 0; c < 6; ++c) vstHistory->header()->resizeSection(c, widths[c]);
    vstHistory->header()->setSectionsMovable(true);
    auto* details = new QSplitter(Qt::Vertical, split);
    memoCommitInfo = new QPlainTextEdit(details);
    memoCommitInfo->setObjectName("memoCommitInfo");
    memoCommitInfo->setReadOnly(true);
    lvChangedFiles = new QTreeWidget(details);
    lvChangedFiles->setObjectName("lvChangedFiles");
    lvChangedFiles->setRootIsDecorated(false);
    lvChangedFiles->setHeaderLabels({"File", "Status"});
    lvChangedFiles->header()->resizeSection(0, 250);
    v->addWidget(split, 1);
    connect(back, &QPushButton::clicked, this, [this] { control.ShowHistory(false); });
    // The selection model is created by setModel, so this must come after it. Setting another
    // model later would bring a new selection model and leave this connection on the old one. When
    // no row is current, the row passed on is -1.
    connect(vstHistory->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { control.SelectCommit(current.row()); });
    // Loads history in portions: reaching the bottom of the scroll range asks for more. As new
    // rows extend the range, the user has to scroll to the new bottom before the next request.
    connect(vstHistory->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == vstHistory->verticalScrollBar()->maximum()) control.LoadMoreHistory();
    });
    // The position in the list is the index of the change, because showState adds one item per
    // changed file in the order of ChangedFiles. Sorting or filtering the list would break that
    // match.
    connect(lvChangedFiles, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { control.ShowCommitChange(lvChangedFiles->indexOfTopLevelItem(item)); });
    return w;
}

// Rebuilds the combo from the branch model. Each item carries its row as data, which is what the
// change handler sends back. The filling flag covers the whole rebuild, since clearing, adding the
// first item and setting the current row can each emit an index change.
void TSourceControlForm::fillBranchCombo() {
    filling = true;
    cbBranches->clear();
    const auto& branches = control.Branches.Branches();
    for (int i = 0; i < int(branches.size()); ++i) cbBranches->addItem(branches[size_t(i)].DisplayName, i);
    cbBranches->setCurrentIndex(control.Branches.CurrentRow());
    filling = false;
}

// Copies the control object's whole state into the widgets, and runs for both Changed and
// BusyChanged. It can run often, so it leaves the commit message and the remote address alone;
// text being typed there is not lost. The commit details and changed files are rewritten each
// time, which drops any selection in them.
void TSourceControlForm::showState() {
    switch (control.View()) {
    case TSourceControl::vBlank: views->setCurrentWidget(blankView); break;
    case TSourceControl::vInit: views->setCurrentWidget(initView); break;
    case TSourceControl::vMain: views->setCurrentWidget(mainView); break;
    case TSourceControl::vAddRemote: views->setCurrentWidget(remoteView); break;
    case TSourceControl::vHistory: views->setCurrentWidget(historyView); break;
    }
    initText->setText(control.InitText());
    btnInitRepo->setEnabled(control.InitEnabled());
    // The remote commands and the remote set-up button are opposites: with a remote the first
    // three are enabled and the set-up button is hidden, without one it is the other way round.
    for (QPushButton* b : {btnFetch, btnPull, btnPush}) b->setEnabled(control.HasRemote());
    btnRemoteConfig->setVisible(!control.HasRemote());
    btnStop->setVisible(control.OperationRunning());
    busyLabel->setVisible(control.Busy());
    mergeBar->setVisible(control.MergeBarVisible());
    mergeLabel->setText(control.MergeLabel());
    finishMerge->setEnabled(control.FinishMergeEnabled());
    btnGoHistory->setText(control.HistoryButtonCaption());
    btnGoHistory->setEnabled(control.HistoryButtonEnabled());
    lblBranchName->setText(control.BranchLabel());
    lblNumCommits->setText(control.CommitsLabel());
    lblLoadingStatus->setText(control.LoadingStatus().isEmpty() ? QString("Loading...") : control.LoadingStatus());
    // The loading status doubles as the switch for the panel: any text shows it, an empty text
    // hides it.
    pnlLoading->setVisible(!control.LoadingStatus().isEmpty());
    memoCommitInfo->setPlainText(control.CommitDetails().join('\n'));
    lvChangedFiles->clear();
    for (const TGitFileChange& c : control.ChangedFiles())
        lvChangedFiles->addTopLevelItem(new QTreeWidgetItem({c.Path, uGitManager::GitFileStatusText(c.Status)}));
    // Refills only when the number of branches or the current row differs. This also undoes a
    // choice that did not take effect: if the user picked row 2 but the control object still
    // reports row 0, the next update puts the combo back on 0.
    if (cbBranches->count() != int(control.Branches.Branches().size()) ||
        cbBranches->currentIndex() != control.Branches.CurrentRow())
        fillBranchCombo();
}

// Gives the selected rows in ascending order; the selection model returns them in no order a
// caller could rely on. The numbers hold for the source models too, as the colour proxy keeps rows
// unchanged.
std::vector<int> TSourceControlForm::selectedRows(QTreeView* list) const {
    std::vector<int> rows;
    for (const QModelIndex& i : list->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Gives the entry of the current row, or null if there is none. The pointer leads into the model's
// own row, so it must not be kept across a refresh; statusMenu copies the entry for that reason.
const TGitStatusEntry* TSourceControlForm::selectedEntry(QTreeView* list) const {
    const QModelIndex i = list->currentIndex();
    // A row can stay current after its selection is removed, for example by a Ctrl click, so being
    // current is not enough.
    if (!i.isValid() || !list->selectionModel()->isRowSelected(i.row(), {})) return nullptr;
    // Any list other than the staged one is taken to be the unstaged one, so this must be called
    // with one of those two.
    const TGitStatusListModel& model = list == lvStaged ? control.Staged : control.Unstaged;
    const TGitStatusRow* r = model.Row(i.row());
    return r ? &r->Entry : nullptr;
}

// Serves both status lists. Stage and Unstage act on the whole selection of their own list,
// whichever list was clicked, while the other commands act on the single current entry.
void TSourceControlForm::statusMenu(QTreeView* list, const QPoint& at) {
    const TGitStatusEntry* e = selectedEntry(list);
    // The menu runs its own event loop, in which the model can be refreshed, so the actions
    // capture a copy. With no entry the copy is a default one, and the commands that would use it
    // are disabled or not added.
    const TGitStatusEntry entry = e ? *e : TGitStatusEntry{};
    const bool has = e != nullptr;
    QMenu menu(this);
    QAction* show = menu.addAction("Show changes", this, [this, entry] { control.ShowChanges(entry); });
    show->setEnabled(has && uGitStatusList::HasChanges(&entry));
    menu.addSeparator();
    menu.addAction("Stage", this, [this] { control.Stage(selectedRows(lvUnstaged)); });
    menu.addAction("Unstage", this, [this] { control.Unstage(selectedRows(lvStaged)); });
    QAction* discard = menu.addAction("Discard changes...", this, [this, entry] { control.DiscardFile(entry.Path); });
    discard->setEnabled(has && uGitStatusList::CanDiscard(&entry));
    if (has && uGitStatusList::IsConflict(&entry)) {
        menu.addSeparator();
        // Choosing a side needs a merge in progress, so both commands are greyed out while the
        // merge bar is hidden. Mark as resolved stays available for any conflicted file.
        const bool canKeep = control.MergeBarVisible();
        menu.addAction("Keep mine", this, [this, entry] { control.KeepSide(entry, true); })->setEnabled(canKeep);
        menu.addAction("Keep theirs", this, [this, entry] { control.KeepSide(entry, false); })->setEnabled(canKeep);
        menu.addAction("Mark as resolved", this, [this, entry] { control.MarkResolved(entry); });
    }
    // The position arrives in viewport coordinates, which exclude the header, so it is the
    // viewport that converts it to the screen.
    menu.exec(list->viewport()->mapToGlobal(at));
}

// Acts on the row under the pointer, not on the current one. A right click below the last branch
// finds no row and opens no menu.
void TSourceControlForm::branchMenu(const QPoint& at) {
    const QModelIndex i = lvBranches->indexAt(at);
    if (!i.isValid()) return;
    const int row = i.row();
    QMenu menu(this);
    menu.addAction("Switch to this branch (checkout)", this, [this, row] { control.CheckoutRow(row); });
    menu.addSeparator();
    menu.addAction("Merge into current branch...", this, [this, row] { control.MergeBranch(row); });
    menu.addSeparator();
    menu.addAction("Delete local branch...", this, [this, row] { control.DeleteLocalBranch(row); });
    menu.addAction("Delete remote branch...", this, [this, row] { control.DeleteRemoteBranch(row); });
    menu.exec(lvBranches->viewport()->mapToGlobal(at));
}
