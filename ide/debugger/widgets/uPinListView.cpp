/*
 * Paints the table cell by cell through the delegate, using a hovered index taken from events
 * instead of from the pointer position. viewportEvent stores that index first and then hands the
 * event to the base class; paintEvent reads it for each cell it draws. The index is persistent, so
 * it follows its row when the model inserts or removes others.
 */
#include "debugger/widgets/uPinListView.h"

#include <QAbstractItemDelegate>
#include <algorithm>
#include <QHeaderView>
#include <QHoverEvent>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>

bool TPinListView::viewportEvent(QEvent* event) {
    // The same events the item view takes its hovered index from.
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        hovered = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        hovered = QPersistentModelIndex();
        break;
    default:
        break;
    }
    return QTreeView::viewportEvent(event);
}

void TPinListView::paintEvent(QPaintEvent* event) {
    QAbstractItemModel* m = model();
    if (!m || !itemDelegate()) return;
    const int rows = m->rowCount(rootIndex()), columns = m->columnCount(rootIndex());
    if (rows == 0 || columns == 0 || !header()->isVisible()) return;
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QRect area = event->region().boundingRect();
    // indexAt gives row -1 when no row lies at the top of the dirty area; the max turns that into
    // row 0.
    const int first = std::max(0, indexAt(QPoint(0, area.top())).row());
    const bool rowsSelected = selectionBehavior() == QAbstractItemView::SelectRows;
    for (int row = first; row < rows; ++row) {
        const QModelIndex start = m->index(row, 0, rootIndex());
        const QRect line = visualRect(start);
        // Rows run from top to bottom, so the first one below the dirty area ends the work.
        if (line.top() > area.bottom()) break;
        const bool hoverRow = hovered.isValid() && hovered.row() == row && rowsSelected;
        for (int visual = 0; visual < columns; ++visual) {
            // Walks the columns in screen order, since the user may have moved header sections;
            // the model wants the logical number.
            const int column = header()->logicalIndex(visual);
            if (column < 0 || header()->isSectionHidden(column)) continue;
            const QModelIndex index = m->index(row, column, rootIndex());
            QStyleOptionViewItem option = base;
            option.rect = visualRect(index);
            if (!event->region().intersects(option.rect)) continue;
            if (selectionModel() && selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
            // With row selection the whole row lights up, otherwise just the cell under the
            // pointer. The else branch clears any hover flag copied from base.
            if (hoverRow || index == hovered) option.state |= QStyle::State_MouseOver;
            else option.state &= ~QStyle::State_MouseOver;
            itemDelegate()->paint(&painter, option, index);
        }
    }
}
