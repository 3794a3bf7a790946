/*
 * Turns mouse and wheel input into a position on the scale and draws the knob that shows it. Drag
 * and wheel both go through SetPosition, which clamps, asks for a redraw and emits OnChange. The
 * appearance setters go through Set, which redraws without a signal. Render reads the same fields
 * and takes the indicator's angle from scale, the object that also converts pointer angles back to
 * values.
 */
#include "debugger/widgets/uPotentiometer.h"

#include "debugger/uSimDevices.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

TPotentiometer::TPotentiometer(QWidget* parent) : TSimDrawnWidget(parent) { resize(80, 80); }

// Stores and redraws only on a real change. Callers clamp or normalise first, so an out-of-range
// value that clamps to the current one costs no redraw.
template <class T>
void TPotentiometer::Set(T& field, T value) {
    if (field == value) return;
    field = value;
    Invalidate();
}

void TPotentiometer::SetPosition(double value) {
    // The upper bound is never below the lower one: with MinValue 10 and MaxValue 5 both bounds
    // are 10.
    value = ClampFloat(value, scale.MinValue, std::max(scale.MinValue, scale.MaxValue));
    // Differences of rounding size count as no change, so they cause neither a redraw nor a
    // signal.
    if (std::fabs(value - position) < 1e-12) return;
    position = value;
    Invalidate();
    emit OnChange();
}

void TPotentiometer::SetMinValue(double value) {
    if (value == scale.MinValue) return;
    scale.MinValue = value;
    // Moves the position directly, not through SetPosition, so a range change that pushes the knob
    // along emits no OnChange. SetMaxValue does the same.
    if (position < value) position = value;
    Invalidate();
}

void TPotentiometer::SetMaxValue(double value) {
    if (value == scale.MaxValue) return;
    scale.MaxValue = value;
    if (position > value) position = value;
    Invalidate();
}

void TPotentiometer::SetAngleMin(double value) { Set(scale.AngleMin, NormalizeAngle(value)); }
void TPotentiometer::SetAngleMax(double value) { Set(scale.AngleMax, NormalizeAngle(value)); }
void TPotentiometer::SetKnobColor(TSimColor value) { Set(knobColor, value); }
void TPotentiometer::SetIndicatorColor(TSimColor value) { Set(indicatorColor, value); }
void TPotentiometer::SetIndicatorWidth(int value) { Set(indicatorWidth, ClampInt(value, 1, 6)); }
void TPotentiometer::SetBorderColor(TSimColor value) { Set(borderColor, value); }
void TPotentiometer::SetBorderWidth(int value) { Set(borderWidth, ClampInt(value, 0, 20)); }
// At least two ticks, because Render divides by tickCount - 1.
void TPotentiometer::SetTickCount(int value) { Set(tickCount, ClampInt(value, 2, 100)); }
void TPotentiometer::SetTickColor(TSimColor value) { Set(tickColor, value); }
void TPotentiometer::SetShowTicks(bool value) { Set(showTicks, value); }
void TPotentiometer::SetShowValue(bool value) { Set(showValue, value); }
void TPotentiometer::SetValueFormat(const QString& value) { Set(valueFormat, value); }
void TPotentiometer::SetScaleColor(TSimColor value) { Set(scaleColor, value); }

double TPotentiometer::AngleAt(const QPointF& point) const {
    // The integer halves give the same centre that Render draws around, so pointer and indicator
    // agree.
    return PointAngle(point.x(), point.y(), width() / 2, height() / 2);
}

void TPotentiometer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging = true;
    lastAngle = AngleAt(event->position());
    // A press on the scale makes the knob jump to the pointer. Elsewhere the press only starts a
    // drag from the current position.
    if (scale.OnScale(lastAngle)) SetPosition(scale.AngleToValue(lastAngle));
}

void TPotentiometer::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging) return QWidget::mouseMoveEvent(event);
    const double angle = AngleAt(event->position());
    // Takes the short way round when the pointer crosses the point where angles wrap: from 350 to
    // 10 degrees the difference is -340, which becomes +20.
    double delta = angle - lastAngle;
    while (delta > 180) delta -= 360;
    while (delta < -180) delta += 360;
    SetPosition(scale.DragValue(position, delta));
    // Follows the pointer even while the position is held at an end of the range, so turning back
    // acts at once instead of first undoing the overshoot.
    lastAngle = angle;
}

void TPotentiometer::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void TPotentiometer::wheelEvent(QWheelEvent* event) {
    // One notch is a hundredth of the range, or a thousandth with Shift: 1 or 0.1 on a range of 0
    // to 100. Only the sign of the wheel delta counts, not its size.
    double step = (scale.MaxValue - scale.MinValue) / 100;
    if (event->modifiers() & Qt::ShiftModifier) step /= 10;
    const int dy = event->angleDelta().y();
    if (dy > 0) SetPosition(position + step);
    else if (dy < 0) SetPosition(position - step);
    event->accept();
}

namespace {
// Zero degrees points up and angles grow clockwise: 90 degrees at radius 10 gives (cx + 10, cy).
// Offsets are rounded to whole pixels.
QPointF Polar(double cx, double cy, double r, double degrees) {
    const double a = degrees * M_PI / 180;
    return {cx + RoundHalfEven(r * std::sin(a)), cy - RoundHalfEven(r * std::cos(a))};
}
}  // namespace

