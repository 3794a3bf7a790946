/*
 * Lays the frames out as one row of slots and turns mouse work on them into marks, picks and
 * moves. SetFrames and each paint rebuild the slot rectangles from the borrowed frame list, and
 * hit tests, drop places and partial repaints all read those rectangles. A press sets the marks
 * and the frame that may be dragged, a move of more than 5 pixels starts the drag, and the release
 * reports it through OnMove; the strip itself reorders nothing. Marks runs parallel to the frame
 * list.
 */
#include "assets/widgets/uSpriteStrip.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

TFrameStrip::TFrameStrip(QWidget* parent) : QWidget(parent) {
    setToolTip("Click a frame to see it. Ctrl+click marks or unmarks one, Shift+click marks a run. Delete (or the "
               "right button) removes the marked frames. Drag a frame to reorder");
    setMinimumHeight(96);
}

void TFrameStrip::SetFrames(const TFrameBitmaps* frames) {
    Frames = frames;
    const std::size_t n = frames ? frames->size() : 0;
    // Marks survive a new list of the same length, by position; any other length clears them.
    if (Marks.size() != n) Marks.assign(n, false);
    layoutThumbs();
    update();
}

void TFrameStrip::MarkOnly(int index) {
    Marks.assign(Frames ? Frames->size() : 0, false);
    if (index >= 0 && index < int(Marks.size())) Marks[std::size_t(index)] = true;
    update();
}

void TFrameStrip::SetCurrent(int index) {
    if (index == Current) return;
    // Current still holds the old index here, so this repaints the slot losing the bar and the one
    // gaining it.
    for (int slot : {Current, index}) {
        const QRect r = ThumbRect(slot);
        if (!r.isEmpty()) update(r);
    }
    Current = index;
}

std::vector<int> TFrameStrip::MarkedIndices() const {
    std::vector<int> list;
    for (std::size_t i = 0; i < Marks.size(); ++i)
        if (Marks[i]) list.push_back(int(i));
    return list;
}

void TFrameStrip::layoutThumbs() {
    thumbs.clear();
    if (!Frames) return;
    const int h = height();
    int x = 10;
    for (const QImage& f : *Frames) {
        // The picture gets the height less 80, but at least 8: in a strip 200 high a 30x60 frame
        // is scaled by 2, so tw is 60 and its slot 80 wide.
        const double s = f.height() > 0 ? double(std::max(h - 80, 8)) / f.height() : 1;
        const int tw = std::max(1, int(std::nearbyint(s * f.width())));
        thumbs.push_back(QRect(x, 0, tw + 20, h));
        x += tw + 20;
    }
    setMinimumWidth(x + 10);
}

int TFrameStrip::HitTest(int x) const {
    for (std::size_t i = 0; i < thumbs.size(); ++i)
        if (thumbs[i].left() <= x && x < thumbs[i].left() + thumbs[i].width()) return int(i);
    return -1;
}

int TFrameStrip::DropIndex(int x) const {
    // The middle of a slot decides: for a slot at 10 that is 80 wide, x 49 drops before it and x
    // 50 after it.
    for (std::size_t i = 0; i < thumbs.size(); ++i)
        if (x < (thumbs[i].left() + thumbs[i].left() + thumbs[i].width()) / 2) return int(i);
    return int(thumbs.size());
}

void TFrameStrip::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), QColor(0x1E, 0x20, 0x27));
    if (!Frames) return;
    // The slots depend on the widget's height, which may have changed since SetFrames.
    layoutThumbs();
    const int h = height();
    for (std::size_t i = 0; i < Frames->size() && i < thumbs.size(); ++i) {
        const QImage& f = (*Frames)[i];
        const QRect slot = thumbs[i];
        // The mark's frame starts 2 pixels left of the slot, so the test is widened by as much.
        if (!event->rect().intersects(slot.adjusted(-2, 0, 2, 0))) continue;
        const int tw = slot.width() - 20;
        const double s = f.height() > 0 ? double(std::max(h - 80, 8)) / f.height() : 1;
        const int th = int(std::nearbyint(f.height() * s));
        const int ty = std::max(0, int(std::nearbyint((h - 40 - th) * 0.5))) + 20;
        p.drawImage(QRect(slot.left(), ty, tw, th), f);
        p.setPen(QPen(QColor(0xFF, 0xFF, 0), 2));
        p.drawLine(slot.left() + tw + 10, 10, slot.left() + tw + 10, h - 10);
        if (int(i) == Current) p.fillRect(QRect(slot.left(), h - 34, tw, 6), QColor(0x00, 0xAD, 0xFF));
        p.setPen(Qt::white);
        p.drawText(QRect(slot.left(), h - 32, tw, 24), Qt::AlignHCenter | Qt::AlignTop, QString::number(i + 1));
        if (i < Marks.size() && Marks[i]) {
            p.setPen(QPen(QColor(0x00, 0xAD, 0xFF), 2));
            p.drawRect(QRect(QPoint(slot.left() - 2, 4), QPoint(slot.left() + tw + 8, h - 34)));
        }
    }
    if (dragging) {
        const int d = DropIndex(dragX);
        const int x = d < int(thumbs.size()) ? thumbs[std::size_t(d)].left() - 5
                                             : (thumbs.empty() ? 5 : thumbs.back().left() + thumbs.back().width() - 5);
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(x, 4, x, h - 34);
    }
}

void TFrameStrip::mousePressEvent(QMouseEvent* event) {
    const int x = int(event->position().x());
    const int hit = HitTest(x);
    dragSource = -1;
    dragging = false;
    if (hit < 0) return;
    if (event->button() == Qt::RightButton) {
        // A right click on a marked frame keeps the whole set, so that a command can act on all of
        // it.
        if (!Marks[std::size_t(hit)]) MarkOnly(hit);
    } else if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier) && anchor >= 0 &&
               anchor < int(Marks.size())) {
        // The anchor stays where it was, so another Shift+click draws a new run from the same
        // frame.
        Marks.assign(Marks.size(), false);
        for (int i = std::min(anchor, hit); i <= std::max(anchor, hit); ++i) Marks[std::size_t(i)] = true;
        if (OnMarksChanged) OnMarksChanged();
    } else if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        Marks[std::size_t(hit)] = !Marks[std::size_t(hit)];
        anchor = hit;
        if (OnMarksChanged) OnMarksChanged();
    } else if (event->button() == Qt::LeftButton) {
        anchor = hit;
        MarkOnly(hit);
        if (OnPick) OnPick(hit);
        dragSource = hit;
        dragX = x;
    }
    update();
}

void TFrameStrip::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || dragSource < 0) return;
    const int x = int(event->position().x());
    // Until the drag starts, dragX is still the place of the press, so slow moves add up.
    if (!dragging && std::abs(x - dragX) > 5) dragging = true;
    if (dragging) {
        dragX = x;
        update();
    }
}

void TFrameStrip::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnDoubleClick) OnDoubleClick();
}

void TFrameStrip::mouseReleaseEvent(QMouseEvent* event) {
    // The drag state is cleared before OnMove runs, as the handler may change the frames.
    const int source = dragSource;
    const bool dragged = dragging;
    dragSource = -1;
    dragging = false;
    if (event->button() == Qt::LeftButton && dragged && source >= 0) {
        int target = DropIndex(int(event->position().x()));
        // Taking the source out shifts the later frames down by one: frame 1 dropped at 4 ends at
        // 3, and dropped at 2 it has not moved.
        if (source < target) --target;
        if (source != target && OnMove) {
            OnMove(source, std::clamp(target, 0, std::max(0, int(thumbs.size()) - 1)));
            return;
        }
    }
    update();
}
