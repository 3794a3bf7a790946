// TOscilloscope: one channel like a bench scope. PWM mode draws the ideal
// rectangle of a frequency and duty; sampled mode keeps the last 4096
// samples, measures frequency and duty from their edges and draws steps.
#pragma once

#include "debugger/uScopeSamples.h"
#include "debugger/widgets/uSimWidget.h"

#include <QElapsedTimer>
#include <QPolygonF>

class TOscilloscope : public TSimDrawnWidget {
    Q_OBJECT
public:
    explicit TOscilloscope(QWidget* parent = nullptr);

    void SetSignal(double frequency, double duty, const QString& label);
    // A sample now (the elapsed-time counter), or at a time of the caller's.
    void AddSample(double voltage);
    void AddSampleAt(double seconds, double voltage);
    bool Sampled() const { return sampled; }
    const TScopeSamples& Samples() const { return samples; }
    // The measurement the last render made (sampled mode).
    TScopeMeasure Measured() const { return measured; }

    double Frequency() const { return frequency; }
    void SetFrequency(double value);
    double DutyRatio() const { return duty; }
    void SetDutyRatio(double value);
    double VoltageHigh() const { return vHigh; }
    double VoltageLow() const { return vLow; }
    void SetVoltageHigh(double value);
    void SetVoltageLow(double value);
    double TimePerDiv() const { return timePerDiv; }
    void SetTimePerDiv(double value);
    void SetAutoTimeBase(bool value);
    int CyclesToShow() const { return cycles; }
    void SetCyclesToShow(int value);
    int HDivisions() const { return hDivisions; }
    void SetHDivisions(int value);
    int VDivisions() const { return vDivisions; }
    void SetVDivisions(int value);
    QString ChannelLabel() const { return label; }
    void SetChannelLabel(const QString& value);
    void SetShowInfo(bool value);
    void SetShowMeasure(bool value);

    // The texts the present picture shows.
    QString InfoText() const;
    QString TimeBaseText() const;
    QStringList MeasureLines() const;
    QRect MinusButton() const { return minusButton; }
    QRect PlusButton() const { return plusButton; }

protected:
    void Render(QImage& image) override;
    bool RenderCoversAll() const override { return true; }
    void PictureLost() override { restore.Forget(); }
    void mousePressEvent(QMouseEvent* event) override;

private:
    void RecomputeTimeBase();
    QPolygonF PwmTrace(const QRect& plot, int yHigh, int yLow) const;
    QPolygonF SampledTrace(const QRect& plot, int yHigh, int yLow);
    void Changed();

    bool sampled = false;
    TScopeSamples samples;
    TScopeMeasure measured;
    QElapsedTimer clock;
    double frequency = 0, duty = 0, vHigh = 3.3, vLow = 0, timePerDiv = 0.001;
    bool autoTimeBase = true, showInfo = true, showMeasure = true;
    int cycles = 3, hDivisions = 10, vDivisions = 8;
    QString label;
    TSimColor background = 0x180C0C, grid = 0x2A3A2A, trace = 0x40FF40, text = 0x80D080, glow = 0x205820;
    QRect minusButton, plusButton;
    TSimRestore restore;
    QString shownInfo, shownTimeBase;   // the readings the picture holds
    TSimBackdrop backdrop, timeScale{QImage::Format_ARGB32_Premultiplied}, measureBox{QImage::Format_ARGB32_Premultiplied};
    TSimText smallText{QFont("DejaVu Sans Mono", 7)}, infoText{QFont("DejaVu Sans Mono", 8, QFont::Bold)},
        plainText{QFont("DejaVu Sans Mono", 8)};
};
