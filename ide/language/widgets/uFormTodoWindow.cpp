#include "language/widgets/uFormTodoWindow.h"

#include "shell/widgets/uDataModule.h"
#include "shell/widgets/uIDEThemeWidgets.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <map>

namespace {
// Each row carries its place: node id, line (0 on a file row), column.
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kLineRole = Qt::UserRole + 2;
constexpr int kColumnRole = Qt::UserRole + 3;
constexpr int kFileImage = 9, kRefreshImage = 10;

// A picture of the window's image list; none before the icons are loaded.
QIcon image(int index) {
    if (!DataModule1 || index < 0 || index >= DataModule1->TodoImageList.size()) return {};
    return QIcon(DataModule1->TodoImageList[index]);
}
}  // namespace

TFormTodoWindow::TFormTodoWindow(TTodoManager& manager, QWidget* parent) : QWidget(parent), Manager(manager) {
    setObjectName("FormTodoWindow");
    setWindowTitle("Tasks Manager");
    resize(438, 500);
    setStyleSheet("TFormTodoWindow { background: #262931; color: #D6DAE2; }");
    BCButton1 = new QToolButton(this);
    BCButton1->setText("Refresh");
    BCButton1->setFixedSize(154, 41);
    BCButton1->setStyleSheet("QToolButton { font-weight: bold; background: #454C5C; color: #D6DAE2; }"
                             "QToolButton:hover { background: #687186; } QToolButton:pressed { background: #1A63A6; }");
    BCButton1->setIcon(image(kRefreshImage));
    BCButton1->setIconSize(QSize(20, 20));
    BCButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 4);
    bar->setSpacing(4);
    for (int t = 0; t < kTodoTagCount; ++t) {
        auto* b = new QToolButton(this);
        b->setFixedSize(28, 28);
        b->setToolTip(QString::fromStdString(TTodoManager::TagName(t)));
        b->setIcon(image(TTodoManager::TagImageIndex(t)));
        b->setIconSize(QSize(20, 20));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setCheckable(true);
        Buttons[t] = b;
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, t] { ToggleTag(static_cast<TTodoTag>(t)); });
        Restyle(static_cast<TTodoTag>(t));
    }
    bar->addStretch();
    TreeViewTodos = new QTreeView(this);
    Model_ = new QStandardItemModel(this);
    TreeViewTodos->setModel(Model_);
    TreeViewTodos->setHeaderHidden(true);
    TreeViewTodos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewTodos->setStyleSheet("QTreeView { background: #1A1C22; color: #D6DAE2; }");
    StatusLabel = new QLabel(this);
    StatusLabel->setAlignment(Qt::AlignCenter);
    StatusLabel->setFixedHeight(36);
    StatusLabel->setStyleSheet("QLabel { background: #1E2027; color: #D6DAE2; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BCButton1);
    layout->addLayout(bar);
    layout->addWidget(TreeViewTodos);
    layout->addWidget(StatusLabel);
    connect(BCButton1, &QToolButton::clicked, this, &TFormTodoWindow::RefreshTodos);
    connect(TreeViewTodos, &QTreeView::doubleClicked, this, &TFormTodoWindow::OpenRow);
}

void TFormTodoWindow::Restyle(TTodoTag tag) {
    const bool active = Visible.count(tag) > 0;
    Buttons[tag]->setChecked(active);
    uIDETheme::StyleButton(Buttons[tag], 4, active);
}

void TFormTodoWindow::RefreshTodos() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    Manager.Refresh(Sources ? Sources() : std::vector<TTodoSource>{});
    StatusLabel->setText(QString::fromStdString(Manager.StatusLine()));
    Refill();
}

void TFormTodoWindow::ToggleTag(TTodoTag tag) {
    if (!Visible.erase(tag)) Visible.insert(tag);
    Restyle(tag);
    Refill();
}

void TFormTodoWindow::Refill() {
    Model_->clear();
    std::map<std::string, QStandardItem*> files;
    for (const TTodoRecord& r : Manager.FilterByTags(Visible)) {
        QStandardItem*& file = files[r.FileName];
        if (!file) {
            file = new QStandardItem(image(kFileImage), QFileInfo(QString::fromStdString(r.FileName)).fileName());
            file->setData(r.NodeId, kNodeRole);
            file->setData(0, kLineRole);
            Model_->appendRow(file);
        }
        const QString word = QString::fromStdString(TTodoManager::TagName(r.Tag));
        const QString text = r.Message.empty() ? QString("[%1] Line %2").arg(word).arg(r.Line)
                                               : QString("[%1] Line %2: %3").arg(word).arg(r.Line).arg(QString::fromStdString(r.Message));
        auto* row = new QStandardItem(image(TTodoManager::TagImageIndex(r.Tag)), text);
        row->setData(r.NodeId, kNodeRole);
        row->setData(r.Line, kLineRole);
        row->setData(r.Column, kColumnRole);
        file->appendRow(row);
    }
    for (int i = 0; i < Model_->rowCount(); ++i) TreeViewTodos->expand(Model_->index(i, 0));
}

void TFormTodoWindow::OpenRow(const QModelIndex& index) {
    if (!index.isValid() || !OnOpen) return;
    OnOpen(index.data(kNodeRole).toInt(), index.data(kLineRole).toInt(), index.data(kColumnRole).toInt());
}
