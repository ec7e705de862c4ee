#include "StoreCreator.h"

#include "CipherOptions.h"
#include "Connection.h"
#include "DatabaseError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlcipher/sqlite3.h>

namespace {
void runOrThrow(sqlite3* db, const QString& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw DatabaseError::fromSqlite(sqlite3_errcode(db), text);
    }
}
} // namespace

void createStore(const QString& fileName, const QString& key, const QStringList& scripts) {
    if (QFileInfo::exists(fileName))
        throw DatabaseError(QStringLiteral("文件已经存在，不会覆盖：%1").arg(fileName));
    sqlite3* db = nullptr;
    const QByteArray path = QFileInfo(fileName).absoluteFilePath().toUtf8();
    int rc =
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    try {
        if (rc != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
        const QByteArray keyBytes = key.toUtf8();
        sqlite3_key(db, keyBytes.constData(), int(keyBytes.size()));
        for (const QString& pragma : CipherOptions::pragmas())
            runOrThrow(db, pragma);
        runOrThrow(db, QStringLiteral("begin"));
        for (const QString& script : scripts)
            runOrThrow(db, script);
        runOrThrow(db, QStringLiteral("commit"));
    } catch (const DatabaseError&) {
        sqlite3_close_v2(db);
        QFile::remove(fileName);
        throw;
    }
    sqlite3_close_v2(db);
}
