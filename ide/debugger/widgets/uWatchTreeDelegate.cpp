/*
 * Draws the rows of the watch tree and adds two page buttons to the second column of paging rows.
 * The buttons are only painted, not widgets: paint places them with the same span constants that
 * editorEvent uses to match a click, so both must change together. The tree manager decides what a
 * row is, whether its buttons show and are enabled, and carries out the page change.
 */
#include "debugger/widgets/uWatchTreeDelegate.h"

#include "debugger/uWatchTreeManager.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TWatchTreeDelegate::TWatchTreeDelegate(TWatchTreeManager& t, QObject* parent) : QStyledItemDelegate(parent), tree(t) {}

void TWatchTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The model's colour wins over the palette's, also on a selected row.
    if (const QVariant colour = index.data(Qt::ForegroundRole); colour.isValid()) {
        opt.palette.setColor(QPalette::Text, colour.value<QColor>());
        // A selected row takes its text colour from HighlightedText, so setting Text alone would
        // lose the model's colour there.
        opt.palette.setColor(QPalette::HighlightedText, colour.value<QColor>());
    }
    // The base paints the cell first, so the buttons land on top of its background and selection.
    QStyledItemDelegate::paint(painter, opt, index);
    if (index.column() != 1 || tree.RowKind(index) != rkPaging) return;
    // The manager is asked about the row through its column 0 index, here and in editorEvent.
    const QModelIndex paging = index.siblingAtColumn(0);
    if (!tree.ShowsButtons(paging)) return;
    // The view shares this painter with other cells, so the font, pen and render hint must be
    // restored.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QFont font = painter->font();
    font.setPointSize(8);
    painter->setFont(font);
    auto button = [&](int left, int right, const QString& caption, bool enabled) {
        // left and right count from the cell's left edge, and the button keeps 2 pixels free above
        // and below: a 20 pixel row gives a height of 16.
        const QRect r(option.rect.left() + left, option.rect.top() + 2, right - left, option.rect.height() - 4);
        const QColor fill = enabled ? QColor(0x45, 0x4C, 0x5C) : QColor(0x2D, 0x31, 0x3B);
        QPainterPath path;
        path.addRoundedRect(r, 4, 4);
        painter->fillPath(path, fill);
        painter->setPen(fill);
        painter->drawPath(path);
        painter->setPen(enabled ? QColor(0xD6, 0xDA, 0xE2) : QColor(0x6E, 0x75, 0x85));
        painter->drawText(r, Qt::AlignCenter, caption);
    };
    button(kPreviousLeft, kPreviousRight, QString::fromUtf8("\xc2\xab Previous"), tree.CanGoPrevious(paging));
    button(kNextLeft, kNextRight, QString::fromUtf8("Next \xc2\xbb"), tree.CanGoNext(paging));
    painter->restore();
}

bool TWatchTreeDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    // The event type is tested first, which makes the cast to QMouseEvent below valid.
    if (event->type() == QEvent::MouseButtonRelease && index.column() == 1 && tree.RowKind(index) == rkPaging) {
        const QModelIndex paging = index.siblingAtColumn(0);
        // The mouse position is relative to the view, so the cell's left edge is subtracted to
        // compare it with the button spans.
        const int x = static_cast<QMouseEvent*>(event)->position().toPoint().x() - option.rect.left();
        // Only the span is tested, as the buttons fill the row's height.
        if (x >= kPreviousLeft && x <= kPreviousRight) {
            tree.PreviousPage(paging);
            return true;
        }
        if (x >= kNextLeft && x <= kNextRight) {
            tree.NextPage(paging);
            return true;
        }
    }
    // Releases outside both spans, and all other events, get the default handling; a handled click
    // returns true and never reaches it.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
