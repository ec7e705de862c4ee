#pragma once

// Helpers the benchmarks share: the opening of a widget benchmark (its platform and `--runs`),
// elapsed milliseconds, the median of runs and one line comparing ours with the reference.

#include <QElapsedTimer>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <vector>

// Widgets draw offscreen unless QT_QPA_PLATFORM names a platform. Call before the application
// object is made.
inline void useOffscreenUnlessSet() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The number after `name` on the command line ("--photos 200"), or `fallback` without one.
inline int optionValue(const QStringList& arguments, const QString& name, int fallback) {
    const qsizetype at = arguments.indexOf(name);
    return at > 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
}

// How many runs "--runs N" asks for, at least one.
inline int runsOption(const QStringList& arguments, int fallback) {
    return std::max(1, optionValue(arguments, QStringLiteral("--runs"), fallback));
}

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
