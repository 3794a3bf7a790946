#include "debugger/widgets/uSimWidget.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygonF>
#include <QRegion>
#include <cmath>
#include <cstdint>
#include <cstring>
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
        if (RenderCoversAll()) cache.detach();   // painted over by Render alone, never shared with a copy
        else cache.fill(SimQColor(around));
        Render(cache);
        valid = true;
        renderedOn = around;
        ++renders;
    }
    return cache;
}

bool TSimDrawnWidget::PaintStraight(QPainter& p) {
    if (!RenderCoversAll()) return false;
    // The painter's own target: the window's backing store while Qt paints
    // the window, a picture of the caller's for grab() and render().
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return false;
    auto* image = static_cast<QImage*>(device);
    // Every pixel a render writes is opaque, so premultiplied ARGB memory
    // holds it exactly as RGB32 does.
    const QImage::Format format = image->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) ||
        image->devicePixelRatio() != 1 || image->isNull())
        return false;
    const QTransform& t = p.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())) return false;
    const QRect area(QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy())), size());
    // Only where the whole control may be painted: not partly covered, not
    // clipped by a scroll area, not a part of it alone.
    const QRegion clip = engine->systemClip();
    if (!image->rect().contains(area) || (!clip.isEmpty() && !(QRegion(area) - clip).isEmpty())) return false;
    // A view of the control's pixels in the target, without a copy.
    QImage view(image->bits() + area.top() * image->bytesPerLine() + area.left() * 4, area.width(), area.height(),
                image->bytesPerLine(), QImage::Format_RGB32);
    if (!straightHolds) PictureLost();
    Render(view);
    straightHolds = true;
    ++renders;
    return true;
}

void TSimDrawnWidget::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (PaintStraight(p)) return;
    if (straightHolds) {
        straightHolds = false;
        PictureLost();
    }
    const QImage& picture = Picture();
    if (picture.size() != size()) p.fillRect(rect(), SimQColor(ParentColor()));
    p.drawImage(event->rect().topLeft(), picture, event->rect());
}

void TSimDrawnWidget::resizeEvent(QResizeEvent* event) {
    valid = spareValid = false;
    straightHolds = false;
    QWidget::resizeEvent(event);
}

void TSimDrawnWidget::moveEvent(QMoveEvent* event) {
    straightHolds = false;
    QWidget::moveEvent(event);
}

void TSimDrawnWidget::showEvent(QShowEvent* event) {
    straightHolds = false;
    QWidget::showEvent(event);
}

void TSimDrawnWidget::hideEvent(QHideEvent* event) {
    straightHolds = false;
    QWidget::hideEvent(event);
}

TSimText::TSimText(const QFont& font, int limit) : limit(limit) { SetFont(font); }

void TSimText::SetFont(const QFont& value) {
    font = value;
    raw = QRawFont::fromFont(font);
    const QFontMetricsF metrics(font);
    height = QFontMetrics(font).height();
    ascent = metrics.ascent();
    laid.clear();
    stamps.clear();
}

const TSimText::TLaid& TSimText::Laid(const QString& text) {
    auto it = laid.constFind(text);
    if (it != laid.constEnd()) return *it;
    if (laid.size() >= limit) laid.clear();
    TLaid entry;
    const QList<quint32> indexes = raw.isValid() ? raw.glyphIndexesForString(text) : QList<quint32>();
    const bool complete = !indexes.isEmpty() && !indexes.contains(0u) && text.size() == indexes.size();
    if (complete) {
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes, QRawFont::KernedAdvances);
        QList<QPointF> positions;
        positions.reserve(indexes.size());
        double x = 0;
        for (const QPointF& advance : advances) {
            positions.append(QPointF(x, ascent));
            x += advance.x();
        }
        entry.glyphs.setRawFont(raw);
        entry.glyphs.setGlyphIndexes(indexes);
        entry.glyphs.setPositions(positions);
        entry.size = QSizeF(x, height);
    } else {
        entry.shaped = true;
        entry.layout = QStaticText(text);
        entry.layout.setTextFormat(Qt::PlainText);
        entry.layout.prepare(QTransform(), font);
        entry.size = entry.layout.size();
    }
    return *laid.insert(text, entry);
}

