/*
 * Shows a sheet scaled to the widget's size and turns mouse input into cells, blobs or colours
 * through the cutter, which holds the image, grid, pan and edit mode. Painting and hit testing
 * share the same scale helpers, so the highlighted cell matches what is drawn. A press may start a
 * marquee, moves extend it or update the hover, and the release decides what was picked and calls
 * the matching callback. Code that changes ZoomFactor must call ApplyZoom afterwards, because the
 * scale is taken from the widget's size.
 */
#include "assets/widgets/ImageGridComponent.h"

#include "shell/UtilsIDE.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

TImageGrid::TImageGrid(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events arrive only while a button is held, and the hover frame would
    // not follow the mouse.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// On failure the view is neither resized nor repainted.
bool TImageGrid::LoadFromFile(const QString& path, QString& error) {
    if (!Cutter.LoadFromFile(path, error)) return false;
    ApplyZoom();
    update();
    return true;
}

void TImageGrid::SetGrid(int width, int height, int padX, int padY) {
    if (Cutter.GridWidth == width && Cutter.GridHeight == height && Cutter.GridPadX == padX && Cutter.GridPadY == padY)
        return;
    Cutter.GridWidth = width;
    Cutter.GridHeight = height;
    Cutter.GridPadX = padX;
    Cutter.GridPadY = padY;
    update();
}

void TImageGrid::SetOnionBitmap(const QImage& ghost) {
    onion = ghost;
    if (showOnion) update();
}

void TImageGrid::SetShowOnion(bool show) {
    if (show == showOnion) return;
    showOnion = show;
    update();
}

// Rounds to whole pixels but never below 1, so a tiny zoom still leaves a widget to paint. Without
// an image the present size stays.
void TImageGrid::ApplyZoom() {
    if (ImageWidth() <= 0) return;
    resize(std::max(1, int(std::nearbyint(ImageWidth() * ZoomFactor))),
           std::max(1, int(std::nearbyint(ImageHeight() * ZoomFactor))));
}

// Derived from the real widget size, not from ZoomFactor, so rounding in ApplyZoom is accounted
// for: a sheet 3 wide at zoom 1.5 gives a widget 4 wide and a scale of 4/3. The fallback of 1
// avoids dividing by zero.
double TImageGrid::scaleX() const { return ImageWidth() > 0 && width() > 0 ? double(width()) / ImageWidth() : 1; }
double TImageGrid::scaleY() const { return ImageHeight() > 0 && height() > 0 ? double(height()) / ImageHeight() : 1; }

// Right and Bottom are exclusive while a QRect built from two points includes both, hence the -1.
// At scale 2 a cell from 0 to 16 covers screen pixels 0 to 31.
QRect TImageGrid::screenRect(const TCutRect& r) const {
    const int l = int(std::nearbyint(r.Left * scaleX())), t = int(std::nearbyint(r.Top * scaleY()));
    const int rr = int(std::ceil(r.Right * scaleX())), b = int(std::ceil(r.Bottom * scaleY()));
    return QRect(QPoint(l, t), QPoint(rr - 1, b - 1));
}

bool TImageGrid::cellAt(const QPoint& at, QRect& screen) const {
    // A negative x marks a mouse outside the view, as leaveEvent sets it.
    if (at.x() < 0) return false;
    std::int32_t gx = 0, gy = 0;
    Cutter.ViewToGrid(at.x(), at.y(), width(), height(), gx, gy);
    std::int32_t col = 0, row = 0;
    // The pan is added just as in mouseReleaseEvent, so the framed cell is the one a click there
    // takes.
    if (!Cutter.PointToCell(gx + Cutter.PanXGrid, gy + Cutter.PanYGrid, col, row)) return false;
    const TCutRect cell = Cutter.CellRect(col, row);
    if (!Cutter.CellInsideImage(cell)) return false;
    screen = screenRect(cell);
    return true;
}

std::uint32_t TImageGrid::GetPixelColor() const {
    if (ImageWidth() <= 0 || mouse.x() < 0) return 0;
    const double scale = std::min(scaleX(), scaleY());
    return Cutter.PixelColor(std::int64_t(std::nearbyint(mouse.x() / scale)), std::int64_t(std::nearbyint(mouse.y() / scale)));
}

void TImageGrid::paintEvent(QPaintEvent* event) {
    const QImage& sheet = Cutter.Sheet();
    if (sheet.isNull() || width() <= 0 || height() <= 0) return;
    QPainter p(this);
    const QRect exposed = event->rect();
    p.setClipRect(exposed);
    const double sx = scaleX(), sy = scaleY();
    // Only the sheet pixels under the exposed rectangle, scaled nearest-pixel.
    const int x0 = std::max(0, int(std::floor(exposed.left() / sx)));
    const int y0 = std::max(0, int(std::floor(exposed.top() / sy)));
    // exposed.right() is inclusive, so 1 is added before scaling, and one more sheet pixel covers
    // a partly exposed edge. At scale 2 an exposed span of 10 to 19 draws sheet pixels 5 up to,
    // but not including, 11.
    const int x1 = std::min(sheet.width(), int(std::ceil((exposed.right() + 1) / sx)) + 1);
    const int y1 = std::min(sheet.height(), int(std::ceil((exposed.bottom() + 1) / sy)) + 1);
    if (x0 < x1 && y0 < y1) {
        // Built from whole sheet pixels, so a partial repaint places them exactly where a full one
        // would.
        const QRectF target(x0 * sx, y0 * sy, (x1 - x0) * sx, (y1 - y0) * sy);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(target, sheet, QRectF(x0, y0, x1 - x0, y1 - y0));
    }
    if (Cutter.EditMode == emGrid) {
        p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
        const int gw = Cutter.GridWidth, gh = Cutter.GridHeight;
        if (gw > 0 && gh > 0 && Cutter.GridPadX < 1 && Cutter.GridPadY < 1) {
            // Lines of the exposed part only.
            const std::int64_t k0 = std::int64_t(std::floor((exposed.left() / sx - Cutter.PanXGrid) / gw));
            // Starts at the last line at or before the exposed edge and ends past the right one.
            // With pan 3, width 16, scale 2 and left 100, k0 is 2: its line at 70 is passed over
            // and the next, at 102, is drawn.
            for (std::int64_t k = k0;; ++k) {
                const double x = (Cutter.PanXGrid + k * double(gw)) * sx;
                if (x > std::min<double>(width(), exposed.right() + 1)) break;
                if (x >= exposed.left() - 1) p.drawLine(QPointF(std::nearbyint(x), exposed.top()), QPointF(std::nearbyint(x), exposed.bottom()));
            }
            const std::int64_t j0 = std::int64_t(std::floor((exposed.top() / sy - Cutter.PanYGrid) / gh));
            for (std::int64_t j = j0;; ++j) {
                const double y = (Cutter.PanYGrid + j * double(gh)) * sy;
                if (y > std::min<double>(height(), exposed.bottom() + 1)) break;
                if (y >= exposed.top() - 1) p.drawLine(QPointF(exposed.left(), std::nearbyint(y)), QPointF(exposed.right(), std::nearbyint(y)));
            }
        } else if (gw > 0 && gh > 0) {
            // With padding, neighbouring cells do not share edges, so each cell gets its own
            // rectangle instead of continuous lines.
            const TCutRect area{int(exposed.left() / sx), int(exposed.top() / sy), int((exposed.right() + 1) / sx) + 1,
                                int((exposed.bottom() + 1) / sy) + 1};
            for (const TCutRect& cell : Cutter.GridCellsInRect(area)) p.drawRect(screenRect(cell));
        }
        QRect cell;
        if (hover && cellAt(mouse, cell)) {
            // The ghost is stretched to the cell and drawn before the red frame, which would
            // otherwise be covered.
            if (showOnion && !onion.isNull()) p.drawImage(cell, onion);
            p.setPen(QPen(QColor(0xFF, 0, 0), 3));
            p.drawRect(cell);
        }
    }
    if (marquee) {
        p.setPen(QPen(QColor(0xFF, 0xFF, 0), 1, Qt::DashLine));
        p.drawRect(QRect(marqueeStart, marqueeEnd).normalized());
    }
    // A minimum above its maximum means there is no blob to frame.
    if (Cutter.EditMode == emAuto && Cutter.BlobMinX <= Cutter.BlobMaxX && Cutter.BlobMinY <= Cutter.BlobMaxY) {
        p.setPen(QPen(QColor(0xFF, 0, 0), 1));
        p.drawRect(QRect(QPoint(int(std::nearbyint(Cutter.BlobMinX * sx)), int(std::nearbyint(Cutter.BlobMinY * sy))),
                         QPoint(int(std::nearbyint(Cutter.BlobMaxX * sx)), int(std::nearbyint(Cutter.BlobMaxY * sy)))));
    }
}

void TImageGrid::mousePressEvent(QMouseEvent* event) {
    // Drops any earlier drag first, so a press that may not start a marquee cannot continue an old
    // one.
    marquee = false;
    if (event->button() == Qt::LeftButton && !SelectingColor && Cutter.EditMode == emGrid && ImageWidth() > 0) {
        marquee = true;
        marqueeStart = marqueeEnd = event->position().toPoint();
    }
}

void TImageGrid::mouseMoveEvent(QMouseEvent* event) {
    const Qt::CursorShape shape = SelectingColor ? Qt::CrossCursor : Qt::ArrowCursor;
    if (cursor().shape() != shape) setCursor(shape);
    const QPoint old = mouse;
    mouse = event->position().toPoint();
    if (marquee && (event->buttons() & Qt::LeftButton)) {
        marqueeEnd = mouse;
        update();
        return;
    }
    if (Cutter.EditMode == emGrid) {
        QRect before, now;
        const bool had = cellAt(old, before), has = cellAt(mouse, now);
        // Repainted only when the mouse enters another cell.
        if (!hover || had != has || before != now) {
            hover = true;
            update();
        }
    }
}

void TImageGrid::leaveEvent(QEvent*) {
    mouse = {-1, -1};
    hover = false;
    update();
}

// The cases are tried in order: colour picking, automatic blob picking, marquee, then a single
// cell. The first two return whatever they found.
void TImageGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (ImageWidth() <= 0) return;
    mouse = event->position().toPoint();
    if (SelectingColor) {
        const std::uint32_t colour = GetPixelColor();
        Cutter.SetBackgroundColor(colour);
        // Picking mode ends before the callback runs, so the handler already sees the view back in
        // its normal state.
        SelectingColor = false;
        setCursor(Qt::ArrowCursor);
        if (OnColorPicked) OnColorPicked(colour);
        update();
        return;
    }
    if (Cutter.EditMode == emAuto) {
        if (Cutter.AutoPick(mouse.x(), mouse.y(), width(), height())) {
            const QImage bitmap = Cutter.GetSelectedBitmap();
            if (!bitmap.isNull() && OnCellSelected) OnCellSelected(bitmap);
            update();
        }
        return;
    }
    if (marquee) {
        marquee = false;
        update();
        // A drag of up to 4 pixels on both axes falls through and counts as a click; 5 on either
        // axis makes it a marquee, which ends here even when it takes no cells.
        if (std::abs(marqueeEnd.x() - marqueeStart.x()) > 4 || std::abs(marqueeEnd.y() - marqueeStart.y()) > 4) {
            const QRect r = QRect(marqueeStart, marqueeEnd).normalized();
            std::int32_t ax = 0, ay = 0, bx = 0, by = 0;
            Cutter.ViewToGrid(r.left(), r.top(), width(), height(), ax, ay);
            Cutter.ViewToGrid(r.right(), r.bottom(), width(), height(), bx, by);
            const TCutRectArray cells = Cutter.GridCellsInRect(
                {ax + Cutter.PanXGrid, ay + Cutter.PanYGrid, bx + Cutter.PanXGrid, by + Cutter.PanYGrid});
            if (!cells.empty() && OnCellsSelected) OnCellsSelected(cells);
            return;
        }
    }
    std::int32_t gx = 0, gy = 0;
    Cutter.ViewToGrid(mouse.x(), mouse.y(), width(), height(), gx, gy);
    if (Cutter.PickCell(gx + Cutter.PanXGrid, gy + Cutter.PanYGrid)) {
        const QImage bitmap = Cutter.GetSelectedBitmap();
        if (!bitmap.isNull() && OnCellSelected) OnCellSelected(bitmap);
    }
    update();
}
