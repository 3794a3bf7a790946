/*
 * Keeps the latest samples in a ring, overwriting the oldest when full, and derives frequency and
 * duty from the times at which the voltage crosses a threshold.
 */
#include "debugger/uScopeSamples.h"

#include "debugger/uSimColors.h"

#include <vector>

void TScopeSamples::Add(double time, double voltage) {
    ring[static_cast<std::size_t>(head)] = {time, voltage};
    head = (head + 1) % Capacity;
    if (count < Capacity) ++count;
}

const TScopeSamples::TSample& TScopeSamples::At(int i) const {
    // Until the ring is full the oldest sample is at 0; after that it is at head, the next slot to
    // be overwritten.
    const int start = count < Capacity ? 0 : head;
    return ring[static_cast<std::size_t>((start + i) % Capacity)];
}

TScopeMeasure MeasureSamples(const TScopeSamples& samples, double voltageHigh, double voltageLow) {
    TScopeMeasure m;
    const int n = samples.Count();
    if (n <= 2) return m;
    const double threshold = (voltageHigh + voltageLow) / 2;
    std::vector<double> rising, falling;
    bool above = threshold < samples.At(0).Voltage;
    for (int i = 1; i < n; ++i) {
        const auto& s = samples.At(i);
        const bool now = threshold < s.Voltage;
        if (!above && now) rising.push_back(s.Time);
        else if (above && !now) falling.push_back(s.Time);
        above = now;
    }
    if (rising.size() >= 2) {
        // n rising edges enclose n - 1 periods: edges at 1, 2 and 3 s give 2 / 2 = 1 Hz.
        const double span = rising.back() - rising.front();
        if (span > 0) m.Frequency = static_cast<double>(rising.size() - 1) / span;
    }
    if (!rising.empty() && !falling.empty() && m.Frequency > 0) {
        std::size_t f = 0;
        double sum = 0;
        int pairs = 0;
        for (double r : rising) {
            while (f < falling.size() && falling[f] <= r) ++f;
            if (f < falling.size()) {
                sum += falling[f] - r;
                ++pairs;
            }
        }
        if (pairs > 0) m.Duty = ClampFloat(sum / pairs * m.Frequency, 0, 1);
    }
    return m;
}

double AutoTimePerDiv(double frequency, int cycles, int divisions) {
    if (divisions <= 0) divisions = 10;
    return ClampFloat(cycles * (1 / frequency) / divisions, 1e-9, 10);
}