QPointF TSimText::Placed(const QRectF& box, int alignment, QSizeF size) {
    double x = box.left(), y = box.top();
    if (alignment & Qt::AlignRight) x = box.right() - size.width();
    else if (alignment & Qt::AlignHCenter) x = box.left() + (box.width() - size.width()) / 2;
    if (alignment & Qt::AlignBottom) y = box.bottom() - size.height();
    else if (alignment & Qt::AlignVCenter) y = box.top() + (box.height() - size.height()) / 2;
    return {x, y};
}

void TSimText::Draw(QPainter& p, const QRectF& box, int alignment, const QString& text) {
    if (text.isEmpty()) return;
    const TLaid& entry = Laid(text);
    const QPointF origin = Placed(box, alignment, entry.size);
    if (!entry.shaped) {
        p.drawGlyphRun(origin, entry.glyphs);
        return;
    }
    if (p.font() != font) p.setFont(font);
    p.drawStaticText(origin, entry.layout);
}

void TSimText::DrawStamped(QPainter& p, const QRectF& box, int alignment, const QString& text, TSimColor colour) {
    if (text.isEmpty()) return;
    const QSizeF size = Laid(text).size;
    const QPointF start = Placed(box, alignment, size);
    const double x = start.x(), y = start.y();
    // The stamp sits on whole pixels; the text keeps its fraction inside it,
    // so a stamp serves one fraction (the boxes of one control do not move).
    // A glyph may reach a pixel past its box (overhang, smoothing).
    const QPoint at(static_cast<int>(std::floor(x)) - 1, static_cast<int>(std::floor(y)) - 1);
    const QPointF fraction(x - at.x(), y - at.y());
    const auto key = qMakePair(text, colour);
    auto it = stamps.find(key);
    if (it == stamps.end() || it->origin != fraction) {
        if (it == stamps.end() && stamps.size() >= limit) stamps.clear();
        TStamp stamp;
        stamp.image = QImage(static_cast<int>(std::ceil(size.width())) + 4, static_cast<int>(std::ceil(size.height())) + 3,
                             QImage::Format_ARGB32_Premultiplied);
        stamp.image.fill(Qt::transparent);
        stamp.origin = fraction;
        QPainter q(&stamp.image);
        q.setPen(SimQColor(colour));
        q.setRenderHints(p.renderHints());
        Draw(q, QRectF(fraction, size), Qt::AlignLeft | Qt::AlignTop, text);
        q.end();
        ++stampsDrawn;
        it = stamps.insert(key, stamp);
    }
    p.drawImage(at, it->image);
}

bool TSimRestore::Begin(QPainter& p, QImage& picture, const TSimBackdrop& backdrop) {
    const QImage& under = backdrop.Image();
    const bool kept = picture.constBits() == drawnOn && picture.size() == drawnSize &&
                      backdrop.Generation() == drawnOver && under.size() == picture.size() &&
                      under.format() == picture.format() && picture.depth() == 32;
    if (kept)
        for (const QRect& part : parts) Put(picture, backdrop, part);
    else
        p.drawImage(0, 0, under);
    parts.clear();
    return kept;
}

void TSimRestore::Put(QImage& picture, const TSimBackdrop& backdrop, const QRect& part) const {
    // Rows copied straight across: the painter on picture draws at once, so
    // nothing of it is pending.
    const QImage& under = backdrop.Image();
    const QRect r = part & picture.rect() & under.rect();
    if (r.isEmpty() || under.format() != picture.format() || picture.depth() != 32) return;
    uchar* to = picture.bits();
    const qsizetype toStride = picture.bytesPerLine(), fromStride = under.bytesPerLine();
    const uchar* from = under.constBits();
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memcpy(to + y * toStride + r.left() * 4, from + y * fromStride + r.left() * 4, static_cast<std::size_t>(r.width()) * 4);
}

void TSimRestore::AddPolyline(const QPolygonF& line, int width, const QRect& clip) {
    // Every copy lies within width / 2 of the line; one more for smoothing.
    const int reach = width / 2 + 2;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const QRect part = QRectF(line[i], line[i + 1]).normalized().toAlignedRect().adjusted(-reach, -reach, reach, reach);
        if (part.intersects(clip)) parts.push_back(part & clip);
    }
    if (line.size() == 1) parts.push_back(QRect(line[0].toPoint(), QSize(1, 1)).adjusted(-reach, -reach, reach, reach) & clip);
}

