#include "debugger/widgets/uSimWidget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>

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
    valid = false;
    update();
}

const QImage& TSimDrawnWidget::Picture() {
    if (!valid || cache.size() != size().expandedTo(QSize(1, 1))) {
        cache = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        cache.fill(SimQColor(ParentColor()));
        Render(cache);
        valid = true;
        ++renders;
    }
    return cache;
}

void TSimDrawnWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), SimQColor(ParentColor()));
    p.drawImage(0, 0, Picture());
}

void TSimDrawnWidget::resizeEvent(QResizeEvent* event) {
    valid = false;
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
    for (int i = 0; i < width; ++i) p.drawPolyline(line.translated(first + i, first + i));
    p.restore();
}

QPen SimDottedPen(TSimColor c) {
    QPen pen(SimQColor(c), 1, Qt::DotLine);
    pen.setCosmetic(true);
    return pen;
}
