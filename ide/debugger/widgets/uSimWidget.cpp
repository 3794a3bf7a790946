#include "debugger/widgets/uSimWidget.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QRegion>
#include <cmath>
#include <cstdint>
#include <utility>

TSimDrawnWidget::TSimDrawnWidget(QWidget* parent) : QWidget(parent) {
    // Painting covers every pixel (the parent colour, then the picture), so
    // nothing behind the control needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TSimColor TSimDrawnWidget::ParentColor() const {
    const QWidget* p = parentWidget();
    return SimFromQColor((p ? p : this)->palette().color(QPalette::Window));
}

void TSimDrawnWidget::Invalidate() {
    valid = spareValid = false;
    update();
}

void TSimDrawnWidget::ToggleLook() {
    std::swap(cache, spare);
    std::swap(valid, spareValid);
    std::swap(renderedOn, spareRenderedOn);
    update();
}

const QImage& TSimDrawnWidget::Picture() {
    const QSize wanted = size().expandedTo(QSize(1, 1));
    const TSimColor around = ParentColor();
    if (!valid || cache.size() != wanted || renderedOn != around) {
        // The buffer is kept while the size stays: a poll that redraws every
        // frame allocates nothing. Every pixel is opaque, so the picture has
        // no alpha channel and is copied, not blended.
        if (cache.size() != wanted) cache = QImage(wanted, QImage::Format_RGB32);
        cache.fill(SimQColor(around));
        Render(cache);
        valid = true;
        renderedOn = around;
        ++renders;
    }
    return cache;
}

void TSimDrawnWidget::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QImage& picture = Picture();
    if (picture.size() != size()) p.fillRect(rect(), SimQColor(ParentColor()));
    p.drawImage(event->rect().topLeft(), picture, event->rect());
}

void TSimDrawnWidget::resizeEvent(QResizeEvent* event) {
    valid = spareValid = false;
    QWidget::resizeEvent(event);
}

TSimText::TSimText(const QFont& font, int limit) : limit(limit) { SetFont(font); }

void TSimText::SetFont(const QFont& value) {
    font = value;
    height = QFontMetrics(font).height();
    laid.clear();
}

const QStaticText& TSimText::Laid(const QString& text) {
    auto it = laid.constFind(text);
    if (it != laid.constEnd()) return *it;
    if (laid.size() >= limit) laid.clear();
    QStaticText layout(text);
    layout.setTextFormat(Qt::PlainText);
    layout.setPerformanceHint(QStaticText::AggressiveCaching);
    layout.prepare(QTransform(), font);
    return *laid.insert(text, layout);
}

void TSimText::Draw(QPainter& p, const QRectF& box, int alignment, const QString& text) {
    if (text.isEmpty()) return;
    const QStaticText& layout = Laid(text);
    const QSizeF size = layout.size();
    double x = box.left(), y = box.top();
    if (alignment & Qt::AlignRight) x = box.right() - size.width();
    else if (alignment & Qt::AlignHCenter) x = box.left() + (box.width() - size.width()) / 2;
    if (alignment & Qt::AlignBottom) y = box.bottom() - size.height();
    else if (alignment & Qt::AlignVCenter) y = box.top() + (box.height() - size.height()) / 2;
    if (p.font() != font) p.setFont(font);
    p.drawStaticText(QPointF(x, y), layout);
}

void SimDisc(QPainter& p, double x, double y, double r, TSimColor c) {
    if (r <= 0) return;
    p.setPen(Qt::NoPen);
    p.setBrush(SimQColor(c));
    p.drawEllipse(QPointF(x, y), r, r);
}

namespace {

// One copy of a polyline, one pixel wide, written straight into an opaque
// 32-bit image: the trace passes through pixel centres, so each pixel along
// the major axis is set whole (steps) or shared between its two neighbours
// by the fraction (smooth), as the painter's own cosmetic lines do it.
class TDirectLine {
public:
    TDirectLine(QImage& image, const QRect& clip, TSimColor c, bool smooth)
        : bits(image.bits()), stride(image.bytesPerLine()), clip(clip), colour(0xFF000000u | c), smooth(smooth) {}

    void Segment(int x0, int y0, int x1, int y1) {
        const QRect box = QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1)))
                              .adjusted(0, 0, 1, 1);
        if (!clip.intersects(box)) return;
        if (clip.contains(box)) Walk<false>(x0, y0, x1, y1);
        else Walk<true>(x0, y0, x1, y1);
    }

