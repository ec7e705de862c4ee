#pragma once

// Timing helpers the benchmarks share: elapsed milliseconds, the median of runs and one line
// comparing ours with the reference.

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

inline double ms(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline void report(const char* what, double ours, double bare, int width = 46) {
    std::printf("%-*s ours %9.1f ms   bare %9.1f ms   ratio %.2f\n", width, what, ours, bare,
                ours / bare);
}
