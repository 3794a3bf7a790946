/*
 * Shows the project's files as a tree with a filter, a main file choice, a tool bar and a context
 * menu. The model holds the rows, Commands carries out actions on them, and the window ties both
 * to the view: signals from Commands and the model come back as repaints, selections and
 * refreshes. Rows and project nodes are matched by their numeric id, and Commands.SelectedId is
 * the selection the menu acts on. After a rebuild or a filter change, applyRowStates must copy the
 * rows' hidden and expanded flags to the view.
 */
#include "shell/widgets/uExplorerForm.h"
#include "shell/ProjectPaths.h"

#include "shell/uAssetEditorServices.h"
#include "shell/uEditorHub.h"
#include "shell/uIdeSubsystem.h"
#include "shell/widgets/uIDEThemeWidgets.h"
#include "shell/uProjectManager.h"
#include "shell/widgets/uDataModule.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDrag>
#include <QFormLayout>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

TFormExplorer* FormExplorer = nullptr;

namespace {
// Marks a drag that started in this tree; its data is the row's id as decimal text.
const char* const kDragMime = "application/x-kivo-explorer-row";

QColor qc(TColor c) { return uIDETheme::ToQColor(c); }

// Paints a whole row itself without calling the base class, so selection, colours, picture, main
// file dot and text all come from here. What it draws is read from the model's roles; the pictures
// belong to the form.
class TExplorerDelegate : public QStyledItemDelegate {
public:
    explicit TExplorerDelegate(TFormExplorer& f) : QStyledItemDelegate(&f), form(f) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The first column needs 60 more pixels for the picture and the dot that the base class
        // knows nothing of, and 26 is the least height that gives a 24 pixel picture a margin.
        return {size.width() + (index.column() == 0 ? 60 : 0), std::max(size.height(), 26)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const bool main = index.data(TExplorerTreeModel::MainRole).toBool();
        const int kind = index.data(TExplorerTreeModel::KindRole).toInt();
        QRect r = option.rect;
        p->save();
        if (selected) p->fillRect(r, qc(uExplorer::SelectedRowColor));
        // The main file's colour wins over the white of a selected row, so it can still be told
        // apart while selected.
        QColor text = main ? qc(uExplorer::MainFileColor)
                           : selected ? QColor(Qt::white) : qc(uExplorer::TextColorFor(kind));
        QFont font = option.font;
        if (main) font.setBold(true);
        int x = r.left() + 2;
        if (index.column() == 0) {
            const int icon = index.data(TExplorerTreeModel::IconRole).toInt();
            const int y = r.top() + (r.height() - 24) / 2;
            if (kind == pntImage) {
                // The thumbnail stands where the icon would.
                const int thumb = form.GetThumbnailIndex(index.data(TExplorerTreeModel::IdRole).toInt());
                // A thumbnail index of -1 means the picture could not be read; the general image
                // icon takes its place. The call may add to ImageList2, so the reference is taken
                // after it.
                const QPixmap& pic = thumb >= 0 ? form.ImageList2[thumb] : form.ImageList1[8];
                p->drawPixmap(std::max(x, r.left() + 4), y, pic);
                x += 30;
            } else if (icon >= 0 && icon < form.ImageList1.size()) {
                p->drawPixmap(x, y, form.ImageList1[icon]);
                x += 28;
            }
            if (main) {
                // In a row starting at 0, x is 2, then 30 after an icon. The dot is drawn at 33
                // and moves x to 46, so the text starts at 48.
                const int dy = r.top() + (r.height() - 9) / 2;
                p->setRenderHint(QPainter::Antialiasing);
                p->setPen(qc(uExplorer::MainFileDotOutline));
                p->setBrush(qc(uExplorer::MainFileColor));
                p->drawEllipse(QRect(x + 3, dy, 9, 9));
                x += 16;
            }
        }
        p->setFont(font);
        p->setPen(text);
        const QRect textRect(x + 2, r.top(), r.right() - x - 2, r.height());
        const Qt::Alignment align = Qt::AlignVCenter | (index.column() == 1 ? Qt::AlignRight : Qt::AlignLeft);
        p->drawText(textRect.adjusted(0, 0, index.column() == 1 ? -6 : 0, 0), align,
                    option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
        p->restore();
    }

private:
    TFormExplorer& form;
};

// Paints the column titles in the IDE's colours, with a line below and at the right of each
// section.
class TExplorerHeader : public QHeaderView {
public:
    explicit TExplorerHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* p, const QRect& rect, int section) const override {
        p->save();
        p->fillRect(rect, qc(uExplorer::HeaderBackground));
        p->setPen(qc(uExplorer::TreeLines));
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->setPen(qc(0xE2DAD6));
        p->drawText(rect.adjusted(6, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    model() ? model()->headerData(section, Qt::Horizontal).toString() : QString());
        p->restore();
    }
};

// Stretches the picture over the full square whatever its shape. A null picture gives a
// transparent square, so that list positions stay filled.
QPixmap fitted(const QPixmap& source, int size) {
    QPixmap out(size, size);
    out.fill(Qt::transparent);
    if (source.isNull()) return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRect(0, 0, size, size), source);
    return out;
}

// The shapes have fixed coordinates laid out for 24 pixels: size changes the canvas and does not
// scale the note.
QPixmap musicNote(int size) {
    QPixmap out(size, size);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(qc(0xDDA0FF));
    p.drawEllipse(QRectF(3, 15, 8, 6));
    p.drawEllipse(QRectF(13, 13, 8, 6));
    p.drawRect(QRectF(9, 4, 2, 14));
    p.drawRect(QRectF(19, 2, 2, 14));
    p.drawRect(QRectF(9, 3, 12, 3));
    return out;
}

// The "Delete File" button's picture: a waste bin with its lid.
QPixmap wasteBin(int size) {
    QPixmap out(size, size);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(qc(0x727AE0));
    p.drawRect(QRectF(9, 2, 6, 2));
    p.drawRoundedRect(QRectF(4, 4, 16, 3), 1, 1);
    p.drawRoundedRect(QRectF(6, 8, 12, 14), 2, 2);
    p.setBrush(qc(0x312926));
    // The three slits are drawn over the bin in the window's background colour, so they look cut
    // out.
    for (qreal x : {8.5, 11.0, 13.5}) p.drawRect(QRectF(x, 10, 1.6, 10));
    return out;
}
}  // namespace

