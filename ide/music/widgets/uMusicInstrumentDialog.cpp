/*
 * Shows a modal dialog that edits a working copy of one instrument record and hands it back on OK.
 * Small custom-painted views draw the waveform, envelope, vibrato curve and keyboard; the envelope
 * and vibrato views also turn mouse drags into values. A control or view writes its change into
 * the form's record, and the form then refreshes the other controls showing the same value. The
 * updating flag is raised while the form sets controls itself, so that their change signals are
 * not taken for user edits. Notes and stops go out through two callbacks, with the record as it
 * stands at that moment.
 */
#include "music/widgets/uMusicInstrumentDialog.h"

#include "debugger/widgets/uPotentiometer.h"
#include "music/InstrumentJson.h"
#include "music/uGmMappingTables.h"
#include "music/widgets/uPlaceWidget.h"
#include "shell/UtilsIDE.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

namespace {
const QColor kViewBack(20, 26, 34), kLine(42, 58, 74);
int kRound(double v) { return static_cast<int>(std::nearbyint(v)); }

// Titles get a 560 pixel wide box by default, so the constructor narrows those that share a row
// with another title.
QLabel* Label(QWidget* parent, const QString& text, int left, int top, bool title = false) {
    auto* l = Place(parent, new QLabel(text), left, top, title ? 560 : 120, title ? 16 : 18);
    QFont f("DejaVu Sans", 8);
    f.setBold(title);
    l->setFont(f);
    l->setStyleSheet(title ? "color: rgb(214,218,226)" : "color: rgb(154,160,174)");
    return l;
}

// The range starts at 0, so a negative value handed to setValue ends up as 0 and a large one as
// maximum.
QSpinBox* Spin(QWidget* parent, int left, int top, int width, int maximum) {
    auto* s = Place(parent, new QSpinBox, left, top, width, 26);
    s->setRange(0, maximum);
    return s;
}

QComboBox* List(QWidget* parent, const QStringList& items, int left, int top, int width) {
    auto* c = Place(parent, new QComboBox, left, top, width, 26);
    c->addItems(items);
    c->setEditable(false);
    return c;
}

// The half-pixel offset centres the one-pixel pen on whole pixels, and the size less one keeps the
// outline inside the given rectangle.
void Frame(QPainter& p, int l, int t, int w, int h) {
    p.setPen(QColor(60, 66, 80));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(l + 0.5, t + 0.5, w - 1, h - 1), 6, 6);
}

// The position is meaningful: entries 0 to 15 each stand for eight consecutive programs, and entry
// 16 selects the drum list. FillPresets and ApplyPreset both compute from this index, so
// reordering the names would attach them to other presets.
const char* const kCategories[17] = {"Piano", "Chromatic Percussion", "Organ", "Guitar", "Bass", "Strings", "Ensemble",
                                     "Brass", "Reed", "Pipe", "Synth Lead", "Synth Pad", "Synth Effects", "Ethnic",
                                     "Percussive", "Sound Effects", "Percussion (Drums)"};

// A plain widget, not a dialog: it is the backdrop inside the form, and the controls are placed on
// it in the same coordinates as its frames.
class TFramedDialog : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(38, 41, 49));
        // Left, top, width and height of each panel. They are tied to the control positions in the
        // form's constructor by value alone, so moving a row there means changing its frame here
        // as well.
        const int frames[6][4] = {{8, 8, 604, 44}, {8, 60, 604, 50}, {8, 118, 300, 224},
                                  {316, 118, 296, 224}, {8, 350, 604, 158}, {8, 518, 604, 110}};
        for (const auto& f : frames) Frame(p, f[0], f[1], f[2], f[3]);
    }
};
}  // namespace

// ---- TWaveformView

void TWaveformView::SetWave(int v) {
    // Repaints are requested on a real change only, which lets UpdateViews call all three setters
    // after every edit.
    if (v != wave) wave = v, update();
}
void TWaveformView::SetDuty(int v) {
    if (v != duty) duty = v, update();
}
void TWaveformView::SetNoise(bool v) {
    if (v != noise) noise = v, update();
}

