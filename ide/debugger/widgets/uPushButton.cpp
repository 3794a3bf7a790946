/*
 * Tracks the left button and the pointer, derives whether the button looks down, and draws it in
 * layers. The mouse handlers maintain three flags, held, inside and pressed, and IsDown combines
 * pressed with the toggle state for Render. Signals come only from the press and release handlers;
 * the setters just store and redraw. Render paints from back to front: shadow, border, bevel,
 * face, gloss and caption.
 */
#include "debugger/widgets/uPushButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

TPushButton::TPushButton(QWidget* parent) : TSimDrawnWidget(parent), captionFont("DejaVu Sans", 9, QFont::Bold) {
    resize(60, 32);
    // Delivers moves with no button down as well, which mouseMoveEvent needs to notice hovering.
    setMouseTracking(true);
}

template <class T>
void TPushButton::Set(T& field, T value) {
    if (field == value) return;
    field = value;
    Invalidate();
}

// Emits no OnToggle; that signal is kept for clicks.
void TPushButton::SetToggled(bool value) { Set(toggled, value); }
void TPushButton::SetButtonMode(TButtonMode value) {
    if (mode == value) return;
    mode = value;
    toggled = false;
    // Drops a press in progress without a signal. The release that follows finds pressed false and
    // so neither toggles nor emits.
    held = pressed = false;
    Invalidate();
}
void TPushButton::SetButtonColor(TSimColor value) { Set(buttonColor, value); }
void TPushButton::SetBorderColor(TSimColor value) { Set(borderColor, value); }
void TPushButton::SetBorderWidth(int value) { Set(borderWidth, ClampInt(value, 0, 20)); }
void TPushButton::SetBevelSize(int value) { Set(bevelSize, ClampInt(value, 0, 24)); }
void TPushButton::SetCornerRadius(int value) { Set(cornerRadius, ClampInt(value, 0, 50)); }
void TPushButton::SetButtonShape(TButtonShape value) { Set(shape, value); }
void TPushButton::SetCaption(const QString& value) { Set(caption, value); }
void TPushButton::SetCaptionColor(TSimColor value) { Set(captionColor, value); }
void TPushButton::SetGlowOnPress(bool value) { Set(glowOnPress, value); }
void TPushButton::SetHoverHighlight(bool value) { Set(hoverHighlight, value); }
void TPushButton::SetPressed(bool value) { Set(pressed, value); }

// In toggle mode a press already shows the state the click will lead to. An off switch goes down
// when pressed; on release toggled becomes true as pressed becomes false, so it stays down without
// a flicker.
bool TPushButton::IsDown() const { return mode == bmToggle ? pressed != toggled : pressed; }

void TPushButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    held = true;
    inside = true;
    // The state is set before the signal, so a listener that asks IsDown gets the new answer.
    SetPressed(true);
    emit OnPress();
}

void TPushButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // Kept because pressed is cleared before the signals go out. It is false when the pointer was
    // dragged off the button, and then the switch does not flip.
    const bool was = pressed;
    held = false;
    pressed = false;
    if (mode == bmToggle && was && rect().contains(event->position().toPoint())) {
        toggled = !toggled;
        emit OnToggle();
    }
    Invalidate();
    if (was) emit OnRelease();
}

void TPushButton::mouseMoveEvent(QMouseEvent* event) {
    // Without a real pointer grab (tests, offscreen), moves stand in for leave and enter.
    const bool nowInside = rect().contains(event->position().toPoint());
    // Only crossing the edge matters. While held, sliding out lifts the button and sliding back
    // presses it again, with no second OnPress.
    if (nowInside != inside) {
        inside = nowInside;
        if (held) SetPressed(inside);
        else Invalidate();
    }
    QWidget::mouseMoveEvent(event);
}

void TPushButton::enterEvent(QEnterEvent* event) {
    inside = true;
    if (held) SetPressed(true);
    Invalidate();
    QWidget::enterEvent(event);
}

void TPushButton::leaveEvent(QEvent* event) {
    inside = false;
    if (held) SetPressed(false);
    Invalidate();
    QWidget::leaveEvent(event);
}

void TPushButton::changeEvent(QEvent* event) {
    // Render reads the enabled state, so the kept picture is out of date once that changes.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) Invalidate();
    QWidget::changeEvent(event);
}

namespace {
QPainterPath ShapePath(TButtonShape shape, const QRectF& r, double radius) {
    QPainterPath path;
    // Insets can exceed a small button's size; the empty path then makes the fill draw nothing.
    if (r.width() <= 0 || r.height() <= 0) return path;
    if (shape == bsCircle) {
        // The circle fits the shorter side and stays centred: a 56 by 28 rectangle gives radius
        // 14.
        const double q = std::min(r.width(), r.height()) / 2;
        path.addEllipse(r.center(), q, q);
    } else if (shape == bsRoundRect) {
        path.addRoundedRect(r, radius, radius);
    } else {
        path.addRect(r);
    }
    return path;
}
}  // namespace

