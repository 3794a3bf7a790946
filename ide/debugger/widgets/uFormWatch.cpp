/*
 * Builds the watch window and joins three parties: the edit line and buttons, the tree manager
 * that serves as the view's model, and the debugger session that it registers with as watch sink.
 * An expression goes from the edit line or from the public entry point through one private add
 * step into the tree, which works on the watch list owned by the window. Replies from the debugger
 * arrive through the sink methods and are handed to the tree unread. The page size is not stored
 * anywhere: the tree asks for it through a callback that reads the combo box. The session may be
 * null, so it is tested before each direct use here.
 */
#include "debugger/widgets/uFormWatch.h"

#include "debugger/widgets/uWatchTreeDelegate.h"
#include "shell/IdeServices.h"
#include "shell/uDataModuleFiles.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// The button belongs to the parent given, so the caller keeps a plain pointer. The icon is looked
// up from the application's own directory, not the working directory.
QToolButton* imageButton(QWidget* parent, const QString& icon, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon(uDataModuleFiles::IconPath(QCoreApplication::applicationDirPath(), icon)));
    button->setIconSize(QSize(28, 28));
    button->setFixedSize(44, 40);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setStyleSheet("QToolButton { background: transparent; border: none; border-radius: 3px; }"
                          "QToolButton:hover { background: #454C5C; }"
                          "QToolButton:pressed { background: #1A63A6; }");
    return button;
}

QFont monospaced() {
    QFont font("DejaVu Sans Mono");
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(17);
    return font;
}
}  // namespace

TFormWatch::TFormWatch(TDebugManager* s, QWidget* parent) : QWidget(parent), session(s) {
    setObjectName("FormWatch");
    setWindowTitle("Watch");
    resize(786, 450);
    setStyleSheet("TFormWatch, QWidget#WatchTop { background: #262931; color: #D6DAE2; }"
                  "QWidget#WatchBottom { background: #1E2027; }");
    setAutoFillBackground(true);

    auto* top = new QWidget(this);
    top->setObjectName("WatchTop");
    top->setFixedHeight(56);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(16, 8, 8, 8);
    topLayout->setSpacing(12);
    auto* add = imageButton(top, "Code File_48px.png", "Add the expression to the watch list");
    auto* remove = imageButton(top, "Close Window_48px.png", "Delete the selected watch");
    auto* refresh = imageButton(top, "Refresh_28px.png", "Refresh the selected watch");
    add->setObjectName("btNewWacht");
    remove->setObjectName("btDeleteWacht");
    refresh->setObjectName("btRefreshWacht1");
    edit = new QLineEdit(top);
    edit->setPlaceholderText("New Variable...");
    edit->setObjectName("Edit1");
    edit->setFont(monospaced());
    edit->setFrame(false);
    edit->setStyleSheet("background: #3D4352; color: #D6DAE2;");
    auto* label = new QLabel("Items/page:", top);
    label->setStyleSheet("color: #9AA0AE;");
    pageSizeBox = new QComboBox(top);
    pageSizeBox->setObjectName("cbPageSize");
    pageSizeBox->addItems({"10", "20", "50", "100"});
    pageSizeBox->setCurrentIndex(0);
    pageSizeBox->setFixedSize(85, 28);
    pageSizeBox->setStyleSheet("background: #3D4352; color: #D6DAE2;");
    topLayout->addWidget(add);
    topLayout->addWidget(remove);
    topLayout->addWidget(refresh);
    topLayout->addSpacing(24);
    topLayout->addWidget(edit, 1);
    topLayout->addWidget(label);
    topLayout->addWidget(pageSizeBox);

    tree = std::make_unique<TWatchTreeManager>(model, session);
    // The tree asks for the size whenever it needs one, so a new choice in the box has to be
    // followed by a rebuild but not by a setter.
    tree->PageSizeSource = [this] { return PageSize(); };
    view = new QTreeView(this);
    view->setObjectName("LazVirtualStringTree1");
    view->setModel(tree.get());
    // The delegate holds a reference to the tree and is owned by the view.
    view->setItemDelegate(new TWatchTreeDelegate(*tree, view));
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAllColumnsShowFocus(true);
    view->header()->setStretchLastSection(false);
    view->setColumnWidth(0, 150);
    view->setColumnWidth(1, 350);
    view->setColumnWidth(2, 100);
    view->setColumnWidth(3, 100);
    view->setStyleSheet("QTreeView { background: #1A1C22; color: #D6DAE2; gridline-color: #3C4250; }"
                        "QTreeView::item:selected { background: #2F3B52; }");
    // The view has already opened the row when this runs. If the tree does not hold it as expanded
    // and refuses to expand it, the view is closed again. That collapse raises the collapsed
    // signal below, so the tree's Collapse is also called for a row that never opened there.
    connect(view, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!tree->IsExpanded(index) && !tree->Expand(index)) view->collapse(index);
    });
    connect(view, &QTreeView::collapsed, this, [this](const QModelIndex& index) { tree->Collapse(index); });

    auto* bottom = new QWidget(this);
    bottom->setObjectName("WatchBottom");
    bottom->setFixedHeight(31);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(8, 0, 8, 0);
    countLabel = new QLabel(bottom);
    countLabel->setObjectName("Label1");
    countLabel->setFont(monospaced());
    countLabel->setStyleSheet("color: #9AA0AE;");
    bottomLayout->addWidget(countLabel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(view, 1);
    layout->addWidget(bottom);
    updateCount();

    connect(add, &QToolButton::clicked, this, [this] { btNewWachtClick(); });
    connect(remove, &QToolButton::clicked, this, [this] { btDeleteWachtClick(); });
    connect(refresh, &QToolButton::clicked, this, [this] { btRefreshWacht1Click(); });
    connect(edit, &QLineEdit::returnPressed, this, [this] { btNewWachtClick(); });
    connect(pageSizeBox, &QComboBox::currentIndexChanged, this, [this] { cbPageSizeChange(); });
    // Registered last, when the tree, the view and the count label exist, because the sink methods
    // use them.
    if (session) session->SetWatchSink(this);
}

