/*
 * Fills a two-column table from a set of rows and keeps each row's pick list and fixed flag in two
 * vectors beside the items, indexed by row number. When a cell of column 1 opens, its delegate
 * asks the grid for both and builds a combo or the stock editor. The editor's text goes through
 * setModelData into the item, the item's change raises itemChanged, and that is passed on as
 * Edited unless Fill is running.
 */
#include "scenes/widgets/uSceneValueGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace {
class TValueDelegate : public QStyledItemDelegate {
public:
    explicit TValueDelegate(TSceneValueGrid& grid) : QStyledItemDelegate(&grid), grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QStringList& list = grid.ChoicesOf(index.row());
        if (list.isEmpty()) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->setObjectName("cbValue");
        combo->setEditable(!grid.FixedAt(index.row()));
        combo->addItems(list);
        // A pick from the list is stored at once, without leaving the cell.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            // commitData is a non-const signal while createEditor is const, hence the cast.
            auto* self = const_cast<TValueDelegate*>(this);
            emit self->commitData(combo);
        });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // An editable combo takes any text here; a fixed one only selects an entry that matches
        // it.
        if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->setCurrentText(index.data().toString());
        else QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) model->setData(index, combo->currentText());
        else QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TSceneValueGrid& grid;
};
}  // namespace

TSceneValueGrid::TSceneValueGrid(const QString& keyCaption, const QString& valueCaption, QWidget* parent)
    : QTableWidget(0, 2, parent) {
    if (keyCaption.isEmpty()) horizontalHeader()->hide();
    else setHorizontalHeaderLabels({keyCaption, valueCaption});
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    setItemDelegateForColumn(1, new TValueDelegate(*this));
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling && item->column() == 1) emit Edited();
    });
}

void TSceneValueGrid::Fill(const SceneDialogHelpers::TSceneValueRows& rows) {
    filling = true;
    // Emptying the table and both vectors first keeps them in step: each push_back below lands at
    // the index of its row, so choices[2] belongs to row 2.
    setRowCount(0);
    choices.clear();
    fixed.clear();
    setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        auto* key = new QTableWidgetItem(rows[r].Caption);
        key->setFlags(key->flags() & ~Qt::ItemIsEditable);
        setItem(r, 0, key);
        setItem(r, 1, new QTableWidgetItem(rows[r].Value));
        choices.push_back(rows[r].Choices);
        fixed.push_back(rows[r].Fixed);
    }
    // The captions show whole; the values take the rest.
    resizeColumnToContents(0);
    filling = false;
}

QStringList TSceneValueGrid::Values() const {
    QStringList values;
    // A cell without an item adds an empty string, so entry r of the result is still row r.
    for (int r = 0; r < rowCount(); ++r) values << (item(r, 1) ? item(r, 1)->text() : QString());
    return values;
}

QString TSceneValueGrid::KeyAt(int row) const { return item(row, 0) ? item(row, 0)->text() : QString(); }

const QStringList& TSceneValueGrid::ChoicesOf(int row) const {
    // Static because a reference is returned: an out-of-range row needs an empty list that
    // outlives the call. A reference into choices holds only until the next Fill.
    static const QStringList none;
    return row >= 0 && row < static_cast<int>(choices.size()) ? choices[row] : none;
}

bool TSceneValueGrid::FixedAt(int row) const {
    return row >= 0 && row < static_cast<int>(fixed.size()) && fixed[static_cast<size_t>(row)];
}

void TSceneValueGrid::CommitOpenEditor() {
    // Moving the current cell away commits the editor into its item.
    if (state() == QAbstractItemView::EditingState) setCurrentIndex({});
}

int TSceneValueGrid::ContentHeight() const {
    // length() sums the row heights even though the vertical header is hidden.
    return verticalHeader()->length() + (horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0) + 4;
}
