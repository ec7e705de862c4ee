#pragma once

#include "StatementCache.h"

#include <QObject>
#include <QString>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace dataset {

// One keyed connection to an existing SQLCipher store. The key is handed over before the first
// statement, the cipher parameters are set explicitly, and the file is probed at once, so a
// missing file, a wrong key or a damaged file fail here with a clear error instead of later.
// A missing file is never created. After close() the next use opens (and keys) the file again.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    void setDatabase(const QString& fileName);
    QString database() const { return m_fileName; }
    // The key is kept only in memory and never appears in an error text.
    void setKey(const QString& key);
    void setBusyTimeout(int milliseconds) { m_busyTimeout = milliseconds; }
    // Files of others (an old version's database) are read, never written.
    void setReadOnly(bool readOnly);

    void open();
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // The open handle; a closed connection opens itself again first.
    sqlite3* handle();

    // Runs one statement; the values fill its "?" in order. Returns the number of rows it
    // inserted, changed or deleted (0 for any other statement).
    int exec(const QString& sql, const QVariantList& values = {});
    // Runs a script of several statements without values (schema files).
    void execScript(const QString& sql);
    qint64 lastInsertRowId();
    // The column names of `table` as declared (a plain identifier; anything else throws).
    QStringList tableColumns(const QString& table);
    bool inTransaction();
    // Whether the store takes no writes: opened read-only, or a file that could only be opened
    // for reading (SQLite falls back to that silently). Opens a closed connection first.
    bool isReadOnly();

    // A consistent copy of the whole store into `fileName`, made through the database while it
    // stays in use (never a raw copy of the file, which can miss a journal), keyed and
    // encrypted as this store is. Written as "<fileName>.part" and renamed into place, so a
    // failure leaves nothing under the name. Throws DatabaseError. A working copy that is read
    // once and thrown away (the source of an archive) need not wait for the disk: `durable`
    // false skips the sync before the rename.
    void backupTo(const QString& fileName, bool durable = true);

    // Names for temporary objects that are unique on this connection.
    QString uniqueTempName(const QString& stem);

    // Turns the current error of `db` into the text we show: what we were doing plus the
    // database's own words.
    static QString errorText(sqlite3* db);

signals:
    void opened();
    void aboutToClose();

private:
    friend class Statement;
    // A kept prepared handle for `sql` on the open handle, or null.
    sqlite3_stmt* takePrepared(const QString& sql);
    // Keeps a handle a statement has finished with; one of a handle closed since is finalized.
    void keepPrepared(const QString& sql, sqlite3_stmt* stmt);

    void applyKeyAndCipher();
    void probe();
    void setCacheSize();
    [[noreturn]] void failOpen(const QString& reason, int code);

    QString m_fileName;
    QByteArray m_key;
    int m_busyTimeout = 5000;
    bool m_readOnly = false;
    sqlite3* m_db = nullptr;
    int m_tempCounter = 0;
    StatementCache m_prepared;
};

} // namespace dataset