// The hook runs before the list opens, so entries it refills are the ones the user sees.
void TMainFileCombo::showPopup() {
    if (BeforePopup) BeforePopup();
    QComboBox::showPopup();
}

// ---- the tree view ----

TExplorerTreeView::TExplorerTreeView(TFormExplorer& f) : QTreeView(&f), form(f) {
    setObjectName("VST");
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row and use that height for the rest, so the delegate must not
    // give rows different heights.
    setUniformRowHeights(true);
}

// A press on empty space clears the selection, which leaves the menu with nothing to act on. A
// right press selects the row and stops there, so it never reaches the base class and cannot begin
// a drag.
void TExplorerTreeView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!at.isValid()) {
        clearSelection();
        form.SelectRow({});
        return;
    }
    if (event->button() == Qt::RightButton) {
        // The context menu acts on the row under the pointer.
        form.SelectRow(at);
        return;
    }
    QTreeView::mousePressEvent(event);
}

// Replaces the base class's drag, which would remove the source row after a move. exec returns
// when the drag is over, so DraggedNode is set just for that time.
void TExplorerTreeView::startDrag(Qt::DropActions) {
    const QModelIndex row = currentIndex();
    TProjectNode* node = ProjectManager ? ProjectManager->FindNodeById(row.data(TExplorerTreeModel::IdRole).toInt())
                                        : nullptr;
    // The range test relies on the order of the node types: a type added between pntCode and
    // pntScene counts as draggable content too.
    form.DraggedNode = node && node->NodeType >= pntCode && node->NodeType <= pntScene ? node : nullptr;
    if (row.isValid()) {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setData(kDragMime, QByteArray::number(row.data(TExplorerTreeModel::IdRole).toInt()));
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
    }
    form.DraggedNode = nullptr;
}

