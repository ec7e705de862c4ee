/*
 * Encrypts and authenticates byte arrays with libsodium, taking each nonce from a frame count that
 * both ends keep instead of sending it. One end's send key must therefore be the other's receive
 * key, and frames must be opened in the order they were sealed.
 */
#include "SessionCipher.h"

#include <QtEndian>

#include <sodium.h>

namespace {
QByteArray nonceFor(quint64 counter) {
    // The counter fills the first 8 of the 12 bytes and the last 4 stay zero, so distinct counters
    // give distinct nonces.
    QByteArray nonce(crypto_aead_chacha20poly1305_IETF_NPUBBYTES, '\0');
    qToLittleEndian<quint64>(counter, nonce.data());
    return nonce;
}
const unsigned char* u(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}
} // namespace

SessionCipher::SessionCipher(const QByteArray& sendKey, const QByteArray& receiveKey)
    : m_sendKey(sendKey), m_receiveKey(receiveKey) {}

SessionCipher::~SessionCipher() {
    sodium_memzero(m_sendKey.data(), size_t(m_sendKey.size()));
    sodium_memzero(m_receiveKey.data(), size_t(m_receiveKey.size()));
}

int SessionCipher::overhead() {
    return crypto_aead_chacha20poly1305_IETF_ABYTES;
}

QByteArray SessionCipher::seal(const QByteArray& plain) {
    // Counting up on every call keeps a nonce from repeating under the send key, which this cipher
    // does not tolerate.
    const QByteArray nonce = nonceFor(m_sent++);
    QByteArray out(plain.size() + overhead(), Qt::Uninitialized);
    unsigned long long length = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(out.data()), &length,
                                              u(plain), quint64(plain.size()), nullptr, 0, nullptr,
                                              u(nonce), u(m_sendKey));
    out.resize(qsizetype(length));
    return out;
}

std::optional<QByteArray> SessionCipher::open(const QByteArray& sealed) {
    if (sealed.size() < overhead())
        return std::nullopt;
    const QByteArray nonce = nonceFor(m_received);
    QByteArray out(sealed.size() - overhead(), Qt::Uninitialized);
    unsigned long long length = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(out.data()), &length, nullptr, u(sealed),
            quint64(sealed.size()), nullptr, 0, u(nonce), u(m_receiveKey)) != 0)
        return std::nullopt;
    // Advanced only after a frame has authenticated: a rejected one leaves the expected nonce
    // unchanged, so the genuine next frame still opens.
    ++m_received;
    out.resize(qsizetype(length));
    return out;
}
