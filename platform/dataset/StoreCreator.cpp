#include "StoreCreator.h"

#include "CipherOptions.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "SqliteExec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlcipher/sqlite3.h>

namespace dataset {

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
            execOrThrow(db, pragma);
        execOrThrow(db, QStringLiteral("begin"));
        for (const QString& script : scripts)
            execOrThrow(db, script);
        execOrThrow(db, QStringLiteral("commit"));
    } catch (const DatabaseError&) {
        // A failed open can leave a handle too; closing also drops an uncommitted transaction
        // before the file is removed.
        sqlite3_close_v2(db);
        QFile::remove(fileName);
        throw;
    }
    sqlite3_close_v2(db);
}

} // namespace dataset