void TPotentiometer::Render(QImage& image) {
    const double cx = width() / 2, cy = height() / 2;
    const int margin = showTicks ? 10 : 4;
    // The margin leaves room for the ticks, which reach R + 7. An 80 by 80 control with ticks gets
    // R = 40 - 10 = 30.
    const int R = std::min(width(), height()) / 2 - margin;
    if (R < 4) return;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const TSimColor parent = ParentColor();
    // k is the radius of the knob body inside the border. R = 30 with a border of 2 gives k = 28
    // and c = 24.
    const int k = std::max(R - borderWidth, 2), c = std::max(k - 4, 1);
    const double sweep = scale.Sweep();
    if (showTicks) {
        for (int i = 0; i < tickCount; ++i) {
            const double a = NormalizeAngle(scale.AngleMin + static_cast<double>(i) / (tickCount - 1) * sweep);
            // Both ends and the middle tick are thicker; with 11 ticks those are 0, 5 and 10.
            const bool major = i == 0 || i == tickCount - 1 || i == tickCount / 2;
            p.setPen(QPen(SimQColor(tickColor), major ? 2 : 1));
            p.drawLine(Polar(cx, cy, R + 2, a), Polar(cx, cy, R + 7, a));
        }
        // About one dot for every two degrees, so a sweep of 270 gives 135, and never fewer than
        // 10.
        const int dots = std::max(RoundHalfEven(sweep / 2), 10);
        for (int i = 0; i < dots; ++i) {
            const QPointF d = Polar(cx, cy, R + 1, scale.AngleMin + sweep * i / std::max(1, dots - 1));
            SimDisc(p, d.x(), d.y(), 1.5, scaleColor);
        }
    }
    // From here on the order matters: each disc covers part of the one before, so the shadows come
    // first and show only at the lower right.
    SimDisc(p, cx + 2, cy + 3, R, BlendColor(parent, clSimBlack, 0.12));
    SimDisc(p, cx + 1, cy + 2, R, BlendColor(parent, clSimBlack, 0.18));
    SimDisc(p, cx, cy, R, borderColor);
    // At least four rings, so n - 1 is never zero. With R = 30 and a border of 2 they have radii
    // 30 to 27, and the knob body of radius 28 then covers the inner two.
    const int n = ClampInt(std::max(borderWidth, 4), 2, 16);
    for (int i = 0; i < n; ++i) {
        const double s = ClampFloat(std::cos((static_cast<double>(i) / (n - 1) - 0.3) * M_PI) / 2 + 0.5, 0, 1);
        SimDisc(p, cx, cy, R - i, BlendColor(DarkenColor(borderColor, 0.3), LightenColor(borderColor, 0.5), s));
    }
    const int m = ClampInt(k, 4, 60);
    // Drawn from the largest disc to the smallest, each shifted further to the upper left, up to
    // about k / 8. This places the bright spot off centre and makes the knob look domed.
    for (int j = m; j >= 1; --j) {
        const double f = static_cast<double>(j) / m;
        const int shift = RoundHalfEven(k * 0.125 * (1 - f));
        const double s = ClampFloat(std::cos((f - 0.25) * M_PI) / 2 + 0.5, 0, 1);
        SimDisc(p, cx - shift, cy - shift, RoundHalfEven(k * f),
                BlendColor(DarkenColor(knobColor, 0.4), LightenColor(knobColor, 0.45), s));
    }
    if (k > 12)
        for (int i = 0; i < 36; ++i) {
            p.setPen(QPen(SimQColor(i % 2 ? BlendColor(knobColor, clSimWhite, 0.08) : BlendColor(knobColor, clSimBlack, 0.12)), 1));
            p.drawLine(Polar(cx, cy, k - 6, i * 10), Polar(cx, cy, k - 2, i * 10));
        }
    if (c > 4) {
        SimDisc(p, cx, cy, c / 3, DarkenColor(knobColor, 0.15));
        SimDisc(p, cx, cy, c / 3 - 1, LightenColor(knobColor, 0.1));
        if (c / 3 > 3) SimDisc(p, cx - c / 9, cy - c / 9, std::max(c / 9, 1), BlendColor(knobColor, clSimWhite, 0.5));
    }
    const double angle = scale.ValueToAngle(position);
    // On a very small knob the two radii meet or cross, and the indicator is left out. With k = 28
    // and c = 24 it runs from 10 to 25.
    const int inner = c / 3 + 2, outer = k - 3;
    if (inner < outer) {
        const QPointF a = Polar(cx, cy, inner, angle), b = Polar(cx, cy, outer, angle);
        p.setPen(QPen(SimQColor(BlendColor(knobColor, clSimBlack, 0.35)), indicatorWidth + 1, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(a + QPointF(1, 1), b + QPointF(1, 1));
        p.setPen(QPen(SimQColor(indicatorColor), indicatorWidth, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(a, b);
        SimDisc(p, b.x(), b.y(), std::max(indicatorWidth, 1), LightenColor(indicatorColor, 0.3));
    }
    if (k > 8) {
        SimDisc(p, cx - k / 4, cy - k / 4, std::max(k / 4, 2), BlendColor(knobColor, clSimWhite, 0.18));
        SimDisc(p, cx - k / 3, cy - k / 3, std::max(k / 6, 1), BlendColor(knobColor, clSimWhite, 0.4));
    }
    if (showValue) {
        p.setPen(SimQColor(tickColor));
        const QString text = FormatSimValue(valueFormat, position);
        p.drawText(QRectF(0, cy + R + margin + 2 - 2, width(), 16), Qt::AlignHCenter | Qt::AlignTop, text);
    }
}
