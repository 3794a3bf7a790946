// The "Edit instrument" dialog offscreen: presets, the name rule, visibility
// by type, the drawn views' drags, the preview callbacks, Escape and OK.
#include "music/widgets/uMusicInstrumentDialog.h"

#include "debugger/widgets/uPotentiometer.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Wave 3 and decayTicks 7 are marks to look for later: the wave shows up in the preview log, and
// the decay must survive an edit that does not touch it.
InstrumentJson::TInstrumentRecord Tone(int id) {
    InstrumentJson::TInstrumentRecord r;
    r.id = id;
    r.wave = 3;
    r.decayTicks = 7;
    return r;
}

// Records both callbacks in one list, so a test can check the order of notes and stops. The
// lambdas hold this, so the object has to outlive the form that uses them.
struct TCalls {
    QStringList log;
    uMusicEditorSeams::TPreviewNote note() {
        return [this](const InstrumentJson::TInstrumentRecord& in, int n) { log << QString("note %1 wave %2").arg(n).arg(in.wave); };
    }
    uMusicEditorSeams::TPreviewStop stop() {
        return [this] { log << "stop"; };
    }
};

// Returns the first button with exactly this text, or null. The callers click the result
// unchecked, so a renamed button has to be renamed in the tests too.
QPushButton* Button(QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}
}  // namespace

TEST(InstrumentDialog, DrumPresetAndTheNameRule) {
    TCalls calls;
    TInstrumentEditorForm form(nullptr, Tone(3), "Instrument 3", calls.note(), calls.stop());
    form.category->setCurrentIndex(16);
    ASSERT_EQ(form.presets->count(), 11);
    EXPECT_EQ(form.presets->itemText(0), "MIDI Kick");
    EXPECT_EQ(form.presets->itemText(10), "MIDI Shaker");
    // No preset is chosen yet. That matters for the next step, as a combo box signals a change of
    // index and not the setting of the same one.
    EXPECT_EQ(form.presets->currentIndex(), -1);
    form.presets->setCurrentIndex(0);
    // A preset replaces the sound but leaves the instrument its id.
    EXPECT_EQ(form.record.id, 3);
    EXPECT_EQ(form.record.kind, InstrumentJson::ikNoise);
    EXPECT_EQ(form.record.noiseMode, 3);
    EXPECT_EQ(form.record.volume, 150);
    EXPECT_EQ(form.record.decayMs, 144);
    EXPECT_EQ(form.record.slideTargetPeriod, 30);
    EXPECT_EQ(form.record.slideTicks, 2);
    // The generated name "Instrument 3" gives way to the preset's name; the form below shows that
    // a name like "Lead" is kept.
    EXPECT_EQ(form.Name(), "MIDI Kick");
    EXPECT_EQ(form.typeList->currentIndex(), 1);

    TInstrumentEditorForm typed(nullptr, Tone(3), "Lead", calls.note(), calls.stop());
    typed.category->setCurrentIndex(0);
    typed.presets->setCurrentIndex(0);
    EXPECT_EQ(typed.Name(), "Lead");
    EXPECT_EQ(typed.record.kind, InstrumentJson::ikTone);
}

TEST(InstrumentDialog, VisibilityByType) {
    TCalls calls;
    TInstrumentEditorForm form(nullptr, Tone(1), "x", calls.note(), calls.stop());
    // Widgets report isVisible() only inside a shown window, so without this the checks for true
    // would fail.
    form.show();
    EXPECT_TRUE(form.waveList->isVisible());
    EXPECT_FALSE(form.noiseList->isVisible());
    form.typeList->setCurrentIndex(1);
    EXPECT_EQ(form.record.kind, InstrumentJson::ikNoise);
    for (QWidget* w : form.toneOnly) EXPECT_FALSE(w->isVisible());
    for (QWidget* w : form.noiseOnly) EXPECT_TRUE(w->isVisible());
    // Tremolo serves both types, so it stays when the tone controls go.
    EXPECT_TRUE(form.tremDepth->isVisible());
    EXPECT_TRUE(form.waveView->noise);
}

TEST(InstrumentDialog, DragsStayInTheirRanges) {
    TCalls calls;
    TInstrumentEditorForm form(nullptr, Tone(1), "x", calls.note(), calls.stop());
    form.show();
    // Vibrato: far right and far up gives the most the view allows.
    QTest::mousePress(form.vibrato, Qt::LeftButton, {}, QPoint(10, 20));
    // The drag ends 200 pixels right of the view and 50 above it, so the values must be clamped
    // and not follow the mouse.
    QTest::mouseMove(form.vibrato, QPoint(form.vibrato->width() + 200, -50));
    QTest::mouseRelease(form.vibrato, Qt::LeftButton, {}, QPoint(form.vibrato->width() + 200, -50));
    EXPECT_EQ(form.record.vibratoRate, 120);
    EXPECT_EQ(form.record.vibratoDepth, 255);
    EXPECT_EQ(form.vibRate->value(), 120);
    // Envelope: the release handle dragged far right is 4000 ms at most; the
    // spin edit takes more.
    QPoint pts[5];
    // Fills in the five handle positions; index 4 is the release handle. They depend on the
    // current size and values, so they are read again after a change.
    form.adsr->Points(pts);
    QTest::mousePress(form.adsr, Qt::LeftButton, {}, pts[4]);
    QTest::mouseMove(form.adsr, QPoint(pts[4].x() + 500, pts[4].y()));
    QTest::mouseRelease(form.adsr, Qt::LeftButton, {}, QPoint(pts[4].x() + 500, pts[4].y()));
    EXPECT_EQ(form.record.releaseMs, 4000);
    EXPECT_EQ(form.release->value(), 4000);
    form.release->setValue(9000);
    EXPECT_EQ(form.record.releaseMs, 9000);
    // pts now holds the handles for 9000 ms and before those for 4000 ms.
    form.adsr->Points(pts);
    QPoint before[5];
    form.release->setValue(4000);
    form.adsr->Points(before);
    EXPECT_EQ(pts[4], before[4]);  // beyond 4000 drawn at the segment's end
    // The envelope curve is drawn in its colour.
    const QImage image = form.adsr->grab().toImage();
    bool curve = false;
    for (int x = 0; x < image.width() && !curve; ++x)
        for (int y = 0; y < image.height() && !curve; ++y) curve = image.pixelColor(x, y) == QColor(127, 200, 255);
    EXPECT_TRUE(curve);
}

