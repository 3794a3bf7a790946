// The GPIO window's pin list: a flat table whose rows the view paints
// itself, cell by cell through its delegate. The tree view's own paint asks
// the display server for the pointer position on every paint (a round trip
// for each poll that changed a cell); the hovered row is kept from the hover
// events instead.
#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

class TPinListView : public QTreeView {
    Q_OBJECT
public:
    explicit TPinListView(QWidget* parent = nullptr) : QTreeView(parent) {}
    // The row under the pointer as the hover events left it (invalid when none).
    QModelIndex HoveredIndex() const { return hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QPersistentModelIndex hovered;
};
