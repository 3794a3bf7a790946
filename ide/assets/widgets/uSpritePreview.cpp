/*
 * Plays an animation frame by frame and draws the document's pivot and collider over it, where
 * they can be dragged or set from a menu. A timer advances the 1-based position, and cell supplies
 * the matching image. Painting, hit testing and dragging take their mapping from geometry, worked
 * out afresh each time, so handles are hit where they are drawn. Edits go straight into Doc,
 * followed by OnPadChanged and a repaint. Without a Doc, the mouse and the menu do nothing.
 */
#include "assets/widgets/uSpritePreview.h"

#include "assets/uSpriteDoc.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

using namespace uSpriteFrames;

TSpritePreview::TSpritePreview(QWidget* parent) : QWidget(parent) {
    // Moves must arrive with no button held, or the cursor could not change over a handle.
    setMouseTracking(true);
    // Every paint fills the whole widget first: nothing under it is drawn again.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip("Drag the pivot or the collider. Right click for presets.");
    timer.setInterval(67);
    connect(&timer, &QTimer::timeout, this, [this] {
        SetAnimPosition(position >= count ? 1 : position + 1);
        if (OnPositionChanged) OnPositionChanged();
    });
}

// Takes n cells side by side in strip, or builds them from f when strip is null. The pointer f is
// kept, not the frames, so they must outlive their use here. The position survives if it still
// fits.
void TSpritePreview::SetPicture(const QImage& strip, int n, const TFrameBitmaps* f, const TPreviewStyle& s) {
    picture = strip;
    frames = f;
    style = s;
    count = n;
    if (position < 1 || position > count) position = 1;
    update();
}

void TSpritePreview::SetAnimPosition(int value) {
    // A value outside 1 to count goes back to the first frame, not to the nearest one.
    position = value < 1 || value > count ? 1 : value;
    update();
}

void TSpritePreview::SetAnimStatic(bool stopped) {
    // Remembers the wish to play apart from the timer, which runs only while the widget is
    // visible; showEvent takes it up again.
    playing = !stopped;
    if (playing && isVisible()) timer.start();
    else timer.stop();
}

void TSpritePreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (playing) timer.start();
}

void TSpritePreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer.stop();
}

void TSpritePreview::SetAnimSpeed(int ms) { timer.setInterval(ms); }

// index counts from 0, unlike position. A strip 640 wide with 5 frames gives cells of 128, and
// index 2 starts at 256.
QImage TSpritePreview::cell(int index) const {
    if (count <= 0) return {};
    if (!picture.isNull()) {
        const int w = picture.width() / count;
        return picture.copy(index * w, 0, w, picture.height());
    }
    return frames ? PreviewCell(*frames, index, style) : QImage();
}

QRect TSpritePreview::FrameRect() const {
    const QSize frame = frames ? MaxFrameSize(*frames) : QSize();
    if (frame.isEmpty() || width() < 1 || height() < 1) return {};
    // A 32 x 64 frame in a 300 x 200 widget becomes 100 x 200, centred at x = 100.
    QSize scaled = frame.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
}

TPadGeometry TSpritePreview::geometry() const {
    std::int32_t w = 0, h = 0;
    if (!Doc || !Doc->GetMaxRegionSize(w, h)) return {};
    return PadGeometry(w, h, rect(), QPoint(0, 0));
}

void TSpritePreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x27, 0x29, 0x2E));
    if (count > 0) {
        const QImage c = cell(position - 1);
        if (!c.isNull()) p.drawImage(FrameRect(), c);
    }
    const TPadGeometry g = geometry();
    std::int32_t w = 0, h = 0;
    if (!g.Ok || !Doc->GetMaxRegionSize(w, h)) return;
    if (OnDrawGhost) OnDrawGhost(p, g);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DashLine));
    p.drawRect(QRect(QPoint(g.Ox, g.Oy), g.SpriteToPad(w, h)));
    std::int32_t type = 1, x = 0, y = 0, cw = 0, ch = 0, r = 0;
    Doc->GetCollider(type, x, y, cw, ch, r);
    const QColor cyan(0x78, 0xE0, 0xF5);
    // QRect includes both corner points, so a handle is 9 pixels square.
    auto handle = [&](const QPoint& at) { p.fillRect(QRect(at - QPoint(4, 4), at + QPoint(4, 4)), cyan); };
    if (type == 2) {
        p.setPen(QPen(cyan, 2));
        const QPoint c = g.SpriteToPad(x, y);
        const QPoint d(int(std::nearbyint(r * g.Sx)), int(std::nearbyint(r * g.Sy)));
        p.drawEllipse(QRect(c - d, c + d));
        handle(g.SpriteToPad(x + r, y));
    } else {
        // Solid for a collider set in the document, dashed when its type is 0.
        p.setPen(QPen(cyan, 2, Doc->State.ColliderType != 0 ? Qt::SolidLine : Qt::DashLine));
        p.drawRect(QRect(g.SpriteToPad(x, y), g.SpriteToPad(x + cw, y + ch)));
        for (const QPoint& corner : {QPoint(x, y), QPoint(x + cw, y), QPoint(x, y + ch), QPoint(x + cw, y + ch)})
            handle(g.SpriteToPad(corner.x(), corner.y()));
    }
    std::int32_t px = 0, py = 0;
    Doc->GetPivot(px, py);
    const QPoint pivot = g.SpriteToPad(px, py);
    p.setPen(QPen(QColor(0xFF, 0x80, 0x00), 2));
    p.drawLine(pivot.x() - 10, pivot.y(), pivot.x() + 11, pivot.y());
    p.drawLine(pivot.x(), pivot.y() - 10, pivot.x(), pivot.y() + 11);
    p.drawEllipse(QRect(pivot - QPoint(5, 5), pivot + QPoint(6, 6)));
}

void TSpritePreview::mousePressEvent(QMouseEvent* event) {
    // Any press clears the old drag first, so another button ends a drag in progress.
    drag = {};
    if (event->button() != Qt::LeftButton || !Doc) return;
    PadPress(*Doc, geometry(), event->position().toPoint(), PreferCollider, drag);
}

void TSpritePreview::mouseMoveEvent(QMouseEvent* event) {
    if (!Doc) return;
    const QPoint m = event->position().toPoint();
    if (drag.Handle != phNone && (event->buttons() & Qt::LeftButton)) {
        if (PadMove(*Doc, geometry(), m, drag)) {
            if (OnPadChanged) OnPadChanged();
            update();
        }
        // Leaves before the hit test, so the cursor keeps its shape during a drag.
        return;
    }
    switch (PadHitTest(*Doc, geometry(), m, PreferCollider)) {
    case phPivot:
    case phBody: setCursor(Qt::SizeAllCursor); break;
    case phTopLeft:
    case phBottomRight: setCursor(Qt::SizeFDiagCursor); break;
    case phTopRight:
    case phBottomLeft: setCursor(Qt::SizeBDiagCursor); break;
    case phRadius: setCursor(Qt::SizeHorCursor); break;
    default: setCursor(Qt::ArrowCursor); break;
    }
}

void TSpritePreview::mouseReleaseEvent(QMouseEvent*) {
    if (drag.Handle == phNone) return;
    drag = {};
    update();
}

void TSpritePreview::contextMenuEvent(QContextMenuEvent* event) {
    if (!Doc) return;
    QMenu menu(this);
    const char* pivots[] = {"Pivot: center", "Pivot: feet (bottom center)", "Pivot: top left"};
    for (int i = 0; i < 3; ++i) {
        menu.addAction(pivots[i], this, [this, i] {
            // The latest preset decides whether pivot or collider is preferred in later hit tests.
            PreferCollider = false;
            PivotPreset(*Doc, i);
            if (OnPadChanged) OnPadChanged();
            update();
        });
    }
    menu.addSeparator();
    const char* colliders[] = {"Collider: whole frame (default)", "Collider: rectangle fit to content",
                               "Collider: circle fit to content"};
    for (int i = 0; i < 3; ++i) {
        menu.addAction(colliders[i], this, [this, i] {
            PreferCollider = true;
            TCutRect bounds;
            // OnFitBounds, when set, replaces the measuring here; the check on frames belongs to
            // the fallback alone. A failed search is passed on through found.
            const bool found = OnFitBounds ? OnFitBounds(bounds) : frames && ContentBounds(*Doc, *frames, bounds);
            ColliderPreset(*Doc, i, found, bounds);
            if (OnPadChanged) OnPadChanged();
            update();
        });
    }
    menu.exec(event->globalPos());
}
