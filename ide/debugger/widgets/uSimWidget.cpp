#include "debugger/widgets/uSimWidget.h"

#include <QPaintEvent>
#include <QPainter>

TSimDrawnWidget::TSimDrawnWidget(QWidget* parent) : QWidget(parent) {}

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
