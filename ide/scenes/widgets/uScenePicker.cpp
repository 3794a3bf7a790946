/*
 * Shows a modal list narrowed by a search box and hands back the id of the row the user accepts.
 * The dialog keeps all items plus shown, a list of indexes into them, so list row n stands for
 * items[shown[n]]. A filter pass rebuilds shown and the rows together, and the detail labels then
 * follow the current row. Key presses are caught by an event filter on the child widgets, so the
 * search box can hold the focus while the arrows move the current row. PickFromList clears the
 * result first and lets an installed handler answer in place of the dialog.
 */
#include "scenes/widgets/uScenePicker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace SceneDialogHelpers;

namespace {
constexpr int kRowHeight = 24;
constexpr int kLabelRole = Qt::UserRole;
constexpr int kCategoryRole = Qt::UserRole + 1;

// The rows are drawn by hand: the list keeps no text of its own, so neither
// the style's selection colour nor its focus rectangle ever shows.
class TPickRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        // The highlight follows the view's current index rather than the keyboard focus, so the
        // row stays marked while the user types in the search box.
        const bool focused = view && view->currentIndex() == index;
        painter->save();
        painter->fillRect(option.rect, focused ? QColor(58, 110, 158) : QColor(26, 28, 34));
        painter->setFont(view ? view->font() : option.font);
        const QFontMetrics metrics(painter->font());
        const int top = option.rect.top() + (option.rect.height() - 16) / 2;
        // QRect::right() is the last pixel inside the rectangle, hence the + 1 when there is no
        // view to ask. A viewport 460 wide gives 450.
        const int right = (view ? view->viewport()->width() : option.rect.right() + 1) - 10;
        int labelEnd = right;
        const QString category = index.data(kCategoryRole).toString();
        // The category is drawn first because its width decides where the label must end: with
        // right at 450 and a category 60 wide, labelEnd becomes 450 - 60 - 8 = 382.
        if (!category.isEmpty()) {
            const int width = metrics.horizontalAdvance(category);
            painter->setPen(QColor(154, 160, 174));
            painter->drawText(QRect(right - width, top, width, 16), Qt::AlignRight | Qt::AlignVCenter, category);
            labelEnd = right - width - 8;
        }
        const int left = option.rect.left() + 8;
        painter->setPen(QColor(214, 218, 226));
        painter->drawText(QRect(left, top, std::max(0, labelEnd - left), 16), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(index.data(kLabelRole).toString(), Qt::ElideRight,
                                             std::max(0, labelEnd - left)));
        painter->restore();
    }
};

QLabel* newLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // Item texts are shown as they are; otherwise a text that looks like markup would be rendered
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}
}  // namespace

TFormScenePicker::TFormScenePicker(const QString& title, TPickItems list, QWidget* parent)
    : QDialog(parent), items(std::move(list)) {
    setObjectName("FormScenePicker");
    setWindowTitle(title);
    resize(460, 520);
    auto* layout = new QVBoxLayout(this);
    lblPickTitle = newLabel("lblPickTitle", this);
    lblPickTitle->setText(title);
    QFont bold = lblPickTitle->font();
    bold.setBold(true);
    lblPickTitle->setFont(bold);
    lblPickTitle->hide();
    edPickSearch = new QLineEdit(this);
    edPickSearch->setObjectName("edPickSearch");
    edPickSearch->setPlaceholderText("Search");
    lbItems = new QListWidget(this);
    lbItems->setObjectName("lbItems");
    lbItems->setItemDelegate(new TPickRowDelegate(lbItems));
    // Holds because the delegate gives all rows the same height; the view can then measure one row
    // for all of them.
    lbItems->setUniformItemSizes(true);
    lbItems->setSelectionMode(QAbstractItemView::SingleSelection);
    lbItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbItems->setStyleSheet("QListWidget { background: rgb(26,28,34); border: none; }");
    lblPickName = newLabel("lblPickName", this);
    lblPickName->setFont(bold);
    lblPickHint = newLabel("lblPickHint", this);
    lblPickWarn = newLabel("lblPickWarn", this);
    lblPickWarn->setStyleSheet("color: rgb(232,168,56);");
    lblPickFields = newLabel("lblPickFields", this);
    lblPickCount = newLabel("lblPickCount", this);
    btPickOk = new QPushButton("Add", this);
    btPickOk->setObjectName("btPickOk");
    btPickOk->setToolTip("Add the selected one");
    btPickCancel = new QPushButton("Cancel", this);
    btPickCancel->setObjectName("btPickCancel");
    btPickCancel->setToolTip("Close without adding");
    // Enter is the picker's own (the key filter below), never a default button's.
    for (QPushButton* button : {btPickOk, btPickCancel}) button->setAutoDefault(false);

    layout->addWidget(lblPickTitle);
    layout->addWidget(edPickSearch);
    layout->addWidget(lbItems, 1);
    layout->addWidget(lblPickName);
    layout->addWidget(lblPickHint);
    layout->addWidget(lblPickWarn);
    layout->addWidget(lblPickFields);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblPickCount, 1);
    bottom->addWidget(btPickOk);
    bottom->addWidget(btPickCancel);
    layout->addLayout(bottom);

    connect(btPickOk, &QPushButton::clicked, this, [this] { okAction(); });
    connect(btPickCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edPickSearch, &QLineEdit::textChanged, this, [this] {
        if (!updating) applyFilter();
    });
    connect(lbItems, &QListWidget::itemDoubleClicked, this, [this] { okAction(); });
    connect(lbItems, &QListWidget::currentRowChanged, this, [this] {
        // While applyFilter rebuilds the list, the current row changes at moments when the rows
        // and shown do not match. It calls refreshDetail itself once both are complete.
        if (!updating) refreshDetail();
    });
    // A key press goes to the focused child first, so the filter has to sit on the children and
    // not on the dialog.
    for (QWidget* w : std::initializer_list<QWidget*>{edPickSearch, lbItems, btPickOk, btPickCancel})
        w->installEventFilter(this);
    applyFilter();
}

