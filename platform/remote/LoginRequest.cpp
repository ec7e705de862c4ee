/*
 * Tests a password by deriving its key and checking the client's MAC with it; a derivation that
 * fails counts as no match.
 */
#include "LoginRequest.h"

#include "LoginProof.h"
#include "RemoteError.h"

bool LoginRequest::passwordMatches(const QString& password) const {
    try {
        const QByteArray key = LoginProof::passwordKey(password, m_salt);
        if (!LoginProof::macMatches(m_mac, key, m_serverNonce, m_clientNonce, m_userName))
            return false;
        m_key = key;
        return true;
    } catch (const RemoteError&) {
        return false;
    }
}
