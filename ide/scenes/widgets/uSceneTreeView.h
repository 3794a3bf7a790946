// The scene tree of the editor's left panel: a view over the rows of the
// current room, painted row by row, whose clicks select objects and the
// active layer and run the layer buttons. The rows hold only indexes into
// the room, so the window rebuilds them after every change of its structure.
#pragma once

#include "scenes/editor/uSceneTreeRows.h"

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

class TFormSceneEditor;

// The rows as a tree: markers, layers and the templates head at the top,
// objects under their layer, templates under the head. The internal id of
// an index is its row's position in Rows plus one.
class TSceneTreeModel : public QAbstractItemModel {
public:
    using QAbstractItemModel::QAbstractItemModel;
    void Reset(TSceneTreeRows rows);
    const TSceneTreeRows& Rows() const { return rows; }
    const TSceneTreeRow* RowOf(const QModelIndex& index) const;
    QModelIndex IndexOfRow(int row) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    TSceneTreeRows rows;
    std::vector<int> parents;                // per row: its parent row, -1 at the top
    std::vector<std::vector<int>> children;  // per row plus one: the child rows, [0] the top
    std::vector<int> positions;              // per row: its place among its parent's children
};

class TSceneTreeDelegate : public QStyledItemDelegate {
public:
    TSceneTreeDelegate(TFormSceneEditor& editor, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintLayer(QPainter& p, const QRect& r, const TSceneTreeRow& row, int clientWidth) const;
    void paintObject(QPainter& p, const QRect& r, const TSceneTreeRow& row, int clientWidth) const;
    TFormSceneEditor& editor;
};

class TSceneTreeView : public QTreeView {
public:
    explicit TSceneTreeView(TFormSceneEditor& editor, QWidget* parent = nullptr);
    TSceneTreeModel* Model() const { return model; }
    // The row under a viewport point; null for none.
    const TSceneTreeRow* RowAt(const QPoint& point, QRect* rect = nullptr) const;
    // Focuses a row and marks it selected, the window's updating guard set.
    void FocusRow(int row);
    // A layer button's operation (hot zones 3 to 6) on a layer: forward,
    // back, duplicate, delete (asked first); each one undo step, none when
    // nothing changes.
    void LayerOperation(int layer, int zone);
    int HoverRow = -1, HoverZone = 0;
    // The layer drag: the pressed layer (-1 for none) and the gap it points at.
    int DragLayer = -1, DropPosition = -1;
    bool LayerDragging = false;
    // The object drag: the pressed object (0 for none) and the object layer under the pointer.
    std::int32_t DragObject = 0;
    int DropLayer = -1;
    bool ObjectDragging = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void pressRow(const TSceneTreeRow& row, int zone, Qt::KeyboardModifiers modifiers);
    TFormSceneEditor& editor;
    TSceneTreeModel* model;
    bool clickHandled = false;
    int pressY = 0;
};
