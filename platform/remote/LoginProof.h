#pragma once

#include <QByteArray>
#include <QString>

// The cryptography of the service's login and sessions (libsodium). The password never
// travels: both sides hold a key made from it by a slow, salted hash (the salt comes from the
// server), the client proves it knows the key with an HMAC-SHA256 over both random nonces, and
// the session keys come from the key and both nonces, so an answer recorded on the wire is
// worth nothing in another session.
namespace LoginProof {

constexpr int kNonceBytes = 32;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

QByteArray randomBytes(int count);

// The slow hash of the password (Argon2id, interactive limits). The last few results are kept
// in memory for the running process, so a server derives once per password and salt and a
// client reconnecting to the same server does not wait again. Throws RemoteError when the
// hash cannot be made (out of memory).
QByteArray passwordKey(const QString& password, const QByteArray& salt);

QByteArray loginMac(const QByteArray& key, const QByteArray& serverNonce,
                    const QByteArray& clientNonce, const QString& userName);
// Constant-time comparison of `mac` against the expected one.
bool macMatches(const QByteArray& mac, const QByteArray& key, const QByteArray& serverNonce,
                const QByteArray& clientNonce, const QString& userName);

struct SessionKeys {
    QByteArray clientToServer;
    QByteArray serverToClient;
};
SessionKeys sessionKeys(const QByteArray& key, const QByteArray& serverNonce,
                        const QByteArray& clientNonce);

} // namespace LoginProof
