// "Edit instrument": one tracker instrument shaped with knobs, spin edits and
// drawn views (waveform, envelope, vibrato, a two-octave keyboard), starting
// from a General MIDI preset if wanted. It makes no sound of its own: notes go
// to the editor's preview callback.
#pragma once

#include "music/widgets/uMusicEditorSeams.h"

#include <QDialog>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TPotentiometer;

class TWaveformView : public QWidget {
public:
    using QWidget::QWidget;
    void SetWave(int v);
    void SetDuty(int v);
    void SetNoise(bool v);
    int wave = 3, duty = 50;
    bool noise = false;

protected:
    void paintEvent(QPaintEvent*) override;
};

class TAdsrView : public QWidget {
public:
    using QWidget::QWidget;
    int attackMs = 0, decayMs = 0, sustain = 0, releaseMs = 0;
    int dragging = 0;  // 0 none, 1 attack, 2 decay, 3 release
    std::function<void()> OnChange;
    // The five corners: start, attack peak, decay end, plateau end, release end.
    void Points(QPoint out[5]) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    int Segment() const;
    int Plateau() const;
};

class TVibratoView : public QWidget {
public:
    using QWidget::QWidget;
    int depth = 0, rate = 0, delay = 0;
    bool dragging = false;
    std::function<void()> OnChange;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void DragTo(QPoint p);
};

class TMiniKeyboard : public QWidget {
public:
    using QWidget::QWidget;
    int baseNote = 48, octaves = 2, pressedNote = -1;
    std::function<void(int note)> OnNoteOn;
    std::function<void()> OnNoteOff;
    // The note under a point, -1 for none.
    int NoteAt(QPoint p) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
};

class TInstrumentEditorForm : public QDialog {
public:
    TInstrumentEditorForm(QWidget* owner, const InstrumentJson::TInstrumentRecord& instrument, const QString& name,
                          uMusicEditorSeams::TPreviewNote onPreview, uMusicEditorSeams::TPreviewStop onStop);
    InstrumentJson::TInstrumentRecord record;
    QString Name() const;

    QComboBox *category, *presets, *typeList, *waveList, *noiseList;
    QLineEdit* nameBox;
    TWaveformView* waveView;
    TAdsrView* adsr;
    TVibratoView* vibrato;
    TMiniKeyboard* keys;
    TPotentiometer *volumeKnob, *dutyKnob;
    QLabel *volumeLabel, *dutyLabel;
    QLabel* info;
    QSpinBox *attack, *decay, *sustainBox, *release, *vibDepth, *vibRate, *vibDelay, *slideTarget, *slideTicks,
        *pwmDepth, *pwmRate, *pwmDelay, *tremDepth, *tremRate, *tremDelay;
    QList<QWidget*> toneOnly, noiseOnly;

    void FillControls();
    void ShowKnobValues();
    void FillPresets();
    void ApplyPreset(int index);
    void UpdateVisibility();
    void UpdateViews();
    void UpdateInfo();

private:
    bool updating = false;
    QString initialName;
    uMusicEditorSeams::TPreviewNote onPreview;
    uMusicEditorSeams::TPreviewStop onStop;
};

// The dialog, modal; true on OK with the record and the trimmed name written
// back. The stop callback runs before it goes in every case.
bool ShowInstrumentEditorDialog(QWidget* owner, InstrumentJson::TInstrumentRecord& instrument, QString& name,
                                const uMusicEditorSeams::TPreviewNote& onPreview,
                                const uMusicEditorSeams::TPreviewStop& onStop);
// Tests drive the dialog here in place of exec(): the answer is OK or not.
std::function<bool(TInstrumentEditorForm&)>& InstrumentEditorHook();
