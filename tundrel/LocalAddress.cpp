/*
 * Gathers the addresses of the interfaces that are up, running and not loopback, then picks one
 * IPv4 address: the first private one, or else the first other one that is neither loopback nor
 * link-local.
 */
#include "LocalAddress.h"

QString LocalAddress::ipv4() {
    QList<QHostAddress> candidates;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : nic.addressEntries())
            candidates << entry.ip();
    }
    return choose(candidates);
}

namespace {
bool isPrivateUse(const QHostAddress& address) {
    const quint32 ip = address.toIPv4Address();
    return (ip >> 24) == 10 || (ip >> 20) == ((172u << 4) | 1u) ||
           (ip >> 16) == ((192u << 8) | 168u);
}
} // namespace

QString LocalAddress::choose(const QList<QHostAddress>& candidates) {
    QString fallback;
    for (const QHostAddress& address : candidates) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback() ||
            address.isLinkLocal())
            continue;
        if (isPrivateUse(address))
            return address.toString();
        if (fallback.isEmpty())
            fallback = address.toString();
    }
    return fallback.isEmpty() ? QStringLiteral("127.0.0.1") : fallback;
}
