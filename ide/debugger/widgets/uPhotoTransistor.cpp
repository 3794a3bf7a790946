/*
 * Draws a light sensor and lets the mouse set its value. Dragging and the wheel both end in
 * SetPosition, which clamps, repaints and emits OnChange. Level turns the position into a fraction
 * of the range, and Render takes lens colour, glow, rays, highlights and side bar from that
 * fraction. The layout is computed from the widget size on each Render, from the lens downwards to
 * body, legs and text, so a change to one part moves those below it.
 */
#include "debugger/widgets/uPhotoTransistor.h"

#include "debugger/uSimDevices.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

TPhotoTransistor::TPhotoTransistor(QWidget* parent) : TSimDrawnWidget(parent) { resize(64, 80); }

template <class T>
void TPhotoTransistor::Set(T& field, T value) {
    if (field == value) return;
    field = value;
    Invalidate();
}

void TPhotoTransistor::SetPosition(double value) {
    // If the maximum is below the minimum, the upper bound becomes the minimum, so the clamp never
    // gets an inverted range and the position is held at the minimum.
    value = ClampFloat(value, minValue, std::max(minValue, maxValue));
    // An unchanged value returns early, so pushing against the end of the range emits no further
    // OnChange.
    if (std::fabs(value - position) < 1e-12) return;
    position = value;
    Invalidate();
    emit OnChange();
}

void TPhotoTransistor::SetMinValue(double value) {
    if (value == minValue) return;
    minValue = value;
    // The position is pulled into the new range without OnChange; only SetPosition emits it.
    if (position < value) position = value;
    Invalidate();
}

void TPhotoTransistor::SetMaxValue(double value) {
    if (value == maxValue) return;
    maxValue = value;
    if (position > value) position = value;
    Invalidate();
}

void TPhotoTransistor::SetBodyColor(TSimColor value) { Set(bodyColor, value); }
void TPhotoTransistor::SetLensColor(TSimColor value) { Set(lensColor, value); }
void TPhotoTransistor::SetBorderColor(TSimColor value) { Set(borderColor, value); }
void TPhotoTransistor::SetBorderWidth(int value) { Set(borderWidth, ClampInt(value, 0, 10)); }
void TPhotoTransistor::SetShowValue(bool value) { Set(showValue, value); }
void TPhotoTransistor::SetValueFormat(const QString& value) { Set(valueFormat, value); }
void TPhotoTransistor::SetShowRays(bool value) { Set(showRays, value); }
void TPhotoTransistor::SetGlowEnabled(bool value) { Set(glowEnabled, value); }
void TPhotoTransistor::SetGlowSize(int value) { Set(glowSize, ClampInt(value, 0, 12)); }

double TPhotoTransistor::Level() const {
    const double range = maxValue - minValue;
    // An empty or inverted range counts as 0, which also avoids dividing by zero.
    return range < 1e-12 ? 0 : ClampFloat((position - minValue) / range, 0, 1);
}

// With the default range of 0 to 4095, rays appear from 1024 and the glow below from 205.
bool TPhotoTransistor::DrawsRays() const { return showRays && Level() > 0.25; }
bool TPhotoTransistor::DrawsGlow() const { return glowEnabled && Level() > 0.05 && glowSize > 0; }

double TPhotoTransistor::DragStep(bool shift) const {
    // A drag over the widget's full height spans the whole range: 4095 / 80 is about 51.2 per
    // pixel, or 5.1 with Shift. The minimum of 20 keeps a very low widget from jumping in huge
    // steps.
    const double step = (maxValue - minValue) / std::max(height(), 20);
    return shift ? step / 10 : step;
}

void TPhotoTransistor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging = true;
    startY = event->position().y();
    startPosition = position;
}

void TPhotoTransistor::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging) return QWidget::mouseMoveEvent(event);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Worked out from the point of the press rather than from the last move, so no rounding builds
    // up. Upward motion raises the value. Pressing Shift during a drag rescales the whole
    // distance: 40 pixels up drop from 2047.5 to 204.75 above the start.
    SetPosition(startPosition + (startY - event->position().y()) * DragStep(shift));
}

