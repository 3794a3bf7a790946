/*
 * Walks the items left to right at their size hints and starts a new row when the next one would
 * cross the right edge. setGeometry and heightForWidth share that walk in arrange, so the height
 * reported matches the rows placed. The layout owns its items until takeAt hands one back.
 */
#include "shell/widgets/uFlowLayout.h"

#include <QWidget>
#include <algorithm>

TFlowLayout::TFlowLayout(QWidget* parent, int spacing) : QLayout(parent) { setSpacing(spacing); }

TFlowLayout::~TFlowLayout() { qDeleteAll(items); }

void TFlowLayout::addItem(QLayoutItem* item) { items.append(item); }
int TFlowLayout::count() const { return int(items.size()); }
QLayoutItem* TFlowLayout::itemAt(int index) const { return index >= 0 && index < items.size() ? items[index] : nullptr; }
QLayoutItem* TFlowLayout::takeAt(int index) { return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr; }
Qt::Orientations TFlowLayout::expandingDirections() const { return {}; }
bool TFlowLayout::hasHeightForWidth() const { return true; }
int TFlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize TFlowLayout::minimumSize() const {
    // As narrow as the widest item; as high as one row.
    QSize size;
    for (const QLayoutItem* item : items)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const {
    // Everything on one row.
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem* item : items) {
        if (item->isEmpty()) continue;
        // The gap is added from the second shown item on: three items 20 wide with spacing 6 give
        // 72.
        width += item->sizeHint().width() + (shown++ ? spacing() : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int TFlowLayout::arrange(const QRect& rect, bool place) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x(), y = area.y(), rowHeight = 0;
    for (QLayoutItem* item : items) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        // right() is the last pixel inside, hence the + 1. In an area 100 wide with spacing 6, a
        // second item of 47 after one of 47 ends at exactly 100 and stays; two of 48 wrap. The
        // first item of a row never wraps, even when too wide, so no row is left empty.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + spacing();
            rowHeight = 0;
        }
        if (place) item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + spacing();
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight - rect.y() + m.bottom();
}