// Decay 0 holds the peak in the player, whatever the sustain: the curve
// runs along the top to the release, not along the bottom.
TEST(InstrumentDialog, EnvelopeWithoutDecayHoldsThePeak) {
    TAdsrView view;
    view.resize(268, 78);
    view.attackMs = 400, view.decayMs = 0, view.sustain = 0, view.releaseMs = 800;
    QPoint pts[5];
    view.Points(pts);
    // Halfway between handles 2 and 3 lies on the plateau, clear of the slopes on both sides.
    const int x = (pts[2].x() + pts[3].x()) / 2;
    const QColor curve(127, 200, 255);
    auto on = [&](const QImage& image, int y) { return image.pixelColor(x, y) == curve; };
    QImage image = view.grab().toImage();
    // Handle 1 sits at the peak and handle 2 at the sustain level, which is the bottom here
    // because sustain is 0.
    EXPECT_TRUE(on(image, pts[1].y()));
    EXPECT_FALSE(on(image, pts[2].y()));
    // With a decay the plateau is at the sustain level.
    view.decayMs = 400;
    view.Points(pts);
    image = view.grab().toImage();
    // The new decay moves the handles, so the column is worked out again.
    const int plateau = (pts[2].x() + pts[3].x()) / 2;
    EXPECT_EQ(image.pixelColor(plateau, pts[2].y()), curve);
    EXPECT_NE(image.pixelColor(plateau, pts[1].y()), curve);
}

TEST(InstrumentDialog, PreviewCallbacks) {
    TCalls calls;
    TInstrumentEditorForm form(nullptr, Tone(1), "x", calls.note(), calls.stop());
    form.show();
    Button(form, "Test")->click();
    Button(form, "Stop")->click();
    // The keyboard shows 14 white keys from note 48. Near the bottom edge there are no black keys,
    // so half a key in is C (48) and one key further is D (50).
    const int k = form.keys->width() / 14;
    QTest::mousePress(form.keys, Qt::LeftButton, {}, QPoint(k / 2, form.keys->height() - 5));
    QTest::mouseMove(form.keys, QPoint(k + k / 2, form.keys->height() - 5));
    QTest::mouseRelease(form.keys, Qt::LeftButton, {}, QPoint(k + k / 2, form.keys->height() - 5));
    // Test sends note -1 in place of a key. Sliding to the next key starts its note without a stop
    // between; letting go sends one stop.
    EXPECT_EQ(calls.log, (QStringList{"note -1 wave 3", "stop", "note 48 wave 3", "note 50 wave 3", "stop"}));
    EXPECT_EQ(form.keys->NoteAt(QPoint(k, 5)), 49);  // the black key between C and D
    // 13 pixels over 14 keys leaves a key width of 0 in whole numbers, which must not be divided
    // by.
    form.keys->resize(13, 70);
    EXPECT_EQ(form.keys->NoteAt(QPoint(5, 5)), -1);  // too narrow for keys
}

TEST(InstrumentDialog, EscapeCancelsAndOkWritesBack) {
    TCalls calls;
    auto record = Tone(2);
    QString name = "Bass";
    // The hook receives the form, and its result tells the caller whether the edit was accepted.
    InstrumentEditorHook() = [](TInstrumentEditorForm& f) {
        f.volumeKnob->SetPosition(10);
        // Set directly as well, so the form's record surely differs from the caller's when Escape
        // is pressed.
        f.record.volume = 10;
        f.show();
        QTest::keyClick(&f, Qt::Key_Escape);
        return f.result() == QDialog::Accepted;
    };
    EXPECT_FALSE(ShowInstrumentEditorDialog(nullptr, record, name, calls.note(), calls.stop()));
    EXPECT_EQ(record, Tone(2));
    EXPECT_EQ(name, "Bass");
    // Closing the dialog sends a stop even though no note was played.
    EXPECT_EQ(calls.log, QStringList{"stop"});
    InstrumentEditorHook() = [](TInstrumentEditorForm& f) {
        f.nameBox->setText("  Lead  ");
        // 70000 is above the box's range and ends up as 65535. The spaces around the name are
        // trimmed on the way back.
        f.attack->setValue(70000);
        f.waveList->setCurrentIndex(4);
        return true;
    };
    EXPECT_TRUE(ShowInstrumentEditorDialog(nullptr, record, name, calls.note(), calls.stop()));
    // The hook outlives this test, so it is cleared to keep later dialogs from running the lambda.
    InstrumentEditorHook() = nullptr;
    EXPECT_EQ(name, "Lead");
    EXPECT_EQ(record.attackMs, 65535);
    EXPECT_EQ(record.wave, 4);
    EXPECT_EQ(record.decayTicks, 7);  // carried through
}
