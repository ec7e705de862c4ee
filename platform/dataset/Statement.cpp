#include "Statement.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "RowTable.h"
#include "TextPool.h"

#include <QDate>
#include <QDateTime>
#include <sqlcipher/sqlite3.h>

namespace dataset {

namespace {

// Only queries are kept between uses: a kept handle must carry nothing of the connection's state
// from one use to the next. sqlite3_stmt_readonly() alone would also let in statements that
// change the connection without writing the file (BEGIN, SAVEPOINT, ATTACH, PRAGMA key), so the
// text must begin as a query too. Writes are left out: an edit runs each of them once, where the
// compile is nothing the user waits for, and a batch reuses its own statement.
bool isQueryText(const QString& sql) {
    QStringView text(sql);
    while (!text.isEmpty() && (text.front().isSpace() || text.front() == QLatin1Char('(')))
        text = text.mid(1);
    const auto beginsWith = [&text](QLatin1String word) {
        return text.startsWith(word, Qt::CaseInsensitive) &&
               (text.size() == word.size() || !text.at(word.size()).isLetterOrNumber());
    };
    return beginsWith(QLatin1String("select")) || beginsWith(QLatin1String("with"));
}

} // namespace

Statement::Statement(Connection& connection, const QString& sql)
    : m_connection(connection), m_sql(sql) {
    m_stmt = connection.takePrepared(sql);
    if (m_stmt)
        m_keepable = true;
    else
        prepare();
    m_columnsUnsure = m_keepable;
}

void Statement::prepare() {
    const QByteArray text = m_sql.toUtf8();
    const char* tail = nullptr;
    sqlite3* db = m_connection.handle();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, &tail) != SQLITE_OK)
        fail();
    if (!m_stmt)
        throw DatabaseError(QStringLiteral("SQL 语句是空的。"));
    if (tail && !QByteArray(tail).trimmed().isEmpty() && QByteArray(tail).trimmed() != ";") {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DatabaseError(QStringLiteral("一次只能执行一条 SQL 语句：%1").arg(m_sql));
    }
    m_keepable = sqlite3_stmt_readonly(m_stmt) && isQueryText(m_sql);
}

void Statement::readColumnKinds() const {
    m_isBoolean.clear();
    const int columns = sqlite3_column_count(m_stmt);
    for (int i = 0; i < columns; ++i) {
        const char* type = sqlite3_column_decltype(m_stmt, i);
        m_isBoolean << (type && (qstricmp(type, "BOOLEAN") == 0 || qstricmp(type, "BOOL") == 0));
    }
}

Statement::~Statement() {
    if (!m_stmt)
        return;
    if (m_keepable && !m_failed)
        m_connection.keepPrepared(m_sql, m_stmt);
    else
        sqlite3_finalize(m_stmt);
}

void Statement::fail() const {
    m_failed = true;
    sqlite3* db = m_connection.handle();
    throw DatabaseError::fromSqlite(sqlite3_extended_errcode(db), Connection::errorText(db));
}

QString storedDateText(const QVariant& value) {
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QDateTime time = value.toDateTime();
    return time.toString(time.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

void Statement::bind(const QVariantList& values) {
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    if (values.size() != expected)
        throw DatabaseError(QStringLiteral("SQL 语句需要 %1 个参数，却给了 %2 个：%3")
                                .arg(expected)
                                .arg(values.size())
                                .arg(m_sql));
    sqlite3_reset(m_stmt);
    noteReset();
    sqlite3_clear_bindings(m_stmt);
    m_bound.clear();
    m_bound.reserve(values.size());
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values.at(i);
        const int type = value.typeId();
        if (type == QMetaType::QDate || type == QMetaType::QDateTime)
            m_bound << QVariant(storedDateText(value));
        else
            m_bound << value;
        bindOne(i + 1, m_bound.last());
    }
}

void Statement::bindOne(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
        rc = sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
        break;
    }
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(value.constData());
        rc = sqlite3_bind_text16(m_stmt, index, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
        break;
    }
    default: {
        // Anything else is stored as its text; keep that text alive beside the value.
        m_bound[index - 1] = value.toString();
        const QString& text = *static_cast<const QString*>(m_bound[index - 1].constData());
        rc = sqlite3_bind_text16(m_stmt, index, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
    }
    }
    if (rc != SQLITE_OK)
        fail();
}

