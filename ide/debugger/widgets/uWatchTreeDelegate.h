// Paints the watch tree's cells and the paging row's two buttons, and turns
// a click on a button into a page change.
#pragma once

#include <QStyledItemDelegate>

class TWatchTreeManager;

class TWatchTreeDelegate : public QStyledItemDelegate {
public:
    explicit TWatchTreeDelegate(TWatchTreeManager& tree, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The buttons' spans in the value cell, from its left edge.
    static constexpr int kPreviousLeft = 10, kPreviousRight = 90, kNextLeft = 100, kNextRight = 180;

private:
    TWatchTreeManager& tree;
};
