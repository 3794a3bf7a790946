// The oscilloscope's sampled mode without its drawing: a ring of the last
// 4096 (time, voltage) samples and the frequency and duty measured from its
// edges; and the automatic time base.
#pragma once

#include <array>
#include <cstddef>

class TScopeSamples {
public:
    static constexpr int Capacity = 4096;
    struct TSample {
        double Time = 0;   // seconds since the first sample
        double Voltage = 0;
    };
    void Add(double time, double voltage);
    int Count() const { return count; }
    // Sample i from the oldest.
    const TSample& At(int i) const;
    const TSample& Newest() const { return At(count - 1); }

private:
    std::array<TSample, Capacity> ring{};
    int head = 0, count = 0;
};

struct TScopeMeasure {
    double Frequency = 0;
    double Duty = 0;
};
// Edges across the middle of high and low; nothing below 3 samples.
TScopeMeasure MeasureSamples(const TScopeSamples& samples, double voltageHigh, double voltageLow);

// cycles periods over the divisions (10 when divisions <= 0), 1e-9..10 s.
double AutoTimePerDiv(double frequency, int cycles, int divisions);
