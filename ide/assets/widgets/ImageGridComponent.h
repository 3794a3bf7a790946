// The sprite tab's sheet view: the sheet zoomed with its cutting grid, over
// the window-free cutter. It paints only the exposed part, pixel for pixel
// from the sheet, and turns clicks, dragged rectangles and the eyedropper
// into the cutter's rectangles.
#pragma once

#include "assets/uSheetCutter.h"

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>

class TImageGrid : public QWidget {
    Q_OBJECT
public:
    explicit TImageGrid(QWidget* parent = nullptr);

    TSheetCutter Cutter;
    double ZoomFactor = 1.0;
    bool SelectingColor = false;
    bool TransparentBackground = false;

    // False with the reader's reason; sizes the view to the zoomed sheet.
    bool LoadFromFile(const QString& path, QString& error);
    int ImageWidth() const { return Cutter.ImageWidth(); }
    int ImageHeight() const { return Cutter.ImageHeight(); }
    void SetGrid(int width, int height, int padX, int padY);
    void SetOnionBitmap(const QImage& ghost);
    void SetShowOnion(bool show);
    // The view's size for the zoom.
    void ApplyZoom();
    std::uint32_t GetPixelColor() const;

    // A click took a cell or a group (the bitmap of it); a marquee took cells.
    std::function<void(const QImage& bitmap)> OnCellSelected;
    std::function<void(const TCutRectArray& cells)> OnCellsSelected;
    std::function<void(std::uint32_t colour)> OnColorPicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool cellAt(const QPoint& at, QRect& screen) const;
    QRect screenRect(const TCutRect& r) const;
    double scaleX() const;
    double scaleY() const;

    QImage onion;
    bool showOnion = false;
    bool marquee = false;
    QPoint marqueeStart, marqueeEnd;
    QPoint mouse{-1, -1};
    bool hover = false;
};