void TPushButton::Render(QImage& image) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const TSimColor parent = ParentColor();
    const bool down = IsDown();
    // Two pixels on each side leave room for the shadow, which is offset by up to two. A pressed
    // button moves one pixel into that room and casts no shadow.
    QRectF R = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (down) R.translate(1, 1);
    TSimColor base = buttonColor;
    if (hoverHighlight && inside && !down) base = LightenColor(base, 0.12);
    if (!isEnabled()) base = BlendColor(base, SimRgb(180, 180, 180), 0.5);
    TSimColor bevel;
    if (down) {
        bevel = DarkenColor(base, 0.35);
        base = DarkenColor(base, 0.08);
    } else {
        bevel = LightenColor(base, 0.35);
    }
    auto fill = [&p](const QPainterPath& path, TSimColor c) { p.fillPath(path, SimQColor(c)); };
    if (!down) {
        fill(ShapePath(shape, R.translated(1, 2), cornerRadius), BlendColor(parent, clSimBlack, 0.15));
        fill(ShapePath(shape, R.translated(1, 1), cornerRadius), BlendColor(parent, clSimBlack, 0.10));
    }
    fill(ShapePath(shape, R, cornerRadius), borderColor);
    // Each pass fills a whole shape one pixel further in, so only a one-pixel ring of the previous
    // pass stays visible.
    for (int i = 0; i < bevelSize; ++i) {
        const double inset = borderWidth + i;
        // Fades from the bevel colour to the face colour: size 4 gives 0.7, 0.47, 0.23 and 0. Size
        // 1 is handled apart, since it would divide by zero.
        const double t = bevelSize > 1 ? (1 - static_cast<double>(i) / (bevelSize - 1)) * 0.7 : 0.7;
        fill(ShapePath(shape, R.adjusted(inset, inset, -inset, -inset), std::max(0.0, cornerRadius - inset)),
             BlendColor(base, bevel, t));
    }
    const double faceInset = borderWidth + bevelSize;
    const QRectF face = R.adjusted(faceInset, faceInset, -faceInset, -faceInset);
    const double faceRadius = std::max(1.0, cornerRadius - faceInset);
    const QPainterPath facePath = ShapePath(shape, face, faceRadius);
    fill(facePath, base);
    if (face.height() / 2 > 2) {
        p.save();
        // The gradient is laid down in full-width strips; the clip keeps them inside rounded
        // corners and circles.
        p.setClipPath(facePath);
        const int half = static_cast<int>(face.height() / 2);
        // One strip per pixel row, lighter at the top and darker at the bottom. A face 16 high has
        // half = 8: rows 0 to 7 fade to the base colour, 8 to 15 go on to the darker one.
        for (int y = 0; y < static_cast<int>(face.height()); ++y) {
            const TSimColor c = y < half ? BlendColor(LightenColor(base, 0.18), base, static_cast<double>(y) / half)
                                         : BlendColor(base, DarkenColor(base, 0.12),
                                                      static_cast<double>(y - half) / std::max(1, half));
            p.fillRect(QRectF(face.left(), face.top() + y, face.width(), 1), SimQColor(c));
        }
        p.restore();
    }
    if (!down) {
        const QRectF band(face.left() + 1, face.top() + 1, face.width() - 2, face.height() / 4);
        if (shape == bsCircle) {
            const double d = face.width() / 3;
            if (d > 1) SimDisc(p, face.center().x(), face.top() + face.height() / 4, d / 2,
                               BlendColor(base, clSimWhite, 0.25));
        } else {
            fill(ShapePath(shape, band, std::max(1.0, cornerRadius - bevelSize - borderWidth + 0.0)),
                 BlendColor(base, clSimWhite, 0.2));
        }
    }
    if (down && glowOnPress) {
        fill(ShapePath(shape, face.adjusted(2, 2, -2, -2), faceRadius),
             BlendColor(base, LightenColor(buttonColor, 0.4), 0.25));
        p.fillRect(QRectF(face.left(), face.top(), face.width(), 2), SimQColor(BlendColor(base, clSimBlack, 0.15)));
    }
    if (!caption.isEmpty()) {
        p.setFont(captionFont);
        TSimColor text = captionColor;
        if (!isEnabled()) text = BlendColor(text, parent, 0.45);
        // A light copy one pixel lower makes the caption look engraved; it must be drawn before
        // the caption itself.
        if (!down) {
            p.setPen(SimQColor(BlendColor(parent, clSimWhite, 0.4)));
            p.drawText(R.translated(0, 1), Qt::AlignCenter, caption);
        }
        p.setPen(SimQColor(text));
        p.drawText(R, Qt::AlignCenter, caption);
    }
}