// SQLite compiles a statement again within the first step of a run that finds the schema
// moved; the column kinds follow it.
int Statement::advance() const {
    const int rc = sqlite3_step(m_stmt);
    m_columnsUnsure = false;
    if (m_kindsUnsure)
        readColumnKinds();
    // After the last row or a failure the next step starts a new run.
    m_kindsUnsure = rc != SQLITE_ROW;
    return rc;
}

// A statement is compiled for the schema as this connection last read it: a table another
// connection made anew or gave a column since, or one changed after a kept handle's last use,
// shows only when the statement steps. So the columns of a query asked for before its first step
// are learnt by taking that step now, with the values bound so far; a query has nothing to undo,
// and step() or bind() picks up from it.
void Statement::settleColumns() const {
    if (!m_columnsUnsure)
        return;
    const int rc = advance();
    m_earlyStep = rc;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        m_failed = true;
        sqlite3* db = sqlite3_db_handle(m_stmt);
        m_earlyError = DatabaseError::fromSqlite(sqlite3_extended_errcode(db), Connection::errorText(db));
    }
}

void Statement::noteReset() const {
    m_kindsUnsure = true;
    m_earlyStep.reset();
    m_earlyError.reset();
}

bool Statement::step() {
    int rc = 0;
    if (m_earlyStep) {
        rc = *m_earlyStep;
        m_earlyStep.reset();
    } else {
        rc = advance();
    }
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    if (m_earlyError) {
        const DatabaseError error = *m_earlyError;
        m_earlyError.reset();
        throw error;
    }
    fail();
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
    noteReset();
}

int Statement::columnCount() const {
    settleColumns();
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const {
    settleColumns();
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

namespace {

// Holds the connection's mutex while values are read. Each sqlite3_column_* call takes and
// releases it on its own, three times for a text; with it held once, a value is read through
// sqlite3_column_value and the sqlite3_value_* calls, which take no lock and are safe only
// under it.
class ConnectionLock {
public:
    explicit ConnectionLock(sqlite3_stmt* stmt) : m_mutex(sqlite3_db_mutex(sqlite3_db_handle(stmt))) {
        sqlite3_mutex_enter(m_mutex);
    }
    ~ConnectionLock() { sqlite3_mutex_leave(m_mutex); }
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;

private:
    sqlite3_mutex* m_mutex;
};

} // namespace

QVariant Statement::column(int column) const {
    const ConnectionLock lock(m_stmt);
    QVariant result;
    readValue(column, nullptr, [&result](auto&&... value) { result = QVariant(value...); });
    return result;
}

QVariantList Statement::row() const {
    const ConnectionLock lock(m_stmt);
    const int columns = sqlite3_column_count(m_stmt);
    QVariantList values;
    values.reserve(columns);
    for (int c = 0; c < columns; ++c)
        readValue(c, nullptr, [&values](auto&&... value) { values.emplaceBack(value...); });
    return values;
}

void Statement::appendRow(RowTable& rows, TextPool* texts) const {
    const ConnectionLock lock(m_stmt);
    const int columns = sqlite3_column_count(m_stmt);
    for (int c = 0; c < columns; ++c)
        readValue(c, texts, [&rows](auto&&... value) { rows.append(std::forward<decltype(value)>(value)...); });
    rows.endRow();
}

// Hands the value of `column` to `sink`: nothing for a null, else a bool, qlonglong, double,
// QString or QByteArray. Only under a ConnectionLock.
template <typename Sink>
void Statement::readValue(int column, TextPool* texts, Sink&& sink) const {
    sqlite3_value* value = sqlite3_column_value(m_stmt, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: {
        const qint64 number = sqlite3_value_int64(value);
        if (m_isBoolean.value(column))
            sink(number != 0);
        else
            sink(qlonglong(number));
        return;
    }
    case SQLITE_FLOAT:
        sink(sqlite3_value_double(value));
        return;
    case SQLITE_TEXT: {
        // Null only when SQLite runs out of memory turning the value into UTF-8 (this call
        // leaves no error on the connection).
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        if (!text)
            throw DatabaseError(QStringLiteral("内存不足，无法读取数据。"));
        const int bytes = sqlite3_value_bytes(value);
        sink(texts ? texts->text(column, text, bytes) : QString::fromUtf8(text, bytes));
        return;
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
        sink(QByteArray(data, sqlite3_value_bytes(value)));
        return;
    }
    default:
        sink();
    }
}

} // namespace dataset
