// The control that shows one image document at its zoom and paints on it
// with the eight tools, including the rectangular selection that moves,
// copies, cuts and pastes.
#pragma once

#include "assets/uImageEditorFinalDocument.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>

enum TImageEditorFinalTool : int {
    iftPencil = 0, iftEraser, iftLine, iftRectangle, iftEllipse, iftFill, iftColorPicker, iftSelect
};
enum TImageEditorFinalColorTarget : int { iectForeground = 0, iectBackground = 1 };

class TImageEditorFinalCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxSide = 30000;

    explicit TImageEditorFinalCanvas(QWidget* parent = nullptr);
    ~TImageEditorFinalCanvas() override;

    TImageEditorFinalDocument* Document() const { return document; }
    void SetDocument(TImageEditorFinalDocument* doc);
    int CurrentTool() const { return tool; }
    void SetCurrentTool(int newTool);
    // The size follows the document's picture and zoom.
    void FullRefresh();

    bool HasSelection() const;
    QRect SelectionRect() const;  // the floating part's when there is one
    bool HasFloating() const { return !floating.isNull(); }
    QPoint FloatingPosition() const { return floatingPos; }
    void SelectAll();
    void SetSelection(const QRect& rect);
    void ClearSelection();
    void CommitFloating();
    void DiscardFloating();
    bool CopySelection();
    bool CutSelection();
    bool PasteFromClipboard();
    void DeleteSelection();
    void NudgeSelection(int dx, int dy);

    // The pixel under a control point, unclamped.
    QPoint PixelAt(QPointF point) const;
    // The control point of an image point.
    QPoint ControlPoint(QPoint pixel) const;

    std::function<void(std::uint32_t colour, int target)> OnColorPicked;
    std::function<void()> OnSelectionChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void liftSelection(const QString& name);
    void selectionChanged();
    QRect clippedSelection() const;
    std::uint32_t buttonColour() const;
    std::uint32_t otherColour() const;
    void commitShape(QPoint start, QPoint end);
    void unhook();

    TImageEditorFinalDocument* document = nullptr;
    int tool = iftPencil;
    bool pressed = false;
    int button = 0;  // 0 left, 1 right
    QPoint lastPoint;
    bool shapeDrag = false;
    QPoint shapeStart, shapeEnd;
    bool selectionPresent = false;
    QRect selection;
    int dragMode = 0;  // 1 drawing a selection, 2 moving it
    QPoint dragAnchor, dragOrigin;
    QImage floating;
    QPoint floatingPos;
};
