/*
 * Draws the piano and turns clicks into notes, with the same key rectangles serving both painting
 * and HitTest. Keys are counted as white keys 0 to 42 and converted to semitone offsets 0 to 72,
 * to which LowestNote is added for the MIDI note. SetKeyPressed keeps visible notes in pressed and
 * the others in one marker per side. A click lights its key through hoverKey and calls OnNote,
 * without touching pressed. The setters ask for a repaint only when something changed.
 */
#include "music/widgets/uVirtualKeyboard.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

namespace {
constexpr int kWhiteTable[7] = {0, 2, 4, 5, 7, 9, 11};

QFont KeyFont(bool bold) {
    QFont f("DejaVu Sans");
    f.setPixelSize(9);
    f.setBold(bold);
    return f;
}
}  // namespace

TVirtualKeyboardCtrl::TVirtualKeyboardCtrl(QWidget* parent) : QWidget(parent) { resize(220, 80); }

// White key 10 is the fourth of the second octave: (10 / 7) * 12 + kWhiteTable[3] = 12 + 5 = 17,
// an F.
int TVirtualKeyboardCtrl::WhiteOffset(int i) { return i == 42 ? 72 : (i / 7) * 12 + kWhiteTable[i % 7]; }

bool TVirtualKeyboardCtrl::HasBlackAfter(int i) {
    const int k = i % 7;
    return i < 42 && k != 2 && k != 6;  // not after E and B
}

QRect TVirtualKeyboardCtrl::WhiteRect(int i) const {
    const int kw = KeyWidth();
    return QRect(i * kw, 0, kw, height());
}

QRect TVirtualKeyboardCtrl::BlackRect(int i) const {
    const int kw = KeyWidth();
    const int right = (i + 1) * kw;
    // The black key straddles the border between two white keys. With 9 pixel keys and i = 0 the
    // border is at 9, left is 9 - 18 / 6 = 6 and the width is 6, so it covers 6 to 11.
    const int left = right - (2 * kw) / 6;
    return QRect(left, 0, (2 * kw) / 3, height() * 60 / 100);
}

QString TVirtualKeyboardCtrl::NoteName(int note) {
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (note < 0 || note > 127) return {};
    // Note 60 gives "C4" (60 / 12 - 1 = 4), and note 0 gives "C-1".
    return QString(names[note % 12]) + QString::number(note / 12 - 1);
}

void TVirtualKeyboardCtrl::SetOctave(int n) {
    n = std::clamp(n, 0, 3);
    if (n == octave) return;
    octave = n;
    update();
}

// Off-range notes show as one marker per side holding the farthest note.
static bool MarkOffRange(bool& shown, int& extreme, int note, bool down, bool farther) {
    if (down) {
        // A nearer note leaves the marker alone: with 48 as the lowest key, pressing 40 and then
        // 45 keeps 40.
        if (!shown || farther) extreme = note;
        shown = true;
        return true;
    }
    // Just the note held in the marker can clear it; with 40 shown, releasing 45 changes nothing
    // and needs no repaint.
    if (!shown || note != extreme) return false;
    shown = false;
    extreme = -1;
    return true;
}

void TVirtualKeyboardCtrl::SetKeyPressed(int note, bool down) {
    if (note < 0 || note > 127) return;
    bool changed = false;
    if (note < LowestNote()) {
        // Without a marker lowestBelow is -1 and the farther test is false, so the first note is
        // taken because nothing is shown yet.
        changed = MarkOffRange(belowRange, lowestBelow, note, down, note < lowestBelow);
    } else if (note > HighestNote()) {
        changed = MarkOffRange(aboveRange, highestAbove, note, down, note > highestAbove);
    } else if (pressed[note] != down) {
        pressed[note] = down;
        changed = true;
    }
    if (changed) update();
}

void TVirtualKeyboardCtrl::ReleaseAll() {
    // Read before the state is cleared, or there would be nothing left to tell whether a repaint
    // is due. The key under the mouse is not part of it; mouseReleaseEvent clears that one.
    const bool any = belowRange || aboveRange || std::any_of(std::begin(pressed), std::end(pressed), [](bool b) { return b; });
    std::fill(std::begin(pressed), std::end(pressed), false);
    belowRange = aboveRange = false;
    lowestBelow = highestAbove = -1;
    if (any) update();
}

void TVirtualKeyboardCtrl::SetKeyLabel(int note, const QString& label) {
    if (note < 0 || note > 127 || labels[note] == label) return;
    labels[note] = label;
    update();
}

void TVirtualKeyboardCtrl::ClearKeyLabels() {
    bool any = false;
    for (QString& l : labels)
        if (!l.isEmpty()) l.clear(), any = true;
    if (any) update();
}

