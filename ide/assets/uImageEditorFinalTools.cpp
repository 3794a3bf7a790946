/*
 * Paints brush stamps, lines, rectangles, ellipses and flood fills straight into the caller's
 * QImage. Lines and ellipse outlines are rows of brush stamps, and these, like the rectangle and
 * the ellipse's inside, end in one clipped pixel write, so a shape may lie partly or wholly
 * outside the picture. The flood fill works on the raw pixel memory instead and does its own
 * bounds checks. Colours lose their alpha and are written opaque. Nothing is kept between calls.
 */
#include "assets/uImageEditorFinalTools.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {
// Pixels outside the image are dropped here, so callers may pass coordinates beyond it. The cast
// needs a format of four bytes per pixel.
inline void put(QImage& image, int x, int y, QRgb colour) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
}
}  // namespace

// Size 1 gives r = 0 and a single pixel; smaller sizes count as 1. Size 3 gives r = 2, where the
// test against 4 keeps 13 pixels.
void StampBrush(QImage& image, QPoint centre, int brushSize, QRgb colour) {
    const QRgb c = colour | 0xFF000000u;
    const int r = std::max(brushSize, 1) - 1;
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            if (dx * dx + dy * dy <= r * r) put(image, centre.x() + dx, centre.y() + dy, c);
        }
    }
}

// From (0,0) to (3,1), err starts at 2 and the points are (0,0), (1,0), (2,1), (3,1). Equal ends
// give one point. The differences are taken in 64 bits because two ints can lie farther apart than
// an int holds.
std::vector<QPoint> BrushLinePoints(QPoint a, QPoint b) {
    std::vector<QPoint> points;
    const std::int64_t dx = std::llabs(std::int64_t(b.x()) - a.x()), dy = std::llabs(std::int64_t(b.y()) - a.y());
    const int sx = b.x() > a.x() ? 1 : -1, sy = b.y() > a.y() ? 1 : -1;
    std::int64_t err = dx - dy;
    int x = a.x(), y = a.y();
    for (;;) {
        points.emplace_back(x, y);
        if (x == b.x() && y == b.y()) break;
        // Both tests must see the error from before either step, or a diagonal move would be
        // judged by a half-updated value.
        const std::int64_t e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
    return points;
}

void DrawBrushLine(QImage& image, QPoint a, QPoint b, int brushSize, QRgb colour) {
    for (QPoint p : BrushLinePoints(a, b)) StampBrush(image, p, brushSize, colour);
}

void DrawRectangleShape(QImage& image, QPoint a, QPoint b, bool filled, QRgb colour, QRgb other) {
    const int x0 = std::min(a.x(), b.x()), x1 = std::max(a.x(), b.x());
    const int y0 = std::min(a.y(), b.y()), y1 = std::max(a.y(), b.y());
    const QRgb border = colour | 0xFF000000u, inside = other | 0xFF000000u;
    for (int y = std::max(y0, 0); y <= std::min(y1, image.height() - 1); ++y) {
        for (int x = std::max(x0, 0); x <= std::min(x1, image.width() - 1); ++x) {
            // Compared with the box as given, not with the clipped loop limits: for x0 = -5 column
            // 0 is inside, so no border appears where the image cuts the rectangle.
            const bool edge = x == x0 || x == x1 || y == y0 || y == y1;
            if (edge) {
                put(image, x, y, border);
            } else if (filled) {
                put(image, x, y, inside);
            }
        }
    }
}

void DrawEllipseShape(QImage& image, QPoint a, QPoint b, bool filled, int brushSize, QRgb colour, QRgb other) {
    std::int64_t x0 = std::min(a.x(), b.x()), x1 = std::max(a.x(), b.x());
    std::int64_t y0 = std::min(a.y(), b.y()), y1 = std::max(a.y(), b.y());
    // The inside goes first so that the outline stamped afterwards covers its rim.
    if (filled) {
        const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
        // The minimum of 0.5 keeps a box one pixel wide or high from dividing by zero.
        const double rx = std::max(0.5, (x1 - x0) / 2.0), ry = std::max(0.5, (y1 - y0) / 2.0);
        const QRgb inside = other | 0xFF000000u;
        for (std::int64_t i = std::max<std::int64_t>(y0, 0); i <= std::min<std::int64_t>(y1, image.height() - 1); ++i) {
            for (std::int64_t j = std::max<std::int64_t>(x0, 0); j <= std::min<std::int64_t>(x1, image.width() - 1); ++j) {
                const double u = (j - cx) / rx, v = (i - cy) / ry;
                if (u * u + v * v <= 1.0) put(image, int(j), int(i), inside);
            }
        }
    }
    auto plot = [&](std::int64_t x, std::int64_t y) { StampBrush(image, QPoint(int(x), int(y)), brushSize, colour); };
    const std::int64_t ea = x1 - x0, eb = y1 - y0, b1 = eb & 1;
    std::int64_t dx = 4 * (1 - ea) * eb * eb, dy = 4 * (b1 + 1) * ea * ea;
    std::int64_t err = dx + dy + b1 * ea * ea;
    // The walk starts at the middle and moves outwards in y, inwards in x. With y0 = 0, eb = 4
    // starts both halves on row 2, while eb = 3 starts them on rows 2 and 1.
    y0 += (eb + 1) / 2;
    y1 = y0 - b1;
    const std::int64_t A = 8 * ea * ea, B = 8 * eb * eb;
    do {
        plot(x1, y0);
        plot(x0, y0);
        plot(x0, y1);
        plot(x1, y1);
        const std::int64_t e2 = 2 * err;
        if (e2 <= dy) {
            ++y0;
            --y1;
            dy += A;
            err += dy;
        }
        // The second test reads err again after a possible row step, so a column step can follow
        // from that step.
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            dx += B;
            err += dx;
        }
    } while (x0 <= x1);
    while (y0 - y1 < eb) {
        plot(x0 - 1, y0);
        plot(x1 + 1, y0);
        ++y0;
        plot(x0 - 1, y1);
        plot(x1 + 1, y1);
        --y1;
    }
}

