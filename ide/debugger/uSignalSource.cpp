/*
 * Produces one voltage per Tick, either random between the limits or interpolated from a table of
 * time and voltage points, and stores it with its ADC value and in a ring for the trace. In table
 * mode a clock in the table's time unit moves on by the interval at each tick. Setting the mode to
 * a different one, loading a table and rewinding affect that clock, while the voltage limits only
 * scale the ADC value there.
 */
#include "debugger/uSignalSource.h"

#include "debugger/uSimColors.h"

#include <QFile>
#include <QLocale>
#include <QStringList>
#include <cmath>
#include <random>

TSignalSource::TSignalSource() {
    // The engine is held by shared_ptr because a std::function must be copyable; copies of it draw
    // from the same sequence.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    Random = [engine] { return std::uniform_real_distribution<double>(0, 1)(*engine); };
}

void TSignalSource::SetMode(TSignalMode value) {
    if (value == mode) return;
    mode = value;
    ClearHistory();
    if (mode == smCSV) clock = 0;
}

void TSignalSource::SetIntervalMS(int ms) { interval = ClampInt(ms, 10, 5000); }

bool TSignalSource::SetVoltageMin(double v) {
    if (std::fabs(v - vMin) < 0.001) return false;
    vMin = v;
    return true;
}

bool TSignalSource::SetVoltageMax(double v) {
    if (std::fabs(v - vMax) < 0.001) return false;
    vMax = v;
    return true;
}

double TSignalSource::CsvVoltage() {
    if (!loaded || points.empty()) return 0;
    // The clock moves before the lookup, so after a rewind the first tick reads the table at one
    // interval, not at 0.
    clock += interval;
    const double last = points.back().first;
    if (clock > last) {
        if (!LoopEnabled) return points.back().second;
        // Reduced modulo the table's length, so a table shorter than one
        // tick still loops; a table ending at time 0 or before holds.
        if (last <= 0) return points.back().second;
        // With a table ending at 100 and an interval of 50, the ticks read 50, 100, then 150
        // reduced to 50.
        clock = std::fmod(clock, last);
    }
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const auto [t0, v0] = points[i];
        const auto [t1, v1] = points[i + 1];
        if (t0 <= clock && clock <= t1) {
            // Points less than 0.001 apart count as a step: the earlier voltage is taken, which
            // avoids dividing by almost zero.
            const double fraction = std::fabs(t1 - t0) < 0.001 ? 0 : (clock - t0) / (t1 - t0);
            return v0 + (v1 - v0) * fraction;
        }
    }
    return points.back().second;
}

bool TSignalSource::Tick() {
    bool running = true;
    if (mode == smRandom) {
        voltage = vMin + Random() * (vMax - vMin);
    } else {
        // Worked out before CsvVoltage, which moves the clock. The ending tick still stores the
        // last point's voltage before false is returned.
        const bool ended = loaded && !points.empty() && !LoopEnabled && clock + interval > points.back().first;
        voltage = CsvVoltage();
        running = !ended;
    }
    // Clamped first, so a table voltage outside the limits reads 0 or 4095.
    adc = RoundHalfEven(ClampFloat((voltage - vMin) / Span(), 0, 1) * 4095);
    ring[static_cast<std::size_t>(head)] = voltage;
    head = (head + 1) % 128;
    if (count < 128) ++count;
    return running;
}

std::vector<double> TSignalSource::History() const {
    std::vector<double> out;
    History(out);
    return out;
}

void TSignalSource::History(std::vector<double>& out) const {
    out.clear();
    out.reserve(128);
    // Once the ring is full, head marks the oldest entry.
    const int start = count < 128 ? 0 : head;
    for (int i = 0; i < count; ++i) out.push_back(ring[static_cast<std::size_t>((start + i) % 128)]);
}

void TSignalSource::ClearCSV() {
    points.clear();
    loaded = false;
    clock = 0;
}

void TSignalSource::ParseCSV(const QString& text, const QLocale& locale) {
    ClearCSV();
    for (QString line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        int at = line.indexOf(',');
        if (at < 0) at = line.indexOf(';');
        if (at < 0) continue;
        bool timeOk = false, voltOk = false;
        const double t = locale.toDouble(line.left(at).trimmed(), &timeOk);
        const double v = locale.toDouble(line.mid(at + 1).trimmed(), &voltOk);
        // A line whose two parts are not both numbers, such as a column heading, is dropped
        // without failing the load.
        if (timeOk && voltOk) points.emplace_back(t, v);
    }
    loaded = !points.empty();
}

bool TSignalSource::LoadCSV(const QString& fileName, const QLocale& locale) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // A file that cannot be opened also discards the table loaded before.
        ClearCSV();
        return false;
    }
    ParseCSV(QString::fromUtf8(file.readAll()), locale);
    return loaded;
}
