// The signal generator without its drawing: random or CSV-table voltages,
// one per tick, their 12-bit ADC value and a history ring of 128.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <utility>
#include <vector>

class QLocale;

enum TSignalMode { smRandom = 0, smCSV = 1 };

class TSignalSource {
public:
    TSignalSource();

    TSignalMode Mode() const { return mode; }
    void SetMode(TSignalMode value);
    bool LoopEnabled = true;
    int IntervalMS() const { return interval; }
    void SetIntervalMS(int ms);   // clamped to 10..5000
    double VoltageMin() const { return vMin; }
    double VoltageMax() const { return vMax; }
    // False when the change was below 0.001 (ignored).
    bool SetVoltageMin(double v);
    bool SetVoltageMax(double v);

    // One step; false when a non-looping table ended (the generator stops).
    bool Tick();
    double Voltage() const { return voltage; }
    int AdcValue() const { return adc; }
    // Span used for the ADC value and the trace: 3.3 when max is not above min.
    double Span() const { return vMax - vMin > 0 ? vMax - vMin : 3.3; }

    // The table: a line "time,voltage" (or ";" without a comma), trimmed;
    // blank and '#' lines skipped; numbers in the locale's form.
    void ParseCSV(const QString& text, const QLocale& locale);
    bool LoadCSV(const QString& fileName, const QLocale& locale);
    void ClearCSV();
    bool CsvLoaded() const { return loaded; }
    const std::vector<std::pair<double, double>>& Points() const { return points; }
    void RewindCsv() { clock = 0; }
    double CsvClock() const { return clock; }

    // History, oldest first.
    std::vector<double> History() const;
    // The same into a buffer of the caller's (a trace redrawn every tick).
    void History(std::vector<double>& out) const;
    void ClearHistory() { count = 0; head = 0; }
    // The uniform source in [0, 1) of random mode (replaceable in tests).
    std::function<double()> Random;

private:
    double CsvVoltage();

    TSignalMode mode = smRandom;
    int interval = 50;
    double vMin = 0, vMax = 3.3;
    double voltage = 0;
    int adc = 0;
    std::vector<std::pair<double, double>> points;
    bool loaded = false;
    double clock = 0;
    std::array<double, 128> ring{};
    int head = 0, count = 0;
};
