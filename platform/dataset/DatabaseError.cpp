/*
 * Maps SQLite result codes to Chinese advice for the user and builds the error that joins that
 * advice with SQLite's own text.
 */
#include "DatabaseError.h"

#include <sqlcipher/sqlite3.h>

namespace dataset {

QString DatabaseError::advice(int code) {
    // An extended code carries its primary code in the low byte: 266, SQLITE_IOERR_READ, is 10 +
    // 256 and masks to 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
        return QStringLiteral("题库文件已损坏，无法读写。请关闭程序，用最近的备份恢复题库。");
    case SQLITE_NOTADB:
        return QStringLiteral("题库文件无法识别：密钥不正确，或文件已损坏。请用最近的备份恢复题库。");
    case SQLITE_CANTOPEN:
        return QStringLiteral(
            "无法打开题库文件。请确认文件还在程序文件夹中，并且程序文件夹可以读写。");
    case SQLITE_READONLY:
        return QStringLiteral("题库文件是只读的，修改没有保存。请让题库文件及其文件夹可以写入。");
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满，修改没有保存。请腾出磁盘空间后再试。");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("题库正被其他程序或操作占用，请稍后再试。");
    case SQLITE_IOERR:
        return QStringLiteral("读写题库文件时出错，修改可能没有保存。请检查磁盘后再试。");
    default:
        return {};
    }
}

DatabaseError DatabaseError::fromSqlite(int code, const QString& sqliteText) {
    const QString sentence = advice(code);
    if (sentence.isEmpty())
        return DatabaseError(sqliteText, code);
    // Both texts go in with one arg() call, so a "%1" inside SQLite's text is not replaced.
    return DatabaseError(QStringLiteral("%1\n（%2）").arg(sentence, sqliteText), code);
}

} // namespace dataset