// Splits the row into three bands. A row 26 high has a margin of 6: with its top at 100, y from
// 100 to 105 is above, 106 to 119 onto, and 120 to 125 below. The margin is at least 2, so that
// low rows keep all the edges reachable.
TDropMode TExplorerTreeView::DropModeAt(const QPoint& pos, const QModelIndex& target) const {
    const QRect r = visualRect(target);
    const int margin = std::max(2, r.height() / 4);
    if (pos.y() < r.top() + margin) return TDropMode::Above;
    if (pos.y() > r.bottom() - margin) return TDropMode::Below;
    return TDropMode::Onto;
}

// Decides for both the hover and the drop, so a place shown as allowed is judged by the same rule
// when the button is let go. The three results are filled in just before CanDrop is asked; after
// an earlier refusal they keep the caller's values.
bool TExplorerTreeView::acceptable(QDropEvent* event, std::int32_t& dragged, std::int32_t& target,
                                   TDropMode& mode) const {
    // Only rows of this tree move; every other source is refused.
    if (event->source() != this || !event->mimeData()->hasFormat(kDragMime)) return false;
    const QPoint pos = event->position().toPoint();
    const QModelIndex at = indexAt(pos);
    if (!at.isValid() || !currentIndex().isValid()) return false;
    dragged = event->mimeData()->data(kDragMime).toInt();
    target = at.data(TExplorerTreeModel::IdRole).toInt();
    mode = DropModeAt(pos, at);
    return form.Commands.CanDrop(dragged, target, mode);
}

// Checks the source alone; whether a given row accepts the drop is answered during the moves that
// follow.
void TExplorerTreeView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this) event->acceptProposedAction();
    else event->ignore();
}

