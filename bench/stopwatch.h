// The benchmarks' clock: seconds elapsed since a steady-clock point, the
// milliseconds a job takes, and the median of the measures.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

inline double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

inline double timed_ms(const std::function<void()>& job) {
    const auto start = std::chrono::steady_clock::now();
    job();
    return seconds_since(start) * 1e3;
}

// The middle measure (the upper one of an even count); 0 without any.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
