#include "Connection.h"

#include "CipherOptions.h"
#include "DatabaseError.h"
#include "SqlCondition.h"
#include "SqliteExec.h"
#include "Statement.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <sqlcipher/sqlite3.h>

namespace dataset {

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::~Connection() {
    close();
}

void Connection::setDatabase(const QString& fileName) {
    if (fileName != m_fileName)
        close();
    m_fileName = fileName;
}

void Connection::setKey(const QString& key) {
    if (key.toUtf8() != m_key)
        close();
    m_key = key.toUtf8();
}

void Connection::setReadOnly(bool readOnly) {
    if (readOnly != m_readOnly)
        close();
    m_readOnly = readOnly;
}

void Connection::open() {
    if (m_db)
        return;
    if (m_fileName.isEmpty())
        throw DatabaseError(QStringLiteral("没有指定数据库文件。"));
    // Without SQLITE_OPEN_CREATE a missing file fails instead of turning into an empty store.
    const QByteArray path = QFileInfo(m_fileName).absoluteFilePath().toUtf8();
    const int mode = m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    int rc = sqlite3_open_v2(path.constData(), &m_db, mode, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = QFileInfo::exists(m_fileName) ? QStringLiteral("无法打开数据库文件")
                                                             : QStringLiteral("数据库文件不存在");
        failOpen(reason, rc);
    }
    sqlite3_extended_result_codes(m_db, 1);
    applyKeyAndCipher();
    sqlite3_busy_timeout(m_db, m_busyTimeout);
    probe();
    setCacheSize();
    emit opened();
}

void Connection::applyKeyAndCipher() {
    if (!m_key.isEmpty())
        sqlite3_key(m_db, m_key.constData(), int(m_key.size()));
    QStringList pragmas = CipherOptions::pragmas();
    // Temporary tables (long id lists, sorting) stay in memory: never plain text on disk.
    pragmas << QStringLiteral("PRAGMA temp_store = MEMORY");
    // Freed pages stay encrypted with the store's key, so zeroing them adds nothing but a second
    // write of every page a rewritten question frees: re-saving a question full of photos would
    // take several times as long.
    pragmas << QStringLiteral("PRAGMA secure_delete = OFF");
    QString failure;
    for (const QString& pragma : pragmas)
        if (!execStatements(m_db, pragma, &failure))
            failOpen(QStringLiteral("无法设置数据库加密参数：%1").arg(failure),
                     sqlite3_errcode(m_db));
}

void Connection::probe() {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "select count(*) from sqlite_master", -1, &stmt, nullptr);
    qint64 tables = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            tables = sqlite3_column_int64(stmt, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    if ((rc & 0xff) == SQLITE_NOTADB)
        failOpen(QStringLiteral("数据库密钥不正确，或文件已损坏、不是题库文件"), rc);
    if (rc != SQLITE_OK)
        failOpen(QStringLiteral("无法读取数据库文件"), rc);
    // An empty file reads as a database without tables; it is never one of our stores.
    if (tables == 0)
        failOpen(QStringLiteral("数据库文件是空的，不含任何数据表"), SQLITE_NOTADB);
}

// Our 1 KB pages give a question a page of its own: reloading a pack of 2,000 questions reads
// some 2,200 pages, more than SQLite's default 2 MB cache holds (about 1,600), so every reload
// read and decrypted them all again. 8 MB (about 6,500 pages) keeps packs of several thousand;
// SQLite takes it only as pages are read. Set once the key is known good: the pragma reads the
// schema.
void Connection::setCacheSize() {
    QString failure;
    if (!execStatements(m_db, QStringLiteral("PRAGMA cache_size = -8192"), &failure))
        failOpen(QStringLiteral("无法读取数据库文件"), sqlite3_errcode(m_db));
}

void Connection::failOpen(const QString& reason, int code) {
    if (m_db) {
        m_prepared.clear();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    throw DatabaseError(QStringLiteral("%1：%2（%3）")
                            .arg(reason, QFileInfo(m_fileName).absoluteFilePath(),
                                 QString::fromUtf8(sqlite3_errstr(code))),
                        code);
}

void Connection::close() {
    if (!m_db)
        return;
    emit aboutToClose();
    // Kept handles would keep the closed handle (and its file) alive for ever.
    m_prepared.clear();
    // close_v2 lets statements still held elsewhere finish; the handle goes with the last one.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

sqlite3* Connection::handle() {
    if (!m_db)
        open();
    return m_db;
}

sqlite3_stmt* Connection::takePrepared(const QString& sql) {
    return m_db ? m_prepared.take(sql) : nullptr;
}

void Connection::keepPrepared(const QString& sql, sqlite3_stmt* stmt) {
    // A handle that outlived a close belongs to the old handle, which goes with its last one.
    if (m_db && sqlite3_db_handle(stmt) == m_db)
        m_prepared.keep(sql, stmt);
    else
        sqlite3_finalize(stmt);
}

int Connection::exec(const QString& sql, const QVariantList& values) {
    Statement statement(*this, sql);
    statement.bind(values);
    const int before = sqlite3_total_changes(m_db);
    while (statement.step()) {
    }
    return sqlite3_total_changes(m_db) - before;
}

void Connection::execScript(const QString& sql) {
    execOrThrow(handle(), sql);
}

namespace {
void syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

void Connection::backupTo(const QString& fileName, bool durable) {
    sqlite3* source = handle();
    const QString part = fileName + QStringLiteral(".part");
    QFile::remove(part);
    sqlite3* target = nullptr;
    QString failure;
    int code = sqlite3_open_v2(QFile::encodeName(part).constData(), &target,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code == SQLITE_OK) {
        if (!m_key.isEmpty())
            sqlite3_key(target, m_key.constData(), int(m_key.size()));
        for (const QString& pragma : CipherOptions::pragmas())
            sqlite3_exec(target, pragma.toUtf8().constData(), nullptr, nullptr, nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        if (!backup) {
            code = sqlite3_errcode(target);
            failure = errorText(target);
        } else {
            // All pages in one step: one read transaction, so the copy is one consistent state;
            // a writer elsewhere makes the step wait through the busy timeout.
            code = sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
            if (code == SQLITE_DONE)
                code = SQLITE_OK;
            else
                failure = QString::fromUtf8(sqlite3_errstr(code));
        }
    } else {
        failure = QString::fromUtf8(sqlite3_errstr(code));
    }
    sqlite3_close_v2(target);
    if (code == SQLITE_OK) {
        if (durable)
            syncFile(part);
        if (std::rename(QFile::encodeName(part).constData(),
                        QFile::encodeName(fileName).constData()) == 0)
            return;
        failure = QStringLiteral("无法保存文件");
    }
    QFile::remove(part);
    throw DatabaseError(QStringLiteral("无法复制数据库到 %1：%2").arg(fileName, failure), code);
}

qint64 Connection::lastInsertRowId() {
    return sqlite3_last_insert_rowid(handle());
}

QStringList Connection::tableColumns(const QString& table) {
    checkIdentifier(table);
    Statement info(*this, QStringLiteral("pragma table_info(%1)").arg(table));
    QStringList names;
    while (info.step())
        names << info.column(1).toString();
    return names;
}

bool Connection::isReadOnly() {
    return sqlite3_db_readonly(handle(), "main") == 1;
}

bool Connection::inTransaction() {
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

QString Connection::uniqueTempName(const QString& stem) {
    return QStringLiteral("%1_%2").arg(stem).arg(++m_tempCounter);
}

QString Connection::errorText(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace dataset
