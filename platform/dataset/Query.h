#pragma once

#include "SqlCondition.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <functional>

#include "Connection.h"
#include "RowTable.h"

namespace dataset {

// A query and the row set it read: the whole result is fetched on open, so the record count is
// exact at once. Columns are found by name ignoring case. With an update table and key column
// set, rows can be added, changed and deleted; each change is written to the store by post().
// Every model and view over one query sees its changes through the signals below.
class Query : public QObject {
    Q_OBJECT
public:
    explicit Query(Connection* connection = nullptr, QObject* parent = nullptr);

    void setConnection(Connection* connection) { m_connection = connection; }
    Connection* connection() const { return m_connection; }
    void setSql(const QString& sql);
    QString sql() const { return m_sql; }
    void setParams(const QVariantList& values) { m_params = values; }
    QVariantList params() const { return m_params; }

    void open();
    void open(const QString& sql, const QVariantList& values = {});
    // "%s" in the text (or the end of it) takes the condition.
    void openWhere(const QString& sqlWithPlaceholder, const SqlCondition& condition);
    // Opens on rows that come from elsewhere (the data service's answers) instead of a
    // statement: every row has one value per column. Without an update table nothing is written.
    void openRows(const QStringList& columns, QList<QVariantList> rows);
    // Runs another statement in place of the current one: its rows replace the old ones in a
    // single reset, so views lay themselves out once. A failing statement leaves the query
    // closed, as closing it first would.
    void reopen(const QString& sql, const QVariantList& values = {});
    void close();
    bool isOpen() const { return m_open; }
    // Runs the statement again, keeping the current row where its key still exists.
    void refresh();

    int columnCount() const { return int(m_columns.size()); }
    QStringList columnNames() const { return m_columns; }
    QString columnName(int column) const { return m_columns.value(column); }
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    int recordCount() const { return m_rows.rowCount(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    void first();
    void next();
    void last();
    bool eof() const { return m_eof; }
    int recNo() const { return m_current; }
    void setRecNo(int row);

    // Values of the current row; an unknown column name throws.
    QVariant value(const QString& name) const;
    QString text(const QString& name) const { return value(name).toString(); }
    QByteArray bytes(const QString& name) const { return value(name).toByteArray(); }
    QVariant value(int row, int column) const;
    QVariantList row(int row) const { return m_rows.row(row); }
    // One column's values of every row as text, in row order.
    QStringList texts(const QString& name) const;

    // Editing -----------------------------------------------------------------------------
    void setUpdateTable(const QString& table, const QString& keyColumn);
    QString updateTable() const { return m_table; }
    bool isEditable() const { return !m_table.isEmpty(); }
    // Reads a written row back from the store (defaults, triggers, rowid).
    void setRefreshAfterPost(bool on) { m_refreshAfterPost = on; }

    // A new row at the end, made current; onNewRecord fills its defaults. Not written yet.
    void append();
    void setValue(const QString& name, const QVariant& value);
    void setValue(int row, int column, const QVariant& value);
    bool isEditing() const { return m_editRow >= 0; }
    // Writes the row being edited (insert or update by key); onBeforePost runs first. On an
    // error the row stays in edit and the error reaches the caller.
    void post();
    void cancel();
    void deleteCurrent();

    std::function<void(Query&)> onNewRecord;
    std::function<void(Query&)> onBeforePost;

signals:
    void aboutToReset();
    void reset();
    void rowChanged(int row);
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void posted(int row);

private:
    void load();
    void installRows(const QStringList& columns, RowTable rows);
    Connection& requireConnection() const;
    void requireEditable() const;
    void requireCurrent() const;
    void startEdit(int row);
    void insertRow(int row);
    void updateRow(int row);
    void reloadRow(int row, const QString& byColumn, const QVariant& key);
    QStringList tableColumns();

    QPointer<Connection> m_connection;
    QString m_sql;
    QVariantList m_params;
    QStringList m_columns;
    QHash<QString, int> m_index; // lower-case name -> column
    RowTable m_rows;
    int m_current = -1;
    bool m_eof = true;
    bool m_open = false;

    QString m_table;
    QString m_keyColumn;
    QStringList m_tableColumns;
    bool m_refreshAfterPost = false;
    int m_editRow = -1;
    bool m_editIsInsert = false;
    QVariantList m_original;
};

} // namespace dataset