void TExplorerTreeView::dragMoveEvent(QDragMoveEvent* event) {
    std::int32_t dragged = -1, target = -1;
    TDropMode mode = TDropMode::Onto;
    if (acceptable(event, dragged, target, mode)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TExplorerTreeView::dropEvent(QDropEvent* event) {
    std::int32_t dragged = -1, target = -1;
    TDropMode mode = TDropMode::Onto;
    if (!acceptable(event, dragged, target, mode)) {
        event->ignore();
        return;
    }
    // The model moves the row itself: the view must not remove the source.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    form.Commands.Drop(dragged, target, mode);
}

// ---- the window ----

TFormExplorer::TFormExplorer(QWidget* parent) : QWidget(parent), Commands(Model) {
    // The newest window becomes the shared one; the destructor clears the pointer only if it still
    // points to the window being destroyed.
    FormExplorer = this;
    setObjectName("FormExplorer");
    setWindowTitle("Explorer");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, qc(0x312926));
    pal.setColor(QPalette::WindowText, qc(0xE2DAD6));
    setPalette(pal);
    // Must come before the tool bar and the menu, which take their icons from ImageList1 by
    // position.
    buildImageList();
    // Kept as a replaceable function whose result tells whether the folder could be opened.
    OpenFileManager = [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    btnToolBar = new QWidget(this);
    btnToolBar->setObjectName("btnToolBar");
    btnToolBar->setFixedHeight(56);
    auto* bar = new QHBoxLayout(btnToolBar);
    bar->setContentsMargins(6, 8, 6, 8);
    bar->setSpacing(2);
    // One row per button: the object name ToolButton looks it up by, the hint, the position in
    // ImageList1 and the click handler.
    const struct {
        const char* name;
        const char* hint;
        int icon;
        void (TFormExplorer::*click)();
    } tools[] = {
        {"btnNewCode", "New Source Code", 0, &TFormExplorer::btnNewCodeClick},
        {"btnNewImage", "Import Image", 8, &TFormExplorer::btnNewImageClick},
        {"btnNewSprite", "New Sprite", 9, &TFormExplorer::btnNewSpriteClick},
        {"btnNewMusic", "New Music", 16, &TFormExplorer::btnNewMusicClick},
        {"btnNewTilemap", "New TileMap", 6, &TFormExplorer::btnNewTilemapClick},
        {"btnNewScene", "New Scene", 17, &TFormExplorer::btnNewSceneClick},
        {"btnNewFolder", "New Folder", 3, &TFormExplorer::btnNewFolderClick},
        {"btnDeleteFile", "Delete File", 4, &TFormExplorer::btnDeleteFileClick},
    };
    for (const auto& t : tools) {
        auto* b = new QToolButton(btnToolBar);
        b->setObjectName(t.name);
        b->setToolTip(t.hint);
        b->setFixedSize(40, 40);
        b->setIconSize(QSize(24, 24));
        b->setIcon(QIcon(ImageList1[t.icon]));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, t.click);
        bar->addWidget(b);
    }
    bar->addStretch();
    layout->addWidget(btnToolBar);

    auto* pnTop = new QWidget(this);
    pnTop->setObjectName("pnTop");
    auto* top = new QFormLayout(pnTop);
    top->setContentsMargins(8, 4, 8, 4);
    top->setSpacing(3);
    auto* projectLabel = new QLabel("Project:", pnTop);
    EditProjectName = new QLineEdit(pnTop);
    EditProjectName->setObjectName("EditProjectName");
    EditProjectName->setReadOnly(true);
    QFont bold("DejaVu Sans");
    bold.setPixelSize(20);
    bold.setBold(true);
    EditProjectName->setFont(bold);
    auto* mainLabel = new QLabel("Main File:", pnTop);
    cbMainCodeSelect = new TMainFileCombo(pnTop);
    cbMainCodeSelect->setObjectName("cbMainCodeSelect");
    // The entries are gathered anew when the list opens, so files added or renamed since then
    // appear.
    cbMainCodeSelect->BeforePopup = [this] { FillMainFileCombo(); };
    // activated is sent for a choice by the user and not for setCurrentIndex, so refilling or
    // presetting the combo does not write to the project.
    connect(cbMainCodeSelect, &QComboBox::activated, this, &TFormExplorer::cbMainCodeSelectSelect);
    auto* outputLabel = new QLabel("Output:", pnTop);
    edOuputKivo = new QLineEdit(pnTop);
    edOuputKivo->setObjectName("edOuputKivo");
    edOuputKivo->setAlignment(Qt::AlignCenter);
    top->addRow(projectLabel, EditProjectName);
    top->addRow(mainLabel, cbMainCodeSelect);
    top->addRow(outputLabel, edOuputKivo);
    layout->addWidget(pnTop);

    auto* pnVST = new QWidget(this);
    pnVST->setObjectName("pnVST");
    auto* vst = new QVBoxLayout(pnVST);
    vst->setContentsMargins(0, 0, 0, 0);
    vst->setSpacing(2);
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(8, 0, 8, 0);
    filterRow->addWidget(new QLabel("Filter:", pnVST));
    edFilter = new QLineEdit(pnVST);
    edFilter->setObjectName("edFilter");
    edFilter->setPlaceholderText("(Filter)");
    connect(edFilter, &QLineEdit::textChanged, this, &TFormExplorer::edFilterChange);
    filterRow->addWidget(edFilter);
    btCancelFilter = new QToolButton(pnVST);
    btCancelFilter->setObjectName("btCancelFilter");
    btCancelFilter->setIcon(QIcon(ImageList1[2]));
    btCancelFilter->setAutoRaise(true);
    connect(btCancelFilter, &QToolButton::clicked, this, &TFormExplorer::btCancelFilterClick);
    filterRow->addWidget(btCancelFilter);
    vst->addLayout(filterRow);

    VST = new TExplorerTreeView(*this);
    VST->setHeader(new TExplorerHeader(VST));
    // Setting the model gives the view a new selection model, so the connection to currentChanged
    // further down has to come after this.
    VST->setModel(&Model);
    VST->setItemDelegate(new TExplorerDelegate(*this));
    QFont mono("DejaVu Sans Mono");
    mono.setPixelSize(17);
    VST->setFont(mono);
    VST->setStyleSheet(QString("QTreeView { background: %1; border: 1px solid %2; color: %3; outline: 0; }")
                           .arg(qc(uExplorer::TreeBackground).name(), qc(uExplorer::TreeLines).name(),
                                qc(0xE2DAD6).name()));
    vst->addWidget(VST, 1);
    layout->addWidget(pnVST, 1);

    connect(VST, &QTreeView::doubleClicked, this, &TFormExplorer::onVSTDblClick);
    // Keeps the id in step with the current row when the keyboard or the mouse moves it; -1 stands
    // for no row.
    connect(VST->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        Commands.SelectedId = current.isValid() ? current.data(TExplorerTreeModel::IdRole).toInt() : -1;
    });
    // A reset clears the view's current row without sending currentChanged, so the id is cleared
    // here; otherwise the menu could act on a row no longer selected.
    connect(&Model, &QAbstractItemModel::modelReset, this, [this] { Commands.SelectedId = -1; });
    connect(&Model, &TExplorerTreeModel::filterApplied, this, &TFormExplorer::applyRowStates);
    connect(&Commands, &TExplorerCommands::mainFilesChanged, this, &TFormExplorer::FillMainFileCombo);
    // An id missing from the combo gives entry -1, which leaves it with no choice shown.
    connect(&Commands, &TExplorerCommands::mainFileChosen, this, [this](std::int32_t id) {
        const int entry = cbMainCodeSelect->findData(id);
        cbMainCodeSelect->setCurrentIndex(entry);
    });
    connect(&Commands, &TExplorerCommands::rowSelected, this, &TFormExplorer::showRow);
    connect(&Commands, &TExplorerCommands::projectChanged, this, &TFormExplorer::RefreshTree);
    connect(&Commands, &TExplorerCommands::repaintRequested, this, [this] { VST->viewport()->update(); });

    // The context menu, "New Music" right after "New TileMap".
    ExplorerPopupMenu = new QMenu(this);
    ExplorerPopupMenu->setObjectName("ExplorerPopupMenu");
    // A negative icon means an entry without a picture. The captions double as keys for MenuItem,
    // so changing one here means changing it in ExplorerPopupMenuPopup as well.
    auto item = [this](const QString& caption, int icon, void (TFormExplorer::*click)()) {
        QAction* a = ExplorerPopupMenu->addAction(caption);
        if (icon >= 0) a->setIcon(QIcon(ImageList1[icon]));
        connect(a, &QAction::triggered, this, click);
        return a;
    };
    item("Set Main", 12, &TFormExplorer::miSetMainClick);
    ExplorerPopupMenu->addSeparator();
    item("New Source", -1, &TFormExplorer::btnNewCodeClick);
    item("New Image", -1, &TFormExplorer::miNewImageClick);
    item("Import Image", -1, &TFormExplorer::btnNewImageClick);
    item("New Sprite", -1, &TFormExplorer::btnNewSpriteClick);
    item("New TileMap", -1, &TFormExplorer::btnNewTilemapClick);
    item("New Music", -1, &TFormExplorer::btnNewMusicClick);
    item("New Scene", -1, &TFormExplorer::btnNewSceneClick);
    item("New Folder", -1, &TFormExplorer::btnNewFolderClick);
    ExplorerPopupMenu->addSeparator();
    item("Open in File Manager", 13, &TFormExplorer::miOpenInExplorerClick);
    ExplorerPopupMenu->addSeparator();
    item("Rename File", 15, &TFormExplorer::miRenameFileClick)->setEnabled(false);
    item("Delete File", 14, &TFormExplorer::btnDeleteFileClick);
    // The entries are updated before the menu shows, because they depend on the selected row.
    connect(VST, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ExplorerPopupMenuPopup();
        ExplorerPopupMenu->popup(VST->viewport()->mapToGlobal(pos));
    });
}