// The session must let go of the sink before the window is gone. The tree is a member and is
// destroyed before the QWidget base deletes its child view, so the view drops its model first.
TFormWatch::~TFormWatch() {
    if (session) session->SetWatchSink(nullptr);
    view->setModel(nullptr);
}

// A text that is no positive number gives 10, so a caller never receives zero or a negative page
// size.
std::int32_t TFormWatch::PageSize() const {
    bool ok = false;
    const int n = pageSizeBox->currentText().toInt(&ok);
    return ok && n > 0 ? n : 10;
}

// True means the watch was added. A refusal shows a message if the text is already in the list; an
// empty text or any other refusal returns false without one.
bool TFormWatch::add(const QString& text) {
    if (text.isEmpty()) return false;
    if (tree->AddWatch(text, uWatchExpression::Parse(text))) {
        updateCount();
        return true;
    }
    if (model.IndexOf(text) >= 0) {
        uDialogs::ShowMessage("Watch Variable", QString("The variable \"%1\" is already in the watch list.").arg(text),
                              TMsgDlgType::mtInformation);
    }
    return false;
}

// Trimming is used here just to reject blank text; the expression itself is passed on with its
// spaces, unlike one typed into the edit line.
void TFormWatch::AddWatch(const QString& text) {
    if (text.trimmed().isEmpty()) return;
    add(text);
}

void TFormWatch::btNewWachtClick() {
    // A refused expression stays in the edit line so that it can be corrected.
    if (add(edit->text().trimmed())) edit->clear();
    edit->setFocus();
}

void TFormWatch::btDeleteWachtClick() {
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    // One row goes per click, the first of the selection. The count is refreshed even if nothing
    // was selected.
    if (!selected.isEmpty()) tree->DeleteRow(selected.first());
    updateCount();
}

void TFormWatch::btRefreshWacht1Click() {
    // Values come from a running session, so without one the user is told and the tree is left
    // alone.
    if (!session || !session->DebugActive()) {
        uDialogs::ShowMessage("Watch", "There is no active debugging session to refresh the variable.",
                              TMsgDlgType::mtInformation);
        return;
    }
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    if (!selected.isEmpty()) tree->RefreshRow(selected.first());
}

// The new size is not passed along: the tree fetches it through PageSizeSource.
void TFormWatch::cbPageSizeChange() { tree->Rebuild(); }

void TFormWatch::RefreshWatches() {
    tree->RefreshAll();
    updateCount();
}

void TFormWatch::HandleEvaluationResult(const QByteArray& text) { tree->HandleEvaluationResult(text); }
void TFormWatch::HandleCollectionPage(const QByteArray& text) { tree->HandlePage(text); }
void TFormWatch::HandleEvaluationError(const QByteArray& text) { tree->HandleEvaluationError(text); }

void TFormWatch::updateCount() { countLabel->setText("Variables: " + QString::number(model.Count())); }