// Draws three cycles across the width, one sample per pixel column. The wave codes follow the
// order of the form's wave list: 1 triangle, 2 saw, 3 pulse, 4 sine, and 0 or any other value
// falls through to square. Noise takes precedence over the wave code.
void TWaveformView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kViewBack);
    const int w = width(), h = height(), mid = h / 2;
    p.setPen(kLine);
    p.drawLine(0, mid, w, mid);
    if (w < 2) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 179, 90), 2));
    // The seed is the same on every paint, so the noise picture stays still when the widget is
    // redrawn.
    std::uint32_t state = 22695477u;
    QPainterPath path;
    for (int x = 0; x < w; ++x) {
        const double d = double(x + 1) / w * 3, e = d - std::floor(d);
        double f;
        if (noise) {
            state = state * 1103515245u + 12345u;
            // The top 16 bits run from 0 to 65535, which maps to -1 up to just below 1. The
            // generator relies on unsigned 32-bit wraparound.
            f = double(state >> 16) / 32768.0 - 1;
        } else if (wave == 1) f = e < 0.5 ? 4 * e - 1 : 3 - 4 * e;
        else if (wave == 2) f = 1 - 2 * e;
        else if (wave == 3) f = e < duty / 100.0 ? -1 : 1;
        else if (wave == 4) f = std::sin(2 * M_PI * d);
        else f = e < 0.5 ? 1 : -1;
        // Screen y grows downwards, hence the subtraction. Six pixels stay free at the edge: at
        // height 82, mid is 41 and the curve runs from y 6 to y 76.
        const QPointF pt(x, mid - kRound((mid - 6) * f));
        if (x == 0) path.moveTo(pt);
        else path.lineTo(pt);
    }
    p.drawPath(path);
}

// ---- TAdsrView

int TAdsrView::Plateau() const { return kRound(0.16 * std::max(width() - 16, 12)); }
// The drawing width is split into a fixed plateau and three equal parts for attack, decay and
// release. At width 268 the usable 252 pixels give a plateau of 40 and segments of (252 - 40) / 3
// = 70. The lower bounds keep the result at 1 or more, because mouseMoveEvent divides by it.
int TAdsrView::Segment() const { return std::max((std::max(width() - 16, 12) - Plateau()) / 3, 1); }

// Each corner is laid out from the one before, so a longer attack pushes everything after it to
// the right. A segment is full at 4000 ms and longer times draw the same. With segments of 70
// pixels, an attack of 2000 ms is 35 pixels long and puts the peak at x 43.
void TAdsrView::Points(QPoint out[5]) const {
    const int s = Segment(), bottom = height() - 8;
    auto len = [s](int t) { return kRound(s * std::min(std::max(t, 0), 4000) / 4000.0); };
    // Sustain 255 lies level with the peak at y 8 and 0 on the base line. At height 78 the bottom
    // is 70, so sustain 128 rises 31 pixels to y 39.
    const int sy = bottom - kRound((bottom - 8) * std::clamp(sustain, 0, 255) / 255.0);
    out[0] = {8, bottom};
    out[1] = {8 + len(attackMs), 8};
    out[2] = {out[1].x() + len(decayMs), sy};
    out[3] = {out[2].x() + Plateau(), sy};
    out[4] = {out[3].x() + len(releaseMs), bottom};
}

void TAdsrView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kViewBack);
    p.setPen(kLine);
    p.drawLine(0, height() - 8, width(), height() - 8);
    p.setRenderHint(QPainter::Antialiasing);
    QPoint pts[5];
    Points(pts);
    // Without a decay time the player holds the peak whatever the sustain
    // says: the line shows what sounds, the decay handle keeps the sustain.
    QPoint line[5] = {pts[0], pts[1], pts[2], pts[3], pts[4]};
    if (decayMs <= 0) line[2].setY(pts[1].y()), line[3].setY(pts[1].y());
    p.setPen(QPen(QColor(127, 200, 255), 2));
    p.drawPolyline(line, 5);
    p.setBrush(QColor(27, 35, 44));
    // The plateau end has no handle, since its place follows from the decay corner.
    for (int i : {1, 2, 4}) p.drawEllipse(QRectF(pts[i].x() - 5.5, pts[i].y() - 5.5, 11, 11));
}

