/*
 * Derives the login and session secrets from a password. passwordKey() is the slow step and keeps
 * its results in a cache shared by all threads under a mutex; loginMac() and sessionKeys() are
 * fast and mix that key with the nonces of one connection. Both ends must pass the nonces in the
 * same order, server first, or their results differ.
 */
#include "LoginProof.h"

#include "RemoteError.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <sodium.h>

namespace LoginProof {
namespace {

// sodium_init() returns 1 when the library is already set up, so it may be called repeatedly and
// just a negative result is a failure.
void requireSodium() {
    if (sodium_init() < 0)
        throw RemoteError(QStringLiteral("无法初始化加密库"), RemoteError::Protocol);
}

const unsigned char* bytesOf(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// Remembered slow hashes, found by a fast keyed digest of password and salt (the password
// itself is not kept).
struct KeyCache {
    QMutex mutex;
    QList<QPair<QByteArray, QByteArray>> entries; // lookup digest -> key, newest first
    // Drawn anew in each process, so a lookup digest means nothing outside the run that made it.
    QByteArray digestKey = randomBytes(crypto_generichash_KEYBYTES);
};
KeyCache& cache() {
    static KeyCache instance;
    return instance;
}

// passwordKey() has checked the salt's length before calling this, so the border between salt and
// password is fixed and two different pairs cannot join into the same input.
QByteArray lookupDigest(const QByteArray& password, const QByteArray& salt) {
    QByteArray input = salt + password;
    QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()),
                       bytesOf(input), size_t(input.size()), bytesOf(cache().digestKey),
                       size_t(cache().digestKey.size()));
    // A plain memset on a buffer about to be freed may be optimised away; this call is not.
    sodium_memzero(input.data(), size_t(input.size()));
    return out;
}

// The user name is the part of varying length and comes last, so with nonces of fixed size the
// fields cannot run into each other.
QByteArray macInput(const char* label, const QByteArray& serverNonce, const QByteArray& clientNonce,
                    const QString& userName) {
    return QByteArray(label) + serverNonce + clientNonce + userName.toUtf8();
}

} // namespace

QByteArray randomBytes(int count) {
    requireSodium();
    QByteArray out(count, Qt::Uninitialized);
    randombytes_buf(out.data(), size_t(count));
    return out;
}

QByteArray passwordKey(const QString& password, const QByteArray& salt) {
    requireSodium();
    // crypto_pwhash() takes the salt without a length and reads exactly this many bytes, so a
    // shorter one would be read past its end.
    if (salt.size() != crypto_pwhash_SALTBYTES)
        throw RemoteError(QStringLiteral("登录数据不正确"), RemoteError::Protocol);
    QByteArray secret = password.toUtf8();
    const QByteArray digest = lookupDigest(secret, salt);
    {
        // The lock is released before the slow hash, so other threads need not wait for it. Two
        // threads may then derive the same key at once; both store it, which costs a second entry
        // but gives equal results.
        QMutexLocker lock(&cache().mutex);
        for (const auto& entry : std::as_const(cache().entries))
            if (entry.first == digest) {
                sodium_memzero(secret.data(), size_t(secret.size()));
                return entry.second;
            }
    }
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    const int rc = crypto_pwhash(reinterpret_cast<unsigned char*>(key.data()), size_t(kKeyBytes),
                                 secret.constData(), size_t(secret.size()), bytesOf(salt),
                                 crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                 crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(secret.data(), size_t(secret.size()));
    if (rc != 0)
        throw RemoteError(QStringLiteral("内存不足，无法计算连接密码"), RemoteError::Protocol);
    QMutexLocker lock(&cache().mutex);
    cache().entries.prepend({digest, key});
    // A hit does not move its entry forward, so the key derived longest ago is the one that goes.
    while (cache().entries.size() > 4)
        cache().entries.removeLast();
    return key;
}

QByteArray loginMac(const QByteArray& key, const QByteArray& serverNonce,
                    const QByteArray& clientNonce, const QString& userName) {
    requireSodium();
    const QByteArray input = macInput("KXLOGIN1", serverNonce, clientNonce, userName);
    QByteArray mac(crypto_auth_hmacsha256_BYTES, Qt::Uninitialized);
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, bytesOf(key), size_t(key.size()));
    crypto_auth_hmacsha256_update(&state, bytesOf(input), quint64(input.size()));
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(mac.data()));
    return mac;
}

bool macMatches(const QByteArray& mac, const QByteArray& key, const QByteArray& serverNonce,
                const QByteArray& clientNonce, const QString& userName) {
    const QByteArray expected = loginMac(key, serverNonce, clientNonce, userName);
    // The comparison reads expected.size() bytes from both buffers, so the lengths must agree
    // first.
    if (mac.size() != expected.size())
        return false;
    return sodium_memcmp(mac.constData(), expected.constData(), size_t(expected.size())) == 0;
}

SessionKeys sessionKeys(const QByteArray& key, const QByteArray& serverNonce,
                        const QByteArray& clientNonce) {
    requireSodium();
    const QByteArray input = QByteArray("KXSESSION1") + serverNonce + clientNonce;
    // One 64-byte keyed hash, the longest crypto_generichash() can give, is cut into two 32-byte
    // keys, one for each direction.
    QByteArray out(2 * crypto_aead_chacha20poly1305_IETF_KEYBYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()),
                       bytesOf(input), size_t(input.size()), bytesOf(key), size_t(key.size()));
    const int half = crypto_aead_chacha20poly1305_IETF_KEYBYTES;
    return {out.left(half), out.mid(half)};
}

} // namespace LoginProof
