#pragma once

#include <QStringList>

// The page cipher of our stores, set explicitly on every open so that a later SQLCipher release,
// whose defaults differ, still reads the files: the SQLCipher 3 parameters (AES-256-CBC,
// 1024-byte pages, PBKDF2-HMAC-SHA1 with 64,000 iterations, HMAC-SHA1 per page). Pragmas a
// release does not know are ignored by it, so the SQLCipher 4 names can be given to 3.4 as well.
namespace dataset::CipherOptions {
inline QStringList pragmas() {
    return {QStringLiteral("PRAGMA cipher_page_size = 1024"),
            QStringLiteral("PRAGMA kdf_iter = 64000"),
            QStringLiteral("PRAGMA cipher_use_hmac = ON"),
            QStringLiteral("PRAGMA cipher_hmac_algorithm = HMAC_SHA1"),
            QStringLiteral("PRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1")};
}
} // namespace dataset::CipherOptions