int TVirtualKeyboardCtrl::HitTest(int x, int y) const {
    const int kw = KeyWidth();
    // Too narrow for a key: nothing can be hit.
    if (kw < 1 || x < 0 || y < 0 || x >= width() || y >= height()) return -1;
    // Black keys lie over the white ones, so they are tried first. At 220 by 80 the keys are 5
    // wide and the first black key covers x 4 to 6 down to y 47: (4, 10) gives offset 1, while (4,
    // 60) falls through to the white key and gives 0.
    for (int i = 0; i < 42; ++i)
        if (HasBlackAfter(i) && BlackRect(i).contains(x, y)) return WhiteOffset(i) + 1;
    // The division in KeyWidth leaves spare pixels at the right: at 220 wide the keys end at 215,
    // and x = 217 would be key 43 without the limit. They count as the top C.
    return WhiteOffset(std::min(42, x / kw));
}

void TVirtualKeyboardCtrl::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const int offset = HitTest(event->position().toPoint().x(), event->position().toPoint().y());
    if (offset < 0) return;
    hoverKey = offset;
    update();
    if (OnNote) OnNote(LowestNote() + offset);
}

void TVirtualKeyboardCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Cleared wherever the pointer is by now, since the button may be let go off the key. OnNote
    // hears of presses only.
    hoverKey = -1;
    update();
}

int TVirtualKeyboardCtrl::Label(QPainter& p, const QRect& key, int note, bool black) const {
    if (note < 0 || note > 127 || labels[note].isEmpty()) return -1;
    p.setFont(KeyFont(true));
    const QFontMetrics fm(p.font());
    // On keys too narrow for their letter the labels would run into each other.
    if (fm.horizontalAdvance(labels[note]) > key.width() - 2) return -1;
    // White keys carry theirs below the black keys, or not at all on a short keyboard.
    const int y = black ? key.top() + 4 : std::max(height() * 60 / 100 + 2, key.bottom() + 1 - fm.height() - 14);
    // With letters 11 high, a height of 80 puts them at max(50, 55) = 55, leaving 14 pixels
    // beneath for the octave name. At height 30 they would start at 20 and end at 31, past the
    // edge, so none is drawn.
    if (!black && y + fm.height() > key.bottom() + 1) return -1;
    p.setPen(QColor(black ? 0xF0F0F0 : 0x603000));
    p.drawText(QRect(key.left(), y, key.width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, labels[note]);
    return y + fm.height();
}

void TVirtualKeyboardCtrl::paintEvent(QPaintEvent*) {
    if (KeyWidth() < 1) return;
    QPainter p(this);
    const int low = LowestNote();
    auto lit = [&](int offset) { return offset == hoverKey || IsPressed(low + offset); };
    for (int i = 0; i < 43; ++i) {
        const QRect r = WhiteRect(i);
        const int offset = WhiteOffset(i);
        p.fillRect(r, QColor(lit(offset) ? 0xFFE066 : 0xF0F0F0));
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        const int labelBottom = Label(p, r, low + offset, false);
        // LowestNote is a C whatever the octave, so multiples of 12 are the C keys, which carry
        // the octave name.
        if (offset % 12 == 0) {
            p.setFont(KeyFont(false));
            const QFontMetrics fm(p.font());
            const int top = r.bottom() + 1 - fm.height() - 2;
            p.setPen(QColor(0x666666));
            // The key's letter wins where both would not fit.
            if (top >= labelBottom) p.drawText(r.left() + 2, top + fm.ascent(), "C" + QString::number((low + offset) / 12 - 1));
        }
    }
    // Drawn after the white keys, which would otherwise paint over them.
    for (int i = 0; i < 42; ++i) {
        if (!HasBlackAfter(i)) continue;
        const QRect r = BlackRect(i);
        const int offset = WhiteOffset(i) + 1;
        p.fillRect(r, QColor(lit(offset) ? 0xFFAA66 : 0x1A1A1A));
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        Label(p, r, low + offset, true);
    }
    auto marker = [&](int left, bool right, int note) {
        const QRect box(left, 4, 42, 18);
        p.fillRect(box, QColor(0x1A242F));
        p.setPen(Qt::black);
        p.drawRect(box.adjusted(0, 0, -1, -1));
        // QRect::right() is the last pixel inside, hence the 1. From the outer edge s points
        // inwards, so one formula draws both triangles with their tips outwards: for the left box
        // at 4 the tip is at x 9 and the base at 16.
        const int edge = right ? box.right() + 1 : box.left();
        const int s = right ? -1 : 1;
        const QPolygon triangle({QPoint(edge + s * 5, 13), QPoint(edge + s * 12, 8), QPoint(edge + s * 12, 18)});
        p.setPen(QColor(0xFFAA66));
        p.setBrush(QColor(0xFFAA66));
        p.drawPolygon(triangle);
        p.setBrush(Qt::NoBrush);
        p.setFont(KeyFont(false));
        p.drawText(QRect(left + (right ? 4 : 16), 7, 40, 14), Qt::AlignLeft | Qt::AlignTop, NoteName(note));
    };
    if (belowRange) marker(4, false, lowestBelow);
    if (aboveRange) marker(width() - 46, true, highestAbove);
}