// A press only picks a handle; values change with the first move. Handles can coincide, for
// example attack and decay when decay is 0 and sustain is 255, and then the earlier one in this
// order wins. A press away from all handles leaves nothing to drag.
void TAdsrView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    QPoint pts[5];
    Points(pts);
    const QPoint at = e->position().toPoint();
    auto near = [&](QPoint q) { return std::abs(at.x() - q.x()) <= 9 && std::abs(at.y() - q.y()) <= 9; };
    dragging = near(pts[1]) ? 1 : near(pts[2]) ? 2 : near(pts[4]) ? 3 : 0;
}

void TAdsrView::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging) return;
    QPoint pts[5];
    // The corners come from the values before this move. That is sound for the sums below, because
    // each time is measured from the preceding corner, which does not depend on the value being
    // dragged.
    Points(pts);
    const int s = Segment(), bottom = height() - 8;
    const QPoint at = e->position().toPoint();
    // The inverse of the scaling in Points: with a 70 pixel segment, 35 pixels give 2000 ms and
    // one pixel is about 57 ms. A drag therefore cannot set more than 4000 ms, while the spin
    // boxes accept up to 65535.
    auto time = [s](int dx) { return kRound(std::min(std::max(dx, 0), s) / double(s) * 4000); };
    if (dragging == 1) attackMs = time(at.x() - 8);
    else if (dragging == 2) {
        decayMs = time(at.x() - pts[1].x());
        // The decay handle sets two values, time across and sustain up. With the bottom at 70, y
        // 39 is 31 of 62 pixels, which makes 128. The inner maximum prevents a division by zero in
        // a very low widget.
        sustain = kRound(std::clamp(double(bottom - at.y()) / std::max(bottom - 8, 1), 0.0, 1.0) * 255);
    } else releaseMs = time(at.x() - pts[3].x());
    update();
    if (OnChange) OnChange();
}

void TAdsrView::mouseReleaseEvent(QMouseEvent*) { dragging = 0; }

// ---- TVibratoView

void TVibratoView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kViewBack);
    const int w = width(), mid = height() / 2;
    p.setPen(kLine);
    p.drawLine(0, mid, w, mid);
    if (w < 1) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(183, 156, 255), 2));
    // Full depth reaches four pixels short of the edge: at height 40 that is 16 pixels, and a
    // depth of 128 gives 8.
    const double a = kRound(std::min(depth, 255) / 255.0 * (mid - 4));
    // The delay shows as a flat lead-in and is capped at half the width, so some of the wave stays
    // visible. At width 584 a delay of 500 starts the wave at x 146, and anything from 1000 up
    // starts it at 292.
    const double frac = std::min(std::min(delay, 2000) / 2000.0, 0.5);
    const int start = kRound(frac * w);
    QPainterPath path;
    for (int x = 0; x < w; ++x) {
        // The full width would hold rate / 10 + 1 cycles, so rate 0 still shows one and rate 40
        // five. The phase counts from the end of the delay, so the curve leaves the centre line
        // without a jump.
        const double y = x < start ? mid : mid - kRound(a * std::sin(double(x - start) / w * (std::min(rate, 255) / 10.0 + 1) * 2 * M_PI));
        if (x == 0) path.moveTo(x, y);
        else path.lineTo(x, y);
    }
    p.drawPath(path);
}

// Depth is the distance from the centre line in either direction, so dragging up or down has the
// same effect. At height 40, eight of 16 pixels make 128. The rate runs from 0 at the left edge to
// 120 at the right, less than the 255 its spin box allows. The delay is left alone.
void TVibratoView::DragTo(QPoint at) {
    const int w = width(), mid = height() / 2, m = std::max(mid - 4, 1);
    depth = kRound(std::min(std::abs(at.y() - mid), m) / double(m) * 255);
    rate = w < 1 ? 0 : kRound(std::min(std::max(at.x(), 0), w) / double(w) * 120);
    update();
    if (OnChange) OnChange();
}

void TVibratoView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    dragging = true;
    // Unlike the envelope, a press here changes the values at once, without waiting for a move.
    DragTo(e->position().toPoint());
}
void TVibratoView::mouseMoveEvent(QMouseEvent* e) {
    if (dragging) DragTo(e->position().toPoint());
}
void TVibratoView::mouseReleaseEvent(QMouseEvent*) { dragging = false; }

