// The Scene Editor's canvas: the room painted into a back buffer of the
// visible rectangle, the editing overlay over it, and the mouse tools:
// select, move, resize and turn objects, place resources, draw shapes, zones
// and routes, pan, move a tile or image layer and the preview camera, and
// drops from the assets palette. It lives in the window's scroll box and
// works on the window's current tab.
#pragma once

#include "scenes/editor/uSceneSnap.h"

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QWidget>

class TFormSceneEditor;
class QScrollArea;

// The drag payload of the assets palette: the node id as text.
inline constexpr char ScenePaletteMime[] = "application/x-kivo-scene-palette-node";

class TSceneCanvasWidget : public QWidget {
public:
    TSceneCanvasWidget(TFormSceneEditor& form, QScrollArea* scrollBox);
    // Zooms to `zoom` keeping the room point under the canvas pixel `anchor`.
    void ZoomAt(double zoom, QPoint anchor);
    QScrollArea* ScrollBox() const { return scrollBox; }
    // The tool changed: its cursor, no hover, no route hover.
    void ToolChanged();
    void ForgetRouteHover();
    int HoveredNode() const { return hoverNode; }
    std::int32_t HoveredElement() const { return hoverId; }
    void SetHoveredElement(std::int32_t id);
    QRect DeviceLabelRect() const { return deviceLabel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The press takes the room's text; the drag's first change makes it the
    // undo step, so a click that changes nothing adds none and Esc takes
    // back exactly that step.
    void beforeChange();
    void finishDrag();
    void beginMoveDrag();
    void startMove();
    void pressByTool(QMouseEvent* event, TScenePoint room);
    void pathPress(QMouseEvent* event, TScenePoint room);
    void moveSelection(TScenePoint room, Qt::KeyboardModifiers modifiers);
    void hover(QPointF at, TScenePoint room);
    void readout(TScenePoint room);
    void createRectangle();
    void setToolCursor();
    std::int32_t dropNode(const class QMimeData* data) const;
    bool acceptsDrop(std::int32_t node) const;
    void paintOverlay(QPainter& painter, const QRect& visible);
    void paintRoutes(QPainter& painter);
    void paintColliders(QPainter& painter, const QRect& visible);

    TFormSceneEditor& form;
    QScrollArea* scrollBox;
    QImage buffer;
    int handle = 0;
    bool changed = false, duplicated = false;
    uSceneSnap::TSceneMoveDrag move;
    uSceneSnap::TSceneGuides guides;
    QHash<std::int32_t, QPointF> startPositions;
    TSceneRect startRect;
    double pressAngle = 0, startAngle = 0;
    TScenePoint press;        // room pixels
    QPoint pressPixel;        // in the scroll box's viewport, for the pan
    QPoint pressScroll;
    TScenePoint offsetAtPress, cameraAtPress;
    TScenePoint rectEnd;      // room pixels: the band or the new rectangle
    int dragNode = -1;
    int hoverNode = -1, hoverSegment = -1;
    std::int32_t hoverId = 0;
    int hoverHandle = 0;
    bool overLabel = false;
    QRect deviceLabel;
    QPointF lastPointer;
};
