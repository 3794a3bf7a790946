#include "debugger/widgets/uSimWidget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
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

void SimDisc(QPainter& p, double x, double y, double r, TSimColor c) {
    if (r <= 0) return;
    p.setPen(Qt::NoPen);
    p.setBrush(SimQColor(c));
    p.drawEllipse(QPointF(x, y), r, r);
}

void SimWidePolyline(QPainter& p, const QPolygonF& line, TSimColor c, int width, bool smooth) {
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