bool FloodFill(QImage& image, QPoint at, QRgb colour) {
    const int w = image.width(), h = image.height();
    if (at.x() < 0 || at.y() < 0 || at.x() >= w || at.y() >= h) return false;
    // Done before bits() is taken, since the conversion replaces the pixel memory.
    if (image.format() != QImage::Format_ARGB32) image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb fill = colour | 0xFF000000u;
    QRgb* bits = reinterpret_cast<QRgb*>(image.bits());
    const std::size_t stride = std::size_t(image.bytesPerLine() / 4);
    auto pixel = [&](int x, int y) -> QRgb& { return bits[std::size_t(y) * stride + std::size_t(x)]; };
    const QRgb old = pixel(at.x(), at.y());
    // Without this return a filled pixel would still match the old value, and neighbours would
    // push each other forever.
    if (old == fill) return false;
    // A neighbour is pushed only while it still holds the old value, and is
    // set as it is pushed: each pixel enters the stack once.
    std::vector<std::uint32_t> stack;
    stack.reserve(256);
    auto push = [&](int x, int y) {
        QRgb& p = pixel(x, y);
        if (p != old) return;
        p = fill;
        // One number holds both coordinates: at width 10, (3,2) is stored as 23, and 23 % 10 and
        // 23 / 10 give them back.
        stack.push_back(std::uint32_t(y) * std::uint32_t(w) + std::uint32_t(x));
    };
    push(at.x(), at.y());
    while (!stack.empty()) {
        const std::uint32_t i = stack.back();
        stack.pop_back();
        const int x = int(i % std::uint32_t(w)), y = int(i / std::uint32_t(w));
        if (x + 1 < w) push(x + 1, y);
        if (x > 0) push(x - 1, y);
        if (y + 1 < h) push(x, y + 1);
        if (y > 0) push(x, y - 1);
    }
    return true;
}