TFormExplorer::~TFormExplorer() {
    if (FormExplorer == this) FormExplorer = nullptr;
}

void TFormExplorer::buildImageList() {
    // Positions are fixed; the pictures come from the IDE's icon lists.
    ImageList1.clear();
    const QVector<QPixmap> none;
    const QVector<QPixmap>& icons = DataModule1 ? DataModule1->IconList : none;
    const QVector<QPixmap>& nodes = DataModule1 ? DataModule1->IconNodeList : none;
    // A position beyond the end of a list gives a null picture, which fitted turns into an empty
    // square instead of failing.
    auto from = [](const QVector<QPixmap>& list, int i) { return i < list.size() ? list[i] : QPixmap(); };
    // The places run from 0 to 17 and are used as numbers by the buttons, the menu and the
    // delegate. The empty entries hold their place; removing one would shift the icons after it.
    const QPixmap pictures[] = {
        from(icons, 0),  QPixmap(),       from(icons, 2),  from(icons, 1),  wasteBin(24),    QPixmap(),
        from(icons, 12), from(nodes, 2),  from(icons, 10), from(nodes, 3),  QPixmap(),       from(icons, 1),
        from(icons, 4),  from(icons, 8),  from(icons, 2),  from(icons, 15), musicNote(24),   from(nodes, 4),
    };
    for (const QPixmap& p : pictures) ImageList1.push_back(fitted(p, 24));
}

