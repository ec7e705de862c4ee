/*
 * Reads a statement's whole result into memory, lets callers move through it and writes edits back
 * to one table, a row at a time. Opening goes through load(), which steps the statement and hands
 * the finished rows to installRows(). The first change to a row, or append(), puts it in edit;
 * post() then writes an insert or update, while cancel() takes the change back. Moving to another
 * row posts first, so a row in edit is also the current one. Resets, insertions and removals are
 * signalled before and after, as item models need.
 */
#include "Query.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "SqlCondition.h"
#include "Statement.h"
#include "TextPool.h"

namespace dataset {

Query::Query(Connection* connection, QObject* parent) : QObject(parent), m_connection(connection) {}

void Query::setSql(const QString& sql) {
    if (sql != m_sql)
        close();
    m_sql = sql;
}

Connection& Query::requireConnection() const {
    if (!m_connection)
        throw DatabaseError(QStringLiteral("查询没有数据库连接。"));
    return *m_connection;
}

void Query::open(const QString& sql, const QVariantList& values) {
    setSql(sql);
    m_params = values;
    open();
}

void Query::reopen(const QString& sql, const QVariantList& values) {
    m_sql = sql;
    m_params = values;
    try {
        load();
    } catch (...) {
        close();
        throw;
    }
}

void Query::openWhere(const QString& sqlWithPlaceholder, const SqlCondition& condition) {
    QString sql = sqlWithPlaceholder;
    // An empty condition becomes "1 = 1", so "select * from t where %s" stays valid SQL. Only the
    // first "%s" is replaced.
    const QString where = condition.isEmpty() ? QStringLiteral("1 = 1") : condition.sql();
    const qsizetype at = sql.indexOf(QLatin1String("%s"));
    if (at >= 0)
        sql.replace(at, 2, where);
    else
        sql += condition.whereClause();
    open(sql, condition.values());
}

void Query::open() {
    if (!m_open)
        load();
}

void Query::load() {
    Statement statement(requireConnection(), m_sql);
    statement.bind(m_params);
    const int columns = statement.columnCount();
    RowTable rows(columns);
    TextPool texts(columns);
    // Rows gather in a local table, so a statement that fails halfway throws before installRows()
    // and leaves the old rows in place; reopen() and refresh() then close the query themselves.
    while (statement.step())
        statement.appendRow(rows, &texts);
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << statement.columnName(c);
    installRows(names, std::move(rows));
}

void Query::openRows(const QStringList& columns, QList<QVariantList> rows) {
    m_sql.clear();
    m_params.clear();
    RowTable table(int(columns.size()));
    table.reserveRows(int(rows.size()));
    for (const QVariantList& row : rows)
        table.appendRow(row);
    rows.clear();
    installRows(columns, std::move(table));
}

void Query::installRows(const QStringList& columns, RowTable rows) {
    // Listeners hear aboutToReset() while the old columns and rows are still there, and reset()
    // only once position, eof and edit state fit the new ones. A row still in edit is dropped, not
    // written.
    emit aboutToReset();
    m_columns.clear();
    m_index.clear();
    for (int c = 0; c < columns.size(); ++c) {
        const QString& name = columns.at(c);
        m_columns << name;
        // The first of several columns with one name wins: for "id, name, ID" the third insert
        // looks up "id", finds 0 and stores 0 again.
        m_index.insert(name.toLower(), m_index.value(name.toLower(), c));
    }
    m_rows = std::move(rows);
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
    m_open = true;
    m_editRow = -1;
    emit reset();
}

void Query::close() {
    if (!m_open)
        return;
    emit aboutToReset();
    m_open = false;
    m_rows = RowTable();
    m_columns.clear();
    m_index.clear();
    m_current = -1;
    m_eof = true;
    m_editRow = -1;
    emit reset();
}

void Query::refresh() {
    const int keyColumn = m_keyColumn.isEmpty() ? -1 : fieldIndex(m_keyColumn);
    // Read now, because load() replaces the rows this key comes from.
    const QVariant key =
        (keyColumn >= 0 && m_current >= 0) ? value(m_current, keyColumn) : QVariant();
    const int oldRow = m_current;
    m_editRow = -1;
    try {
        load();
    } catch (const DatabaseError&) {
        close();
        throw;
    }
    int row = -1;
    if (keyColumn >= 0) {
        for (int r = 0; r < m_rows.rowCount() && row < 0; ++r) {
            if (m_rows.value(r, keyColumn) == key)
                row = r;
        }
    }
    // Without a match the row number is kept, cut to the new end: old row 4 with 3 rows left gives
    // row 2. An empty result gives -1, and there is no current row.
    if (row < 0)
        row = qMin(oldRow, recordCount() - 1);
    if (row >= 0)
        setRecNo(row);
}

int Query::fieldIndex(const QString& name) const {
    return m_index.value(name.toLower(), -1);
}

void Query::first() {
    post();
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
}

void Query::next() {
    post();
    // Past the last row only eof changes, so a loop until eof() ends with the last record still
    // current.
    if (m_current + 1 < m_rows.rowCount()) {
        ++m_current;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void Query::last() {
    post();
    m_current = m_rows.rowCount() - 1;
    m_eof = m_rows.isEmpty();
}

void Query::setRecNo(int row) {
    if (row < 0 || row >= m_rows.rowCount())
        throw DatabaseError(QStringLiteral("记录号超出范围：%1").arg(row));
    // Staying on the row in edit does not post, so several setValue() calls on one row go out as
    // one write.
    if (m_editRow >= 0 && m_editRow != row)
        post();
    m_current = row;
    m_eof = false;
}

void Query::requireCurrent() const {
    if (!m_open || m_current < 0 || m_current >= m_rows.rowCount())
        throw DatabaseError(QStringLiteral("没有当前记录。"));
}

QVariant Query::value(const QString& name) const {
    requireCurrent();
    const int column = fieldIndex(name);
    if (column < 0)
        throw DatabaseError(QStringLiteral("字段不存在：%1").arg(name));
    return m_rows.value(m_current, column);
}

QVariant Query::value(int row, int column) const {
    return m_rows.value(row, column);
}

QStringList Query::texts(const QString& name) const {
    const int column = fieldIndex(name);
    if (column < 0)
        throw DatabaseError(QStringLiteral("字段不存在：%1").arg(name));
    QStringList result;
    result.reserve(m_rows.rowCount());
    for (int row = 0; row < m_rows.rowCount(); ++row)
        result << m_rows.value(row, column).toString();
    return result;
}

// Editing ---------------------------------------------------------------------------------

void Query::setUpdateTable(const QString& table, const QString& keyColumn) {
    // Both names become part of the statement text, where a "?" cannot stand for them, so they are
    // checked before they are stored.
    checkIdentifier(table);
    checkIdentifier(keyColumn);
    m_table = table;
    m_keyColumn = keyColumn;
    m_tableColumns.clear();
}

void Query::requireEditable() const {
    if (m_table.isEmpty())
        throw DatabaseError(QStringLiteral("此查询不能修改数据。"));
    if (!m_open)
        throw DatabaseError(QStringLiteral("查询没有打开。"));
}

QStringList Query::tableColumns() {
    // The names are kept in lower case for the lookups in insertRow() and updateRow();
    // setUpdateTable() empties the list so that another table's columns are read afresh.
    if (m_tableColumns.isEmpty()) {
        for (const QString& name : requireConnection().tableColumns(m_table))
            m_tableColumns << name.toLower();
    }
    return m_tableColumns;
}

void Query::startEdit(int row) {
    if (m_editRow == row)
        return;
    post();
    m_editRow = row;
    m_editIsInsert = false;
    // The row before its first change: updateRow() finds the changed columns by comparing with it,
    // and cancel() restores it.
    m_original = m_rows.row(row);
}

void Query::append() {
    requireEditable();
    post();
    const int row = m_rows.rowCount();
    emit aboutToInsertRow(row);
    m_rows.appendRow();
    emit rowInserted(row);
    m_current = row;
    m_eof = false;
    m_editRow = row;
    m_editIsInsert = true;
    m_original = m_rows.row(row);
    // Called with the row already in edit, so startEdit() returns at once for setValue() calls
    // made here and the row stays an insert.
    if (onNewRecord)
        onNewRecord(*this);
}

void Query::setValue(const QString& name, const QVariant& value) {
    requireEditable();
    requireCurrent();
    const int column = fieldIndex(name);
    if (column < 0)
        throw DatabaseError(QStringLiteral("字段不存在：%1").arg(name));
    startEdit(m_current);
    m_rows.setValue(m_current, column, value);
    emit rowChanged(m_current);
}

void Query::setValue(int row, int column, const QVariant& value) {
    setRecNo(row);
    setValue(columnName(column), value);
}

void Query::post() {
    if (m_editRow < 0)
        return;
    const int row = m_editRow;
    m_current = row;
    // The row is still in edit here, so values the hook sets on it join this write without
    // starting another post().
    if (onBeforePost)
        onBeforePost(*this);
    const bool inserting = m_editIsInsert;
    if (inserting)
        insertRow(row);
    else
        updateRow(row);
    m_editRow = -1;
    if (m_refreshAfterPost) {
        const int keyColumn = fieldIndex(m_keyColumn);
        const QVariant key = m_rows.value(row, keyColumn);
        // An insert may leave its key for the store to assign; the row is then found through the
        // last inserted rowid.
        if (key.isValid())
            reloadRow(row, m_keyColumn, key);
        else if (inserting)
            reloadRow(row, QStringLiteral("rowid"), requireConnection().lastInsertRowId());
    }
    emit posted(row);
}

void Query::insertRow(int row) {
    const QStringList known = tableColumns();
    QStringList names;
    QVariantList values;
    for (int c = 0; c < columnCount(); ++c) {
        const QVariant v = m_rows.value(row, c);
        // Unset values are left out so that the column's default applies, and so are result
        // columns the table does not have, such as computed ones.
        if (v.isValid() && known.contains(m_columns[c].toLower())) {
            names << m_columns[c];
            values << v;
        }
    }
    if (names.isEmpty()) {
        requireConnection().exec(QStringLiteral("insert into %1 default values").arg(m_table));
        return;
    }
    requireConnection().exec(
        QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(m_table, names.join(QLatin1Char(',')), placeholders(names.size())),
        values);
}

void Query::updateRow(int row) {
    const int keyColumn = fieldIndex(m_keyColumn);
    if (keyColumn < 0)
        throw DatabaseError(QStringLiteral("查询结果里没有主键字段：%1").arg(m_keyColumn));
    const QStringList known = tableColumns();
    QStringList assignments;
    QVariantList values;
    for (int c = 0; c < columnCount(); ++c) {
        const QVariant v = m_rows.value(row, c);
        if (v != m_original.value(c) && known.contains(m_columns[c].toLower())) {
            assignments << m_columns[c] + QStringLiteral(" = ?");
            values << v;
        }
    }
    if (assignments.isEmpty())
        return;
    // The original key finds the stored row even when the key itself was edited: a change from 5
    // to 7 sets 7 where the key is 5. It is added last because its "?" comes last.
    values << m_original.value(keyColumn);
    requireConnection().exec(QStringLiteral("update %1 set %2 where %3 = ?")
                                 .arg(m_table, assignments.join(QLatin1Char(',')), m_keyColumn),
                             values);
}

void Query::reloadRow(int row, const QString& byColumn, const QVariant& key) {
    // In SQLite "*" does not bring the implicit rowid, so it is selected separately as column 0
    // and the loop below starts at 1. Result columns the table lacks keep their values.
    Statement statement(
        requireConnection(),
        QStringLiteral("select rowid as kx_rowid, * from %1 where %2 = ?").arg(m_table, byColumn));
    statement.bind({key});
    if (!statement.step())
        return;
    for (int c = 1; c < statement.columnCount(); ++c) {
        const int column = fieldIndex(statement.columnName(c));
        if (column >= 0)
            m_rows.setValue(row, column, statement.column(c));
    }
    const int rowIdColumn = fieldIndex(QStringLiteral("rowid"));
    if (rowIdColumn >= 0)
        m_rows.setValue(row, rowIdColumn, statement.column(0));
    emit rowChanged(row);
}

void Query::cancel() {
    if (m_editRow < 0)
        return;
    const int row = m_editRow;
    m_editRow = -1;
    if (m_editIsInsert) {
        emit aboutToRemoveRow(row);
        m_rows.removeRow(row);
        emit rowRemoved(row);
        m_current = qMin(row, m_rows.rowCount() - 1);
        m_eof = m_rows.isEmpty();
    } else {
        m_rows.setRow(row, m_original);
        emit rowChanged(row);
    }
}

void Query::deleteCurrent() {
    requireEditable();
    requireCurrent();
    // A new row not yet posted is unknown to the store, so taking it out of the rows is enough.
    if (m_editRow == m_current && m_editIsInsert) {
        cancel();
        return;
    }
    const int keyColumn = fieldIndex(m_keyColumn);
    if (keyColumn < 0)
        throw DatabaseError(QStringLiteral("查询结果里没有主键字段：%1").arg(m_keyColumn));
    const int row = m_current;
    // An edited key has not reached the store yet, so the original one is used. The row leaves
    // memory only after the delete has gone through.
    const QVariant key = m_editRow == row ? m_original.value(keyColumn) : m_rows.value(row, keyColumn);
    requireConnection().exec(
        QStringLiteral("delete from %1 where %2 = ?").arg(m_table, m_keyColumn), {key});
    m_editRow = -1;
    emit aboutToRemoveRow(row);
    m_rows.removeRow(row);
    emit rowRemoved(row);
    // The following row moves up and becomes current. Deleting the last of five, row 4, makes row
    // 3 current; deleting the only row gives -1.
    m_current = qMin(row, m_rows.rowCount() - 1);
    m_eof = m_rows.isEmpty();
}

} // namespace dataset
