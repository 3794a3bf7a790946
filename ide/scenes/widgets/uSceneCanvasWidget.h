// The Scene Editor's canvas: the room painted into a back buffer of the
// visible rectangle, the editing overlay over it, and the mouse drags that
// select, move, resize and turn objects. It lives in the window's scroll box
// and works on the window's current tab.
#pragma once

#include "scenes/uSceneSnap.h"

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QWidget>

class TFormSceneEditor;
class QScrollArea;

class TSceneCanvasWidget : public QWidget {
public:
    TSceneCanvasWidget(TFormSceneEditor& form, QScrollArea* scrollBox);
    // Zooms to `zoom` keeping the room point under the canvas pixel `anchor`.
    void ZoomAt(double zoom, QPoint anchor);
    QScrollArea* ScrollBox() const { return scrollBox; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The press takes the room's text; the drag's first change makes it the
    // undo step, so a click that changes nothing adds none and Esc takes
    // back exactly that step.
    void beforeChange();
    void finishDrag();
    void paintOverlay(QPainter& painter);

    TFormSceneEditor& form;
    QScrollArea* scrollBox;
    QImage buffer;
    int handle = 0;
    bool changed = false;
    uSceneSnap::TSceneMoveDrag move;
    uSceneSnap::TSceneGuides guides;
    QHash<std::int32_t, QPointF> startPositions;
    TSceneRect startRect;
    double pressAngle = 0, startAngle = 0;
    QPoint bandStart, bandEnd;
};