// Recomputes shown from the search text and adds the rows in the same order, which keeps a row
// number valid as an index into shown. With no match there is no current row, the Add button is
// disabled and the detail labels become empty.
void TFormScenePicker::applyFilter() {
    const bool wasUpdating = updating;
    updating = true;
    shown = FilterPickItems(items, edPickSearch->text());
    lbItems->clear();
    for (int i : shown) {
        auto* row = new QListWidgetItem(lbItems);
        row->setData(kLabelRole, items[i].label);
        row->setData(kCategoryRole, items[i].category);
    }
    // Makes the first match current, so Enter accepts it without any arrow key.
    if (!shown.empty()) lbItems->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    lblPickCount->setText(
        PickCountText(static_cast<int>(shown.size()), static_cast<int>(items.size()), edPickSearch->text()));
    btPickOk->setEnabled(!shown.empty());
    refreshDetail();
    lbItems->viewport()->update();
    updating = wasUpdating;
}

void TFormScenePicker::refreshDetail() {
    const int row = lbItems->currentRow();
    // A current row of -1, as in an empty list, leaves item null; the labels below are then
    // cleared and the warning is hidden.
    const TPickItem* item = row >= 0 && row < static_cast<int>(shown.size()) ? &items[shown[row]] : nullptr;
    lblPickName->setText(item ? item->label : QString());
    lblPickHint->setText(item ? item->hint : QString());
    lblPickWarn->setText(item ? item->warning : QString());
    lblPickFields->setText(item ? item->settings : QString());
    lblPickWarn->setVisible(item && !item->warning.isEmpty());
}

QString TFormScenePicker::ChosenId() const {
    const int row = lbItems->currentRow();
    return row >= 0 && row < static_cast<int>(shown.size()) ? items[shown[row]].id : QString();
}

// Moves the current row by step and stops at both ends: on row 0 a step of -1 does nothing. With
// no current row, either direction goes to row 0.
void TFormScenePicker::moveFocus(int step) {
    const int count = lbItems->count();
    if (count == 0) return;
    const int current = lbItems->currentRow();
    const int row = current < 0 ? 0 : current + step;
    if (row < 0 || row >= count) return;
    lbItems->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    lbItems->scrollToItem(lbItems->item(row), QAbstractItemView::EnsureVisible);
    lbItems->viewport()->update();
}

void TFormScenePicker::okAction() {
    if (!ChosenId().isEmpty()) accept();
}

bool TFormScenePicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            okAction();
            // Enter is used up even when okAction finds no id, so with an empty list it neither
            // closes the dialog nor reaches another widget.
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        // The arrows are redirected for the search box alone; the list handles its own.
        if (watched == edPickSearch && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            moveFocus(key == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormScenePicker::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    edPickSearch->setFocus();
}

namespace uScenePicker {
namespace {
TPickHandler& handler() {
    // Built on first use, so a handler can be set whatever the order in which static objects of
    // other files are initialised.
    static TPickHandler h;
    return h;
}
}  // namespace

// The handler stays in force until the next call; an empty function brings the dialog back.
void SetPickHandler(TPickHandler h) { handler() = std::move(h); }

bool PickFromList(const QString& title, const TPickItems& items, QString& chosenId, QWidget* parent) {
    return PickFromList(title, title, items, chosenId, parent);
}

bool PickFromList(const QString& caption, const QString& title, const TPickItems& items, QString& chosenId,
                  QWidget* parent) {
    // Cleared before anything else, so a cancelled pick cannot leave the caller's earlier id
    // standing as a result.
    chosenId.clear();
    // An answer of true with an empty id still counts as nothing chosen.
    if (handler()) return handler()(title, items, chosenId) && !chosenId.isEmpty();
    TFormScenePicker picker(title, items, parent);
    if (caption != title) {
        picker.setWindowTitle(caption);
        picker.lblPickTitle->show();
    }
    if (picker.exec() != QDialog::Accepted) return false;
    // The dialog is closed but not yet destroyed here, so its current row can still be read.
    chosenId = picker.ChosenId();
    return !chosenId.isEmpty();
}
}  // namespace uScenePicker