QToolButton* TFormExplorer::ToolButton(const QString& name) const { return findChild<QToolButton*>(name); }

// The delete entry changes its caption with the selected row, so asking for "Delete File" finds it
// under either name. An unknown caption gives nullptr.
QAction* TFormExplorer::MenuItem(const QString& caption) const {
    for (QAction* a : ExplorerPopupMenu->actions()) {
        if (a->text() == caption || (caption == "Delete File" && a->text() == "Delete Folder")) return a;
    }
    return nullptr;
}

// Refuses the close, so the explorer stays open when its window is asked to close.
void TFormExplorer::closeEvent(QCloseEvent* event) { event->ignore(); }

// The model keeps which rows are hidden or expanded, but the view has flags of its own that a
// reset loses. This copies them over, addressing a row by its position within its parent.
void TFormExplorer::applyRowStates() {
    for (TExplorerRow* row : Model.AllRows()) {
        const QModelIndex index = Model.IndexOf(row);
        VST->setRowHidden(row->Position(), index.parent(), row->Hidden);
        if (row->Data.Kind == pntFolder) VST->setExpanded(index, row->Expanded);
    }
}

void TFormExplorer::InitTree() {
    VST->header()->show();
    ClearThumbnails();
    Model.Rebuild(true);
    const QFontMetrics metrics(VST->font());
    // Measures a sample of 1,048,565 bytes, just below one mebibyte, in the tree's font and adds
    // 16 pixels of margin. The column is never set narrower than 90.
    const int sizeWidth = metrics.horizontalAdvance(FormatSize(1023 * 1024 + 1013)) + 2 * 4 + 8;
    VST->header()->setStretchLastSection(false);
    // The name column takes the width that is left, while the size column starts at the measured
    // width and can be dragged by the user.
    VST->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    VST->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    VST->header()->resizeSection(1, std::max(sizeWidth, 90));
    applyRowStates();
}

// Brings the whole window up to date after the project changed: pictures, rows, combo and project
// name, then the board tools.
void TFormExplorer::RefreshTree() {
    ClearThumbnails();
    Model.Rebuild(false);
    applyRowStates();
    FillMainFileCombo();
    if (ProjectManager) {
        // Has to follow the refill, which empties the combo and restores the earlier choice; the
        // project's own main file replaces that choice here.
        cbMainCodeSelect->setCurrentIndex(cbMainCodeSelect->findData(ProjectManager->MainFileID));
        EditProjectName->setText(ProjectManager->ProjectName);
    }
    Service<IBoardToolsService>().SelectProjectApplication();
}

void TFormExplorer::AddTreeNode(const QModelIndex& parentRow, TProjectNode* node) {
    Commands.AddTreeNode(parentRow, node);
}

QModelIndex TFormExplorer::FindTreeNodeById(std::int32_t id) const { return Model.FindById(id); }

// Gives -1 when nothing is chosen, a value FillMainFileCombo takes as no entry to restore.
std::int32_t TFormExplorer::GetMainCodeNodeId() const {
    const QVariant id = cbMainCodeSelect->currentData();
    return cbMainCodeSelect->currentIndex() >= 0 && id.isValid() ? id.toInt() : -1;
}

TProjectNode* TFormExplorer::GetSelectedFolderNode() const { return Commands.GetSelectedFolderNode(); }