void TSimRestore::End(const QImage& picture, const TSimBackdrop& backdrop) {
    drawnOn = picture.constBits();
    drawnSize = picture.size();
    drawnOver = backdrop.Generation();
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
        : bits(image.bits()), stride(image.bytesPerLine()), left(clip.left()), top(clip.top()), right(clip.right()),
          bottom(clip.bottom()), colour(0xFF000000u | c), smooth(smooth) {}

    // copies > 1 (steps only): that many copies along the diagonal, the
    // first shifted by (from, from), in one walk.
    void Segment(int x0, int y0, int x1, int y1, int from = 0, int copies = 1) {
        const int lowX = std::min(x0, x1) + from, highX = std::max(x0, x1) + from + copies;
        const int lowY = std::min(y0, y1) + from, highY = std::max(y0, y1) + from + copies;
        if (highX < left || lowX > right || highY < top || lowY > bottom) return;
        const bool inside = lowX >= left && highX <= right && lowY >= top && highY <= bottom;
        const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
        x0 += from, y0 += from, x1 += from, y1 += from;
        if (steep) inside ? Walk<true, false>(y0, x0, y1, x1, copies) : Walk<true, true>(y0, x0, y1, x1, copies);
        else inside ? Walk<false, false>(x0, y0, x1, y1, copies) : Walk<false, true>(x0, y0, x1, y1, copies);
    }

private:
    // Colour over the pixel by coverage a of 256.
    static std::uint32_t Mix(std::uint32_t d, std::uint32_t c, std::uint32_t a) {
        const std::uint32_t rb = ((c & 0xFF00FFu) * a + (d & 0xFF00FFu) * (256 - a)) >> 8 & 0xFF00FFu;
        const std::uint32_t g = ((c & 0xFF00u) * a + (d & 0xFF00u) * (256 - a)) >> 8 & 0xFF00u;
        return 0xFF000000u | rb | g;
    }

    template <bool Steep, bool Checked>
    void Put(int major, int minor, std::uint32_t coverage) {
        const int x = Steep ? minor : major, y = Steep ? major : minor;
        if (Checked && (x < left || x > right || y < top || y > bottom)) return;
        auto* px = reinterpret_cast<std::uint32_t*>(bits + y * stride) + x;
        *px = coverage >= 256 ? colour : Mix(*px, colour, coverage);
    }

    // From (a0, b0) to (a1, b1) along the major axis a; b in 16.16 fixed point.
    template <bool Steep, bool Checked>
    void Walk(int a0, int b0, int a1, int b1, int copies) {
        const int length = std::abs(a1 - a0), step = a1 < a0 ? -1 : 1;
        const std::int64_t slope = length ? (static_cast<std::int64_t>(b1 - b0) << 16) / length : 0;
        std::int64_t b = static_cast<std::int64_t>(b0) << 16;
        if (smooth) {
            for (int i = 0, a = a0; i <= length; ++i, a += step, b += slope) {
                const int whole = static_cast<int>(b >> 16);
                const std::uint32_t f = static_cast<std::uint32_t>(b >> 8 & 0xFF);
                Put<Steep, Checked>(a, whole, 256 - f);
                if (f) Put<Steep, Checked>(a, whole + 1, f);
            }
        } else {
            // Whole pixels of one colour: the copies may be written in any order.
            for (int i = 0, a = a0; i <= length; ++i, a += step, b += slope) {
                const int whole = static_cast<int>((b + 0x8000) >> 16);
                for (int k = 0; k < copies; ++k) Put<Steep, Checked>(a + k, whole + k, 256);
            }
        }
    }

    uchar* bits;
    qsizetype stride;
    int left, top, right, bottom;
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
        if (!smooth) {
            for (qsizetype i = 0; i + 1 < line.size(); ++i)
                copy.Segment(static_cast<int>(line[i].x()) + shift.x(), static_cast<int>(line[i].y()) + shift.y(),
                             static_cast<int>(line[i + 1].x()) + shift.x(), static_cast<int>(line[i + 1].y()) + shift.y(),
                             -width / 2, width);
            return;
        }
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
