#pragma once

// The reference the store benchmarks measure against: the store opened on the bare SQLCipher C
// API with the notebook's key and cipher parameters.

#include <QString>
#include <sqlcipher/sqlite3.h>

inline sqlite3* openBareStore(const QString& file, const QString& key) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray k = key.toUtf8();
    sqlite3_key(db, k.constData(), int(k.size()));
    sqlite3_exec(db,
                 "PRAGMA cipher_page_size = 1024; PRAGMA kdf_iter = 64000;"
                 " PRAGMA cipher_use_hmac = ON; PRAGMA cipher_hmac_algorithm = HMAC_SHA1;"
                 " PRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1;",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    return db;
}
