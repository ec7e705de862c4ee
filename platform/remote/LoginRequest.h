#pragma once

#include <QByteArray>
#include <QString>

// One client's login as the server's connect check sees it: the user name it gave and a proof
// that it knows a password. The check never sees the password the client typed; it asks
// whether the proof matches the configured one.
class LoginRequest {
public:
    LoginRequest(const QString& userName, const QByteArray& serverNonce,
                 const QByteArray& clientNonce, const QByteArray& mac, const QByteArray& salt)
        : m_userName(userName), m_serverNonce(serverNonce), m_clientNonce(clientNonce), m_mac(mac),
          m_salt(salt) {}

    QString userName() const { return m_userName; }
    // Whether the client's proof was made with `password` (constant-time). A match keeps the
    // password's key for the session's seal: a check that accepts without a match leaves the
    // session without a key, and the server refuses it all the same.
    bool passwordMatches(const QString& password) const;

    QByteArray sessionKey() const { return m_key; }
    QByteArray serverNonce() const { return m_serverNonce; }
    QByteArray clientNonce() const { return m_clientNonce; }

private:
    QString m_userName;
    QByteArray m_serverNonce;
    QByteArray m_clientNonce;
    QByteArray m_mac;
    QByteArray m_salt;
    mutable QByteArray m_key;
};