// ---- TMiniKeyboard

namespace {
// Semitones of the seven white keys above the start of the octave.
const int kWhiteSteps[7] = {0, 2, 4, 5, 7, 9, 11};
bool HasBlackAfter(int white) { return white % 7 != 2 && white % 7 != 6; }  // not after E or B
}  // namespace

// Black keys are tested first because they lie over the white ones. At 576 by 70 a white key is 41
// wide and a black one 25 by 42, so with base note 48 the point (41, 10) gives 49, while (45, 60)
// lies below the black keys and gives 50. Points beyond either side clamp to the end keys, which
// keeps a drag sounding outside the widget; -1 comes back only when the width is below 14.
int TMiniKeyboard::NoteAt(QPoint p) const {
    const int k = width() / 14;
    if (k < 1) return -1;
    const int bw = kRound(0.62 * k), bh = kRound(0.6 * height());
    if (p.y() <= bh)
        for (int i = 0; i < 13; ++i)
            if (HasBlackAfter(i) && std::abs(p.x() - (i + 1) * k) <= bw / 2)
                return baseNote + (i / 7) * 12 + kWhiteSteps[i % 7] + 1;
    const int i = std::clamp(p.x() / k, 0, 13);
    return baseNote + (i / 7) * 12 + kWhiteSteps[i % 7];
}

void TMiniKeyboard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kViewBack);
    const int k = width() / 14;
    if (k < 1) return;
    // The same key sizes as in NoteAt. The two must stay equal, or clicks would play a different
    // key from the one drawn under the pointer.
    const int h = height(), bw = kRound(0.62 * k), bh = kRound(0.6 * h);
    for (int i = 0; i < 14; ++i) {
        const int note = baseNote + (i / 7) * 12 + kWhiteSteps[i % 7];
        p.setPen(kLine);
        p.setBrush(note == pressedNote ? QColor(255, 231, 194) : QColor(232, 232, 232));
        p.drawRect(i * k, 0, k - 1, h - 1);
    }
    // Black keys go in a second pass, so that no later white key paints over them.
    for (int i = 0; i < 13; ++i) {
        if (!HasBlackAfter(i)) continue;
        const int note = baseNote + (i / 7) * 12 + kWhiteSteps[i % 7] + 1;
        p.setPen(kLine);
        p.setBrush(note == pressedNote ? QColor(168, 113, 83) : QColor(27, 35, 44));
        p.drawRect((i + 1) * k - bw / 2, 0, bw, bh);
    }
}

void TMiniKeyboard::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int n = NoteAt(e->position().toPoint());
    if (n < 0) return;
    pressedNote = n;
    update();
    if (OnNoteOn) OnNoteOn(n);
}

// Sliding onto another key sends a new note-on with no note-off between; the note-off comes once,
// at release. Moves within the same key are dropped so the note is not restarted.
void TMiniKeyboard::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton) || pressedNote < 0) return;
    const int n = NoteAt(e->position().toPoint());
    if (n < 0 || n == pressedNote) return;
    pressedNote = n;
    update();
    if (OnNoteOn) OnNoteOn(n);
}

// The guard makes a release silent unless a key was pressed here, so each note-off follows at
// least one note-on.
void TMiniKeyboard::mouseReleaseEvent(QMouseEvent*) {
    if (pressedNote < 0) return;
    pressedNote = -1;
    update();
    if (OnNoteOff) OnNoteOff();
}

// ---- TInstrumentEditorForm

