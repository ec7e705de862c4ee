#pragma once

// A loopback port no other test is handed while this one still has to bind it.
//
// A port probed with bind(0) and let go can be given to the next bind(0) or outgoing
// connection of any test running beside this one before it is bound again. The ports below the
// system's ephemeral range are never handed out that way, and each test process starts looking
// at a place of its own, so two processes rarely meet on one.

#include <QCoreApplication>
#include <QTcpServer>

inline int unusedLoopbackPort() {
    constexpr int first = 20000;
    constexpr int count = 12000; // stays below 32768, where Linux starts handing ports out
    const int start = int(QCoreApplication::applicationPid() % count);
    for (int step = 0; step < count; ++step) {
        const int port = first + (start + step * 7) % count;
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, quint16(port)))
            return port;
    }
    return 0;
}
