#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVector>

namespace dataset {

class Query;

// A table model over a query for grids. Edits are written to the store at once (posted); a
// failed post is undone in the row and reported through postFailed(). Several models (and
// views) over the same query all follow its changes.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(Query* query, QObject* parent = nullptr);

    // Header role that answers a column's field name even when the header shows a label (the
    // grids look columns up by it).
    static constexpr int kFieldNameRole = Qt::UserRole + 100;

    Query* query() const { return m_query; }
    void setHeaderLabel(const QString& column, const QString& label);
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void setColumnReadOnly(const QString& column, bool readOnly = true);
    // Shows a Boolean column as a check box; an empty value shows unchecked, a click posts.
    void setCheckColumn(const QString& column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void postFailed(const QString& message);

private:
    // What each column of the current statement is, found by name once per statement: a grid
    // asks for every visible cell's values and flags on every paint.
    enum ColumnKind : quint8 { PlainColumn = 0, CheckColumn = 1, ReadOnlyColumn = 2 };
    void classifyColumns();
    bool isCheckColumn(int column) const { return m_kinds.value(column) & CheckColumn; }
    bool isReadOnlyColumn(int column) const { return m_kinds.value(column) & ReadOnlyColumn; }

    QPointer<Query> m_query;
    QHash<QString, QString> m_labels;
    QSet<QString> m_readOnlyColumns;
    QSet<QString> m_checkColumns;
    QVector<quint8> m_kinds;
    bool m_readOnly = false;
};

} // namespace dataset