void TFormExplorer::FillMainFileCombo() {
    // Read before clear, which drops the current entry. The id finds the file again after a rename
    // or a new order; if the file is gone, the combo shows no choice.
    const std::int32_t remembered = GetMainCodeNodeId();
    cbMainCodeSelect->clear();
    if (!ProjectManager) {
        uDialogs::ShowMessage("KIVO IDE", "Error: Project Manager is not available.", TMsgDlgType::mtError);
        return;
    }
    for (const auto& [name, id] : Model.MainFileEntries()) cbMainCodeSelect->addItem(name, id);
    cbMainCodeSelect->setCurrentIndex(remembered >= 0 ? cbMainCodeSelect->findData(remembered) : -1);
}

// Writes the user's choice into the project, name and id together, then informs the board tools
// and repaints so the dot and bold text move to the new row. An entry whose node no longer exists
// changes nothing.
void TFormExplorer::cbMainCodeSelectSelect(int entry) {
    if (!ProjectManager || entry < 0) return;
    TProjectNode* node = ProjectManager->FindNodeById(cbMainCodeSelect->itemData(entry).toInt());
    if (!node) return;
    ProjectManager->MainFileName = node->FileName;
    ProjectManager->MainFileID = node->ID;
    Service<IBoardToolsService>().SelectProjectApplication();
    VST->viewport()->update();
}

// The cache holds positions in ImageList2, so both must be emptied together; clearing one alone
// would leave positions that point at wrong or absent pictures.
void TFormExplorer::ClearThumbnails() {
    FThumbCache.clear();
    ImageList2.clear();
}

void TFormExplorer::ClearDetailsAndRepaint() {
    ClearThumbnails();
    VST->viewport()->update();
}

// Makes a thumbnail the first time its row is painted and afterwards answers from the cache.
// Failures give -1 and are not cached, so a file that appears later gets its picture at the next
// paint. A file changed on disk keeps the old thumbnail until ClearThumbnails runs.
int TFormExplorer::GetThumbnailIndex(std::int32_t id) {
    if (FThumbCache.contains(id)) return FThumbCache.value(id);
    const TProjectNode* node = ProjectManager ? ProjectManager->FindNodeById(id) : nullptr;
    if (!node || node->NodeType != pntImage || node->FullPath.isEmpty() || !QFileInfo::exists(node->FullPath)) {
        return -1;
    }
    const QImage picture(node->FullPath);
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return -1;
    // Fits the picture into 20 x 20 without enlarging it: 100 x 50 takes the smaller of 0.2 and
    // 0.4 and becomes 20 x 10, drawn at (2, 7) in the 24 pixel cell. A 16 x 16 picture keeps its
    // size through the limit of 1.0.
    const double scale = std::min({20.0 / picture.width(), 20.0 / picture.height(), 1.0});
    // Very flat or narrow pictures would round to nothing: 1000 x 10 scales to a height of 0.2,
    // which is raised to 1.
    const int w = std::max(1, int(std::nearbyint(picture.width() * scale)));
    const int h = std::max(1, int(std::nearbyint(picture.height() * scale)));
    const QImage small = QSize(w, h) == picture.size()
                             ? picture
                             : picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap cell(24, 24);
    cell.fill(Qt::transparent);
    QPainter p(&cell);
    p.drawImage((24 - w) / 2, (24 - h) / 2, small);
    p.end();
    ImageList2.push_back(cell);
    const int index = int(ImageList2.size()) - 1;
    FThumbCache.insert(id, index);
    return index;
}

void TFormExplorer::edFilterChange(const QString& text) {
    // The hint text itself, if it ends up in the field, counts as no filter.
    if (text == "(Filter)") {
        edFilter->clear();  // runs this handler again
        return;
    }
    ApplyFilter(text);
}

void TFormExplorer::btCancelFilterClick() {
    edFilter->clear();
    edFilter->update();
    // clear sends no signal when the field is already empty, so the filter is lifted here directly
    // as well.
    ApplyFilter(QString());
}

void TFormExplorer::ApplyFilter(const QString& filter) { Model.ApplyFilter(filter); }

