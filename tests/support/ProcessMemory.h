#pragma once

// Resident memory of this process, for the tests and benchmarks that bound it.

#include <QByteArray>
#include <QFile>

namespace ProcessMemory {

// A field of /proc/self/status in KiB: "VmRSS:" (now) or "VmHWM:" (the peak); -1 when unknown.
inline long kib(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Starts measuring the peak (VmHWM) afresh from the present resident size.
inline bool resetPeak() {
    QFile clear("/proc/self/clear_refs");
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace ProcessMemory
