// TSignalGenerator: produces a voltage on its own timer (random or from a CSV
// table), reports it as a 12-bit ADC value and draws its recent history.
#pragma once

#include "debugger/uSignalSource.h"
#include "debugger/widgets/uSimWidget.h"

#include <QTimer>

class TSignalGenerator : public TSimDrawnWidget {
    Q_OBJECT
public:
    explicit TSignalGenerator(QWidget* parent = nullptr);

    TSignalSource& Source() { return source; }
    TSignalMode Mode() const { return source.Mode(); }
    void SetMode(TSignalMode mode);
    bool Running() const { return running; }
    void SetRunning(bool value) { value ? Start() : Stop(); }
    void Start();
    void Stop();
    void SetLoopEnabled(bool value) { source.LoopEnabled = value; }
    void SetIntervalMS(int ms);
    void SetVoltageMin(double v);
    void SetVoltageMax(double v);
    bool LoadCSV(const QString& fileName);
    void ClearCSV();
    double Voltage() const { return source.Voltage(); }
    int AdcValue() const { return source.AdcValue(); }
    QTimer& Timer() { return timer; }
    // One tick by hand (what the timer runs).
    void Tick();
    // Paced: a tick only marks the picture stale and PaintPending paints it,
    // so a window polling at its own rate paints it in its cycle instead of
    // one cycle more per tick.
    void SetPacedPaint(bool on) { pacedPaint = on; }
    bool PaintPending();

signals:
    void OnValueChanged();

protected:
    void Render(QImage& image) override;
    bool RenderCoversAll() const override { return true; }

private:
    TSignalSource source;
    QTimer timer;
    bool running = false;
    bool pacedPaint = false, paintPending = false;
    TSimColor background = 0x180C0C, trace = 0x80FF40, grid = 0x3E2A2A, text = 0xA0D080, border = 0x503A3A;
    TSimColor glow = 0x304820;
    TSimBackdrop backdrop;
    std::vector<double> history;
    TSimText boldText{QFont("DejaVu Sans Mono", 7, QFont::Bold)}, plainText{QFont("DejaVu Sans Mono", 7)};
};
