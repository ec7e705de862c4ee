#pragma once

#include <QByteArray>
#include <optional>

// Seals the frames of a logged-in session (ChaCha20-Poly1305): one key and one counter per
// direction, the counter being the nonce. A frame that was altered, replayed, dropped or
// reordered does not open.
class SessionCipher {
public:
    SessionCipher(const QByteArray& sendKey, const QByteArray& receiveKey);
    ~SessionCipher();

    QByteArray seal(const QByteArray& plain);
    std::optional<QByteArray> open(const QByteArray& sealed);

    static int overhead();

private:
    QByteArray m_sendKey;
    QByteArray m_receiveKey;
    quint64 m_sent = 0;
    quint64 m_received = 0;
};
