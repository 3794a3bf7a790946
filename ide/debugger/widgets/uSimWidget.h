// The base of the simulator's drawn controls: each renders into a cached
// image, rebuilt only when a property, a resize or new data made it stale;
// painting fills the parent's colour and copies the image.
#pragma once

#include "debugger/uSimColors.h"

#include <QColor>
#include <QImage>
#include <QWidget>

inline QColor SimQColor(TSimColor c) { return QColor(SimRed(c), SimGreen(c), SimBlue(c)); }
inline TSimColor SimFromQColor(const QColor& c) { return SimRgb(c.red(), c.green(), c.blue()); }

class TSimDrawnWidget : public QWidget {
    Q_OBJECT
public:
    explicit TSimDrawnWidget(QWidget* parent = nullptr);
    // The picture as it stands (rendered first when stale).
    const QImage& Picture();
    // The colour around the picture: the parent's background.
    TSimColor ParentColor() const;
    // How many times the picture was rebuilt.
    int RenderCount() const { return renders; }

protected:
    void Invalidate();
    virtual void Render(QImage& image) = 0;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage cache;
    bool valid = false;
    int renders = 0;
};

// A filled circle of radius r around (x, y).
void SimDisc(class QPainter& p, double x, double y, double r, TSimColor c);
// A one-pixel dotted pen that the rasteriser draws directly (a dash pattern
// on a non-cosmetic pen goes through the path stroker, far slower).
class QPen SimDottedPen(TSimColor c);
// A polyline width pixels wide drawn as thin antialiased lines side by side:
// a wide pen over a jagged trace makes the rasteriser fill a polygon that
// overlaps itself at every point, many times slower.
void SimWidePolyline(class QPainter& p, const class QPolygonF& line, TSimColor c, int width, bool smooth = true);