private:
    template <bool Checked>
    void Put(int x, int y, int coverage) {
        if (Checked && !clip.contains(x, y)) return;
        auto* px = reinterpret_cast<std::uint32_t*>(bits + y * stride) + x;
        if (coverage >= 256) {
            *px = colour;
            return;
        }
        const std::uint32_t d = *px;
        auto mix = [&](int shift) {
            const int a = static_cast<int>(d >> shift & 0xFF), b = static_cast<int>(colour >> shift & 0xFF);
            return static_cast<std::uint32_t>(a + (((b - a) * coverage) >> 8)) << shift;
        };
        *px = 0xFF000000u | mix(16) | mix(8) | mix(0);
    }

    template <bool Checked>
    void Walk(int x0, int y0, int x1, int y1) {
        const int dx = x1 - x0, dy = y1 - y0;
        const bool steep = std::abs(dy) > std::abs(dx);
        const int length = steep ? std::abs(dy) : std::abs(dx);
        const int major = steep ? y0 : x0, minor = steep ? x0 : y0;
        const int step = (steep ? dy : dx) < 0 ? -1 : 1;
        // The minor axis in 16.16 fixed point.
        const std::int64_t slope = length ? (static_cast<std::int64_t>(steep ? dx : dy) << 16) / length : 0;
        std::int64_t m = static_cast<std::int64_t>(minor) << 16;
        for (int i = 0; i <= length; ++i, m += slope) {
            const int a = major + i * step;
            if (smooth) {
                const int whole = static_cast<int>(m >> 16), f = static_cast<int>(m >> 8 & 0xFF);
                steep ? Put<Checked>(whole, a, 256 - f) : Put<Checked>(a, whole, 256 - f);
                if (f) steep ? Put<Checked>(whole + 1, a, f) : Put<Checked>(a, whole + 1, f);
            } else {
                const int nearest = static_cast<int>((m + 0x8000) >> 16);
                steep ? Put<Checked>(nearest, a, 256) : Put<Checked>(a, nearest, 256);
            }
        }
    }

    uchar* bits;
    qsizetype stride;
    QRect clip;
    std::uint32_t colour;
    bool smooth;
};

// The image a painter draws on, with the clip in its pixels, when the
// polyline can be written there directly: an opaque 32-bit image, a plain
// opaque pen, a whole-pixel shift at most and a rectangular clip.
QImage* DirectTarget(QPainter& p, const QPolygonF& line, int width, QPoint& shift, QRect& clip) {
    QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image || width % 2 != 0) return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_RGB32 || image->devicePixelRatio() != 1) return nullptr;
    if (p.opacity() != 1 || p.compositionMode() != QPainter::CompositionMode_SourceOver) return nullptr;
    const QTransform& t = p.transform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())) return nullptr;
    for (const QPointF& point : line)
        if (point.x() != std::floor(point.x()) || point.y() != std::floor(point.y()) || std::fabs(point.x()) > 1e6 ||
            std::fabs(point.y()) > 1e6)
            return nullptr;
    shift = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    clip = image->rect();
    if (p.hasClipping()) {
        const QRegion region = p.clipRegion();
        if (region.rectCount() > 1) return nullptr;
        clip &= region.boundingRect().translated(shift);
    }
    return image;
}

}  // namespace

void SimWidePolyline(QPainter& p, const QPolygonF& line, TSimColor c, int width, bool smooth) {
    if (line.size() < 2 || width <= 0) return;
    QPoint shift;
    QRect clip;
    if (QImage* image = DirectTarget(p, line, width, shift, clip)) {
        // Even widths put every copy on pixel centres; a trace redrawn every
        // poll is written by hand, several times faster than the rasteriser.
        if (clip.isEmpty()) return;
        TDirectLine copy(*image, clip, c, smooth);
        for (int k = 0; k < width; ++k) {
            const int o = k - width / 2;
            for (qsizetype i = 0; i + 1 < line.size(); ++i)
                copy.Segment(static_cast<int>(line[i].x()) + shift.x() + o, static_cast<int>(line[i].y()) + shift.y() + o,
                             static_cast<int>(line[i + 1].x()) + shift.x() + o,
                             static_cast<int>(line[i + 1].y()) + shift.y() + o);
        }
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, smooth);
    QPen pen(SimQColor(c), 1);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Copies along the diagonal widen steep and flat segments alike.
    const double first = -(width - 1) / 2.0;
    for (int i = 0; i < width; ++i) {
        p.translate(i == 0 ? first : 1, i == 0 ? first : 1);
        p.drawPolyline(line);
    }
    p.restore();
}

QPen SimDottedPen(TSimColor c) {
    QPen pen(SimQColor(c), 1, Qt::DotLine);
    pen.setCosmetic(true);
    return pen;
}
