#pragma once

#include <QList>
#include <QNetworkInterface>
#include <QString>

// The machine's LAN address as a phone on the same network would use it: an IPv4 address of an
// interface that is up and not loopback, private ranges first. Resolving the host name is no
// use here (Debian maps it to 127.0.1.1).
class LocalAddress {
public:
    static QString ipv4();
    // The choice among candidate addresses; "127.0.0.1" when there is none.
    static QString choose(const QList<QHostAddress>& candidates);
};