// Selects a row, or nothing when the index is invalid, and sets SelectedId itself: currentChanged
// stays silent if the row was already the current one.
void TFormExplorer::SelectRow(const QModelIndex& row) {
    if (!row.isValid()) {
        VST->selectionModel()->clearSelection();
        VST->selectionModel()->setCurrentIndex({}, QItemSelectionModel::Clear);
        Commands.SelectedId = -1;
        return;
    }
    VST->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Commands.SelectedId = row.data(TExplorerTreeModel::IdRole).toInt();
}

// Opens the parents first, since a row inside a closed folder cannot be scrolled to, and then
// selects and centres it. A folder that was expanded before is opened again too.
void TFormExplorer::showRow(const QModelIndex& row) {
    for (QModelIndex up = row.parent(); up.isValid(); up = up.parent()) VST->expand(up);
    if (TExplorerRow* r = Model.Row(row); r && r->Data.Kind == pntFolder && r->Expanded) VST->expand(row);
    SelectRow(row);
    VST->setFocus();
    VST->scrollTo(row, QAbstractItemView::PositionAtCenter);
}

void TFormExplorer::onVSTDblClick(const QModelIndex& index) {
    if (!index.isValid()) return;
    Commands.OpenNode(index.data(TExplorerTreeModel::IdRole).toInt());
}

// Nodes of other types and null are passed over without a message.
void TFormExplorer::OpenImageNode(TProjectNode* node) {
    if (node && node->NodeType == pntImage) EditorHub().OpenNode(node);
}

// Without a selected row it does nothing. A row whose node is gone, a path missing from the disk
// and a file manager that will not start each get a message.
void TFormExplorer::miOpenInExplorerClick() {
    const QModelIndex row = Model.FindById(Commands.SelectedId);
    if (!row.isValid()) return;
    TProjectNode* node = ProjectManager ? ProjectManager->FindNodeById(Commands.SelectedId) : nullptr;
    if (!node) {
        uDialogs::ShowMessage("KIVO IDE", "Could not find the information for the selected item.",
                              TMsgDlgType::mtInformation);
        return;
    }
    const QFileInfo info(node->FullPath);
    if (node->FullPath.isEmpty() || !(info.isFile() || info.isDir())) {
        uDialogs::ShowMessage("KIVO IDE", "The item path does not exist on disk: " + ProjectPaths::Shown(node->FullPath),
                              TMsgDlgType::mtInformation);
        return;
    }
    // A file shows in its folder (the file manager has no portable way to
    // select it); a folder opens itself.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    // An unset function counts as a failure, just like one that returns false.
    if (!OpenFileManager || !OpenFileManager(folder)) {
        uDialogs::ShowMessage("KIVO IDE", "Could not open the file manager for: " + ProjectPaths::Shown(node->FullPath),
                              TMsgDlgType::mtInformation);
    }
}

// Sets the entries to suit the selected row. A right click has already updated SelectedId by then;
// on empty space it is -1, so row is null and both deleting and renaming are off.
void TFormExplorer::ExplorerPopupMenuPopup() {
    for (const char* caption :
         {"New Source", "New Folder", "New Image", "Import Image", "New Sprite", "New TileMap", "New Music"}) {
        if (QAction* a = MenuItem(caption)) a->setEnabled(true);
    }
    const TExplorerRow* row = Model.Row(Model.FindById(Commands.SelectedId));
    TProjectNode* node = row && ProjectManager ? ProjectManager->FindNodeById(row->Data.Id) : nullptr;
    QAction* del = MenuItem("Delete File");
    del->setEnabled(row != nullptr);
    // This caption change is why MenuItem accepts two names for the entry.
    del->setText(row && row->Data.Kind == pntFolder ? "Delete Folder" : "Delete File");
    // These lookups are used without a null test, so the captions must match the ones given in the
    // constructor. Folders cannot be renamed from here.
    MenuItem("Rename File")->setEnabled(row && row->Data.Kind != pntFolder);
    // node is null here when no row is selected or the project has no such id.
    MenuItem("Set Main")->setEnabled(TProjectNode::IsCodeFile(node));
}