TInstrumentEditorForm::TInstrumentEditorForm(QWidget* owner, const InstrumentJson::TInstrumentRecord& instrument,
                                             const QString& name, uMusicEditorSeams::TPreviewNote preview,
                                             uMusicEditorSeams::TPreviewStop stop)
    : QDialog(owner), record(instrument), initialName(name), onPreview(std::move(preview)), onStop(std::move(stop)) {
    // The record member is a copy of the caller's instrument, so all edits stay in the form until
    // the caller reads it back.
    setObjectName("InstrumentEditor");
    setWindowTitle("Edit instrument");
    setFixedSize(620, 684);
    auto* back = Place(this, new TFramedDialog, 0, 0, 620, 684);
    QWidget* d = back;
    setStyleSheet("QDialog { background: rgb(38,41,49); }");

    Label(d, "Preset", 22, 25);
    QStringList cats;
    for (const char* c : kCategories) cats << c;
    category = List(d, cats, 74, 21, 210);
    presets = List(d, {}, 300, 21, 304);
    Label(d, "Name", 22, 77);
    nameBox = Place(d, new QLineEdit, 62, 73, 150, 26);
    Label(d, "Type", 228, 77);
    typeList = List(d, {"tone", "noise"}, 266, 73, 86);
    auto* waveLabel = Label(d, "Wave", 366, 77);
    waveList = List(d, {"square", "triangle", "saw", "pulse", "sine"}, 408, 73, 196);
    // Occupies the same place as the wave list; UpdateVisibility shows one of the two.
    noiseList = List(d, {"white", "periodic", "short", "dark"}, 408, 73, 196);
    Label(d, "OSCILLATOR", 22, 126, true)->setFixedWidth(280);
    waveView = Place(d, new TWaveformView, 22, 148, 272, 82);
    auto knob = [&](int left, int min, int max) {
        auto* k = Place(d, new TPotentiometer, left, 242, 70, 70);
        k->SetMinValue(min);
        k->SetMaxValue(max);
        k->SetShowTicks(true);
        k->SetTickCount(2);
        // The value is the label's below (the knob's own falls outside its square).
        k->SetShowValue(false);
        k->SetKnobColor(RGBValueToTColor(0x3C4A58));
        k->SetTickColor(RGBValueToTColor(0xE8E8E8));
        k->SetScaleColor(RGBValueToTColor(0x788696));
        return k;
    };
    volumeKnob = knob(46, 0, 255);
    volumeLabel = Label(d, "Volume", 44, 314);
    dutyKnob = knob(176, 1, 99);
    dutyLabel = Label(d, "Duty", 178, 314);
    Label(d, "ENVELOPE", 330, 126, true)->setFixedWidth(270);
    adsr = Place(d, new TAdsrView, 330, 148, 268, 78);
    info = Place(d, new QLabel, 330, 230, 268, 18);
    info->setStyleSheet("color: rgb(154,160,174)");
    const char* envLabels[4] = {"Atk ms", "Dec ms", "Sus 0-255", "Rel ms"};
    // Addresses of the member pointers, so that the loop can create each box and store it in its
    // member.
    QSpinBox** env[4] = {&attack, &decay, &sustainBox, &release};
    for (int i = 0; i < 4; ++i) {
        Label(d, envLabels[i], 330 + 68 * i, 252);
        *env[i] = Spin(d, 330 + 68 * i, 270, 58, i == 2 ? 255 : 65535);
    }
    auto* vibTitle = Label(d, "VIBRATO LFO   (drag: up/down = depth, left/right = rate)", 22, 358, true);
    vibrato = Place(d, new TVibratoView, 22, 380, 584, 40);
    auto* l1 = Label(d, "Depth", 22, 428);
    vibDepth = Spin(d, 64, 424, 58, 255);
    auto* l2 = Label(d, "Rate", 134, 428);
    vibRate = Spin(d, 170, 424, 58, 255);
    auto* l3 = Label(d, "Delay", 240, 428);
    vibDelay = Spin(d, 284, 424, 64, 65535);
    // The noise slide controls share the panel with the vibrato controls above and are never shown
    // together with them.
    auto* noiseTitle = Label(d, "NOISE SLIDE   (target period / ticks)", 22, 358, true);
    auto* l4 = Label(d, "Target", 22, 400);
    slideTarget = Spin(d, 72, 396, 64, 255);
    auto* l5 = Label(d, "Ticks", 180, 400);
    slideTicks = Spin(d, 220, 396, 64, 255);
    auto* pwmTitle = Label(d, "PWM LFO  (duty, pulse)", 22, 454, true);
    pwmTitle->setFixedWidth(200);
    auto* l6 = Label(d, "Dep", 22, 478);
    pwmDepth = Spin(d, 54, 474, 50, 255);
    auto* l7 = Label(d, "Rate", 112, 478);
    pwmRate = Spin(d, 146, 474, 50, 255);
    auto* l8 = Label(d, "Dly", 204, 478);
    pwmDelay = Spin(d, 232, 474, 58, 65535);
    Label(d, "TREMOLO LFO  (amplitude)", 318, 454, true)->setFixedWidth(200);
    Label(d, "Dep", 318, 478);
    tremDepth = Spin(d, 350, 474, 50, 255);
    Label(d, "Rate", 408, 478);
    tremRate = Spin(d, 442, 474, 50, 255);
    Label(d, "Dly", 500, 478);
    tremDelay = Spin(d, 528, 474, 58, 65535);
    Label(d, "PREVIEW   (click and drag the keys)", 22, 526, true);
    keys = Place(d, new TMiniKeyboard, 22, 548, 576, 70);
    auto button = [&](const QString& text, int left, int width) {
        auto* b = Place(d, new QPushButton(text), left, 640, width, 30);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        // Push buttons in a QDialog are auto-default otherwise, and Enter in the name field could
        // then press one of them.
        b->setAutoDefault(false);
        return b;
    };
    auto* test = button("Test", 22, 96);
    auto* stopButton = button("Stop", 124, 96);
    auto* ok = button("OK", 408, 92);
    auto* cancel = button("Cancel", 508, 96);
    // The tremolo controls are in neither list, because they stay visible for both kinds.
    toneOnly = {waveLabel, waveList, dutyKnob, dutyLabel, vibTitle, vibrato, l1, vibDepth, l2, vibRate, l3, vibDelay,
                pwmTitle, l6, pwmDepth, l7, pwmRate, l8, pwmDelay};
    noiseOnly = {noiseList, noiseTitle, l4, slideTarget, l5, slideTicks};

    using IntSignal = void (QSpinBox::*)(int);
    // The typed pointer selects the signal that carries an int, whichever overloads the class has.
    const IntSignal changed = &QSpinBox::valueChanged;
    connect(category, &QComboBox::currentIndexChanged, this, [this] { FillPresets(); });
    connect(presets, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Refilling the list moves its index too, and ends on -1; neither may load a preset over
        // the user's edits.
        if (!updating && i >= 0) ApplyPreset(i);
    });
    connect(typeList, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (updating) return;
        record.kind = i == 1 ? InstrumentJson::ikNoise : InstrumentJson::ikTone;
        UpdateVisibility();
        UpdateViews();
    });
    connect(waveList, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (updating) return;
        record.wave = std::clamp(i, 0, 4);
        UpdateViews();
    });
    connect(noiseList, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!updating) record.noiseMode = std::clamp(i, 0, 3);
    });
    connect(volumeKnob, &TPotentiometer::OnChange, this, [this] {
        if (!updating) record.volume = kRound(volumeKnob->Position());
        // The labels follow the knob even while updating is set, since they only display it.
        ShowKnobValues();
    });
    connect(dutyKnob, &TPotentiometer::OnChange, this, [this] {
        ShowKnobValues();
        if (updating) return;
        record.duty = kRound(dutyKnob->Position());
        UpdateViews();
    });
    // The flag matters here: the box handler below reads all four boxes. Without it, setting the
    // decay box during a drag would copy the old sustain box back into the record and the view,
    // and the dragged sustain would be lost.
    adsr->OnChange = [this] {
        record.attackMs = adsr->attackMs, record.decayMs = adsr->decayMs;
        record.sustain = adsr->sustain, record.releaseMs = adsr->releaseMs;
        updating = true;
        attack->setValue(record.attackMs), decay->setValue(record.decayMs);
        sustainBox->setValue(record.sustain), release->setValue(record.releaseMs);
        updating = false;
        UpdateInfo();
    };
    for (QSpinBox* s : {attack, decay, sustainBox, release})
        connect(s, changed, this, [this] {
            if (updating) return;
            record.attackMs = attack->value(), record.decayMs = decay->value();
            record.sustain = sustainBox->value(), record.releaseMs = release->value();
            adsr->attackMs = record.attackMs, adsr->decayMs = record.decayMs;
            adsr->sustain = record.sustain, adsr->releaseMs = record.releaseMs;
            // Assigning the view's fields and calling update does not trigger its OnChange, so an
            // edit in a box does not loop back.
            adsr->update();
            UpdateInfo();
        });
    // The delay is absent because dragging does not change it.
    vibrato->OnChange = [this] {
        record.vibratoDepth = vibrato->depth, record.vibratoRate = vibrato->rate;
        updating = true;
        vibDepth->setValue(record.vibratoDepth), vibRate->setValue(record.vibratoRate);
        updating = false;
    };
    // Ties a spin box to one integer field of the record. The inner handler outlives the
    // constructor, so it captures the field pointer and the flag by value. The flag is true for
    // the vibrato values, which are drawn in a view.
    auto bind = [&](QSpinBox* s, std::int32_t InstrumentJson::TInstrumentRecord::*field, bool views) {
        connect(s, changed, this, [this, field, views](int v) {
            if (updating) return;
            record.*field = v;
            if (views) UpdateViews();
        });
    };
    bind(vibDepth, &InstrumentJson::TInstrumentRecord::vibratoDepth, true);
    bind(vibRate, &InstrumentJson::TInstrumentRecord::vibratoRate, true);
    bind(vibDelay, &InstrumentJson::TInstrumentRecord::vibratoDelay, true);
    bind(slideTarget, &InstrumentJson::TInstrumentRecord::slideTargetPeriod, false);
    bind(slideTicks, &InstrumentJson::TInstrumentRecord::slideTicks, false);
    bind(pwmDepth, &InstrumentJson::TInstrumentRecord::pwmDepth, false);
    bind(pwmRate, &InstrumentJson::TInstrumentRecord::pwmRate, false);
    bind(pwmDelay, &InstrumentJson::TInstrumentRecord::pwmDelay, false);
    bind(tremDepth, &InstrumentJson::TInstrumentRecord::tremoloDepth, false);
    bind(tremRate, &InstrumentJson::TInstrumentRecord::tremoloRate, false);
    bind(tremDelay, &InstrumentJson::TInstrumentRecord::tremoloDelay, false);
    keys->OnNoteOn = [this](int note) {
        if (onPreview) onPreview(record, note);
    };
    keys->OnNoteOff = [this] {
        if (onStop) onStop();
    };
    connect(test, &QPushButton::clicked, this, [this] {
        // The Test button passes -1 where the keyboard passes a note number.
        if (onPreview) onPreview(record, -1);
    });
    connect(stopButton, &QPushButton::clicked, this, [this] {
        if (onStop) onStop();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The category list got its first entry before its signal was connected, so the preset list
    // has to be filled by hand once.
    FillPresets();
    nameBox->setText(initialName);
    FillControls();
}

QString TInstrumentEditorForm::Name() const { return nameBox->text().trimmed(); }

void TInstrumentEditorForm::ShowKnobValues() {
    volumeLabel->setText(QString("Volume %1").arg(kRound(volumeKnob->Position())));
    dutyLabel->setText(QString("Duty %1%").arg(kRound(dutyKnob->Position())));
}

// Loads the whole form from the record. Out-of-range values are clamped for display only: a
// vibrato depth of 300 shows as 255, and the record keeps 300 until that box is edited, because
// the handlers return early while updating is set.
void TInstrumentEditorForm::FillControls() {
    updating = true;
    auto cap = [](QSpinBox* s, int v) { s->setValue(std::clamp(v, 0, s->maximum())); };
    typeList->setCurrentIndex(record.kind == InstrumentJson::ikNoise ? 1 : 0);
    waveList->setCurrentIndex(std::clamp(record.wave, 0, 4));
    noiseList->setCurrentIndex(std::clamp(record.noiseMode, 0, 3));
    volumeKnob->SetPosition(std::clamp(record.volume, 0, 255));
    dutyKnob->SetPosition(std::clamp(record.duty, 1, 99));
    ShowKnobValues();
    adsr->attackMs = record.attackMs, adsr->decayMs = record.decayMs;
    adsr->sustain = record.sustain, adsr->releaseMs = record.releaseMs;
    adsr->update();
    cap(attack, record.attackMs), cap(decay, record.decayMs), cap(sustainBox, record.sustain), cap(release, record.releaseMs);
    cap(vibDepth, record.vibratoDepth), cap(vibRate, record.vibratoRate), cap(vibDelay, record.vibratoDelay);
    cap(slideTarget, record.slideTargetPeriod), cap(slideTicks, record.slideTicks);
    cap(pwmDepth, record.pwmDepth), cap(pwmRate, record.pwmRate), cap(pwmDelay, record.pwmDelay);
    cap(tremDepth, record.tremoloDepth), cap(tremRate, record.tremoloRate), cap(tremDelay, record.tremoloDelay);
    updating = false;
    UpdateVisibility();
    UpdateViews();
    UpdateInfo();
}

void TInstrumentEditorForm::FillPresets() {
    updating = true;
    presets->clear();
    const int c = category->currentIndex();
    // Eight programs per category: index 4 lists programs 32 to 39. The other branch takes the
    // drum entry and also an empty selection.
    if (c >= 0 && c < 16)
        for (int i = 0; i < 8; ++i) presets->addItem(ProgramName(c * 8 + i));
    else
        for (int i = 0; i < 11; ++i) presets->addItem(DrumKindName(i));
    // Adding to an empty list selects its first item. Clearing that selection shows that no preset
    // has been applied, and makes a click on the first entry count as a change.
    presets->setCurrentIndex(-1);
    updating = false;
}

// Replaces the whole record except its id, using the same index arithmetic as FillPresets:
// category 4 with entry 2 is program 34. The preset is read into a separate record first, so a
// failed read leaves the current one as it was.
void TInstrumentEditorForm::ApplyPreset(int index) {
    const int c = category->currentIndex();
    const Json preset = c >= 0 && c < 16 ? ProgramPresetJson(c * 8 + index, 0) : DrumPresetJson(index, 0);
    InstrumentJson::TInstrumentRecord read;
    QString error;
    if (!InstrumentJson::ReadInstrument(preset, 0, read, error)) return;
    // The instrument keeps its own id, whatever the preset carries.
    read.id = record.id;
    record = read;
    const QString typed = nameBox->text();
    // A name the user typed is kept. For id 5, an empty box or exactly "Instrument 5" is replaced
    // by the preset's name, while "Instrument 6" stays.
    if (typed.isEmpty() || typed == "Instrument " + QString::number(record.id))
        nameBox->setText(QString::fromStdString(preset.value("name", std::string())));
    FillControls();
}

void TInstrumentEditorForm::UpdateVisibility() {
    const bool noise = record.kind == InstrumentJson::ikNoise;
    for (QWidget* w : toneOnly) w->setVisible(!noise);
    for (QWidget* w : noiseOnly) w->setVisible(noise);
}

// The vibrato fields are set directly and need an explicit repaint, whereas the waveform setters
// request their own.
void TInstrumentEditorForm::UpdateViews() {
    waveView->SetNoise(record.kind == InstrumentJson::ikNoise);
    waveView->SetWave(record.wave);
    waveView->SetDuty(record.duty);
    vibrato->depth = record.vibratoDepth, vibrato->rate = record.vibratoRate, vibrato->delay = record.vibratoDelay;
    vibrato->update();
}

void TInstrumentEditorForm::UpdateInfo() {
    info->setText(QString("A %1   D %2   S %3%   R %4    (ms)")
                      .arg(record.attackMs)
                      .arg(record.decayMs)
                      .arg(kRound(record.sustain / 255.0 * 100))
                      .arg(record.releaseMs));
}

// A single hook for the whole process, created at the first call and returned by reference so that
// it can be assigned. It stays in force until it is emptied again.
std::function<bool(TInstrumentEditorForm&)>& InstrumentEditorHook() {
    static std::function<bool(TInstrumentEditorForm&)> hook;
    return hook;
}

bool ShowInstrumentEditorDialog(QWidget* owner, InstrumentJson::TInstrumentRecord& instrument, QString& name,
                                const uMusicEditorSeams::TPreviewNote& onPreview,
                                const uMusicEditorSeams::TPreviewStop& onStop) {
    TInstrumentEditorForm form(owner, instrument, name, onPreview, onStop);
    const bool ok = InstrumentEditorHook() ? InstrumentEditorHook()(form) : form.exec() == QDialog::Accepted;
    if (onStop) onStop();
    // On cancel the caller's instrument and name have not been touched, since the form worked on
    // copies.
    if (!ok) return false;
    instrument = form.record;
    name = form.Name();
    return true;
}