void TPhotoTransistor::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void TPhotoTransistor::wheelEvent(QWheelEvent* event) {
    double step = (maxValue - minValue) / 100;
    if (event->modifiers() & Qt::ShiftModifier) step /= 10;
    // Only the sign counts, so each event moves the value by one hundredth of the range however
    // far the wheel turned.
    const int dy = event->angleDelta().y();
    if (dy > 0) SetPosition(position + step);
    else if (dy < 0) SetPosition(position - step);
    // Accepted even without vertical movement, so the event does not pass on to a parent that
    // might scroll.
    event->accept();
}

void TPhotoTransistor::Render(QImage& image) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const TSimColor parent = ParentColor();
    const int W = width(), H = height();
    const double cx = W / 2, level = Level();
    const int bodyW = std::max(RoundHalfEven(W * 0.55), 16);
    int bodyH = std::max(RoundHalfEven(H * 0.45), 20);
    const int bodyLeft = static_cast<int>(cx) - bodyW / 2;
    const int L = std::max(bodyW / 2 - 2, 6);
    // Leaves space above the lens for the outermost glow ring, whose radius is L + glowSize + 2.
    // glowSize counts even with the glow disabled, so switching it does not shift the drawing.
    const int lensY = std::max(L + glowSize + 4, RoundHalfEven(H * 0.3));
    const int bodyTop = lensY + L / 2;
    // Keeps 30 pixels below the body for legs and text. At 64x80 the body starts at 31 and its
    // height drops from 36 to 80 - 31 - 30 = 19.
    if (bodyTop + bodyH > H - 30) bodyH = std::max(H - bodyTop - 30, 16);
    const TSimColor lens = BlendColor(DarkenColor(lensColor, 0.6), LightenColor(lensColor, 0.5), level);
    if (DrawsGlow())
        for (int i = glowSize; i >= 1; --i) {
            // The strength falls to zero at the outermost ring, so the glow has no hard edge.
            p.setPen(QPen(SimQColor(BlendColor(parent, LightenColor(lensColor, 0.4),
                                               (1 - static_cast<double>(i) / glowSize) * level * 0.2)), 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(cx, lensY), L + i + 2, L + i + 2);
        }
    if (DrawsRays()) {
        const int length = std::max(RoundHalfEven(L * 0.8 * level), 4);
        p.setPen(QPen(SimQColor(BlendColor(parent, LightenColor(lensColor, 0.6), level * 0.35)), 1.5));
        for (int k = 0; k < 8; ++k) {
            // Angles run clockwise from straight up; the 22.5 degree offset keeps the rays off the
            // vertical and horizontal axes.
            const double a = (22.5 + 45 * k) * M_PI / 180;
            const double r0 = L + 3 + RoundHalfEven(length * 0.3), r1 = L + 3 + length;
            p.drawLine(QPointF(cx + r0 * std::sin(a), lensY - r0 * std::cos(a)),
                       QPointF(cx + r1 * std::sin(a), lensY - r1 * std::cos(a)));
        }
    }
    const QRectF body(bodyLeft, bodyTop, bodyW, bodyH);
    // The glow and the rays leave a pen set, which would outline the shapes that follow.
    p.setPen(Qt::NoPen);
    p.setBrush(SimQColor(BlendColor(parent, clSimBlack, 0.15)));
    p.drawRoundedRect(body.translated(2, 2), 6, 6);
    p.setBrush(SimQColor(borderColor));
    p.drawRoundedRect(body.adjusted(-borderWidth, -borderWidth, borderWidth, borderWidth), 8, 8);
    const int bevel = std::min(std::max(borderWidth, 3), 10);
    for (int i = 0; i < bevel; ++i) {
        // Brightest 0.3 of the way in. With a bevel of 3 the shades are about 0.79, 0.90 and 0.21.
        const double s = ClampFloat(std::cos((static_cast<double>(i) / std::max(1, bevel - 1) - 0.3) * M_PI) / 2 + 0.5, 0, 1);
        p.setBrush(SimQColor(BlendColor(DarkenColor(borderColor, 0.3), LightenColor(borderColor, 0.5), s)));
        const double inset = i * 0.5;
        p.drawRoundedRect(body.adjusted(inset, inset, -inset, -inset), 6, 6);
    }
    const int bands = ClampInt(bodyH, 4, 40);
    const QRectF inner = body.adjusted(bevel * 0.5, bevel * 0.5, -bevel * 0.5, -bevel * 0.5);
    for (int b = 0; b < bands; ++b) {
        // Each band is one pixel taller than its share, so that no seams show between bands at
        // fractional positions.
        p.fillRect(QRectF(inner.left(), inner.top() + inner.height() * b / bands, inner.width(), inner.height() / bands + 1),
                   SimQColor(BlendColor(DarkenColor(bodyColor, 0.3), LightenColor(bodyColor, 0.25),
                                        static_cast<double>(b) / bands)));
    }
    p.setBrush(SimQColor(BlendColor(bodyColor, clSimWhite, 0.12)));
    p.drawRoundedRect(QRectF(inner.left() + 1, inner.top() + 1, inner.width() - 2, 3), 3, 3);
    SimDisc(p, bodyLeft + 6, bodyTop + bodyH - 6, 3, BlendColor(bodyColor, clSimWhite, 0.1));
    SimDisc(p, cx + 1, lensY + 1, L, BlendColor(parent, clSimBlack, 0.2));
    SimDisc(p, cx, lensY, L, DarkenColor(borderColor, 0.1));
    const int steps = ClampInt(L, 4, 40);
    for (int j = steps; j >= 1; --j) {
        const double t = 1 - static_cast<double>(j) / steps;
        // The discs shrink while their centres move up and left by as much as a quarter of L,
        // which makes the lens look domed and lit from that side.
        SimDisc(p, cx - t * L / 4, lensY - t * L / 4, (L - 1) * static_cast<double>(j) / steps,
                BlendColor(DarkenColor(lens, 0.35), LightenColor(lens, 0.3), t));
    }
    SimDisc(p, cx - L / 4, lensY - L / 4, L / 3, BlendColor(lens, clSimWhite, 0.15 + 0.15 * level));
    SimDisc(p, cx - L / 3, lensY - L / 3, L / 5, BlendColor(lens, clSimWhite, 0.4 + 0.3 * level));
    const int lead = std::max(bodyW / 8, 2), legLength = std::max(RoundHalfEven(H * 0.12), 8);
    // The legs' centres are at least lead + 4 apart, so a gap of 4 pixels or more remains between
    // them.
    const int s = std::max(bodyW / 3, lead + 4);
    const int legTop = bodyTop + bodyH + borderWidth;
    for (int dx : {-s, 0, s}) {
        p.fillRect(QRectF(cx + dx - lead / 2.0, legTop, lead, legLength), SimQColor(LightenColor(0x808080, 0.3)));
        p.fillRect(QRectF(cx + dx - lead / 2.0, legTop, 1, legLength), SimQColor(LightenColor(0x808080, 0.55)));
    }
    const int barH = std::max(RoundHalfEven(H * 0.5), 4);
    const QRectF track(W - 10, lensY - barH / 2.0, 6, barH);
    p.setBrush(SimQColor(BlendColor(parent, clSimBlack, 0.2)));
    p.drawRoundedRect(track, 2, 2);
    if (level > 0.01) {
        p.setBrush(SimQColor(BlendColor(DarkenColor(lensColor, 0.2), LightenColor(lensColor, 0.5), level)));
        // Filled from the bottom up: at 80 high the track is 40 tall, and level 0.5 fills its
        // lower 20. QRectF::bottom() is exactly top plus height, unlike QRect's, so no pixel has
        // to be added.
        p.drawRoundedRect(QRectF(track.left(), track.bottom() - level * barH, 6, level * barH), 2, 2);
    }
    if (showValue) {
        QFont font = p.font();
        font.setPointSize(7);
        p.setFont(font);
        const int textH = p.fontMetrics().height();
        // Sits at the lower edge unless the legs reach that far, in which case it moves below
        // them.
        const int y = std::max(H - textH - 2, legTop + legLength + 2);
        p.setPen(SimQColor(BlendColor(parent, clSimWhite, 0.7)));
        p.drawText(QRectF(0, y, W, textH), Qt::AlignHCenter, FormatSimValue(valueFormat, position));
    }
}
